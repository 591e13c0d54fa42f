// The render target, frame clear, viewport, mesh submission, batch drawing, matrices and the
// texture table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "image/convert.h"
#include "image/surface.h"
#include "render3d/matrix.h"
#include "render3d/render3d.h"
#include "render3d/texture.h"
#include "tests/support/mesh_builder.h"

namespace {

struct ClearCase {
  int32_t mode;
  bool pixelsAll, depthAll, pixelsInside, depthInside;
};

TEST(RenderFrame, ClearModes) {
  // By this table, modes 0 to 2 clear the whole target's pixels, depth or both. Modes 3 to 5 clear
  // the same within the viewport only. Modes 6 and -1 clear nothing.
  const ClearCase cases[] = {
      {0, true, true, true, true},     {1, true, false, true, false},
      {2, false, true, false, true},   {3, false, false, true, true},
      {4, false, false, true, false},  {5, false, false, false, true},
      {6, false, false, false, false}, {-1, false, false, false, false},
  };
  for (const ClearCase& c : cases) {
    RenderTarget target(6, 4);
    SetRenderViewport(1, 1, 3, 2);
    target.Fill(0x55);
    // Depth 7 is distinct from the cleared value INT32_MIN, so an untouched entry shows.
    for (int32_t i = 0; i < 24; i++) g_raster.depthBuffer[i] = 7;
    // Nonzero counts prove that BeginRenderFrame empties the vertex pool and batch list for every
    // mode, including 6 and -1, which clear no pixels.
    g_raster.vertexCount = 5;
    g_raster.batchCount = 2;
    BeginRenderFrame(c.mode);
    EXPECT_EQ(g_raster.vertexCount, 0) << c.mode;
    EXPECT_EQ(g_raster.batchCount, 0) << c.mode;
    for (int32_t y = 0; y < 4; y++)
      for (int32_t x = 0; x < 6; x++) {
        bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
        bool pixelCleared = c.pixelsAll || (inside && c.pixelsInside);
        bool depthCleared = c.depthAll || (inside && c.depthInside);
        // Fill(0x55) reads back as 0x555555 from Colour, and a cleared pixel reads 0.
        EXPECT_EQ(target.Colour(x, y), pixelCleared ? 0u : 0x555555u) << c.mode << " " << x << y;
        EXPECT_EQ(target.Depth(x, y), depthCleared ? INT32_MIN : 7) << c.mode << " " << x << y;
      }
    // The bytes beyond the target's pixels must stay untouched by every clear.
    EXPECT_TRUE(target.SlackIntact());
  }
}

// The rectangle is (left, top, left + width, top + height), clamped to the 200 x 100 target. For
// example, -5 + 20 gives right 15 with left clamped to 0, and 150 + 100 clamps to 200. A negative
// width gives right = left, an empty rectangle. INT32_MAX - 1 + 100 must not wrap below the
// target, so left and right both end at 200.
TEST(RenderFrame, ViewportBoundsClampToTheTarget) {
  RenderTarget target(200, 100);
  struct Case {
    int32_t x, y, width, height;
    RenderRect want;
  } cases[] = {
      {10, 20, 100, 50, {10, 20, 110, 70}},
      {-5, -6, 20, 30, {0, 0, 15, 24}},
      {150, 90, 100, 50, {150, 90, 200, 100}},
      {5, 5, -3, 4, {5, 5, 5, 9}},
      {INT32_MAX - 1, 0, 100, 10, {200, 0, 200, 10}},
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SetRenderViewport(c.x, c.y, c.width, c.height);
    // Taken once: each SetRenderViewport call rewrites the same rectangle in place.
    const RenderRect& r = g_raster.viewportRect;
    EXPECT_EQ(std::make_tuple(r.left, r.top, r.right, r.bottom),
              std::make_tuple(c.want.left, c.want.top, c.want.right, c.want.bottom))
        << c.x << "," << c.y << " " << c.width << "x" << c.height;
  }
}

// Without a target or its blocks the renderer stays inactive: nothing is submitted or drawn.
TEST(RenderFrame, UnusableTargetLeavesTheRendererInactive) {
  // ResetRenderer clears any target left by earlier tests, so `active` reflects only the calls
  // below.
  ResetRenderer();
  uint8_t pixel[4] = {1, 2, 3, 4};
  // A null pixel buffer, a zero width and a 65536 x 65536 target are each refused with 0 and
  // allocate no depth buffer.
  EXPECT_EQ(InitRenderer(nullptr, 4, 4), 0);
  EXPECT_EQ(InitRenderer(pixel, 0, 1), 0);
  EXPECT_EQ(InitRenderer(pixel, 65536, 65536), 0);
  EXPECT_EQ(g_raster.active, 0);
  EXPECT_EQ(g_raster.depthBuffer, nullptr);
  MeshBuilder mesh;
  mesh.Vertex(0, 0, 1);
  mesh.Vertex(0, 1, 1);
  mesh.Vertex(1, 0, 1);
  mesh.Triangle(0, 1, 2);
  mesh.Submit();
  BeginRenderFrame(kClearAll);
  DrawBatches(1);
  EXPECT_EQ(g_raster.vertexCount, 0);
  // The four caller bytes are unchanged: neither the clear nor the draw wrote to them.
  EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  ShutdownRenderer();  // twice is fine
  ShutdownRenderer();
  // Leaves the renderer reset for later tests.
  ResetRenderer();
}

// 10 + 4 + 4 vertices give 18 in the pool, with batch bases 0, 10 and 14. The same mesh submitted
// twice gets two separate bases.
TEST(Submission, VertexBasesAndOverflow) {
  RenderTarget target(8, 8);
  MeshBuilder ten, four;
  for (int32_t i = 0; i < 10; i++) ten.Vertex(float(i), 0, 0);
  ten.Triangle(0, 1, 2);
  for (int32_t i = 0; i < 4; i++) four.Vertex(100.0f + float(i), 5, 0, 0, 0, 3);
  four.Triangle(0, 1, 2);
  LoadIdentity();
  ten.Submit();
  TranslateCurrent(0, 0, 2);
  four.Submit();
  four.Submit();
  EXPECT_EQ(g_raster.vertexCount, 18);
  ASSERT_EQ(g_raster.batchCount, 3);
  EXPECT_EQ(g_raster.batches[0].vertexBase, 0);
  EXPECT_EQ(g_raster.batches[1].vertexBase, 10);
  EXPECT_EQ(g_raster.batches[2].vertexBase, 14);
  // The batch keeps the caller's triangle array pointer rather than a copy.
  EXPECT_EQ(g_raster.batches[2].triangles, four.triangles.data());
  // Pool slot 10 is the first vertex of the first `four` submission. Its z of 0 moved by the
  // translation of 2, w became 1, and its normal (0, 0, 3) was normalised to (0, 0, 1).
  const RasterVertex& v = g_raster.vertexPool[10];
  EXPECT_EQ(std::vector<float>(v.position, v.position + 4), (std::vector<float>{100, 5, 2, 1}));
  EXPECT_EQ(std::vector<float>(v.normal, v.normal + 3), (std::vector<float>{0, 0, 1}));

  // The counts come from mesh data: a mesh that would not fit is refused whole.
  std::vector<MeshVertex> many(kVertexPoolSize - 18 + 1);
  MeshBatch batch = four.Batch();
  SubmitMesh(many.data(), int32_t(many.size()), &batch, 1);
  // One batch more than the list still holds.
  std::vector<MeshBatch> batches(kBatchListSize - 3 + 1, batch);
  SubmitMesh(many.data(), 1, batches.data(), int32_t(batches.size()));
  // A negative vertex count is refused like an overflow.
  SubmitMesh(many.data(), -1, &batch, 1);
  EXPECT_EQ(g_raster.vertexCount, 18);
  EXPECT_EQ(g_raster.batchCount, 3);
  // Exactly filling both the pool and the list is accepted.
  SubmitMesh(many.data(), kVertexPoolSize - 18, batches.data(), kBatchListSize - 3);
  EXPECT_EQ(g_raster.vertexCount, kVertexPoolSize);
  EXPECT_EQ(g_raster.batchCount, kBatchListSize);
}

// Bank 0 puts position (0, 0) at half the viewport's size; a triangle of a second mesh draws
// through its batch's vertex base.
TEST(DrawBatches, RebasedTrianglesDisabledBatchesAndTheBias) {
  // On an 8 x 8 target, (0, 0) maps to pixel (4, 4). The first triangle covers pixel (0, 0), and
  // the second, with corners at (3, 3), (3, 5) and (5, 3), covers (3, 3) but not (5, 5).
  RenderTarget target(8, 8);
  MeshBuilder first, second;
  first.Vertex(-4, -4, 1);
  first.Vertex(-4, -3, 1);
  first.Vertex(-3, -4, 1);
  first.Triangle(0, 1, 2);
  second.Vertex(50, 50, 1);  // unused, so index 1 is pool slot 4
  second.Vertex(-1, -1, 1);
  second.Vertex(-1, 1, 1);
  second.Vertex(1, -1, 1);
  second.Triangle(1, 2, 3);
  MeshBatch batches[3] = {first.Batch(-1, 0xFF0000FFu)};
  // The renderer stores its own batch records. Reusing `batches` for the second submission leaves
  // this first batch blue at (0, 0).
  SubmitMesh(first.vertices.data(), 3, batches, 1);
  batches[0] = second.Batch(-1, 0xFF00FF00u);
  batches[0].depthBiasFlag = 1;
  batches[1] = second.Batch(-1, 0xFFFF0000u);
  batches[1].enabled = 0;
  batches[1].depthBiasFlag = 2;
  SubmitMesh(second.vertices.data(), 4, batches, 2);
  DrawBatches(0);
  EXPECT_EQ(target.Colour(0, 0), 0x0000FFu);
  EXPECT_EQ(target.Colour(3, 3), 0x00FF00u);
  EXPECT_EQ(target.Colour(5, 5), 0u);
  // The disabled batch touched neither the solid colour nor the bias.
  EXPECT_EQ(g_textureTable.solidColor, 0xFF00FF00u);
  EXPECT_EQ(g_raster.depthBias, 4.0e-6f);

  // The second submission's batches are records 1 and 2. Enabling record 2 draws red after green
  // over the same triangle.
  g_raster.batches[2].enabled = 1;
  DrawBatches(0);
  EXPECT_EQ(target.Colour(3, 3), 0xFF0000u);
  EXPECT_EQ(g_raster.depthBias, 0.0f);  // flag 2 is no bias
}

// Indices, texture indices and modes come from mesh data and callers: out-of-range ones draw
// nothing or draw with the batch's colour instead of reading outside the pool or the table.
TEST(DrawBatches, RefusesWhatTheTablesDoNotHold) {
  // Triangle (0, 1, 3) names a vertex past the three given, and (0, -1, 2) a negative one. Only
  // (0, 1, 2) may draw, and texture index 999 falls back to the batch colour.
  RenderTarget target(8, 8);
  MeshBuilder mesh;
  mesh.Vertex(-4, -4, 1);
  mesh.Vertex(-4, 4, 1);
  mesh.Vertex(4, -4, 1);
  mesh.Triangle(0, 1, 2);
  mesh.Triangle(0, 1, 3);
  mesh.Triangle(0, -1, 2);
  mesh.Submit(999, 0xFF102030u);
  DrawBatches(0);
  EXPECT_EQ(target.Colour(0, 0), 0x102030u);

  target.Fill(0);
  // Modes below 0 or at kRenderModeCount and above draw nothing.
  for (int32_t mode : {-1, int32_t(kRenderModeCount), INT32_MAX}) DrawBatches(mode);
  EXPECT_EQ(target.Colour(0, 0), 0u);

  MeshBatch noTriangles = mesh.Batch();
  noTriangles.triangles = nullptr;
  // Clears pixels and empties the pool, so pixel (0, 0) stays 0 only if a batch with no triangle
  // array is skipped.
  BeginRenderFrame(kClearAll);
  SubmitMesh(mesh.vertices.data(), 3, &noTriangles, 1);
  DrawBatches(0);
  EXPECT_EQ(target.Colour(0, 0), 0u);
  EXPECT_TRUE(target.SlackIntact());
}

// Only x, y and z of the transformed point are compared; w is not checked.
void ExpectPoint(const float in[3], std::vector<float> want, const char* what) {
  float out[4];
  TransformPoint(out, in);
  for (int32_t j = 0; j < 3; j++) EXPECT_NEAR(out[j], want[size_t(j)], 1e-6) << what << " " << j;
}

// Translations sit in row 3 and points are multiplied as rows. A later ScaleCurrent therefore
// scales the point before the earlier translation: (1, 0, 0) becomes (2, 0, 0), then (3, 2, 3).
TEST(Matrices, WorkedCases) {
  ResetTransformState();
  const float x1[3] = {1, 0, 0}, y1[3] = {0, 1, 0}, z1[3] = {0, 0, 1};
  LoadIdentity();
  TranslateCurrent(1, 2, 3);
  Matrix4 m;
  GetCurrentMatrix(&m);
  EXPECT_EQ(std::vector<float>(m.m[3], m.m[3] + 4), (std::vector<float>{1, 2, 3, 1}));
  ScaleCurrent(2, 2, 2);
  GetCurrentMatrix(&m);
  EXPECT_EQ(std::vector<float>(m.m[3], m.m[3] + 4), (std::vector<float>{1, 2, 3, 1}));
  ExpectPoint(x1, {3, 2, 3}, "translate then scale");

  LoadIdentity();
  RotateX(float(M_PI / 2));
  ExpectPoint(y1, {0, 0, -1}, "rotate x");
  ExpectPoint(z1, {0, 1, 0}, "rotate x");
  LoadIdentity();
  RotateY(float(M_PI / 2));
  ExpectPoint(x1, {0, 0, 1}, "rotate y");
  ExpectPoint(z1, {-1, 0, 0}, "rotate y");

  // The client's order: translate, scale, rotate Y, rotate X acts as X, then Y, then S, then T.
  LoadIdentity();
  TranslateCurrent(10, 0, 0);
  ScaleCurrent(2, 2, 2);
  RotateY(float(M_PI / 2));
  RotateX(float(M_PI / 2));
  // The y axis goes to -z under X, to +x under Y, to (2, 0, 0) under S, and to (12, 0, 0) under T.
  ExpectPoint(y1, {12, 0, 0}, "client order");
  LoadIdentity();
  TranslateCurrent(0, 0, 5);
  // A zero z scale flattens (10, 10, 10) to (2, 2, 0), and the translation then puts z at 5.
  ScaleCurrent(0.2f, 0.2f, 0);
  const float p[3] = {10, 10, 10};
  ExpectPoint(p, {2, 2, 5}, "flattened before the translation");

  Matrix4 view;
  const float eye[4] = {0, 0, -400, 0}, target[4] = {0, 0, 1, 0}, up[4] = {0, 1, 0, 0};
  // Looking from (0, 0, -400) along +z with y up needs no rotation, so only the translation (0, 0,
  // 400) brings the eye to the origin.
  LookAtMatrix(&view, eye, target, up);
  const Matrix4 expectedView = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 400, 1}}};
  for (int32_t i = 0; i < 4; i++)
    for (int32_t j = 0; j < 4; j++) EXPECT_EQ(view.m[i][j], expectedView.m[i][j]) << i << j;

  Matrix4 projection;
  // With a field of 2.0943952 (120 degrees), m[1][1] is cot(60 degrees) = 0.57735, and aspect 2
  // doubles it for m[0][0]. m[2][3] = 1 copies z into w.
  PerspectiveMatrix(&projection, 0, 1000, 2.0943952f, 2.0f);
  EXPECT_NEAR(projection.m[1][1], 0.57735f, 1e-5);
  EXPECT_NEAR(projection.m[0][0], 2 * 0.57735f, 1e-5);
  EXPECT_EQ(projection.m[2][2], 1.0f);
  EXPECT_EQ(projection.m[2][3], 1.0f);
  EXPECT_EQ(projection.m[3][2], 0.0f);
  EXPECT_EQ(projection.m[3][3], 1.0f);
  // PerspectiveMatrix also leaves its result as the current matrix.
  GetCurrentMatrix(&m);
  EXPECT_EQ(memcmp(&m, &projection, sizeof m), 0);

  SetTransform(kSlotView, view);
  Matrix4 before = g_transforms.slots[kSlotProjection];
  // Slots 3 and -1 are ignored and leave the stored matrices unchanged.
  SetTransform(3, view);
  SetTransform(-1, view);
  EXPECT_EQ(memcmp(&g_transforms.slots[kSlotProjection], &before, sizeof before), 0);
  EXPECT_EQ(memcmp(&g_transforms.slots[kSlotView], &view, sizeof view), 0);

  float n[3] = {3, 0, 4};
  // (3, 0, 4) has length 5, giving exactly (0.6, 0, 0.8).
  Vec3Normalize(n);
  EXPECT_EQ(std::vector<float>(n, n + 3), (std::vector<float>{0.6f, 0, 0.8f}));
  ResetTransformState();
}

