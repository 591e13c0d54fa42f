// The perspective-correct bank: its depth keys, bias and texel coordinates, the mapping of a
// tilted quad, keys of 0, and meshes drawn several times in one frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "image/surface.h"
#include "render3d/fillers/span.h"
#include "render3d/matrix.h"
#include "render3d/render3d.h"
#include "render3d/setup.h"
#include "render3d/texture.h"
#include "tests/support/mesh_builder.h"

namespace {

constexpr int32_t kReplace = 2 * kModesPerBank;  // FillPerspReplace
constexpr int32_t kReplaceDepth = kReplace + kModeDepthBit;
constexpr int32_t kAffineReplace = kModesPerBank;  // bank 1: FillAffineReplace

// A texture whose texel (column, row) is blue = 8 x column, green = 16 x row, red 200, opaque.
int32_t AddStripes(int32_t width, int32_t height) {
  Surface* s = CreateSurface(Bgra32, width, height);
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++) {
      uint8_t* p = s->pixels + (size_t(y) * width + x) * 4;
      p[0] = uint8_t(8 * x), p[1] = uint8_t(16 * y), p[2] = 200, p[3] = 255;
    }
  int32_t index = AddTexture(s);
  FreeSurface(s);
  return index;
}

// Texel coordinates by vertex: u from 0 on the mesh's left (least x) to 1 on its right, v from 0
// at its top to 1 at its bottom; su and sv the same in texels of a 32 x 8 texture.
void MapByPosition(MeshBuilder& mesh) {
  for (MeshTriangle& t : mesh.triangles)
    for (int32_t k = 0; k < 3; k++) {
      const float* p = mesh.vertices[size_t(t.index[k])].position;
      MeshCorner& c = t.corner[k];
      c.u = p[0] < 0 ? 0.0f : 1.0f;
      c.v = p[1] < 0 ? 0.0f : 1.0f;
      c.su = c.u * 31;
      c.sv = c.v * 7;
    }
}

// Vertices on the eye's axis at view depths 256 to 2,048: keys 2^29 / z exactly.
TEST(PerspCorrectSetup, KeysAndReciprocals) {
  RenderTarget target(64, 48);
  SetUpClientCamera(64, 48);
  MeshBuilder mesh;
  const int32_t depths[] = {256, 512, 1024, 2048};
  for (int32_t z : depths) mesh.Vertex(0, 0, float(z - 400));
  LoadIdentity();
  mesh.Submit();
  ProjectVerticesPerspCorrect();
  for (int32_t i = 0; i < 4; i++) {
    const RasterVertex& v = g_raster.vertexPool[i];
    EXPECT_EQ(v.depth, (1 << 29) / depths[i]) << depths[i];
    EXPECT_EQ(g_raster.reciprocalZ[i], 1.0f / float(depths[i]));
    EXPECT_EQ(std::make_tuple(v.screenX, v.screenY, v.colour, v.inside),
              std::make_tuple(32 * kFixedOne, 24 * kFixedOne, 255u, 1));
  }
  ProjectVerticesPerspective();  // bank 1 keeps its 2^14 scale
  EXPECT_EQ(g_raster.vertexPool[0].depth, 16384 / 256);
}

// The batch's bias raises every key by trunc(4e-6 x 2^29) = 2,147 (bank 1: by nothing); texel
// coordinates are u x (side - 1) x 1 / z x 2^22, and 0 for the solid colour.
TEST(PerspCorrectSetup, BiasAndTexelCoordinates) {
  RenderTarget target(20, 20);
  int32_t texture = AddStripes(16, 8);
  PutPoolVertex(0, 0, 0, 1, 1000);
  PutPoolVertex(1, 0, 10, 1, 1000);
  PutPoolVertex(2, 10, 0, 1, 1000);
  MeshTriangle t = PoolTriangle(0, 1, 2);
  t.corner[0].u = 0.5f;
  t.corner[0].v = 0.25f;
  t.corner[0].su = t.corner[0].sv = 99.0f;  // not read by bank 2
  TriangleSetupResult r;
  g_raster.batchTexture = texture;
  g_raster.depthBias = 4.0e-6f;
  ASSERT_EQ(SetupTrianglePerspCorrect(&r, &t)->drawn, 1);
  const ScanEdge& e = g_raster.leftEdges[0];
  EXPECT_EQ(std::make_tuple(e.u, e.v, e.depth), std::make_tuple(122880, 28672, 1000 + 2147));
  SetupTriangle(&r, &t);
  EXPECT_EQ(std::make_tuple(e.u, e.depth), std::make_tuple(99 * kFixedOne, 1000));

  g_raster.batchTexture = kSolidTextureIndex;
  g_raster.depthBias = 0.0f;
  SetupTrianglePerspCorrect(&r, &t);
  EXPECT_EQ(std::make_tuple(e.u, e.v, e.depth), std::make_tuple(0, 0, 1000));
}

