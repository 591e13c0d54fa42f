// The render-mode table, the combine values of every group, every filler of all three banks
// against the slow reference filler, and every mode's clipping to the viewport.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "image/blend.h"
#include "image/surface.h"
#include "render3d/matrix.h"
#include "render3d/render3d.h"
#include "render3d/setup.h"
#include "render3d/texture.h"
#include "tests/support/mesh_builder.h"
#include "tests/support/reference_raster.h"

namespace {

// Builds a render-mode number from its fields. The tests below read a bank as 768 modes and a
// group as 64. A lit mode adds the lit bit plus 16 per lit op, and an unlit one adds nothing.
// Bilinear adds 2 and depth adds 1. For example, 70 is group 1 (64) plus the lit bit, lit op 0 and
// bilinear, named FillAffineAddLitTintBilinear below.
constexpr int32_t Mode(int32_t bank, int32_t group, int32_t colour, int32_t bilinear,
                       int32_t depth) {
  // Bit 3 is never set here. Callers that want to show it is ignored OR it in afterwards, as the
  // reference test does.
  return bank * kModesPerBank + group * kModesPerGroup +
         (colour == kUnlit ? 0 : colour * 16 + kModeLitBit) + bilinear * 2 + depth;
}

// Over modes first..end-1: bit 3 selects nothing, nor do the lit-op bits of an unlit mode; one
// filler has one name, and there are 240 distinct fillers with 240 distinct names.
std::map<TriangleFiller, std::string> ExpectFillersOfModes(int32_t first, int32_t end) {
  // Maps each distinct filler pointer to the first name seen for it. The map's size is the filler
  // count, and its values are then checked for clashes.
  std::map<TriangleFiller, std::string> names;
  for (int32_t mode = first; mode < end; mode++) {
    TriangleFiller f = g_triangleFillerTable[size_t(mode)];
    std::string name = FillerName(mode);
    // The group lives in the bits above the low six within each 768-mode bank. For example, 311
    // gives (311 % 768) / 64 = 4.
    EXPECT_EQ(ModeGroup(mode), (mode % 768) / 64) << mode;
    // Flipping bit 3 must land on the same filler, so no mode selects on it.
    EXPECT_EQ(f, g_triangleFillerTable[size_t(mode ^ 8)]) << mode;
    // For unlit modes, all four values of bits 4 and 5 must land on the same filler, because those
    // bits only pick the lit op.
    if (!ModeLit(mode)) {
      for (int32_t bits = 0; bits < 4; bits++)
        EXPECT_EQ(f, g_triangleFillerTable[size_t((mode & ~0x30) | bits << 4)]) << mode;
    }
    // emplace keeps the first name when the filler is already present. The next check then fails
    // if the same filler answers to another name in a later mode.
    auto [at, added] = names.emplace(f, name);
    EXPECT_EQ(at->second, name) << mode;
  }
  // 240 distinct fillers over the whole range, whether it spans one bank or two.
  EXPECT_EQ(names.size(), size_t(kFillersPerKind));
  std::set<std::string> distinct;
  for (const auto& [f, name] : names) distinct.insert(name);
  // The names must also be distinct, so two different fillers never share a name.
  EXPECT_EQ(distinct.size(), size_t(kFillersPerKind));
  return names;
}

TEST(RenderModes, TableOfBanksZeroAndOne) {
  // Two banks together still give only 240 fillers. With the loop below, this shows that bank 1
  // reuses bank 0's fillers rather than having its own.
  ExpectFillersOfModes(0, 2 * kModesPerBank);
  for (int32_t mode = kModesPerBank; mode < 2 * kModesPerBank; mode++)
    EXPECT_EQ(g_triangleFillerTable[size_t(mode)], g_triangleFillerTable[size_t(mode - 768)]);

  // 56 is 0 with bits 3, 4 and 5 set, and 825 is 769 plus the same bits; neither changes the
  // filler. 1090 is bank 1, 322 into the bank: group 5 with bilinear. 2304 is one past the last
  // mode and -1 is below the first, and both name no filler.
  const std::pair<int32_t, const char*> examples[] = {
      {0, "FillAffineReplace"},
      {56, "FillAffineReplace"},
      {769, "FillAffineReplaceDepth"},
      {825, "FillAffineReplaceDepth"},
      {70, "FillAffineAddLitTintBilinear"},
      {846, "FillAffineAddLitTintBilinear"},
      {311, "FillAffineDodgeLitMulBilinearDepth"},
      {1090, "FillAffineBurnBilinear"},
      {583, "FillAffineAlphaMultiplyLitTintBilinearDepth"},
      {423, "FillAffineAlphaBlendLitSubBilinearDepth"},
      {450, "FillAffineAlphaAddBilinear"},
      {628, "FillAffineAlphaMultiplyLitMul"},
      {1280, "FillAffineAlphaSubtract"},
      {711, "FillAffineAlphaBurnLitTintBilinearDepth"},
      {696, "FillAffineAlphaDodge"},
      {763, "FillAffineAlphaBurnBilinearDepth"},
      {1470, "FillAffineAlphaDodgeLitMulBilinear"},
      {1536, "FillPerspReplace"},
      {2304, "NoFiller"},
      {-1, "NoFiller"},
  };
  // FillerName is indexed by mode, so the examples check the table and the name lookup together.
  for (auto [mode, name] : examples) EXPECT_EQ(FillerName(mode), name) << mode;

  // The vertex setup depends only on the bank and the lit bit. 4 is bank 0 with the lit bit. 1460
  // is bank 1, group 10, lit op 3. 2303 is the last mode and is lit.
  const std::pair<int32_t, const char*> setups[] = {
      {0, "ProjectVerticesOrtho"},           {4, "ProjectVerticesOrthoLit"},
      {769, "ProjectVerticesPerspective"},   {1460, "ProjectVerticesPerspectiveLit"},
      {1536, "ProjectVerticesPerspCorrect"}, {2303, "ProjectVerticesPerspCorrectLit"},
  };
  for (auto [mode, name] : setups) EXPECT_EQ(VertexSetupName(VertexSetupIndex(mode)), name);
  // Setup index 2 is bank 1's unlit setup. Indexes 4 and 5 are bank 2's unlit and lit setups.
  EXPECT_EQ(g_vertexSetupTable[2], ProjectVerticesPerspective);
  EXPECT_EQ(g_vertexSetupTable[4], ProjectVerticesPerspCorrect);
  EXPECT_EQ(g_vertexSetupTable[5], ProjectVerticesPerspCorrectLit);
}

TEST(RenderModes, TableOfBankTwo) {
  // Bank 2 again holds 240 fillers with 240 names, and the loop below shows none of them is one of
  // the affine fillers of bank 0.
  std::map<TriangleFiller, std::string> names =
      ExpectFillersOfModes(2 * kModesPerBank, kRenderModeCount);
  // Every filler reachable from bank 0. Bank 1 adds none, as the test above shows.
  std::set<TriangleFiller> affine(g_triangleFillerTable.begin(),
                                  g_triangleFillerTable.begin() + kModesPerBank);
  for (const auto& [f, name] : names) {
    EXPECT_EQ(affine.count(f), 0u) << name;
    // rfind with start position 0 only matches at the front, so this is a starts-with test.
    EXPECT_EQ(name.rfind("FillPersp", 0), 0u) << name;
  }

  // 1551 is 1543 with bit 3 set, and 1592 is 1536 with bits 3, 4 and 5 set; both keep their
  // filler. 1599 is the bank's Replace group with lit op 3, bilinear and depth.
  const std::pair<int32_t, const char*> examples[] = {
      {1536, "FillPerspReplace"},
      {1592, "FillPerspReplace"},
      {1537, "FillPerspReplaceDepth"},
      {1543, "FillPerspReplaceLitTintBilinearDepth"},
      {1551, "FillPerspReplaceLitTintBilinearDepth"},
      {1599, "FillPerspReplaceLitMulBilinearDepth"},
      {1606, "FillPerspAddLitTintBilinear"},
      {1664, "FillPerspSubtract"},
      {1720, "FillPerspSubtract"},
      {1749, "FillPerspMultiplyLitAddDepth"},
      {1799, "FillPerspDodgeLitTintBilinearDepth"},
      {1807, "FillPerspDodgeLitTintBilinearDepth"},
      {1912, "FillPerspBurn"},
      {1959, "FillPerspAlphaBlendLitSubBilinearDepth"},
      {2045, "FillPerspAlphaAddLitMulDepth"},
      {2104, "FillPerspAlphaSubtract"},
      {2127, "FillPerspAlphaMultiplyLitTintBilinearDepth"},
      {2232, "FillPerspAlphaDodge"},
      {2183, "FillPerspAlphaDodgeLitTintBilinearDepth"},
      {2255, "FillPerspAlphaBurnLitTintBilinearDepth"},
      {2303, "FillPerspAlphaBurnLitMulBilinearDepth"},
  };
  // Every name here must begin with FillPersp and come from bank 2's own fillers.
  for (auto [mode, name] : examples) EXPECT_EQ(FillerName(mode), name) << mode;
}

// One pixel through a whole filler: texel channel s with alpha tA (the batch's solid colour),
// vertex channel c with alpha cA, destination channel d; blue, green and red alike.
struct CombineCase {
  // group and colour feed Mode. Bilinear and depth are always off in these cases.
  int32_t group, colour;
  // The expected channel value, compared on all three channels. The alpha byte of the result is
  // taken as 0.
  uint32_t s, tA, c, cA, d, want;
};

// Puts the same value in the three low bytes and the alpha in the top byte.
uint32_t Grey(uint32_t v, uint32_t alpha) { return alpha << 24 | v << 16 | v << 8 | v; }

// Bank 0 draws the triangle as it stands; banks 1 and 2 see it through the client's camera, at
// view depth 400, with its first corner at screen (0.5, 0.5) so the viewport test keeps it.
uint32_t DrawOnePixel(int32_t mode, uint32_t texel, uint32_t vertexColour, uint32_t destination) {
  // The whole 4 x 4 target gets the destination colour, so pixel (1,1) starts with d in each
  // channel.
  RenderTarget target(4, 4);
  for (int32_t y = 0; y < 4; y++)
    for (int32_t x = 0; x < 4; x++)
      for (int32_t k = 0; k < 3; k++) target.Pixel(x, y)[k] = uint8_t(destination >> (8 * k));
  // Bank 0 uses the orthographic setup; the other banks need the client camera for projection.
  bool ortho = ModeBank(mode) == kBankOrtho;
  // The camera is set on every call, so each pixel draw sees the same projection whatever ran
  // before.
  if (!ortho) SetUpClientCamera(4, 4);
  // In both setups, the coordinates make one large triangle that covers pixel (1,1), which is the
  // only pixel read back.
  float near = ortho ? -2.0f : -519.0f, far = ortho ? 2.0f : 2800.0f, z = ortho ? 1.0f : 0.0f;
  MeshBuilder mesh;
  // A normal along the light: intensity 256 keeps the vertex colour as it is.
  mesh.Vertex(near, near, z, -2, -2, 1);
  mesh.Vertex(near, far, z, -2, -2, 1);
  mesh.Vertex(far, near, z, -2, -2, 1);
  // The vertex colour goes on the triangle, so all three corners share c and cA, and the lit op
  // sees the same value at every pixel.
  mesh.Triangle(0, 1, 2, vertexColour);
  LoadIdentity();
  // Texture -1 draws the solid colour given, so the texel value is the same at every pixel.
  mesh.Submit(-1, texel);
  DrawBatches(mode);
  // Colour returns only the three colour channels. The alpha byte stays 0, which is why expected
  // values are built with Grey(x, 0).
  return target.Colour(1, 1);
}

// Runs each case through the bank's unlit-or-lit, non-bilinear, non-depth filler. A failure prints
// the filler name and all five inputs.
void ExpectCombines(int32_t bank, const CombineCase* cases, size_t count) {
  for (size_t i = 0; i < count; i++) {
    const CombineCase& c = cases[i];
    int32_t mode = Mode(bank, c.group, c.colour, 0, 0);
    // The destination alpha is 0, so no case can depend on a destination alpha.
    uint32_t got = DrawOnePixel(mode, Grey(c.s, c.tA), Grey(c.c, c.cA), Grey(c.d, 0));
    EXPECT_EQ(got, Grey(c.want, 0)) << FillerName(mode) << " s " << c.s << " tA " << c.tA << " c "
                                    << c.c << " cA " << c.cA << " d " << c.d;
  }
}

TEST(Combine, WorkedValuesOfEveryGroupAndLitOp) {
  // The tone tables are built before any draw, so each filler reads filled tables.
  BuildToneTables();
  // Worked examples. Multiply 128 x 128 gives (128 x 128) >> 8 = 64, and 255 x 255 gives 254.
  // Plain groups ignore alpha, so tA 0 still gives (255 x 128) >> 8 = 127. For AlphaBlend with tA
  // 127 and cA 255, a = (255 x 128) >> 8 = 127 and 255 x 127 >> 8 = 126. In the channel test, Add
  // puts 10 in byte 0 over 0 and leaves 0xFF in byte 1, giving 0x00FF0A.
  const CombineCase cases[] = {
      // The lit ops, seen through Replace.
      {kGroupReplace, kLitTint, 200, 255, 128, 255, 9, 200},
      {kGroupReplace, kLitTint, 200, 255, 0, 255, 9, 100},
      {kGroupReplace, kLitTint, 200, 255, 255, 255, 9, 255},
      {kGroupReplace, kLitAdd, 200, 255, 100, 255, 9, 255},
      {kGroupReplace, kLitSub, 100, 255, 200, 255, 9, 0},
      {kGroupReplace, kLitSub, 200, 255, 50, 255, 9, 150},
      {kGroupReplace, kLitMul, 255, 255, 255, 255, 9, 254},
      {kGroupReplace, kUnlit, 77, 0, 3, 0, 9, 77},
      // Plain groups.
      {kGroupAdd, kUnlit, 200, 255, 0, 255, 100, 255},
      {kGroupAdd, kUnlit, 0, 255, 0, 255, 100, 100},
      {kGroupSubtract, kUnlit, 200, 255, 0, 255, 100, 0},
      {kGroupSubtract, kUnlit, 40, 255, 0, 255, 100, 60},
      {kGroupMultiply, kUnlit, 255, 255, 0, 255, 255, 254},
      {kGroupMultiply, kUnlit, 128, 255, 0, 255, 128, 64},
      {kGroupMultiply, kUnlit, 255, 0, 0, 0, 128, 127},
      {kGroupDodge, kUnlit, 0, 255, 0, 255, 77, 77},
      {kGroupDodge, kUnlit, 255, 255, 0, 255, 0, 255},
      {kGroupDodge, kUnlit, 254, 255, 0, 255, 0, 0},
      {kGroupDodge, kUnlit, 100, 255, 0, 255, 100, 164},
      {kGroupBurn, kUnlit, 255, 255, 0, 255, 77, 77},
      {kGroupBurn, kUnlit, 0, 255, 0, 255, 200, 0},
      {kGroupBurn, kUnlit, 100, 255, 0, 255, 200, 115},
      // A LitAdd source saturates before the combine.
      {kGroupMultiply, kLitAdd, 200, 255, 100, 255, 200, 199},
      {kGroupDodge, kLitAdd, 200, 255, 100, 255, 200, 255},
      {kGroupBurn, kLitAdd, 200, 255, 100, 255, 200, 200},
      // Alpha groups: a = (cA x (tA + 1)) >> 8.
      {kGroupAlphaBlend, kUnlit, 255, 255, 0, 255, 0, 254},
      {kGroupAlphaBlend, kUnlit, 255, 255, 0, 255, 255, 255},
      {kGroupAlphaBlend, kUnlit, 0, 255, 0, 255, 255, 0},
      {kGroupAlphaBlend, kUnlit, 255, 255, 0, 128, 0, 127},
      {kGroupAlphaBlend, kUnlit, 0, 255, 0, 128, 255, 127},
      {kGroupAlphaBlend, kUnlit, 255, 127, 0, 255, 0, 126},
      {kGroupAlphaBlend, kUnlit, 255, 0, 0, 255, 40, 40},
      {kGroupAlphaBlend, kUnlit, 255, 255, 0, 0, 40, 40},
      {kGroupAlphaBlend, kLitAdd, 200, 255, 200, 255, 0, 254},
      {kGroupAlphaBlend, kLitTint, 200, 128, 128, 255, 0, 100},
      {kGroupAlphaAdd, kUnlit, 255, 255, 0, 255, 0, 254},
      {kGroupAlphaAdd, kUnlit, 255, 0, 0, 255, 40, 40},
      {kGroupAlphaSubtract, kUnlit, 255, 255, 0, 255, 255, 1},
      {kGroupAlphaSubtract, kUnlit, 255, 255, 0, 0, 40, 40},
      {kGroupAlphaMultiply, kUnlit, 255, 255, 0, 255, 255, 254},
      {kGroupAlphaMultiply, kUnlit, 128, 255, 0, 255, 200, 100},
      {kGroupAlphaMultiply, kUnlit, 128, 0, 0, 255, 200, 200},
      {kGroupAlphaDodge, kUnlit, 0, 255, 0, 255, 77, 77},
      {kGroupAlphaDodge, kUnlit, 255, 255, 0, 255, 0, 254},
      {kGroupAlphaDodge, kUnlit, 200, 128, 0, 255, 20, 56},
      {kGroupAlphaDodge, kUnlit, 255, 0, 0, 255, 40, 40},
      {kGroupAlphaDodge, kLitAdd, 200, 255, 100, 255, 0, 254},
      {kGroupAlphaBurn, kUnlit, 0, 255, 0, 255, 200, 0},
      {kGroupAlphaBurn, kUnlit, 255, 255, 0, 255, 77, 77},
      {kGroupAlphaBurn, kUnlit, 0, 255, 0, 0, 77, 77},
  };
  // Bank 1 holds the same fillers (TableOfBanksZeroAndOne).
  ExpectCombines(0, cases, std::size(cases));
  // Channels are independent.
  EXPECT_EQ(DrawOnePixel(Mode(0, kGroupAdd, kUnlit, 0, 0), 0xFF00000Au, 0xFFFFFFFFu, 0x00FF00u),
            0x00FF0Au);
  // Unlit plain groups ignore the vertex colour, alpha groups read its alpha only.
  EXPECT_EQ(DrawOnePixel(Mode(0, kGroupAlphaBlend, kUnlit, 0, 0), Grey(200, 255), 0x80000000u, 0),
            DrawOnePixel(Mode(0, kGroupAlphaBlend, kUnlit, 0, 0), Grey(200, 255), 0x80FFFFFFu, 0));
}

// The perspective-correct fillers combine as the affine ones do; these are the bank's own worked
// values, each drawn through a bank-2 filler.
TEST(Combine, WorkedValuesOfBankTwo) {
  // Tone tables are rebuilt so this test does not depend on running after the bank-0 test.
  BuildToneTables();
  // AlphaSubtract with s 255, a 255 and d 255: a = (255 x 256) >> 8 = 255, and 255 - (255 x 255 >>
  // 8) = 1. LitMul 200 by 255 gives (200 x 255) >> 8 = 199.
  const CombineCase cases[] = {
      // Lit ops and Add.
      {kGroupReplace, kLitTint, 200, 255, 128, 255, 9, 200},
      {kGroupReplace, kLitTint, 200, 255, 0, 255, 9, 100},
      {kGroupReplace, kLitMul, 200, 255, 255, 255, 9, 199},
      {kGroupReplace, kLitSub, 100, 255, 200, 255, 9, 0},
      {kGroupAdd, kUnlit, 255, 255, 0, 255, 100, 255},
      {kGroupAdd, kUnlit, 0, 255, 0, 255, 100, 100},
      {kGroupAdd, kLitAdd, 200, 255, 100, 255, 10, 255},
      // Subtract, Multiply, Dodge.
      {kGroupSubtract, kUnlit, 150, 255, 0, 255, 100, 0},
      {kGroupSubtract, kUnlit, 40, 255, 0, 255, 100, 60},
      {kGroupSubtract, kUnlit, 0, 255, 0, 255, 100, 100},
      {kGroupSubtract, kUnlit, 255, 255, 0, 255, 255, 0},
      {kGroupMultiply, kUnlit, 255, 255, 0, 255, 200, 199},
      {kGroupMultiply, kUnlit, 128, 255, 0, 255, 200, 100},
      {kGroupMultiply, kUnlit, 0, 255, 0, 255, 200, 0},
      {kGroupMultiply, kUnlit, 255, 255, 0, 255, 255, 254},
      {kGroupMultiply, kLitAdd, 200, 255, 100, 255, 200, 199},
      {kGroupDodge, kUnlit, 128, 255, 0, 255, 64, 128},
      {kGroupDodge, kUnlit, 128, 255, 0, 255, 126, 252},
      {kGroupDodge, kUnlit, 128, 255, 0, 255, 127, 255},
      {kGroupDodge, kUnlit, 0, 255, 0, 255, 77, 77},
      {kGroupDodge, kUnlit, 255, 255, 0, 255, 0, 255},
      {kGroupDodge, kUnlit, 254, 255, 0, 255, 0, 0},
      {kGroupDodge, kLitAdd, 200, 255, 100, 255, 10, 255},
      // Burn, AlphaBlend, AlphaAdd.
      {kGroupBurn, kUnlit, 0, 255, 0, 255, 200, 0},
      {kGroupBurn, kUnlit, 255, 255, 0, 255, 1, 1},
      {kGroupBurn, kUnlit, 255, 255, 0, 255, 200, 200},
      {kGroupBurn, kUnlit, 1, 255, 0, 255, 255, 255},
      {kGroupBurn, kUnlit, 128, 255, 0, 255, 127, 0},
      {kGroupBurn, kUnlit, 128, 255, 0, 255, 128, 2},
      {kGroupBurn, kUnlit, 128, 255, 0, 255, 200, 146},
      {kGroupAlphaBlend, kUnlit, 255, 255, 0, 255, 0, 254},
      {kGroupAlphaBlend, kUnlit, 255, 255, 0, 255, 255, 255},
      {kGroupAlphaBlend, kUnlit, 255, 255, 0, 0, 40, 40},
      {kGroupAlphaBlend, kUnlit, 255, 0, 0, 255, 40, 40},
      {kGroupAlphaBlend, kLitTint, 200, 128, 128, 255, 0, 100},
      {kGroupAlphaAdd, kUnlit, 255, 255, 0, 255, 0, 254},
      {kGroupAlphaAdd, kUnlit, 100, 255, 0, 255, 200, 255},
      {kGroupAlphaAdd, kLitAdd, 200, 255, 200, 255, 0, 254},
      // AlphaSubtract and AlphaMultiply; a = (cA x (tA + 1)) >> 8.
      {kGroupAlphaSubtract, kUnlit, 255, 255, 0, 255, 255, 1},
      {kGroupAlphaSubtract, kUnlit, 255, 255, 0, 255, 100, 0},
      {kGroupAlphaSubtract, kUnlit, 200, 128, 0, 255, 150, 50},
      {kGroupAlphaSubtract, kUnlit, 255, 255, 0, 1, 100, 100},
      {kGroupAlphaSubtract, kUnlit, 255, 128, 0, 128, 200, 137},
      {kGroupAlphaSubtract, kLitAdd, 200, 255, 100, 255, 255, 1},
      {kGroupAlphaMultiply, kUnlit, 255, 255, 0, 255, 255, 254},
      {kGroupAlphaMultiply, kUnlit, 255, 255, 0, 255, 200, 199},
      {kGroupAlphaMultiply, kUnlit, 0, 255, 0, 255, 200, 0},
      {kGroupAlphaMultiply, kUnlit, 0, 128, 0, 255, 200, 100},
      {kGroupAlphaMultiply, kUnlit, 128, 128, 0, 255, 200, 150},
      {kGroupAlphaMultiply, kUnlit, 0, 0, 0, 255, 200, 200},
      // AlphaDodge and AlphaBurn.
      {kGroupAlphaDodge, kUnlit, 0, 255, 0, 255, 77, 77},
      {kGroupAlphaDodge, kUnlit, 255, 255, 0, 255, 0, 254},
      {kGroupAlphaDodge, kUnlit, 255, 255, 0, 255, 255, 255},
      {kGroupAlphaDodge, kUnlit, 200, 128, 0, 255, 20, 56},
      {kGroupAlphaDodge, kLitAdd, 200, 255, 100, 255, 0, 254},
      {kGroupAlphaDodge, kUnlit, 255, 0, 0, 255, 40, 40},
      {kGroupAlphaBurn, kUnlit, 0, 255, 0, 255, 200, 0},
      {kGroupAlphaBurn, kUnlit, 255, 255, 0, 255, 77, 77},
      {kGroupAlphaBurn, kUnlit, 0, 255, 0, 0, 77, 77},
  };
  // Only bank 2 is drawn, so these values check the perspective-correct fillers themselves, not
  // the affine ones.
  ExpectCombines(2, cases, std::size(cases));
  // Channels are independent.
  EXPECT_EQ(
      DrawOnePixel(Mode(2, kGroupSubtract, kUnlit, 0, 0), 0xFF00000Au, 0xFFFFFFFFu, 0x1EFF00u),
      0x1EFF00u);
  // Per byte, with d 200: 255 x 200 >> 8 = 199 (0xC7), 0 x 200 = 0, and 128 x 200 >> 8 = 100
  // (0x64). So the result is 0x6400C7.
  EXPECT_EQ(
      DrawOnePixel(Mode(2, kGroupMultiply, kUnlit, 0, 0), 0xFF8000FFu, 0xFFFFFFFFu, 0xC8C8C8u),
      0x6400C7u);
  // Burn with a white source keeps every destination channel, both 0xFF and 0.
  EXPECT_EQ(DrawOnePixel(Mode(2, kGroupBurn, kUnlit, 0, 0), 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF00FFu),
            0xFF00FFu);
}

// A texture 8 x 8 from 32-bit texels.
int32_t AddTexels(const std::vector<uint32_t>& texels, int32_t width, int32_t height) {
  // Copies texels.size() x 4 bytes, so texels must hold width x height values, as in the 8 x 8 and
  // 16 x 8 calls.
  Surface* s = CreateSurface(Bgra32, width, height);
  memcpy(s->pixels, texels.data(), texels.size() * 4);
  // The returned index is what Submit names. The surface is freed once AddTexture returns.
  int32_t index = AddTexture(s);
  FreeSurface(s);
  return index;
}

// Bilinear filtering wraps: the last column blends with column 0, the last row with row 0.
TEST(Fillers, BilinearWrapsAtTheTexturesEdges) {
  RenderTarget target(4, 4);
  // Two opaque black 8 x 8 textures: one gets a white last column, the other a white last row.
  std::vector<uint32_t> lastColumn(64, 0xFF000000u), lastRow(64, 0xFF000000u);
  for (int32_t i = 0; i < 8; i++) lastColumn[size_t(i * 8 + 7)] = 0xFFFFFFFFu;
  // Indexes 56 to 63 are row 7 of an 8-wide texture.
  for (int32_t i = 0; i < 8; i++) lastRow[size_t(56 + i)] = 0xFFFFFFFFu;
  int32_t columnTexture = AddTexels(lastColumn, 8, 8), rowTexture = AddTexels(lastRow, 8, 8);
  MeshBuilder mesh;
  mesh.Vertex(-2, -2, 1);
  mesh.Vertex(-2, 2, 1);
  mesh.Vertex(2, -2, 1);
  MeshTriangle& t = mesh.Triangle(0, 1, 2);
  // Coordinate 7.5 falls halfway between texel 7 and the next one, which wraps to texel 0.
  for (MeshCorner& c : t.corner) c.su = c.sv = 7.5f;  // fraction 128 in both directions
  for (int32_t texture : {columnTexture, rowTexture}) {
    // Clears colour and depth between the two textures, so the second draw starts from the same
    // state as the first.
    BeginRenderFrame(kClearAll);
    LoadIdentity();
    mesh.Submit(texture);
    // Bilinear bit 1 on an unlit Replace with no depth. The pixel is the filtered texel itself,
    // and half of 255 truncates to 127.
    DrawBatches(Mode(0, kGroupReplace, kUnlit, 1, 0));
    // Column 7 (or row 7) white, its wrapped neighbour column 0 (or row 0) black: 127.
    EXPECT_EQ(target.Colour(1, 1), 0x7F7F7Fu) << (texture == columnTexture ? "column" : "row");
  }
}

TEST(Fillers, DepthRules) {
  RenderTarget target(4, 4);
  MeshBuilder mesh;
  // All corners are at z 0, which is the key-0 case tested next.
  mesh.Vertex(-2, -2, 0);
  mesh.Vertex(-2, 2, 0);
  mesh.Vertex(2, -2, 0);
  mesh.Triangle(0, 1, 2);
  LoadIdentity();
  mesh.Submit(-1, 0xFFFFFFFFu);
  // The depth bit is set, so the key decides whether the pixel is drawn.
  DrawBatches(Mode(0, kGroupReplace, kUnlit, 0, 1));
  EXPECT_EQ(target.Colour(1, 1), 0u);  // key 0 is never drawn, over the cleared INT32_MIN
  EXPECT_EQ(target.Depth(1, 1), INT32_MIN);
  // There is no new Submit; the same batch is drawn again, now without the depth test. It writes
  // colour and leaves the depth buffer alone.
  DrawBatches(Mode(0, kGroupReplace, kUnlit, 0, 0));
  EXPECT_EQ(target.Colour(1, 1), 0xFFFFFFu);  // without the depth bit it is
  EXPECT_EQ(target.Depth(1, 1), INT32_MIN);

  // Keys 8192: an equal stored key is not drawn over, a smaller one is.
  LoadIdentity();
  // Moves the triangle to z 0.5, which gives keys of 8192, as the next comment states.
  TranslateCurrent(0, 0, 0.5f);
  BeginRenderFrame(kClearAll);
  mesh.Submit(-1, 0xFF112233u);
  // Depth is row-major with width 4, so index 5 is pixel (1,1) and index 6 is pixel (2,1).
  g_raster.depthBuffer[1 * 4 + 1] = 8192;
  g_raster.depthBuffer[1 * 4 + 2] = 8191;
  DrawBatches(Mode(0, kGroupReplace, kUnlit, 0, 1));
  EXPECT_EQ(target.Colour(1, 1), 0u);
  EXPECT_EQ(target.Colour(2, 1), 0x112233u);
  EXPECT_EQ(target.Depth(2, 1), 8192);
  // Pixel (0,0) still holds the cleared INT32_MIN, so any key is drawn over it.
  EXPECT_EQ(target.Colour(0, 0), 0x112233u);

  // An alpha-0 pixel leaves the colour and still writes its key.
  BeginRenderFrame(kClearAll);
  LoadIdentity();
  TranslateCurrent(0, 0, 0.5f);
  // Solid white with alpha 0. Under AlphaBlend, a = 0 and the colour stays as cleared.
  mesh.Submit(-1, 0x00FFFFFFu);
  DrawBatches(Mode(0, kGroupAlphaBlend, kUnlit, 0, 1));
  EXPECT_EQ(target.Colour(1, 1), 0u);
  EXPECT_EQ(target.Depth(1, 1), 8192);
}

// Two triangles that share an edge both draw its pixels: under Add they are added twice.
TEST(Fillers, SharedEdgesAreDrawnTwice) {
  RenderTarget target(8, 8);
  MeshBuilder quad;
  // An 8 x 8 square from (-4,-4) to (3,3), split into two triangles. Pixels with x == y get both
  // triangles.
  quad.Vertex(-4, -4, 1);
  quad.Vertex(-4, 3, 1);
  quad.Vertex(3, 3, 1);
  quad.Vertex(3, -4, 1);
  quad.Quad(0, 1, 2, 3, 0, 0);
  LoadIdentity();
  quad.Submit(-1, 0xFF0A0A0Au);
  // Add with 10 per channel: pixels drawn once read 0x0A and pixels drawn twice read 0x14. Each
  // pixel starts at 0.
  DrawBatches(Mode(0, kGroupAdd, kUnlit, 0, 0));
  for (int32_t y = 0; y < 8; y++)
    for (int32_t x = 0; x < 8; x++) {
      uint32_t want = x == y ? 0x141414u : 0x0A0A0Au;  // both ends of every row drawn
      EXPECT_EQ(target.Colour(x, y), want) << x << "," << y;
    }
}

// Random small scenes: every filler of all three banks draws exactly what the reference filler
// draws, and nothing outside the viewport or after the target.
struct Scene {
  // meshes[0] is drawn with the test texture and meshes[1] with a solid colour; see Draw.
  MeshBuilder meshes[2];
  // The starting colour (3 bytes per pixel) and depth values, restored before each draw so both
  // filler paths start from the same state.
  std::vector<uint8_t> pixels;
  std::vector<int32_t> depth;
};

constexpr int32_t kW = 24, kH = 20;
// left, top, right, bottom. Right and bottom are exclusive in the inside tests, so
// SetRenderViewport gets width 17 and height 15.
const RenderRect kViewport = {3, 2, 20, 17};

void BuildScene(Scene& scene, int32_t bank, std::mt19937& rng) {
  // Returns one of 10000 evenly spaced values in [lo, hi).
  auto uniform = [&](float lo, float hi) {
    return lo + (hi - lo) * float(rng() % 10000) / 10000.0f;
  };
  for (MeshBuilder& mesh : scene.meshes) {
    // Three to five vertices per mesh.
    int32_t count = 3 + int32_t(rng() % 3);
    for (int32_t i = 0; i < count; i++) {
      float n[3] = {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
      // Bank 0 uses small coordinates. About one vertex in six gets z exactly 0, so key-0 pixels
      // occur.
      if (bank == 0)
        mesh.Vertex(uniform(-14, 14), uniform(-12, 12), rng() % 6 == 0 ? 0 : uniform(-1, 1), n[0],
                    n[1], n[2]);
      else
        mesh.Vertex(uniform(-600, 600), uniform(-600, 600), uniform(-250, 150), n[0], n[1], n[2]);
    }
    // Indexes are random and may repeat, so some triangles are degenerate, and those must draw the
    // same on both paths.
    for (int32_t t = 0; t < 4; t++) {
      MeshTriangle& tri =
          mesh.Triangle(int32_t(rng() % uint32_t(count)), int32_t(rng() % uint32_t(count)),
                        int32_t(rng() % uint32_t(count)));
      for (MeshCorner& c : tri.corner) {
        c.su = uniform(-20, 20);
        c.sv = uniform(-20, 20);
        // Now and then far enough that bank 2's u x w wraps.
        float far = rng() % 8 == 0 ? 300.0f : 1.5f;
        c.u = uniform(-far, far);
        c.v = uniform(-far, far);
        // A random colour with a random alpha. One corner in four is forced opaque, so both alpha
        // extremes and values between them appear.
        c.colour = rng();
        if (rng() % 4 == 0) c.colour |= 0xFF000000u;
      }
    }
  }
  // Random starting pixels make every combine read a different destination.
  scene.pixels.resize(size_t(kW) * kH * 3);
  for (uint8_t& b : scene.pixels) b = uint8_t(rng());
  scene.depth.resize(size_t(kW) * kH);
  // One key in five is the cleared INT32_MIN. The others are spread around the key range each bank
  // produces, so the depth test both passes and fails.
  for (int32_t& d : scene.depth)
    d = rng() % 5 == 0 ? INT32_MIN
        : bank == 2    ? int32_t(rng() % 4000000) - 400000  // keys 2^29 / z near 2^29 / 400
                       : int32_t(rng() % 40000) - (bank == 0 ? 20000 : 39900);
}

void Draw(const Scene& scene, int32_t mode, int32_t texture, bool reference, RenderTarget& target) {
  // Restores pixels and depth without BeginRenderFrame, so the random depth buffer is kept rather
  // than cleared.
  memcpy(target.memory.data(), scene.pixels.data(), scene.pixels.size());
  memcpy(g_raster.depthBuffer, scene.depth.data(), scene.depth.size() * 4);
  // Drops the batches of the previous draw. Otherwise Submit would add to them and both paths
  // would redraw old meshes.
  g_raster.vertexCount = g_raster.batchCount = 0;
  LoadIdentity();
  // The second argument is the colour used with the texture; meshes[1] uses texture -1 and an
  // opaque solid colour.
  scene.meshes[0].Submit(texture, 0x80C0FFEEu);
  scene.meshes[1].Submit(-1, 0xFF405060u);
  if (reference)
    ReferenceDrawBatches(mode);
  else
    DrawBatches(mode);
}

TEST(Fillers, EveryFillerMatchesTheReference) {
  // Both paths read the tone tables, so they are built before the first draw.
  BuildToneTables();
  RenderTarget target(kW, kH);
  // A fixed seed, so a failure names a mode and round that repeat on every run.
  std::mt19937 rng(2024);
  std::vector<uint32_t> texels(16 * 8);
  // About a third of the texels get alpha 0, so the alpha groups see transparent texels.
  for (uint32_t& t : texels) t = rng() % 3 == 0 ? rng() & 0x00FFFFFFu : rng();
  int32_t texture = AddTexels(texels, 16, 8);
  for (int32_t bank : {0, 1, 2}) {
    // The camera is set once at bank 1 and stays in place for bank 2.
    if (bank == 1) SetUpClientCamera(kW, kH);
    SetRenderViewport(kViewport.left, kViewport.top, kViewport.right - kViewport.left,
                      kViewport.bottom - kViewport.top);
    for (int32_t filler = 0; filler < kFillersPerKind; filler++) {
      // Each group has kFillersPerGroup variants, which cover all its fillers.
      int32_t group = filler / kFillersPerGroup, variant = filler % kFillersPerGroup;
      // variant / 4 - 1 sends variants 0 to 3 to -1 and the rest to lit ops 0 to 3. Bits 1 and 0
      // of the variant are bilinear and depth.
      int32_t mode = Mode(bank, group, variant / 4 - 1, (variant >> 1) & 1, variant & 1);
      // Random bit 3, plus random op bits on unlit modes. These must not change the output, as the
      // table test shows.
      mode |= int32_t(rng() % 2) * 8;
      if (!ModeLit(mode)) mode |= int32_t(rng() % 4) << 4;
      int32_t changed = 0;  // the scenes must exercise the filler
      for (int32_t round = 0; round < 4; round++) {
        Scene scene;
        BuildScene(scene, bank, rng);
        // Reference first: its pixels and keys are copied out, then the fast filler redraws the
        // same scene from the same start.
        Draw(scene, mode, texture, true, target);
        std::vector<uint8_t> wantPixels(target.memory);
        std::vector<int32_t> wantDepth(g_raster.depthBuffer, g_raster.depthBuffer + kW * kH);
        Draw(scene, mode, texture, false, target);
        ASSERT_EQ(target.memory, wantPixels)
            << FillerName(mode) << " mode " << mode << " round " << round;
        ASSERT_EQ(std::vector<int32_t>(g_raster.depthBuffer, g_raster.depthBuffer + kW * kH),
                  wantDepth)
            << FillerName(mode) << " mode " << mode;
        for (int32_t y = 0; y < kH; y++)
          for (int32_t x = 0; x < kW; x++) {
            // Inside pixels only count toward changed. Outside ones must keep both colour and key.
            bool inside = x >= kViewport.left && x < kViewport.right && y >= kViewport.top &&
                          y < kViewport.bottom;
            size_t p = size_t(y) * kW + x;
            if (inside) {
              // Counts a pixel when either its colour or its key differs from the start.
              changed += memcmp(&target.memory[p * 3], &scene.pixels[p * 3], 3) != 0 ||
                         g_raster.depthBuffer[p] != scene.depth[p];
              continue;
            }
            ASSERT_EQ(memcmp(&target.memory[p * 3], &scene.pixels[p * 3], 3), 0)
                << FillerName(mode) << " wrote outside the viewport at " << x << "," << y;
            ASSERT_EQ(g_raster.depthBuffer[p], scene.depth[p]) << FillerName(mode);
          }
        // SlackIntact checks the memory past the target, which no filler may write.
        ASSERT_TRUE(target.SlackIntact()) << FillerName(mode);
      }
      // Over four rounds, more than 10 changed inside pixels show the filler actually drew.
      EXPECT_GT(changed, 10) << FillerName(mode) << " bank " << bank;
    }
  }
}

// One scene through all 2,304 modes: triangles that cross every edge of the viewport, under the
// orthographic and the perspective setups alike (VertexSetup.ExtremeVerticesDrawSafely has
// those at the eye and behind it).
// Nothing outside the viewport changes, in the pixels, the depth buffer or after the target.
TEST(Fillers, EveryModeStaysInsideTheViewport) {
  BuildToneTables();
  RenderTarget target(kW, kH);
  // The camera and viewport are set once for all 2,304 modes.
  SetUpClientCamera(kW, kH);
  SetRenderViewport(kViewport.left, kViewport.top, kViewport.right - kViewport.left,
                    kViewport.bottom - kViewport.top);
  std::mt19937 rng(77);
  std::vector<uint32_t> texels(8 * 8);
  for (uint32_t& t : texels) t = rng();
  int32_t texture = AddTexels(texels, 8, 8);
  // Spread for the perspective banks (+-2,000 reaches about 35 pixels from the centre); bank 0
  // draws the same mesh scaled by 1/50.
  MeshBuilder mesh;
  // 24 vertices with x and y in [-2000, 2000] in 2001 steps, and z from -300 to 499. Triangles
  // therefore cross the viewport's edges.
  for (int32_t i = 0; i < 24; i++) {
    auto any = [&] { return 2000.0f * (float(rng() % 2001) / 1000.0f - 1.0f); };
    float z = float(int32_t(rng() % 800) - 300);
    mesh.Vertex(any(), any(), z, 0.3f, -0.5f, 0.8f);
  }
  for (int32_t t = 0; t < 40; t++) {
    // Colours get the top bit set, so every alpha is at least 128 and alpha groups leave visible
    // marks.
    MeshTriangle& tri = mesh.Triangle(int32_t(rng() % 24), int32_t(rng() % 24), int32_t(rng() % 24),
                                      rng() | 0x80000000u);
    for (MeshCorner& c : tri.corner) {
      // u equals su and v equals sv, so both texture coordinate pairs hold the same integer in
      // [-20, 20].
      c.u = c.su = float(int32_t(rng() % 41) - 20);
      c.v = c.sv = float(int32_t(rng() % 41) - 20);
    }
  }
  std::vector<uint8_t> pixels(size_t(kW) * kH * 3);
  for (uint8_t& b : pixels) b = uint8_t(rng());
  int32_t drawnModes[kBankCount] = {};
  for (int32_t mode = 0; mode < kRenderModeCount; mode++) {
    memcpy(target.memory.data(), pixels.data(), pixels.size());
    // Clears only depth; the colour is restored by hand above. Outside depth must then stay at the
    // cleared INT32_MIN.
    BeginRenderFrame(kClearDepth);
    LoadIdentity();
    // Bank 0 scales the mesh by 1/50, so ±2000 becomes ±40, in the same spread as the perspective
    // banks.
    if (ModeBank(mode) == kBankOrtho) ScaleCurrent(0.02f, 0.02f, 0.02f);
    // Every third mode draws untextured, so both solid and textured paths are exercised in each
    // bank.
    mesh.Submit(mode % 3 == 0 ? -1 : texture, 0x80C0FFEEu);
    DrawBatches(mode);
    bool changed = false;
    for (int32_t y = 0; y < kH; y++)
      for (int32_t x = 0; x < kW; x++) {
        size_t p = size_t(y) * kW + x;
        bool same = memcmp(&target.memory[p * 3], &pixels[p * 3], 3) == 0;
        // Inside the viewport only whether anything changed is recorded. Outside, any change in
        // pixel or key fails at once.
        if (x >= kViewport.left && x < kViewport.right && y >= kViewport.top &&
            y < kViewport.bottom) {
          changed = changed || !same;
          continue;
        }
        ASSERT_TRUE(same) << FillerName(mode) << " mode " << mode << " at " << x << "," << y;
        ASSERT_EQ(g_raster.depthBuffer[p], INT32_MIN) << FillerName(mode) << " mode " << mode;
      }
    ASSERT_TRUE(target.SlackIntact()) << FillerName(mode) << " mode " << mode;
    // Counts a mode as drawn when any inside pixel changed. Each bank has 768 modes, and more than
    // 700 of them must draw.
    drawnModes[ModeBank(mode)] += changed;
  }
  // The scene reaches the viewport in nearly every mode of every bank.
  for (int32_t bank = 0; bank < kBankCount; bank++) EXPECT_GT(drawnModes[bank], 700) << bank;
}

}  // namespace
