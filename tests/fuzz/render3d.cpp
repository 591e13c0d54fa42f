// The 3D renderer on arbitrary input: a target size, viewport, clear mode, camera, vertices
// (any float, NaN and infinities included), triangles with any indices and texel coordinates,
// batches with any texture index and flags, textures, and render modes of all three banks (and a
// few past the last). Nothing may read or write outside the target, the depth buffer, the pool
// or the texture table (ASan), and no arithmetic may be undefined (UBSan).
#include "render3d/render3d.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "image/blend.h"
#include "image/surface.h"
#include "render3d/matrix.h"
#include "render3d/texture.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  template <typename T>
  T Take() {
    T value{};
    size_t n = size < sizeof(T) ? size : sizeof(T);
    memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
  }
};

void AddFuzzTexture(Input& in) {
  int32_t type = 1 + in.Take<uint8_t>() % 4, width = in.Take<uint8_t>() % 20,
          height = in.Take<uint8_t>() % 20;
  Surface* s = CreateSurface(type, width, height);
  if (!s) return;
  size_t bytes = SurfaceBlockSize(type, width, height);
  for (size_t i = 0; i < bytes; i++) s->block[i] = in.Take<uint8_t>();
  AddTexture(s);
  FreeSurface(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool tables = (BuildToneTables(), true);
  (void)tables;
  Input in{data, size};
  ResetRenderer();
  int32_t width = 1 + in.Take<uint8_t>() % 64, height = 1 + in.Take<uint8_t>() % 48;
  std::vector<uint8_t> pixels(size_t(width) * height * 3 + 1);
  InitRenderer(pixels.data(), width, height);
  SetRenderViewport(in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int16_t>(), in.Take<int16_t>());
  BeginRenderFrame(in.Take<int8_t>());
  for (int32_t slot = 0; slot < 3; slot++) SetTransform(slot, in.Take<Matrix4>());
  for (int32_t t = in.Take<uint8_t>() % 3; t > 0; t--) AddFuzzTexture(in);

  std::vector<MeshVertex> vertices(in.Take<uint8_t>() % 32);
  for (MeshVertex& v : vertices) v = in.Take<MeshVertex>();
  std::vector<MeshTriangle> triangles(in.Take<uint8_t>() % 32);
  for (MeshTriangle& t : triangles) {
    t = in.Take<MeshTriangle>();
    // Mostly indices near the mesh, sometimes anything.
    for (int32_t& index : t.index)
      if (index & 0x100) index = (index & 0xFF) % 40 - 4;
  }
  std::vector<MeshBatch> batches(in.Take<uint8_t>() % 6);
  for (MeshBatch& b : batches) {
    b.enabled = in.Take<uint8_t>() % 4;
    uint8_t first = triangles.empty() ? 0 : in.Take<uint8_t>() % triangles.size();
    b.triangles = triangles.empty() ? nullptr : triangles.data() + first;
    b.triangleCount = int32_t(in.Take<int8_t>()) % (int32_t(triangles.size()) - first + 1);
    b.depthBiasFlag = in.Take<uint8_t>() % 3;
    b.textureIndex = int32_t(in.Take<int8_t>()) % 5;
    b.colour = in.Take<uint32_t>();
  }
  for (int32_t meshes = 1 + in.Take<uint8_t>() % 3; meshes > 0; meshes--) {
    LoadIdentity();
    TranslateCurrent(in.Take<float>(), in.Take<float>(), in.Take<float>());
    RotateY(in.Take<float>());
    SubmitMesh(vertices.data(), int32_t(vertices.size()), batches.data(), int32_t(batches.size()));
  }
  for (int32_t draws = 1 + in.Take<uint8_t>() % 4; draws > 0; draws--)
    DrawBatches(in.Take<uint16_t>() % 2400);
  ResetRenderer();
  return 0;
}
