#include "tests/support/scenario.h"

TEST(Scenarios, ScriptBasics) { EXPECT_TRUE(RunScenario(DefaultScenarioPaths(), "script_basics")); }

TEST(Scenarios, FrameTimerAndClickInterrupt) {
  EXPECT_TRUE(RunScenario(DefaultScenarioPaths(), "hooks"));
}

TEST(Scenarios, MenuRestartAndQuit) {
  EXPECT_TRUE(RunScenario(DefaultScenarioPaths(), "menu_restart"));
}
