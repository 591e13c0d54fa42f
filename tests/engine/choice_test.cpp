/*
 * Tests the choice wait: laying choices out, moving the highlight by pointer and keys, choosing or
 * cancelling into local word 0, and drawing and restoring the highlight at both screen depths. The
 * fixture builds a small headless screen and points the script's locals at its own array. Each
 * test pushes the choice wait above a script mode and then drives it one RunChoiceInput pass at a
 * time, setting the headless pointer, buttons and keys between passes. Mode 8 is the choice wait,
 * and mode 9 is the release wait that replaces it once a choice or a cancel is taken.
 */
#include "engine/choice.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/input.h"
#include "engine/mainloop.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "screen/transition.h"
#include "script/vars.h"
#include "tests/support/engine_fixture.h"

namespace {

// A tiny screen keeps the per-pixel highlight checks quick, and its right and bottom edges are
// easy to reach.
enum : int { kW = 64, kH = 48 };

// Three lines at x 10..29 from y 5, 13 and 21, the line height the pitch as
// the set-up gives it, so each rectangle reaches one row into the next.
constexpr ChoiceArea kArea = {10, 5, 20, 8, 8, 3, 0, -1};

class ChoiceTest : public EngineTest {
 protected:
  void SetUp() override { Start(true); }
  // The global locals pointer is cleared because it points into this fixture's array, which dies
  // with the fixture.
  void TearDown() override {
    g_vars.localVars = nullptr;
    FreeOpacityTables();
    EngineTest::TearDown();
  }
  // The order matters: the window must exist before the screen, and the screen before its colour
  // mode. Only then are the locals, the active state and input set up for the choice code.
  void Start(bool trueColor) {
    EngineTest::SetUp();
    ASSERT_TRUE(g_platform->createWindow("choice test", kW, kH));
    ASSERT_EQ(InitScreenWithSize(kW, kH), 1);
    ASSERT_EQ(SetColorMode(trueColor ? 1 : 0), 1);
    g_vars.localVars = locals_;
    g_loop.activeState = 1;
    g_input.inputEnabled = 1;
    // The pointer rests inside the window but on no choice.
    HeadlessSetPointer(60, 40);
    InitChoiceState();
  }
  // Start a case of a table afresh.
  void Restart() {
    // Resetting the main loop state is followed by restoring activeState to 1, as Start sets it.
    ResetChoiceState();
    ResetMainLoopState();
    g_loop.activeState = 1;
  }
  // Lay the choices out and enter the choice wait above the script.
  void Enter(ChoiceArea area = kArea) {
    PushMode(kModeScript, 0);
    PushMode(kModeChoiceInput, 0);
    LayoutChoices(area);
  }
  // Returns -99 when the mode stack is empty, so an empty stack never matches a real mode number.
  int TopModeNumber() {
    ModeEntry* top = TopMode();
    return top ? top->mode : -99;
  }
  // One pass of mode 8 with key held, released a few milliseconds later.
  void PassWithKey(int key, const char* name) {
    HeadlessSetKeyDown(key, true);
    std::string error;
    ASSERT_TRUE(
        HeadlessAddInput(std::to_string(PlatformMilliseconds() + 5) + " keyup " + name, &error))
        << error;
    RunChoiceInput();
    HeadlessSetKeyDown(key, false);
  }
  static std::pair<int, int> Pointer() {
    int x, y;
    g_platform->pointerPosition(&x, &y);
    return {x, y};
  }
  // At 1 byte per pixel the value is the palette index. Otherwise the bytes are stored blue,
  // green, red and are packed here as 0xRRGGBB.
  static uint32_t Pixel(int x, int y) {
    int bpp = ScreenBpp();
    const uint8_t* p = ScreenRow(g_screen.backBuffer, y, bpp) + static_cast<size_t>(x) * bpp;
    if (bpp == 1) return *p;
    return (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
  }
  // Multiplying by 37 gives neighbouring bytes different values, so a wrong offset or a partial
  // restore shows up.
  static void FillBack() {
    size_t n = static_cast<size_t>(kW) * kH * ScreenBpp();
    for (size_t i = 0; i < n; i++) g_screen.backBuffer[i] = static_cast<uint8_t>(i * 37 + 11);
  }
  static std::vector<uint8_t> BackCopy() {
    return std::vector<uint8_t>(g_screen.backBuffer,
                                g_screen.backBuffer + static_cast<size_t>(kW) * kH * 3);
  }
  int32_t locals_[kLocalCount] = {};
};

TEST_F(ChoiceTest, KeysMoveTheHighlightAndWrap) {
  struct Case {
    int start, key;
    const char* name;
    int expected;
  } cases[] = {
      {2, KeyDown, "down", 0}, {-1, KeyUp, "up", 2},      {-1, KeyDown, "down", 0},
      {0, KeyUp, "up", 2},     {1, KeyRight, "right", 2}, {2, KeyLeft, "left", 1},
      {1, KeyHome, "home", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(c.start));
    Restart();
    ChoiceArea area = kArea;
    area.defaultChoice = c.start;
    Enter(area);
    // Settle the pointer so only the key moves the highlight.
    RunChoiceInput();
    PassWithKey(c.key, c.name);
    EXPECT_EQ(g_choice.highlighted, c.expected);
    EXPECT_EQ(g_choice.highlightOn, 1);
    EXPECT_EQ(g_choice.highlightRect.y, 5 + 8 * c.expected);
    EXPECT_EQ(TopModeNumber(), 8);
  }
}

TEST_F(ChoiceTest, ClickChoosesOnlyAHighlightedChoice) {
  Enter();
  locals_[0] = 77;
  HeadlessSetButtons(ButtonLeft);
  RunChoiceInput();
  EXPECT_EQ(locals_[0], 77) << "a click on nothing chooses nothing";
  EXPECT_EQ(TopModeNumber(), 8);

  HeadlessSetButtons(0);
  HeadlessSetPointer(15, 15);  // onto the second choice
  RunChoiceInput();
  EXPECT_EQ(g_choice.highlighted, 1);
  HeadlessSetButtons(ButtonLeft);
  RunChoiceInput();
  EXPECT_EQ(locals_[0], 2) << "choices count from 1";
  EXPECT_EQ(TopModeNumber(), 9);
  EXPECT_EQ(g_modes.top, 1) << "mode 8 gave way to the release wait";
  EXPECT_EQ(g_choice.saveBuffer, nullptr);
}

// With cancel mode 1, a right click or Escape writes -1 and moves to mode 9. With cancel mode 0,
// both are ignored and the wait stays in mode 8.
TEST_F(ChoiceTest, RightClickAndEscapeCancelOnlyWhenAllowed) {
  struct Case {
    int cancelMode;
    bool escape;
    int32_t word;
    int top;
  } cases[] = {
      {1, false, -1, 9},
      {1, true, -1, 9},
      {0, false, 77, 8},
      {0, true, 77, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cancelMode) + (c.escape ? " escape" : " right"));
    Restart();
    locals_[0] = 77;
    ChoiceArea area = kArea;
    area.cancelMode = c.cancelMode;
    area.defaultChoice = 0;
    Enter(area);
    if (c.escape)
      HeadlessSetKeyDown(KeyEscape, true);
    else
      HeadlessSetButtons(ButtonRight);
    RunChoiceInput();
    HeadlessSetKeyDown(KeyEscape, false);
    HeadlessSetButtons(0);
    EXPECT_EQ(locals_[0], c.word);
    EXPECT_EQ(TopModeNumber(), c.top);
  }
}

TEST_F(ChoiceTest, ChoiceAtPointTakesTheFirstLineHoldingThePoint) {
  Enter();
  struct Case {
    int x, y, expected;
  } cases[] = {
      {10, 5, 0},  {29, 12, 0}, {30, 12, -1}, {9, 12, -1},  {10, 13, 0},
      {10, 14, 1}, {15, 28, 2}, {15, 29, 2},  {15, 30, -1}, {15, 4, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ChoiceAtPoint(c.x, c.y), c.expected) << c.x << "," << c.y;
}

// Only the on-screen part (x 50..63, y 40..47) changes. Each channel moves halfway toward 255, 15
// and 128, with integer division. For example, an old red of 11 becomes 11 + 244 * 50 / 100 = 133.
TEST_F(ChoiceTest, HighlightIn24BitModeMovesHalfwayTowardTheColourAndRestores) {
  FillBack();
  std::vector<uint8_t> before = BackCopy();
  // The rectangle reaches past the right and bottom edges.
  const int x = 50, y = 40, w = 30, h = 20;
  HighlightChoice(x, y, w, h);
  for (int py = 0; py < kH; py++) {
    for (int px = 0; px < kW; px++) {
      const uint8_t* old =
          &before[(static_cast<size_t>(kH - 1 - py) * kW + static_cast<size_t>(px)) * 3];
      uint32_t expected = (static_cast<uint32_t>(old[2]) << 16) | (old[1] << 8) | old[0];
      if (px >= x && py >= y) {
        int r = old[2] + (255 - old[2]) * 50 / 100;
        int g = old[1] + (15 - old[1]) * 50 / 100;
        int b = old[0] + (128 - old[0]) * 50 / 100;
        expected = (static_cast<uint32_t>(r) << 16) | (g << 8) | b;
      }
      ASSERT_EQ(Pixel(px, py), expected) << px << "," << py;
    }
  }
  HighlightChoice(0, 0, 10, 10);
  EXPECT_EQ(g_choice.highlightRect.x, x) << "a second highlight waits for the first to go";
  UnhighlightChoice();
  EXPECT_EQ(BackCopy(), before);
  EXPECT_EQ(g_choice.highlightOn, 0);
}

// A rectangle starting at x -3 with width 10 is clipped to columns 0..6. Rows 2..5 are covered.
TEST_F(ChoiceTest, HighlightIn8BitModeSetsBitZeroAndRestores) {
  TearDown();
  Start(false);
  FillBack();
  std::vector<uint8_t> before = BackCopy();
  HighlightChoice(-3, 2, 10, 4);
  for (int py = 0; py < kH; py++) {
    for (int px = 0; px < kW; px++) {
      uint8_t old = before[static_cast<size_t>(kH - 1 - py) * kW + static_cast<size_t>(px)];
      bool inside = px < 7 && py >= 2 && py < 6;
      ASSERT_EQ(Pixel(px, py), inside ? (old | 1u) : old) << px << "," << py;
    }
  }
  UnhighlightChoice();
  EXPECT_EQ(BackCopy(), before);
}

TEST_F(ChoiceTest, DefaultIsOfferedAndItsHighlightGoesWhenThePointerMoves) {
  locals_[13] = 1;  // mouse auto-follow
  FillBack();
  std::vector<uint8_t> before = BackCopy();
  ChoiceArea area = kArea;
  area.defaultChoice = 2;
  Enter(area);
  EXPECT_EQ(Pointer(), std::make_pair(20, 25)) << "the pointer sits on the default's centre";
  EXPECT_EQ(g_choice.highlighted, 2);
  EXPECT_NE(BackCopy(), before);

  RunChoiceInput();
  EXPECT_EQ(g_choice.highlighted, 2) << "a pointer at rest keeps the default";
  HeadlessSetPointer(12, 7);
  RunChoiceInput();
  EXPECT_EQ(g_choice.highlighted, 0);
  HeadlessSetPointer(0, 0);
  RunChoiceInput();
  EXPECT_EQ(g_choice.highlighted, -1);
  EXPECT_EQ(BackCopy(), before) << "no line stays lit once the pointer leaves them";

  HeadlessSetPointer(12, 7);
  RunChoiceInput();
  HeadlessSetButtons(ButtonLeft);
  RunChoiceInput();
  EXPECT_EQ(locals_[0], 1);
  EXPECT_EQ(Pointer(), std::make_pair(60, 40))
      << "the pointer goes back where it was before the choices";
}

// Without auto-follow the pointer stays at (60, 40), yet the default is still highlighted.
TEST_F(ChoiceTest, PointerStaysWithoutAutoFollow) {
  ChoiceArea area = kArea;
  area.defaultChoice = 1;
  Enter(area);
  EXPECT_EQ(Pointer(), std::make_pair(60, 40));
  EXPECT_EQ(g_choice.highlighted, 1);
}

// Thirty-three choices one row apart are laid out, but only kChoiceLimit (32) are kept. Each
// rectangle here is one row tall, so row 32 hits nothing. The default of 32 falls outside the 32
// kept lines, so it gives no highlight.
TEST_F(ChoiceTest, MoreThan32ChoicesKeepTheFirst32) {
  ChoiceArea area = {0, 0, 8, 1, 0, 33, 0, 32};
  Enter(area);
  EXPECT_EQ(g_choice.count, kChoiceLimit);
  EXPECT_EQ(g_choice.records[31].top, 31);
  EXPECT_EQ(g_choice.highlighted, -1) << "a default past the table is no default";
  EXPECT_EQ(ChoiceAtPoint(3, 31), 31);
  EXPECT_EQ(ChoiceAtPoint(3, 32), -1);
}

TEST_F(ChoiceTest, LayeredHighlightRectMarksEveryLineDirty) {
  ChoiceArea area = kArea;
  area.defaultChoice = 1;
  Enter(area);
  // The dirty rect is cleared first, so whatever is dirty afterwards comes from reading the
  // highlight rect.
  ClearDirtyRect();
  ChoiceHighlightRect r;
  GetChoiceHighlightRect(&r);
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 13);
  EXPECT_EQ(r.width, 20);
  EXPECT_EQ(r.height, 9);
  EXPECT_EQ(g_screen.dirtyRect.left, 10);
  EXPECT_EQ(g_screen.dirtyRect.top, 5);
  EXPECT_EQ(g_screen.dirtyRect.right, 30);
  EXPECT_EQ(g_screen.dirtyRect.bottom, 30);
  UnhighlightChoice();
  GetChoiceHighlightRect(&r);
  EXPECT_EQ(r.width, 0);
  EXPECT_EQ(r.height, 0);
}

}  // namespace
