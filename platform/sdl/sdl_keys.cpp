// SDL's keys in our codes. One table, a row per SDL key; the first row of a
// code names the key that stands for it, later rows are the other keys that
// make the same code (the right Ctrl and Shift, the keypad's Enter).
#include <SDL.h>

#include "platform/platform.h"
#include "platform/sdl/sdl.h"

namespace {

struct KeyRow {
  int key;
  SDL_Keycode keycode;
  SDL_Scancode scancode;
};

// KeyKanji and KeyHelp stand for keys a PC keyboard does not have; no row
// makes them.
const KeyRow kKeyRows[] = {
    {KeyNumpad0 + 0, SDLK_KP_0, SDL_SCANCODE_KP_0},
    {KeyNumpad0 + 1, SDLK_KP_1, SDL_SCANCODE_KP_1},
    {KeyNumpad0 + 2, SDLK_KP_2, SDL_SCANCODE_KP_2},
    {KeyNumpad0 + 3, SDLK_KP_3, SDL_SCANCODE_KP_3},
    {KeyNumpad0 + 4, SDLK_KP_4, SDL_SCANCODE_KP_4},
    {KeyNumpad0 + 5, SDLK_KP_5, SDL_SCANCODE_KP_5},
    {KeyNumpad0 + 6, SDLK_KP_6, SDL_SCANCODE_KP_6},
    {KeyNumpad0 + 7, SDLK_KP_7, SDL_SCANCODE_KP_7},
    {KeyNumpad0 + 8, SDLK_KP_8, SDL_SCANCODE_KP_8},
    {KeyNumpad0 + 9, SDLK_KP_9, SDL_SCANCODE_KP_9},
    {KeyHome, SDLK_HOME, SDL_SCANCODE_HOME},
    {KeySubtract, SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS},
    {KeyDivide, SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE},
    {KeyMultiply, SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY},
    {KeyAdd, SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS},
    {KeyReturn, SDLK_RETURN, SDL_SCANCODE_RETURN},
    {KeyReturn, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER},
    {KeyInsert, SDLK_INSERT, SDL_SCANCODE_INSERT},
    {KeyDecimal, SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD},
    {KeyUp, SDLK_UP, SDL_SCANCODE_UP},
    {KeyDown, SDLK_DOWN, SDL_SCANCODE_DOWN},
    {KeyLeft, SDLK_LEFT, SDL_SCANCODE_LEFT},
    {KeyRight, SDLK_RIGHT, SDL_SCANCODE_RIGHT},
    {KeyEscape, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE},
    {KeySpace, SDLK_SPACE, SDL_SCANCODE_SPACE},
    {KeyShift, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT},
    {KeyShift, SDLK_RSHIFT, SDL_SCANCODE_RSHIFT},
    {KeyF1 + 0, SDLK_F1, SDL_SCANCODE_F1},
    {KeyF1 + 1, SDLK_F2, SDL_SCANCODE_F2},
    {KeyF1 + 2, SDLK_F3, SDL_SCANCODE_F3},
    {KeyF1 + 3, SDLK_F4, SDL_SCANCODE_F4},
    {KeyF1 + 4, SDLK_F5, SDL_SCANCODE_F5},
    {KeyF1 + 5, SDLK_F6, SDL_SCANCODE_F6},
    {KeyF1 + 6, SDLK_F7, SDL_SCANCODE_F7},
    {KeyF1 + 7, SDLK_F8, SDL_SCANCODE_F8},
    {KeyF1 + 8, SDLK_F9, SDL_SCANCODE_F9},
    {KeyF1 + 9, SDLK_F10, SDL_SCANCODE_F10},
    {KeyControl, SDLK_LCTRL, SDL_SCANCODE_LCTRL},
    {KeyControl, SDLK_RCTRL, SDL_SCANCODE_RCTRL},
    {KeyTab, SDLK_TAB, SDL_SCANCODE_TAB},
    {KeyBackspace, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE},
    {KeyDelete, SDLK_DELETE, SDL_SCANCODE_DELETE},
    {KeyEnd, SDLK_END, SDL_SCANCODE_END},
    {KeyPageUp, SDLK_PAGEUP, SDL_SCANCODE_PAGEUP},
    {KeyPageDown, SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN},
    {KeyF11, SDLK_F11, SDL_SCANCODE_F11},
    {KeyF12, SDLK_F12, SDL_SCANCODE_F12},
};

}  // namespace

int SdlKeyFromKeycode(SDL_Keycode code) {
  // Letters and the main row's digits are their characters.
  if (code >= SDLK_a && code <= SDLK_z) return KeyLetterA + (code - SDLK_a);
  if (code >= SDLK_0 && code <= SDLK_9) return KeyDigit0 + (code - SDLK_0);
  for (const KeyRow& r : kKeyRows)
    if (r.keycode == code) return r.key;
  return -1;
}

int SdlKeyFromScancode(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return KeyLetterA + (code - SDL_SCANCODE_A);
  // SDL numbers the main row 1..9, 0.
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
    return KeyDigit0 + 1 + (code - SDL_SCANCODE_1);
  if (code == SDL_SCANCODE_0) return KeyDigit0;
  for (const KeyRow& r : kKeyRows)
    if (r.scancode == code) return r.key;
  return -1;
}

int SdlTranslateKey(SDL_Keycode code, SDL_Scancode scancode) {
  int key = SdlKeyFromKeycode(code);
  return key >= 0 ? key : SdlKeyFromScancode(scancode);
}

SDL_Keycode SdlKeycodeForKey(int key) {
  if (key >= KeyLetterA && key < KeyLetterA + 26) return SDLK_a + (key - KeyLetterA);
  if (key >= KeyDigit0 && key < KeyDigit0 + 10) return SDLK_0 + (key - KeyDigit0);
  for (const KeyRow& r : kKeyRows)
    if (r.key == key) return r.keycode;
  return SDLK_UNKNOWN;
}

SDL_Scancode SdlScancodeForKey(int key) {
  if (key >= KeyLetterA && key < KeyLetterA + 26)
    return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (key - KeyLetterA));
  if (key == KeyDigit0) return SDL_SCANCODE_0;
  if (key > KeyDigit0 && key < KeyDigit0 + 10)
    return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (key - KeyDigit0 - 1));
  for (const KeyRow& r : kKeyRows)
    if (r.key == key) return r.scancode;
  return SDL_SCANCODE_UNKNOWN;
}

void SdlRebuildKeyScancodes() {
  SdlState& s = Sdl();
  for (auto& list : s.keyScancodes) list.clear();
  // The same translation the key events get, so the live state and the
  // events agree on every layout.
  for (int i = 1; i < SDL_NUM_SCANCODES; i++) {
    SDL_Scancode sc = static_cast<SDL_Scancode>(i);
    int key = SdlTranslateKey(SDL_GetKeyFromScancode(sc), sc);
    if (key >= 0 && key < KeyCount) s.keyScancodes[key].push_back(sc);
  }
}
