// mkmutants: byte-mutated copies of a small game, for the mutation run
// (tools/mutate) that plays each copy with the sanitizer build and reports
// sanitizer stops and hangs. Mutant i of a seed is always the same, so a
// finding is remade from its number alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How large the game's pictures are: Full for the mutation run, which plays
// it on its 320 x 240 screen; Small (a fifth of the size, or less) for the
// script fuzz target, whose frame is small and which shows them thousands
// of times a second. The scripts are the same but for the main pack's
// index offset.
enum class MutationGameSize { Full, Small };

// The small game the mutation run starts from: a scenario pack (system
// script with a timer hook, a first scenario that reaches the main pack,
// picture sets, screen rectangles, fills, palettes, transitions, calls and
// a second scenario, pictures of three kinds) and a main pack with pictures
// and its index, and input.txt with the clicks a headless run needs.
bool WriteMutationGame(const std::string& dir, std::string* error,
                       MutationGameSize size = MutationGameSize::Full);

// How a mutant differs from its game.
enum class MutationKind {
  PackBytes,    // bytes of ScnPac.Dat or ArchPac.Dat changed as they lie
  ScriptBytes,  // bytes of an unpacked script changed, then packed again
};

struct MutantInfo {
  MutationKind kind = MutationKind::PackBytes;
  std::string file;  // the pack changed
  int entry = -1;    // the script entry, for ScriptBytes
  int changes = 0;   // bytes (or words) changed
};

// Copy the game in gameDir to outDir (which must exist) with mutation
// number index of seed applied; *info says what was changed.
bool WriteMutant(const std::string& gameDir, const std::string& outDir, uint64_t seed,
                 uint64_t index, MutantInfo* info, std::string* error);

// The unpacked scripts of the game in gameDir (the system script, the
// first scenario and every other stored entry that is whole LZ data).
bool ReadGameScripts(const std::string& gameDir, std::vector<std::vector<uint8_t>>* scripts);

int MkmutantsMain(int argc, char** argv);
