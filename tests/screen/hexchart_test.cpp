// The hexagon chart's pixels.
#include "screen/hexchart.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "screen/screen.h"
#include "tests/support/screen_pixels.h"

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
  EXPECT_NE(GetPixel(g_screen.backBuffer, 240, 272), 0u);
  // The value 200 of spoke 1 is drawn as 80: its end (280, 341) is touched,
  // one pixel further down is not.
  EXPECT_NE(GetPixel(g_screen.backBuffer, 280, 341), 0u);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 280, 343), 0u);
  // Spoke 3 is 0: nothing right of the centre on its row.
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 325, 272), 0u);
  // Inside one triangle only (spoke 4 and 5, above the centre): filled once.
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 320, 240), Blend70(0, fillRgb));
  // On the outer edge between spokes 4 and 5, (280..360, 203): the line
  // colour over the fill.
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 320, 203), Blend70(Blend70(0, fillRgb), lineRgb));
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 320, 200), 0u);
  TeardownScreen();
}

// The chart's pixels, top-down, for the given values.
std::vector<uint32_t> ChartPixels(int w, int h, const int* values) {
  std::vector<uint32_t> out;
  SetupScreen(w, h, true);
  const uint8_t fill[3] = {0x30, 0xA0, 0x60}, line[3] = {0xF0, 0x10, 0x80};
  DrawHexChart(values, fill, line);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) out.push_back(GetPixel(g_screen.backBuffer, x, y));
  TeardownScreen();
  return out;
}

TEST(HexChart, OutOfRangeValuesDrawAsTheirClamp) {
  const int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  struct Case {
    int given[6], drawn[6];
  } cases[] = {
      {{-5, 81, 40, 10, 200, 3}, {0, 80, 40, 10, 80, 3}},
      {{kMin, kMax, kMin, kMax, kMin, kMax}, {0, 80, 0, 80, 0, 80}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChartPixels(640, 480, c.given), ChartPixels(640, 480, c.drawn));
}

TEST(HexChart, FrameSmallerThanTheChartClipsEachPixel) {
  // The frame ends inside the chart (which spans x 240-400, y 203-341):
  // what lies inside matches the full frame, nothing wraps into other rows.
  const int values[6] = {80, 80, 80, 80, 80, 80};
  const int w = 330, h = 300;
  std::vector<uint32_t> full = ChartPixels(640, 480, values), small = ChartPixels(w, h, values);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      ASSERT_EQ(small[static_cast<size_t>(y) * w + x], full[static_cast<size_t>(y) * 640 + x])
          << x << "," << y;
}

TEST(HexChart, OverlapsBlendInDrawingOrder) {
  // With all values 80 the spokes end at (240, 272), (280, 341), (360, 341),
  // (400, 272), (360, 203), (280, 203). Each triangle is filled and then its
  // outer edge drawn, triangle 0 first; a pixel on two triangles is blended
  // once per triangle. F is a fill plot, L a line plot, in order.
  SetupScreen(640, 480, true);
  const int values[6] = {80, 80, 80, 80, 80, 80};
  const uint8_t fill[3] = {0x30, 0xA0, 0x60}, line[3] = {0xF0, 0x10, 0x80};
  const uint32_t fillRgb = 0xA06030, lineRgb = 0x1080F0;
  DrawHexChart(values, fill, line);
  struct Case {
    int x, y;
    const char* plots;
  } cases[] = {
      {320, 272, "FFFFFF"},                      // the centre, on all six triangles
      {300, 272, "FF"},                          // spoke 0, shared by triangles 5 and 0
      {319, 273, "FF"},                          // spoke 1's second point, triangles 0 and 1
      {320, 273, "F"},                           // inside triangle 1 only
      {320, 300, "F"},      {240, 272, "FLFL"},  // spoke 0's end: triangle 0 and its edge, then 5
      {280, 341, "FLFL"},                        // spoke 1's end: triangle 0 and its edge, then 1
      {400, 272, "FLFL"},   {320, 341, "FL"},    // the bottom edge
      {320, 203, "FL"},                          // the top edge
      {320, 202, ""},       {401, 272, ""},     {320, 342, ""},
  };
  for (const Case& c : cases) {
    uint32_t expect = 0;
    for (const char* p = c.plots; *p; p++) expect = Blend70(expect, *p == 'F' ? fillRgb : lineRgb);
    EXPECT_EQ(GetPixel(g_screen.backBuffer, c.x, c.y), expect)
        << c.x << "," << c.y << " " << c.plots;
  }
  TeardownScreen();
}

TEST(HexChart, EightBitModeDrawsNothing) {
  SetupScreen(640, 480, false);
  const int values[6] = {80, 80, 80, 80, 80, 80};
  const uint8_t c[3] = {1, 2, 3};
  DrawHexChart(values, c, c);
  for (int y = 190; y < 360; y += 3)
    for (int x = 230; x < 410; x += 3) ASSERT_EQ(GetPixel(g_screen.backBuffer, x, y), 0u);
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
