// The settings file seen from the engine: which record of the engine holds
// each field of the settings header, and the opcodes that write and read the
// file's variable block.
#pragma once

#include "data/env_file.h"

// The settings as the engine holds them now (font face, save file name,
// volumes, system words 5-14, automatic-mode speed).
EnvHeader CurrentEnvHeader();
// The settings of the file the engine makes at a game's first start on a
// machine whose sound device plays voices and music: the default face,
// save name and levels, the system words a game starts with, full screen.
EnvHeader NewGameEnvHeader();
// Put settings into the engine's records. The voice and music words follow
// the sound device: 0 or 1 when it can play them, -1 without one. Levels and
// the automatic-mode speed are held to their ranges; the channel levels are
// applied again.
void ApplyEnvHeader(const EnvHeader& settings);
// Hold a header read from the file where a value can mean nothing: a
// graphic-effects level or automatic-mode speed outside its range, and a
// font face that is no well-formed Shift-JIS, take the one defaults holds.
// (The save file name is mended where it is set.)
void HoldEnvHeader(EnvHeader* settings, const EnvHeader& defaults);
// The variable store and the persistent ranges as the block needs them.
EnvVariables CurrentEnvVariables();

// Start-up: make or load the file, apply what it says, enable the menu.
void LoadEnvSettings();
// Opcode 192, the game reset and the scene's teardown: system word 5 := 1
// and the file written.
void SaveEnvSettings();

int OpWriteSettings();
int OpReadSettings();
