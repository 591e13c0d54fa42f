// Drawing primitives in both colour modes.
#include "screen/draw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "image/packed.h"
#include "screen/current_picture.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/transition.h"
#include "tests/support/screen_pixels.h"

namespace {

const int kW = 24, kH = 16;

// Every test here runs once per colour mode: the parameter is passed to SetupScreen as trueColor,
// so each pixel expectation has a 24-bit and an 8-bit form.
class Draw : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { SetupScreen(kW, kH, GetParam()); }
  void TearDown() override { TeardownScreen(); }
  // The colour key that PutPicture skips: a packed 24-bit value on a true-colour screen and index
  // 255 on an 8-bit one.
  uint32_t Key() const { return g_screen.trueColor ? 0xFF00FFu : 255u; }
  // A pw x ph current picture with the pattern of seed and a colour-key
  // pixel at its own (1, 1).
  void MakePicture(int pw, int ph, int seed) {
    int bpp = ScreenBpp();
    // Any earlier picture is released first, so calling MakePicture again inside one test does not
    // leak; the zero-filled block is one row taller than the picture.
    free(g_picture.picturePixels);
    g_picture.picturePixels =
        static_cast<uint8_t*>(calloc(static_cast<size_t>(pw) * (ph + 1) * bpp, 1));
    g_picture.pictureWidth = pw;
    g_picture.pictureHeight = ph;
    for (int y = 0; y < ph; y++)
      for (int x = 0; x < pw; x++)
        PutPictureValue(x, y, x == 1 && y == 1 ? Key() : PatternValue(x, y, seed));
  }
  // Picture rows are stored bottom-up: in a 6 x 5 picture, row y = 0 lives in memory row 4, at
  // byte (4 * 6 + x) * bpp; 24-bit values are written low byte first.
  void PutPictureValue(int x, int y, uint32_t v) {
    int bpp = ScreenBpp();
    uint8_t* p =
        g_picture.picturePixels +
        (static_cast<size_t>(g_picture.pictureHeight - 1 - y) * g_picture.pictureWidth + x) * bpp;
    if (bpp == 1) {
      *p = static_cast<uint8_t>(v);
    } else {
      p[0] = v & 0xFF;
      p[1] = (v >> 8) & 0xFF;
      p[2] = (v >> 16) & 0xFF;
    }
  }
};

TEST_P(Draw, PutPictureSkipsTheKeyAndClipsAtEveryEdge) {
  MakePicture(6, 5, 1);
  struct Case {
    int x, y;
  } cases[] = {{3, 2}, {-2, -3}, {kW - 4, kH - 2}, {-3, kH - 3}, {kW - 2, -1}};
  for (const Case& c : cases) {
    FillPattern(g_screen.backBuffer, 9);
    PutPicture(g_screen.backBuffer, c.x, c.y, 0);
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) {
        int px = x - c.x, py = y - c.y;
        // A screen pixel takes the picture's pattern only where the picture covers it and it is
        // not the key pixel at picture (1, 1); elsewhere seed 9 must survive.
        bool inside = px >= 0 && py >= 0 && px < 6 && py < 5 && !(px == 1 && py == 1);
        uint32_t want = inside ? PatternValue(px, py, 1) : PatternValue(x, y, 9);
        ASSERT_EQ(GetPixel(g_screen.backBuffer, x, y), want)
            << c.x << "," << c.y << " at " << x << "," << y;
      }
  }
  FillPattern(g_screen.backBuffer, 9);
  // With a last argument of 1 the key pixel is written like any other, so the key value itself
  // shows up at (1, 1).
  PutPicture(g_screen.backBuffer, 0, 0, 1);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 1, 1), Key());
}

