// The message-window records through opcodes 65-67, the frame box's use of
// them, and the unwinding of their saved areas.
#include <gtest/gtest.h>

#include "screen/draw.h"
#include "screen/screen.h"
#include "screen/text_window.h"
#include "script/services.h"
#include "script/system_words.h"
#include "tests/script/fixture.h"

namespace {

class TextWindowOps : public ScriptTest {};

void ExpectWindow(int i, const TextWindow& want) {
  const TextWindow& w = g_textWindows.windows[i];
  SCOPED_TRACE(i);
  EXPECT_EQ(w.x, want.x);
  EXPECT_EQ(w.y, want.y);
  EXPECT_EQ(w.columns, want.columns);
  EXPECT_EQ(w.rows, want.rows);
  EXPECT_EQ(w.columnPitch, want.columnPitch);
  EXPECT_EQ(w.linePitch, want.linePitch);
  EXPECT_EQ(w.open, want.open);
  EXPECT_EQ(w.lastChoice, want.lastChoice);
  EXPECT_EQ(w.marginX, want.marginX);
  EXPECT_EQ(w.marginY, want.marginY);
}

TEST_F(TextWindowOps, DefineSetMarginsAndSelect) {
  g_screen.frameWidth = 640;
  g_screen.frameHeight = 480;
  g_textWindows.windows[2].open = 5;
  g_textWindows.windows[2].lastChoice = 3;
  Load(
      "add_message_window 32, 340, 36, 4, 16, 24\n"
      "add_message_window 8, 8, 10, 2, 12, 14\n"
      "set_window_offset 2, 5, 7\n"
      "set_window_offset 200, 1, 1\n"  // no such record: refused
      "select_message_window 1, 1\n"
      "L[20] = 1\n"
      "end");
  Run();
  EXPECT_EQ(ReadLocal(20), 1);
  ExpectWindow(1, {32, 340, 36, 4, 16, 24, 0, 0, 0, 0});
  // Defining clears open and last choice; the margins go to record 0 too.
  ExpectWindow(2, {8, 8, 10, 2, 12, 14, 0, 0, 5, 7});
  ExpectWindow(0, {32, 340, 36, 4, 16, 24, 0, 0, 0, 0});
  EXPECT_EQ(g_textWindows.currentWindow, 1);
  EXPECT_EQ(g_message.penX, 32);
  EXPECT_EQ(g_message.penY, 340);
  // Byte 0: a whole-screen window of 16-pixel cells from (a, y).
  Load("select_message_window 0, 0, 0\nend");
  ResetModeStack();
  Run();
  ExpectWindow(0, {0, 0, 40, 30, 16, 16, 0, 0, 0, 0});
  Load("select_message_window 64, 0, 32\nend");
  ResetModeStack();
  Run();
  ExpectWindow(0, {64, 32, 36, 28, 16, 16, 0, 0, 0, 0});
  EXPECT_EQ(g_message.penX, 64);
  EXPECT_EQ(g_message.penY, 32);
}

TEST_F(TextWindowOps, FrameBoxesUseTheRecordsAndAnUnwindClearsTheSavedFlags) {
  int x, y, w, h;
  DefineTextWindow(0, 10, 20, 4, 2, 8, 9);
  DefineTextWindow(3, 50, 60, 5, 3, 11, 12);
  ASSERT_EQ(GetTextWindowBox(3, &x, &y, &w, &h), 1);
  // The inner width takes record 0's column pitch.
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 60);
  EXPECT_EQ(w, 5 * 8);
  EXPECT_EQ(h, 3 * 12);
  EXPECT_EQ(GetTextWindowBox(128, &x, &y, &w, &h), 0);
  EXPECT_EQ(GetTextWindowBox(-1, &x, &y, &w, &h), 0);
  // The frame box puts the text cursor at the window.
  g_screen.frameWidth = 64;
  g_screen.frameHeight = 48;
  DrawFrameBox(3);
  EXPECT_EQ(g_message.penX, 50);
  EXPECT_EQ(g_message.penY, 60);
  g_textWindows.windows[3].open = 1;
  g_textWindows.windows[7].open = 2;
  TeardownScene();
  EXPECT_EQ(g_textWindows.windows[3].open, 0);
  EXPECT_EQ(g_textWindows.windows[7].open, 0);
}

}  // namespace
