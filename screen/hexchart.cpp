/*
 * Draws a six-spoke value chart into the 24-bit back buffer. Each value sets how far its spoke's
 * tip lies from the fixed centre. Each of the six triangles between the centre and two
 * neighbouring tips is filled row by row, then its outer edge is drawn in the line colour.
 * DrawLine either collects a line's points for the fill or plots them. PlotChartPixel blends
 * toward the file-level colour set by SetPlotColor, so that colour must be set before any
 * plotting.
 */
#include "screen/hexchart.h"

#include <algorithm>
#include <cstdlib>

#include "screen/screen.h"
#include "screen/transition.h"

namespace {

const int kCentreX = 320, kCentreY = 272;
const int kMaxValue = 80;
const int kPointCapacity = 100;

// Spoke directions, components times 1,000,000.
const int kSpokes[6][2] = {{-1000000, 0}, {-500000, 866025}, {500000, 866025},
                           {1000000, 0},  {500000, -866025}, {-500000, -866025}};

uint8_t g_plotBlue, g_plotGreen, g_plotRed;

// Byte 1 goes to red and byte 2 to green, the colour byte order the header gives to callers.
void SetPlotColor(const uint8_t* c) {
  g_plotBlue = c[0];
  g_plotRed = c[1];
  g_plotGreen = c[2];
}

}  // namespace

void PlotChartPixel(int x, int y) {
  if (!g_screen.trueColor || !g_screen.backBuffer) return;
  if (x < 0 || y < 0 || x >= g_screen.frameWidth || y >= g_screen.frameHeight) return;
  // Three bytes per pixel, written here as blue, green, red.
  uint8_t* p = ScreenRow(g_screen.backBuffer, y, 3) + static_cast<size_t>(x) * 3;
  const int8_t* t = OpacityTable(70);
  p[0] = BlendToward(t, p[0], g_plotBlue);
  p[1] = BlendToward(t, p[1], g_plotGreen);
  p[2] = BlendToward(t, p[2], g_plotRed);
}

int DrawLine(int x0, int y0, int x1, int y1, ChartPoint* points, int capacity) {
  int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  int n = 0;
  auto emit = [&](int x, int y) {
    if (!points)
      PlotChartPixel(x, y);
    else if (n < capacity)
      points[n] = ChartPoint{x, y};
    // n counts every point, even those past capacity that are not stored, so the return value is
    // capped at capacity below.
    n++;
  };
  if (dx >= dy) {
    // Step along x from the end with the smaller x.
    if (x0 > x1) std::swap(x0, x1), std::swap(y0, y1);
    // The error starts at half the major span. For example, (0,0) to (4,2) gives dx 4, dy 2 and
    // err 2, and emits (0,0), (1,0), (2,1), (3,1), (4,2).
    int sy = y1 >= y0 ? 1 : -1, err = dx / 2, y = y0;
    for (int x = x0; x <= x1; x++) {
      emit(x, y);
      err -= dy;
      if (err < 0) {
        y += sy;
        err += dx;
      }
    }
  } else {
    if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
    int sx = x1 >= x0 ? 1 : -1, err = dy / 2, x = x0;
    for (int y = y0; y <= y1; y++) {
      emit(x, y);
      err -= dx;
      if (err < 0) {
        x += sx;
        err += dy;
      }
    }
  }
  return std::min(n, capacity);
}

void DrawHexChart(const int* values, const uint8_t* fillColor, const uint8_t* lineColor) {
  if (!g_screen.trueColor || !values || !fillColor || !lineColor) return;
  ChartPoint tip[7];
  for (int i = 0; i < 6; i++) {
    int64_t v = std::clamp(values[i], 0, kMaxValue);
    // This is computed in 64 bits and truncated toward zero. For example, value 80 on spoke 1
    // gives x 320 - 40 = 280 and y 272 + 69 = 341.
    tip[i] = ChartPoint{kCentreX + static_cast<int>(v * kSpokes[i][0] / 1000000),
                        kCentreY + static_cast<int>(v * kSpokes[i][1] / 1000000)};
  }
  // A seventh tip repeats the first, so the last triangle closes back to spoke 0.
  tip[6] = tip[0];
  ChartPoint centre = {kCentreX, kCentreY};
  for (int i = 0; i < 6; i++) {
    ChartPoint corners[3] = {centre, tip[i], tip[i + 1]};
    // Values are clamped to 80, so no edge has more than 81 points and capacity 100 holds every
    // edge whole.
    ChartPoint edges[3][kPointCapacity];
    int counts[3];
    for (int e = 0; e < 3; e++) {
      const ChartPoint& a = corners[e];
      const ChartPoint& b = corners[(e + 1) % 3];
      counts[e] = DrawLine(a.x, a.y, b.x, b.y, edges[e], kPointCapacity);
    }
    int top = std::min({centre.y, tip[i].y, tip[i + 1].y});
    int bottom = std::max({centre.y, tip[i].y, tip[i + 1].y});
    SetPlotColor(fillColor);
    for (int y = top; y <= bottom; y++) {
      // These are sentinels: a row that no edge point falls on keeps left > right and draws
      // nothing.
      int left = 1 << 30, right = -(1 << 30);
      for (int e = 0; e < 3; e++)
        for (int k = 0; k < counts[e]; k++)
          if (edges[e][k].y == y) {
            left = std::min(left, edges[e][k].x);
            right = std::max(right, edges[e][k].x);
          }
      if (left <= right) DrawLine(left, y, right, y, nullptr, 0);
    }
    SetPlotColor(lineColor);
    DrawLine(tip[i].x, tip[i].y, tip[i + 1].x, tip[i + 1].y, nullptr, 0);
  }
}
