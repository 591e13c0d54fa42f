// The render-mode table, the combine values of every group, and every affine filler against
// the slow reference filler.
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

constexpr int32_t Mode(int32_t bank, int32_t group, int32_t colour, int32_t bilinear,
                       int32_t depth) {
  return bank * kModesPerBank + group * kModesPerGroup +
         (colour == kUnlit ? 0 : colour * 16 + kModeLitBit) + bilinear * 2 + depth;
}

TEST(RenderModes, TableOfBanksZeroAndOne) {
  std::map<TriangleFiller, std::string> names;
  for (int32_t mode = 0; mode < 2 * kModesPerBank; mode++) {
    TriangleFiller f = g_triangleFillerTable[size_t(mode)];
    std::string name = FillerName(mode);
    EXPECT_EQ(ModeGroup(mode), (mode % 768) / 64) << mode;
    EXPECT_EQ(f, g_triangleFillerTable[size_t(mode ^ 8)]) << mode;  // bit 3 selects nothing
    if (!ModeLit(mode)) {
      for (int32_t bits = 0; bits < 4; bits++)
        EXPECT_EQ(f, g_triangleFillerTable[size_t((mode & ~0x30) | bits << 4)]) << mode;
    }
    EXPECT_EQ(f, g_triangleFillerTable[size_t(mode % kModesPerBank)]) << mode;  // bank 1 = 0
    auto [at, added] = names.emplace(f, name);
    EXPECT_EQ(at->second, name) << mode;
  }
  EXPECT_EQ(names.size(), size_t(kAffineFillerCount));
  std::set<std::string> distinct;
  for (const auto& [f, name] : names) distinct.insert(name);
  EXPECT_EQ(distinct.size(), size_t(kAffineFillerCount));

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
      {1536, "FillPerspCorrectNotBuilt"},
      {2304, "NoFiller"},
      {-1, "NoFiller"},
  };
  for (auto [mode, name] : examples) EXPECT_EQ(FillerName(mode), name) << mode;
  EXPECT_EQ(g_triangleFillerTable[1536], FillPerspCorrectNotBuilt);
  EXPECT_EQ(g_triangleFillerTable[2303], FillPerspCorrectNotBuilt);

  const std::pair<int32_t, const char*> setups[] = {
      {0, "ProjectVerticesOrtho"},
      {4, "ProjectVerticesOrthoLit"},
      {769, "ProjectVerticesPerspective"},
      {1460, "ProjectVerticesPerspectiveLit"},
      {1536, "ProjectVerticesPerspCorrectNotBuilt"},
  };
  for (auto [mode, name] : setups) EXPECT_EQ(VertexSetupName(VertexSetupIndex(mode)), name);
  EXPECT_EQ(g_vertexSetupTable[2], ProjectVerticesPerspective);
}

// One pixel through a whole filler: texel channel s with alpha tA (the batch's solid colour),
// vertex channel c with alpha cA, destination channel d; blue, green and red alike.
struct CombineCase {
  int32_t group, colour;
  uint32_t s, tA, c, cA, d, want;
};

uint32_t Grey(uint32_t v, uint32_t alpha) { return alpha << 24 | v << 16 | v << 8 | v; }

uint32_t DrawOnePixel(int32_t mode, uint32_t texel, uint32_t vertexColour, uint32_t destination) {
  RenderTarget target(4, 4);
  for (int32_t y = 0; y < 4; y++)
    for (int32_t x = 0; x < 4; x++)
      for (int32_t k = 0; k < 3; k++) target.Pixel(x, y)[k] = uint8_t(destination >> (8 * k));
  MeshBuilder mesh;
  // A normal along the light: intensity 256 keeps the vertex colour as it is.
  mesh.Vertex(-2, -2, 1, -2, -2, 1);
  mesh.Vertex(-2, 2, 1, -2, -2, 1);
  mesh.Vertex(2, -2, 1, -2, -2, 1);
  mesh.Triangle(0, 1, 2, vertexColour);
  LoadIdentity();
  mesh.Submit(-1, texel);
  DrawBatches(mode);
  return target.Colour(1, 1);
}

TEST(Combine, WorkedValuesOfEveryGroupAndLitOp) {
  BuildToneTables();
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
  for (const CombineCase& c : cases) {
    int32_t mode = Mode(0, c.group, c.colour, 0, 0);
    uint32_t got = DrawOnePixel(mode, Grey(c.s, c.tA), Grey(c.c, c.cA), Grey(c.d, 0));
    EXPECT_EQ(got, Grey(c.want, 0)) << FillerName(mode) << " s " << c.s << " tA " << c.tA << " c "
                                    << c.c << " cA " << c.cA << " d " << c.d;
  }
  // Channels are independent.
  EXPECT_EQ(DrawOnePixel(Mode(0, kGroupAdd, kUnlit, 0, 0), 0xFF00000Au, 0xFFFFFFFFu, 0x00FF00u),
            0x00FF0Au);
  // Unlit plain groups ignore the vertex colour, alpha groups read its alpha only.
  EXPECT_EQ(DrawOnePixel(Mode(0, kGroupAlphaBlend, kUnlit, 0, 0), Grey(200, 255), 0x80000000u, 0),
            DrawOnePixel(Mode(0, kGroupAlphaBlend, kUnlit, 0, 0), Grey(200, 255), 0x80FFFFFFu, 0));
}

