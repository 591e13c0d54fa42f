// A script that never waits: it keeps running as before, but the end of the
// game still comes, by the end of a headless run, the close box, the menu's
// quit and an end signal, within a second of wall time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "data/pack.h"
#include "engine/mainloop.h"
#include "engine/state.h"
#include "engine/window.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/run_options.h"
#include "script/system_words.h"
#include "script/vars.h"
#include "tests/support/box_programs.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"
#include "tests/support/watchdog.h"
#include "tools/game/vasm.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kVantor = VANTOR_EXE;

// Two instructions a turn, counted in a global, never a wait.
const char kSpinGame[] =
    ".game width=320 height=240 globals=4\n"
    ".script 2\n"
    "  end\n"
    ".script 3\n"
    "spin:\n"
    "  G[0] += 1\n"
    "  goto spin\n";

double SecondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

class BusyScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(BuildGameFromText(kSpinGame, dir_.path(), &error)) << error;
  }
  // Start the engine on the backend in the game folder, as the program
  // does; false when the window backend cannot start here.
  bool Start(bool headless) {
    RunOptions options;
    options.headless = headless;
    if (StartRun("vantor-test", options) != 0) return false;
    started_ = true;
    ResetEngineState();
    SetBasePath((dir_.path() + "/").c_str());
    return CreateMainWindow();
  }
  void Stop() {
    if (!started_) return;
    if (g_window.mainWindow) DestroyMainWindow();
    ResetEngineState();
    EndRun();
    started_ = false;
  }
  void TearDown() override { Stop(); }
  TempDir dir_;
  bool started_ = false;
};

}  // namespace

// The end of a headless run comes in virtual time the busy script counts;
// the script's own course is unchanged: no frame passed while it ran.
TEST_F(BusyScriptTest, HeadlessRunEndsAtItsEndTime) {
  ASSERT_TRUE(Start(true));
  uint32_t start = PlatformMilliseconds();
  HeadlessSetEndTime(start + 200);
  Clock::time_point wall = Clock::now();
  Watchdog watchdog("the end of the headless run");
  MainLoop();
  EXPECT_LT(SecondsSince(wall), 1.0);
  EXPECT_GE(PlatformMilliseconds(), start + 200);
  EXPECT_LT(PlatformMilliseconds(), start + 210) << "the end is taken within a block";
  EXPECT_EQ(g_window.mainWindow, 0);
  ASSERT_NE(g_vars.globalVars, nullptr);
  // Two instructions a turn: each millisecond holds half a block of turns.
  EXPECT_GE(g_vars.globalVars[0], 200 * static_cast<int>(kBusyBlockSteps / 2) - 2);
  EXPECT_LE(g_vars.globalVars[0], 201 * static_cast<int>(kBusyBlockSteps / 2));
  EXPECT_EQ(g_vars.localVars[kWordFrameCounter], 0) << "no frame tick ran inside the script";
}

// The close box and the menu's quit ask, as in any pass; No keeps the
// script running, Yes ends it.
TEST_F(BusyScriptTest, HeadlessCloseAndMenuQuitAsk) {
  struct Case {
    const char* input;
    uint32_t endsBy;
    size_t boxes;
  } cases[] = {
      {"100 answer no\n100 close\n300 answer yes\n300 close\n", 310, 2},
      {"200 answer yes\n200 menu quit\n", 210, 1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Start(true));
    std::string error;
    ASSERT_TRUE(HeadlessLoadInput(c.input, &error)) << error;
    HeadlessSetEndTime(5000);
    Watchdog watchdog("the end of the headless run on the quit box's Yes");
    MainLoop();
    EXPECT_LT(PlatformMilliseconds(), c.endsBy) << c.input;
    ASSERT_EQ(HeadlessBoxes().size(), c.boxes) << c.input;
    EXPECT_EQ(HeadlessBoxes().back().text, "ゲームを終了しますか？");
    Stop();
  }
}

// In a window the close box and the menu's quit reach the engine from the
// window system while the script spins. The tests run the window backend
// on a driver without a display (the test environment chooses it), where
// the box cannot be shown and takes its first button, Yes: with whatever
// box programs the machine has, and with a desktop's that fail where no
// display answers.
TEST_F(BusyScriptTest, WindowAnswersCloseAndMenuQuitAtOnce) {
  const char* display = getenv("DISPLAY");
  std::string savedDisplay = display ? display : "";
  // No real box may open: there would be nobody to answer it.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EngineEvent close = {};
  close.kind = EventKind::Close;
  EngineEvent quit = {};
  quit.kind = EventKind::MenuCommand;
  quit.command = kMenuQuit;
  struct Case {
    EngineEvent request;
    bool failingBoxPrograms;
  };
  for (const Case& c :
       {Case{close, false}, Case{quit, false}, Case{close, true}, Case{quit, true}}) {
    std::unique_ptr<FailingBoxPrograms> programs;
    if (c.failingBoxPrograms) programs = std::make_unique<FailingBoxPrograms>();
    if (!Start(false)) {
      if (display) setenv("DISPLAY", savedDisplay.c_str(), 1);
      GTEST_SKIP() << "the window backend cannot start without a display driver";
    }
    std::atomic<int64_t> postedAt{0};
    // Posted from another thread while the main thread spins, as the
    // window system's events arrive.
    std::thread user([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      postedAt = Clock::now().time_since_epoch().count();
      g_platform->postEvent(c.request);
    });
    // A box that answers No leaves the game spinning: the watchdog ends it
    // as a quit from the window system would.
    Watchdog watchdog("the end of the game on the request's box", kWatchdogTime, PostQuit);
    MainLoop();
    Clock::time_point ended = Clock::now();
    user.join();
    double answered =
        std::chrono::duration<double>(ended - Clock::time_point(Clock::duration(postedAt.load())))
            .count();
    EXPECT_LT(answered, 1.0) << "kind " << static_cast<int>(c.request.kind)
                             << (c.failingBoxPrograms ? ", failing box programs" : "");
    EXPECT_GT(g_vars.globalVars[0], 0);
    Stop();
  }
  if (display) setenv("DISPLAY", savedDisplay.c_str(), 1);
}

// An end signal ends the spinning program as a quit does, headless and in a
// window (on the test environment's driver without a display), with
// status 0.
TEST_F(BusyScriptTest, EndSignalEndsTheProgram) {
  for (const char* backend : {"--headless", ""}) {
    std::string v = ShellQuote(kVantor);
    // The lock file exists once the backend has taken the signals over.
    std::string script =
        "rm -f t.txt; DISPLAY= " + v + " " + backend + " --transcript t.txt & p=$!; " +
        "for i in $(seq 200); do [ -e .vantor.lock ] && break; sleep 0.05; done; " +
        "sleep 0.3; kill -TERM $p; s=$(date +%s%N); wait $p; echo status=$?; " +
        "echo ms=$(( ($(date +%s%N) - s) / 1000000 ))";
    std::string out;
    Watchdog watchdog(std::string("the end of the program ") + backend + " on the end signal",
                      kProgramWatchdogTime);
    ASSERT_EQ(RunIn(dir_.path(), "bash -c " + ShellQuote(script), &out), 0) << out;
    EXPECT_NE(out.find("status=0"), std::string::npos) << backend << out;
    size_t at = out.find("ms=");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_LT(std::stoi(out.substr(at + 3)), 1000) << backend << out;
    std::string t = ReadFileText(dir_.file("t.txt"));
    EXPECT_NE(t.find("window destroyed"), std::string::npos) << backend << t;
  }
}
