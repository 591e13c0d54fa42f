/*
 * Entry point for the mkfuzzseeds tool; all work happens in MkfuzzseedsMain.
 */
#include "tools/game/fuzzseeds.h"

int main(int argc, char** argv) { return MkfuzzseedsMain(argc, argv); }
