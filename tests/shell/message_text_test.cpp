// The message text writer with a recording canvas, and the writer onto the
// real canvas.
#include "script/message_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game.h"
#include "screen/text_canvas.h"
#include "screen/text_window.h"
#include "tests/support/engine_fixture.h"

namespace {

// One recorded canvas call. For a character, a is the code and b and c are its x and y; for a
// scroll, a to e are the five scroll arguments. The defaulted == lets whole vectors of calls be
// compared.
struct Call {
  char kind;  // 'c' a character, 's' a scroll
  int a, b, c, d, e;
  bool operator==(const Call&) const = default;
};
// The recorder's callbacks are plain functions, so they append to this shared list, which SetUp
// empties before each test.
std::vector<Call> g_calls;

void RecordChar(uint16_t code, int x, int y) { g_calls.push_back({'c', code, x, y, 0, 0}); }
void RecordScroll(int x, int y, int w, int h, int pitch) {
  g_calls.push_back({'s', x, y, w, h, pitch});
}
const MessageCanvas kRecorder = {RecordChar, RecordScroll};

class MessageText : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_calls.clear();
    g_game.screenHeight = 480;
    // Record 0: 3 columns of 16 from x 100, 2 lines of 20 from y 300,
    // margins 4 and 6; the style's cell is 16.
    DefineTextWindow(0, 100, 300, 3, 2, 16, 20);
    SetTextWindowMargins(0, 4, 6);
    g_message.cellWidth = 16;
    g_message.autoWrap = 1;
    Pen(104, 306);
  }
  void Pen(int x, int y) {
    g_message.penX = x;
    g_message.penY = y;
  }
  // The expected y flips the pen's y against the 480-pixel screen and takes off 6, so pen y 306
  // gives 480 - 6 - 306 = 168.
  static Call Char(char16_t c, int x, int penY) { return {'c', c, x, 480 - 6 - penY, 0, 0}; }
};

TEST_F(MessageText, WrapsAtTheRightEdgeButNotBeforeClosingPunctuation) {
  DrawMessageTextTo(kRecorder, u"一二三四");
  std::vector<Call> want = {Char(u'一', 104, 306), Char(u'二', 120, 306), Char(u'三', 136, 306),
                            Char(u'四', 104, 326)};
  EXPECT_EQ(g_calls, want);
  g_calls.clear();
  Pen(104, 306);
  DrawMessageTextTo(kRecorder, u"一二三。");
  EXPECT_EQ(g_calls.back(), Char(u'。', 152, 306)) << "drawn past the edge";
  EXPECT_EQ(g_message.penX, 168);
}

TEST_F(MessageText, WithoutWrapTheTextRunsOn) {
  g_message.autoWrap = 0;
  DrawMessageTextTo(kRecorder, u"一二三四五");
  EXPECT_EQ(g_calls.back(), Char(u'五', 168, 306));
}

TEST_F(MessageText, TheLastLineScrollsAndGoesOnAtItsLeft) {
  Pen(152, 326);  // past the edge of the last line
  DrawMessageTextTo(kRecorder, u"六");
  // The scroll starts at the window's text top. It is 48 wide (3 × 16) and 40 high (2 × 20), with
  // a pitch of one 20-pixel line, and the character then lands at the last line's left.
  std::vector<Call> want = {{'s', 104, 480 - 306, 48, 40, 20}, Char(u'六', 104, 326)};
  EXPECT_EQ(g_calls, want);
}

TEST_F(MessageText, HalfWidthCharactersAdvanceHalfACell) {
  g_message.cellWidth = 15;
  DrawMessageTextTo(kRecorder, u"ab漢c");
  std::vector<int> xs;
  for (const Call& c : g_calls) xs.push_back(c.b);
  // Half-width characters advance 7 (15 / 2 rounded down) and the full-width one advances 15,
  // giving 104, 111, 118, then 133 and leaving the pen at 140.
  EXPECT_EQ(xs, (std::vector<int>{104, 111, 118, 133}));
  EXPECT_EQ(g_message.penX, 140);
}

TEST_F(MessageText, EmptyTextDrawsNothing) {
  EXPECT_EQ(DrawMessageTextTo(kRecorder, u""), 0);
  EXPECT_EQ(DrawMessageTextTo(kRecorder, nullptr), 0);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(DrawMessageTextTo(kRecorder, u"a"), 1);
}

}  // namespace
