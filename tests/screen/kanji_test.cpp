// Direct text drawing into the frame buffers and the mask plane on small
// frames, over a glyph source of chosen boxes: targets, levels, shadow,
// background, wrapping, the window scroll and clipping at the edges.
#include "screen/kanji.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "screen/draw.h"
#include "screen/screen.h"
#include "screen/text_window.h"
#include "tests/support/fake_glyphs.h"
#include "tests/support/screen_pixels.h"

namespace {

const int kW = 48, kH = 32;

int BothButtons() { return kClickStateBoth; }
int NoClick() { return 0; }
int NoSkip() { return 0; }

class Kanji : public ::testing::Test {
 protected:
  void Start(bool trueColor) {
    SetupScreen(kW, kH, trueColor);
    InstallFakeGlyphs();
    // A 2 x 2 dot at the cell's columns 1-2, rows 0-1 (ascent 6 at cell 8).
    FakeGlyphs().glyphs['A'] = SolidGlyph(2, 2, 1, 6);
    FakeGlyphs().glyphs[u'、'] = SolidGlyph(2, 2, 1, 6);
    FakeGlyphs().glyphs['L'] = SolidGlyph(3, 1, 0, 6);
    FakeGlyphs().glyphs['L'].levels = {64, 32, 1};
    DetectGlyphOutlineSupport();
    SetTextDefaults();
    g_message.cellWidth = g_message.cellHeight = 8;
    g_message.autoWrap = 1;
    // A window of 4 columns and 2 lines of 8 pixels from (4, 4).
    DefineTextWindow(0, 4, 4, 4, 2, 8, 8);
    TextPositionFromWindow();
    g_screen.colorTable[15] = ColorEntry{0x00, 0xFF, 0xFF, 0};
    g_screen.colorTable[3] = ColorEntry{0x00, 0x00, 0xFF, 0};
    g_screen.colorTable[4] = ColorEntry{0x00, 0xFF, 0x00, 0};
    g_textHooks = TextHooks{NoClick, NoSkip};
  }
  void TearDown() override {
    g_textHooks = TextHooks{NoClick, NoSkip};
    TeardownScreen();
    RemoveFakeGlyphs();
  }
  void Put(const std::u16string& text) {
    std::u16string t = text;
    t.resize(kDrawTextUnits - 1);
    std::copy(t.begin(), t.end(), g_message.drawText);
    KanjiPut();
  }
  // Whether the back buffer shows the text colour (yellow) at (x, y).
  bool Inked(int x, int y) { return GetPixel(g_screen.backBuffer, x, y) == 0xFFFF00; }
};

TEST(KanjiLevels, ProportionalForOutlinesAndStepsForDrawnGlyphs) {
  struct Case {
    int outline, value, level;
  } cases[] = {{1, 255, 100}, {1, 170, 66}, {1, 87, 34},  {1, 1, 0},    {0, 255, 100}, {0, 254, 75},
               {0, 191, 75},  {0, 190, 50}, {0, 141, 50}, {0, 140, 25}, {0, 1, 25}};
  for (const Case& c : cases) {
    g_kanji.outlineSupported = c.outline;
    EXPECT_EQ(TextPixelLevel(c.value), c.level) << c.outline << " " << c.value;
  }
  ResetKanjiState();
}

TEST_F(Kanji, MaskModeStoresLevelsAndClearsTheCell) {
  Start(true);
  g_message.textMode = kTextModeMask;
  FillMaskPlane(7, 50, 0, 0, kW, kH);
  Put(u"L");
  // Source levels 64, 32, 1 are lifted to 255, 170, 87: levels 100, 66, 34.
  EXPECT_EQ(GetMask(4, 4), (100 << 8) | 15);
  EXPECT_EQ(GetMask(5, 4), (66 << 8) | 15);
  EXPECT_EQ(GetMask(6, 4), (34 << 8) | 15);
  EXPECT_EQ(GetMask(7, 4), (100 << 8) | 255) << "the rest of the cell is cleared";
  EXPECT_EQ(GetMask(11, 11), (100 << 8) | 255);
  EXPECT_EQ(GetMask(12, 4), (50 << 8) | 7) << "outside the cell";
  EXPECT_EQ(g_message.penX, 12);
}

TEST_F(Kanji, WrapsAtTheLineEndButNotBeforeClosingPunctuation) {
  Start(true);
  Put(u"AAAAA");
  // The fifth character starts the second line.
  EXPECT_TRUE(Inked(5, 12));
  EXPECT_FALSE(Inked(37, 4));
  EXPECT_EQ(g_message.penY, 12);
  EXPECT_EQ(g_message.penX, 12);
  // "、" at the end of a full line stays on that line, past the edge.
  TextPositionFromWindow();
  Put(u"AAAA、");
  EXPECT_TRUE(Inked(37, 4));
  EXPECT_EQ(g_message.penY, 4);
  // With wrapping off the text runs on.
  TextPositionFromWindow();
  g_message.autoWrap = 0;
  Put(u"AAAAA");
  EXPECT_EQ(g_message.penY, 4);
  EXPECT_EQ(g_message.penX, 44);
}

// Presents in a transcript of what a call does.
int PresentsDuring(const std::function<void()>& call) {
  std::string path = std::string(VANTOR_BINARY_DIR) + "/kanji-scroll-transcript.txt";
  EXPECT_TRUE(TranscriptOpen(path.c_str()));
  call();
  TranscriptClose();
  std::ifstream in(path);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.find("present") != std::string::npos;
  return n;
}

TEST_F(Kanji, TheLastLineScrollsSmoothlyOrAtOnce) {
  for (bool atOnce : {false, true}) {
    SCOPED_TRACE(atOnce);
    Start(true);
    memset(g_screen.backBuffer, 0, size_t(kW) * kH * 3);
    g_message.penY = 12;  // the last line
    Put(u"AAAA");
    EXPECT_TRUE(Inked(5, 12));
    g_textHooks.clickState = atOnce ? BothButtons : NoClick;
    int presents = PresentsDuring([this] { Put(u"A"); });
    // One present per row of the line pitch, or none until the end.
    EXPECT_EQ(presents, atOnce ? 0 : 8);
    // The first line's text moved up a line; the freed rows are 0xFF; the
    // new character starts the last line again.
    EXPECT_TRUE(Inked(13, 4));
    EXPECT_FALSE(Inked(13, 12));
    EXPECT_EQ(GetPixel(g_screen.backBuffer, 20, 12), 0xFFFFFFu);
    EXPECT_EQ(GetPixel(g_screen.backBuffer, 20, 19), 0xFFFFFFu);
    EXPECT_EQ(GetPixel(g_screen.backBuffer, 20, 20), 0u) << "below the area";
    EXPECT_EQ(g_message.penY, 12);
    EXPECT_EQ(g_message.penX, 12);
    TearDown();
  }
}

TEST_F(Kanji, ScrollClipsItsAreaToTheFrame) {
  Start(true);
  // A window reaching past the frame's bottom and right, with a pitch
  // taller than what is left of it.
  DefineTextWindow(0, 30, 20, 10, 3, 8, 40);
  FillPattern(g_screen.backBuffer, 1);
  uint32_t keep = GetPixel(g_screen.backBuffer, 29, 25);
  ScrollTextWindow(SelectTextTarget());
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 29, 25), keep);
  for (int y = 20; y < kH; y++)
    EXPECT_EQ(GetPixel(g_screen.backBuffer, kW - 1, y), 0xFFFFFFu) << "12 rows, all moved out";
}

