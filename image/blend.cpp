/*
 * Fills the dodge, burn and soft-light lookup tables for every row and column value 0-255, then
 * publishes them through SetBlendTables so blits in modes 4-6 find them.
 */
#include "image/blend.h"

#include <cmath>

int32_t g_dodgeTable[256 * 256];
int32_t g_burnTable[256 * 256];
int32_t g_curveTable[256 * 256];
BlendTableSet g_blendTables = {nullptr, nullptr, nullptr};

namespace {

// Example: r = 55, c = 100 gives 25500 / 200 = 127; at r = 255 every entry is 255.
int32_t DodgeEntry(int32_t r, int32_t c) { return c < 255 - r ? (255 * c) / (255 - r) : 255; }

// The numerator is zero or negative; C++ division truncates toward zero, as intended.
int32_t BurnEntry(int32_t r, int32_t c) { return 255 - c < r ? (255 * c - 65025) / r + 255 : 0; }

int32_t CurveEntry(int32_t r, int32_t c) {
  // The exponent is 2 at r = 0 (darkens) and 1 at r = 128 (no change); above 128 it falls below 1
  // and lightens.
  double e = r < 128 ? 2.0 * (1.0 - double(r) / 255.0) : 128.0 / double(r);
  double v = std::pow(double(c) / 255.0, e) * 255.0;
  return int32_t(v) & 0xFF;
}

}  // namespace

void BuildToneTables() {
  for (int32_t r = 0; r < 256; r++)
    for (int32_t c = 0; c < 256; c++) {
      g_dodgeTable[r * 256 + c] = DodgeEntry(r, c);
      g_burnTable[r * 256 + c] = BurnEntry(r, c);
      g_curveTable[r * 256 + c] = CurveEntry(r, c);
    }
  SetBlendTables(g_dodgeTable, g_burnTable, g_curveTable);
}

void SetBlendTables(const int32_t* dodge, const int32_t* burn, const int32_t* curve) {
  g_blendTables = BlendTableSet{dodge, burn, curve};
}
