// The system opcodes that keep state for others: data buffers, transition
// timing, resume points, the deferred jump, automatic mode and the click
// waits' pushes; run in-process on the script machine.
#include "script/system_ops.h"

#include "engine/input.h"
#include "screen/screen.h"
#include "script/system_words.h"
#include "tests/script/fixture.h"

namespace {

class SystemOps : public ScriptTest {
 protected:
  // The opcodes leave their state in globals that outlive a test, so it is put back before the
  // base teardown: the system-op and input state, a zero transition speed and delay, and
  // presentation mode 1.
  void TearDown() override {
    ResetSystemOps();
    ResetInputState();
    g_screen.transitionSpeed = g_screen.transitionDelay = 0;
    g_screen.presentMode = 1;
    ScriptTest::TearDown();
  }
  // Collects the mode numbers from the bottom of g_modes (index 0) up to top, inclusive, so a test
  // can compare the whole stack at once.
  std::vector<int> Modes() {
    std::vector<int> m;
    for (int i = 0; i <= g_modes.top; i++) m.push_back(g_modes.stack[i].mode);
    return m;
  }
};

TEST_F(SystemOps, DataBuffersAreSizedAndDamagedSizesRefused) {
  Load(
      "alloc_data_buffer 5, 12, 10\n"
      "alloc_data_buffer 6, 4, 3\n"
      "alloc_data_buffer 6, 4, -1\n"          // refused: slot 6 keeps its buffer
      "alloc_data_buffer 7, 65535, 100000\n"  // refused: far too large
      "alloc_data_buffer 900, 4, 1\n"         // no such slot
      "alloc_data_buffer 8, 65535, 600\n"     // 39 MB
      "alloc_data_buffer 9, 65535, 600\n"     // refused: past the buffers' budget
      "alloc_data_buffer 8, 65535, 601\n"     // replaces slot 8
      "end");
  Run();
  // The length is the product of the last two operands: 12 x 10 = 120 for slot 5, and 4 x 3 = 12
  // for slot 6, which keeps that length after the refused -1 request.
  EXPECT_EQ(g_services.dataBuffers[5].length, 120u);
  EXPECT_EQ(g_services.dataBuffers[6].length, 12u);
  EXPECT_EQ(g_services.dataBuffers[7].data, nullptr);
  EXPECT_EQ(g_services.dataBuffers[8].length, 65535u * 601);
  EXPECT_EQ(g_services.dataBuffers[9].data, nullptr);
  EXPECT_EQ(TopModeNumber(), 27) << "the script ran to its end";
}

TEST_F(SystemOps, TransitionTimingTakesTheDelayOnlyWithByteZero) {
  Load("transition_timing 3, 0, 40\ntransition_timing 5, 1\nend");
  Run();
  // Byte 0 sets speed 3 and delay 40; byte 1 then changes only the speed, so the delay stays 40.
  EXPECT_EQ(g_screen.transitionSpeed, 5);
  EXPECT_EQ(g_screen.transitionDelay, 40);
}

TEST_F(SystemOps, ResumePointsAndTheDeferredJump) {
  Load(
      "record_resume_point\n"
      "here: deferred_jump away\n"
      "after: L[20] = 1\n"
      "end\n"
      "away: end");
  Run();
  // The label recorded is the instruction after record_resume_point.
  EXPECT_EQ(g_services.buttonResumePc, Label("here"));
  EXPECT_EQ(g_services.messageResumePc, Label("after")) << "no jump without deferred refresh";
  EXPECT_EQ(ReadLocal(20), 1);

  Load("deferred_jump away\nL[20] = 2\nend\naway: end");
  // Clears the modes the first run left, so the second script starts from the bottom of the stack.
  ResetModeStack();
  g_services.deferredRefresh = 1;
  Run();
  EXPECT_EQ(g_services.messageResumePc, Label("away"));
  // Still 1 from the first script: the jump to away skipped the assignment of 2, and locals
  // persist between loads.
  EXPECT_EQ(ReadLocal(20), 1);
}

TEST_F(SystemOps, DeferredRefreshHoldsPresentationUntilItsEnd) {
  g_services.deferredRefresh = 1;
  g_services.buttonEvent = 1;
  Load("refresh_control 1, 255\nL[20] = 1\nend");
  Run();
  EXPECT_EQ(g_screen.presentMode, 0) << "deferred: presentation stays off";
  Load("end_deferred_refresh 0\nL[21] = 1\nend");
  ResetModeStack();
  Run();
  EXPECT_EQ(g_screen.presentMode, 1);
  EXPECT_EQ(g_services.deferredRefresh, 0);
  // Ending the deferred refresh also clears the pending button event.
  EXPECT_EQ(g_services.buttonEvent, 0);
  EXPECT_EQ(ReadLocal(21), 1);
}

TEST_F(SystemOps, AutoModeAndCursorSwitchSetTheCursorState) {
  Load("auto_mode 1\nend");
  Run();
  EXPECT_EQ(g_cursor.autoMode, 1);
  EXPECT_EQ(g_cursor.cursorFrame, 1);
  EXPECT_EQ(g_cursor.cursorBlinking, 1);
  Load("cursor_switch 0\nend");
  ResetModeStack();
  Run();
  EXPECT_EQ(g_cursor.cursorFrame, 0);
  EXPECT_EQ(g_cursor.cursorBlinking, 0);
}

TEST_F(SystemOps, ClickWaitsPushTheirModes) {
  Load("wait_click_release\nend");
  // StepScript runs a single opcode, so the pushed modes are seen before any of them is served.
  StepScript();
  EXPECT_EQ(Modes(), (std::vector<int>{0, 7, 9})) << "the release wait runs first";
  EXPECT_EQ(g_cursor.cursorBlinking, 1);

  Load("wait_release\nwait_release\nend");
  ResetModeStack();
  StepScript();
  // One step runs only the first wait_release, pushing a single 9.
  EXPECT_EQ(Modes(), (std::vector<int>{0, 9}));
  ResetModeStack();
  g_services.deferredRefresh = 1;
  StepScript();
  EXPECT_EQ(Modes(), std::vector<int>{0}) << "no wait while refresh is deferred";
}

TEST_F(SystemOps, ColorModeWithoutFrameBuffersEndsTheGame) {
  Load("set_color_mode 0\nL[20] = 1\nend");
  StepScript();
  // One step reaches mode 27 at once, so the assignment to L[20] never runs.
  EXPECT_EQ(TopModeNumber(), 27);
  EXPECT_EQ(g_screen.trueColor, 1) << "nothing to convert";
}

TEST_F(SystemOps, MessageWindowsAreCountedUpToTheTable) {
  Load(
      "add_message_window 0, 0, 40, 4, 16, 16\n"
      "add_message_window 0, 300, 40, 4, 16, 16\n"
      "end");
  Run();
  EXPECT_EQ(ReadLocal(kWordMessageWindow), 2);
  Load("add_message_window 0, 0, 40, 4, 16, 16\nL[20] = 1\nend");
  ResetModeStack();
  // With the count at 127, the next add would be record 128, past the table: it is refused, and
  // the script goes on to set L[20].
  WriteLocal(kWordMessageWindow, 127);
  Run();
  EXPECT_EQ(ReadLocal(kWordMessageWindow), 127) << "record 128 does not exist";
  EXPECT_EQ(ReadLocal(20), 1);
}

}  // namespace
