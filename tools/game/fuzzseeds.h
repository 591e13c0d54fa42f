// mkfuzzseeds: the seed corpora of the fuzz targets (tests/fuzz/corpus/),
// made with the project's writers.
#pragma once

#include <string>

// Write root/<target>/<name> for the targets that have seeds (script, lz,
// pack_index, packed, bmp, tiles, psd, wave, wavefile, ogg, update_head,
// install_settings); root must exist.
bool WriteFuzzSeeds(const std::string& root, std::string* error);

int MkfuzzseedsMain(int argc, char** argv);