TEST_F(Kanji, ShadowBackgroundAndTextModes) {
  Start(true);
  g_message.shadowOn = 1;
  g_message.shadowColorIndex = 3;
  Put(u"A");
  EXPECT_TRUE(Inked(5, 4));
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 7, 6), 0xFF0000u) << "one right, one down";
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 6, 6), 0xFF0000u);
  // A background index b fills the cell with b - 1 first.
  g_message.shadowOn = 0;
  g_message.backgroundColorIndex = 5;
  Put(u"A");
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 12, 4), 0x00FF00u);
  EXPECT_TRUE(Inked(13, 4));
  // Text mode 1 draws into the saved buffer and refreshes nothing.
  g_message.backgroundColorIndex = 0;
  g_message.textMode = kTextModeInstant;
  ClearDirtyRect();
  std::vector<uint8_t> back(g_screen.backBuffer, g_screen.backBuffer + kW * kH * 3);
  Put(u"A");
  EXPECT_EQ(GetPixel(g_screen.savedBuffer, 21, 4), 0xFFFF00u);
  EXPECT_EQ(std::vector<uint8_t>(g_screen.backBuffer, g_screen.backBuffer + kW * kH * 3), back);
  EXPECT_EQ(g_screen.dirtyPending, 0);
}

TEST_F(Kanji, EightBitModeWritesTheIndex) {
  Start(false);
  FillBufferRect(g_screen.backBuffer, 9, 0, 0, kW, kH);
  Put(u"A");
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 5, 4), 15u);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 4, 4), 9u);
}

