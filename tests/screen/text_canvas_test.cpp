// The text canvas (bottom-up rows, glyphs through the renderer), its
// scroll, composition and fills, and the layer-mode switches.
#include "screen/text_canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/game.h"
#include "screen/draw.h"
#include "screen/glyph.h"
#include "screen/screen.h"
#include "tests/support/fake_glyphs.h"
#include "tests/support/screen_pixels.h"

namespace {

const int kW = 40, kH = 30;

class Canvas : public ::testing::Test {
 protected:
  void SetUp() override {
    // The true argument gives three bytes per back-buffer pixel, which every byte copy of kW * kH
    // * 3 below depends on.
    SetupScreen(kW, kH, true);
    InstallFakeGlyphs();
  }
  void TearDown() override {
    TeardownScreen();
    RemoveFakeGlyphs();
  }
  // Canvas pixel at memory row `row` as 0xAARRGGBB.
  static uint32_t At(int x, int row) {
    // Canvas rows are kW * 4 bytes with no padding; memcpy reads the four bytes as one native
    // value without relying on the byte pointer's alignment.
    const uint8_t* p = g_textCanvas.canvas->pixels + (size_t(row) * kW + x) * 4;
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
  }
  static void Put(int x, int row, uint32_t v) {
    memcpy(g_textCanvas.canvas->pixels + (size_t(row) * kW + x) * 4, &v, 4);
  }
  // The copy keeps memory order, so index 0 is the canvas's bottom-left pixel on screen.
  static std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> v(size_t(kW) * kH);
    memcpy(v.data(), g_textCanvas.canvas->pixels, v.size() * 4);
    return v;
  }
};

// Before BeginTextCanvas each call must leave everything alone: no canvas appears, no font is
// opened, the cell width stays 0 and the back buffer's bytes stay equal.
TEST_F(Canvas, EveryCallIsANoOpBeforeTheCanvasBegins) {
  FillPattern(g_screen.backBuffer, 3);
  std::vector<uint8_t> back(g_screen.backBuffer, g_screen.backBuffer + kW * kH * 3);
  FillCanvasRect(0xFFFFFFFF, 0, 0, 10, 10);
  ScrollTextCanvas(0, 20, 10, 10, 2);
  DrawCanvasChar('A', 4, 20);
  ComposeTextCanvas();
  SaveTextCanvas();
  RestoreTextCanvas(0);
  SetCanvasFont("face", 24, 16, 1, 2);
  SetCanvasTextStyle(1, 1, 2, 1, 2, 3, 4);
  EXPECT_EQ(g_textCanvas.canvas, nullptr);
  EXPECT_TRUE(FakeGlyphs().opens.empty());
  EXPECT_EQ(g_textRender.cellWidth, 0);
  EXPECT_EQ(std::vector<uint8_t>(g_screen.backBuffer, g_screen.backBuffer + kW * kH * 3), back);
}

// Beginning sets bottom-up rows and a default cell width of 16; a second begin keeps the same
// surface and its pixels, and ending closes every font that was opened.
TEST_F(Canvas, BeginTwiceKeepsTheFirstCanvasAndEndFreesIt) {
  BeginTextCanvas();
  ASSERT_TRUE(TextCanvasExists());
  EXPECT_EQ(g_textRender.bottomUp, 1);
  EXPECT_EQ(g_textRender.cellWidth, 16);
  Surface* first = g_textCanvas.canvas;
  Put(3, 4, 0x11223344);
  BeginTextCanvas();
  EXPECT_EQ(g_textCanvas.canvas, first);
  EXPECT_EQ(At(3, 4), 0x11223344u);
  EndTextCanvas();
  EXPECT_FALSE(TextCanvasExists());
  EXPECT_EQ(FakeGlyphs().openFonts, 0);
}

// The restore argument decides the snapshot's fate: 1 keeps it for later saves and restores, 0
// frees it after restoring, and with no snapshot a restore changes nothing.
TEST_F(Canvas, SnapshotRestoresAndIsKeptOrFreed) {
  BeginTextCanvas();
  RestoreTextCanvas(0);  // no snapshot yet: nothing
  Put(1, 1, 0xFF0000FF);
  SaveTextCanvas();
  Put(1, 1, 0);
  RestoreTextCanvas(1);
  EXPECT_EQ(At(1, 1), 0xFF0000FFu);
  ASSERT_NE(g_textCanvas.snapshot, nullptr);
  Put(1, 1, 7);
  SaveTextCanvas();  // into the kept snapshot
  Put(1, 1, 0);
  RestoreTextCanvas(0);
  EXPECT_EQ(At(1, 1), 7u);
  EXPECT_EQ(g_textCanvas.snapshot, nullptr);
}

