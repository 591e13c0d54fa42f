// The message display over blocks assembled by vasm, with a recording text
// writer and recording sound channels in place of the real ones: each
// command's effect and operands, numbers, the typing decision and the
// typewriter step, the page end's branches, the new page, text choices and
// the click areas. The clock is the headless backend's virtual one; clicks
// and keys are set on it.
#include "script/message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/choice.h"
#include "engine/input.h"
#include "engine/mainloop.h"
#include "engine/window.h"
#include "platform/text.h"
#include "screen/digits.h"
#include "screen/draw.h"
#include "screen/glyph.h"
#include "screen/screen.h"
#include "screen/text_canvas.h"
#include "screen/text_window.h"
#include "screen/transition.h"
#include "script/system_words.h"
#include "tests/script/fixture.h"

namespace {

enum : int { kW = 320, kH = 240 };

// Each recording device appends one line here, and the tests compare the whole sequence, so both
// the order and the count of device calls are checked; SetUp clears it.
std::vector<std::string> g_log;
// VoiceData reports this value; a test sets it to 0 to take the path where no voice data exists,
// and SetUp puts it back to 1.
int g_voiceData = 1;

std::string Utf8(const char16_t* text) { return Utf16ToUtf8(text); }

// Text and pen are read from g_message when the device is called, so each line logs the pen where
// the text was placed, e.g. "draw ab @20,100" at record 0's corner.
void RecordDraw() {
  g_log.push_back("draw " + Utf8(g_message.drawText) + " @" + std::to_string(g_message.penX) + "," +
                  std::to_string(g_message.penY));
}
int VoiceData() { return g_voiceData; }
// The wait argument is handed back as the result, so the log shows the value the message code
// passed, as in "voice 1234 wait 1".
int RecordVoice(int n, int wait) {
  g_log.push_back("voice " + std::to_string(n) + " wait " + std::to_string(wait));
  return wait;
}
void RecordStop(int channel) { g_log.push_back("stop " + std::to_string(channel)); }
void RecordPlay(const char* name, int channel, int loop) {
  g_log.push_back(std::string("play ") + name + " " + std::to_string(channel) + " " +
                  std::to_string(loop));
}
void RecordStopSystem() { g_log.push_back("stop system"); }

// The initialiser is positional, so the order of these six functions has to follow the field order
// of MessageDevices.
const MessageDevices kRecorder = {VoiceData,  RecordVoice,      RecordStop,
                                  RecordPlay, RecordStopSystem, RecordDraw};

class MessageTest : public ScriptTest {
 protected:
  // The pointer is set outside record 0's area, which spans x 20 to 180 (10 × 16) and y 100 to 160
  // (3 × 20).
  void SetUp() override {
    ScriptTest::SetUp();
    ASSERT_TRUE(g_platform->createWindow("message test", kW, kH));
    ASSERT_EQ(InitScreenWithSize(kW, kH), 1);
    SetActiveState(1);
    HeadlessSetPointer(300, 230);
    g_messageDisplay.devices = &kRecorder;
    g_log.clear();
    g_voiceData = 1;
    // Record 0: ten columns of 16 from (20, 100), three lines of 20.
    DefineTextWindow(0, 20, 100, 10, 3, 16, 20);
    // Puts the pen at the window's corner, which is why most expected draws log "@20,100".
    TextPositionFromWindow();
  }
  // Opcode 72 with the block's items; mode 1 is then on top.
  void Block(const std::string& items, const std::string& after = "next: end") {
    Load("show_message\n.msg " + items + "\n" + after + "\n");
    ResetModeStack();
    StepScript();
    ASSERT_EQ(TopModeNumber(), kModeMessageBlock);
  }
  // Lists the mode numbers from the bottom entry up to and including index g_modes.top, so {0}
  // means only the base mode is left.
  std::vector<int> Modes() {
    std::vector<int> m;
    for (int i = 0; i <= g_modes.top; i++) m.push_back(g_modes.stack[i].mode);
    return m;
  }
  int32_t TopParam() { return TopMode()->param; }
  std::string Pending() { return Utf8(g_message.pendingText); }
};

// ---------------------------------------------------------------------------
// Commands.

TEST_F(MessageTest, StyleCommandsSetTheStateAndTheBlockEndsAtItsEndByte) {
  // The member pointer lets one loop check a different MessageState field for each command.
  struct Case {
    const char* item;
    int32_t MessageState::*field;
    int32_t want;
  } cases[] = {
      {"5(24)", &MessageState::cellWidth, 24},  {"6(18)", &MessageState::cellHeight, 18},
      {"8(3)", &MessageState::textSpeed, 3},    {"9(1)", &MessageState::shadowOn, 1},
      {"10(2)", &MessageState::textMode, 2},    {"11(1)", &MessageState::autoWrap, 1},
      {"16(1)", &MessageState::forceTyping, 1}, {"18(2)", &MessageState::outlineWidth, 2},
      {"14(3)", &MessageState::penX, 20 + 24},  {"22", &MessageState::centreNext, 1},
      {"14(-1)", &MessageState::penX, 20 - 8},
  };
  // The pen is reset before each block because the 14 cases expect penX relative to the window's
  // left edge of 20. The fields set by earlier cases, such as cellWidth 24, stay set.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    TextPositionFromWindow();
    Block(std::string(c.item) + ", 255");
    // A block that reaches its end byte returns 1, leaves only mode 0, and sets both the machine
    // and the resume position to "next".
    EXPECT_EQ(ExecMessageCommands(), 1);
    EXPECT_EQ(g_message.*c.field, c.want);
    EXPECT_EQ(Modes(), std::vector<int>{0});
    EXPECT_EQ(g_machine.pc, Label("next"));
    EXPECT_EQ(g_services.messageResumePc, Label("next"));
    EXPECT_EQ(g_message.blockRunning, 0);
  }
  // Ending a block calls the stop-system device, so that call is the last one logged by the loop.
  EXPECT_EQ(g_log.back(), "stop system");
  // The colour commands take the low byte; 10 with 1 turns the wrap on.
  Block("2(0x107), 3(8), 4(9), 19(5), 10(1), 255");
  ExecMessageCommands();
  // 0x107 keeps only its low byte, 0x07, so the index is 7.
  EXPECT_EQ(g_message.textColorIndex, 7);
  EXPECT_EQ(g_message.shadowColorIndex, 8);
  EXPECT_EQ(g_message.backgroundColorIndex, 9);
  EXPECT_EQ(g_message.outlineColorIndex, 5);
  EXPECT_EQ(g_message.autoWrap, 1);
}

