#include "engine/mainloop.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/random.h"
#include "data/pack.h"
#include "engine/input.h"
#include "engine/window.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "script/vars.h"
#include "sound/channels.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/tempdir.h"
#include "tests/support/watchdog.h"
#include "tools/gamewriter.h"

namespace {

class MainLoopTest : public EngineTest {
 protected:
  void TearDown() override {
    g_vars.localVars = nullptr;
    EngineTest::TearDown();
  }
};

std::vector<int> Modes() {
  std::vector<int> m;
  for (int i = 0; i <= g_modes.top; i++) m.push_back(g_modes.stack[i].mode);
  return m;
}

}  // namespace

TEST_F(MainLoopTest, StackGrowsOneEntryAtATime) {
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(PushMode(kModeTimedWait, 100 + i), 100 + i);
    EXPECT_EQ(g_modes.top, i);
    EXPECT_EQ(g_modes.capacity, i + 1);
  }
  PopMode();
  PushMode(kModeWaitRelease, 0);
  EXPECT_EQ(g_modes.capacity, 5) << "a push below the capacity does not grow it";
  EXPECT_EQ(g_modes.stack[4].mode, 9);
}

TEST_F(MainLoopTest, ResetOfEmptyAndNonEmptyStacks) {
  ResetModeStack();
  EXPECT_EQ(Modes(), std::vector<int>{0});
  EXPECT_EQ(g_modes.stack[0].param, 0);

  g_modes.stack[0] = {7, 42};
  PushMode(kModeTimedWait, 1);
  PushMode(kModeWaitClick, 2);
  ResetModeStack();
  EXPECT_EQ(Modes(), std::vector<int>{0});
  EXPECT_EQ(g_modes.stack[0].param, 42) << "the param of entry 0 stays";
  EXPECT_EQ(g_modes.capacity, 3);
}

TEST_F(MainLoopTest, StrayPopsAndModesOutsideTheTableAreRefused) {
  PopMode();
  EXPECT_EQ(g_modes.top, -1);
  PushMode(kModeScript, 0);
  PopMode();
  PopMode();
  EXPECT_EQ(g_modes.top, -1);
  PushMode(28, 0);
  PushMode(-1, 0);
  EXPECT_EQ(g_modes.top, -1);
  // A bad mode written over the top entry ends the loop instead of indexing
  // past the table.
  PushMode(kModeScript, 0);
  g_modes.stack[0].mode = 99;
  RunModeHandler();
  EXPECT_EQ(g_modes.stack[0].mode, kModeLoopEnd);
}

TEST_F(MainLoopTest, TimedWaitPopsOnlyAfterItsDeadline) {
  HeadlessSetClock(1000);
  PushMode(kModeScript, 0);
  PushMode(kModeTimedWait, 1005);
  HeadlessSetClock(1005);
  RunModeHandler();
  // The handler's own 1 ms sleep moved the clock to 1006.
  EXPECT_EQ(Modes(), (std::vector<int>{0, 5})) << "a deadline equal to now does not pop";
  RunModeHandler();
  EXPECT_EQ(Modes(), std::vector<int>{0});
}

// The slider's callback leaves mode 13 behind it; the wait must end by
// itself or the game stops there for good.
TEST_F(MainLoopTest, SliderReturnPopsItself) {
  PushMode(kModeScript, 0);
  PushMode(kModeSliderReturn, 0);
  RunModeHandler();
  EXPECT_EQ(Modes(), std::vector<int>{0});
}

TEST_F(MainLoopTest, SleepsOnlyWhenTheTopModeIsAboveFour) {
  struct Case {
    int mode;
    uint64_t sleeps;
  } cases[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 1}, {15, 1}};
  for (const Case& c : cases) {
    ResetMainLoopState();
    // Mode 4 without a movie ends at once and starts the sound system again,
    // whose own start waits: have it running so only the loop's sleeps count.
    if (c.mode == kModeAviMovie) StartSoundSystem();
    PushMode(kModeScript, 0);
    PushMode(c.mode, 0x7fffffff);
    uint64_t before = HeadlessSleepCalls();
    RunModeHandler();
    EXPECT_EQ(HeadlessSleepCalls() - before, c.sleeps) << "mode " << c.mode;
  }
}

