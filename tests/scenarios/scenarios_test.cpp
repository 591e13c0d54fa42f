#include "tests/support/scenario.h"
#include "tools/aviwriter.h"

TEST(Scenarios, ScriptBasics) { EXPECT_TRUE(RunScenario(DefaultScenarioPaths(), "script_basics")); }

TEST(Scenarios, FrameTimerAndClickInterrupt) {
  EXPECT_TRUE(RunScenario(DefaultScenarioPaths(), "hooks"));
}

TEST(Scenarios, MenuRestartAndQuit) {
  EXPECT_TRUE(RunScenario(DefaultScenarioPaths(), "menu_restart"));
}

// Opcode 183 with the real binary: the music stops, mode 4 runs the movie
// until a click, then the movie stops and closes, the whole frame is shown
// again and mode 4 pops; a restart during the second movie ends it the same
// way. The movie is our writer's: 2 s of 64 x 48 frames with sound.
TEST(Scenarios, MovieEndsAtAClickAndAtARestart) {
  ScenarioPaths paths = DefaultScenarioPaths();
  ScenarioOptions options;
  options.runMs = 5000;
  options.prepare = [](const std::string& dir, std::string* error) {
    if (WriteAviFile(dir + "/clip.avi", SimpleAvi(30, 15, 64, 48, 2000))) return true;
    *error = "cannot write the movie";
    return false;
  };
  std::string keep;
  EXPECT_TRUE(RunScenario(paths, "movie", options, &keep));
  // The steps in order, with what the mode lines do not show.
  const char* steps[] = {"trace music stop by its source not built",
                         "movie open clip.avi",
                         "movie start",
                         "push 4 0",
                         "present 0 0 160 120",
                         "movie stop",
                         "movie close",
                         "pop 4",
                         "movie open clip.avi",
                         "push 4 0",
                         "set 26 0",
                         "movie stop",
                         "movie close",
                         "present 0 0 160 120",
                         "end"};
  size_t at = 0;
  for (const char* step : steps) {
    size_t found = keep.find(step, at);
    ASSERT_NE(found, std::string::npos) << step << " missing or out of order in:\n" << keep;
    at = found + 1;
  }
}
