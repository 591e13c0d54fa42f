// One frame of the sample dialog drawn by the SDL view (an ImGui frame, its
// draw lists through the software renderer, the present), beside a plain
// clear and present of the same window: the difference is what the toolkit
// itself costs a frame. SDL's dummy video driver, so no display is needed.
#include "platform/dialog/dialog.h"

#include <benchmark/benchmark.h>

#include "platform/platform.h"
#include "platform/sdl/sdl_view.h"
#include "tests/platform/dialog_sample.h"

namespace {

// The sample open (modeless, so nothing loops) on the real backend.
DialogHandle OpenSample(benchmark::State& state) {
  SdlUseDummyVideo();
  if (!PlatformStart(PlatformSdlBackend())) {
    state.SkipWithError("the SDL backend cannot start here");
    return 0;
  }
  DialogHandle d = DialogOpenModeless(kSampleDialog, SampleDialogProc, nullptr, 0);
  if (!d) {
    state.SkipWithError("no dialog view");
    PlatformStop();
  }
  return d;
}

void BM_DialogSampleFrame(benchmark::State& state) {
  DialogHandle d = OpenSample(state);
  if (!d) return;
  for (auto _ : state) SdlDialogDrawFrame(d);
  state.SetItemsProcessed(state.iterations());
  PlatformStop();
}
BENCHMARK(BM_DialogSampleFrame)->Unit(benchmark::kMicrosecond);

void BM_DialogWindowClearPresent(benchmark::State& state) {
  DialogHandle d = OpenSample(state);
  if (!d) return;
  for (auto _ : state) SdlDialogClearFrame(d);
  state.SetItemsProcessed(state.iterations());
  PlatformStop();
}
BENCHMARK(BM_DialogWindowClearPresent)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