TEST_F(MainLoopTest, FrameTickRunsAfterStrictlyMoreThanTenMilliseconds) {
  static int32_t locals[kLocalCount];
  g_vars.localVars = locals;
  struct Case {
    uint32_t last, now;
    int ticks;
  } cases[] = {
      {100, 110, 0},
      {100, 111, 1},
      {0xfffffff8u, 2, 0},  // 10 ms across the clock's wrap
      {0xfffffff8u, 3, 1},  // 11 ms across the wrap
  };
  for (const Case& c : cases) {
    locals[3] = 0;
    g_loop.lastTickTime = c.last;
    HeadlessSetClock(c.now);
    FrameTick();
    EXPECT_EQ(locals[3], c.ticks) << c.last << " -> " << c.now;
    EXPECT_EQ(g_loop.lastTickTime, c.ticks ? c.now : c.last);
  }
}

TEST_F(MainLoopTest, InputGateWaitsForReleaseAfterReactivation) {
  ASSERT_TRUE(g_platform->createWindow("t", 100, 100));
  HeadlessSetPointer(10, 10);
  HeadlessSetButtons(ButtonLeft);
  SetActiveState(2);
  EXPECT_EQ(g_loop.activeState, 2);
  EXPECT_EQ(g_input.inputEnabled, 0);
  UpdateInputGate();
  EXPECT_EQ(g_input.inputEnabled, 0) << "still held";
  HeadlessSetButtons(0);
  HeadlessSetKeyDown(KeyF1, true);
  UpdateInputGate();
  EXPECT_EQ(g_input.inputEnabled, 0) << "a key of the table held counts too";
  HeadlessSetKeyDown(KeyF1, false);
  UpdateInputGate();
  EXPECT_EQ(g_loop.activeState, 1);
  EXPECT_EQ(g_input.inputEnabled, 1);
  SetActiveState(0);
  EXPECT_EQ(g_input.inputEnabled, 0);
  EXPECT_EQ(GetClickState(), 0);
  EXPECT_EQ(ScanKeys(), -1);
}

// The gate's click poll may dispatch the window's deactivation; the window
// then stays inactive, whatever was held.
TEST_F(MainLoopTest, DeactivationDuringTheGateStands) {
  ASSERT_TRUE(g_platform->createWindow("t", 100, 100));
  PlatformSetWindowProc(MainWndProc);
  HeadlessSetPointer(10, 10);
  HeadlessSetButtons(ButtonLeft);
  std::string error;
  ASSERT_TRUE(HeadlessAddInput("0 deactivate", &error)) << error;
  g_loop.activeState = 2;
  UpdateInputGate();
  EXPECT_EQ(g_loop.activeState, 0);
  HeadlessSetButtons(0);
  UpdateInputGate();
  EXPECT_EQ(g_loop.activeState, 0);
  EXPECT_EQ(g_input.inputEnabled, 0);
}

TEST_F(MainLoopTest, ClickStates) {
  ASSERT_TRUE(g_platform->createWindow("t", 100, 100));
  g_loop.activeState = 1;
  struct Case {
    int x, y, buttons;
    int key;
    int expected;
  } cases[] = {
      {10, 10, 0, -1, 0},           {10, 10, ButtonLeft, -1, 1},
      {10, 10, 0, KeyReturn, 1},    {10, 10, ButtonRight, -1, 2},
      {10, 10, 0, KeyEscape, 2},    {10, 10, ButtonLeft | ButtonRight, -1, 3},
      {200, 10, ButtonLeft, -1, 0},  // outside the client area
      {200, 10, 0, KeyControl, 3},   // Ctrl wherever the pointer is
  };
  for (const Case& c : cases) {
    HeadlessSetPointer(c.x, c.y);
    HeadlessSetButtons(c.buttons);
    if (c.key >= 0) HeadlessSetKeyDown(c.key, true);
    EXPECT_EQ(GetClickState(), c.expected) << c.x << "," << c.buttons << "," << c.key;
    if (c.key >= 0) HeadlessSetKeyDown(c.key, false);
  }
}

TEST_F(MainLoopTest, WheelDeltaIsClampedToOneStep) {
  struct Case {
    int delta, stored;
  } cases[] = {{120, 1}, {-120, -1}, {1, 0}, {-1, 0}, {2, 1}, {0x10078, 1}};
  for (const Case& c : cases) {
    SetWheelDelta(c.delta);
    EXPECT_EQ(GetWheelDelta(), c.stored) << c.delta;
  }
}

// A game whose script waits forever, in a fresh folder: its main loop ends
// on the run's end or a close alone.
class GameLoopTest : public MainLoopTest {
 protected:
  void SetUp() override {
    MainLoopTest::SetUp();
    GameSpec spec;
    spec.firstScript = ScriptBytes::WaitForever(10).bytes;
    ASSERT_TRUE(WriteGame(dir_.path(), spec));
    SetBasePath((dir_.path() + "/").c_str());
  }
  void TearDown() override {
    if (g_window.mainWindow) DestroyMainWindow();
    SetBasePath(nullptr);
    MainLoopTest::TearDown();
  }
  TempDir dir_;
  Watchdog watchdog_{"the end of the main loop"};
};

