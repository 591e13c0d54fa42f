/*
 * Drives the menu and input code on the headless platform and reads its state back: which menu
 * items are enabled and how they are labelled, skip mode, the confirmation boxes, the full-screen
 * menu strip, shortcut keys, the cursor shape and the desktop-depth check. The fixture gives the
 * engine a zeroed array of local words and a 640x480 window with input on, so each test sets only
 * the words and globals it needs. Box answers are queued with HeadlessQueueAnswer before the call
 * that shows the box, and HeadlessBoxes() records every box shown, in order.
 */
#include "engine/menu.h"

#include <gtest/gtest.h>

#include "engine/input.h"
#include "engine/mainloop.h"
#include "engine/shortcut.h"
#include "engine/window.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "script/vars.h"
#include "tests/support/engine_fixture.h"

namespace {

class MenuTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The engine reads script words through this pointer, so tests change them by writing locals_,
    // such as index 10 below; TearDown nulls it again before the array is destroyed with the
    // fixture.
    g_vars.localVars = locals_;
    ASSERT_TRUE(g_platform->createWindow("t", 640, 480));
    g_loop.activeState = 1;
    g_input.inputEnabled = 1;
  }
  void TearDown() override {
    g_vars.localVars = nullptr;
    EngineTest::TearDown();
  }
  // An item the headless menu does not know reads as disabled, and Label gives an empty string for
  // it.
  bool Enabled(int id) {
    HeadlessMenuItem m;
    return HeadlessMenuItemState(id, &m) && m.enabled;
  }
  std::string Label(int id) {
    HeadlessMenuItem m;
    return HeadlessMenuItemState(id, &m) ? m.label : "";
  }
  int32_t locals_[kLocalCount] = {};
};

}  // namespace

// Quit and restart follow only the first switch; settings and volume also need menuItemsAllowed;
// skip also needs the value stored in locals_[10].
TEST_F(MenuTest, ItemsFollowTheSwitches) {
  struct Case {
    int on, allowed, scenarioSkip;
    bool quit, settings, skip;
  } cases[] = {
      {1, 1, 1, true, true, true},
      {1, 0, 1, true, false, true},
      {1, 1, 0, true, true, false},
      {0, 1, 1, false, false, false},
  };
  for (const Case& c : cases) {
    g_menu.menuItemsAllowed = c.allowed;
    locals_[10] = c.scenarioSkip;
    EnableMenuItems(c.on);
    EXPECT_EQ(Enabled(kMenuQuit), c.quit);
    EXPECT_EQ(Enabled(kMenuRestart), c.quit);
    EXPECT_EQ(Enabled(kMenuSettings), c.settings);
    EXPECT_EQ(Enabled(kMenuVolume), c.settings);
    EXPECT_EQ(Enabled(kMenuSkip), c.skip);
  }
}

TEST_F(MenuTest, SkipTurnsOnOnlyForReadTextAndRelabels) {
  locals_[10] = 1;
  ToggleSkip();
  EXPECT_EQ(g_window.skipMode, 0) << "unread text cannot be skipped";
  // Only after the current message is marked read does the next toggle turn skipping on and
  // relabel the item; the toggle after that turns it off and puts the label back.
  g_menu.messageAlreadyRead = 1;
  ToggleSkip();
  EXPECT_EQ(g_window.skipMode, 1);
  EXPECT_EQ(Label(kMenuSkip), "ストップ");
  ToggleSkip();
  EXPECT_EQ(g_window.skipMode, 0);
  EXPECT_EQ(Label(kMenuSkip), "スキップ");
}

TEST_F(MenuTest, F1TogglesSkipOncePerPress) {
  locals_[10] = 1;
  g_menu.messageAlreadyRead = 1;
  std::string error;
  // F1 is held from 1 to 200 ms and again from 300 to 310 ms, so a long hold must count once: the
  // loop below must see exactly two changes, 0 to 1 and back to 0.
  ASSERT_TRUE(
      HeadlessLoadInput("1 keydown f1\n200 keyup f1\n300 keydown f1\n310 keyup f1\n", &error));
  PushMode(kModeScript, 0);
  int toggles = 0, last = g_window.skipMode;
  while (PlatformMilliseconds() < 400) {
    FrameTick();
    PumpOneMessage();
    // Counts each change of skipMode seen after one frame and one pumped message.
    if (g_window.skipMode != last) toggles++, last = g_window.skipMode;
  }
  EXPECT_EQ(toggles, 2);
  EXPECT_EQ(g_window.skipMode, 0);
}

TEST_F(MenuTest, RestartAsksAndYesResetsThroughTheLoop) {
  PushMode(kModeScript, 0);
  // A timed wait with the largest int32 argument sits above the script mode, so the stack check at
  // the end shows the reset removing it.
  PushMode(kModeTimedWait, 0x7fffffff);
  HeadlessQueueAnswer(AnswerNo);
  RunMenuCommand(kMenuRestart);
  EXPECT_EQ(g_loop.restartRequested, 0);
  HeadlessQueueAnswer(AnswerYes);
  RunMenuCommand(kMenuRestart);
  EXPECT_EQ(g_loop.restartRequested, 1);
  // The No and the Yes each showed one box; the second is the restart question with the second
  // button as its default.
  ASSERT_EQ(HeadlessBoxes().size(), 2u);
  EXPECT_EQ(HeadlessBoxes()[1].text, "ゲームを再起動しますか？");
  EXPECT_TRUE(HeadlessBoxes()[1].flags & BoxDefaultButton2);
  // The menu command only sets the flag; the next mode-handler pass carries out the restart,
  // clears the flag and leaves only the script mode, at index 0.
  RunModeHandler();
  EXPECT_EQ(g_loop.restartRequested, 0);
  EXPECT_EQ(g_modes.top, 0) << "the reset leaves the script mode alone on the stack";
}

