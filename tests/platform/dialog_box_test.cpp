// Message boxes as dialogs of the toolkit, on the headless backend: each
// kind's buttons in the game's language with its default marked and
// focused, the icon of its kind, the text in lines that fit the box, and
// the answers its buttons, Escape and a quit give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"

namespace {

class DialogBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessReset();
    ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
    DialogReset();
    ASSERT_TRUE(TranscriptOpen(dir_.file("t.txt").c_str()));
  }
  void TearDown() override {
    TranscriptClose();
    PlatformStop();
  }

  // Runs the box with this scripted input; its transcript lines about the
  // box, without their times.
  int Run(const char* text, int flags, const std::string& script, std::vector<std::string>* lines) {
    std::string error;
    EXPECT_TRUE(HeadlessLoadInput(script, &error)) << error;
    int answer = DialogMessageBox("題", text, flags, 0);
    TranscriptClose();
    std::string t = ReadFileText(dir_.file("t.txt"));
    for (size_t at = 0; at < t.size();) {
      size_t end = t.find('\n', at);
      std::string line = t.substr(at, end - at);
      size_t word = line.find("dialog BOX ");
      if (word != std::string::npos) lines->push_back(line.substr(word + 11));
      at = end == std::string::npos ? t.size() : end + 1;
    }
    return answer;
  }

  TempDir dir_;
};

bool Has(const std::vector<std::string>& lines, const std::string& want) {
  for (const std::string& line : lines)
    if (line == want) return true;
  return false;
}

struct BoxCase {
  const char* what;
  int flags;
  const char* script;
  int answer;
  std::vector<std::string> lines;  // among the box's transcript lines
};

TEST_F(DialogBoxes, EachKindHasItsButtonsIconAndAnswers) {
  const BoxCase cases[] = {
      {"OK pressed",
       BoxOk | BoxIconError,
       "pump 1 dialog press 1\n",
       AnswerOk,
       {"control 20 icon \"\" error", "control 1 button \"OK\" default", "focus 1"}},
      {"Escape on OK alone is OK", BoxOk, "5 quit\n", AnswerOk, {"command 2", "end 1"}},
      {"OK and Cancel, Escape",
       BoxOkCancel | BoxIconInfo,
       "5 quit\n",
       AnswerCancel,
       {"control 20 icon \"\" information", "control 1 button \"OK\" default",
        "control 2 button \"キャンセル\"", "end 2"}},
      {"yes and no, the second the default",
       BoxYesNo | BoxIconQuestion | BoxDefaultButton2,
       "pump 1 dialog press 6\n",
       AnswerYes,
       {"control 20 icon \"\" question", "control 6 button \"はい\"",
        "control 7 button \"いいえ\" default", "focus 7", "end 6"}},
      {"yes and no, Escape is no", BoxYesNo, "5 quit\n", AnswerNo, {"end 7"}},
      {"three buttons, Escape is Cancel",
       BoxYesNoCancel | BoxIconWarning,
       "5 quit\n",
       AnswerCancel,
       {"control 20 icon \"\" warning", "control 6 button \"はい\" default",
        "control 7 button \"いいえ\"", "control 2 button \"キャンセル\"", "end 2"}},
      {"three buttons, no pressed", BoxYesNoCancel, "pump 2 dialog press 7\n", AnswerNo, {"end 7"}},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    std::vector<std::string> lines;
    EXPECT_EQ(c.answer, Run("本文", c.flags, c.script, &lines));
    for (const std::string& want : c.lines) EXPECT_TRUE(Has(lines, want)) << want;
    // A box without an icon kind has no icon.
    bool icon = false;
    for (const std::string& line : lines) icon |= line.find(" icon ") != std::string::npos;
    EXPECT_EQ((c.flags & BoxIconMask) != 0, icon);
  }
}

// The text's lines: its own line breaks kept (an empty line too), a long
// Latin line broken at blanks, a long Japanese one between characters, and
// no character lost.
TEST_F(DialogBoxes, TheTextIsBrokenIntoLines) {
  std::string latin, japanese;
  for (int i = 0; i < 30; i++) latin += "word" + std::to_string(i) + " ";
  latin.pop_back();
  for (int i = 0; i < 60; i++) japanese += "あ";
  std::string text = "一行目\n\n" + latin + "\n" + japanese;
  std::vector<std::string> lines;
  ASSERT_EQ(AnswerOk, Run(text.c_str(), BoxOk, "pump 1 dialog press 1\n", &lines));
  std::vector<std::string> shown;
  for (const std::string& line : lines) {
    if (line.find(" static ") == std::string::npos) continue;
    size_t q = line.find('"');
    shown.push_back(line.substr(q + 1, line.rfind('"') - q - 1));
  }
  ASSERT_GT(shown.size(), 2u);
  EXPECT_EQ("一行目", shown[0]);
  EXPECT_EQ("", shown[1]);
  std::string latinAgain, kana;
  size_t i = 2, latinLines = 0, kanaLines = 0;
  for (; i < shown.size() && shown[i].rfind("word", 0) == 0; i++, latinLines++)
    latinAgain += (latinAgain.empty() ? "" : " ") + shown[i];
  for (; i < shown.size(); i++, kanaLines++) kana += shown[i];
  EXPECT_GT(latinLines, 1u);
  EXPECT_EQ(latin, latinAgain);
  EXPECT_GT(kanaLines, 1u);
  EXPECT_EQ(japanese, kana);
}

}  // namespace
