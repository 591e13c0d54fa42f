/*
 * Entry point for the mkmutants tool; all work happens in MkmutantsMain.
 */
#include "tools/game/mutants.h"

int main(int argc, char** argv) { return MkmutantsMain(argc, argv); }
