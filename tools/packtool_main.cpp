// packtool: builds the scenario pack, the main data pack and the voice
// archives from a folder of files and a manifest; see PacktoolUsage() in
// tools/packwriter.h.
#include "tools/packwriter.h"

int main(int argc, char** argv) { return PacktoolMain(argc, argv); }
