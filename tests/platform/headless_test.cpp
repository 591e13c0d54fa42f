/*
 * Tests the headless backend, whose clock is simulated: time moves only through PlatformSleep and
 * event polling, and scripted input, an end time and queued message-box answers take effect
 * against that clock. The fixture calls HeadlessReset before PlatformStart, so the first test
 * reads the clock as zero; TearDown stops the platform. Other tests check that present copies
 * bottom-up frames upright into the kept window image, and that key names round-trip.
 */
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/keys.h"
#include "platform/platform.h"

namespace {

class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessReset();
    ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
  }
  void TearDown() override { PlatformStop(); }
};

std::string Events() {
  std::string out;
  EngineEvent e;
  // Peeks without removing first; only when that finds an event is it removed, and each entry
  // records the clock after both calls and the event's kind.
  while (g_platform->peekEvent(&e, false) && g_platform->peekEvent(&e, true)) {
    out += std::to_string(PlatformMilliseconds()) + ":" + std::to_string(static_cast<int>(e.kind));
    out += " ";
  }
  return out;
}

}  // namespace

TEST_F(Headless, ClockMovesOnlyThroughSleepsAndBusyPolls) {
  // Reading the clock does not move it.
  EXPECT_EQ(PlatformMilliseconds(), 0u);
  EXPECT_EQ(PlatformMilliseconds(), 0u);
  PlatformSleep(5);
  EXPECT_EQ(PlatformMilliseconds(), 5u);
  EngineEvent e;
  g_platform->peekEvent(&e, false);  // a sleep came before: no extra time
  EXPECT_EQ(PlatformMilliseconds(), 5u);
  g_platform->peekEvent(&e, false);  // a pass that did not sleep still takes a millisecond
  EXPECT_EQ(PlatformMilliseconds(), 6u);
}

TEST_F(Headless, ScriptedInputFiresAtItsTime) {
  std::string error;
  // Each line is a time in milliseconds, a verb and its arguments; comment and blank lines are
  // skipped.
  ASSERT_TRUE(HeadlessLoadInput("# comment\n\n10 click 5 6\n20 key space\n", &error)) << error;
  PlatformSleep(9);
  // One millisecond early nothing has happened yet.
  EXPECT_EQ(g_platform->mouseButtons(), 0);
  PlatformSleep(1);
  EXPECT_EQ(g_platform->mouseButtons(), ButtonLeft);
  int x, y;
  g_platform->pointerPosition(&x, &y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  PlatformSleep(10);
  EXPECT_TRUE(g_platform->isKeyDown(KeySpace));
  PlatformSleep(30);
  // By 50 ms both the click's hold and the key press have ended.
  EXPECT_EQ(g_platform->mouseButtons(), 0) << "a click is released after its hold";
  EXPECT_FALSE(g_platform->isKeyDown(KeySpace));
}

TEST_F(Headless, BadInputLinesAreReported) {
  const char* bad[] = {"x click 1 2",     "10 click 1", "10 key nosuchkey",
                       "10 answer maybe", "10 dance",   "10 menu nothing"};
  for (const char* line : bad) {
    std::string error;
    EXPECT_FALSE(HeadlessAddInput(line, &error)) << line;
    // Every error message quotes the line that caused it.
    EXPECT_NE(error.find(line), std::string::npos) << error;
  }
  std::string error;
  EXPECT_TRUE(HeadlessAddInput("10 menu quit", &error));
  // A menu entry can be named or given as a numeric id.
  EXPECT_TRUE(HeadlessAddInput("10 menu 40005", &error));
}

TEST_F(Headless, EndTimePostsOneQuit) {
  HeadlessSetEndTime(3);
  // Five drains poll past the end time, yet Quit appears once, stamped 3 ms.
  std::string seen = Events() + Events() + Events() + Events() + Events();
  EXPECT_EQ(seen, "3:" + std::to_string(static_cast<int>(EventKind::Quit)) + " ");
}

TEST_F(Headless, MessageBoxesAreRecordedAndAnsweredInOrder) {
  HeadlessQueueAnswer(AnswerNo);
  HeadlessQueueAnswer(AnswerOk);  // does not fit a Yes/No box: the first button
  EXPECT_EQ(PlatformMessageBox("Cap", "one", BoxYesNo), AnswerNo);
  // The queued Ok fits no Yes/No box, so the box's first button, Yes, is answered.
  EXPECT_EQ(PlatformMessageBox("Cap", "two", BoxYesNo), AnswerYes);
  // With the queue empty an Ok box is answered Ok.
  EXPECT_EQ(PlatformMessageBox("Cap", "three", BoxOk), AnswerOk);
  // Shift-JIS text is converted at the boundary.
  PlatformMessageBoxSjis("Vantor.exe", "\x83\x51\x81\x5b\x83\x80", BoxOk);
  // Every box is recorded with its text and answer, in call order.
  const auto& boxes = HeadlessBoxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text, "one");
  EXPECT_EQ(boxes[0].answer, AnswerNo);
  EXPECT_EQ(boxes[3].text, "ゲーム");
}

