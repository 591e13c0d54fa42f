// A sheet of kana, kanji and half-width text through both text paths with
// the real glyph source (the IPA fonts): the canvas with shadow, outline and
// background, and the direct drawing with shadow and background. Written
// as text-sheet.png in the build tree for a person to look at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/snapshot.h"
#include "platform/text.h"
#include "screen/glyph.h"
#include "screen/kanji.h"
#include "screen/screen.h"
#include "screen/text_canvas.h"
#include "screen/text_window.h"
#include "tests/support/screen_pixels.h"

namespace {

const int kW = 520, kH = 220;
const std::u16string kLine = u"かなとカナ、漢字の表示。 Half-width 123!";

// Pixels of rows [top, top + 40) that differ from the background.
int InkedIn(int top, uint32_t background) {
  int n = 0;
  for (int y = top; y < top + 40; y++)
    for (int x = 0; x < kW; x++) n += GetPixel(g_screen.backBuffer, x, y) != background;
  return n;
}

// The canvas writer's steps: a cell per full-width character, half a cell
// for the others, the cell's top at screen row top.
void CanvasLine(int top, const std::u16string& text, int cell) {
  int x = 8;
  for (char16_t c : text) {
    DrawCanvasChar(c, x, kH - top);
    x += c >= 256 ? cell : cell / 2;
  }
}

void KanjiLine(int top, const std::u16string& text) {
  g_message.penX = 8;
  g_message.penY = top;
  std::copy(text.begin(), text.end(), g_message.drawText);
  g_message.drawText[text.size()] = 0;
  KanjiPut();
}

TEST(TextSheet, KanaKanjiAndHalfWidthThroughBothPaths) {
  SetupScreen(kW, kH, true);
  DetectGlyphOutlineSupport();
  ASSERT_EQ(g_kanji.outlineSupported, 1);
  const uint32_t background = 0x283040;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) SetPixel(g_screen.backBuffer, x, y, background);
  // The canvas: Mincho with a shadow, then Gothic with an outline and a box.
  BeginTextCanvas();
  SetCanvasFont(Utf8ToCp932("ＭＳ 明朝").c_str(), 24, 24, 24, 24);
  SetCanvasTextStyle(0, 1, 0, 0xFFFFFF, 0, 0, 0x000000);
  CanvasLine(8, kLine, 24);
  SetCanvasFont(Utf8ToCp932("ＭＳ ゴシック").c_str(), 24, 24, 24, 24);
  SetCanvasTextStyle(1, 0, 2, 0xFFE080, 0x406080, 0x802000, 0);
  CanvasLine(58, kLine, 24);
  ComposeTextCanvas();
  EndTextCanvas();
  // Direct drawing: Gothic (the settings' face) with a shadow, then with a box.
  g_screen.colorTable[15] = ColorEntry{0xFF, 0xFF, 0xFF, 0};
  g_screen.colorTable[1] = ColorEntry{0x00, 0x00, 0x00, 0};
  g_screen.colorTable[2] = ColorEntry{0x60, 0x30, 0x20, 0};
  g_message.cellWidth = g_message.cellHeight = 24;
  g_message.textColorIndex = 15;
  g_message.shadowOn = 1;
  g_message.shadowColorIndex = 1;
  KanjiLine(116, kLine);
  g_message.shadowOn = 0;
  g_message.backgroundColorIndex = 3;  // colour 2
  KanjiLine(166, kLine);

  std::vector<uint8_t> topDown(size_t(kW) * kH * 3);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      uint32_t p = GetPixel(g_screen.backBuffer, x, y);
      uint8_t* d = &topDown[(size_t(y) * kW + x) * 3];
      d[0] = p & 0xFF;
      d[1] = (p >> 8) & 0xFF;
      d[2] = (p >> 16) & 0xFF;
    }
  std::string path = std::string(VANTOR_BINARY_DIR) + "/text-sheet.png";
  EXPECT_TRUE(WriteImageFile(path.c_str(), topDown.data(), kW, kH)) << path;
  for (int top : {8, 58, 116, 166}) EXPECT_GT(InkedIn(top - 4, background), 2000) << top;
  // The boxes fill whole cells: the box lines hold far more than the others.
  EXPECT_GT(InkedIn(54, background), InkedIn(4, background));
  EXPECT_GT(InkedIn(162, background), InkedIn(112, background));
  TeardownScreen();
}

}  // namespace