// With confirmOpen set a box counts as already up, so neither command may show another.
TEST_F(MenuTest, NoSecondConfirmationWhileOneIsOpen) {
  g_window.confirmOpen = 1;
  RunMenuCommand(kMenuRestart);
  RunMenuCommand(kMenuQuit);
  EXPECT_TRUE(HeadlessBoxes().empty());
}

// The quit box greys the strip's items while it is open and gives them back
// after; without the strip the window's menu is left as it stands.
TEST_F(MenuTest, QuitBoxGivesTheStripItsItemsBack) {
  locals_[10] = 1;
  for (bool strip : {true, false}) {
    // ShowMenuWindow(0) shows the strip, as the next test checks; ShowMenuWindow(100) at the end
    // of the pass hides it before the next pass.
    if (strip) ShowMenuWindow(0);
    EnableMenuItems(0);
    HeadlessQueueAnswer(AnswerNo);
    EXPECT_EQ(ConfirmQuit(), 0);
    EXPECT_EQ(Enabled(kMenuQuit), strip) << strip;
    EXPECT_EQ(Enabled(kMenuSkip), strip) << strip;
    ShowMenuWindow(100);
  }
}

TEST_F(MenuTest, FullScreenStripFollowsThePointer) {
  ShowMenuWindow(0);
  EXPECT_TRUE(HeadlessMenuStripShown());
  ShowMenuWindow(16);
  EXPECT_TRUE(HeadlessMenuStripShown());
  ShowMenuWindow(17);
  EXPECT_FALSE(HeadlessMenuStripShown());
  // After 17 has hidden the strip, 5 does not bring it back, although 16 kept it up while it was
  // shown.
  ShowMenuWindow(5);
  EXPECT_FALSE(HeadlessMenuStripShown());
}

TEST_F(MenuTest, ShortcutsReplaceRefuseZeroAndReportTheFirstKeyDown) {
  CreateShortcutKeys();
  RegisterShortcut(5, 7);
  // A second registration for key 5 replaces its value instead of adding a pair; a zero value is
  // refused with an error box and adds nothing.
  RegisterShortcut(5, 9);
  RegisterShortcut(6, 0);
  ASSERT_EQ(g_shortcutKeys->pairs.size(), 1u);
  EXPECT_EQ(g_shortcutKeys->pairs[0].value, 9);
  ASSERT_EQ(HeadlessBoxes().size(), 1u);
  EXPECT_EQ(HeadlessBoxes()[0].caption, "Vantor::Shortcut error");
  RegisterShortcut(25, 3);
  // With no key down nothing matches and 0 comes back.
  EXPECT_EQ(FindPressedShortcut(), 0);
  HeadlessSetKeyDown(KeySpace, true);
  HeadlessSetKeyDown(KeyNumpad0 + 5, true);
  EXPECT_EQ(FindPressedShortcut(), 9) << "registration order decides";
  // With input off, keys still marked down are not polled.
  g_input.inputEnabled = 0;
  EXPECT_EQ(FindPressedShortcut(), 0) << "no key polling while input is off";
}

TEST_F(MenuTest, CursorShapeByModeAndFrame) {
  struct Case {
    int autoMode, voice, frame, shape;
  } cases[] = {
      {0, 0, 0, CursorArrow}, {0, 0, 1, 1}, {0, 0, 2, 2}, {0, 1, 0, 3},
      {0, 1, 2, 5},           {1, 1, 0, 5}, {1, 0, 2, 7}, {1, 0, 3, CursorArrow},
  };
  // The cases pin exact shapes: frames 1 and 2 give shapes 1 and 2 with neither voice nor auto
  // mode, and frame 3 in auto mode falls back to the arrow.
  for (const Case& c : cases) {
    g_cursor.autoMode = c.autoMode;
    g_cursor.voiceCursor = c.voice;
    g_cursor.cursorFrame = c.frame;
    UpdateCursorShape();
    // The message joins the three inputs, so 102 reads as autoMode 1, voice 0, frame 2.
    EXPECT_EQ(HeadlessCursorShape(), c.shape) << c.autoMode << c.voice << c.frame;
  }
}

TEST_F(MenuTest, DesktopDepthBelowSixteenRefusesToStart) {
  struct Case {
    int bpp;
    bool ok;
  } cases[] = {{15, false}, {8, false}, {16, true}, {24, true}, {32, true}};
  for (const Case& c : cases) {
    HeadlessSetDesktop(1920, 1080, c.bpp);
    EXPECT_EQ(CheckDesktopDepth(), c.ok) << c.bpp;
  }
  // Only the two refused depths, 15 and 8, showed a box; 16 and above pass with none.
  ASSERT_EQ(HeadlessBoxes().size(), 2u);
  EXPECT_EQ(HeadlessBoxes()[0].text, "ハイカラーモード以上で起動し直してください。");
  EXPECT_EQ(HeadlessBoxes()[0].caption, "Miravel");
}
