// Small meshes and render targets for the renderer's tests.
#pragma once

#include <cstdint>
#include <vector>

#include "render3d/render3d.h"

// Vertices, triangles and batches of one mesh, kept together so the batches' triangle pointers
// stay valid while the builder lives (add every triangle before taking batches).
struct MeshBuilder {
  std::vector<MeshVertex> vertices;
  std::vector<MeshTriangle> triangles;

  int32_t Vertex(float x, float y, float z, float nx = 0.0f, float ny = 0.0f, float nz = 1.0f);
  // A triangle of three vertex indices; every corner white, opaque, at texel (0, 0).
  MeshTriangle& Triangle(int32_t a, int32_t b, int32_t c, uint32_t colour = 0xFFFFFFFFu);
  // A quad a-b-c-d as two triangles (a, b, c) and (a, c, d), texels running (0, 0) at a to
  // (su, sv) at c.
  void Quad(int32_t a, int32_t b, int32_t c, int32_t d, float su, float sv,
            uint32_t colour = 0xFFFFFFFFu);
  // One batch over triangles first .. first + count - 1 (all of them when count is -1).
  MeshBatch Batch(int32_t textureIndex = kSolidTextureBatch, uint32_t colour = 0xFFFFFFFFu,
                  int32_t first = 0, int32_t count = -1) const;
  void Submit(int32_t textureIndex = kSolidTextureBatch, uint32_t colour = 0xFFFFFFFFu) const;

  static constexpr int32_t kSolidTextureBatch = -1;
};

// A 24-bit render target with sentinel bytes after its last pixel, bound with InitRenderer and
// given a viewport; the renderer is reset when it goes.
struct RenderTarget {
  static constexpr uint8_t kSentinel = 0xC3;
  static constexpr int32_t kSlack = 16;
  int32_t width, height;
  std::vector<uint8_t> memory;  // width * height * 3 pixel bytes, then kSlack sentinels

  RenderTarget(int32_t width, int32_t height);
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  uint8_t* Pixel(int32_t x, int32_t y) { return memory.data() + (size_t(y) * width + x) * 3; }
  // Blue, green, red as 0x00RRGGBB.
  uint32_t Colour(int32_t x, int32_t y);
  int32_t Depth(int32_t x, int32_t y) const { return g_raster.depthBuffer[y * width + x]; }
  void Fill(uint8_t value);
  bool SlackIntact() const;
};

// Pool vertex i at pixel (x, y) with the unlit intensity and 1 / z = reciprocal, as a vertex
// setup would leave it; the pool grows to hold it.
void PutPoolVertex(int32_t i, float x, float y, int32_t inside = 1, int32_t depth = 100,
                   float reciprocal = 1.0f / 256);
// A triangle of pool vertices a, b, c with white corners.
MeshTriangle PoolTriangle(int32_t a, int32_t b, int32_t c);

// Bank 1 as the flying-mesh effect sets it up: a 120-degree field, the eye at (0, 0, -400)
// looking along z, near 0, far 1000, the target's aspect.
void SetUpClientCamera(int32_t width, int32_t height);
