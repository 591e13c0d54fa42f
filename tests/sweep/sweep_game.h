// The game the opcode sweep plays: a small screen, a scenario pack whose
// entries are one of each kind the opcodes load (pictures of both sides and
// sizes, an icon image set, a mesh, a cel animation, sprites, digits, a
// second scenario, a BMP file), a main pack with a picture and a frame
// movie, and a sound file. Each operand set runs in it in-process on the headless
// platform, after a prelude that gives the opcodes something to work on
// (an icon set with an item, a layer, a grab slot, a picture set, a cel
// animation, particles, a message window, a mesh and its texture).
#pragma once

#include <cstdint>
#include <string>

#include "tests/sweep/operand_sets.h"

enum : int {
  kSweepScreenWidth = 64,
  kSweepScreenHeight = 48,
  // Scenario entries from 4 on.
  kSweepPicture = 4,       // a show-side 24-bit picture, larger than the screen
  kSweepIndexed = 5,       // a show-side 8-bit picture
  kSweepLayerPicture = 6,  // a library-side picture (layers, textures)
  kSweepIcons = 7,         // an icon image set of one image, "a"
  kSweepMesh = 8,          // a "C3" mesh
  kSweepAnim = 9,          // a cel animation of two frames
  kSweepSprites = 10,      // a sprite sheet
  kSweepDigits = 11,       // a digit sheet
  kSweepScenario = 12,     // a second scenario that returns at once
  kSweepBmp = 13,          // a BMP file
  kSweepEntryEnd = 14,
  // The entries of the main pack.
  kSweepMainPicture = 0,
  kSweepFrameMovie = 1,  // movies are read where they lie in the main pack
};

// Write the game into dir (which must exist), the scenario pack for a first
// scenario that is script (vasm text) after the prelude. The main pack and
// the sound file are written once (withFiles).
bool WriteSweepGame(const std::string& dir, const std::string& script, bool trueColor,
                    bool withFiles, std::string* error);
// The script of one set: the set's instruction, its data and what follows.
std::string SweepScript(const OperandSet& set);

// Play the game in dir in-process on the headless platform until its end or
// runMs of virtual time (the end of the run is posted then, as --run-ms
// does), on a machine with a sound device or without one. False when the
// game could not start.
bool PlaySweepGame(const std::string& dir, uint32_t runMs, bool withSound);

// Run the set's instruction once on a bare script machine (a small screen
// in the colour mode, the game's folder for its loads) and tell whether the
// script position then lies on the label after it.
bool StepLandsOnNext(const std::string& dir, const OperandSet& set, bool trueColor);

// The run being made, for a report on a sanitizer's stop or a hang.
void NoteSweepRun(const OperandSet& set, bool trueColor);
void ClearSweepRun();
const char* SweepRunText();