// A texture 8 x 8 from 32-bit texels.
int32_t AddTexels(const std::vector<uint32_t>& texels, int32_t width, int32_t height) {
  Surface* s = CreateSurface(Bgra32, width, height);
  memcpy(s->pixels, texels.data(), texels.size() * 4);
  int32_t index = AddTexture(s);
  FreeSurface(s);
  return index;
}

// Bilinear filtering wraps: the last column blends with column 0, the last row with row 0.
TEST(Fillers, BilinearWrapsAtTheTexturesEdges) {
  RenderTarget target(4, 4);
  std::vector<uint32_t> lastColumn(64, 0xFF000000u), lastRow(64, 0xFF000000u);
  for (int32_t i = 0; i < 8; i++) lastColumn[size_t(i * 8 + 7)] = 0xFFFFFFFFu;
  for (int32_t i = 0; i < 8; i++) lastRow[size_t(56 + i)] = 0xFFFFFFFFu;
  int32_t columnTexture = AddTexels(lastColumn, 8, 8), rowTexture = AddTexels(lastRow, 8, 8);
  MeshBuilder mesh;
  mesh.Vertex(-2, -2, 1);
  mesh.Vertex(-2, 2, 1);
  mesh.Vertex(2, -2, 1);
  MeshTriangle& t = mesh.Triangle(0, 1, 2);
  for (MeshCorner& c : t.corner) c.su = c.sv = 7.5f;  // fraction 128 in both directions
  for (int32_t texture : {columnTexture, rowTexture}) {
    BeginRenderFrame(kClearAll);
    LoadIdentity();
    mesh.Submit(texture);
    DrawBatches(Mode(0, kGroupReplace, kUnlit, 1, 0));
    // Column 7 (or row 7) white, its wrapped neighbour column 0 (or row 0) black: 127.
    EXPECT_EQ(target.Colour(1, 1), 0x7F7F7Fu) << (texture == columnTexture ? "column" : "row");
  }
}

TEST(Fillers, DepthRules) {
  RenderTarget target(4, 4);
  MeshBuilder mesh;
  mesh.Vertex(-2, -2, 0);
  mesh.Vertex(-2, 2, 0);
  mesh.Vertex(2, -2, 0);
  mesh.Triangle(0, 1, 2);
  LoadIdentity();
  mesh.Submit(-1, 0xFFFFFFFFu);
  DrawBatches(Mode(0, kGroupReplace, kUnlit, 0, 1));
  EXPECT_EQ(target.Colour(1, 1), 0u);  // key 0 is never drawn, over the cleared INT32_MIN
  EXPECT_EQ(target.Depth(1, 1), INT32_MIN);
  DrawBatches(Mode(0, kGroupReplace, kUnlit, 0, 0));
  EXPECT_EQ(target.Colour(1, 1), 0xFFFFFFu);  // without the depth bit it is
  EXPECT_EQ(target.Depth(1, 1), INT32_MIN);

  // Keys 8192: an equal stored key is not drawn over, a smaller one is.
  LoadIdentity();
  TranslateCurrent(0, 0, 0.5f);
  BeginRenderFrame(kClearAll);
  mesh.Submit(-1, 0xFF112233u);
  g_raster.depthBuffer[1 * 4 + 1] = 8192;
  g_raster.depthBuffer[1 * 4 + 2] = 8191;
  DrawBatches(Mode(0, kGroupReplace, kUnlit, 0, 1));
  EXPECT_EQ(target.Colour(1, 1), 0u);
  EXPECT_EQ(target.Colour(2, 1), 0x112233u);
  EXPECT_EQ(target.Depth(2, 1), 8192);
  EXPECT_EQ(target.Colour(0, 0), 0x112233u);

  // An alpha-0 pixel leaves the colour and still writes its key.
  BeginRenderFrame(kClearAll);
  LoadIdentity();
  TranslateCurrent(0, 0, 0.5f);
  mesh.Submit(-1, 0x00FFFFFFu);
  DrawBatches(Mode(0, kGroupAlphaBlend, kUnlit, 0, 1));
  EXPECT_EQ(target.Colour(1, 1), 0u);
  EXPECT_EQ(target.Depth(1, 1), 8192);
}

// Two triangles that share an edge both draw its pixels: under Add they are added twice.
TEST(Fillers, SharedEdgesAreDrawnTwice) {
  RenderTarget target(8, 8);
  MeshBuilder quad;
  quad.Vertex(-4, -4, 1);
  quad.Vertex(-4, 3, 1);
  quad.Vertex(3, 3, 1);
  quad.Vertex(3, -4, 1);
  quad.Quad(0, 1, 2, 3, 0, 0);
  LoadIdentity();
  quad.Submit(-1, 0xFF0A0A0Au);
  DrawBatches(Mode(0, kGroupAdd, kUnlit, 0, 0));
  for (int32_t y = 0; y < 8; y++)
    for (int32_t x = 0; x < 8; x++) {
      uint32_t want = x == y ? 0x141414u : 0x0A0A0Au;  // both ends of every row drawn
      EXPECT_EQ(target.Colour(x, y), want) << x << "," << y;
    }
}