TEST_P(Draw, FillsUseTheColourTableAndClip) {
  g_screen.colorTable[7] = ColorEntry{0x30, 0x20, 0x10, 0};
  // The rectangle from x -3 is clipped to columns 0 and 1 and rows 14 and 15, so (2, 15) and (1,
  // 13) keep the zeros of the new screen.
  FillBufferRect(g_screen.backBuffer, 7, -3, 14, 5, 9);
  // In 24-bit the table entry's first byte becomes the packed value's low byte, so {0x30, 0x20,
  // 0x10} reads back as 0x102030.
  uint32_t want = g_screen.trueColor ? 0x102030u : 7u;
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 0, 14), want);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 1, 15), want);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 2, 15), 0u);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 1, 13), 0u);
  // This fill lands in the display buffer and also sets the mask plane at column 23, the last
  // visible column.
  FillRectIndex(0, 7, 20, 0, 10, 2, 1);
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 23, 1), want);
  EXPECT_EQ(GetMask(23, 1), (100 << 8) | 255);
}

// MoveBackRect has to behave as if the source were copied out first: the cases overlap down-right,
// up-left, up-right and down-left, and the last one starts off-frame and ends past the
// bottom-right.
TEST_P(Draw, MoveBackRectMatchesACopyThroughATemporary) {
  struct Case {
    int sx, sy, w, h, dx, dy;
  } cases[] = {{2, 2, 10, 8, 5, 4},
               {5, 4, 10, 8, 2, 2},
               {2, 6, 10, 8, 6, 1},
               {8, 1, 10, 8, 3, 6},
               {-2, -2, 10, 8, 20, 12}};
  for (const Case& c : cases) {
    FillPattern(g_screen.backBuffer, 3);
    MoveBackRect(c.sx, c.sy, c.w, c.h, c.dx, c.dy);
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) {
        int ox = x - c.dx + c.sx, oy = y - c.dy + c.sy;
        // A pixel changes only inside the destination rectangle and only where its source lies in
        // the frame; in the last case x 20 maps to source column -2 and keeps its pattern, while x
        // 22 takes column 0.
        bool moved = x >= c.dx && y >= c.dy && x < c.dx + c.w && y < c.dy + c.h && ox >= 0 &&
                     oy >= 0 && ox < kW && oy < kH && ox >= c.sx && oy >= c.sy;
        uint32_t want = moved ? PatternValue(ox, oy, 3) : PatternValue(x, y, 3);
        ASSERT_EQ(GetPixel(g_screen.backBuffer, x, y), want)
            << c.sx << " " << c.dx << " at " << x << "," << y;
      }
  }
}

TEST_P(Draw, ImageRectRoundTripClipsToTheFrame) {
  FillPattern(g_screen.backBuffer, 4);
  int bpp = ScreenBpp();
  std::vector<uint8_t> image(8 * 6 * bpp, 0xAB);
  // The 8 x 6 rectangle at (19, -2) reaches past the right and top edges, so only its on-frame
  // part is copied; the rest keeps the 0xAB fill.
  GetImageRect(image.data(), g_screen.backBuffer, kW - 5, -2, 8, 6);
  // Image row 0 in memory is the image's bottom row (screen row 3).
  EXPECT_EQ(image[(0 * 8 + 0) * bpp], GetPixel(g_screen.backBuffer, kW - 5, 3) & 0xFF);
  EXPECT_EQ(image[(5 * 8 + 7) * bpp], 0xAB);  // outside the frame: untouched
  FillPattern(g_screen.savedBuffer, 0);
  // Writing the image back restores the captured values, so the saved buffer matches seed 4
  // wherever the rectangle was on-frame.
  PutImageRect(g_screen.savedBuffer, image.data(), kW - 5, -2, 8, 6);
  EXPECT_EQ(GetPixel(g_screen.savedBuffer, kW - 1, 0), PatternValue(kW - 1, 0, 4));
  EXPECT_EQ(GetPixel(g_screen.savedBuffer, kW - 5, 3), PatternValue(kW - 5, 3, 4));
  // The expectation shows the copy reading the saved buffer at (19, 0) and writing the back buffer
  // at (0, 10).
  CopyScreenRect(0, kW - 5, 0, 5, 4, 0, 10);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 0, 10), PatternValue(kW - 5, 0, 4));
}

