/*
 * Drives the script machine one instruction at a time with StepScript, or to a stop with Run, on
 * assembled source or raw bytes, then checks the mode stack, call frames, variables and service
 * state. Every way of stopping that these tests check (the end word, running off the code, a cut
 * instruction, an opcode past the table) leaves mode 27 on top. Calls push frames that return
 * pops; system calls and hooks switch code to the system block and back. Tests that load a second
 * script after one has ended call ResetModeStack so that the mode 27 left behind cannot pass the
 * next check by itself.
 */
#include "screen/screen.h"
#include "script/opcodes.h"
#include "script/signature.h"
#include "script/system_words.h"
#include "tests/script/fixture.h"

namespace {

using ControlTest = ScriptTest;

TEST_F(ControlTest, EndWordEndsThroughModeTwentySeven) {
  Load("end");
  // StepScript returns 0 once the machine has stopped and 1 while it can go on.
  EXPECT_EQ(StepScript(), 0);
  EXPECT_EQ(TopModeNumber(), 27);
}

TEST_F(ControlTest, RunningOffTheEndEndsLikeTheEndWord) {
  Load("L[1] = 1");
  // The assignment itself is a normal step; only the next fetch finds pc at the end of the code.
  EXPECT_EQ(StepScript(), 1);
  EXPECT_EQ(StepScript(), 0);
  EXPECT_EQ(TopModeNumber(), 27);
  // An instruction cut short by the end of the code.
  LoadBytes({10, 0, 1, 2});
  // Without this reset, the mode 27 from the previous script would already be on top and the check
  // below would prove nothing.
  ResetModeStack();
  EXPECT_EQ(StepScript(), 0);
  EXPECT_EQ(TopModeNumber(), 27);
  // A jump past the end.
  Load("goto 100000");
  ResetModeStack();
  // The goto is still a successful step; the jump's target is only found to be out of range on the
  // next fetch.
  EXPECT_EQ(StepScript(), 1);
  EXPECT_EQ(StepScript(), 0);
  EXPECT_EQ(TopModeNumber(), 27);
}

TEST_F(ControlTest, OpcodeOutsideTheTableEndsTheScript) {
  // The opcode word is read low byte first, so 0x46, 0x01 is 326; this step still returns 1, but
  // the script has ended.
  LoadBytes({0x46, 0x01});  // 326
  EXPECT_EQ(StepScript(), 1);
  EXPECT_EQ(TopModeNumber(), 27);
}

TEST_F(ControlTest, AClickEndsSkippingBeforeTheNextInstruction) {
  Load("L[20] = 1\nend");
  ASSERT_TRUE(g_platform->createWindow("t", 640, 480));
  HeadlessSetPointer(10, 10);
  HeadlessSetButtons(ButtonLeft);
  g_loop.activeState = 1;
  g_window.skipMode = 1;
  // The held left button inside a created, active window clears skip mode during the step, and the
  // instruction still executes.
  ASSERT_EQ(StepScript(), 1);
  EXPECT_EQ(g_window.skipMode, 0);
  EXPECT_EQ(g_vars.localVars[20], 1);
}

TEST_F(ControlTest, ResourceReferenceMinusTwoStandsForTheDefaultPair) {
  g_machine.defaultScn = 1;
  g_machine.defaultGrp = 77;
  // 0xFE is -2 as a signed byte, so only that byte is consumed and the two 9s are never read; the
  // pair comes from the defaults.
  LoadBytes({0xFE, 9, 9});
  ReadResourceRef();
  EXPECT_EQ(g_machine.pc, 1u);
  EXPECT_EQ(g_machine.currentScn, 1);
  EXPECT_EQ(g_machine.currentGrp, 77);
  // Any other first byte is the scene, followed by a 16-bit group low byte first: three bytes in
  // all.
  LoadBytes({2, 0x34, 0x12});
  ReadResourceRef();
  EXPECT_EQ(g_machine.pc, 3u);
  EXPECT_EQ(g_machine.currentScn, 2);
  EXPECT_EQ(g_machine.currentGrp, 0x1234);
}

TEST_F(ControlTest, IfCaseGotoAndSharedHandlers) {
  Load(R"(
      if 0, a
      L[20] = 1
  a:  if_3 1, b
      L[21] = 1
  b:  if_4 0, c
      L[22] = 1
  c:  switch 7
      case 6, d
      L[23] = 1
  d:  case 7, e
      L[24] = 1
  e:  goto f
      L[25] = 1
  f:  end
  )");
  // The results show each conditional form jumping to its label on a zero operand and falling
  // through on non-zero, a case whose value differs from the switch's jumping past its body, and a
  // matching case running into it.
  Run();
  EXPECT_EQ(TopModeNumber(), 27);
  EXPECT_EQ(g_vars.localVars[20], 0);
  EXPECT_EQ(g_vars.localVars[21], 1);
  EXPECT_EQ(g_vars.localVars[22], 0);
  EXPECT_EQ(g_vars.localVars[23], 0);
  EXPECT_EQ(g_vars.localVars[24], 1);
  EXPECT_EQ(g_vars.localVars[25], 0);
}

TEST_F(ControlTest, CallWithThreeArgumentsPutsThemBelowTheBase) {
  Load(R"(
      call sub, [11, 22, 33]
      L[30] = L[0]
      end
  sub:
      L[20] = A[-1]
      L[21] = A[-2]
      L[22] = A[-3]
      L[0] = 99
      return
  )");
  // The arguments are stored below the base with the first one highest: 11 at base + 2 and 33 at
  // base, so A[-1] reads 11 and A[-3] reads 33.
  int32_t base = g_vars.localBase;
  Run();
  EXPECT_EQ(g_vars.localVars[20], 11);
  EXPECT_EQ(g_vars.localVars[21], 22);
  EXPECT_EQ(g_vars.localVars[22], 33);
  EXPECT_EQ(g_vars.localVars[base + 2], 11);
  EXPECT_EQ(g_vars.localVars[base], 33);
  // Local words are not saved across the call: the 99 written in sub is what the caller reads
  // after the return.
  EXPECT_EQ(g_vars.localVars[30], 99);
  EXPECT_EQ(g_vars.localBase, base);
  EXPECT_EQ(g_machine.callDepth, 0);
}

TEST_F(ControlTest, CallWithoutArgumentsKeepsTheBase) {
  Load("call sub, []\nend\nsub: L[20] = 1\nreturn");
  int32_t base = g_vars.localBase;
  // A single step executes the call; an empty list pushes a frame (depth 1) but leaves the base
  // where it was.
  ASSERT_EQ(StepScript(), 1);
  EXPECT_EQ(g_vars.localBase, base);
  EXPECT_EQ(g_machine.callDepth, 1);
}

TEST_F(ControlTest, ComputedGotoAndCallTakeOnlyIndicesInsideTheTable) {
  struct Case {
    int32_t index;
    int want;  // local word set: 20, 21, or 0 (fell through: 29)
  } cases[] = {{1, 20}, {2, 21}, {0, 29}, {-1, 29}, {3, 29}, {0x10001, 29}};
  for (const Case& c : cases) {
    // Clears ten words, 20 to 29, so only the word this case sets can read 1.
    memset(g_vars.localVars + 20, 0, 40);
    Load("computed_goto " + std::to_string(c.index) +
         ", [one, two]\n"
         "L[29] = 1\nend\none: L[20] = 1\nend\ntwo: L[21] = 1\nend");
    ResetModeStack();
    Run();
    EXPECT_EQ(g_vars.localVars[c.want], 1) << c.index;
    memset(g_vars.localVars + 20, 0, 40);
    Load("computed_call " + std::to_string(c.index) +
         ", [one, two]\n"
         "L[29] = 1\nend\none: L[20] = 1\nreturn\ntwo: L[21] = 1\nreturn");
    ResetModeStack();
    Run();
    // A computed call returns to the line after it, so word 29 is set whether or not an entry was
    // called.
    EXPECT_EQ(g_vars.localVars[29], 1) << c.index;
    if (c.want != 29) {
      EXPECT_EQ(g_vars.localVars[c.want], 1) << c.index;
    }
    EXPECT_EQ(g_machine.callDepth, 0);
  }
}

TEST_F(ControlTest, SystemCallRunsInTheSystemBlock) {
  LoadSystem("L[40] = 7\nreturn");
  Load("system_call 0, [5]\nL[41] = 1\nend");
  ASSERT_EQ(StepScript(), 1);
  EXPECT_EQ(g_machine.systemDepth, 1);
  // After the call the machine fetches from the system block; the system return sets scriptCode
  // back to scriptBuffer and systemDepth back to 0.
  EXPECT_EQ(g_machine.scriptCode, g_machine.systemBlock);
  Run();
  EXPECT_EQ(g_vars.localVars[40], 7);
  EXPECT_EQ(g_vars.localVars[41], 1);
  EXPECT_EQ(g_machine.systemDepth, 0);
  EXPECT_EQ(g_machine.scriptCode, g_machine.scriptBuffer);
}

TEST_F(ControlTest, CallFramesHaveAFixedCapacityAndAReturnAtDepthZeroIsIgnored) {
  Load("r: call r, []");
  // The call jumps to itself, so each step pushes one more frame until the capacity is reached.
  for (int i = 0; i < kCallFrameCapacity; i++) ASSERT_EQ(StepScript(), 1);
  EXPECT_EQ(g_machine.callDepth, kCallFrameCapacity);
  // The next call is refused and the script goes on after it.
  ASSERT_EQ(StepScript(), 1);
  EXPECT_EQ(g_machine.callDepth, kCallFrameCapacity);
  // The refused call is skipped as a whole: pc 7 is just past it, back at the label r's call.
  EXPECT_EQ(g_machine.pc, 7u);
  Load("return\nL[20] = 1\nend");
  // Forcing depth 0 makes the first return one at depth zero, which is skipped so the assignment
  // after it still runs.
  g_machine.callDepth = 0;
  Run();
  EXPECT_EQ(g_vars.localVars[20], 1);
  EXPECT_EQ(g_machine.callDepth, 0);
}

TEST_F(ControlTest, FlagBitsLongAndShortForms) {
  Load(R"(
    set_flag_bits 255, 13, 1
    set_flag_bits 0, 3, 0x81, 1
    set_flag_bits 0, 3, 0x01, 0
    set_flag_bits 255, 5000, 1
    end
  )");
  // These words are set after Load so the clear below can be shown to wipe globals and flags but
  // not local words.
  g_vars.localVars[50] = 5;
  g_vars.globalVars[1] = 9;
  Run();
  // Flag 13 is byte 1 bit 5; the four-operand form sets and then clears mask bits of byte 3 (0x81,
  // then 0x01, leaving 0x80), and flag 5000 lies outside the flags and is dropped.
  EXPECT_EQ(g_vars.flagBits[1], 0x20);
  EXPECT_EQ(g_vars.flagBits[3], 0x80);
  Load("clear_flags_globals\nend");
  ResetModeStack();
  Run();
  EXPECT_EQ(g_vars.flagBits[1], 0);
  EXPECT_EQ(g_vars.globalVars[1], 0);
  EXPECT_EQ(g_vars.localVars[50], 5);
}

TEST_F(ControlTest, NameTablesCutLongNamesAndSkipRowsPastTheTable) {
  std::string name31(31, 'a'), name40(40, 'b');
  // Rows end at 255; a row whose third operand is 1 carries no value and gets 0, and a row
  // numbered 200 lies past the table and is skipped with its operands while the rows after it are
  // still read.
  Load("fill_music_names 1, \"" + name31 +
       "\", 0, 300,\n"
       "  200, \"skipped\", 0, 5,\n"
       "  2, \"" +
       name40 +
       "\", 1,\n"
       "  255\n"
       "fill_effect_names 0, \"se\", 0, 7, 255\n"
       "L[20] = 1\nend");
  Run();
  EXPECT_EQ(g_vars.localVars[20], 1);
  EXPECT_EQ(std::string(g_services.musicNames[1].name), name31);
  EXPECT_EQ(g_services.musicNames[1].value, 300);
  // The 40-character name is cut to 31 characters.
  EXPECT_EQ(std::string(g_services.musicNames[2].name), std::string(31, 'b'));
  EXPECT_EQ(g_services.musicNames[2].value, 0);
  EXPECT_EQ(std::string(g_services.effectNames[0].name), "se");
  EXPECT_EQ(g_services.effectNames[0].value, 7);
}

TEST_F(ControlTest, ColourTableDefaultPairNumberBaseVoice) {
  // Selects local word 60 as the one store_less_base writes.
  g_services.header.saveQueryLocal = 60;
  Load(R"(
    fill_color_table 3, 0x00FF00FF, 255
    set_default_ref 1, 100, 5
    set_number_base 0, 1000
    store_less_base 0, 1234
    set_voice_number 500, 0, 7
    set_voice_number 600, 255
    end
  )");
  Run();
  // The colour word's low byte is blue, then green, red and the extra byte.
  EXPECT_EQ(g_screen.colorTable[3].blue, 0xFF);
  EXPECT_EQ(g_screen.colorTable[3].green, 0x00);
  EXPECT_EQ(g_screen.colorTable[3].red, 0xFF);
  EXPECT_EQ(g_screen.colorTable[3].extra, 0x00);
  EXPECT_EQ(g_machine.defaultScn, 1);
  // The group is the two operands added: 100 + 5.
  EXPECT_EQ(g_machine.defaultGrp, 105);
  // 1234 less the base of 1000 set just before.
  EXPECT_EQ(g_vars.localVars[60], 234);
  // The later voice number, given with the 255 form, replaces the earlier 500.
  EXPECT_EQ(g_services.voiceNumber, 600);
}

TEST_F(ControlTest, FrameTimerCallsTheSystemScriptAndResumes) {
  LoadSystem("nop_2\ntimer: L[40] = L[40] + 1\ntimer_hook_return 0");
  Load(R"(
    set_timer_hook 2, 5
    timer_hook_switch 1
    L[20] = 1
    L[21] = 1
    end
  )");
  // These three steps run set_timer_hook, timer_hook_switch and L[20] = 1, leaving L[21] = 1
  // unexecuted.
  ASSERT_EQ(StepScript(), 1);
  ASSERT_EQ(StepScript(), 1);
  ASSERT_EQ(StepScript(), 1);
  g_vars.localVars[kWordFrameCounter] = 4;
  // At frame count 4 the hook is not yet due; at 5 it fires once, disarming the timer, pushing a
  // call frame and a mode.
  CheckFrameTimer();
  EXPECT_EQ(g_machine.callDepth, 0);  // not yet
  g_vars.localVars[kWordFrameCounter] = 5;
  CheckFrameTimer();
  EXPECT_EQ(g_machine.timerArmed, 0);
  EXPECT_EQ(g_machine.callDepth, 1);
  EXPECT_EQ(g_modes.top, 1);
  Run();
  EXPECT_EQ(g_vars.localVars[40], 1);
  // The hook's return popped its mode 0; the script goes on where it was.
  EXPECT_EQ(g_modes.top, 0);
  Run();
  EXPECT_EQ(g_vars.localVars[21], 1);
  EXPECT_EQ(TopModeNumber(), 27);
}

TEST_F(ControlTest, ClickInterruptUnwindsToTheTarget) {
  Load(R"(
    arm_interrupt 1, target
    call sub, []
    end
  sub:
    call sub2, []
  sub2:
    L[20] = 1
    L[21] = 1
  target:
    L[22] = 1
    end
  )");
  // Four steps run arm_interrupt, both calls and L[20] = 1, leaving two frames on the stack.
  for (int i = 0; i < 4; i++) ASSERT_EQ(StepScript(), 1);
  EXPECT_EQ(g_machine.callDepth, 2);
  ASSERT_TRUE(g_platform->createWindow("t", 640, 480));
  HeadlessSetPointer(10, 10);
  HeadlessSetButtons(ButtonLeft);
  g_loop.activeState = 1;
  PushMode(kModeTimedWait, 0);
  // The click during the timed wait marks the interrupt pending and pops the wait mode; the
  // unwinding itself happens on the next step.
  CheckClickInterrupt();
  EXPECT_EQ(g_machine.interruptPending, 1);
  EXPECT_EQ(g_modes.top, 0);
  HeadlessSetButtons(0);
  // That step drops both frames, disarms the interrupt and continues at target, so L[21] = 1 is
  // never executed.
  ASSERT_EQ(StepScript(), 1);
  EXPECT_EQ(g_machine.callDepth, 0);
  EXPECT_EQ(g_machine.interruptible, 0);
  EXPECT_EQ(g_vars.localVars[21], 0);
  EXPECT_EQ(g_vars.localVars[22], 1);
}

TEST_F(ControlTest, BacklogShiftsWhenCompleteAndOverwritesOtherwise) {
  ClearScriptWork();
  g_services.backlogRecording = 1;
  const BacklogEntry* log = g_services.backlog;
  g_machine.pc = 100;
  g_services.backlogTag = 1;
  // The newest entry is always at index 255; while the newest is not complete, the next record
  // overwrites it rather than shifting.
  RecordBacklogEntry();
  EXPECT_EQ(log[255].position, 100);
  g_machine.pc = 200;  // not complete: overwritten
  RecordBacklogEntry();
  EXPECT_EQ(log[255].position, 200);
  EXPECT_EQ(log[254].position, 0);
  g_services.backlogComplete = 1;
  g_machine.pc = 300;
  g_services.backlogTag = 3;
  // A complete entry shifts the log down one place, so 200 moves to 254 and 300 becomes the
  // newest.
  RecordBacklogEntry();
  EXPECT_EQ(log[254].position, 200);
  EXPECT_EQ(log[255].position, 300);
  EXPECT_EQ(log[255].tag, 3);
  // The same position again, inside a system call or with recording off:
  // nothing.
  g_services.backlogComplete = 1;
  // pc is still 300, the newest entry's position, so nothing is recorded.
  RecordBacklogEntry();
  EXPECT_EQ(log[254].position, 200);
  g_machine.pc = 400;
  g_services.backlogRecording = 0;
  RecordBacklogEntry();
  EXPECT_EQ(log[255].position, 300);
}

TEST_F(ControlTest, TintRampWithAZeroStepEndsAfterOneApplication) {
  PushMode(kModeTintRamp, 0);
  g_services.tint = {};
  g_services.tint.step = 0;
  // With a zero step the ramp applies once and pops its mode, leaving mode 0 on top.
  StepTintRamp();
  EXPECT_EQ(TopModeNumber(), 0);
  // A ramp from 0 to 100 in steps of 50 ends after the level passes 100.
  PushMode(kModeTintRamp, 0);
  g_services.tint = {};
  g_services.tint.step = 50;
  g_services.tint.endLevel = 100;
  g_services.tint.interval = 10;
  int calls = 0;
  // Mode 3 is the tint ramp's mode; each call moves the level by 50 and waits the 10 ms interval
  // before the next, so 50, 100 and 150 take three calls.
  while (TopModeNumber() == 3 && calls < 100) {
    StepTintRamp();
    PlatformSleep(10);
    calls++;
  }
  EXPECT_EQ(g_services.tint.level, 150);
  EXPECT_EQ(calls, 3);
}

}  // namespace

