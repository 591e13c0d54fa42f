// The main loop, its stack of modes and the per-pass frame tick.
#pragma once

#include <cstdint>

#include "core/modes.h"

extern int g_loopBusy;
extern uint32_t g_lastTickTime;
extern int g_activeState;  // 0 inactive, 2 just re-activated, 1 active with input on
extern int g_hookRunning;
extern int g_mciNotified;
extern int g_restartRequested;

typedef void (*ModeHandler)();
struct ModeRow {
  const char* name;
  ModeHandler handler;
};
extern const ModeRow g_modeHandlers[kModeCount];

void RunModeHandler();
int MainLoop();
void UpdateInputGate();
void SetActiveState(int state);
void FrameTick();

// Restore every global of the main loop to its start state (tests).
void ResetMainLoopState();
