// The hexagon chart's pixels.
#include "screen/hexchart.h"

#include <gtest/gtest.h>

#include "screen/screen.h"
#include "tests/screen/screen_pixels.h"

namespace {

// c moved toward t by 70 % through the opacity table.
uint32_t Blend70(uint32_t c, uint32_t t) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int a = (c >> shift) & 0xFF, b = (t >> shift) & 0xFF;
    out |= static_cast<uint32_t>(static_cast<uint8_t>(a + (b - a) * 70 / 100)) << shift;
  }
  return out;
}

TEST(HexChart, FillLineAndClamp) {
  SetupScreen(640, 480, true);
  const int values[6] = {80, 200, 40, -5, 80, 80};
  const uint8_t fill[3] = {0x40, 0x80, 0x20};  // blue 0x40, red 0x80, green 0x20
  const uint8_t line[3] = {0xFF, 0x00, 0xFF};
  DrawHexChart(values, fill, line);
  // Spoke 0 ends at (240, 272): a corner on two outer edges, drawn in the
  // line colour over the fill.
  uint32_t fillRgb = 0x802040, lineRgb = 0x00FFFF;
  EXPECT_NE(GetPixel(g_backBuffer, 240, 272), 0u);
  // The value 200 of spoke 1 is drawn as 80: its end (280, 341) is touched,
  // one pixel further down is not.
  EXPECT_NE(GetPixel(g_backBuffer, 280, 341), 0u);
  EXPECT_EQ(GetPixel(g_backBuffer, 280, 343), 0u);
  // Spoke 3 is 0: nothing right of the centre on its row.
  EXPECT_EQ(GetPixel(g_backBuffer, 325, 272), 0u);
  // Inside one triangle only (spoke 4 and 5, above the centre): filled once.
  EXPECT_EQ(GetPixel(g_backBuffer, 320, 240), Blend70(0, fillRgb));
  // On the outer edge between spokes 4 and 5, (280..360, 203): the line
  // colour over the fill.
  EXPECT_EQ(GetPixel(g_backBuffer, 320, 203), Blend70(Blend70(0, fillRgb), lineRgb));
  EXPECT_EQ(GetPixel(g_backBuffer, 320, 200), 0u);
  TeardownScreen();
}

TEST(HexChart, EightBitModeDrawsNothing) {
  SetupScreen(640, 480, false);
  const int values[6] = {80, 80, 80, 80, 80, 80};
  const uint8_t c[3] = {1, 2, 3};
  DrawHexChart(values, c, c);
  for (int y = 190; y < 360; y += 3)
    for (int x = 230; x < 410; x += 3) ASSERT_EQ(GetPixel(g_backBuffer, x, y), 0u);
  TeardownScreen();
}

TEST(HexChart, LinePointsFollowTheErrorWalk) {
  ChartPoint pts[100];
  int n = DrawLine(10, 0, 0, 4, pts, 100);
  ASSERT_EQ(n, 11);
  // Stepped from the end with the smaller x; error starts at 5.
  EXPECT_EQ(pts[0].x, 0);
  EXPECT_EQ(pts[0].y, 4);
  EXPECT_EQ(pts[10].x, 10);
  EXPECT_EQ(pts[10].y, 0);
  EXPECT_EQ(pts[2].y, 3);
}

}  // namespace
