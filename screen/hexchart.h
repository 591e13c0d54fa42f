// The six-axis value chart drawn into the 24-bit back buffer.
#pragma once

#include <cstdint>

struct ChartPoint {
  int x, y;
};

// values: six lengths in pixels (clamped to 0-80); colours three bytes each:
// byte 0 blue, byte 1 red, byte 2 green.
// The chart is centred on (320, 272) and touches x 240-400, y 203-341 (rows
// from the top); a caller that refreshes it must cover all of that.
void DrawHexChart(const int* values, const uint8_t* fillColor, const uint8_t* lineColor);
// A line between two points: plotted in the current plot colour when points
// is null, else its points written into points (at most capacity of them).
// Returns the number of points.
int DrawLine(int x0, int y0, int x1, int y1, ChartPoint* points, int capacity);
void PlotChartPixel(int x, int y);
