// Screen costs against the 10 ms frame tick: a full-frame present, the mask
// plane composition at 800 x 600, one full-screen step of the crossfade and
// of a soft wipe, and one frame of the raster wave.
#include "screen/screen.h"

#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/random.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/draw.h"
#include "screen/mask.h"
#include "screen/transition.h"

namespace {

const int kW = 800, kH = 600;

void Setup() {
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  g_platform->createWindow("bench", kW, kH);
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
}

void Teardown() {
  ResetScreenState();
  ResetMaskState();
  PlatformStop();
}

void BM_PresentFullFrame(benchmark::State& state) {
  Setup();
  RefreshRect(0, 0, 0, kW, kH);
  for (auto _ : state) PresentRect(0, 0, kW, kH, 0, 0);
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(kW) * kH,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  Teardown();
}
BENCHMARK(BM_PresentFullFrame)->Unit(benchmark::kMicrosecond);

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
