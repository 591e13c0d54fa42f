#include "tests/support/scenario.h"

TEST(Scenarios, ScriptBasics) { EXPECT_TRUE(RunScenario(DefaultScenarioPaths(), "script_basics")); }

TEST(Scenarios, FrameTimerAndClickInterrupt) {
  EXPECT_TRUE(RunScenario(DefaultScenarioPaths(), "hooks"));
}
