// What the screen's clickable elements (buttons, hot spots, hover regions,
// icon sets) and its cel animations ask of the layers above it: the polled
// input, the system words, the hook scripts and the voice channel. The
// engine fills the table at start-up; until then every entry answers
// "nothing happens" (no click, no key, no hook, no voice).
#pragma once

#include <cstdint>

struct UiHooks {
  // 0 none, 1 left button or Return, 2 right button or Escape, 3 both or Ctrl.
  int (*clickState)();
  int (*cursorX)();
  int (*cursorY)();
  // Lowest key-table index whose key is down, or -1.
  int (*scanKeys)();
  // The value of the first registered shortcut whose key is down, or 0.
  int (*pressedShortcut)();
  int (*wheelDelta)();
  void (*setWheelDelta)(int delta);
  // Moves the pointer only while mouse auto-follow (system word 13) is on.
  void (*moveCursorTo)(int x, int y);
  int32_t (*readSystemWord)(int word);
  void (*writeSystemWord)(int word, int32_t value);
  // A hover region's hook may start now: the return to the script is
  // pushed (and 1 returned), or 0 when one cannot start.
  int (*enterHoverHook)();
  // A system script (a button event, a timer) runs.
  int (*systemScriptRuns)();
  // The choice wait's highlight for layered composition (width 0 when
  // none); every choice line is marked for redrawing.
  void (*choiceHighlight)(int* x, int* y, int* width, int* height);
  // The voice channel still plays its clip (a cel animation's check).
  int (*voicePlaying)();
};

extern const UiHooks* g_uiHooks;