// Bank 2 rounds the box corners by the magic number, which takes -0.4 to -1 where the nearest
// integer is 0: a box whose only corner inside is at column 0 is kept by bank 1's setup and
// rejected by bank 2's.
TEST(PerspCorrectSetup, BoxCornersRoundByTheMagicNumber) {
  RenderTarget target(20, 40);
  SetRenderViewport(0, 0, 10, 10);
  PutPoolVertex(0, -0.4f, 3, 0);
  PutPoolVertex(1, -20, 4, 0);
  PutPoolVertex(2, -0.4f, 30, 0);
  MeshTriangle t = PoolTriangle(0, 1, 2);
  TriangleSetupResult r;
  EXPECT_EQ(SetupTriangle(&r, &t)->drawn, 1);
  EXPECT_EQ(SetupTrianglePerspCorrect(&r, &t)->drawn, 0);
}

// Running the setup again over the same pool gives the same vertices and reciprocals.
TEST(PerspCorrectSetup, RunningTwiceGivesTheSameValues) {
  RenderTarget target(64, 48);
  SetUpClientCamera(64, 48);
  MeshBuilder mesh;
  for (int32_t i = 0; i < 12; i++)
    mesh.Vertex(float(i * 37 % 200) - 100, float(i * 53 % 160) - 80, float(i * 71 % 300) - 150,
                float(i % 3) - 1, 0.5f, 0.25f);
  LoadIdentity();
  mesh.Submit();
  for (VertexSetup setup : {ProjectVerticesPerspCorrect, ProjectVerticesPerspCorrectLit}) {
    setup();
    std::vector<RasterVertex> pool(g_raster.vertexPool, g_raster.vertexPool + 12);
    std::vector<float> reciprocals(g_raster.reciprocalZ, g_raster.reciprocalZ + 12);
    setup();
    EXPECT_EQ(memcmp(pool.data(), g_raster.vertexPool, 12 * sizeof(RasterVertex)), 0);
    EXPECT_EQ(memcmp(reciprocals.data(), g_raster.reciprocalZ, 12 * sizeof(float)), 0);
  }
}

// The spans divide in double precision, two pixels at a time: every key gives the integer
// quotient 2^29 / key truncated toward zero, 0 for key 0, across wrapping steps too.
TEST(PerspCorrectFillers, ChunkDivisionIsExact) {
  auto expect = [](int32_t key0, int32_t step, int32_t count) {
    int32_t w[kPerspChunk];
    PerspWs(key0, step, count, w);
    for (int32_t i = 0; i < count; i++) {
      int32_t key = WrapAdd32(key0, WrapMul32(i, step));
      ASSERT_EQ(w[i], key == 0 ? 0 : int32_t(int64_t(1 << 29) / key))
          << key0 << " + " << i << " x " << step;
    }
  };
  const int32_t keys[] = {1,         -1,
                          2,         3,
                          7,         127,
                          128,       129,
                          400,       (1 << 29) - 1,
                          1 << 29,   (1 << 29) + 1,
                          1 << 30,   INT32_MAX,
                          INT32_MIN, INT32_MIN + 1,
                          -400,      0};
  for (int32_t key : keys) expect(key, 0, 1);
  expect(INT32_MAX - 40, 3, kPerspChunk);  // wraps to negative keys
  expect(-31, 2, kPerspChunk);             // through 0
  std::mt19937 rng(9);
  for (int32_t round = 0; round < 20000; round++)
    expect(int32_t(rng()), int32_t(rng()) >> int32_t(rng() % 32), 1 + int32_t(rng() % kPerspChunk));
}

