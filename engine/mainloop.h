// The main loop, its stack of modes and the per-pass frame tick.
#pragma once

#include <cstdint>

#include "core/modes.h"

struct MainLoopState {
  int loopBusy = 0;  // a pass is running (a quit then ends through the modes)
  uint32_t lastTickTime = 0;
  int activeState = 0;  // 0 inactive, 2 just re-activated, 1 active with input on
  int hookRunning = 0;
  int mciNotified = 0;
  int restartRequested = 0;
  int lastClickState = 0;  // mode 7's click state at the previous pass
  uint32_t busySteps = 0;  // script instructions run in this pass (without a wait)
};
extern MainLoopState g_loop;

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
