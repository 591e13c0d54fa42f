// Movie frames, each beside a reference measured in the same run:
// - decoding 300 frames of a 320 x 240 cinepak movie, scaling each to
//   800 x 600 and drawing it to the (headless) window, in ms per frame;
// - the reader's decoding alone of the same frames;
// - a memcpy of the 800 x 600 target, the floor of any drawing.
// The movie is made by Debian's ffmpeg program when the benchmark starts.
// Run a Release build:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOR_SANITIZE=OFF
//   ninja -C build-rel bench_avi && build-rel/bench/bench_avi
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/video/video.h"

namespace {

const int kFrames = 300, kTargetW = 800, kTargetH = 600;

// The cinepak movie, made once; null when the ffmpeg program is missing.
VideoFile* Movie() {
  static VideoFile* file = [] {
    std::string path = "/tmp/vantor_bench_cinepak_" + std::to_string(getpid()) + ".avi";
    std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=30 -t 10 "
        "-c:v cinepak " +
        path + " > /dev/null 2>&1";
    VideoFile* f = system(command.c_str()) == 0 ? VideoOpenFile(path.c_str()) : nullptr;
    // The reader reads the file on: keep it until the process ends.
    return f;
  }();
  return file;
}

// Seconds a frame, shown with its unit prefix ("2.2m" is 2.2 ms).
void PerFrame(benchmark::State& state) {
  state.counters["s_per_frame"] = benchmark::Counter(
      kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void StartWindow() {
  static bool started = [] {
    PlatformStart(PlatformHeadlessBackend());
    return g_platform->createWindow("bench", kTargetW, kTargetH);
  }();
  (void)started;
}

void BM_DecodeScaleDraw(benchmark::State& state) {
  StartWindow();
  VideoFile* f = Movie();
  if (!f) return state.SkipWithError("the ffmpeg program could not make the movie");
  std::vector<uint8_t> target(static_cast<size_t>(kTargetW) * kTargetH * 3);
  const ptrdiff_t pitch = kTargetW * 3;
  for (auto _ : state) {
    VideoFrameReader* r = VideoOpenFrames(f, 0);
    for (int n = 0; n < kFrames; n++) {
      if (!VideoReadFrame(r, n, kTargetW, kTargetH, target.data() + (kTargetH - 1) * pitch, -pitch))
        state.SkipWithError("a frame did not decode");
      PlatformFrame frame = {target.data(), kTargetW, kTargetH, 3, kTargetW * 3, nullptr};
      PlatformPresent(frame, PlatformRect{0, 0, kTargetW, kTargetH}, 0, 0);
    }
    VideoCloseFrames(r);
  }
  PerFrame(state);
}
BENCHMARK(BM_DecodeScaleDraw)->Unit(benchmark::kMillisecond);

void BM_DecodeOnly(benchmark::State& state) {
  VideoFile* f = Movie();
  if (!f) return state.SkipWithError("the ffmpeg program could not make the movie");
  for (auto _ : state) {
    VideoFrameReader* r = VideoOpenFrames(f, 0);
    int decoded = 0;
    for (int n = 0; n < kFrames; n++) decoded += VideoDecodeFrame(r, n);
    if (decoded != kFrames) state.SkipWithError("a frame did not decode");
    VideoCloseFrames(r);
  }
  PerFrame(state);
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);

void BM_MemcpyTarget(benchmark::State& state) {
  std::vector<uint8_t> a(static_cast<size_t>(kTargetW) * kTargetH * 3, 1), b(a.size());
  for (auto _ : state) {
    for (int n = 0; n < kFrames; n++) {
      memcpy(b.data(), a.data(), a.size());
      benchmark::ClobberMemory();
    }
  }
  PerFrame(state);
}
BENCHMARK(BM_MemcpyTarget)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
