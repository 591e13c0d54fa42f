// Blend modes of the 2D blitters and the three 256 x 256 tone tables that the dodge, burn and
// soft-light modes (and the 3D span fillers) look their results up in.
#pragma once

#include <cstdint>

enum BlendMode : int32_t {
  BlendAlpha = 0,
  BlendAdd = 1,
  BlendSubtract = 2,
  BlendMultiply = 3,
  BlendDodge = 4,
  BlendBurn = 5,
  BlendSoftLight = 6,
};
enum : int32_t { kBlendModeCount = 7 };

// Entry of row r, column c at [r * 256 + c]; every entry is 0-255. The 2D blitters use the
// destination channel as the row and the source channel as the column; the 3D fillers the
// texel channel as the row and the destination channel as the column.
extern int32_t g_dodgeTable[256 * 256];  // c < 255 - r ? 255 * c / (255 - r) : 255
extern int32_t g_burnTable[256 * 256];   // 255 - c < r ? (255 * c - 65025) / r + 255 : 0
extern int32_t g_curveTable[256 * 256];  // 255 * (c / 255) ^ (r < 128 ? 2 - 2r/255 : 128/r)

// Fills the three tables and hands them to SetBlendTables. Call once before any blit in modes
// 4-6 (the main window does it first of all when it is created).
void BuildToneTables();
// The tables the table-driven blend loops read; nothing else changes them.
void SetBlendTables(const int32_t* dodge, const int32_t* burn, const int32_t* curve);

struct BlendTableSet {
  const int32_t* dodge;
  const int32_t* burn;
  const int32_t* curve;
};
// What SetBlendTables was last given (all null before the first call).
extern BlendTableSet g_blendTables;
