// The text input boxes on the headless backend: opened over the window with
// the name buffer's text selected, fed by scripted "type" lines, read back
// into the name buffer.
#include "screen/text_input.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/support/screen_pixels.h"

namespace {

class TextInput : public ::testing::Test {
 protected:
  void SetUp() override {
    SetupScreen(64, 48, true);
    // The transcript check below shows this request opening a box at (8, 16), 120 wide (10 cells
    // of 12) and 16 high, with text colour 102030 and background FFFFF0.
    g_textInput.request = TextInputRequest{8, 16, 10, 12, 16, 0x102030, 0xFFFFF0};
  }
  void TearDown() override { TeardownScreen(); }
  // Pads with zero units, or cuts, to exactly kNameBufferUnits so every unit of the buffer is
  // written and no earlier, longer name survives past the new one.
  static void SetName(const std::u16string& s) {
    std::u16string t = s;
    t.resize(kNameBufferUnits);
    std::copy(t.begin(), t.end(), g_textInput.nameBuffer);
  }
  // Reads the buffer up to its first zero unit.
  static std::u16string Name() { return std::u16string(g_textInput.nameBuffer); }
  // Queues a scripted headless input line "<at> type <text>"; each test sleeps past its largest at
  // before closing, so the typing has been delivered by then.
  static void Type(uint32_t at, const std::string& text) {
    std::string error;
    ASSERT_TRUE(HeadlessAddInput(std::to_string(at) + " type " + text, &error)) << error;
  }
};

TEST_F(TextInput, TypedTextReplacesTheSelectedDefault) {
  std::string path = std::string(VANTOR_BINARY_DIR) + "/text-input-transcript.txt";
  ASSERT_TRUE(TranscriptOpen(path.c_str()));
  SetName(u"ななし");
  CreateTextInputEdit();
  EXPECT_EQ(HeadlessTextBoxCount(), 1);
  // The first typed line replaces the selected default ななし, and the second is added after it.
  Type(5, "太郎");
  Type(6, "！");
  PlatformSleep(10);
  CloseTextInputEdit();
  TranscriptClose();
  EXPECT_EQ(Name(), u"太郎！");
  EXPECT_EQ(HeadlessTextBoxCount(), 0);
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_NE(all.str().find("textbox 1 open 8 16 120 16 text 102030 back FFFFF0 cell 12 16 "
                           "\"ななし\""),
            std::string::npos)
      << all.str();
  EXPECT_NE(all.str().find("textbox 1 close \"太郎！\""), std::string::npos) << all.str();
}

TEST_F(TextInput, ClosingWithNoBoxDoesNothing) {
  SetName(u"そのまま");
  CloseTextInputEdit();
  EXPECT_EQ(Name(), u"そのまま");
}

TEST_F(TextInput, TheReturnedTextIsCutTo35Units) {
  SetName(u"");
  CreateTextInputEdit();
  // Forty one-unit characters come back as the first 35.
  Type(1, std::string(40, 'x'));
  PlatformSleep(5);
  CloseTextInputEdit();
  EXPECT_EQ(Name(), std::u16string(35, u'x'));
  // A pair of surrogates is not split at the cut.
  CreateTextInputEdit();
  // 34 units plus a two-unit character would end at unit 36, and a cut at 35 would fall inside the
  // pair, so the whole pair is dropped and 34 units remain.
  Type(10, std::string(34, 'y') + "𠮷");
  PlatformSleep(15);
  CloseTextInputEdit();
  EXPECT_EQ(Name(), std::u16string(34, u'y'));
}

TEST_F(TextInput, BoxesStackAndTheNewestTakesTheTyping) {
  SetName(u"一");
  CreateTextInputEdit();
  SetName(u"二");
  CreateTextInputEdit();
  // The second box is the newest and closing it returns "b"; the first box is still open and takes
  // the "a" typed later.
  Type(1, "b");
  PlatformSleep(5);
  CloseTextInputEdit();
  EXPECT_EQ(Name(), u"b");
  Type(10, "a");
  PlatformSleep(15);
  CloseTextInputEdit();
  EXPECT_EQ(Name(), u"a");
  EXPECT_EQ(g_textInput.count, 0);
}

}  // namespace