// A quad tilted from view depth 256 on the left to 512 on the right, texels 0-31 across it:
// each pixel of the middle row shows the column that the perspective projection puts there,
// within one texel; bank 1's affine mapping is off by several.
TEST(PerspCorrectFillers, TiltedQuadMapsByPerspective) {
  const int32_t width = 128, height = 64;
  RenderTarget target(width, height);
  SetUpClientCamera(width, height);
  int32_t texture = AddStripes(32, 8);
  double k = std::cos(2.0943952 / 2) / std::sin(2.0943952 / 2) * 2.0 * 64;  // h x aspect x halfW
  const double z0 = 256, z1 = 512, x0 = (8 - 64) * z0 / k, x1 = (120 - 64) * z1 / k;
  MeshBuilder quad;
  quad.Vertex(float(x0), -300, float(z0 - 400));
  quad.Vertex(float(x0), 300, float(z0 - 400));
  quad.Vertex(float(x1), 300, float(z1 - 400));
  quad.Vertex(float(x1), -300, float(z1 - 400));
  quad.Quad(0, 1, 2, 3, 0, 0);
  MapByPosition(quad);
  LoadIdentity();
  quad.Submit(texture);
  DrawBatches(kReplace);
  std::vector<int32_t> perspective(width, -1), affine(width, -1);
  for (int32_t x = 0; x < width; x++)
    if (target.Colour(x, 32) != 0) perspective[size_t(x)] = target.Pixel(x, 32)[0] / 8;
  BeginRenderFrame(kClearAll);
  LoadIdentity();
  quad.Submit(texture);
  DrawBatches(kAffineReplace);
  for (int32_t x = 0; x < width; x++)
    if (target.Colour(x, 32) != 0) affine[size_t(x)] = target.Pixel(x, 32)[0] / 8;

  int32_t checked = 0, differing = 0;
  for (int32_t x = 12; x < 117; x++) {
    double sx = x + 0.5 - 64;
    double t = (k * x0 - sx * z0) / (sx * (z1 - z0) - k * (x1 - x0));
    int32_t want = int32_t(std::floor(t * 31));
    ASSERT_NE(perspective[size_t(x)], -1) << x;
    EXPECT_NEAR(perspective[size_t(x)], want, 1) << "column at pixel " << x;
    checked++;
    differing += std::abs(affine[size_t(x)] - want) >= 3;
  }
  EXPECT_EQ(checked, 105);
  EXPECT_GT(differing, 40);
}

// Every bank-2 filler skips a key of 0, with or without the depth bit, where an affine filler
// without it draws; a key of INT32_MIN (a vertex at the eye) gives w = 0, texel (0, 0).
TEST(PerspCorrectFillers, KeyZeroIsNeverDrawn) {
  RenderTarget target(8, 8);
  int32_t texture = AddStripes(8, 8);
  PutPoolVertex(0, 0, 0, 1, 0);
  PutPoolVertex(1, 0, 6, 1, 0);
  PutPoolVertex(2, 6, 0, 1, 0);
  MeshTriangle t = PoolTriangle(0, 1, 2);
  for (MeshCorner& c : t.corner) c.u = c.v = 0.9f;
  g_raster.batchTexture = texture;
  for (int32_t mode : {kReplace, kReplaceDepth, kReplace + 64 * kGroupAlphaDodge + 2}) {
    g_triangleFillerTable[size_t(mode)](&t);
    EXPECT_EQ(target.Colour(1, 1), 0u) << FillerName(mode);
  }
  g_triangleFillerTable[0](&t);
  EXPECT_NE(target.Colour(1, 1), 0u);

  target.Fill(0);
  for (int32_t i = 0; i < 3; i++) g_raster.vertexPool[i].depth = INT32_MIN;
  g_triangleFillerTable[kReplaceDepth](&t);  // fails the test against the cleared INT32_MIN
  EXPECT_EQ(target.Colour(1, 1), 0u);
  g_triangleFillerTable[kReplace](&t);
  EXPECT_EQ(target.Colour(1, 1), 0xC80000u);  // texel (0, 0): red 200, green 0, blue 0
  EXPECT_TRUE(target.SlackIntact());
}

// One mesh, textured by u and v: a quad of 200 x 300 world units facing the eye.
struct Instanced {
  MeshBuilder mesh;
  Instanced() {
    mesh.Vertex(-100, -150, 0);
    mesh.Vertex(-100, 150, 0);
    mesh.Vertex(100, 150, 0);
    mesh.Vertex(100, -150, 0);
    mesh.Quad(0, 1, 2, 3, 0, 0);
    MapByPosition(mesh);
  }
  // Instance 0 near and left (view depth 250), instance 1 far and right (500); both share the
  // triangle array.
  void Submit(int32_t instance, int32_t texture) const {
    LoadIdentity();
    if (instance == 0)
      TranslateCurrent(-100, 0, -150);
    else
      TranslateCurrent(160, 10, 100);
    mesh.Submit(texture);
  }
};