// After width -1 the height 99 is ignored and both sides take the earlier width 24; the spacings
// stay 30 and 20 from the first call, and style colours gain an opaque alpha byte.
TEST_F(Canvas, FontWidthMinusOneTakesTheCellWidthForBothSides) {
  BeginTextCanvas();
  SetCanvasFont("face", 24, 16, 30, 20);
  EXPECT_EQ(g_textRender.cellWidth, 24);
  EXPECT_EQ(g_textRender.cellHeight, 16);
  SetCanvasFont("face", -1, 99, 1, 1);
  EXPECT_EQ(g_textRender.cellWidth, 24);
  EXPECT_EQ(g_textRender.cellHeight, 24);
  EXPECT_EQ(g_textRender.spacingA, 30);
  EXPECT_EQ(g_textRender.spacingB, 20);
  SetCanvasTextStyle(1, 1, 3, 0x010203, 0x040506, 0x070809, 0x0A0B0C);
  EXPECT_EQ(g_textRender.textColor, 0xFF010203u);
  EXPECT_EQ(g_textRender.backgroundColor, 0xFF040506u);
  EXPECT_EQ(g_textRender.outlineColor, 0xFF070809u);
  EXPECT_EQ(g_textRender.shadowColor, 0xFF0A0B0Cu);
  EXPECT_EQ(g_textRender.outlineWidth, 3);
  SetCanvasTextStyle(0, 0, 65, 0, 0, 0, 0);
  EXPECT_EQ(g_textRender.outlineWidth, 3) << "an outline too wide is refused";
}

// The scroll as its contract says, on a copy: each area row takes the row
// linePitch below it in memory; rows whose source is below the area clear.
std::vector<uint32_t> ReferenceScroll(std::vector<uint32_t> px, int x, int y, int w, int h,
                                      int pitch) {
  // Sources are read from the untouched copy, so the row order cannot feed moved rows into later
  // ones. With y 24, h 12 and pitch 4, rows 24 down to 13 are in the area; row 16 would read row
  // 12, which is not above 12, so rows 13 to 16 clear.
  std::vector<uint32_t> before = px;
  for (int row = y; row > y - h; row--) {
    if (row < 0 || row >= kH) continue;
    for (int c = x; c < x + w; c++) {
      if (c < 0 || c >= kW) continue;
      int src = row - pitch;
      px[size_t(row) * kW + c] = (src > y - h && src >= 0) ? before[size_t(src) * kW + c] : 0;
    }
  }
  return px;
}

TEST_F(Canvas, ScrollMovesTheAreaUpAndClearsItsOwnLastLine) {
  BeginTextCanvas();
  struct Case {
    const char* what;
    int x, y, w, h, pitch;
  } cases[] = {
      {"a window away from the bottom", 5, kH - 6, 20, 12, 4},
      {"an area reaching past the edges", -3, kH + 2, kW + 10, kH + 10, 5},
      {"height not above the pitch", 2, 20, 10, 3, 3},
      {"the canvas's bottom rows", 0, 9, kW, 10, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each pixel gets its own opaque value (row and column each fit in a byte), so any misplaced
    // copy shows up in the comparison.
    for (int row = 0; row < kH; row++)
      for (int x = 0; x < kW; x++) Put(x, row, 0xFF000000u | uint32_t(row << 8 | x));
    std::vector<uint32_t> want = ReferenceScroll(Pixels(), c.x, c.y, c.w, c.h, c.pitch);
    ScrollTextCanvas(c.x, c.y, c.w, c.h, c.pitch);
    EXPECT_EQ(Pixels(), want);
    // Only the first case gets spot checks; with the numbers above, row 0 lies outside the area
    // and row 13 is the area's lowest.
    if (&c == &cases[0]) {
      EXPECT_NE(At(5, 0), 0u) << "the canvas's lowest rows keep their text";
      EXPECT_EQ(At(5, kH - 17), 0u) << "the area's own last line is cleared";
    }
  }
}

TEST_F(Canvas, GlyphsComeOutUprightOnScreen) {
  // A bar over the top quarter of the cell: 8 x 8 cells, the font at 32
  // with ascent 24; the bar's 8 rows fill grid rows 0-7.
  FakeGlyphs().glyphs['T'] = SolidGlyph(32, 8, 0, 24);
  // Grid and spacing are both 8, so the cell at x 10 spans columns 10 to 17 and column 12 lies
  // inside it.
  BeginTextCanvas();
  SetCanvasFont("face", 8, 8, 8, 8);
  // The cell's top on canvas row kH - 4 is screen row 4.
  DrawCanvasChar('T', 10, kH - 4);
  memset(g_screen.backBuffer, 0, size_t(kW) * kH * 3);
  ComposeTextCanvas();
  for (int y = 0; y < kH; y++) {
    bool bar = y == 4 || y == 5;
    EXPECT_EQ(GetPixel(g_screen.backBuffer, 12, y) != 0, bar) << "row " << y;
  }
  // The bar must come out at near full strength in the low byte, not just as a non-zero blend.
  EXPECT_GE(GetPixel(g_screen.backBuffer, 12, 4) & 0xFF, 0xF0u);
  // The cell's screen area was refreshed.
  EXPECT_LE(g_screen.dirtyRect.top, 4);
  // A bottom of at least 12 covers the cell's eight rows starting at screen row 4.
  EXPECT_GE(g_screen.dirtyRect.bottom, 12);
}

// Canvas row 0 composes onto screen row kH - 1; alpha 0 and untouched canvas pixels leave the grey
// 0x40 bytes as they were.
TEST_F(Canvas, ComposeBlendsByAlphaAndOnlyIn24BitMode) {
  BeginTextCanvas();
  memset(g_screen.backBuffer, 0x40, size_t(kW) * kH * 3);
  Put(0, 0, 0xFFFFFFFF);  // bottom-left on screen, opaque white
  Put(1, 0, 0x00FFFFFF);  // see-through
  ComposeTextCanvas();
  EXPECT_GE(GetPixel(g_screen.backBuffer, 0, kH - 1) & 0xFF, 0xF0u);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 1, kH - 1), 0x404040u);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 0, 0), 0x404040u);
}