TEST_F(Headless, PresentCopiesBottomUpFramesUprightAndClips) {
  ASSERT_TRUE(g_platform->createWindow("t", 4, 3));
  // A 4x3 frame: rows stored bottom-up, pixel value = 10 * screenRow + column.
  uint8_t frame[3 * 12];
  for (int row = 0; row < 3; row++)
    for (int x = 0; x < 4; x++)
      for (int c = 0; c < 3; c++) frame[(2 - row) * 12 + x * 3 + c] = uint8_t(10 * row + x + c);
  PlatformFrame f = {frame, 4, 3, 3, 12, nullptr};
  // The source rectangle starts at (1,1) and reaches past both the 4x3 frame and the window;
  // present clips it to both.
  g_platform->present(f, {1, 1, 10, 10}, 0, 0);  // reaches past the frame and the window
  const uint8_t* img;
  int w, h;
  ASSERT_TRUE(g_platform->windowImage(&img, &w, &h));
  // Screen (1,1), blue channel: 10 * 1 + 1 + 0 = 11.
  EXPECT_EQ(img[0], 11);                    // screen (1,1) lands at (0,0)
  EXPECT_EQ(img[(1 * 4 + 2) * 3 + 2], 25);  // screen (3,2) at (2,1), red channel
  // Window row 2 would need frame row 3, which does not exist, so it keeps its initial zero.
  EXPECT_EQ(img[(2 * 4 + 0) * 3], 0) << "rows past the frame stay as they were";

  uint8_t palette[1024] = {};
  // Palette entries are four bytes, blue, green, red and unused; index 7 maps to 1, 2, 3.
  palette[7 * 4 + 0] = 1;
  palette[7 * 4 + 1] = 2;
  palette[7 * 4 + 2] = 3;
  uint8_t indexed[4 * 3];
  for (uint8_t& p : indexed) p = 7;
  PlatformFrame f8 = {indexed, 4, 3, 1, 4, palette};
  // A 1x1 source pixel placed at (3,2), the window's bottom-right corner.
  g_platform->present(f8, {0, 0, 1, 1}, 3, 2);
  EXPECT_EQ(img[(2 * 4 + 3) * 3 + 0], 1);
  EXPECT_EQ(img[(2 * 4 + 3) * 3 + 2], 3);
  g_platform->destroyWindow();
  EXPECT_TRUE(g_platform->windowImage(&img, &w, &h)) << "the last image outlives the window";
}

TEST(Keys, NamesRoundTrip) {
  for (int k = 0; k < KeyCount; k++) {
    // These names map back to an alias instead of their own code, so they are skipped.
    if (k == KeyReturn || k == KeyEscape || k == KeyControl) continue;  // have aliases
    EXPECT_EQ(PlatformKeyFromName(PlatformKeyName(k)), k) << PlatformKeyName(k);
  }
  EXPECT_EQ(PlatformKeyFromName("enter"), KeyReturn);
  EXPECT_EQ(PlatformKeyFromName("F1"), KeyF1);
  // Function-key names are read without regard to case; F0 is not a key.
  EXPECT_EQ(PlatformKeyFromName("f10"), KeyF1 + 9);
  EXPECT_EQ(PlatformKeyFromName("f0"), -1);
}
