// Screen costs against the 10 ms frame tick: a full-frame present, the mask
// plane composition at 800 x 600, one full-screen step of the crossfade and
// of a soft wipe, and one frame of the raster wave. The present also runs on
// the SDL backend (dummy video driver, software renderer), full-frame and for
// a 64 x 64 rectangle, beside a memcpy of the same bytes.
#include "screen/screen.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/random.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_view.h"
#include "screen/draw.h"
#include "screen/mask.h"
#include "screen/transition.h"

namespace {

const int kW = 800, kH = 600;

bool Setup(bool sdl = false) {
  if (sdl) {
    SdlUseDummyVideo();
    if (!PlatformStart(PlatformSdlBackend())) return false;
  } else {
    HeadlessReset();
    PlatformStart(PlatformHeadlessBackend());
  }
  if (!g_platform->createWindow("bench", kW, kH)) {
    PlatformStop();
    return false;
  }
  ResetScreenState();
  ResetMaskState();
  InitScreenWithSize(kW, kH);
  for (size_t i = 0; i < static_cast<size_t>(kW) * kH * 3; i++) {
    g_screen.backBuffer[i] = static_cast<uint8_t>(i * 7);
    g_screen.savedBuffer[i] = static_cast<uint8_t>(i * 13);
  }
  for (int i = 0; i < 256; i++)
    g_screen.colorTable[i] =
        ColorEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 80, 0};
  // A third of the screen under a half-transparent overlay.
  FillMaskPlane(5, 50, 0, 0, kW, kH / 3);
  return true;
}

void Teardown() {
  ResetScreenState();
  ResetMaskState();
  PlatformStop();
}

void PresentCase(benchmark::State& state, bool sdl, int w, int h) {
  if (!Setup(sdl)) {
    state.SkipWithError("the SDL backend cannot start here");
    return;
  }
  RefreshRect(0, 0, 0, kW, kH);
  for (auto _ : state) PresentRect(0, 0, w, h, 0, 0);
  state.counters["ns_per_pixel"] =
      benchmark::Counter(static_cast<double>(w) * h, benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  Teardown();
}

void BM_PresentFullFrame(benchmark::State& state) { PresentCase(state, false, kW, kH); }
BENCHMARK(BM_PresentFullFrame)->Unit(benchmark::kMicrosecond);
void BM_PresentFullFrameSdl(benchmark::State& state) { PresentCase(state, true, kW, kH); }
BENCHMARK(BM_PresentFullFrameSdl)->Unit(benchmark::kMicrosecond);
void BM_PresentSmallRect(benchmark::State& state) { PresentCase(state, false, 64, 64); }
BENCHMARK(BM_PresentSmallRect)->Unit(benchmark::kMicrosecond);
void BM_PresentSmallRectSdl(benchmark::State& state) { PresentCase(state, true, 64, 64); }
BENCHMARK(BM_PresentSmallRectSdl)->Unit(benchmark::kMicrosecond);

// The reference: a copy of the frame's bytes.
void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<uint8_t> a(static_cast<size_t>(kW) * kH * 3, 1), b(a.size(), 2);
  for (auto _ : state) {
    memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(kW) * kH,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

void BM_ComposeMaskPlane(benchmark::State& state) {
  Setup();
  for (auto _ : state) ComposeMaskPlane(g_screen.displayBuffer, 0, 0, kW, kH);
  Teardown();
}
BENCHMARK(BM_ComposeMaskPlane)->Unit(benchmark::kMicrosecond);

// One step of a running full-screen transition of the type; a new one is
// started (outside the timing) whenever the last has ended.
void TransitionStep(benchmark::State& state, int type) {
  Setup();
  uint32_t now = 1000;
  HeadlessSetClock(now);
  for (auto _ : state) {
    if (!g_transition.transitionActive) {
      state.PauseTiming();
      RefreshRect(type, 0, 0, kW, kH);
      state.ResumeTiming();
    }
    HeadlessSetClock(++now);
    StepTransition();
  }
  Teardown();
}

void BM_CrossfadeStep(benchmark::State& state) { TransitionStep(state, 30); }
BENCHMARK(BM_CrossfadeStep)->Unit(benchmark::kMicrosecond);

void BM_SoftWipeStep(benchmark::State& state) { TransitionStep(state, 24); }
BENCHMARK(BM_SoftWipeStep)->Unit(benchmark::kMicrosecond);

void BM_RasterWave(benchmark::State& state) {
  Setup();
  for (int i = 0; i < kWaveTableSize; i++)
    g_rasterWave.waveTable[i] = static_cast<int16_t>((i % 41) - 20);
  for (auto _ : state) RasterWave();
  Teardown();
}
BENCHMARK(BM_RasterWave)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
