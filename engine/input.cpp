/*
 * Polls the platform for the pointer, mouse buttons and the key table, and keeps the wheel step
 * and the key gate's flag. The pointer and click queries answer 0 while the window is not active,
 * and ScanKeys answers -1. GetPressedKey and IsKeyDown are gated by inputEnabled instead, which
 * the main loop's input gate sets. The cursor shape follows the cursor words' frame and mode.
 */
#include "engine/input.h"

#include "engine/mainloop.h"
#include "platform/platform.h"
#include "script/system_words.h"
#include "script/vars.h"

// Our key codes follow the key table's order, so entry i is code i.
const int g_keyTable[kKeyTableSize] = {
    KeyNumpad0,     KeyNumpad0 + 1, KeyNumpad0 + 2, KeyNumpad0 + 3, KeyNumpad0 + 4, KeyNumpad0 + 5,
    KeyNumpad0 + 6, KeyNumpad0 + 7, KeyNumpad0 + 8, KeyNumpad0 + 9, KeyHome,        KeyHelp,
    KeySubtract,    KeyDivide,      KeyMultiply,    KeyAdd,         KeyKanji,       KeyReturn,
    KeyInsert,      KeyDecimal,     KeyUp,          KeyDown,        KeyLeft,        KeyRight,
    KeyEscape,      KeySpace,       KeyShift,       KeyF1,          KeyF1 + 1,      KeyF1 + 2,
    KeyF1 + 3,      KeyF1 + 4,      KeyF1 + 5,      KeyF1 + 6,      KeyF1 + 7,      KeyF1 + 8,
    KeyF1 + 9,
};

InputState g_input;

// Only 1 counts as active; 0, and 2 while a click or key held at activation waits for release, do
// not.
int IsWindowActive() { return g_loop.activeState == 1; }

int GetCursorX() {
  if (!IsWindowActive()) return 0;
  int x, y;
  g_platform->pointerPosition(&x, &y);
  return x;
}

int GetCursorY() {
  if (!IsWindowActive()) return 0;
  int x, y;
  g_platform->pointerPosition(&x, &y);
  return y;
}

int GetClickState() {
  if (!IsWindowActive()) return 0;
  // One message is dispatched first so the state read next is current; Ctrl answers 3 before the
  // pointer is checked, even outside the client area.
  PumpOneMessage();
  if (g_platform->isKeyDown(KeyControl)) return 3;
  int x, y, w, h;
  g_platform->pointerPosition(&x, &y);
  g_platform->getClientSize(&w, &h);
  // Outside the client area Return and Escape count for nothing either.
  if (x < 0 || y < 0 || x >= w || y >= h) return 0;
  int buttons = g_platform->mouseButtons();
  int state = 0;
  if ((buttons & ButtonLeft) || g_platform->isKeyDown(KeyReturn)) state |= 1;
  if ((buttons & ButtonRight) || g_platform->isKeyDown(KeyEscape)) state |= 2;
  return state;
}

void MoveCursorTo(int x, int y) {
  if (!IsWindowActive() || ReadLocal(kWordMouseFollow) == 0) return;
  g_platform->setPointerPosition(x, y);
}

void SetWheelDelta(int delta) {
  // Only the low 16 bits count, read signed: 0xFF88 is -120 and gives -1, 120 gives 1, while 1, 0
  // and -1 give 0.
  int d = static_cast<int16_t>(delta);
  g_input.wheelDelta = d > 1 ? 1 : d < -1 ? -1 : 0;
}

int GetWheelDelta() { return g_input.wheelDelta; }

// With several keys down, the lowest index wins.
static int ScanKeyTable() {
  for (int i = 0; i < kKeyTableSize; i++)
    if (g_platform->isKeyDown(g_keyTable[i])) return i;
  return -1;
}

int ScanKeys() { return IsWindowActive() ? ScanKeyTable() : -1; }

int GetPressedKey() { return g_input.inputEnabled ? ScanKeyTable() : -1; }

int IsKeyDown(int index) {
  if (!g_input.inputEnabled || index < 0 || index >= kKeyTableSize) return 0;
  return g_platform->isKeyDown(g_keyTable[index]) ? 1 : 0;
}

void SetInputEnabled(int on) { g_input.inputEnabled = on; }

void ResetInputState() {
  g_input = InputState{};
  ResetCursorWords();
}

void UpdateCursorShape() {
  // Automatic mode outranks the voice cursor: frame 2 in automatic mode gives 7, frame 1 with the
  // voice cursor gives 4, frame 0 with neither gives 0 and so the arrow.
  int n = g_cursor.cursorFrame + (g_cursor.autoMode ? 5 : g_cursor.voiceCursor ? 3 : 0);
  // 1-7 name the engine's cursors in the order the platform keeps them:
  // "PUSH2", "PUSH1", "Voice1", "Voice3", "Voice2", "AUTO2", "AUTO1".
  if (n >= 1 && n <= 7) {
    g_platform->setCursorShape(n);
    // Showing a frame restarts the blink interval that FrameTick measures.
    g_cursor.cursorBlinkTime = PlatformMilliseconds();
  } else {
    g_platform->setCursorShape(CursorArrow);
  }
}
