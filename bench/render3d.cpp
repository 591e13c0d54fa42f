// The software 3D renderer: fill rates of four affine fillers beside a memcpy of the same span
// bytes; bank 2's Replace and its AlphaDodgeLitTintBilinearDepth beside bank 1's Replace (and
// its own AlphaDodge twin) on one tilted quad; the flying-mesh effect's frame (128 instances of a
// 200-triangle mesh in mode 769 at 640 x 480, against its 10 ms frame tick); and 65,536 vertices
// through each vertex setup.
// Run a Release build:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOR_SANITIZE=OFF
//   ninja -C build-rel bench_render3d && build-rel/bench/bench_render3d
#include "render3d/render3d.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "image/blend.h"
#include "image/surface.h"
#include "render3d/matrix.h"
#include "render3d/setup.h"
#include "render3d/texture.h"

namespace {

// Every target is 640 x 480 with 3 bytes per pixel, so each frame is 921,600 bytes.
constexpr int32_t kWidth = 640, kHeight = 480;

// Each benchmark holds one Target for its whole run. The constructor resets the renderer, builds
// the tone tables, binds the pixel buffer and clears everything before any texture or transform is
// set. The destructor resets the renderer again, so the next benchmark starts clean.
struct Target {
  std::vector<uint8_t> pixels;
  Target() : pixels(size_t(kWidth) * kHeight * 3 + 4) {
    ResetRenderer();
    BuildToneTables();
    InitRenderer(pixels.data(), kWidth, kHeight);
    SetRenderViewport(0, 0, kWidth, kHeight);
    BeginRenderFrame(kClearAll);
  }
  ~Target() { ResetRenderer(); }
};

// Fills side * side * 4 bytes with a seeded generator and returns the renderer's texture index. A
// fixed seed gives the same texels on every run, and each benchmark passes its own seed.
int32_t RandomTexture(int32_t side, uint32_t seed) {
  Surface* s = CreateSurface(Bgra32, side, side);
  std::mt19937 rng(seed);
  for (int32_t i = 0; i < side * side * 4; i++) s->pixels[i] = uint8_t(rng());
  int32_t index = AddTexture(s);
  FreeSurface(s);
  return index;
}

// kIsRate divides the total by elapsed time. So 307,200 pixels per iteration over 1,000 iterations
// in one second reports 307.2 Mpixel/s.
void SetRate(benchmark::State& state, double pixelsPerIteration) {
  state.counters["Mpixel/s"] = benchmark::Counter(
      pixelsPerIteration * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// Every vertex gets the same normal, so lit modes light each vertex alike. Only the position
// varies.
MeshVertex Vertex(float x, float y, float z) {
  MeshVertex v{};
  v.position[0] = x, v.position[1] = y, v.position[2] = z;
  v.normal[0] = 0.3f, v.normal[1] = -0.5f, v.normal[2] = 0.8f;
  return v;
}

MeshTriangle Triangle(int32_t a, int32_t b, int32_t c, float su[3], float sv[3]) {
  MeshTriangle t{};
  t.index[0] = a, t.index[1] = b, t.index[2] = c;
  for (int32_t k = 0; k < 3; k++) {
    t.corner[k].su = su[k];
    t.corner[k].sv = sv[k];
    // Corners differ by 0x10101010 in colour, giving 0xC0A08060, 0xD0B09070 and 0xE0C0A080 for
    // corners 0, 1 and 2.
    t.corner[k].colour = 0xC0A08060u + uint32_t(k) * 0x10101010u;
  }
  return t;
}

// Draws the quad's two triangles in the mode once per iteration, each into a cleared depth
// buffer.
void DrawQuadRepeatedly(benchmark::State& state, const MeshVertex vertices[4], MeshBatch* batch,
                        int32_t mode) {
  for (auto _ : state) {
    // Only depth is cleared between iterations, so the colour from the last draw stays. The depth
    // test still starts from empty each time.
    BeginRenderFrame(kClearDepth);
    LoadIdentity();
    // Four vertices are shared by the batch's two triangles through their indices.
    SubmitMesh(vertices, 4, batch, 1);
    DrawBatches(mode);
    // Makes the frame's writes count as observable, so the draw is not dropped.
    benchmark::ClobberMemory();
  }
}

// The whole 640 x 480 viewport as two bank-0 triangles of 256 x 256 texels, at depth key 8192.
void FillCase(benchmark::State& state, int32_t mode) {
  Target target;
  int32_t texture = RandomTexture(256, 1);
  // hw = 320 and hh = 240, so the quad's corners sit on the viewport's corners at depth 0.5.
  float hw = kWidth / 2.0f, hh = kHeight / 2.0f;
  MeshVertex vertices[4] = {Vertex(-hw, -hh, 0.5f), Vertex(-hw, hh, 0.5f), Vertex(hw, hh, 0.5f),
                            Vertex(hw, -hh, 0.5f)};
  // su runs 0 to 640 and sv 0 to 480 across the two triangles, so texel steps match the 640 x 480
  // pixel steps.
  float su0[3] = {0, 0, 640}, sv0[3] = {0, 480, 480}, su1[3] = {0, 640, 640}, sv1[3] = {0, 480, 0};
  MeshTriangle triangles[2] = {Triangle(0, 1, 2, su0, sv0), Triangle(0, 2, 3, su1, sv1)};
  MeshBatch batch{1, triangles, 2, 0, 0, texture, 0xFFFFFFFFu};
  DrawQuadRepeatedly(state, vertices, &batch, mode);
  SetRate(state, double(kWidth) * kHeight);
}

void BM_FillAffineReplaceDepth(benchmark::State& s) { FillCase(s, 1); }
void BM_FillAffineReplaceBilinearDepth(benchmark::State& s) { FillCase(s, 3); }
void BM_FillAffineAlphaBlend(benchmark::State& s) { FillCase(s, 384); }
void BM_FillAffineBurnLitTintBilinearDepth(benchmark::State& s) { FillCase(s, 327); }

// The reference: copying the span bytes the fillers write, with the same depth clear.
void BM_MemcpySpanBytes(benchmark::State& state) {
  Target target;
  std::vector<uint8_t> source(target.pixels.size());
  for (auto _ : state) {
    BeginRenderFrame(kClearDepth);
    // Copies only the w * h * 3 frame bytes, not the 4 bytes of slack after them. The source is
    // zero-filled.
    memcpy(target.pixels.data(), source.data(), size_t(kWidth) * kHeight * 3);
    benchmark::ClobberMemory();
  }
  SetRate(state, double(kWidth) * kHeight);
}

// A 10 x 10 grid of quads (200 triangles), 100 units wide, texels 0-64.
struct GridMesh {
  // 11 x 11 = 121 vertices on a 10-unit pitch from -50 to 50. Heights are 5 sin(0.1x) cos(0.1y),
  // so z stays within ±5.
  std::vector<MeshVertex> vertices;
  std::vector<MeshTriangle> triangles;
  GridMesh() {
    for (int32_t y = 0; y <= 10; y++)
      for (int32_t x = 0; x <= 10; x++) {
        float fx = float(x) * 10 - 50, fy = float(y) * 10 - 50;
        vertices.push_back(Vertex(fx, fy, 5.0f * std::sin(fx * 0.1f) * std::cos(fy * 0.1f)));
      }
    for (int32_t y = 0; y < 10; y++)
      for (int32_t x = 0; x < 10; x++) {
        // Vertex a is at column x, row y. b is the next row, c is diagonal and d is the next
        // column. The triangles a-b-c and a-c-d cover the cell.
        int32_t a = y * 11 + x, b = a + 11, c = b + 1, d = a + 1;
        // Each cell spans 6.4 texels, so the 10 cells span texels 0 to 64.
        float u0 = float(x) * 6.4f, u1 = u0 + 6.4f, v0 = float(y) * 6.4f, v1 = v0 + 6.4f;
        float su0[3] = {u0, u0, u1}, sv0[3] = {v0, v1, v1};
        float su1[3] = {u0, u1, u1}, sv1[3] = {v0, v1, v0};
        triangles.push_back(Triangle(a, b, c, su0, sv0));
        triangles.push_back(Triangle(a, c, d, su1, sv1));
      }
  }
};

void SetUpCamera() {
  Matrix4 projection, view;
  // 2.0943952 rad is a 120-degree field of view, with a 4:3 aspect.
  PerspectiveMatrix(&projection, 0.0f, 1000.0f, 2.0943952f, float(kWidth) / float(kHeight));
  SetTransform(kSlotProjection, projection);
  // The eye sits at z = -400 looking toward +z, so a vertex at world z sits at view depth z + 400.
  const float eye[4] = {0, 0, -400, 0}, at[4] = {0, 0, 1, 0}, up[4] = {0, 1, 0, 0};
  LookAtMatrix(&view, eye, at, up);
  SetTransform(kSlotView, view);
}

// A quad over the whole 640 x 480 viewport, its left edge at view depth 256 and its right edge
// at 512, with 256 x 256 texels across it: the same scene for banks 1 and 2.
void TiltedQuadCase(benchmark::State& state, int32_t mode) {
  Target target;
  SetUpCamera();
  int32_t texture = RandomTexture(256, 5);
  // h = cot(60°) ≈ 0.577, so kx ≈ 246.3 and ky ≈ 138.6. These are the pixel scales that at()
  // divides by.
  double h = std::cos(2.0943952 / 2) / std::sin(2.0943952 / 2);
  double kx = h * (double(kWidth) / kHeight) * (kWidth / 2), ky = h * (kHeight / 2);
  // Inverts this camera's projection. It turns a pixel centre into a world point at view depth z,
  // then subtracts 400 for the eye. For example, at(0.5, 0.5, 256) gives about (-332, -442.5,
  // -144).
  auto at = [&](double sx, double sy, double z) {
    return Vertex(float((sx - kWidth / 2) * z / kx), float((sy - kHeight / 2) * z / ky),
                  float(z - 400));
  };
  MeshVertex vertices[4] = {at(0.5, 0.5, 256), at(0.5, 479.5, 256), at(639.5, 479.5, 512),
                            at(639.5, 0.5, 512)};
  float u0[3] = {0, 0, 1}, v0[3] = {0, 1, 1}, u1[3] = {0, 1, 1}, v1[3] = {0, 1, 0};
  MeshTriangle triangles[2] = {Triangle(0, 1, 2, u0, v0), Triangle(0, 2, 3, u1, v1)};
  for (MeshTriangle& t : triangles)
    for (MeshCorner& c : t.corner) {
      // Keeps the unit 0-1 coordinates in u and v and scales su and sv to 0-255. Both fields then
      // carry the same mapping across the quad.
      c.u = c.su, c.v = c.sv;
      c.su *= 255, c.sv *= 255;
    }
  MeshBatch batch{1, triangles, 2, 0, 0, texture, 0xFFFFFFFFu};
  DrawQuadRepeatedly(state, vertices, &batch, mode);
  int64_t covered = 0;
  // After the last draw, depth cells still at INT32_MIN count as untouched. The rate is therefore
  // per covered pixel, not per viewport pixel.
  for (int32_t p = 0; p < kWidth * kHeight; p++) covered += g_raster.depthBuffer[p] != INT32_MIN;
  SetRate(state, double(covered));
  state.counters["covered%"] = 100.0 * double(covered) / (double(kWidth) * kHeight);
}

// Works out to 647. It is added to 768 for the bank-1 twin and to 1536 for bank 2, just as Replace
// is 769 and 1537.
constexpr int32_t kAlphaDodgeLitTintBilinearDepth = 10 * 64 + 7;
void BM_TiltedAffineReplaceDepth(benchmark::State& s) { TiltedQuadCase(s, kModeFlyingMesh); }
void BM_TiltedPerspReplaceDepth(benchmark::State& s) { TiltedQuadCase(s, 2 * 768 + 1); }
void BM_TiltedAffineAlphaDodgeLitTintBilinearDepth(benchmark::State& s) {
  TiltedQuadCase(s, 768 + kAlphaDodgeLitTintBilinearDepth);
}
void BM_TiltedPerspAlphaDodgeLitTintBilinearDepth(benchmark::State& s) {
  TiltedQuadCase(s, 2 * 768 + kAlphaDodgeLitTintBilinearDepth);
}

void BM_FlyingMeshFrame769(benchmark::State& state) {
  Target target;
  SetUpCamera();
  int32_t texture = RandomTexture(64, 2);
  GridMesh mesh;
  MeshBatch batch{1,          mesh.triangles.data(), int32_t(mesh.triangles.size()), 0, 0, texture,
                  0xFFFFFFFFu};
  std::mt19937 rng(3);
  struct Instance {
    float x, y, z, scale, yaw, pitch;
  } instances[128];
  // x falls in -600 to 599, y in -450 to 449, z in 0 to 599. Scale falls in 0.5 to 1.49, and yaw
  // and pitch in 0 to 6.27 radians. Seed 3 keeps the scene fixed between runs.
  for (Instance& i : instances)
    i = {float(int32_t(rng() % 1200) - 600),
         float(int32_t(rng() % 900) - 450),
         float(rng() % 600),
         0.5f + float(rng() % 100) / 100.0f,
         float(rng() % 628) / 100.0f,
         float(rng() % 628) / 100.0f};
  int64_t drawn = 0;
  for (auto _ : state) {
    BeginRenderFrame(kClearDepth);
    for (const Instance& i : instances) {
      // The identity is reloaded per instance so the transforms don't pile up. They are applied as
      // translate, scale, yaw, then pitch.
      LoadIdentity();
      TranslateCurrent(i.x, i.y, i.z);
      ScaleCurrent(i.scale, i.scale, i.scale);
      RotateY(i.yaw);
      RotateX(i.pitch);
      // All 128 submissions of 121 vertices go out in the single DrawBatches call that follows.
      SubmitMesh(mesh.vertices.data(), int32_t(mesh.vertices.size()), &batch, 1);
    }
    DrawBatches(kModeFlyingMesh);
    benchmark::ClobberMemory();
  }
  // Counts coverage of the final frame only.
  for (int32_t p = 0; p < kWidth * kHeight; p++) drawn += g_raster.depthBuffer[p] != INT32_MIN;
  state.counters["covered%"] = 100.0 * double(drawn) / (double(kWidth) * kHeight);
}

void SetupCase(benchmark::State& state, VertexSetup setup) {
  Target target;
  SetUpCamera();
  std::vector<MeshVertex> vertices(kVertexPoolSize);
  std::mt19937 rng(4);
  for (MeshVertex& v : vertices)
    v = Vertex(float(rng() % 800) - 400, float(rng() % 600) - 300, float(rng() % 800));
  LoadIdentity();
  // A null batch with count 0 loads only the vertex pool. Each iteration then reruns the chosen
  // setup over those same kVertexPoolSize vertices.
  SubmitMesh(vertices.data(), kVertexPoolSize, nullptr, 0);
  for (auto _ : state) {
    setup();
    benchmark::ClobberMemory();
  }
  state.counters["Mvertex/s"] = benchmark::Counter(
      double(kVertexPoolSize) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_SetupOrtho(benchmark::State& s) { SetupCase(s, ProjectVerticesOrtho); }
void BM_SetupOrthoLit(benchmark::State& s) { SetupCase(s, ProjectVerticesOrthoLit); }
void BM_SetupPerspective(benchmark::State& s) { SetupCase(s, ProjectVerticesPerspective); }
void BM_SetupPerspectiveLit(benchmark::State& s) { SetupCase(s, ProjectVerticesPerspectiveLit); }
void BM_SetupPerspCorrect(benchmark::State& s) { SetupCase(s, ProjectVerticesPerspCorrect); }
void BM_SetupPerspCorrectLit(benchmark::State& s) { SetupCase(s, ProjectVerticesPerspCorrectLit); }

}  // namespace

// The registration order here is the run order, so the memcpy reference prints before the fillers
// it is compared with.
BENCHMARK(BM_MemcpySpanBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillAffineReplaceDepth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillAffineReplaceBilinearDepth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillAffineAlphaBlend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillAffineBurnLitTintBilinearDepth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TiltedAffineReplaceDepth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TiltedPerspReplaceDepth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TiltedAffineAlphaDodgeLitTintBilinearDepth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TiltedPerspAlphaDodgeLitTintBilinearDepth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlyingMeshFrame769)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupOrtho)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetupOrthoLit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetupPerspective)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetupPerspectiveLit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetupPerspCorrect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetupPerspCorrectLit)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