// Lets unique_ptr release surfaces through FreeSurface.
struct SurfaceFree {
  void operator()(Surface* s) const { FreeSurface(s); }
};
using Owned = std::unique_ptr<Surface, SurfaceFree>;

// A 24-bit picture whose pixel (x, y) is (x + 1, y + 1, 7): its place on the canvas shows.
Owned NumberedPicture(int32_t width, int32_t height) {
  Owned s(CreateSurface(Bgr24, width, height));
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++) {
      // Rows are indexed as tightly packed, 3 bytes per pixel, with blue first.
      uint8_t* p = s->pixels + (size_t(y) * width + x) * 3;
      p[0] = uint8_t(x + 1), p[1] = uint8_t(y + 1), p[2] = 7;
    }
  return s;
}

// Each side is padded to a power of two of at least 8. The picture sits half the spare texels in,
// rounded up: 5 in 8 leaves 3, so 2, and 20 in 32 leaves 12, so 6.
TEST(Textures, PaddingPlacesThePictureCentred) {
  ResetTextureTable();
  struct Case {
    int32_t width, height, paddedW, paddedH, left, top;
  } cases[] = {
      {5, 5, 8, 8, 2, 2},
      {1, 1, 8, 8, 4, 4},
      {2048, 3, 2048, 8, 0, 3},
      {100, 20, 128, 32, 14, 6},
  };
  for (const Case& c : cases) {
    Owned picture = NumberedPicture(c.width, c.height);
    int32_t index = AddTexture(picture.get());
    ASSERT_GE(index, 0);
    TextureEntry e;
    GetTexture(&e, index);
    EXPECT_EQ(std::make_tuple(e.inUse, e.width, e.height, e.columnMask, e.rowMask),
              std::make_tuple(1, c.paddedW, c.paddedH, c.paddedW - 1, c.paddedH - 1));
    EXPECT_EQ(1 << e.log2Width, c.paddedW);
    for (int32_t y = 0; y < c.paddedH; y++)
      for (int32_t x = 0; x < c.paddedW; x++) {
        int32_t px = x - c.left, py = y - c.top;
        bool inside = px >= 0 && px < c.width && py >= 0 && py < c.height;
        // Pixel bytes (x + 1, y + 1, 7) become an opaque texel with red 7. Blue is masked because
        // x + 1 wraps at 256 in the 2048-wide case.
        uint32_t want = inside ? 0xFF070000u | uint32_t(py + 1) << 8 | uint32_t((px + 1) & 0xFF)
                               : uint32_t(kPaddingTexel);
        ASSERT_EQ(e.texels[y * c.paddedW + x], want)
            << c.width << "x" << c.height << " " << x << "," << y;
      }
  }
  EXPECT_EQ(g_textureTable.count, 4);
  FreeAllTextures();
  // A second FreeAllTextures call is harmless and leaves the count at 0.
  FreeAllTextures();
  EXPECT_EQ(g_textureTable.count, 0);
  EXPECT_EQ(GetTextureTable(), nullptr);
}