namespace {

TEST_F(ControlTest, PendingSystemCallRunsTheSystemEntryOnce) {
  LoadSystem("L[40] = L[0]\nreturn");
  Load("arm_system_call 1\nL[20] = 1\nL[21] = 1\nend");
  g_services.buttonResumePc = 0;
  // The step only arms the call; RunPendingSystemCall then enters the system block, disarming it
  // and setting the result word to -2 and the button event.
  ASSERT_EQ(StepScript(), 1);
  EXPECT_EQ(g_services.pendingCallArmed, 1);
  RunPendingSystemCall();
  EXPECT_EQ(g_services.pendingCallArmed, 0);
  EXPECT_EQ(g_machine.systemDepth, 1);
  EXPECT_EQ(g_vars.localVars[kWordResult], -2);
  EXPECT_EQ(g_services.buttonEvent, 1);
  Run();
  // The system code read -2 from L[0]; its return cleared the button event and asked for a
  // deferred refresh.
  EXPECT_EQ(g_vars.localVars[40], -2);
  EXPECT_EQ(g_services.buttonEvent, 0);
  EXPECT_EQ(g_services.deferredRefresh, 1);
}

TEST_F(ControlTest, HookScriptReturnPopsItsMode) {
  Load("end\nhook: L[20] = 1\nreturn");
  PushMode(kModeTimedWait, 0);
  // The hook pushes its own mode above the timed wait (top 2) and a call frame.
  RunHookScript(2);
  EXPECT_EQ(g_modes.top, 2);
  EXPECT_EQ(g_machine.callDepth, 1);
  Run();
  EXPECT_EQ(g_vars.localVars[20], 1);
  // The hook's return popped only the hook's mode, so the timed wait (mode 5) is on top again.
  EXPECT_EQ(TopModeNumber(), 5);
  EXPECT_EQ(g_services.hookScriptRunning, 0);
}

}  // namespace

// A message block whose expression jumps back into the block would be
// skipped for ever; the script ends instead.
TEST_F(ScriptTest, MessageBlockThatLeadsBackToItselfEndsTheScript) {
  // Opcode 72's block skipped as its signature says: at 2 an item whose
  // expression jumps (code 9) to the end mark at 8; at 9 an item whose
  // expression jumps to 8 again.
  LoadBytes({72, 0, 1, 9, 8, 0, 0, 0, 0xFF, 1, 9, 8, 0, 0, 0});
  // pc starts past the two-byte opcode word, where the block's first item lies; skipping must stop
  // with pc at the code's size and the overrun flag set instead of re-entering the block.
  g_machine.pc = 2;
  SkipOperands(g_opcodeTable[72].signature);
  EXPECT_EQ(g_machine.codeOverrun, 1);
  EXPECT_EQ(g_machine.pc, g_machine.scriptCodeSize);
}
