/*
 * Owns the global raster state and carries each frame from client meshes to the span fillers.
 * InitRenderer binds the caller's pixels and allocates every work block, and its success sets the
 * active flag that every later entry point checks first. SubmitMesh transforms vertices into the
 * shared pool and copies batches with their vertex base. DrawBatches runs one vertex setup over
 * that pool, then stores each enabled batch's texture, colour and depth bias in g_raster just
 * before filling its triangles.
 */
#include <cstdlib>
#include <cstring>

#include "image/fill.h"
#include "image/surface.h"
#include "render3d/arith.h"
#include "render3d/matrix.h"
#include "render3d/render3d.h"
#include "render3d/setup.h"
#include "render3d/texture.h"

RasterState g_raster;

namespace {

const float kBatchDepthBias = 4.0e-6f;

// Compares in 64 bits, so an x + width that overflows int32 is still clamped correctly.
int32_t Clamp64(int64_t value, int32_t low, int32_t high) {
  return value < low ? low : value > high ? high : int32_t(value);
}

// Nulls each pointer after freeing, so a repeated call, as from ShutdownRenderer and then a failed
// InitRenderer, never frees a block twice.
void FreeBlocks() {
  free(g_raster.depthBuffer);
  free(g_raster.leftEdges);
  free(g_raster.rightEdges);
  free(g_raster.vertexPool);
  free(g_raster.reciprocalZ);
  free(g_raster.batches);
  g_raster.depthBuffer = nullptr;
  g_raster.leftEdges = g_raster.rightEdges = nullptr;
  g_raster.vertexPool = nullptr;
  g_raster.reciprocalZ = nullptr;
  g_raster.batches = nullptr;
}

// Checks against this frame's filled count rather than the pool size, so indices into slots not
// written this frame are rejected.
bool IndexInPool(int32_t index) { return index >= 0 && index < g_raster.vertexCount; }

bool TriangleInPool(const MeshTriangle& t) {
  return IndexInPool(t.index[0]) && IndexInPool(t.index[1]) && IndexInPool(t.index[2]);
}

void DrawBatch(const MeshBatch& batch, TriangleFiller fill) {
  // A texture index the table does not hold draws with the batch's colour rather than reading
  // a texture record that does not exist.
  bool known = batch.textureIndex >= 0 && batch.textureIndex < g_textureTable.count;
  g_raster.batchTexture = known ? batch.textureIndex : kSolidTextureIndex;
  SetSolidColor(batch.colour);
  g_raster.depthBias = batch.depthBiasFlag == 1 ? kBatchDepthBias : 0.0f;
  // A batch with no triangle array still updates the texture, colour and bias state.
  if (!batch.triangles) return;
  for (int32_t i = 0; i < batch.triangleCount; i++) {
    const MeshTriangle* triangle = &batch.triangles[i];
    MeshTriangle rebased;
    // Rebasing works on a local copy, so the client's const triangle array is never written and
    // can be shared by several submissions.
    if (batch.vertexBase != 0) {
      rebased = *triangle;
      for (int32_t& index : rebased.index) index = WrapAdd32(index, batch.vertexBase);
      triangle = &rebased;
    }
    // Indices come from mesh data: one that misses the pool skips its triangle.
    if (!TriangleInPool(*triangle)) continue;
    fill(triangle);
  }
}

}  // namespace

const VertexSetup g_vertexSetupTable[kVertexSetupCount] = {
    ProjectVerticesOrtho,            // bank 0, unlit
    ProjectVerticesOrthoLit,         // bank 0, lit
    ProjectVerticesPerspective,      // bank 1, unlit
    ProjectVerticesPerspectiveLit,   // bank 1, lit
    ProjectVerticesPerspCorrect,     // bank 2, unlit
    ProjectVerticesPerspCorrectLit,  // bank 2, lit
};

void ResetRenderer() {
  FreeBlocks();
  g_raster = RasterState{};
  g_raster.rasterBytesPerPixel = kRasterBytesPerPixel;
  g_raster.batchTexture = kSolidTextureIndex;
  ResetTextureTable();
  ResetTransformState();
}

void ResetRenderLayer() {
  ResetRenderer();
  ResetImageLayer();
}

int32_t InitRenderer(uint8_t* pixels, int32_t width, int32_t height) {
  // Freeing the previous target's blocks first lets InitRenderer be called again without leaking
  // them.
  ShutdownRenderer();
  g_raster.rasterPixels = pixels;
  g_raster.rasterWidth = width;
  g_raster.rasterHeight = height;
  g_raster.rasterBytesPerPixel = kRasterBytesPerPixel;
  // An empty viewport: viewport clears touch nothing until SetRenderViewport is called.
  g_raster.viewportRect = RenderRect{0, 0, 0, 0};
  g_raster.vertexCount = g_raster.batchCount = 0;
  // The pixel-count bound keeps width * height, computed in int32 by BeginRenderFrame, from
  // overflowing.
  if (!pixels || width <= 0 || height <= 0 || int64_t(width) * height > INT32_MAX) return 0;
  g_raster.depthBuffer = static_cast<int32_t*>(malloc(size_t(width) * size_t(height) * 4));
  g_raster.leftEdges = static_cast<ScanEdge*>(malloc(sizeof(ScanEdge) * size_t(height)));
  g_raster.rightEdges = static_cast<ScanEdge*>(malloc(sizeof(ScanEdge) * size_t(height)));
  g_raster.vertexPool = static_cast<RasterVertex*>(malloc(sizeof(RasterVertex) * kVertexPoolSize));
  g_raster.reciprocalZ = static_cast<float*>(malloc(sizeof(float) * kVertexPoolSize));
  g_raster.batches = static_cast<MeshBatch*>(malloc(sizeof(MeshBatch) * kBatchListSize));
  // Any failed block frees all of them, so the renderer is never active with a partial set.
  if (!g_raster.depthBuffer || !g_raster.leftEdges || !g_raster.rightEdges ||
      !g_raster.vertexPool || !g_raster.reciprocalZ || !g_raster.batches) {
    FreeBlocks();
    return 0;
  }
  g_raster.active = 1;
  return 1;
}