// Mode 1 blends the table colour over the back pixel by the mask's opacity, mode 2 takes the
// colour outright, and mode 0 shows the back pixel unchanged; an 8-bit screen takes index 3 in
// both nonzero modes.
TEST_P(Draw, ComposeMaskPlaneModes) {
  g_screen.colorTable[3] = ColorEntry{200, 100, 0, 0};
  // Composing reads this back-buffer pixel and the mask plane, and writes only the display buffer.
  SetPixel(g_screen.backBuffer, 4, 4, g_screen.trueColor ? 0x000064u : 40u);
  FillMaskPlane(3, 50, 4, 4, 1, 1);
  g_screen.maskPlaneEnabled = 1;
  ComposeMaskPlane(g_screen.displayBuffer, 0, 0, kW, kH);
  // 24-bit: blue 100 -> 200 at 50 % = 150, green 0 -> 100 = 50, red 0.
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 4, 4), g_screen.trueColor ? 0x003296u : 3u);
  g_screen.maskPlaneEnabled = 2;
  ComposeMaskPlane(g_screen.displayBuffer, 4, 4, 1, 1);
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 4, 4), g_screen.trueColor ? 0x0064C8u : 3u);
  g_screen.maskPlaneEnabled = 0;
  ComposeMaskPlane(g_screen.displayBuffer, 4, 4, 1, 1);
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 4, 4), g_screen.trueColor ? 0x000064u : 40u);
  // An opacity past 100 is taken as 100.
  g_screen.maskPlaneEnabled = 1;
  FillMaskPlane(3, 230, 4, 4, 1, 1);
  ComposeMaskPlane(g_screen.displayBuffer, 4, 4, 1, 1);
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 4, 4), g_screen.trueColor ? 0x0064C8u : 3u);
}

TEST_P(Draw, WindowSavesRestoreAndRefuseOverflow) {
  FillPattern(g_screen.backBuffer, 5);
  SaveUnderWindowAt(10, 4, 8, 2);
  FillBufferRect(g_screen.backBuffer, 1, 0, 0, kW, kH);
  // Restoring pops the save and writes the saved pixels into both the back and the display buffer,
  // as the checks on (23, 2) and the display's (0, 0) show.
  RestoreUnderWindow(0);
  EXPECT_EQ(g_frameBoxes.textWindowSaveCount, 0);
  // The save reached past the right edge (x from -6 to 34): the visible part
  // comes back.
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 23, 2), PatternValue(23, 2, 5));
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 0, 0), PatternValue(0, 0, 5));
  RestoreUnderWindow(0);  // empty stack: nothing
  // Empty saves still take a stack slot, and pushes past kWindowSaveLimit are refused, so the
  // count stops at the limit.
  for (int i = 0; i < kWindowSaveLimit + 5; i++) SaveUnderWindowAt(4, 4, 0, 0);
  EXPECT_EQ(g_frameBoxes.textWindowSaveCount, kWindowSaveLimit);
  // As after a failed save.
  free(g_frameBoxes.textWindowSaves[g_frameBoxes.textWindowSaveCount - 1].pixels);
  g_frameBoxes.textWindowSaves[g_frameBoxes.textWindowSaveCount - 1].pixels = nullptr;
  // An entry with no pixels is still popped, which lowers the count by one.
  RestoreUnderWindow(0);
  EXPECT_EQ(g_frameBoxes.textWindowSaveCount, kWindowSaveLimit - 1);
}

