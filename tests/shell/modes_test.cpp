// Main-loop mode 6 (wait for a click or a key), which only the message code
// pushes: driven in-process through the headless backend's input.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input.h"
#include "engine/mainloop.h"
#include "engine/window.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/text_window.h"
#include "tests/support/engine_fixture.h"

namespace {

// Each test starts with a script mode under a wait for a click, the pointer at 100, 100 inside the
// 320 × 240 window and input live. The cursor is lit and blinking so that the tests can see the
// wait clear it.
class WaitClickMode : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(g_platform->createWindow("test", 320, 240));
    HeadlessSetPointer(100, 100);
    SetActiveState(1);
    SetInputEnabled(1);
    PushMode(kModeScript, 0);
    PushMode(kModeWaitClick, 0);
    g_cursor.cursorFrame = 1;
    g_cursor.cursorBlinking = 1;
  }
  // Lists the stack's modes from the bottom up; top is the index of the last entry, hence the <=.
  std::vector<int> Modes() {
    std::vector<int> m;
    for (int i = 0; i <= g_modes.top; i++) m.push_back(g_modes.stack[i].mode);
    return m;
  }
};

TEST_F(WaitClickMode, StaysWithoutInput) {
  RunModeHandler();
  RunModeHandler();
  EXPECT_EQ(Modes(), (std::vector<int>{0, 6}));
  EXPECT_EQ(g_cursor.cursorBlinking, 1);
}

TEST_F(WaitClickMode, ClickReturnSpaceRightClickAndEscapeEndIt) {
  struct Case {
    const char* name;
    int buttons, key;
  } cases[] = {
      {"left", ButtonLeft, -1}, {"right", ButtonRight, -1}, {"return", 0, KeyReturn},
      {"escape", 0, KeyEscape}, {"space", 0, KeySpace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetModeStack();
    PushMode(kModeWaitClick, 0);
    g_cursor.cursorBlinking = 1;
    g_message.currentVoice = 12;
    HeadlessSetButtons(c.buttons);
    if (c.key >= 0) HeadlessSetKeyDown(c.key, true);
    RunModeHandler();
    // The wait ends and the wait for the release follows.
    EXPECT_EQ(Modes(), (std::vector<int>{0, 9}));
    EXPECT_EQ(g_cursor.cursorBlinking, 0);
    EXPECT_EQ(g_cursor.cursorFrame, 0);
    // The message's voice is forgotten.
    EXPECT_EQ(g_message.currentVoice, -1);
    // Releases the button and the key so that the next case starts with nothing held.
    HeadlessSetButtons(0);
    if (c.key >= 0) HeadlessSetKeyDown(c.key, false);
  }
}

TEST_F(WaitClickMode, ClickOutsideTheWindowIsNotCounted) {
  // x -5 lies left of the window, so the held button leaves the wait in place.
  HeadlessSetPointer(-5, 100);
  HeadlessSetButtons(ButtonLeft);
  RunModeHandler();
  EXPECT_EQ(Modes(), (std::vector<int>{0, 6}));
}

TEST_F(WaitClickMode, SkipClearsTheCursorButKeepsWaiting) {
  g_window.skipMode = 1;
  g_message.currentVoice = 12;
  // With skip on, one pass clears the blinking but does not end the wait or forget the voice,
  // unlike a click.
  RunModeHandler();
  EXPECT_EQ(g_message.currentVoice, 12);
  EXPECT_EQ(Modes(), (std::vector<int>{0, 6}));
  EXPECT_EQ(g_cursor.cursorBlinking, 0);
}

}  // namespace
