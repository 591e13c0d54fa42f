// The main window: its procedure, start-up and shut-down, and the quit confirmation.
#pragma once

#include <cstdint>

#include "core/game.h"
#include "platform/platform.h"

enum : int {
  kMenuQuit = 40001,
  kMenuSettings = 40005,
  kMenuSkip = 40006,
  kMenuVolume = 40030,
  kMenuRestart = 40048,
};

struct WindowState {
  int mainWindow = 0;  // non-zero while the main window exists
  char windowCaption[256] = "";
  char installStem[32] = "";
  int confirmOpen = 0;      // a confirmation box is open
  int menuWindowShown = 0;  // the full-screen menu strip is shown
  int skipMode = 0;
  int destroying = 0;
  // Set by a Yes to quit; the main loop ends on it whatever the stack says.
  int endRequested = 0;
  int startingUp = 0;  // the window's start-up runs
};
extern WindowState g_window;

// The desktop must show at least 16 bits per pixel; false after the
// message when it does not.
bool CheckDesktopDepth();

// Start-up steps of the window's creation.
void DisableIme();
void ReadGameSize();
// Full screen or a window by system word 14, and the window's place.
void ApplyDisplayMode();
void CenterMainWindow();

int MainWndProc(const EngineEvent& event);
// Make the window and run the start-up; false when start-up failed and the
// main loop must not run.
bool CreateMainWindow();
// The window's destruction: the shut-down steps, then the window goes.
void DestroyMainWindow();
// Ask "ゲームを終了しますか？"; on Yes the loop ends. Returns 1 on Yes.
int ConfirmQuit();
// End the run as the window's close does, without asking.
void EndWithoutAsking();
void ResetWindowState();