TEST_P(Draw, FrameBoxDrawsSkinClippedToTheFrame) {
  for (int i = 0; i < kWindowSkinSize; i++)
    g_frameBoxes.windowSkin[i] = static_cast<uint8_t>(i % 200);
  g_frameBoxes.windowSkin[0] = 255;  // see-through corner pixel
  g_screen.colorTable[0] = ColorEntry{1, 2, 3, 0};
  for (int i = 1; i < 256; i++)
    g_screen.colorTable[i] = ColorEntry{static_cast<uint8_t>(i), 0, 0, 0};
  FillPattern(g_screen.backBuffer, 6);
  // Inner width 5 (not a multiple of 8) near the bottom-right corner.
  DrawFrameBoxAt(kW - 8, kH - 6, 5, 3);
  int left = kW - 24, top = kH - 14;
  // Skin pixel 0 is 255, so the corner is see-through and the pattern remains; pixel 1 is drawn
  // through colour 1.
  EXPECT_EQ(GetPixel(g_screen.backBuffer, left, top), PatternValue(left, top, 6));
  uint32_t want = g_screen.trueColor ? 0x000001u : 1u;  // colour 1 is blue 1
  EXPECT_EQ(GetPixel(g_screen.backBuffer, left + 1, top), want);
  EXPECT_EQ(GetMask(left + 2, top + 2), (100 << 8) | 255);
}

TEST_P(Draw, WindowBoxOfWidthZeroStillDrawsCorners) {
  for (int i = 0; i < kWindowSkinSize; i++) g_frameBoxes.windowSkin[i] = 9;
  g_screen.colorTable[9] = ColorEntry{9, 9, 9, 0};
  // At (16, 8) with a zero-sized interior the same offsets put the box's corner at (0, 0).
  DrawFrameBoxAt(16, 8, 0, 0);
  uint32_t nine = g_screen.trueColor ? 0x090909u : 9u;
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 0, 0), nine);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 23, 0), nine);  // the edge tile stands one tile past
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 0, 9), nine);
}

INSTANTIATE_TEST_SUITE_P(BothModes, Draw, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? std::string("Bits24") : std::string("Bits8");
                         });

// The averages over the common-multiple grid, computed the slow way.
uint8_t ReferenceAverage(int fw, int fh, int ow, int oh, int r, int c, int k) {
  // Both sizes are split onto a common-multiple grid: for 25 columns shrunk to 12 the grid has 300
  // cells, each source column covering 12 and each output column 25. An output value is the
  // truncated mean of the source bytes under its cells.
  int lx = std::lcm(fw, ow), ly = std::lcm(fh, oh);
  int64_t sum = 0, count = 0;
  for (int gy = r * (ly / oh); gy < (r + 1) * (ly / oh); gy++)
    for (int gx = c * (lx / ow); gx < (c + 1) * (lx / ow); gx++) {
      int sx = gx / (lx / fw), sy = gy / (ly / fh);
      // The display buffer is read as 3 bytes per pixel with no row padding.
      sum += g_screen.displayBuffer[(static_cast<size_t>(sy) * fw + sx) * 3 + k];
      count++;
    }
  return static_cast<uint8_t>(sum / count);
}

TEST(Shrink, AreaWeightsMatchTheCommonGrid) {
  SetupScreen(25, 14, true);
  FillPattern(g_screen.displayBuffer, 7);
  for (auto [xd, yd] : {std::pair{2, 2}, std::pair{3, 4}, std::pair{7, 3}}) {
    // Output rows are padded to 4 bytes: 12 pixels give a stride of 36, 8 give 24, and 3 give 12
    // with 9 bytes used.
    int ow = 25 / xd, oh = 14 / yd, stride = (ow + 3) / 4 * 4 * 3;
    std::vector<uint8_t> out(static_cast<size_t>(stride) * oh);
    ShrinkDisplayBuffer(out.data(), xd, yd);
    for (int r = 0; r < oh; r++)
      for (int c = 0; c < ow; c++)
        for (int k = 0; k < 3; k++)
          ASSERT_EQ(out[r * stride + c * 3 + k], ReferenceAverage(25, 14, ow, oh, r, c, k))
              << xd << "x" << yd << " " << r << "," << c;
  }
  std::vector<uint8_t> out(16, 0x55);
  // A divisor of zero leaves the output untouched.
  ShrinkDisplayBuffer(out.data(), 0, 2);
  EXPECT_EQ(out[0], 0x55);
  TeardownScreen();
}

