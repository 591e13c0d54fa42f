// Main-loop passes per second with an empty event queue (headless: no real
// time passes), and the CPU the loop takes per second of wall time while a
// waiting mode is on top (the real backend's clock and its idle wait).
// Run it with a display (xvfb-run will do); with the dummy video driver SDL
// cannot sleep on an event source and polls every millisecond instead.
#include "engine/mainloop.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>

#include "engine/input.h"
#include "engine/window.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

// One pass of the loop, as MainLoop runs it.
void Pass() {
  g_loop.loopBusy = 1;
  g_modes.runAgain = 1;
  UpdateInputGate();
  while (g_modes.runAgain) RunModeHandler();
  FrameTick();
  g_loop.loopBusy = 0;
  PumpOneMessage();
}

void BM_LoopPassEmptyQueue(benchmark::State& state) {
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  ResetMainLoopState();
  ResetInputState();
  PushMode(kModeScript, 0);
  PushMode(kModeMessageBlock, 0);
  // A flat-out mode on top, as while a message types: every pass runs the
  // gate, the handler, the frame tick and the pump.
  for (auto _ : state) {
    Pass();
    if (g_modes.top == 0) PushMode(kModeMessageBlock, 0);
  }
  state.SetItemsProcessed(state.iterations());
  ResetMainLoopState();
  PlatformStop();
}
BENCHMARK(BM_LoopPassEmptyQueue);

double CpuSeconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_WaitingModeCpuPerWallSecond(benchmark::State& state) {
  const PlatformBackend* real = PlatformSdlBackend();
  if (!real || !PlatformStart(real)) {
    state.SkipWithError("the real backend cannot start here");
    return;
  }
  // As in a game: a window, whose connection the idle wait sleeps on (SDL's
  // dummy driver has none and polls every millisecond).
  if (!g_platform->createWindow("bench", 640, 480)) {
    state.SkipWithError("no window here");
    PlatformStop();
    return;
  }
  ResetMainLoopState();
  ResetInputState();
  PushMode(kModeScript, 0);
  PushMode(kModeTimedWait, static_cast<int32_t>(PlatformMilliseconds() + 0x7fffffff));
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    double c0 = CpuSeconds();
    while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(250)) Pass();
    cpu += CpuSeconds() - c0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["cpu_per_wall"] = cpu / wall;
  ResetMainLoopState();
  PlatformStop();
}
BENCHMARK(BM_WaitingModeCpuPerWallSecond)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