std::vector<uint8_t> DrawInstances(RenderTarget& target, const Instanced& m,
                                   std::initializer_list<int32_t> instances, int32_t texture,
                                   int32_t mode) {
  target.Fill(0);
  BeginRenderFrame(kClearDepth);
  for (int32_t i : instances) m.Submit(i, texture);
  DrawBatches(mode);
  return std::vector<uint8_t>(target.memory.begin(), target.memory.end() - RenderTarget::kSlack);
}

// The same mesh submitted twice in a frame, with different vertex bases, draws each instance
// with its own 1 / z: both look as they do alone. The client's triangles are never written.
TEST(PerspCorrectFillers, InstancesOfOneMeshKeepTheirOwnCoordinates) {
  RenderTarget target(96, 64);
  SetUpClientCamera(96, 64);
  int32_t texture = AddStripes(32, 8);
  Instanced m;
  std::vector<MeshTriangle> before = m.mesh.triangles;
  std::vector<uint8_t> near = DrawInstances(target, m, {0}, texture, kReplaceDepth);
  std::vector<uint8_t> far = DrawInstances(target, m, {1}, texture, kReplaceDepth);
  std::vector<uint8_t> both = DrawInstances(target, m, {0, 1}, texture, kReplaceDepth);
  int32_t nearPixels = 0, farPixels = 0;
  for (size_t p = 0; p < near.size(); p += 3) {
    bool inNear = near[p] || near[p + 1] || near[p + 2], inFar = far[p] || far[p + 1] || far[p + 2];
    ASSERT_FALSE(inNear && inFar) << "the instances overlap at pixel " << p / 3;
    const std::vector<uint8_t>& alone = inFar ? far : near;
    ASSERT_EQ(memcmp(&both[p], &alone[p], 3), 0) << "pixel " << p / 3;
    nearPixels += inNear, farPixels += inFar;
  }
  EXPECT_GT(nearPixels, 500);
  EXPECT_GT(farPixels, 100);
  EXPECT_EQ(memcmp(before.data(), m.mesh.triangles.data(), before.size() * sizeof(MeshTriangle)),
            0);
}

// A bank-1 draw after a bank-2 draw of the same triangles gives the pixels it gives alone.
TEST(PerspCorrectFillers, LaterAffineDrawsAreUnaffected) {
  RenderTarget target(96, 64);
  SetUpClientCamera(96, 64);
  int32_t texture = AddStripes(32, 8);
  Instanced m;
  std::vector<uint8_t> alone = DrawInstances(target, m, {0, 1}, texture, kAffineReplace);
  DrawInstances(target, m, {0, 1}, texture, kReplace + 64 * kGroupAlphaBlend + 4);
  EXPECT_EQ(DrawInstances(target, m, {0, 1}, texture, kAffineReplace), alone);
}

// A disabled batch is not read at all (texture index 999, no triangle array), and an enabled
// batch with an unknown texture index draws with its colour.
TEST(PerspCorrectFillers, DisabledBatchesAndUnknownTextures) {
  RenderTarget target(96, 64);
  SetUpClientCamera(96, 64);
  int32_t texture = AddStripes(32, 8);
  Instanced m;
  std::vector<uint8_t> want = DrawInstances(target, m, {0}, texture, kReplaceDepth);
  MeshBatch batches[2] = {m.mesh.Batch(texture), m.mesh.Batch(999, 0xFF445566u)};
  batches[1].enabled = 0;
  batches[1].triangles = nullptr;
  batches[1].triangleCount = 100;
  for (int32_t mode : {kReplaceDepth, kReplace + 64 * kGroupAlphaDodge + 7}) {
    target.Fill(0);
    BeginRenderFrame(kClearDepth);
    LoadIdentity();
    TranslateCurrent(-100, 0, -150);
    SubmitMesh(m.mesh.vertices.data(), 4, batches, 2);
    DrawBatches(mode);
    if (mode == kReplaceDepth) {
      EXPECT_TRUE(std::equal(want.begin(), want.end(), target.memory.begin())) << mode;
    }
    EXPECT_TRUE(target.SlackIntact());
  }
  BeginRenderFrame(kClearDepth);
  LoadIdentity();
  m.mesh.Submit(999, 0xFF445566u);
  DrawBatches(kReplace);
  EXPECT_EQ(target.Colour(48, 32), 0x445566u);
}

}  // namespace