TEST_F(GameLoopTest, LoopEndsOnQuit) {
  ASSERT_TRUE(CreateMainWindow());
  // The start-up takes time of its own (the sound's keep-alive stream).
  uint32_t start = PlatformMilliseconds();
  HeadlessSetEndTime(start + 50);
  EXPECT_EQ(MainLoop(), 1);
  EXPECT_EQ(g_window.mainWindow, 0) << "the quit at the end of the run destroys the window";
  EXPECT_EQ(g_modes.stack, nullptr);
  EXPECT_GE(PlatformMilliseconds(), start + 50);
  EXPECT_LT(PlatformMilliseconds(), start + 60) << "the end of the run is taken at once";
}

// The end of a run that comes while the window starts (the sound's set-up
// dispatches a message) waits for the start-up to finish: the window is
// whole, the loop does not run a pass, and nothing was torn down under the
// start-up.
TEST_F(GameLoopTest, AnEndDuringStartUpWaitsForIt) {
  HeadlessSetEndTime(1);
  ASSERT_TRUE(CreateMainWindow());
  EXPECT_EQ(g_window.mainWindow, 1);
  EXPECT_TRUE(HeadlessBoxes().empty());
  EXPECT_EQ(MainLoop(), 1);
  EXPECT_EQ(g_modes.stack[0].mode, kModeScript) << "no pass ran";
  DestroyMainWindow();
  EXPECT_EQ(g_window.mainWindow, 0);
}

TEST_F(GameLoopTest, CloseAsksAndNoKeepsRunning) {
  ASSERT_TRUE(CreateMainWindow());
  uint32_t start = PlatformMilliseconds();
  std::string error;
  ASSERT_TRUE(HeadlessLoadInput("10 answer no\n10 close\n20 answer yes\n20 close\n", &error));
  HeadlessSetEndTime(1000);
  MainLoop();
  const auto& boxes = HeadlessBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "ゲームを終了しますか？");
  EXPECT_EQ(boxes[0].answer, AnswerNo);
  EXPECT_EQ(boxes[1].answer, AnswerYes);
  EXPECT_LT(PlatformMilliseconds(), start + 100) << "Yes ended the run";
}

TEST(Random, FollowsTheReferenceSequence) {
  ResetRandom();
  const uint32_t first[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
  for (uint32_t v : first) EXPECT_EQ(RandomU32(), v);
  ResetRandom();
  for (uint32_t v : first) EXPECT_EQ(RandomU31(), v >> 1);
  // The 10000th output of the reference generator seeded with 5489.
  ResetRandom();
  uint32_t last = 0;
  for (int i = 0; i < 10000; i++) last = RandomU32();
  EXPECT_EQ(last, 4123659995u);
}

TEST(Random, BelowZeroConsumesNothingAndBelowOneConsumesOne) {
  ResetRandom();
  EXPECT_EQ(RandomBelow(0), 0);
  EXPECT_EQ(RandomU32(), 3499211612u);
  ResetRandom();
  EXPECT_EQ(RandomBelow(1), 0);
  EXPECT_EQ(RandomU32(), 581869302u);
  ResetRandom();
  for (int i = 0; i < 100; i++) {
    int32_t v = RandomBelow(7);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 7);
  }
}

TEST_F(MainLoopTest, TimedWaitEndingWithAClickEndsAutomaticMode) {
  ASSERT_TRUE(g_platform->createWindow("t", 100, 100));
  g_loop.activeState = 1;
  HeadlessSetPointer(10, 10);
  struct Case {
    int buttons;
    int autoAfter;
  } cases[] = {{0, 1}, {ButtonLeft, 0}};
  for (const Case& c : cases) {
    ResetMainLoopState();
    g_loop.activeState = 1;
    g_cursor.autoMode = 1;
    g_cursor.cursorBlinking = 1;
    HeadlessSetButtons(c.buttons);
    PushMode(kModeScript, 0);
    PushMode(kModeTimedWait, static_cast<int32_t>(PlatformMilliseconds() - 5));
    RunModeHandler();
    EXPECT_EQ(g_modes.top, 0);
    EXPECT_EQ(g_cursor.autoMode, c.autoAfter) << c.buttons;
    EXPECT_EQ(g_cursor.cursorBlinking, c.autoAfter) << c.buttons;
  }
  HeadlessSetButtons(0);
  g_cursor.autoMode = 0;
}
