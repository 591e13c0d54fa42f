/*
 * Command-line entry point: hands every argument unchanged to VasmMain.
 */
#include "tools/game/vasm.h"

int main(int argc, char** argv) { return VasmMain(argc, argv); }
