// The headless screen the screen benchmarks draw on: a window and frame
// buffers of the size asked for, and their release.
#pragma once

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/screen.h"

inline void StartBenchScreen(int width, int height) {
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  g_platform->createWindow("bench", width, height);
  ResetScreenLayer();
  InitScreenWithSize(width, height);
}

inline void StopBenchScreen() {
  ResetScreenLayer();
  PlatformStop();
}
