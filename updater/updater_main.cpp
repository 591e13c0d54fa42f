/*
 * Hands the command line to RunUpdater; its result is the exit code.
 */
#include "updater/program.h"

int main(int argc, char** argv) { return RunUpdater(argc, argv); }
