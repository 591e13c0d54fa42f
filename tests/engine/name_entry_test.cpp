// The name entry screen with an injected pointer and clicks: the signs, the
// delete and end keys, the eighth character, the panel's edges and the
// highlight.
#include "engine/name_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/mainloop.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "screen/text_input.h"
#include "screen/text_window.h"
#include "screen/transition.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/fake_glyphs.h"

namespace {

// The 390x330 panel is centred on the 640x480 window: kPanelX = (640 - 390) / 2 = 125 and kPanelY
// = (480 - 330) / 2 = 75. At 30 pixels a cell it holds 13 columns and 11 rows.
enum : int { kW = 640, kH = 480, kPanelX = (kW - 390) / 2, kPanelY = (kH - 330) / 2 };

struct Cell {
  int column, row;
};
// Grid positions as column and row; the tables are indexed [row][column], so kKa {1, 0} is
// kNameGrid[0][1].
const Cell kA = {0, 0}, kKa = {1, 0}, kHa = {5, 0}, kKatakanaKa = {1, 6};
const Cell kVoiced = {12, 0}, kSemiVoiced = {12, 1}, kDelete = {12, 9}, kEnd = {12, 10};

class NameEntryTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    InstallFakeGlyphs();
    ASSERT_TRUE(g_platform->createWindow("name entry", kW, kH));
    ASSERT_EQ(InitScreenWithSize(kW, kH), 1);
    SetActiveState(1);
    // The script mode below the entry is what is left on top once the entry ends, which is how
    // Open() tells that an entry has finished.
    PushMode(kModeScript, 0);
    OpenNameEntry();
  }
  void TearDown() override {
    RemoveFakeGlyphs();
    FreeOpacityTables();
    EngineTest::TearDown();
  }
  // A click at a point of the screen: one step of mode 14, the release wait
  // it pushes taken away again.
  void ClickAt(int x, int y) {
    HeadlessSetPointer(x, y);
    HeadlessSetButtons(ButtonLeft);
    RunNameEntry();
    HeadlessSetButtons(0);
    ModeEntry* top = TopMode();
    // Open() and the later checks look at the top of the stack, so the release wait must be gone
    // before the next step.
    if (top && top->mode == kModeWaitRelease) PopMode();
  }
  // The 5-pixel offset lands inside the cell: Click(kKa) points at (125 + 30 + 5, 75 + 5) = (160,
  // 80).
  void Click(Cell c) { ClickAt(kPanelX + c.column * 30 + 5, kPanelY + c.row * 30 + 5); }
  std::u16string Name() { return g_textInput.nameBuffer; }
  bool Open() { return TopMode() && TopMode()->mode == kModeNameEntry; }
  // Address of pixel (x, y) in the back buffer at 3 bytes a pixel; bytes 0 to 2 are that pixel's
  // channels.
  uint8_t* Back(int x, int y) { return ScreenRow(g_screen.backBuffer, y, 3) + size_t(x) * 3; }
};

TEST_F(NameEntryTest, OpeningSetsUpTheScreen) {
  const TextWindow& w = g_textWindows.windows[0];
  // 40 columns and 30 rows of 16 pixels cover the 640x480 screen.
  EXPECT_EQ(w.columns, kW / 16);
  EXPECT_EQ(w.rows, kH / 16);
  EXPECT_EQ(w.columnPitch, 16);
  EXPECT_EQ(g_message.cellWidth, 20);
  EXPECT_EQ(g_message.cellHeight, 20);
  EXPECT_EQ(g_message.textColorIndex, 0);
  EXPECT_EQ(g_message.textSpeed, 0);
  EXPECT_EQ(g_screen.presentMode, 0);
  EXPECT_TRUE(Open());
  // The pen starts at ((640 - 120) / 2, 480 - 80) = (260, 400).
  EXPECT_EQ(g_nameEntry.penX, (kW - 120) / 2);
  EXPECT_EQ(g_nameEntry.penY, kH - 80);
  EXPECT_EQ(Name(), u"");
  // The tables: 143 cells, blanks without a kind, the four keys.
  EXPECT_EQ(kNameGrid[0][1], u'か');
  EXPECT_EQ(kNameGrid[10][11], u'ッ');
  EXPECT_EQ(kNameKinds[3][11], kNameNoCell);
  EXPECT_EQ(kNameKinds[kVoiced.row][kVoiced.column], kNameVoicedSign);
  EXPECT_EQ(kNameKinds[kSemiVoiced.row][kSemiVoiced.column], kNameSemiVoicedSign);
  EXPECT_EQ(kNameKinds[kDelete.row][kDelete.column], kNameDelete);
  EXPECT_EQ(kNameKinds[kEnd.row][kEnd.column], kNameEnd);
}