TEST_F(Canvas, FillRectColorReachesTheCanvas) {
  BeginTextCanvas();
  g_screen.colorTable[7] = ColorEntry{0x30, 0x20, 0x10, 0};
  std::vector<uint16_t> mask(g_screen.maskPlane, g_screen.maskPlane + kW * kH);
  // Arguments are colour index 7, 40 percent see-through, then x 2, y 3, width 5, height 4; alpha
  // is 60 * 255 / 100 = 153 = 0x99, above the entry's blue, green and red bytes.
  FillRectColor(7, 40, 0, 2, 3, 5, 4);
  // Screen rows 3-6 are canvas rows kH - 7 .. kH - 4; alpha (100 - 40) * 255 / 100.
  for (int row = 0; row < kH; row++)
    for (int x = 0; x < kW; x++) {
      bool in = x >= 2 && x < 7 && row >= kH - 7 && row < kH - 3;
      EXPECT_EQ(At(x, row), in ? 0x99102030u : 0u) << x << "," << row;
    }
  // The fill goes only to the canvas; the mask plane must stay as it was.
  EXPECT_EQ(std::vector<uint16_t>(g_screen.maskPlane, g_screen.maskPlane + kW * kH), mask);
}

// Layer display is refused until layer mode has begun, and beginning sets the text rectangle to
// the whole screen.
TEST_F(Canvas, LayerModeSwitches) {
  SetLayerDisplay(1);
  EXPECT_FALSE(LayerDisplayOn()) << "not set up";
  BeginTextCanvas();
  BeginLayerMode();
  EXPECT_TRUE(LayerModeOn());
  EXPECT_EQ(g_layerMode.textRectWidth, kW);
  EXPECT_EQ(g_layerMode.textRectHeight, kH);
  SetLayerDisplay(1);
  EXPECT_TRUE(LayerDisplayOn());
  // With layer display on, a refresh only collects the rectangle.
  FillPattern(g_screen.backBuffer, 5);
  std::vector<uint8_t> shown(g_screen.displayBuffer, g_screen.displayBuffer + kW * kH * 3);
  RefreshRect(0, 0, 0, kW, kH);
  EXPECT_EQ(std::vector<uint8_t>(g_screen.displayBuffer, g_screen.displayBuffer + kW * kH * 3),
            shown);
  // Ending it takes the presented picture into the back buffer and ends
  // the canvas.
  EndLayerMode();
  EXPECT_FALSE(LayerModeOn());
  EXPECT_FALSE(LayerDisplayOn());
  EXPECT_FALSE(TextCanvasExists());
  EXPECT_EQ(std::vector<uint8_t>(g_screen.backBuffer, g_screen.backBuffer + kW * kH * 3), shown);
}

}  // namespace
