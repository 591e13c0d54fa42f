// Polled input: pointer, buttons, the key table and the wheel.
#pragma once

#include <cstdint>

#include "core/game.h"

enum : int { kKeyTableSize = 37, kKeySpace = 25, kKeyF1 = 27 };

extern const int g_keyTable[kKeyTableSize];
struct InputState {
  int inputEnabled = 0;  // key polling answers (the input gate turns it off)
  int wheelDelta = 0;
};
extern InputState g_input;

int IsWindowActive();
int GetCursorX();
int GetCursorY();
// 0 none, 1 left button or Return, 2 right button or Escape, 3 both or Ctrl.
int GetClickState();
// Move the pointer to a client point, only while active and with mouse
// auto-follow (system word 13) on.
void MoveCursorTo(int x, int y);
void SetWheelDelta(int delta);
int GetWheelDelta();
// Lowest key-table index whose key is down, or -1 (-1 while inactive).
int ScanKeys();
// The same scan gated by g_input.inputEnabled.
int GetPressedKey();
int IsKeyDown(int index);
void SetInputEnabled(int on);
void ResetInputState();

// Cursor words: the frame of the blinking click cursor (0, 1 or 2), whether
// it blinks, and whether the next pointer move starts the blinking.

// Show the cursor for the blink frame: the click, voice or automatic-mode
// frames, or the system arrow when none applies.
void UpdateCursorShape();