TEST_F(MessageTest, UnusedCommandsConsumeTheirExpressionOrNothing) {
  // 7, 12 and 13 each read one expression and change nothing; 26, 100 and 254 read none. The first
  // pass stops at the text "a" and returns 0, and the second pass reaches the end byte.
  Block("7(5), 12(5), 13(6), 26, 100, 254, \"a\", 255");
  // A full copy of the state is taken, so the fields can be compared after the pass.
  MessageState before = g_message;
  EXPECT_EQ(ExecMessageCommands(), 0);
  EXPECT_EQ(g_log, std::vector<std::string>{"draw a @20,100"});
  EXPECT_EQ(g_message.textColorIndex, before.textColorIndex);
  EXPECT_EQ(g_message.cellWidth, before.cellWidth);
  ExecMessageCommands();
  EXPECT_EQ(g_machine.pc, Label("next"));
}

// NumberToWideText writes full-width digits into drawText and returns their count of UTF-16 units,
// with a full-width minus for negatives. The lowest int, written as -2147483647 - 1 so the literal
// stays an int, still shows all ten digits.
TEST_F(MessageTest, NumbersInFullWidthDigits) {
  struct Case {
    int32_t value;
    const char16_t* want;
  } cases[] = {
      {0, u"０"},
      {7, u"７"},
      {99999, u"９９９９９"},
      {100000, u"１０００００"},
      {2147483647, u"２１４７４８３６４７"},
      {-5, u"－５"},
      {-2147483647 - 1, u"－２１４７４８３６４８"},
  };
  for (const Case& c : cases) {
    int n = NumberToWideText(c.value);
    EXPECT_EQ(std::u16string(g_message.drawText), c.want) << c.value;
    EXPECT_EQ(n, int(std::u16string(c.want).size())) << c.value;
  }
}