void ShutdownRenderer() {
  FreeBlocks();
  g_raster.active = 0;
  g_raster.vertexCount = g_raster.batchCount = 0;
}

void BeginRenderFrame(int32_t clearMode) {
  if (!g_raster.active) return;
  g_raster.vertexCount = 0;
  g_raster.batchCount = 0;
  uint8_t* depth = reinterpret_cast<uint8_t*>(g_raster.depthBuffer);
  uint8_t* pixels = g_raster.rasterPixels;
  int32_t count = g_raster.rasterWidth * g_raster.rasterHeight, row = g_raster.rasterWidth;
  const RenderRect& r = g_raster.viewportRect;
  switch (uint32_t(clearMode)) {
    case kClearAll:
      // Every key becomes the farthest one, so any drawn depth is nearer.
      FillSpan32(depth, count, uint32_t(kClearedDepth));
      FillSpan24(pixels, count, 0);
      break;
    case kClearPixels:
      FillSpan24(pixels, count, 0);
      break;
    case kClearDepth:
      FillSpan32(depth, count, uint32_t(kClearedDepth));
      break;
    case kClearViewportAll:
      FillRect32(depth, r.left, r.top, r.right, r.bottom, row, uint32_t(kClearedDepth));
      FillRect24(pixels, r.left, r.top, r.right, r.bottom, row, 0);
      break;
    case kClearViewportPixels:
      FillRect24(pixels, r.left, r.top, r.right, r.bottom, row, 0);
      break;
    case kClearViewportDepth:
      FillRect32(depth, r.left, r.top, r.right, r.bottom, row, uint32_t(kClearedDepth));
      break;
    default:
      break;
  }
}

void SetRenderViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  // The edge walk and the fillers clip to the viewport and to nothing else, so it must lie
  // inside the target.
  RenderRect& r = g_raster.viewportRect;
  // With a 320-wide target, x = -10 and width = 50 give left 0 and right 40, while x = 400 gives
  // left 320 and right 320, an empty rectangle. Clamping right to at least left also makes a
  // negative width empty.
  r.left = Clamp64(x, 0, g_raster.rasterWidth);
  r.top = Clamp64(y, 0, g_raster.rasterHeight);
  r.right = Clamp64(int64_t(x) + width, r.left, g_raster.rasterWidth);
  r.bottom = Clamp64(int64_t(y) + height, r.top, g_raster.rasterHeight);
}

void SubmitMesh(const MeshVertex* vertices, int32_t vertexCount, const MeshBatch* batches,
                int32_t batchCount) {
  if (!g_raster.active || vertexCount < 0 || batchCount < 0) return;
  if ((vertexCount > 0 && !vertices) || (batchCount > 0 && !batches)) return;
  // The counts come from mesh data: a mesh that would overflow this frame's pool or batch list
  // is not submitted at all.
  if (vertexCount > kVertexPoolSize - g_raster.vertexCount ||
      batchCount > kBatchListSize - g_raster.batchCount)
    return;
  int32_t base = g_raster.vertexCount;
  for (int32_t i = 0; i < vertexCount; i++) {
    RasterVertex& v = g_raster.vertexPool[base + i];
    TransformPoint(v.position, vertices[i].position);
    TransformNormal(v.normal, vertices[i].normal);
    Vec3Normalize(v.normal);
  }
  for (int32_t j = 0; j < batchCount; j++) {
    MeshBatch& b = g_raster.batches[g_raster.batchCount + j];
    // Copies the batch, but only its triangle pointer, so the client's triangles must stay valid
    // until DrawBatches; any vertexBase the client set is replaced.
    b = batches[j];
    b.vertexBase = base;
  }
  g_raster.vertexCount += vertexCount;
  g_raster.batchCount += batchCount;
}

void DrawBatches(int32_t mode) {
  if (!g_raster.active || mode < 0 || mode >= kRenderModeCount) return;
  // The setup runs over every pooled vertex, including those of disabled batches, once per call
  // before any triangle is filled; a later call with another mode redoes it over the same pool.
  g_vertexSetupTable[VertexSetupIndex(mode)]();
  TriangleFiller fill = g_triangleFillerTable[mode];
  for (int32_t i = 0; i < g_raster.batchCount; i++)
    if (g_raster.batches[i].enabled != 0) DrawBatch(g_raster.batches[i], fill);
}
