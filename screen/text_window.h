// The message windows' records and the message state: where text goes, in
// which style. The window opcodes define the records; the message display
// fills the state; the text writers (the canvas writer and the direct
// drawing into the frame buffers) read both.
#pragma once

#include <cstdint>

enum : int {
  kTextWindowCount = 128,
  kPendingTextUnits = 256,
  kDrawTextUnits = 512,
  kFontFaceBytes = 256,
  kDefaultTextColorIndex = 15,
  kDefaultTextCell = 16,
};

// Text modes: 0 into the back buffer (through the mask plane when it is
// on), 1 shown at once into the saved buffer with automatic wrap, 2 into
// the mask plane as colour and opacity entries.
enum : int { kTextModeNormal = 0, kTextModeInstant = 1, kTextModeMask = 2 };

// A text window: ten signed words. Record 0 is the active window, into
// which the window in use is copied.
struct TextWindow {
  int32_t x, y;     // left and top of the text area
  int32_t columns;  // characters per line
  int32_t rows;     // lines per page
  int32_t columnPitch;
  int32_t linePitch;
  int32_t open;  // non-zero while open with its screen area saved: the frame mode it opened with
  int32_t lastChoice;
  int32_t marginX, marginY;  // added to x, y for the first pen position
};

struct TextWindows {
  TextWindow windows[kTextWindowCount];
  int32_t currentWindow;  // the window last selected into record 0
};
extern TextWindows g_textWindows;

// The message state.
enum : int32_t { kNoMessageVoice = -1 };
struct MessageState {
  int32_t penX, penY;
  int32_t cellWidth, cellHeight;
  uint8_t textColorIndex, shadowColorIndex;
  uint8_t backgroundColorIndex;  // 0: no background box
  uint8_t outlineColorIndex;
  int32_t outlineWidth;
  int32_t shadowOn;
  int32_t textSpeed;
  int32_t textMode;
  int32_t autoWrap;
  int32_t forceTyping;
  int32_t centreNext;
  int32_t currentVoice;  // the block's last voice number, or kNoMessageVoice
  int32_t blockRunning;
  uint32_t pageStartPc;
  char16_t pendingText[kPendingTextUnits];  // what still has to appear, 0-terminated
  char16_t drawText[kDrawTextUnits];        // what the text writer draws next, 0-terminated
  // The message font's face (Shift-JIS), kept in the settings file.
  char fontFace[kFontFaceBytes];
};
extern MessageState g_message;

// What the text code asks of the engine above it, filled at start-up: the
// click state (0 none, 1 left or Return, 2 right or Escape, 3 both) and
// whether the player skips text. Until then both read as 0.
enum : int { kClickStateBoth = 3 };
struct TextHooks {
  int (*clickState)();
  int (*skipMode)();
};
extern TextHooks g_textHooks;

// The engine's text defaults: colour index 15, cells 16 x 16, the rest 0.
void SetTextDefaults();
// The message font's face as the settings give it.
void SetMessageFontFace(const char* faceSjis);

// Window records by number; every routine refuses a number outside the
// table.
void DefineTextWindow(int window, int x, int y, int columns, int rows, int cellWidth,
                      int cellHeight);
void SetTextWindowMargins(int window, int marginX, int marginY);
// The window becomes the current one and record 0 its copy.
void SelectTextWindow(int window);
// The pen to record 0's top-left.
void TextPositionFromWindow();
// A window's position and its inner size as its frame box draws it: the
// columns times record 0's column pitch, the rows times its own line pitch.
// 0 for a number outside the table.
int GetTextWindowBox(int window, int* x, int* y, int* innerWidth, int* innerHeight);
void SetTextCursor(int x, int y);
// Every window's saved-area flag cleared (their saves were taken back).
void ClearTextWindowOpenFlags();
// Whether the character never starts a line: closing punctuation.
bool IsNoBreakChar(char16_t c);

// The records and the state back to their start (the screen layer's reset).
void ResetTextWindows();
