/*
 * Builds test meshes into MeshBuilder's vectors and hands them to the renderer, and owns a pixel
 * buffer for the renderer to draw into. Vertex and Triangle append, and return an index or a
 * reference into the vector. Batch points into the triangle storage, so appending after taking a
 * batch may move that storage. RenderTarget resets and binds the renderer on construction and
 * resets it again on destruction. PutPoolVertex and PoolTriangle skip vertex setup by writing the
 * raster pool directly, and SetUpClientCamera loads the projection, view and world slots.
 */
#include "tests/support/mesh_builder.h"

#include "render3d/matrix.h"
#include "render3d/setup.h"

int32_t MeshBuilder::Vertex(float x, float y, float z, float nx, float ny, float nz) {
  MeshVertex v{};
  v.position[0] = x;
  v.position[1] = y;
  v.position[2] = z;
  v.normal[0] = nx;
  v.normal[1] = ny;
  v.normal[2] = nz;
  vertices.push_back(v);
  // Returns the new vertex's index, which is the value Triangle and Quad take.
  return int32_t(vertices.size()) - 1;
}

MeshTriangle& MeshBuilder::Triangle(int32_t a, int32_t b, int32_t c, uint32_t colour) {
  MeshTriangle t{};
  t.index[0] = a;
  t.index[1] = b;
  t.index[2] = c;
  for (MeshCorner& corner : t.corner) corner.colour = colour;
  triangles.push_back(t);
  // The reference stays valid only until the next push_back reallocates. Quad finishes with each
  // triangle before adding the next.
  return triangles.back();
}

void MeshBuilder::Quad(int32_t a, int32_t b, int32_t c, int32_t d, float su, float sv,
                       uint32_t colour) {
  MeshTriangle& first = Triangle(a, b, c, colour);
  // The first triangle gets a (0,0), b (su,0) and c (su,sv). The second gets a (0,0), c (su,sv)
  // and d (0,sv).
  first.corner[1].su = su;
  first.corner[2].su = su;
  first.corner[2].sv = sv;
  MeshTriangle& second = Triangle(a, c, d, colour);
  second.corner[1].su = su;
  second.corner[1].sv = sv;
  second.corner[2].sv = sv;
}

MeshBatch MeshBuilder::Batch(int32_t textureIndex, uint32_t colour, int32_t first,
                             int32_t count) const {
  MeshBatch b{};
  b.enabled = 1;
  b.triangles = triangles.data() + first;
  // A count of -1 takes every triangle from first on: with 10 triangles and first 4, that gives 6.
  b.triangleCount = count < 0 ? int32_t(triangles.size()) - first : count;
  b.textureIndex = textureIndex;
  b.colour = colour;
  return b;
}

void MeshBuilder::Submit(int32_t textureIndex, uint32_t colour) const {
  MeshBatch b = Batch(textureIndex, colour);
  SubmitMesh(vertices.data(), int32_t(vertices.size()), &b, 1);
}

RenderTarget::RenderTarget(int32_t w, int32_t h)
    : width(w), height(h), memory(size_t(w) * h * 3 + kSlack, kSentinel) {
  ResetRenderer();
  InitRenderer(memory.data(), w, h);
  SetRenderViewport(0, 0, w, h);
  BeginRenderFrame(kClearAll);
}

RenderTarget::~RenderTarget() { ResetRenderer(); }

uint32_t RenderTarget::Colour(int32_t x, int32_t y) {
  const uint8_t* p = Pixel(x, y);
  // Bytes are stored blue, green, red, so byte 0 lands in the low byte.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

void RenderTarget::Fill(uint8_t value) {
  // Only pixel bytes are filled; the slack keeps its sentinels.
  for (size_t i = 0; i < size_t(width) * height * 3; i++) memory[i] = value;
}

bool RenderTarget::SlackIntact() const {
  for (size_t i = size_t(width) * height * 3; i < memory.size(); i++)
    if (memory[i] != kSentinel) return false;
  return true;
}

void PutPoolVertex(int32_t i, float x, float y, int32_t inside, int32_t depth, float reciprocal) {
  RasterVertex& v = g_raster.vertexPool[i];
  v = RasterVertex{};
  v.projected[0] = x;
  v.projected[1] = y;
  // Screen coordinates are the projected ones scaled by kFixedOne and truncated toward zero.
  v.screenX = int32_t(x * float(kFixedOne));
  v.screenY = int32_t(y * float(kFixedOne));
  v.depth = depth;
  v.colour = kUnlitIntensity;
  v.inside = inside;
  g_raster.reciprocalZ[i] = reciprocal;
  // vertexCount only grows, so writing vertex 5 into an empty pool also counts vertices 0-4,
  // whatever they hold.
  if (g_raster.vertexCount <= i) g_raster.vertexCount = i + 1;
}

MeshTriangle PoolTriangle(int32_t a, int32_t b, int32_t c) {
  MeshTriangle t{};
  t.index[0] = a, t.index[1] = b, t.index[2] = c;
  for (MeshCorner& k : t.corner) k.colour = 0xFFFFFFFFu;
  return t;
}

void SetUpClientCamera(int32_t width, int32_t height) {
  Matrix4 projection, view, world;
  // The aspect is width over height, so 640 by 480 gives 1.333.
  PerspectiveMatrix(&projection, 0.0f, 1000.0f, 2.0943952f, float(width) / float(height));
  SetTransform(kSlotProjection, projection);
  const float eye[4] = {0, 0, -400, 0}, target[4] = {0, 0, 1, 0}, up[4] = {0, 1, 0, 0};
  LookAtMatrix(&view, eye, target, up);
  SetTransform(kSlotView, view);
  LoadIdentity();
  // The world slot gets the current matrix, just reset to identity and read back through
  // GetCurrentMatrix.
  SetTransform(kSlotWorld, *GetCurrentMatrix(&world));
  SetRenderViewport(0, 0, width, height);
}
