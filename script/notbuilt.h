// Calls of the script machine and its opcodes into parts of the engine that
// are not built yet. Each does nothing a player could see and says so in its
// name; the change that builds the real routine replaces its callers here.
#pragma once

#include <cstdint>

#include "screen/notbuilt.h"

// The text setting a saved game brings back (message text display).
void RestoreTextSettingNotBuilt();

// The engine's start-up, scene teardown and game reset reach every
// subsystem's work areas; one routine per subsystem and step, called where
// that step belongs.
// Message windows: the window records at start-up; their records released
// at a reset.
void InitMessageWindowsNotBuilt();
void ReleaseMessageWindowsNotBuilt();
// The settings file.
void InitEnvFileNotBuilt();
void WriteEnvFileNotBuilt();
void AllowPictureRefreshNotBuilt();
// The system opcodes' calls into the message code: its automatic-mode wait
// word.
void ClearAutoWaitNotBuilt();
// The voice number of the message being shown (-1 when it has none).
int32_t CurrentMessageVoiceNotBuilt();
