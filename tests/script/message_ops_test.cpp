// The message-window, text, backlog and input opcodes (68-89, 92-97), run
// from vasm scripts on a headless screen.
#include "script/message_ops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/mainloop.h"
#include "engine/window.h"
#include "platform/text.h"
#include "screen/draw.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/text_window.h"
#include "script/message.h"
#include "script/system_ops.h"
#include "script/system_words.h"
#include "tests/script/fixture.h"

namespace {

enum : int { kW = 320, kH = 240 };

// Each text the message display draws, as UTF-8, in drawing order; tests clear it before a run and
// compare the whole sequence.
std::vector<std::string> g_drawn;
void RecordDraw() { g_drawn.push_back(Utf16ToUtf8(g_message.drawText)); }
// No-op sound devices let message display run with no audio; only the draw hook records anything.
int NoVoice() { return 0; }
int PlayNothing(int, int) { return 0; }
void StopNothing(int) {}
void PlayNoFile(const char*, int, int) {}
void StopNoSystemSound() {}
// The initialisers follow the field order of MessageDevices.
const MessageDevices kRecorder = {NoVoice,    PlayNothing,       StopNothing,
                                  PlayNoFile, StopNoSystemSound, RecordDraw};

// Fixture for the message opcodes: one 320 by 240 headless window and screen, the recording device
// table, and a mask plane whose every entry starts as 0x64FF, so any entry a test did not touch
// still reads 0x64FF.
class MessageOpsTest : public ScriptTest {
 protected:
  // The window is created before InitScreenWithSize and the screen before FillMaskPlane.
  // FillMaskPlane(255, 100, ...) puts opacity 100 (0x64) in the high byte and value 255 in the low
  // byte. The pointer starts at (300, 230), away from the areas the tests use.
  void SetUp() override {
    ScriptTest::SetUp();
    ASSERT_TRUE(g_platform->createWindow("message ops", kW, kH));
    ASSERT_EQ(InitScreenWithSize(kW, kH), 1);
    SetActiveState(1);
    HeadlessSetPointer(300, 230);
    g_messageDisplay.devices = &kRecorder;
    g_drawn.clear();
    FillMaskPlane(255, 100, 0, 0, kW, kH);
  }
  // Run a script from its start until it waits or ends.
  void RunScript(const std::string& text) {
    // The mode stack is reset after loading, so a wait left by an earlier run cannot keep Run from
    // stepping: Run only steps while the top mode is 0.
    Load(text);
    ResetModeStack();
    Run();
  }
  // Returns the 3-byte back-buffer pixel at (x, y); the tests write its first byte as a marker.
  uint8_t* Back(int x, int y) { return ScreenRow(g_screen.backBuffer, y, 3) + size_t(x) * 3; }
  // Mode numbers from the bottom of the stack (index 0) up to and including g_modes.top.
  std::vector<int> Modes() {
    std::vector<int> m;
    for (int i = 0; i <= g_modes.top; i++) m.push_back(g_modes.stack[i].mode);
    return m;
  }
};

TEST_F(MessageOpsTest, WindowsOpenAndCloseOnTheSaveStack) {
  // Window 1 from (40, 40), 8 columns of 16, 2 lines of 20; window 2 below.
  RunScript(
      "add_message_window 40, 40, 8, 2, 16, 20\n"
      "add_message_window 40, 140, 8, 2, 16, 20\n"
      "end");
  // The marker 11 is there when window 1 is saved. Opcode 71 later saves it again with 22 and the
  // screen is then set to 33, so reading 22 after the close shows the area comes from the second
  // save.
  Back(50, 50)[0] = 11;
  RunScript("open_message_window 1, 1\nopen_message_window 1, 1\nend");
  // Opening window 1 a second time while it is open adds no second save entry.
  ASSERT_EQ(g_frameBoxes.textWindowSaveCount, 1) << "an open window is not saved twice";
  EXPECT_EQ(g_frameBoxes.textWindowSaves[0].window, 1);
  EXPECT_EQ(g_textWindows.windows[1].open, 1);
  EXPECT_EQ(g_textWindows.currentWindow, 1);
  EXPECT_EQ(g_message.penX, 40);
  EXPECT_EQ(g_message.penY, 40);
  // Frame 2: saved, no frame box (which would clear the mask over it).
  MaskRow(150)[50] = 0x6405;
  RunScript(
      "open_message_window 2, 2\nopen_message_window 128, 1\nopen_message_window -1, 1\n"
      "L[20] = 1\nend");
  // L[20] is assigned after the refused numbers 128 and -1, so the script kept parsing past their
  // operands.
  EXPECT_EQ(ReadLocal(20), 1) << "refused numbers still consume their operands";
  ASSERT_EQ(g_frameBoxes.textWindowSaveCount, 2);
  EXPECT_EQ(g_textWindows.windows[2].open, 2);
  EXPECT_EQ(MaskRow(150)[50], 0x6405);
  // Opcode 71 takes the areas again from the screen as it is.
  Back(50, 50)[0] = 22;
  RunScript("redraw_saved_windows\nend");
  ASSERT_EQ(g_frameBoxes.textWindowSaveCount, 2);
  EXPECT_EQ(g_frameBoxes.textWindowSaves[0].window, 1);
  EXPECT_EQ(g_frameBoxes.textWindowSaves[1].window, 2);
  // The screen changes after the resave; the close must not keep this value.
  Back(50, 50)[0] = 33;
  // Byte 1 closes the newest; byte 0 every one, newest first.
  RunScript("close_message_window 1\nend");
  EXPECT_EQ(g_frameBoxes.textWindowSaveCount, 1);
  EXPECT_EQ(g_textWindows.windows[2].open, 0);
  EXPECT_EQ(g_textWindows.windows[1].open, 1);
  RunScript("open_message_window 2, 2\nclose_message_window 0\nend");
  EXPECT_EQ(g_frameBoxes.textWindowSaveCount, 0);
  EXPECT_EQ(g_textWindows.windows[1].open, 0);
  EXPECT_EQ(Back(50, 50)[0], 22);
  // With none open nothing happens.
  RunScript("close_message_window 0\nclose_message_window 1\nend");
  EXPECT_EQ(g_frameBoxes.textWindowSaveCount, 0);
}

TEST_F(MessageOpsTest, DroppingWindowsNeverGoesBelowZero) {
  struct Case {
    int32_t before;
    int byte;
    int32_t after;
  } cases[] = {{3, 1, 2}, {1, 1, 0}, {0, 1, 0}, {-4, 1, 0}, {5, 0, 0}};
  for (const Case& c : cases) {
    WriteLocal(kWordMessageWindow, c.before);
    RunScript("drop_message_windows " + std::to_string(c.byte) + "\nend");
    EXPECT_EQ(ReadLocal(kWordMessageWindow), c.after) << c.before << " " << c.byte;
  }
}

TEST_F(MessageOpsTest, ShowMessageRecordsTheBacklogAndPushesTheBlock) {
  g_services.buttonEvent = 1;
  g_systemOps.messageMode = 1;
  // Button event and message mode are both set, so the step must push the message block (mode 1)
  // and clear the button event.
  Load("show_message\n.msg 255\nend");
  ResetModeStack();
  StepScript();
  EXPECT_EQ(Modes(), (std::vector<int>{0, 1}));
  EXPECT_EQ(g_services.buttonEvent, 0);
  // The newest backlog entry is the last slot; it records position 2, which is also where the pc
  // stops after the step.
  EXPECT_EQ(g_services.backlog[kBacklogEntries - 1].position, 2);
  EXPECT_EQ(g_machine.pc, 2u);
}

TEST_F(MessageOpsTest, TextStyleMaskAndColourOpcodes) {
  // Passing 0x103 as the third colour gives background index 3.
  RunScript("set_text_colors 1, 2, 0x103\nset_font_size 24, 20\nmask_plane_switch 0\nend");
  EXPECT_EQ(g_message.textColorIndex, 1);
  EXPECT_EQ(g_message.shadowColorIndex, 2);
  EXPECT_EQ(g_message.backgroundColorIndex, 3);
  EXPECT_EQ(g_message.cellWidth, 24);
  EXPECT_EQ(g_message.cellHeight, 20);
  EXPECT_EQ(g_screen.maskPlaneEnabled, 0);
  // The mask is switched back on so the clears below write to it.
  g_screen.maskPlaneEnabled = 1;
  // 77 over window 1's area (margins 4 and 6): 10 x 16 + 16 wide, 3 x 20 + 1
  // high; or over a rectangle.
  DefineTextWindow(1, 20, 100, 10, 3, 16, 20);
  SetTextWindowMargins(1, 4, 6);
  // A third operand of 255 takes window 1's area; 0 takes the rectangle that follows. Only the low
  // byte is written, so opacity 0x64 stays.
  RunScript(
      "clear_window_area 1, 3, 255\nclear_window_area 200, 4, 0, 0, 0, 5, 5\n"
      "clear_window_area 1, 7, 0, 300, 0, 5, 5\nend");
  EXPECT_EQ(MaskRow(106)[24], 0x6403);
  EXPECT_EQ(MaskRow(166)[199], 0x6403);
  EXPECT_EQ(MaskRow(106)[200], 0x64FF);
  EXPECT_EQ(MaskRow(167)[24], 0x64FF);
  EXPECT_EQ(MaskRow(0)[0], 0x64FF) << "window 200 refused";
  EXPECT_EQ(MaskRow(4)[304], 0x6407);
  // 78 and 80 over a rectangle or the whole frame.
  RunScript(
      "mask_plane_opacity 40, 0, 10, 10, 2, 2\nfill_screen_area 9, 50, 0, 0, 0, 4, 4\n"
      "end");
  EXPECT_EQ(MaskRow(11)[11], 0x28FF);
  EXPECT_EQ(MaskRow(12)[12], 0x64FF);
  EXPECT_EQ(MaskRow(3)[3], 0x3209);
  // With 255 both cover the whole frame: the fill gives 0x3C08, then opacity 70 gives 0x4608,
  // checked at the last pixel.
  RunScript("fill_screen_area 8, 60, 255\nmask_plane_opacity 70, 255\nend");
  EXPECT_EQ(MaskRow(kH - 1)[kW - 1], 0x4608);
  // 79: the palette into the colour table, blue and red trading places.
  g_palettes.palette[5] = PaletteEntry{1, 2, 3, 4};
  RunScript("copy_palette_to_colors\nend");
  const ColorEntry& c = g_screen.colorTable[5];
  EXPECT_EQ(c.blue, 3);
  EXPECT_EQ(c.green, 2);
  EXPECT_EQ(c.red, 1);
  EXPECT_EQ(c.extra, 4);
}

TEST_F(MessageOpsTest, TheMaskPlaneIsKeptAndTakenBack) {
  MaskRow(5)[5] = 0x1234;
  RunScript("save_mask_plane\nend");
  MaskRow(5)[5] = 0x6464;
  // Restoring with byte 1 keeps the copy, so it can be restored again; byte 0 restores and then
  // frees it.
  RunScript("restore_mask_plane 1\nend");
  EXPECT_EQ(MaskRow(5)[5], 0x1234);
  ASSERT_NE(g_messageOps.maskCopy, nullptr) << "kept";
  MaskRow(5)[5] = 0x6464;
  RunScript("restore_mask_plane 0\nend");
  EXPECT_EQ(MaskRow(5)[5], 0x1234);
  EXPECT_EQ(g_messageOps.maskCopy, nullptr);
  // Without a copy nothing happens.
  MaskRow(5)[5] = 0x6464;
  RunScript("restore_mask_plane 0\nend");
  EXPECT_EQ(MaskRow(5)[5], 0x6464);
  // A copy of a frame of another size is dropped, not copied back.
  RunScript("save_mask_plane\nend");
  // After the resize the copy no longer matches the frame, so a restore frees it and writes
  // nothing.
  ASSERT_EQ(SetScreenSize(200, 100), 1);
  MaskRow(5)[5] = 0x6464;
  RunScript("restore_mask_plane 1\nend");
  EXPECT_EQ(MaskRow(5)[5], 0x6464);
  EXPECT_EQ(g_messageOps.maskCopy, nullptr);
}

TEST_F(MessageOpsTest, BacklogCountTagAndClear) {
  RunScript("count_backlog\nend");
  EXPECT_EQ(ReadLocal(kWordResult), 0);
  // Every slot has a non-zero position, so the count is the full backlog, 256.
  for (BacklogEntry& e : g_services.backlog) e.position = 9;
  RunScript("count_backlog\nend");
  EXPECT_EQ(ReadLocal(kWordResult), 256);
  // A zero in the fourth slot from the newest stops the count, which takes only the three newest
  // entries.
  g_services.backlog[kBacklogEntries - 4].position = 0;
  RunScript("count_backlog\nset_backlog_tag 42\nend");
  EXPECT_EQ(ReadLocal(kWordResult), 3);
  EXPECT_EQ(g_services.backlogTag, 42);
  // clear_script_work empties the backlog, so the count is 0, and sets backlogComplete.
  RunScript("clear_script_work\ncount_backlog\nend");
  EXPECT_EQ(ReadLocal(kWordResult), 0);
  EXPECT_EQ(g_services.backlogComplete, 1);
}

// Fixture with two recorded messages in the scenario code and opcode 84 at label main, reading the
// entry number from L[30].
class ReplayTest : public MessageOpsTest {
 protected:
  // Two recorded messages: A (typed) and B (a page end in the middle).
  void SetUp() override {
    MessageOpsTest::SetUp();
    Load(
        "goto main\n"
        "a: .msg 8(3), 23, \"あい\", 255\n"
        "b: .msg \"う\", 21, \"え\", 255\n"
        "main: replay_backlog L[30]\n"
        "after: L[20] = 1\n"
        "end\n");
    // B is the newest entry and A the one before it. Each entry's second value is what the replay
    // puts in the result word: 7 for B, 5 for A.
    g_services.backlog[kBacklogEntries - 1] = {int32_t(Label("b")), 7};
    g_services.backlog[kBacklogEntries - 2] = {int32_t(Label("a")), 5};
  }
  // Run opcode 84 at main from the system script's place, with skip on.
  void Replay(int32_t n) {
    WriteLocal(30, n);
    ResetModeStack();
    g_machine.pc = Label("main");
    g_window.skipMode = 1;
    g_services.messageResumePc = 1234;
    g_message.currentVoice = 3;
    g_drawn.clear();
    StepScript();
  }
};

TEST_F(ReplayTest, TheEntryIsShownAndEverythingComesBack) {
  const BacklogEntry before[2] = {g_services.backlog[kBacklogEntries - 2],
                                  g_services.backlog[kBacklogEntries - 1]};
  // Entry 1 counts one back from the newest, so it is A.
  Replay(1);
  EXPECT_EQ(g_drawn, std::vector<std::string>{"あい"}) << "typed text drawn at once";
  EXPECT_EQ(ReadLocal(kWordResult), 5);
  EXPECT_EQ(g_machine.pc, Label("after"));
  EXPECT_EQ(g_machine.scriptCode, g_machine.scriptBuffer);
  EXPECT_EQ(g_window.skipMode, 1);
  EXPECT_EQ(g_services.messageResumePc, 1234u);
  EXPECT_EQ(g_message.currentVoice, -1);
  EXPECT_EQ(Modes(), std::vector<int>{0});
  // The replay's new page did not add to the backlog.
  EXPECT_EQ(g_services.backlog[kBacklogEntries - 2].position, before[0].position);
  EXPECT_EQ(g_services.backlog[kBacklogEntries - 1].position, before[1].position);
}

TEST_F(ReplayTest, EntryNumbersAboveTheBacklogAndNegativeOnesAreTheNewest) {
  // 0 is the newest. 256 and above, and negative numbers, also fall back to the newest, B.
  for (int32_t n : {0, 256, 100000, -1, -256}) {
    Replay(n);
    // B stops at its page end: the click wait unwinds the replay.
    EXPECT_EQ(g_drawn, std::vector<std::string>{"う"}) << n;
    EXPECT_EQ(ReadLocal(kWordResult), 7) << n;
    EXPECT_EQ(Modes(), std::vector<int>{0}) << n;
    EXPECT_EQ(g_cursor.cursorBlinking, 0) << n;
    EXPECT_EQ(g_machine.pc, Label("after")) << n;
  }
  // An empty entry shows nothing, but the voice is forgotten all the same.
  WriteLocal(kWordResult, 99);
  // Entry 200 is an empty slot: nothing is drawn and the result word keeps its 99.
  Replay(200);
  EXPECT_TRUE(g_drawn.empty());
  EXPECT_EQ(ReadLocal(kWordResult), 99);
  EXPECT_EQ(g_message.currentVoice, -1);
}

TEST_F(ReplayTest, AnAutomaticPageEndUnwindsToo) {
  // In automatic mode a page end also waits, and that wait must unwind the replay in the same way.
  g_cursor.autoMode = 1;
  Replay(0);
  EXPECT_EQ(g_drawn, std::vector<std::string>{"う"});
  EXPECT_EQ(Modes(), std::vector<int>{0});
  EXPECT_EQ(g_machine.pc, Label("after"));
}

TEST_F(ReplayTest, TheCodeInUseComesBack) {
  // Opcode 84 in the system script replays from the scenario script.
  std::vector<uint8_t> code = {84, 0, 6, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF};
  memcpy(g_machine.systemBlock, code.data(), code.size());
  g_machine.systemLength = uint32_t(code.size());
  SetScriptCode(g_machine.systemBlock, g_machine.systemLength);
  g_machine.pc = 0;
  g_drawn.clear();
  StepScript();
  EXPECT_EQ(g_drawn, std::vector<std::string>{"あい"});
  EXPECT_EQ(g_machine.scriptCode, g_machine.systemBlock);
  EXPECT_EQ(g_machine.pc, 8u);
}

TEST_F(MessageOpsTest, BeginChoiceShowsWhatTheDeferralHeldBack) {
  g_systemOps.messageMode = 1;
  g_services.deferredRefresh = 1;
  g_services.buttonEvent = 1;
  g_screen.presentMode = 0;
  g_cursor.autoMode = 1;
  // Drawn while presentation was held back: the choice shows it.
  auto shown = [](int x, int y) {
    return memcmp(ScreenRow(g_screen.displayBuffer, y, 3) + size_t(x) * 3,
                  ScreenRow(g_screen.backBuffer, y, 3) + size_t(x) * 3, 3) == 0;
  };
  memset(Back(12, 12), 0x5A, 3);
  // With presentMode 0 and deferredRefresh set, this refresh does not reach the display buffer
  // yet, as the next assertion checks.
  RefreshRect(0, 10, 10, 4, 4);
  ASSERT_FALSE(shown(12, 12));
  Load("begin_choice 1, 0, 0, 0, 0, done\n.choice end\ndone: end\n");
  StepScript();
  EXPECT_TRUE(shown(12, 12)) << "what the deferral held back reaches the display buffer";
  EXPECT_EQ(g_services.deferredRefresh, 0);
  EXPECT_EQ(g_services.buttonEvent, 0);
  EXPECT_EQ(g_screen.presentMode, 1);
  // Position 2 is past begin_choice, where the message resumes.
  EXPECT_EQ(g_services.messageResumePc, 2u);
  EXPECT_EQ(g_cursor.cursorFrame, kChoiceCursorFrame);
  // Without the message mode the position is kept while a button event runs.
  g_systemOps.messageMode = 0;
  g_services.messageResumePc = 77;
  ResetModeStack();
  Load("begin_choice 1, 0, 0, 0, 0, done\n.choice end\ndone: end\n");
  g_services.buttonEvent = 1;
  StepScript();
  EXPECT_EQ(g_services.messageResumePc, 77u);
  g_services.buttonEvent = 0;
  ResetModeStack();
  g_machine.pc = 0;
  StepScript();
  EXPECT_EQ(g_services.messageResumePc, 2u);
}

TEST_F(MessageOpsTest, KeysClickAreasAndTheCursor) {
  // Holding KeyDown during scan_keys gives code 21. Clearing runAgain lets one frame pass.
  HeadlessSetKeyDown(KeyDown, true);
  g_modes.runAgain = 1;
  Load("scan_keys\nend");
  ResetModeStack();
  StepScript();
  HeadlessSetKeyDown(KeyDown, false);
  EXPECT_EQ(ReadLocal(kWordResult), 21);
  EXPECT_EQ(g_modes.runAgain, 0) << "a frame passes";
  HeadlessSetPointer(15, 15);
  // The click area given as 0x105 reports 5 when the pointer is inside it.
  RunScript("add_click_area 0x105, 10, 10, 20, 20\nclick_area_at_cursor\nend");
  EXPECT_EQ(ReadLocal(kWordResult), 5);
  HeadlessSetButtons(ButtonLeft);
  RunScript("poll_click_areas\nend");
  EXPECT_EQ(ReadLocal(kWordResult), 5);
  HeadlessSetButtons(0);
  RunScript("clear_click_areas\nclick_area_at_cursor\nend");
  EXPECT_EQ(ReadLocal(kWordResult), 0);
  // 96 holds the cursor to the screen.
  struct Case {
    int x, y, wantX, wantY;
  } cases[] = {{-5, -1, 0, 0},       {0, 0, 0, 0},         {1, 1, 1, 1},
               {319, 239, 319, 239}, {320, 240, 320, 240}, {900, 700, 320, 240}};
  for (const Case& c : cases) {
    HeadlessSetPointer(c.x, c.y);
    RunScript("read_cursor\nend");
    EXPECT_EQ(ReadLocal(kWordCursorX), c.wantX) << c.x;
    EXPECT_EQ(ReadLocal(kWordCursorY), c.wantY) << c.y;
  }
}

TEST_F(MessageOpsTest, ThePixelUnderTheCursorIn8BitModeOnly) {
  // In 24-bit colour read_pixel leaves the result word untouched; the test only switches to 8-bit
  // colour afterwards.
  Back(3, 4)[0] = 9;
  WriteLocal(kWordResult, -7);
  HeadlessSetPointer(3, 4);
  RunScript("read_pixel 0\nend");
  EXPECT_EQ(ReadLocal(kWordResult), -7) << "24-bit mode: unchanged";
  ASSERT_EQ(SetColorMode(0), 1);
  ScreenRow(g_screen.backBuffer, 4, 1)[3] = 12;
  ScreenRow(g_screen.savedBuffer, 4, 1)[3] = 13;
  ScreenRow(g_screen.backBuffer, 0, 1)[0] = 20;
  ScreenRow(g_screen.backBuffer, kH - 1, 1)[kW - 1] = 21;
  struct Case {
    int x, y, saved, want;
  } cases[] = {{3, 4, 0, 12}, {3, 4, 1, 13}, {-9, -9, 0, 20}, {999, 999, 0, 21}};
  for (const Case& c : cases) {
    HeadlessSetPointer(c.x, c.y);
    RunScript("read_pixel " + std::to_string(c.saved) + "\nend");
    EXPECT_EQ(ReadLocal(kWordResult), c.want) << c.x << "," << c.y;
  }
}

TEST_F(MessageOpsTest, AutomaticModeClearsThePageDelay) {
  g_messageDisplay.autoPageDelay = 500;
  // Only turning automatic mode on (1) clears the page delay.
  RunScript("auto_mode 0\nend");
  EXPECT_EQ(g_messageDisplay.autoPageDelay, 500u);
  RunScript("auto_mode 1\nend");
  EXPECT_EQ(g_messageDisplay.autoPageDelay, 0u);
}

}  // namespace