// Numbers are right-aligned to g_digits.digitCount with ideographic spaces. For example, width 5
// and "123" add two spaces. A width below the digit count adds nothing and cuts no digit. For -5
// at width 4, the minus takes one of the four cells.
TEST_F(MessageTest, NumberCommandPadsToTheNumberWidth) {
  struct Case {
    int width;
    const char* expr;
    const char* want;
  } cases[] = {
      {5, "123", "draw \u3000\u3000１２３ @20,100"},
      {0, "123", "draw １２３ @20,100"},
      {2, "123", "draw １２３ @20,100"},
      {5, "0", "draw \u3000\u3000\u3000\u3000０ @20,100"},
      {4, "-5", "draw \u3000\u3000－５ @20,100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    g_log.clear();
    g_digits.digitCount = c.width;
    Block(std::string("1(") + c.expr + "), 255");
    EXPECT_EQ(ExecMessageCommands(), 0);
    EXPECT_EQ(g_log, std::vector<std::string>{c.want});
  }
  // An enormous width is cut to the pending buffer.
  g_digits.digitCount = 100000;
  Block("1(12), 255");
  ExecMessageCommands();
  EXPECT_EQ(std::u16string(g_message.pendingText).size(), size_t(kPendingTextUnits - 1));
  EXPECT_EQ(std::u16string(g_message.pendingText).substr(kPendingTextUnits - 3), u"１２");
}

TEST_F(MessageTest, NumberCommandShowsTheEvaluatorsText) {
  // A data buffer of UTF-16 text read through a text field.
  std::u16string text = u"勇者";
  // calloc zeroes the 16 bytes, so the two characters (4 bytes) are followed by zero units.
  uint8_t* data = static_cast<uint8_t*>(calloc(16, 1));
  memcpy(data, text.data(), text.size() * 2);
  SetDataBuffer(0, data, 16);
  Block("1(field(0, 16, 0, 1, 0, 0)), 255");
  EXPECT_EQ(ExecMessageCommands(), 0);
  EXPECT_EQ(g_log, std::vector<std::string>{"draw 勇者 @20,100"});
}

// The name in slot 2 is padded to the width like a number. With width 5 and cells of 16, the two
// characters leave three cells, and the pen starts at 20 + 3 × 16 = 68.
TEST_F(MessageTest, NameCommandShowsANameOfTheNameTable) {
  std::u16string name = u"太郎";
  std::copy(name.begin(), name.end(), g_stringVars.slots[2]);
  g_digits.digitCount = 5;
  g_message.cellWidth = 16;
  Block("17(2), 255");
  EXPECT_EQ(ExecMessageCommands(), 0);
  // Three cells short of the width: the pen moves on first.
  EXPECT_EQ(g_log, std::vector<std::string>{"draw 太郎 @68,100"});
  // A name outside the table shows nothing; the block goes on.
  for (const char* slot : {"32", "-1"}) {
    g_log.clear();
    TextPositionFromWindow();
    Block(std::string("17(") + slot + "), \"x\", 255");
    EXPECT_EQ(ExecMessageCommands(), 0);
    EXPECT_EQ(g_log, std::vector<std::string>{"draw x @20,100"});
  }
}

// 300 single-byte characters exceed the buffer, so drawText keeps kPendingTextUnits - 1 units. The
// next pass still reads 2(9), so the script moved past the whole string and not only the part that
// was kept.
TEST_F(MessageTest, LongTextsAreCutToTheBuffersAndTheScriptMovesPastThem) {
  std::string many(300, 'a');
  Block("\"" + many + "\", 2(9), 255");
  EXPECT_EQ(ExecMessageCommands(), 0);
  EXPECT_EQ(std::u16string(g_message.drawText).size(), size_t(kPendingTextUnits - 1));
  ExecMessageCommands();
  EXPECT_EQ(g_message.textColorIndex, 9);
  EXPECT_EQ(g_machine.pc, Label("next"));
}

TEST_F(MessageTest, ABlockRunningOffItsCodeEndsAsItsEndByteDoes) {
  // No end byte: the code ends inside the block.
  std::vector<uint8_t> code = {72, 0, 2};
  for (uint8_t b : {6, 9, 0, 0, 0}) code.push_back(b);  // an expression cut short
  LoadBytes(code);
  ResetModeStack();
  StepScript();
  ASSERT_EQ(TopModeNumber(), kModeMessageBlock);
  // The block ends with 1 and an empty mode stack even though no end byte was read.
  EXPECT_EQ(ExecMessageCommands(), 1);
  EXPECT_EQ(Modes(), std::vector<int>{0});
  EXPECT_EQ(g_message.blockRunning, 0);
  // Items whose expressions jump (code 9) to an end mark before them would
  // run for ever: the block ends too.
  LoadBytes({72, 0, 2, 9, 8, 0, 0, 0, 0xFF, 2, 9, 8, 0, 0, 0});
  ResetModeStack();
  StepScript();
  // Returning at all shows the jump loop is cut off; without that, this test would never finish.
  EXPECT_EQ(ExecMessageCommands(), 1);
  EXPECT_EQ(Modes(), std::vector<int>{0});
}

// ---------------------------------------------------------------------------
// Typing.

TEST_F(MessageTest, TheTypingDecision) {
  struct Case {
    const char* what;
    int autoMode, fastForward, textMode, speed, force, instant, skip, ctrl;
    bool typed;
  } cases[] = {
      {"plain", 0, 0, 0, 3, 0, 0, 0, 0, true},
      {"speed 0", 0, 0, 0, 0, 0, 0, 0, 0, false},
      {"text mode 1", 0, 0, 1, 3, 1, 0, 0, 0, false},
      {"fast-forward", 0, 1, 0, 3, 1, 0, 0, 0, false},
      {"instant text", 0, 0, 0, 3, 0, 1, 0, 0, false},
      {"instant text, forced", 0, 0, 0, 3, 1, 1, 0, 0, true},
      {"skip", 0, 0, 0, 3, 0, 0, 1, 0, false},
      {"skip, forced", 0, 0, 0, 3, 1, 0, 1, 0, true},
      {"click", 0, 0, 0, 3, 0, 0, 0, 1, false},
      {"automatic", 1, 0, 1, 0, 0, 1, 1, 0, true},
      {"automatic, fast-forward", 1, 1, 0, 3, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_log.clear();
    g_cursor.autoMode = c.autoMode;
    g_messageDisplay.pageFastForward = c.fastForward;
    g_message.textMode = c.textMode;
    g_message.textSpeed = c.speed;
    g_message.forceTyping = c.force;
    WriteLocal(kWordTextDisplay, c.instant);
    g_window.skipMode = c.skip;
    // Holding Control is how the tests put input into the state the other comments call click
    // state 3.
    HeadlessSetKeyDown(KeyControl, c.ctrl != 0);
    Block("\"ab\", 255");
    int r = ExecMessageCommands();
    if (c.typed) {
      EXPECT_EQ(r, 1);
      EXPECT_EQ(Modes(), (std::vector<int>{0, 1, 2}));
      EXPECT_TRUE(g_log.empty());
      EXPECT_EQ(Pending(), "ab");
    } else {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(Modes(), (std::vector<int>{0, 1}));
      EXPECT_EQ(g_log, std::vector<std::string>{"draw ab @20,100"});
    }
  }
  // The key is released so it does not stay held on the headless backend after the loop.
  HeadlessSetKeyDown(KeyControl, false);
}

// At speed 3 each character pushes mode 5, whose param is the deadline: now + 30 ms. The test pops
// mode 5 itself to stand for the wait running out.
TEST_F(MessageTest, TypewriterSteps) {
  g_message.textSpeed = 3;
  Block("\"ab\", 255");
  ASSERT_EQ(ExecMessageCommands(), 1);
  RevealMessageStep();
  EXPECT_EQ(Modes(), (std::vector<int>{0, 1, 2, 5}));
  EXPECT_EQ(uint32_t(TopParam()), PlatformMilliseconds() + 30);
  EXPECT_EQ(g_log, std::vector<std::string>{"draw a @20,100"});
  EXPECT_EQ(Pending(), "b");
  PopMode();
  // The last character pops mode 2 and still waits its delay.
  RevealMessageStep();
  EXPECT_EQ(Modes(), (std::vector<int>{0, 1, 5}));
  EXPECT_EQ(uint32_t(TopParam()), PlatformMilliseconds() + 30);
  EXPECT_EQ(g_log.back(), "draw b @20,100");
  EXPECT_EQ(Pending(), "");

  // In automatic mode the delay follows the speed of the settings.
  struct Case {
    int speed;
    uint32_t delay;
  } cases[] = {{5, 6 * 30 * 20 / 100},
               {10, 30 * 20 / 100},
               {1, 10 * 30 * 20 / 100},
               {50, 30 * 20 / 100},
               {-3, 10 * 30 * 20 / 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    g_cursor.autoMode = 1;
    g_messageDisplay.autoModeSpeed = c.speed;
    Block("\"x\", 255");
    // Each Block call resets the mode stack, so the previous case's modes 2 and 5 do not pile up.
    ExecMessageCommands();
    RevealMessageStep();
    EXPECT_EQ(uint32_t(TopParam()), PlatformMilliseconds() + c.delay);
  }
}

TEST_F(MessageTest, AClickDuringTypingShowsTheRestAtOnce) {
  g_message.textSpeed = 3;
  Block("\"abc\", 255");
  ExecMessageCommands();
  RevealMessageStep();
  PopMode();
  // With the left button down, the step draws all that is left ("bc") in one call, pops mode 2 and
  // pushes no delay mode.
  HeadlessSetButtons(ButtonLeft);
  RevealMessageStep();
  HeadlessSetButtons(0);
  EXPECT_EQ(Modes(), (std::vector<int>{0, 1}));
  EXPECT_EQ(g_log.back(), "draw bc @20,100");
  EXPECT_EQ(Pending(), "");
}

// The line is 10 × 16 = 160 pixels. Ten full-width characters fill it exactly and get an offset of
// 0. Eleven are wider than the line and also start at 20, not left of it.
TEST_F(MessageTest, CentringUsesTheTextsWidthOnTheLine) {
  struct Case {
    const char* text;
    int penX;
  } cases[] = {
      // 160 pixels of line: two full-width characters leave 128, half of it
      // before them; two single-byte ones take one cell.
      {"一二", 20 + 64},
      {"ab", 20 + 72},
      {"一二三四五六七八九十", 20},
      {"一二三四五六七八九十一", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    g_log.clear();
    TextPositionFromWindow();
    Block(std::string("22, \"") + c.text + "\", \"z\", 255");
    ExecMessageCommands();
    EXPECT_EQ(g_log, std::vector<std::string>{std::string("draw ") + c.text + " @" +
                                              std::to_string(c.penX) + ",100"});
    // centreNext is cleared once used. "z" then logs at the x where the centred text began, which
    // shows it was not centred again.
    EXPECT_EQ(g_message.centreNext, 0);
    // Only the next text is centred.
    ExecMessageCommands();
    EXPECT_EQ(g_log.back(), "draw z @" + std::to_string(c.penX) + ",100");
  }
}

// ---------------------------------------------------------------------------
// Line and page.

TEST_F(MessageTest, LineFeedMovesDownThenScrolls) {
  g_message.penX = 90;
  LineFeed();
  EXPECT_EQ(g_message.penX, 20);
  EXPECT_EQ(g_message.penY, 120);
  LineFeed();
  EXPECT_EQ(g_message.penY, 140);
  // On the last line the text scrolls and the pen stays on it.
  g_message.penX = 90;
  LineFeed();
  EXPECT_EQ(g_message.penX, 20);
  EXPECT_EQ(g_message.penY, 140);
}

// Item 21 ends the page. With Control held or in skip mode, the page goes straight on: the voice
// is dropped to -1, "x" is drawn, and 0 is returned. Automatic mode pushes modes 16 and 5, and the
// mode 5 deadline is autoPageDelay + 3000 ms. A normal page end pushes modes 6 and 9 and starts
// the cursor blinking from frame 1. In all four cases blockRunning is 0 and pageStartPc is
// recorded.
TEST_F(MessageTest, PageEndBranches) {
  struct Case {
    const char* what;
    int ctrl, skip, autoMode;
    std::vector<int> modes;  // after the page end
    bool goesOn;             // the block runs on to its next text
  } cases[] = {
      {"click state 3", 1, 0, 0, {0, 1}, true},
      {"skip", 0, 1, 0, {0, 1}, true},
      {"automatic", 0, 0, 1, {0, 1, 16, 5}, false},
      {"normal", 0, 0, 0, {0, 1, 6, 9}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_log.clear();
    HeadlessSetKeyDown(KeyControl, c.ctrl != 0);
    g_window.skipMode = c.skip;
    g_cursor.autoMode = c.autoMode;
    g_cursor.cursorBlinking = 0;
    g_messageDisplay.autoPageDelay = 250;
    g_message.currentVoice = 9;
    Block("voice(9), 21, \"x\", 255");
    int r = ExecMessageCommands();
    EXPECT_EQ(Modes(), c.modes);
    EXPECT_EQ(g_message.blockRunning, 0);
    EXPECT_EQ(g_message.pageStartPc, Label("next") - 6);
    if (c.goesOn) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(g_message.currentVoice, -1);
      EXPECT_EQ(g_log.back(), "draw x @20,100");
    } else {
      EXPECT_EQ(r, 1);
      EXPECT_EQ(g_message.currentVoice, 9);
    }
    if (c.autoMode) {
      EXPECT_EQ(uint32_t(TopParam()), PlatformMilliseconds() + 250 + 3000);
      EXPECT_EQ(g_modes.stack[2].param, kVoiceChannel);
    }
    if (std::string(c.what) == "normal") {
      EXPECT_EQ(g_cursor.cursorFrame, 1);
      EXPECT_EQ(g_cursor.cursorBlinking, 1);
    }
  }
  HeadlessSetKeyDown(KeyControl, false);
}

// pageStartPc 0 puts the current position past the page's start, which triggers the catch-up at
// the page end. The catch-up clears fast-forward, opens the effects gate, sets presentMode to 1
// and ends the pass before "x" is drawn.
TEST_F(MessageTest, AFastForwardedPageCatchesUpAtItsEnd) {
  g_messageDisplay.pageFastForward = 1;
  g_messageDisplay.effectsGate = 0;
  g_message.pageStartPc = 0;
  g_screen.presentMode = 0;
  HeadlessSetKeyDown(KeyControl, true);  // no wait: only the catch-up stops the block
  Block("21, \"x\", 255");
  EXPECT_EQ(ExecMessageCommands(), 1);
  HeadlessSetKeyDown(KeyControl, false);
  EXPECT_TRUE(g_log.empty()) << "the block stops after the catch-up";
  EXPECT_EQ(g_messageDisplay.pageFastForward, 0);
  EXPECT_EQ(g_messageDisplay.effectsGate, 1);
  EXPECT_EQ(g_screen.presentMode, 1);
  EXPECT_EQ(Modes(), (std::vector<int>{0, 1}));
  // A loaded game's transition runs to its end before the block goes on.
  g_messageDisplay.pageFastForward = 1;
  // A pending track request is cleared, and the transition is no longer active when the pass
  // returns.
  g_services.trackRequest = 1;
  g_message.pageStartPc = 0;
  HeadlessSetKeyDown(KeyControl, true);
  Block("21, 255");
  ExecMessageCommands();
  HeadlessSetKeyDown(KeyControl, false);
  EXPECT_EQ(g_services.trackRequest, 0);
  EXPECT_EQ(g_transition.transitionActive, 0);
  // Not past the page's start: no catch-up.
  g_messageDisplay.pageFastForward = 1;
  g_messageDisplay.effectsGate = 0;
  // The largest int start is never reached, so there is no catch-up: the gate stays shut and the
  // text is drawn. Fast-forward is still cleared at the page end.
  g_message.pageStartPc = 0x7FFFFFFF;
  HeadlessSetKeyDown(KeyControl, true);
  Block("21, \"y\", 255");
  EXPECT_EQ(ExecMessageCommands(), 0);
  HeadlessSetKeyDown(KeyControl, false);
  EXPECT_EQ(g_messageDisplay.effectsGate, 0);
  EXPECT_EQ(g_messageDisplay.pageFastForward, 0);
}

// Item 23 starts a new page: the pen goes to 20,100, and the newest backlog entry gets the
// position one byte before "next".
TEST_F(MessageTest, NewPageRecordsTheBacklogAndClearsTheTextArea) {
  g_textWindows.currentWindow = 0;
  g_textWindows.windows[0].open = 0;
  g_message.penX = g_message.penY = 7;
  // Text in the mask plane inside the window's area, and outside it.
  MaskRow(100)[20] = 0x640F;
  MaskRow(20)[20] = 0x640F;
  Block("23, 255");
  ExecMessageCommands();
  EXPECT_EQ(g_message.penX, 20);
  EXPECT_EQ(g_message.penY, 100);
  // Inside the window's area the cell keeps its high byte and gets 0xFF as its low byte (0x640F
  // becomes 0x64FF). The cell at row 20 lies outside the area and keeps its value.
  EXPECT_EQ(MaskRow(100)[20], 0x64FF);
  EXPECT_EQ(MaskRow(20)[20], 0x640F);
  EXPECT_EQ(g_services.backlog[kBacklogEntries - 1].position, int32_t(Label("next") - 1));
  // Without the mask plane the area stays.
  g_screen.maskPlaneEnabled = 0;
  MaskRow(100)[20] = 0x640F;
  Block("23, 255");
  ExecMessageCommands();
  EXPECT_EQ(MaskRow(100)[20], 0x640F);
  // An open window's frame box is drawn again, which puts the pen at its
  // corner.
  g_screen.maskPlaneEnabled = 1;
  g_textWindows.windows[0].open = 1;
  g_message.penX = g_message.penY = 7;
  Block("23, 255");
  ExecMessageCommands();
  EXPECT_EQ(g_message.penX, 20);
  EXPECT_EQ(g_message.penY, 100);
}

// Opening the block already writes the newest backlog entry with the block's position 2, still
// marked incomplete. The first pass draws "a", and the second reaches the end byte and marks the
// entry complete.
TEST_F(MessageTest, BlockEndCompletesTheBacklogEntry) {
  Block("\"a\", 255");
  EXPECT_EQ(g_services.backlogComplete, 0);
  EXPECT_EQ(g_services.backlog[kBacklogEntries - 1].position, 2);
  ExecMessageCommands();
  ExecMessageCommands();
  EXPECT_EQ(g_services.backlogComplete, 1);
  // The next message keeps this one and becomes the newest.
  Load("goto second\n.db 0, 0, 0, 0, 0, 0\nsecond: show_message\n.msg 255\nend\n");
  ResetModeStack();
  Run();
  EXPECT_EQ(g_services.backlog[kBacklogEntries - 2].position, 2);
  EXPECT_EQ(g_services.backlog[kBacklogEntries - 1].position, int32_t(Label("second") + 2));
}

// ---------------------------------------------------------------------------
// Sound files, voices, the shake.

TEST_F(MessageTest, SoundFilesAndVoicesPassTheirGates) {
  strcpy(g_services.effectNames[3].name, "door");
  struct Case {
    const char* what;
    int fastForward, word, skip, ctrl, gate, data;
    bool plays;
  } cases[] = {
      {"open", 0, 1, 0, 0, 1, 1, true},           {"fast-forward", 1, 1, 0, 0, 1, 1, false},
      {"switched off", 0, 0, 0, 0, 1, 1, false},  {"skip", 0, 1, 1, 0, 1, 1, false},
      {"click state 3", 0, 1, 0, 1, 1, 1, false}, {"gate closed", 0, 1, 0, 0, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_messageDisplay.pageFastForward = c.fastForward;
    g_window.skipMode = c.skip;
    g_messageDisplay.effectsGate = c.gate;
    HeadlessSetKeyDown(KeyControl, c.ctrl != 0);
    WriteLocal(kWordSoundEffects, c.word);
    g_log.clear();
    Block("15(3), \"x\", 255");
    EXPECT_EQ(ExecMessageCommands(), c.plays ? 1 : 0);
    if (c.plays)
      EXPECT_EQ(g_log, (std::vector<std::string>{"stop 2", "play door.wav 2 0"}));
    else
      EXPECT_EQ(g_log.front(), "draw x @20,100");
    // The voice word reuses the case's switch value, so the voice passes through the same gates as
    // the sound file.
    WriteLocal(kWordVoice, c.word);
    g_log.clear();
    g_message.currentVoice = -1;
    Block("voice(1234), \"x\", 255");
    EXPECT_EQ(ExecMessageCommands(), c.plays ? 1 : 0);
    // The voice number is stored even when the voice is not played.
    EXPECT_EQ(g_message.currentVoice, 1234);
    if (c.plays)
      EXPECT_EQ(g_log, std::vector<std::string>{"voice 1234 wait 1"});
    else
      EXPECT_EQ(g_log.front(), "draw x @20,100");
  }
  HeadlessSetKeyDown(KeyControl, false);
  ResetMessageDisplay();
  // The recorder is installed again after the reset so the remaining checks still log.
  g_messageDisplay.devices = &kRecorder;
  // Without voice data, or with the voice word at 2, no voice.
  g_voiceData = 0;
  g_log.clear();
  Block("voice(5), 255");
  ExecMessageCommands();
  EXPECT_EQ(g_log, std::vector<std::string>{"stop system"});
  g_voiceData = 1;
  WriteLocal(kWordVoice, 2);
  g_log.clear();
  Block("voice(5), 255");
  ExecMessageCommands();
  EXPECT_EQ(g_log, std::vector<std::string>{"stop system"});
  // A sound name outside the table plays nothing.
  for (const char* index : {"128", "-1"}) {
    g_log.clear();
    Block(std::string("15(") + index + "), 255");
    ExecMessageCommands();
    EXPECT_EQ(g_log, std::vector<std::string>{"stop system"}) << index;
  }
}

// Item 25 ends the pass with 1 whether or not it shakes. Only with the gate open and no
// fast-forward does the virtual clock move on by at least 80 ms.
TEST_F(MessageTest, TheShakeEndsThePassAndTakesItsTime) {
  struct Case {
    int fastForward, gate;
    bool shakes;
  } cases[] = {{0, 1, true}, {1, 1, false}, {0, 0, false}};
  for (const Case& c : cases) {
    g_messageDisplay.pageFastForward = c.fastForward;
    g_messageDisplay.effectsGate = c.gate;
    Block("25, \"x\", 255");
    uint32_t before = PlatformMilliseconds();
    EXPECT_EQ(ExecMessageCommands(), 1);
    EXPECT_EQ(PlatformMilliseconds() - before >= 80, c.shakes) << c.fastForward << c.gate;
    EXPECT_EQ(Modes(), (std::vector<int>{0, 1}));
  }
}

// Once the canvas exists, the block's cell size, colours and shadow are copied into g_textRender.
TEST_F(MessageTest, TheCanvasTakesTheBlocksFontAndStyle) {
  g_game.screenWidth = kW;
  g_game.screenHeight = kH;
  BeginTextCanvas();
  ASSERT_TRUE(TextCanvasExists());
  // The packed colour takes 0xFF on top and the entry's first three bytes from the low byte up, so
  // {0x30, 0x20, 0x10} becomes 0xFF102030.
  g_screen.colorTable[3] = ColorEntry{0x30, 0x20, 0x10, 0};
  g_screen.colorTable[4] = ColorEntry{0x03, 0x02, 0x01, 0};
  Block("5(24), 6(24), 2(3), 4(4), 9(1), 255");
  ExecMessageCommands();
  EXPECT_EQ(g_textRender.cellWidth, 24);
  EXPECT_EQ(g_textRender.cellHeight, 24);
  EXPECT_EQ(g_textRender.textColor, 0xFF102030u);
  EXPECT_EQ(g_textRender.backgroundColor, 0xFF010203u);
  EXPECT_EQ(g_textRender.backgroundOn, 1);
  EXPECT_EQ(g_textRender.shadowOn, 1);
  EndTextCanvas();
}

// ---------------------------------------------------------------------------
// Choices.

TEST_F(MessageTest, ChoiceBlocksAreSelectedByTheKey) {
  struct Case {
    const char* what;
    int key;
    const char* blocks;
    std::vector<std::string> drawn;
  } cases[] = {
      {"always",
       3,
       ".choice always, \"はい\", \"いいえ\"\n.choice end",
       {"draw はい @84,100", "draw いいえ @76,120"}},
      {"by key",
       2,
       ".choice [1], \"A\"\n.choice [2], \"B\", \"C\"\n.choice always, \"D\"\n.choice end",
       {"draw B @96,100", "draw C @96,120"}},
      {"last condition byte",
       2,
       ".choice [2, 5], \"X\"\n.choice [5, 2], \"Y\"\n.choice end",
       {"draw Y @96,100"}},
      {"none", 9, ".choice [1], \"A\"\n.choice end", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_log.clear();
    DefineTextWindow(1, 20, 100, 10, 3, 16, 20);
    Load("begin_choice 1, " + std::to_string(c.key) + ", 0, 0, 0, done\n" + c.blocks +
         "\ndone: end\n");
    ResetModeStack();
    StepScript();
    EXPECT_EQ(g_log, c.drawn);
    EXPECT_EQ(g_machine.pc, Label("done"));
    // With nothing to show, no choice mode is pushed and the script simply continues at "done";
    // otherwise mode 8 waits on top.
    if (c.drawn.empty()) {
      EXPECT_EQ(Modes(), std::vector<int>{0});
    } else {
      EXPECT_EQ(Modes(), (std::vector<int>{0, 8}));
      EXPECT_EQ(g_textWindows.windows[0].rows, int(c.drawn.size()));
      EXPECT_EQ(g_choice.count, int(c.drawn.size()));
    }
  }
}

// Window 2 starts at 40,60 with margins 4 and 6, so text begins at 44,66. Each line is 12 × 16 =
// 192 pixels wide, and choices are 24 apart.
TEST_F(MessageTest, ChoiceAreaAndItsLines) {
  DefineTextWindow(2, 40, 60, 12, 4, 16, 24);
  SetTextWindowMargins(2, 4, 6);
  g_textWindows.windows[2].lastChoice = 1;
  g_message.backgroundColorIndex = 7;
  g_message.textSpeed = 5;
  Load(
      "begin_choice 2, 0, 1, 1, 0, done\n.choice always, \"一\", \"二\", \"三\"\n"
      ".choice end\ndone: end\n");
  StepScript();
  // 192 pixels of line, one full-width character each: 88 before it.
  EXPECT_EQ(g_log,
            (std::vector<std::string>{"draw 一 @132,66", "draw 二 @132,90", "draw 三 @132,114"}));
  ASSERT_EQ(g_choice.count, 3);
  const ChoiceRecord& r = g_choice.records[1];
  // The area of choice 1 spans the whole line width, from its row's top to one pixel past the next
  // row (24 + 1).
  EXPECT_EQ(r.left, 44);
  EXPECT_EQ(r.top, 66 + 24);
  EXPECT_EQ(r.right, 44 + 192);
  EXPECT_EQ(r.bottom, 66 + 24 + 25);
  EXPECT_EQ(g_choice.cancellable, 1);
  // The highlight follows the window's lastChoice, which was 1.
  EXPECT_EQ(g_choice.highlighted, 1);
  // The style comes back, the wrap on.
  EXPECT_EQ(g_message.backgroundColorIndex, 7);
  EXPECT_EQ(g_message.textSpeed, 5);
  EXPECT_EQ(g_message.autoWrap, 1);
  // The override makes every choice cancellable.
  g_messageDisplay.choiceCancelOverride = 1;
  ResetModeStack();
  Load("begin_choice 2, 0, 0, 0, 0, done\n.choice always, \"一\"\n.choice end\ndone: end\n");
  StepScript();
  EXPECT_EQ(g_choice.cancellable, 1);
  // With these parameters nothing is highlighted (-1), yet the override still makes the choice
  // cancellable.
  EXPECT_EQ(g_choice.highlighted, -1);
}

TEST_F(MessageTest, AFramedChoiceOpensItsWindowOnTheSaveStack) {
  DefineTextWindow(1, 40, 60, 8, 4, 16, 20);
  Load(
      "begin_choice 1, 0, 0, 0, 1, done\n.choice always, \"a\", \"b\"\n.choice end\n"
      "done: end\n");
  StepScript();
  // The framed choice saves the area under window 1 on the save stack and opens it. The box height
  // is the rows times 20 plus 18.
  ASSERT_EQ(g_frameBoxes.textWindowSaveCount, 1);
  EXPECT_EQ(g_frameBoxes.textWindowSaves[0].window, 1);
  EXPECT_EQ(g_textWindows.windows[1].open, 1);
  // The box is as high as the two choices.
  EXPECT_EQ(g_frameBoxes.textWindowSaves[0].height, 2 * 20 + 18);
  // Chosen again while open: its area comes back and is saved anew on top.
  DefineTextWindow(3, 0, 0, 4, 1, 16, 20);
  // Window 3 is saved first, so window 1's new save must land above it.
  SaveUnderWindowAs(3, 3, 1);
  ResetModeStack();
  Load(
      "begin_choice 1, 0, 0, 0, 1, done\n.choice always, \"a\", \"b\", \"c\"\n.choice end\n"
      "done: end\n");
  StepScript();
  ASSERT_EQ(g_frameBoxes.textWindowSaveCount, 2);
  EXPECT_EQ(g_frameBoxes.textWindowSaves[0].window, 3);
  EXPECT_EQ(g_frameBoxes.textWindowSaves[1].window, 1);
  EXPECT_EQ(g_frameBoxes.textWindowSaves[1].height, 3 * 20 + 18);
  // A window number outside the records is refused past its blocks.
  g_log.clear();
  ResetModeStack();
  // Window 128 is outside the records: nothing is drawn, no mode is pushed, and the script
  // continues at "done".
  Load("begin_choice 128, 0, 0, 0, 1, done\n.choice always, \"a\"\n.choice end\ndone: end\n");
  StepScript();
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(g_machine.pc, Label("done"));
  EXPECT_EQ(Modes(), std::vector<int>{0});
}

// ---------------------------------------------------------------------------
// Click areas.

TEST_F(MessageTest, ClickAreas) {
  // kClickAreaLimit areas are accepted and one more is refused, leaving the count at the limit.
  for (int i = 0; i < kClickAreaLimit; i++) EXPECT_TRUE(AddClickArea(uint8_t(i + 1), 0, 0, 0, 0));
  EXPECT_FALSE(AddClickArea(99, 0, 0, 10, 10)) << "the 65th is refused";
  EXPECT_EQ(g_messageDisplay.clickAreaCount, kClickAreaLimit);
  // Setting the count to 0 empties the list for the hit tests.
  g_messageDisplay.clickAreaCount = 0;
  AddClickArea(5, 10, 10, 20, 20);
  AddClickArea(6, 15, 15, 30, 30);
  // A hit includes the left and top edges and excludes the right and bottom ones, and the area
  // added first wins where two areas overlap.
  EXPECT_EQ(ClickAreaAt(10, 10), 5);
  EXPECT_EQ(ClickAreaAt(19, 19), 5) << "the first area holding the point";
  EXPECT_EQ(ClickAreaAt(20, 20), 6) << "right and bottom edges lie outside";
  EXPECT_EQ(ClickAreaAt(30, 30), 0);
  struct Case {
    int buttons, ctrl, x, y;
    int32_t result;
  } cases[] = {
      {ButtonLeft, 0, 16, 16, 5},   {ButtonLeft | ButtonRight, 0, 25, 25, 6},
      {ButtonLeft, 0, 100, 100, 0}, {ButtonRight, 0, 16, 16, -2},
      {0, 0, 16, 16, -1},           {0, 1, 16, 16, 5},
      {ButtonLeft, 0, -1, 16, -1},
  };
  for (const Case& c : cases) {
    HeadlessSetPointer(c.x, c.y);
    HeadlessSetButtons(c.buttons);
    HeadlessSetKeyDown(KeyControl, c.ctrl != 0);
    // The result is preset to 77, so each case shows that PollClickAreas wrote it.
    WriteLocal(kWordResult, 77);
    PollClickAreas();
    EXPECT_EQ(ReadLocal(kWordResult), c.result) << c.buttons << " at " << c.x << "," << c.y;
  }
  HeadlessSetButtons(0);
  HeadlessSetKeyDown(KeyControl, false);
}

}  // namespace