TEST_F(NameEntryTest, SignsDeleteAndEnd) {
  struct Case {
    const char* what;
    std::vector<Cell> clicks;
    std::u16string name;
    bool stillOpen;
  } cases[] = {
      {"か and the voiced sign", {kKa, kVoiced}, u"が", true},
      {"は and the semi-voiced sign", {kHa, kSemiVoiced}, u"ぱ", true},
      {"は and the voiced sign", {kHa, kVoiced}, u"ば", true},
      {"katakana", {kKatakanaKa, kVoiced}, u"ガ", true},
      {"か and the semi-voiced sign", {kKa, kSemiVoiced}, u"か゜", true},
      {"the voiced sign first", {kVoiced}, u"゛", true},
      {"あ takes no sign", {kA, kVoiced}, u"あ゛", true},
      {"a sign once", {kKa, kVoiced, kVoiced}, u"が゛", true},
      {"delete", {kA, kKa, kDelete}, u"あ", true},
      {"delete on an empty name", {kDelete}, u"", true},
      {"a sign after deleting the only character", {kKa, kDelete, kVoiced}, u"゛", true},
      {"a sign sees the new last character", {kKa, kA, kDelete, kVoiced}, u"が", true},
      {"a raised character takes no more", {kKa, kVoiced, kA, kDelete, kVoiced}, u"が゛", true},
      {"end on an empty name", {kEnd}, u"", true},
      {"end", {kA, kEnd}, u"あ", false},
      {"the eighth character ends", {kA, kA, kA, kA, kA, kA, kA, kKa}, u"あああああああか", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh stack and an empty name, since the previous case may have
    // closed the entry.
    ResetModeStack();
    OpenNameEntry();
    for (Cell cell : c.clicks) Click(cell);
    EXPECT_EQ(Name(), c.name);
    EXPECT_EQ(Open(), c.stillOpen);
  }
}

TEST_F(NameEntryTest, ThePanelEndsBeforeItsRightAndBottomEdges) {
  // 390 and 330 lie past the last column and row.
  ClickAt(kPanelX + 390, kPanelY + 5);
  ClickAt(kPanelX + 5, kPanelY + 330);
  ClickAt(kPanelX - 1, kPanelY + 5);
  // A click to the right of, below or left of the panel adds nothing.
  EXPECT_EQ(Name(), u"");
  EXPECT_EQ(TopMode()->mode, kModeNameEntry) << "no release wait outside the panel";
  // 389 is the panel's last pixel column: 389 / 30 is 12 with remainder 29, so column 12, row 0;
  // on the empty name the voiced-sign key appends the sign itself.
  ClickAt(kPanelX + 389, kPanelY + 5);  // the voiced-sign key's cell
  // 329 / 30 is 10 with remainder 29: row 10, column 0.
  ClickAt(kPanelX + 5, kPanelY + 329);  // オ
  EXPECT_EQ(Name(), u"゛オ");
}

TEST_F(NameEntryTest, TheHighlightFollowsThePointer) {
  const int x = kPanelX + 2, y = kPanelY + 2;  // inside cell (0, 0)
  // Sets one pixel to grey 100 so that tinting and restoring show in its third byte.
  Back(x, y)[0] = Back(x, y)[1] = Back(x, y)[2] = 100;
  HeadlessSetPointer(x + 3, y + 3);
  // The pointer at offset (5, 5) in cell (0, 0) lights that cell.
  RunNameEntry();
  EXPECT_NE(Back(x, y)[2], 100) << "tinted";
  EXPECT_EQ(g_nameEntry.hoverColumn, 0);
  EXPECT_EQ(g_nameEntry.hoverRow, 0);
  // The same cell again: nothing more.
  uint8_t tinted = Back(x, y)[2];
  RunNameEntry();
  EXPECT_EQ(Back(x, y)[2], tinted);
  // Outside a cell's active part the highlight goes.
  HeadlessSetPointer(kPanelX + 25, kPanelY + 5);
  // Offset 25 in x is still column 0 but outside the cell's lit part: the saved pixels go back, so
  // the byte reads 100 again, and hoverColumn becomes -1.
  RunNameEntry();
  EXPECT_EQ(Back(x, y)[2], 100);
  EXPECT_EQ(g_nameEntry.hoverColumn, -1);
  // A blank cell is hovered but not lit.
  const int bx = kPanelX + 2, by = kPanelY + 5 * 30 + 2;
  Back(bx, by)[2] = 50;
  HeadlessSetPointer(bx + 1, by + 1);
  RunNameEntry();
  EXPECT_EQ(g_nameEntry.hoverRow, 5);
  // The blank cell's pixel keeps its 50.
  EXPECT_EQ(Back(bx, by)[2], 50);
}

TEST_F(NameEntryTest, TheHighlightIsClippedToTheFrame) {
  // A screen smaller than the panel puts the panel partly off the frame.
  ResetModeStack();
  // At 200x150 the panel origin is ((200 - 390) / 2, (150 - 330) / 2) = (-95, -90).
  ASSERT_EQ(SetScreenSize(200, 150), 1);
  OpenNameEntry();
  EXPECT_LT(g_nameEntry.panelX, 0);
  EXPECT_LT(g_nameEntry.panelY, 0);
  // Cell (3, 3) lies across the frame's left edge.
  HeadlessSetPointer(g_nameEntry.panelX + 3 * 30 + 10, g_nameEntry.panelY + 3 * 30 + 10);
  RunNameEntry();
  EXPECT_EQ(g_nameEntry.hoverColumn, 3);
  // The saved area starts at the frame's edge, 0, and keeps only the visible part, narrower than
  // 20.
  EXPECT_EQ(g_nameEntry.savedX, 0);
  EXPECT_GT(g_nameEntry.savedWidth, 0);
  EXPECT_LT(g_nameEntry.savedWidth, 20);
  // (199, 149) is the frame's last pixel; no area is saved there.
  HeadlessSetPointer(199, 149);
  RunNameEntry();
  EXPECT_EQ(g_nameEntry.savedWidth, 0);
}

}  // namespace
