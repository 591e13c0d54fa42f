// The text box model both backends keep: selection, editing keys over
// surrogate pairs, the length limit, and its drawing.
#include "platform/text_box.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TextBoxModel Box(const char16_t* text) {
  PlatformTextBox spec = {0, 0, 40, 16, 0x000000, 0xFFFFFF, "", 16, 16, text};
  return TextBoxStart(7, spec);
}

TEST(TextBox, StartsWithItsTextSelectedAndTypingReplacesIt) {
  TextBoxModel b = Box(u"abc");
  EXPECT_EQ(b.id, 7);
  EXPECT_EQ(b.anchor, 0u);
  EXPECT_EQ(b.caret, 3u);
  TextBoxInsert(&b, u"xy");
  EXPECT_EQ(b.text, u"xy");
  TextBoxEditKey(&b, TextBoxEdit::Home);
  TextBoxInsert(&b, u"1");
  EXPECT_EQ(b.text, u"1xy");
  EXPECT_EQ(b.caret, 1u);
}

// The text is four UTF-16 units: 'a' at 0, the surrogate pair at 1 and 2, 'b' at 3; End puts the
// caret at 4, and one Left lands before 'b'.
TEST(TextBox, EditingKeysStepOverSurrogatePairs) {
  TextBoxModel b = Box(u"a𠮷b");
  TextBoxEditKey(&b, TextBoxEdit::Left);  // drops the selection at its start
  EXPECT_EQ(b.caret, 0u);
  TextBoxEditKey(&b, TextBoxEdit::End);
  TextBoxEditKey(&b, TextBoxEdit::Left);
  EXPECT_EQ(b.caret, 3u);
  // Backspace at 3 removes both units of the pair, so the caret falls to 1, between 'a' and 'b'.
  TextBoxEditKey(&b, TextBoxEdit::Backspace);
  EXPECT_EQ(b.text, u"ab");
  EXPECT_EQ(b.caret, 1u);
  TextBoxEditKey(&b, TextBoxEdit::Delete);
  EXPECT_EQ(b.text, u"a");
  // With the caret at the end, Delete leaves the text as it is.
  TextBoxEditKey(&b, TextBoxEdit::Right);
  TextBoxEditKey(&b, TextBoxEdit::Delete);
  EXPECT_EQ(b.text, u"a");
}

TEST(TextBox, TextStopsAtTheLimitAndCopiesCut) {
  TextBoxModel b = Box(u"");
  // Ten units past the limit are cut, leaving exactly kTextBoxMaxUnits.
  TextBoxInsert(&b, std::u16string(kTextBoxMaxUnits + 10, u'z'));
  EXPECT_EQ(b.text.size(), size_t(kTextBoxMaxUnits));
  char16_t out[4];
  // Room for 4 takes 3 units and a terminating zero, which std::u16string(out) then stops at.
  EXPECT_EQ(TextBoxCopyText(b, out, 4), 3);
  EXPECT_EQ(std::u16string(out), u"zzz");
  EXPECT_EQ(TextBoxCopyText(b, out, 0), 0);
}

TEST(TextBox, DrawsItsBackgroundTextAndCaret) {
  TextBoxModel b = Box(u"あ");
  TextBoxEditKey(&b, TextBoxEdit::End);  // no selection: a caret after the text
  std::vector<uint8_t> px(size_t(b.w) * b.h * 3);
  RenderTextBox(b, px.data());
  // Reads the first byte of each 3-byte pixel.
  auto at = [&](int x, int y) { return px[(size_t(y) * b.w + x) * 3]; };
  EXPECT_EQ(at(b.w - 1, 0), 0xFF) << "background";
  int dark = 0;
  for (int y = 0; y < b.h; y++)
    for (int x = 0; x < 16; x++) dark += at(x, y) < 0x80;
  EXPECT_GT(dark, 10) << "the character";
  // The caret is column 16, just past the character's 16-pixel cell, dark from top to bottom.
  for (int y = 0; y < b.h; y++) EXPECT_EQ(at(16, y), 0) << "the caret after one full-width cell";
  TextBoxFontReset();
}

}  // namespace