TEST(Textures, PowerOfTwoPicturesStoredAsTheyAreAndRefusals) {
  ResetTextureTable();
  Owned full(CreateSurface(Bgra32, 256, 256));
  for (int32_t i = 0; i < 256 * 256 * 4; i++) full->pixels[i] = uint8_t(i * 7);
  EXPECT_EQ(AddTexture(full.get()), 0);
  TextureEntry e;
  GetTexture(&e, 0);
  EXPECT_EQ(std::make_tuple(e.inUse, e.height, e.width, e.rowMask, e.columnMask, e.log2Width),
            std::make_tuple(1, 256, 256, 255, 255, 8));
  EXPECT_EQ(memcmp(e.texels, full->pixels, 256 * 256 * 4), 0);
  EXPECT_NE(e.texels, reinterpret_cast<uint32_t*>(full->pixels));

  // 2049 wide and 4096 tall exceed the limits and are refused, as are null and a part-set surface.
  Owned wide(CreateSurface(Bgra32, 2049, 1)), tall(CreateSurface(Indexed8, 1, 4096));
  EXPECT_EQ(AddTexture(wide.get()), -1);
  EXPECT_EQ(AddTexture(tall.get()), -1);
  EXPECT_EQ(AddTexture(nullptr), -1);
  Surface container = *full;
  container.type = KindPartSet;
  EXPECT_EQ(AddTexture(&container), -1);
  // Refused surfaces take no slot.
  EXPECT_EQ(g_textureTable.count, 1);  // the next texture takes index 1

  // The solid record: masks and shift 0, one texel holding the colour.
  SetSolidColor(0xFF336699u);
  GetTexture(&e, kSolidTextureIndex);
  EXPECT_EQ(std::make_tuple(e.inUse, e.height, e.width, e.rowMask, e.columnMask, e.log2Width),
            std::make_tuple(0, 0, 0, 0, 0, 0));
  EXPECT_EQ(e.texels[0], 0xFF336699u);
  // Index 5 holds no texture, so GetTexture returns the solid record, whose texels point at
  // solidColor.
  EXPECT_EQ(GetTexture(&e, 5)->texels, &g_textureTable.solidColor);
  ResetTextureTable();
}

}  // namespace
