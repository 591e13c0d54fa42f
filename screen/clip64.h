// Clipping of rectangles whose position and size come from scripts or
// files: worked out in 64 bits, so no value can overflow on its way to the
// visible part.
#pragma once

#include <algorithm>
#include <cstdint>

// The visible part of a rectangle: its place and size, and how many columns
// and rows were cut from its left and top.
struct VisibleRect {
  int x, y, w, h;
  int skipX, skipY;
};

// The part of (x, y, w, h) inside left <= x < right, top <= y < bottom;
// false when nothing is left.
inline bool ClipRect64(int64_t x, int64_t y, int64_t w, int64_t h, int64_t left, int64_t top,
                       int64_t right, int64_t bottom, VisibleRect* out) {
  int64_t x0 = std::max(x, left), y0 = std::max(y, top);
  int64_t x1 = std::min(x + w, right), y1 = std::min(y + h, bottom);
  if (w <= 0 || h <= 0 || x1 <= x0 || y1 <= y0) return false;
  *out = {static_cast<int>(x0),      static_cast<int>(y0),     static_cast<int>(x1 - x0),
          static_cast<int>(y1 - y0), static_cast<int>(x0 - x), static_cast<int>(y0 - y)};
  return true;
}
