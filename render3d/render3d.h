// The software 3D renderer's front end: the render target and its work buffers, mesh
// submission, the draw dispatcher by render mode, and the records that travel from the client
// through the renderer.
//
// A frame: BeginRenderFrame clears and empties the vertex pool and batch list, SubmitMesh
// appends vertices (transformed by the current matrix, render3d/matrix.h) and batches, and
// DrawBatches runs the render mode's vertex setup over the whole pool and its span filler over
// every triangle of every enabled batch.
#pragma once

#include <cstdint>

#include "render3d/render_mode.h"

// The input vertex of a mesh, as the mesh data stores it.
struct MeshVertex {
  float position[3];
  uint32_t unused0;
  float normal[3];
  uint32_t unused1[2];
};
static_assert(sizeof(MeshVertex) == 36);

struct MeshCorner {
  float u, v;       // 0 to 1; read by the perspective-correct bank only
  float su, sv;     // in texels; read by banks 0 and 1
  uint32_t colour;  // bytes blue, green, red, alpha
};

struct MeshTriangle {
  uint32_t unused0;
  int32_t index[3];  // into the batch's vertices; the pool index is vertex base + index
  uint32_t unused1;
  MeshCorner corner[3];
  uint8_t unused2[20];
};
static_assert(sizeof(MeshTriangle) == 100);

struct MeshBatch {
  int32_t enabled;  // 0: skipped
  const MeshTriangle* triangles;
  int32_t triangleCount;
  int32_t depthBiasFlag;  // exactly 1: draw with the depth bias
  int32_t vertexBase;     // set by SubmitMesh
  int32_t textureIndex;   // -1: the solid-colour texture
  uint32_t colour;        // the solid colour, bytes blue, green, red, alpha
};

// One vertex of the pool. Screen positions are 18.14 fixed point (pixel x 16384); the depth key
// is z x 16384 in bank 0, 1 / z x 16384 in bank 1 and 1 / z x 2^29 in bank 2; a greater key is
// nearer.
struct RasterVertex {
  float position[4];   // after the model transform, written by SubmitMesh
  float projected[4];  // after the vertex setup; x and y in target pixels
  float normal[3];     // unit normal after the model transform
  int32_t screenY;
  int32_t screenX;
  int32_t depth;
  // Set per triangle in the triangle setup's own copies: 18.14 texels in banks 0 and 1, the
  // texel coordinate over z times 2^22 in bank 2.
  int32_t u;
  int32_t v;
  uint32_t colour;  // the setup's light intensity; in the triangle setup's copies the lit colour
  int32_t reserved;
  int32_t inside;  // 1 when the vertex is known to lie inside the viewport
};

// One end of one row of the triangle being drawn.
struct ScanEdge {
  int32_t x;
  int32_t depth;
  int32_t u;
  int32_t v;
  uint16_t colour[4];  // blue, green, red, alpha in 8.8 fixed point
};

struct RenderRect {
  int32_t left, top, right, bottom;  // right and bottom exclusive
};

enum : int32_t {
  kVertexPoolSize = 65536,
  kBatchListSize = 256,
  kRasterBytesPerPixel = 3,
  kClearedDepth = INT32_MIN,  // the farthest key
};

enum ClearMode : uint32_t {
  kClearAll = 0,
  kClearPixels = 1,
  kClearDepth = 2,
  kClearViewportAll = 3,
  kClearViewportPixels = 4,
  kClearViewportDepth = 5,
};

// The renderer's target and work state, from InitRenderer to ShutdownRenderer.
struct RasterState {
  int32_t active;  // 1 once InitRenderer has its target and every block; 0: nothing is drawn
  RenderRect viewportRect;
  int32_t rasterBytesPerPixel;
  int32_t rasterWidth;  // also the row pitch in pixels
  int32_t rasterHeight;
  uint8_t* rasterPixels;  // the caller's: blue, green, red, rows top-down without gaps
  RasterVertex* vertexPool;
  int32_t vertexCount;
  MeshBatch* batches;
  int32_t batchCount;
  int32_t* depthBuffer;  // one key per pixel, indexed as the pixels
  // 1 / projected z of every pool vertex, written by the bank-2 vertex setup and read by its
  // triangle setup, which divides each corner's texel coordinates by it. The setup never writes
  // the client's triangles, so instances sharing one triangle array keep their own values.
  float* reciprocalZ;
  float depthBias;       // of the batch being drawn
  int32_t batchTexture;  // texture index of the batch being drawn
  ScanEdge* leftEdges;   // one per target row
  ScanEdge* rightEdges;
};
extern RasterState g_raster;

// Frees the renderer's blocks and textures and restores the start values of its state and of
// the transform slots.
void ResetRenderer();
// The renderer's records and those of the layers below.
void ResetRenderLayer();

// Binds the 24-bit target and allocates the depth buffer, the edge tables, the vertex pool with
// its reciprocals and the batch list. Returns 1; 0 when the target is unusable or a block cannot be
// allocated, and then the renderer stays inactive and draws nothing until a later InitRenderer
// succeeds.
int32_t InitRenderer(uint8_t* pixels, int32_t width, int32_t height);
// Frees what InitRenderer allocated (never the caller's pixels); the renderer becomes inactive.
void ShutdownRenderer();
// Empties the vertex pool and batch list, then clears by ClearMode (any other value: nothing).
void BeginRenderFrame(int32_t clearMode);
// The clip rectangle of all drawing, clamped to the target.
void SetRenderViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void SubmitMesh(const MeshVertex* vertices, int32_t vertexCount, const MeshBatch* batches,
                int32_t batchCount);
void DrawBatches(int32_t mode);
