/*
 * Tests the menu strip and popup renderers: each test draws into a BGR buffer with RenderMenuStrip
 * or RenderMenuPopup and writes it as a PNG under the build directory. It then checks the hit
 * rectangles those calls report against MenuStripHitTest or MenuPopupHitTest. Pixel brightness
 * sampled from those rectangles tells drawn, greyed, highlighted and checked entries apart. The
 * fixture resets both menu strip and font state before and after every test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/font/font.h"
#include "platform/font/menu_strip.h"
#include "platform/snapshot.h"

namespace {

class MenuStrip : public ::testing::Test {
 protected:
  void SetUp() override {
    MenuStripReset();
    FontReset();
  }
  void TearDown() override {
    MenuStripReset();
    FontReset();
  }
};

// Three bytes per pixel, rows top to bottom as Luma indexes them; every byte starts at 0x55 (luma
// 85), so pixels the renderer leaves alone read as that value.
struct Image {
  int width, height;
  std::vector<uint8_t> bgr;
  Image(int w, int h) : width(w), height(h), bgr(static_cast<size_t>(w) * h * 3, 0x55) {}
  int Luma(int x, int y) const {
    const uint8_t* p = &bgr[(static_cast<size_t>(y) * width + x) * 3];
    // Green counts twice, giving a 0..255 brightness: the 0x55 fill gives (85 + 170 + 85) / 4 =
    // 85.
    return (p[0] + p[1] * 2 + p[2]) / 4;
  }
  // The darkest pixel of a rectangle.
  int Darkest(int x0, int y0, int x1, int y1) const {
    // Starts at the brightest value, so an empty rectangle returns 255.
    int darkest = 255;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) darkest = std::min(darkest, Luma(x, y));
    }
    return darkest;
  }
};

// VANTOR_BINARY_DIR comes from the build; the PNGs written there are for looking at, and only the
// write's success is checked.
std::string BuildPath(const char* name) { return std::string(VANTOR_BINARY_DIR) + "/" + name; }

}  // namespace

TEST_F(MenuStrip, LabelsLieInTheirHitRanges) {
  MenuStripItem items[3];
  items[0].label = "メニュー";
  items[0].id = 10;
  items[1].label = "環境設定";
  items[1].id = 20;
  items[1].enabled = false;
  items[2].label = "スキップ(&S)";
  items[2].id = 30;
  items[2].highlighted = true;
  Image strip(320, 20);
  MenuStripHit hits[3];
  RenderMenuStrip(items, 3, strip.width, strip.height, strip.bgr.data(), hits);
  EXPECT_TRUE(WriteImageFile(BuildPath("font_menu_strip.png").c_str(), strip.bgr.data(),
                             strip.width, strip.height));

  // Entries run left to right from x 0 with no gaps, each x1 being the next entry's x0.
  EXPECT_EQ(hits[0].x0, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(hits[i].id, items[i].id);
    EXPECT_GT(hits[i].x1 - hits[i].x0, 4 * 12) << "four full-width 12-pixel glyphs";
    if (i > 0) {
      EXPECT_EQ(hits[i].x0, hits[i - 1].x1);
    }
    // The midpoint of each entry's range hits that entry's index.
    EXPECT_EQ(MenuStripHitTest(hits, 3, (hits[i].x0 + hits[i].x1) / 2), i);
  }
  // x1 is exclusive, so the right end of the last entry misses.
  EXPECT_EQ(MenuStripHitTest(hits, 3, hits[2].x1), -1);
  EXPECT_EQ(MenuStripHitTest(hits, 3, -1), -1);

  int enabled = strip.Darkest(hits[0].x0, 0, hits[0].x1, strip.height);
  int greyed = strip.Darkest(hits[1].x0, 0, hits[1].x1, strip.height);
  int highlighted = strip.Darkest(hits[2].x0, 0, hits[2].x1, strip.height);
  // Sampled at the strip's right edge, past the three labels, to get the untouched background.
  int background = strip.Luma(strip.width - 1, strip.height / 2);
  EXPECT_LT(enabled, 64);
  EXPECT_LT(highlighted, 64);
  // The disabled label must be darker than the background by more than 40 yet lighter than the
  // enabled label by more than 60.
  EXPECT_LT(greyed, background - 40) << "greyed labels are still drawn";
  EXPECT_GT(greyed, enabled + 60) << "greyed labels are lighter";
  // Near the top left of an entry, outside its text, only the highlighted entry differs from the
  // background.
  EXPECT_NE(strip.Luma(hits[2].x0 + 2, 3), background) << "the open entry is highlighted";
  EXPECT_EQ(strip.Luma(hits[0].x0 + 2, 3), background);
}

TEST_F(MenuStrip, EntriesPastTheRightEdgeAreClipped) {
  MenuStripItem items[2];
  items[0].label = "メニュー";
  items[1].label = "環境設定";
  Image strip(70, 20);
  MenuStripHit hits[2];
  RenderMenuStrip(items, 2, strip.width, strip.height, strip.bgr.data(), hits);
  // With a 70-pixel strip the first entry keeps its natural 60 pixels and the second is cut at the
  // strip's edge, 60..70.
  EXPECT_EQ(hits[0].x1, 60);
  EXPECT_EQ(hits[1].x0, 60);
  EXPECT_EQ(hits[1].x1, 70);
}

TEST_F(MenuStrip, PopupListsItemsWithSeparatorsAndChecks) {
  MenuPopupItem items[4];
  items[0].label = "スキップ";
  items[0].id = 1;
  items[0].checked = true;
  items[1].label = "環境設定...";
  items[1].id = 2;
  items[1].highlighted = true;
  items[2].label = nullptr;  // separator
  items[3].label = "終了(&X)\tAlt+F4";
  items[3].id = 3;
  items[3].enabled = false;
  int width = 0, height = 0;
  MeasureMenuPopup(items, 4, 20, &width, &height);
  // Three 20-pixel rows, a 7-pixel separator and two pixels above and below: 2 + 60 + 7 + 2 = 71.
  EXPECT_EQ(height, 2 + 3 * 20 + 7 + 2);
  // At least the 20-pixel gutter plus seven 12-pixel glyphs.
  EXPECT_GT(width, 20 + 7 * 12);
  Image popup(width, height);
  MenuPopupHit hits[4];
  RenderMenuPopup(items, 4, 20, width, height, popup.bgr.data(), hits);
  EXPECT_TRUE(
      WriteImageFile(BuildPath("font_menu_popup.png").c_str(), popup.bgr.data(), width, height));

  EXPECT_EQ(hits[1].y, hits[0].y + 20);
  // The separator between rows 1 and 3 adds its 7 pixels to the row step.
  EXPECT_EQ(hits[3].y, hits[1].y + 20 + 7);
  EXPECT_EQ(hits[2].width * hits[2].height, 0) << "a separator cannot be chosen";
  for (int i : {0, 1, 3}) {
    EXPECT_EQ(hits[i].id, items[i].id);
    EXPECT_EQ(MenuPopupHitTest(hits, 4, width / 2, hits[i].y + 10), i);
    // Label text to the right of the gutter is drawn darker than 170 in every row, including the
    // disabled one.
    EXPECT_LT(popup.Darkest(hits[i].x + 20, hits[i].y, hits[i].x + hits[i].width, hits[i].y + 20),
              170);
  }
  // Three pixels into the separator nothing is hit.
  EXPECT_EQ(MenuPopupHitTest(hits, 4, width / 2, hits[1].y + 20 + 3), -1);
  EXPECT_LT(popup.Darkest(hits[0].x, hits[0].y, hits[0].x + 20, hits[0].y + 20), 64)
      << "check mark in the gutter";
  // Rows are inset by a pixel so the highlighted row's edges do not count.
  EXPECT_GT(popup.Darkest(hits[1].x, hits[1].y + 1, hits[1].x + 20, hits[1].y + 19), 150)
      << "no check mark";
  // The shortcut text is drawn at the right.
  int right = hits[3].x + hits[3].width;
  // The text after the tab is drawn in a 30-pixel band that ends 20 pixels before the row's right
  // edge.
  EXPECT_LT(popup.Darkest(right - 20 - 30, hits[3].y, right - 20, hits[3].y + 20), 200);
}
