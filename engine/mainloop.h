// The main loop, its stack of modes and the per-pass frame tick.
#pragma once

#include <cstdint>

struct ModeEntry {
  int32_t mode;
  int32_t param;
};

enum : int32_t { kModeEnd = -2, kModeCount = 28 };

extern ModeEntry* g_modeStack;
extern int32_t g_modeStackTop;       // -1 when empty
extern int32_t g_modeStackCapacity;  // entries allocated
extern int g_runAgain;
extern int g_loopBusy;
extern uint32_t g_lastTickTime;
extern uint32_t g_cursorBlinkTime;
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

int32_t PushMode(int32_t mode, int32_t param);
void PopMode();
// Reset the stack to {0}: push {0, 0} when empty, else entry 0 becomes mode 0
// (its param kept) and the top index 0.
void ResetModeStack();
// The top entry, or null when the stack is empty or gone.
ModeEntry* TopMode();
void SetTopMode(int32_t mode, int32_t param);
void FreeModeStack();

void RunModeHandler();
int MainLoop();
void UpdateInputGate();
void SetActiveState(int state);
void FrameTick();

// Restore every global of the main loop to its start state (tests).
void ResetMainLoopState();
