// Layer composition and frame movies at 800 x 600 beside a memcpy of the
// same bytes in the same run: ComposeLayers with eight full-screen 32-bit
// layers in mixed blend modes (one scaled, one masked) and the text canvas
// over them (goal: within 4x of copying the bytes it reads); one movie frame
// decoded and shown (the frame read from the pack buffer, unpacked, blitted,
// laid under the overlay and presented).
#include "screen/layers.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/screen_support.h"
#include "data/pack.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/frame_movie.h"
#include "screen/screen.h"
#include "screen/text_canvas.h"
#include "tools/framemoviewriter.h"
#include "tools/packwriter.h"
#include "tools/picenc.h"

namespace {

const int kW = 800, kH = 600, kLayers = 8;
const size_t kPixels = size_t(kW) * kH;
// What the composition reads: eight 32-bit layers and the 32-bit canvas.
const size_t kComposedBytes = (kLayers + 1) * kPixels * 4;

void Setup() { StartBenchScreen(kW, kH); }

void Teardown() { StopBenchScreen(); }

// Pixels with alpha and colour varying across the screen, so every blend
// does work.
void FillVaried(Surface* s, int seed) {
  const size_t n = size_t(s->width) * size_t(s->height);
  for (size_t i = 0; i < n; i++) {
    uint8_t* p = s->pixels + i * 4;
    p[0] = uint8_t(i * 3 + seed);
    p[1] = uint8_t(i * 5 + seed * 7);
    p[2] = uint8_t(i * 7 + seed * 13);
    p[3] = uint8_t(96 + (i / 4 + seed) % 160);
  }
}

void BM_ComposeLayers(benchmark::State& state) {
  Setup();
  BeginLayerMode();
  SetClipRect(0, 0, kW, kH);
  for (int id = 0; id < kLayers; id++) {
    CreateBlankLayer(id, 1, kW, kH);
    FillVaried(FindLayer(id)->surface, id);
    SetLayerBlendMode(id, id % 7);
    SetLayerPriority(id, id);
    SetLayerVisible(id, 1);
  }
  SetLayerScale(3, 110.0f);
  SetLayerPatternMask(5, 1);
  SetLayerMaskLevel(5, 160);
  BeginTextCanvas();
  if (g_textCanvas.canvas) FillVaried(g_textCanvas.canvas, 99);
  const ScreenRect whole = {0, 0, kW, kH};
  for (auto _ : state) benchmark::DoNotOptimize(ComposeLayers(whole));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kComposedBytes));
  Teardown();
}
BENCHMARK(BM_ComposeLayers)->Unit(benchmark::kMillisecond);

void BM_MemcpyComposedBytes(benchmark::State& state) { CopyReference(state, kComposedBytes); }
BENCHMARK(BM_MemcpyComposedBytes)->Unit(benchmark::kMillisecond);

// A movie of two 800 x 600 frames of a smooth picture, as packed pictures
// of the show side.
std::vector<uint8_t> Movie() {
  FrameMovieSource movie;
  std::vector<uint8_t> bgr(kPixels * 3);
  for (int f = 0; f < 2; f++) {
    for (size_t i = 0; i < kPixels; i++) {
      const int x = int(i % kW), y = int(i / kW);
      bgr[i * 3] = uint8_t(x / 4 + f * 40);
      bgr[i * 3 + 1] = uint8_t(y / 3);
      bgr[i * 3 + 2] = uint8_t((x + y) / 6);
    }
    PackedPictureSource s;
    s.kind = PackedKind::CF;
    s.width = kW;
    s.height = kH;
    s.pixels = bgr.data();
    movie.frames.push_back(EncodePackedPicture(s, PackedSide::Show, false));
  }
  return WriteFrameMovie(movie);
}

void BM_MovieFrameShown(benchmark::State& state) {
  Setup();
  char tmpl[] = "/tmp/vantor-bench-movie-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  const std::string folder = std::string(dir ? dir : "/tmp") + "/";
  ArchivePackWriter arch;
  arch.Add(arch.AddGroup(), Movie());
  ArchivePackImage image;
  arch.Write(folder + "ArchPac.Dat", &image);
  SetBasePath(folder.c_str());
  LoadArchiveIndex(int32_t(image.indexOffset));
  BeginFrameMovieLayer();
  if (!OpenFrameMovie(1, 0)) state.SkipWithError("the movie did not open");
  for (auto _ : state) PlayFrameMovie(1, 0);  // rewinds, decodes frame 0 and shows it
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixels * 3));
  Teardown();
  unlink((folder + "ArchPac.Dat").c_str());
  rmdir(folder.c_str());
}
BENCHMARK(BM_MovieFrameShown)->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrame(benchmark::State& state) { CopyReference(state, kPixels * 3); }
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
