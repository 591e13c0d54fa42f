// mkfuzzseeds: the seed corpora of the fuzz targets (tests/fuzz/corpus/),
// made with the project's writers.
#pragma once

#include <string>

#include "data/env_file.h"
#include "data/save_file.h"

// What the env_file and save_file targets read with, so that the seeds fit:
// 512 flag bits, 8 globals and ranges that reach outside them for the
// settings file; 72 flag bits and 5 globals (an odd block of 29 bytes) and
// an 8 x 4 screen with a 4 x 2 thumbnail and a greyscale picture for the
// save file.
enum : int { kFuzzEnvFlagBytes = 64, kFuzzEnvGlobals = 8, kFuzzEnvTotal = 6 };
inline constexpr PersistentRange kFuzzEnvRanges[] = {{-2, 3}, {5, 6}, {0, 1}};
inline constexpr SaveLayout kFuzzSaveLayout = {72, 5, 29, 24, 32 + kGreyscalePaletteBytes, 256};

// Write root/<target>/<name> for the targets that have seeds (script, lz,
// pack_index, env_file, save_file, packed, bmp, tiles, psd, wave, wavefile, ogg,
// update_head, update_apply, install_settings); root must exist.
bool WriteFuzzSeeds(const std::string& root, std::string* error);

int MkfuzzseedsMain(int argc, char** argv);