// Random small scenes: every affine filler of both banks draws exactly what the reference
// filler draws, and nothing outside the viewport or after the target.
struct Scene {
  MeshBuilder meshes[2];
  std::vector<uint8_t> pixels;
  std::vector<int32_t> depth;
};

constexpr int32_t kW = 24, kH = 20;
const RenderRect kViewport = {3, 2, 20, 17};

void BuildScene(Scene& scene, int32_t bank, std::mt19937& rng) {
  auto uniform = [&](float lo, float hi) {
    return lo + (hi - lo) * float(rng() % 10000) / 10000.0f;
  };
  for (MeshBuilder& mesh : scene.meshes) {
    int32_t count = 3 + int32_t(rng() % 3);
    for (int32_t i = 0; i < count; i++) {
      float n[3] = {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
      if (bank == 0)
        mesh.Vertex(uniform(-14, 14), uniform(-12, 12), rng() % 6 == 0 ? 0 : uniform(-1, 1), n[0],
                    n[1], n[2]);
      else
        mesh.Vertex(uniform(-600, 600), uniform(-600, 600), uniform(-250, 150), n[0], n[1], n[2]);
    }
    for (int32_t t = 0; t < 4; t++) {
      MeshTriangle& tri =
          mesh.Triangle(int32_t(rng() % uint32_t(count)), int32_t(rng() % uint32_t(count)),
                        int32_t(rng() % uint32_t(count)));
      for (MeshCorner& c : tri.corner) {
        c.su = uniform(-20, 20);
        c.sv = uniform(-20, 20);
        c.colour = rng();
        if (rng() % 4 == 0) c.colour |= 0xFF000000u;
      }
    }
  }
  scene.pixels.resize(size_t(kW) * kH * 3);
  for (uint8_t& b : scene.pixels) b = uint8_t(rng());
  scene.depth.resize(size_t(kW) * kH);
  for (int32_t& d : scene.depth)
    d = rng() % 5 == 0 ? INT32_MIN : int32_t(rng() % 40000) - (bank == 0 ? 20000 : 39900);
}

void Draw(const Scene& scene, int32_t mode, int32_t texture, bool reference, RenderTarget& target) {
  memcpy(target.memory.data(), scene.pixels.data(), scene.pixels.size());
  memcpy(g_raster.depthBuffer, scene.depth.data(), scene.depth.size() * 4);
  g_raster.vertexCount = g_raster.batchCount = 0;
  LoadIdentity();
  scene.meshes[0].Submit(texture, 0x80C0FFEEu);
  scene.meshes[1].Submit(-1, 0xFF405060u);
  if (reference)
    ReferenceDrawBatches(mode);
  else
    DrawBatches(mode);
}

TEST(Fillers, EveryAffineFillerMatchesTheReference) {
  BuildToneTables();
  RenderTarget target(kW, kH);
  std::mt19937 rng(2024);
  std::vector<uint32_t> texels(16 * 8);
  for (uint32_t& t : texels) t = rng() % 3 == 0 ? rng() & 0x00FFFFFFu : rng();
  int32_t texture = AddTexels(texels, 16, 8);
  for (int32_t bank : {0, 1}) {
    if (bank == 1) SetUpClientCamera(kW, kH);
    SetRenderViewport(kViewport.left, kViewport.top, kViewport.right - kViewport.left,
                      kViewport.bottom - kViewport.top);
    for (int32_t filler = 0; filler < kAffineFillerCount; filler++) {
      int32_t group = filler / kFillersPerGroup, variant = filler % kFillersPerGroup;
      int32_t mode = Mode(bank, group, variant / 4 - 1, (variant >> 1) & 1, variant & 1);
      mode |= int32_t(rng() % 2) * 8;
      if (!ModeLit(mode)) mode |= int32_t(rng() % 4) << 4;
      int32_t changed = 0;  // the scenes must exercise the filler
      for (int32_t round = 0; round < 4; round++) {
        Scene scene;
        BuildScene(scene, bank, rng);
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
            bool inside = x >= kViewport.left && x < kViewport.right && y >= kViewport.top &&
                          y < kViewport.bottom;
            size_t p = size_t(y) * kW + x;
            if (inside) {
              changed += memcmp(&target.memory[p * 3], &scene.pixels[p * 3], 3) != 0 ||
                         g_raster.depthBuffer[p] != scene.depth[p];
              continue;
            }
            ASSERT_EQ(memcmp(&target.memory[p * 3], &scene.pixels[p * 3], 3), 0)
                << FillerName(mode) << " wrote outside the viewport at " << x << "," << y;
            ASSERT_EQ(g_raster.depthBuffer[p], scene.depth[p]) << FillerName(mode);
          }
        ASSERT_TRUE(target.SlackIntact()) << FillerName(mode);
      }
      EXPECT_GT(changed, 10) << FillerName(mode) << " bank " << bank;
    }
  }
}

}  // namespace
