/*
 * Entry point for the mkdemo tool; all work happens in MkdemoMain.
 */
#include "tools/game/mkdemo.h"

int main(int argc, char** argv) { return MkdemoMain(argc, argv); }
