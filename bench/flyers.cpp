// The flying-mesh effect at 800 x 600 beside a memcpy of the frame in the
// same run: one DrawMeshFlyers with all 128 flyers on screen, each a copy
// of a textured 200-triangle mesh (a 10 x 10 grid of quads), drawn in
// render mode 769 over the presented buffer.
#include "screen/flyers.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_support.h"
#include "image/surface.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render3d/render3d.h"
#include "render3d/texture.h"
#include "screen/mesh.h"
#include "screen/screen.h"
#include "tools/meshwriter.h"

namespace {

const int kW = 800, kH = 600, kGrid = 10;
const float kHalf = 500.0f, kSide = 64.0f;

std::vector<uint8_t> GridMesh() {
  MeshSource m;
  for (int r = 0; r <= kGrid; r++)
    for (int c = 0; c <= kGrid; c++)
      m.vertices.push_back(
          MakeMeshVertex(-kHalf + 2 * kHalf * c / kGrid, -kHalf + 2 * kHalf * r / kGrid, 0));
  MeshSourceBatch b;
  b.textureIndex = 0;
  for (int r = 0; r < kGrid; r++)
    for (int c = 0; c < kGrid; c++) {
      const int32_t a = r * (kGrid + 1) + c, d = a + kGrid + 1;
      const float u0 = kSide * c / kGrid, u1 = kSide * (c + 1) / kGrid;
      const float v0 = kSide * r / kGrid, v1 = kSide * (r + 1) / kGrid;
      const float su1[3] = {u0, u1, u1}, sv1[3] = {v0, v0, v1};
      const float su2[3] = {u0, u1, u0}, sv2[3] = {v0, v1, v1};
      b.triangles.push_back(MakeMeshTriangle(a, a + 1, d + 1, su1, sv1, kSide));
      b.triangles.push_back(MakeMeshTriangle(a, d + 1, d, su2, sv2, kSide));
    }
  m.batches.push_back(b);
  return WriteMeshEntry(m);
}

void BM_DrawMeshFlyers(benchmark::State& state) {
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  g_platform->createWindow("bench", kW, kH);
  ResetScreenLayer();
  InitScreenWithSize(kW, kH);
  Setup3DScene();
  std::vector<uint8_t> entry = GridMesh();
  MeshArrays arrays;
  Mesh* node = CreateMeshNode(kFlyerMeshKey);
  if (!node || ReadMeshEntry(entry.data(), entry.size(), &arrays) != kMeshRead) {
    state.SkipWithError("the mesh did not load");
    return;
  }
  node->arrays = arrays;
  Surface* texture = CreateSurface(Bgra32, int(kSide), int(kSide));
  for (int i = 0; i < int(kSide * kSide) * 4; i++) texture->pixels[i] = uint8_t(i * 7);
  AddTexture(texture);
  FreeSurface(texture);
  StartMeshFlyers();
  // Every flyer on screen: columns 140-660 and rows -450 to -150 of the
  // paths keep the copies inside the view; the turns vary with them.
  for (int i = 0; i < kFlyerCount; i++) {
    Flyer& f = g_meshEffect.flyers[i];
    f.active = 1;
    f.x = 140 + (i * 37) % 520;
    f.y = -450 + (i * 53) % 300;
    f.z = -150 + (i * 29) % 300;
  }
  for (auto _ : state) {
    DrawMeshFlyers();
    benchmark::DoNotOptimize(g_screen.displayBuffer);
  }
  if (g_meshEffect.flyersShown != kFlyerCount) state.SkipWithError("not every flyer was drawn");
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 3);
  ResetScreenLayer();
  PlatformStop();
}
BENCHMARK(BM_DrawMeshFlyers)->Unit(benchmark::kMillisecond);

void BM_MemcpyFrame(benchmark::State& state) { CopyReference(state, size_t(kW) * kH * 3); }
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
