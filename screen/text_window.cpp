#include "screen/text_window.h"

#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/text.h"

TextWindows g_textWindows;
MessageState g_message;

namespace {

int NoClick() { return 0; }
int NoSkip() { return 0; }

const char kDefaultFontFaceUtf8[] = "ＭＳゴシック";

TextWindow* Window(int window) {
  if (window < 0 || window >= kTextWindowCount) {
    DebugTrace("text window %d refused", window);
    return nullptr;
  }
  return &g_textWindows.windows[window];
}

}  // namespace

TextHooks g_textHooks = {NoClick, NoSkip};

void SetMessageFontFace(const char* faceSjis) {
  std::string cut = Cp932Cut(faceSjis ? faceSjis : "", kFontFaceBytes - 1);
  memset(g_message.fontFace, 0, sizeof g_message.fontFace);
  memcpy(g_message.fontFace, cut.data(), cut.size());
}

void SetTextDefaults() {
  // The face is the player's setting, not a text default: it stays.
  char face[kFontFaceBytes];
  memcpy(face, g_message.fontFace, sizeof face);
  g_message = MessageState{};
  memcpy(g_message.fontFace, face, sizeof face);
  g_message.textColorIndex = kDefaultTextColorIndex;
  g_message.cellWidth = g_message.cellHeight = kDefaultTextCell;
  // No voice yet: a replay of the message's voice plays nothing, not clip 0.
  g_message.currentVoice = kNoMessageVoice;
}

void DefineTextWindow(int window, int x, int y, int columns, int rows, int cellWidth,
                      int cellHeight) {
  TextWindow* w = Window(window);
  if (w) *w = TextWindow{x, y, columns, rows, cellWidth, cellHeight, 0, 0, 0, 0};
}

void SetTextWindowMargins(int window, int marginX, int marginY) {
  TextWindow* w = Window(window);
  if (!w) return;
  w->marginX = marginX;
  w->marginY = marginY;
}

void SelectTextWindow(int window) {
  TextWindow* w = Window(window);
  if (!w) return;
  g_textWindows.currentWindow = window;
  g_textWindows.windows[0] = *w;
}

void TextPositionFromWindow() {
  g_message.penX = g_textWindows.windows[0].x;
  g_message.penY = g_textWindows.windows[0].y;
}

int GetTextWindowBox(int window, int* x, int* y, int* innerWidth, int* innerHeight) {
  const TextWindow* w = Window(window);
  if (!w) return 0;
  *x = w->x;
  *y = w->y;
  // Products of script values: wrapped as the 32-bit words they are, the
  // frame box clips whatever size comes out.
  *innerWidth = int32_t(uint32_t(w->columns) * uint32_t(g_textWindows.windows[0].columnPitch));
  *innerHeight = int32_t(uint32_t(w->rows) * uint32_t(w->linePitch));
  return 1;
}

void SetTextCursor(int x, int y) {
  g_message.penX = x;
  g_message.penY = y;
}

void ClearTextWindowOpenFlags() {
  for (TextWindow& w : g_textWindows.windows) w.open = 0;
}

bool IsNoBreakChar(char16_t c) {
  static const char16_t kNoBreak[] = {u'。', u'、', u'」', u'』', u'）', u'】', u'］', u'｝'};
  for (char16_t n : kNoBreak)
    if (c == n) return true;
  return false;
}

void ResetTextWindows() {
  g_textWindows = TextWindows{};
  // Converted once: every reset of the engine comes here, and a conversion
  // opens the code page's converter afresh.
  static const std::string defaultFace = Utf8ToCp932(kDefaultFontFaceUtf8);
  SetMessageFontFace(defaultFace.c_str());
  SetTextDefaults();
}
