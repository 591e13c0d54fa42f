// Mask plane operations, buffer scrolls and the raster wave.
#include "screen/mask.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/packed.h"
#include "screen/current_picture.h"
#include "screen/draw.h"
#include "screen/screen.h"
#include "tests/support/screen_pixels.h"

namespace {

const int kW = 20, kH = 12;

class Mask : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { SetupScreen(kW, kH, GetParam()); }
  void TearDown() override { TeardownScreen(); }
};

// The scroll as a reference on a copy, in screen coordinates: columns move
// right by dx, then rows move up by dy; vacated pixels keep their values.
std::vector<uint32_t> ReferenceScroll(const std::vector<uint32_t>& in, int dx, int dy) {
  std::vector<uint32_t> cols(in), out;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      int64_t from = int64_t{x} - dx;
      if (from >= 0 && from < kW) cols[y * kW + x] = in[y * kW + from];
    }
  out = cols;
  for (int y = 0; y < kH; y++) {
    int64_t from = int64_t{y} + dy;
    if (from >= 0 && from < kH)
      for (int x = 0; x < kW; x++) out[y * kW + x] = cols[from * kW + x];
  }
  return out;
}

TEST_P(Mask, ScrollBackBufferMatchesTheReference) {
  struct Case {
    int dx, dy;
  } cases[] = {
      {3, 0},          {-4, 2}, {0, -5}, {7, 3}, {-500, 900}, {INT_MIN, 1}, {INT_MAX, INT_MIN},
      {2, INT_MIN + 1}};
  for (const Case& c : cases) {
    FillPattern(g_screen.backBuffer, 1);
    std::vector<uint32_t> before(kW * kH);
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) before[y * kW + x] = GetPixel(g_screen.backBuffer, x, y);
    ClearDirtyRect();
    ScrollBackBuffer(0, c.dx, c.dy);
    std::vector<uint32_t> want = ReferenceScroll(before, c.dx, c.dy);
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++)
        ASSERT_EQ(GetPixel(g_screen.backBuffer, x, y), want[y * kW + x]) << c.dx << "," << c.dy;
    EXPECT_EQ(GetPixel(g_screen.displayBuffer, 5, 5), want[5 * kW + 5]);
    EXPECT_EQ(g_screen.dirtyPending, 1);
  }
  // The saved buffer scrolls without presenting anything.
  FillPattern(g_screen.savedBuffer, 2);
  ClearDirtyRect();
  ScrollBackBuffer(1, 2, 0);
  EXPECT_EQ(GetPixel(g_screen.savedBuffer, 5, 5), PatternValue(3, 5, 2));
  EXPECT_EQ(g_screen.dirtyPending, 0);
}

TEST_P(Mask, ScrollMaskPlaneKeepsVacatedEntries) {
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) FillMaskPlane((x + y * 3) % 250, 50, x, y, 1, 1);
  ScrollMaskPlane(1, 2, -1);
  EXPECT_EQ(GetMask(5, 5) & 0xFF, static_cast<uint16_t>((3 + 4 * 3) % 250));
  EXPECT_EQ(GetMask(0, 0) & 0xFF, static_cast<uint16_t>(0));  // vacated column and row
  EXPECT_EQ(g_screen.dirtyPending, 1);
}

TEST_P(Mask, OpacityAndPictureIntoTheMask) {
  FillMaskPlane(7, 20, 0, 0, kW, kH);
  SetMaskPlaneOpacity(60, -2, -2, 4, 4);
  EXPECT_EQ(GetMask(1, 1), (60 << 8) | 7);
  EXPECT_EQ(GetMask(2, 2), (20 << 8) | 7);
  // A 3 x 2 picture of indexes with an opacity plane, put with kind 4.
  g_picture.picturePixels = static_cast<uint8_t*>(malloc(6));
  g_picture.picturePalette = static_cast<uint8_t*>(malloc(6));
  uint8_t idx[6] = {1, 2, 3, 4, 5, 255};  // bottom row first
  uint8_t op[6] = {0, 10, 20, 30, 40, 50};
  for (int i = 0; i < 6; i++)
    g_picture.picturePixels[i] = idx[i], g_picture.picturePalette[i] = op[i];
  g_picture.pictureWidth = 3;
  g_picture.pictureHeight = 2;
  PutPictureToMaskPlane(0, 3, 2, kW - 2, 4, 4);
  // Screen row 4 is the picture's top row (memory row 1).
  EXPECT_EQ(GetMask(kW - 2, 4), ((100 - 30) << 8) | 4);
  EXPECT_EQ(GetMask(kW - 1, 5), ((100 - 10) << 8) | 2);
  // A size beyond the picture reads only the picture, but the refresh still
  // covers the rectangle as given (clipped to the frame).
  ClearDirtyRect();
  PutPictureToMaskPlane(0, 30, 20, 0, 0, 0);
  EXPECT_EQ(GetMask(2, 0), (100 << 8) | 255);
  EXPECT_EQ(GetMask(3, 0), (20 << 8) | 7);
  EXPECT_EQ(g_screen.dirtyRect.right, kW);
  EXPECT_EQ(g_screen.dirtyRect.bottom, kH);
}

TEST_P(Mask, RasterWaveShiftsRowsAndLaysTheMask) {
  FillPattern(g_screen.backBuffer, 3);
  g_screen.maskPlaneEnabled = 1;
  RasterWave();  // a table of zeros: the back buffer unchanged
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++)
      ASSERT_EQ(GetPixel(g_screen.displayBuffer, x, y), PatternValue(x, y, 3));
  // Row i reads entry (i + phase) mod 360; the phase is now 2 and becomes 4.
  g_rasterWave.waveTable[4] = 3;
  g_rasterWave.waveTable[5] = -2;
  g_rasterWave.waveTable[6] = 5000;
  g_screen.colorTable[9] = ColorEntry{1, 2, 3, 0};
  FillMaskPlane(9, 100, 10, 1, 1, 1);
  ClearDirtyRect();
  RasterWave();
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 2, 0), 0u);
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 3, 0), PatternValue(0, 0, 3));
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 0, 1), PatternValue(2, 1, 3));
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, kW - 1, 1), 0u);
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 10, 1),
            g_screen.trueColor ? 0x030201u : 9u);  // unshifted mask
  for (int x = 0; x < kW; x++) EXPECT_EQ(GetPixel(g_screen.displayBuffer, x, 2), 0u);
  EXPECT_EQ(g_screen.dirtyPending, 1);
}

INSTANTIATE_TEST_SUITE_P(BothModes, Mask, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? std::string("Bits24") : std::string("Bits8");
                         });

}  // namespace
