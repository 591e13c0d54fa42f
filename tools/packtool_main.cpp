// packtool: builds the scenario pack and the main data pack from a folder of
// files and a manifest; see PacktoolUsage() in tools/packwriter.h.
#include "tools/packwriter.h"

int main(int argc, char** argv) { return PacktoolMain(argc, argv); }