TEST(Tint, TintRangeMovesTheSavedScreenTowardTheColour) {
  SetupScreen(8, 4, true);
  SetPixel(g_screen.savedBuffer, 2, 2, 0x000000);
  TintRange(50, 0, 0, 0xC86400);
  // back = colour + (saved - colour) * 50 %.
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 2, 2), 0x643200u);
  // The tint reaches the display buffer as well as the back buffer.
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 2, 2), 0x643200u);
  TeardownScreen();
}

}  // namespace

namespace {

// 24-bit blends of the current picture.
class PictureBlend : public ::testing::Test {
 protected:
  void SetUp() override {
    SetupScreen(8, 6, true);
    g_picture.pictureWidth = 2;
    g_picture.pictureHeight = 2;
    g_picture.pictureX = 3;
    // The 2 x 2 picture at (3, 2) covers columns 3 to 4 and rows 2 to 3 of the 8 x 6 screen.
    g_picture.pictureY = 2;
  }
  void TearDown() override { TeardownScreen(); }
};

TEST_F(PictureBlend, IndexedPictureBlendsThroughThePalette) {
  g_picture.picturePixels = static_cast<uint8_t*>(malloc(4));
  uint8_t idx[4] = {10, 255, 10, 10};  // memory row 0 is screen row 3
  memcpy(g_picture.picturePixels, idx, 4);
  g_palettes.palette[10] = PaletteEntry{200, 0, 100, 1};
  SetPixel(g_screen.savedBuffer, 3, 2, 0x0000FF);
  SetPixel(g_screen.backBuffer, 4, 3, 0x123456);
  // The background at (3, 2) comes from the saved buffer, as the blue 255 set there shows.
  BlendPicture8(1, 0, 25);
  // picture + (background - picture) * 25 %: red 200 -> 150, blue 100 -> 138.
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 3, 2), 0x96008Au);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 4, 3), 0x123456u);  // index 255: see-through
  BlendPicture8(0, 3, 0);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 3, 2), 0x96008Au);
  ASSERT_NE(g_picture.picturePixels, nullptr);
  EXPECT_EQ(g_picture.picturePixels[3], 0xFF);  // the see-through pixel stays the colour key
}

TEST_F(PictureBlend, AlphaPictureAndTrueColourBlend) {
  g_picture.picturePixels = static_cast<uint8_t*>(malloc(12));
  g_picture.picturePalette = static_cast<uint8_t*>(malloc(4));
  for (int i = 0; i < 12; i++) g_picture.picturePixels[i] = 200;
  uint8_t alpha[4] = {0, 255, 128, 0};
  memcpy(g_picture.picturePalette, alpha, 4);
  SetPixel(g_screen.backBuffer, 3, 3, 0x000000);
  SetPixel(g_screen.backBuffer, 4, 3, 0x646464);
  // The alpha byte weights the background: alpha 0 over black gives (200 * 255) >> 8 = 199, and
  // alpha 255 keeps the background (100 * 255 >> 8 = 99). The alpha buffer is then released and
  // its pointer cleared.
  ComposePictureAlpha(0, 0, 0, 0);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 3, 3), 0xC7C7C7u);  // (200 * 255) >> 8
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 4, 3), 0x636363u);  // (100 * 255) >> 8
  EXPECT_EQ(g_picture.picturePalette, nullptr);
  // This blend reads the back buffer and writes the saved buffer, so the back pixel at (3, 2)
  // stays 99, the value alpha 128 gave over black.
  BlendPicture24(0, 1, 50, 0);
  // 200 + (199 - 200) * 50 % truncates to 200; 200 + (99 - 200) * 50 % = 150.
  EXPECT_EQ(GetPixel(g_screen.savedBuffer, 3, 3), 0xC8C8C8u);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 3, 2), 0x636363u);
  EXPECT_EQ(GetPixel(g_screen.savedBuffer, 3, 2), 0x969696u);
}

}  // namespace