TEST_F(Kanji, PixelsAreClippedAtEveryEdge) {
  Start(true);
  FakeGlyphs().glyphs['#'] = SolidGlyph(8, 8, 0, 6);
  g_message.shadowOn = 1;
  g_message.shadowColorIndex = 3;
  g_message.autoWrap = 0;
  for (auto [x, y] : {std::pair{-3, -3}, {kW - 5, kH - 5}, {kW - 1, 0}, {0, kH - 1}}) {
    g_message.penX = x;
    g_message.penY = y;
    Put(u"#");
  }
  EXPECT_TRUE(Inked(0, 0));
  EXPECT_TRUE(Inked(kW - 1, kH - 1));
  EXPECT_TRUE(Inked(0, kH - 1));
}

TEST_F(Kanji, AtMostTheCellIsDrawnWhateverTheFontReports) {
  Start(true);
  FakeGlyphs().fixedMetrics = true;
  FakeGlyphs().metrics = FontTextMetrics{6, 94, 100, 4, 3};
  FakeGlyphs().glyphs['#'] = SolidGlyph(8, 20, 0, 6);
  Put(u"#");
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      bool drawn = x >= 4 && x < 7 && y >= 4 && y < 12;
      EXPECT_EQ(Inked(x, y), drawn) << x << "," << y;
    }
}

TEST_F(Kanji, CellsOutsideOneTo256AreRefused) {
  Start(true);
  for (auto [w, h] : {std::pair{0, 8}, {8, 257}, {-5, 8}}) {
    g_message.cellWidth = w;
    g_message.cellHeight = h;
    Put(u"A");
  }
  EXPECT_TRUE(FakeGlyphs().opens.empty());
  EXPECT_EQ(g_message.penX, 4);
}

TEST_F(Kanji, BlankOrUnsupportedOutlinesFallBackToTheDrawnGlyph) {
  Start(true);
  Put(u" ");
  EXPECT_EQ(FakeGlyphs().gray8Calls, 1);
  EXPECT_EQ(FakeGlyphs().monoCalls, 1);
  FakeGlyphs().outlineSupported = false;
  DetectGlyphOutlineSupport();
  Put(u"A");
  EXPECT_EQ(FakeGlyphs().gray8Calls, 1);
  EXPECT_EQ(FakeGlyphs().monoCalls, 2);
  EXPECT_TRUE(Inked(13, 4));
  EXPECT_EQ(FakeGlyphs().opens.size(), 1u) << "one font for the same face and cell";
}

}  // namespace
