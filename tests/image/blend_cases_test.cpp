// The tone tables' worked values and the blend rules' worked cases, one pixel at a time through
// the public blits.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "image/blend.h"
#include "image/blit.h"
#include "tests/image/image_fixtures.h"

namespace {

// The tables are laid out as 256 rows of 256 columns, so entry (row, column) sits at row * 256 +
// column; dodge row 100, column 100 is index 25700 and holds 164.
TEST(ToneTables, WorkedValues) {
  // Building must point g_blendTables at the global tables themselves, which the three pointer
  // checks confirm.
  BuildToneTables();
  EXPECT_EQ(g_blendTables.dodge, g_dodgeTable);
  EXPECT_EQ(g_blendTables.burn, g_burnTable);
  EXPECT_EQ(g_blendTables.curve, g_curveTable);
  struct Row {
    const int32_t* table;
    int32_t row;
    std::vector<std::pair<int32_t, int32_t>> columnValue;
  } rows[] = {
      {g_dodgeTable, 100, {{0, 0}, {1, 1}, {100, 164}, {154, 253}, {155, 255}, {255, 255}}},
      {g_burnTable, 100, {{0, 0}, {155, 0}, {156, 3}, {200, 115}, {255, 255}}},
      {g_curveTable, 64, {{0, 0}, {1, 0}, {16, 4}, {128, 90}, {200, 177}, {254, 253}, {255, 255}}},
      {g_curveTable,
       255,
       {{0, 0}, {1, 15}, {16, 63}, {128, 180}, {200, 225}, {254, 254}, {255, 255}}},
  };
  for (const Row& r : rows)
    for (auto [c, v] : r.columnValue)
      EXPECT_EQ(r.table[r.row * 256 + c], v) << "row " << r.row << " column " << c;
  // Besides the spot values, whole rows are pinned: dodge row 255 is all 255, burn row 0 is all 0,
  // burn row 255 and curve row 128 are the identity.
  for (int32_t c = 0; c < 256; c++) {
    EXPECT_EQ(g_dodgeTable[c], c);  // dodge row 0 is the identity
    EXPECT_EQ(g_dodgeTable[255 * 256 + c], 255);
    EXPECT_EQ(g_burnTable[c], 0);
    EXPECT_EQ(g_burnTable[255 * 256 + c], c);
    EXPECT_EQ(g_curveTable[128 * 256 + c], c);
  }
}

// One source pixel onto one destination pixel.
struct PixelCase {
  // Printed with each failing byte, to tell the cases apart.
  const char* name;
  int32_t kind;  // 0 plain, 1 stretched (to 1x1), 2 masked
  // The type numbers double as bytes per pixel: 1 indexed, 2 sixteen-bit, 3 BGR, 4 BGRA. Mode runs
  // 0 alpha, 1 add, 2 subtract, 3 multiply, 4 dodge, 5 burn, 6 soft light, as the case names show.
  int32_t srcType, dstType, mode, opacity;
  std::array<uint8_t, 4> src;      // pixel bytes (8-bit: index in [0])
  std::array<uint8_t, 4> palette;  // entry of the index, for 8-bit sources
  // Read only by masked blits, as the one mask byte of the single pixel.
  uint8_t mask;
  int32_t progress;
  // Only the first dstType bytes are written and compared; the rest are ignored for 3-byte
  // targets.
  std::array<uint8_t, 4> before, after;
};

// Each case can be traced through the tone tables pinned above. In the burn case the target red
// 100 is the row and the source red 200 the column, so burnTable[100 * 256 + 200] gives 115,
// matching the WorkedValues row.
TEST(BlendRules, WorkedCases) {
  // No tables yet: a blit in a table mode builds them instead of reading null tables.
  SetBlendTables(nullptr, nullptr, nullptr);
  // clang-format off
  const PixelCase cases[] = {
      // name, kind, source type, target type, mode, opacity,
      //   source pixel, palette entry, mask byte, progress, target before, target after
      {"alpha 32 full opacity falls one short", 0, 4, 4, 0, 255,
       {255, 0, 0, 255}, {}, 0, 0, {0, 0, 0, 77}, {254, 0, 0, 77}},
      {"alpha 32 at opacity 128", 0, 4, 3, 0, 128,
       {255, 0, 0, 255}, {}, 0, 0, {0, 9, 9, 0}, {127, 4, 4, 0}},
      {"alpha 24 onto 32 clears alpha", 0, 3, 4, 0, 255,
       {10, 20, 30, 0}, {}, 0, 0, {1, 2, 3, 200}, {10, 20, 30, 0}},
      {"alpha 24 onto 32 below full opacity", 0, 3, 4, 0, 100,
       {0, 0, 0, 0}, {}, 0, 0, {0, 0, 0, 200}, {0, 0, 0, (200 * 155) >> 8}},
      {"magenta is not drawn", 0, 3, 4, 0, 255,
       {255, 0, 255, 0}, {}, 0, 0, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"add 8-bit saturates", 0, 1, 3, 1, 255,
       {7, 0, 0, 0}, {200, 200, 200, 9}, 0, 0, {100, 100, 100, 0}, {255, 255, 255, 0}},
      {"index 255 is not drawn", 0, 1, 3, 1, 255,
       {255, 0, 0, 0}, {200, 200, 200, 9}, 0, 0, {100, 100, 100, 0}, {100, 100, 100, 0}},
      {"add 24 at full weight", 0, 3, 3, 1, 255,
       {200, 1, 0, 0}, {}, 0, 0, {100, 254, 0, 0}, {255, 255, 0, 0}},
      {"subtract per channel", 0, 3, 3, 2, 255,
       {200, 50, 0, 0}, {}, 0, 0, {100, 100, 9, 0}, {0, 50, 9, 0}},
      {"dodge keeps the target's alpha", 0, 4, 4, 4, 255,
       {100, 0, 0, 255}, {}, 0, 0, {100, 0, 0, 33}, {(164 * 255 + 100) >> 8, 0, 0, 33}},
      {"masked progress 0 draws only mask 255, at weight 1", 2, 3, 3, 0, 255,
       {255, 255, 255, 0}, {}, 255, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"masked progress 0 leaves mask 254", 2, 3, 4, 0, 255,
       {255, 255, 255, 0}, {}, 254, 0, {7, 7, 7, 7}, {7, 7, 7, 7}},
      {"masked progress 510 draws at weight 255", 2, 3, 3, 0, 255,
       {255, 255, 255, 0}, {}, 0, 510, {0, 0, 0, 0}, {254, 254, 254, 0}},
      {"masked 8-bit alpha channel mixes with 0", 2, 1, 4, 0, 255,
       {3, 0, 0, 0}, {10, 20, 30, 255}, 0, 510, {0, 0, 0, 255}, {9, 19, 29, 0}},
      {"stretched 24 at opacity 128 uses weight 129", 1, 3, 3, 0, 128,
       {255, 0, 0, 0}, {}, 0, 0, {0, 255, 0, 0}, {128, 126, 0, 0}},
      {"opacity 0 draws nothing", 0, 4, 4, 1, 0,
       {255, 255, 255, 255}, {}, 0, 0, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"multiply", 0, 3, 3, 3, 255,
       {128, 255, 0, 0}, {}, 0, 0, {200, 200, 200, 0}, {100, 199, 0, 0}},
      // The tone tables are read with the target as the row: swapped, every channel differs.
      {"dodge looks up row target, column source", 0, 3, 3, 4, 255,
       {154, 100, 0, 0}, {}, 0, 0, {100, 0, 255, 0}, {253, 100, 255, 0}},
      {"burn looks up row target, column source", 0, 3, 3, 5, 255,
       {200, 156, 0, 0}, {}, 0, 0, {100, 100, 100, 0}, {115, 3, 0, 0}},
      {"soft light looks up row target, column source", 0, 3, 3, 6, 255,
       {128, 16, 200, 0}, {}, 0, 0, {64, 255, 64, 0}, {90, 63, 177, 0}},
      // Blue in bits 0-4, green 5-9, red 10-14, bit 15 ignored; the alpha value is 0.
      {"16-bit fields shifted up by 3", 0, 2, 4, 0, 255,
       {0x3F, 0xC0, 0, 0}, {}, 0, 0, {1, 2, 3, 99}, {248, 8, 128, 0}},
      {"8-bit alpha channel takes the palette alpha in multiply", 0, 1, 4, 3, 255,
       {7, 0, 0, 0}, {200, 255, 0, 128}, 0, 0, {100, 100, 100, 200}, {78, 99, 0, 100}},
      {"table modes do not look up the alpha channel", 0, 1, 4, 4, 255,
       {7, 0, 0, 0}, {100, 0, 0, 200}, 0, 0, {100, 0, 0, 50}, {164, 0, 0, 0}},
      {"stretched 32 onto 32 mixes the alpha too", 1, 4, 4, 0, 255,
       {10, 20, 30, 200}, {}, 0, 0, {0, 0, 0, 100}, {7, 15, 23, 178}},
      {"plain 32 below full opacity: weight alpha x (opacity + 1) >> 8", 0, 4, 3, 0, 127,
       {255, 0, 0, 128}, {}, 0, 0, {0, 255, 0, 0}, {63, 191, 0, 0}},
      {"masked 32: weight alpha x W >> 8, alpha mixed", 2, 4, 4, 0, 128,
       {255, 0, 128, 128}, {}, 255, 509, {0, 200, 0, 0}, {63, 150, 32, 32}},
      {"masked progress 255: mask byte m weighs m + 1", 2, 3, 3, 0, 255,
       {255, 0, 0, 0}, {}, 99, 255, {0, 200, 0, 0}, {99, 121, 0, 0}},
      {"add below full opacity", 0, 3, 3, 1, 127,
       {200, 0, 0, 0}, {}, 0, 0, {100, 7, 0, 0}, {200, 7, 0, 0}},
      {"subtract below full opacity", 0, 3, 3, 2, 127,
       {100, 100, 0, 0}, {}, 0, 0, {100, 10, 9, 0}, {50, 0, 9, 0}},
  };
  // clang-format on
  for (const PixelCase& c : cases) {
    // 1x1 surfaces, so every blit touches exactly one destination pixel.
    SurfacePtr src = MakeSurface(c.srcType, 1, 1);
    SurfacePtr dst = MakeSurface(c.dstType, 1, 1);
    memcpy(src->pixels, c.src.data(), size_t(c.srcType));
    // For indexed sources the palette sits 1024 bytes (256 entries of four) before the pixels;
    // this writes the case's entry at the index held in src[0].
    if (c.srcType == Indexed8) memcpy(src->pixels - 1024 + c.src[0] * 4, c.palette.data(), 4);
    memcpy(dst->pixels, c.before.data(), size_t(c.dstType));
    // Opacity is taken from the source surface, not passed to the blit.
    src->opacity = c.opacity;
    if (c.kind == 0) BlitSurface(dst.get(), src.get(), 0, 0, c.mode);
    // Stretching a 1x1 source to 1x1 still takes the stretch path, whose rounding can differ from
    // the plain blit, e.g. weight 129 at opacity 128.
    if (c.kind == 1) StretchBlitSurface(dst.get(), src.get(), 1, 1, 0, 0, c.mode);
    if (c.kind == 2) BlitSurfaceMasked(dst.get(), src.get(), &c.mask, 0, 0, c.mode, c.progress);
    for (int32_t i = 0; i < c.dstType; i++)
      EXPECT_EQ(dst->pixels[i], c.after[i]) << c.name << ", byte " << i;
  }
  // The first table-mode case built the tables; they must be the global ones, not copies.
  EXPECT_EQ(g_blendTables.dodge, g_dodgeTable);
}

// The weight 1 of mask byte 255 at progress 0 is visible on a bright destination.
TEST(BlendRules, MaskedWeightOneAtProgressZero) {
  // Two pixels side by side, so mask byte 255 and mask byte 254 can be compared in one blit.
  SurfacePtr src = MakeSurface(Bgr24, 2, 1);
  SurfacePtr dst = MakeSurface(Bgr24, 2, 1);
  memset(src->pixels, 0, 6);
  memset(dst->pixels, 200, 6);
  const uint8_t mask[2] = {255, 254};
  // With destination pixel 0 taking mask byte 0, the source is placed by its centre at x 1, as in
  // the loop test's placements.
  BlitSurfaceMasked(dst.get(), src.get(), mask, 1, 0, BlendAlpha, 0);
  // Black mixed at weight 1 into 200 gives 200 * 255 >> 8 = 199, one below the untouched 200.
  EXPECT_EQ(dst->pixels[0], (200 * 255) >> 8);  // weight 1
  EXPECT_EQ(dst->pixels[3], 200);               // weight 0
}

}  // namespace
