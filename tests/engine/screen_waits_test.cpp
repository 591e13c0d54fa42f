// The main loop's waits on the screen: a transition and palette animations.
#include <gtest/gtest.h>

#include "core/modes.h"
#include "engine/mainloop.h"
#include "platform/platform.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/transition.h"
#include "tests/support/screen_pixels.h"

namespace {

TEST(MainLoopWaits, TransitionAndPaletteWaitsPopWhenDone) {
  SetupScreen(16, 8, true);
  ResetMainLoopState();
  PushMode(kModeScript, 0);
  FillPattern(g_screen.backBuffer, 1);
  // The refresh over the whole 16x8 frame starts a transition, and the wait pushed next stays on
  // top as mode 18 while that transition runs.
  RefreshRect(20, 0, 0, 16, 8);
  PushMode(kModeWaitTransition, 0);
  RunModeHandler();
  EXPECT_EQ(TopMode()->mode, 18);
  // The frame tick steps the transition on every pass.
  for (int i = 0; i < 20 && g_transition.transitionActive; i++) {
    PlatformSleep(1);
    FrameTick();
  }
  // The loop stops after 20 ticks, so a stuck transition fails here instead of hanging.
  EXPECT_EQ(g_transition.transitionActive, 0);
  // Only a pass after the transition has ended pops the wait back to mode 0.
  RunModeHandler();
  EXPECT_EQ(TopMode()->mode, 0);

  SetPaletteAnimation(0, 4, 0, 1, 1, 2, 3, 1, 50);
  StartPaletteAnimation(0);
  PushMode(kModeWaitPalette, 0);
  RunModeHandler();
  EXPECT_EQ(TopMode()->mode, 19);
  // At most 100 passes of 5 ms give the animation about half a second to finish; the next handler
  // pass then pops the wait.
  for (int i = 0; i < 100 && PaletteAnimationRunning(); i++) {
    PlatformSleep(5);
    FrameTick();
  }
  RunModeHandler();
  EXPECT_EQ(TopMode()->mode, 0);
  ResetMainLoopState();
  TeardownScreen();
}

}  // namespace
