// Digit sheets in their three layouts and numbers drawn with them.
#include "screen/digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "screen/draw.h"
#include "screen/screen.h"
#include "tests/support/screen_pixels.h"
#include "tools/effectwriters.h"

namespace {

const int kCellW = 2, kCellH = 3;

// The cell pixel of digit d at column c, row r (top-down): its top-left
// pixel is see-through, the others distinct.
uint8_t CellIndex(int d, int c, int r) {
  if (c == 0 && r == 0) return 255;
  return static_cast<uint8_t>(d * 16 + r * kCellW + c);
}

std::vector<uint8_t> SheetPicture8() {
  std::vector<uint8_t> p(10 * kCellW * kCellH);
  for (int d = 0; d < 10; d++)
    for (int r = 0; r < kCellH; r++)
      for (int c = 0; c < kCellW; c++) p[r * 10 * kCellW + d * kCellW + c] = CellIndex(d, c, r);
  return p;
}

class Digits : public ::testing::Test {
 protected:
  // A fresh 16 x 8 screen (the one before, if any, torn down).
  void Start(bool trueColor) {
    if (started_) Stop();
    started_ = true;
    SetupScreen(16, 8, trueColor);
    for (int i = 0; i < 256; i++)
      g_screen.colorTable[i] = ColorEntry{uint8_t(i), uint8_t(i ^ 0x55), uint8_t(255 - i), 0};
    FillPattern(g_screen.backBuffer, 1);
    FillPattern(g_screen.savedBuffer, 2);
  }
  void Stop() {
    ResetDigitState();
    TeardownScreen();
    started_ = false;
  }
  void TearDown() override {
    if (started_) Stop();
  }
  bool started_ = false;
  void LoadPlain() {
    std::vector<uint8_t> pic = SheetPicture8();
    std::vector<uint8_t> sheet =
        WriteDigitSheet(DigitSheetLayout::Plain, kCellW, kCellH, pic.data(), nullptr);
    ASSERT_EQ(LoadDigitSheetData(sheet.data(), sheet.size()), 1);
  }
  // The value the back buffer should hold where cell d was drawn at
  // (x, y) with the colour offset, or the pattern where nothing was drawn.
  uint32_t Expected(int d, int c, int r, int offset, int x, int y) {
    uint8_t s = CellIndex(d, c, r);
    if (s == 255) return PatternValue(x + c, y + r, 1);
    int index = (offset + s) & 0xFF;
    if (!g_screen.trueColor) return static_cast<uint32_t>(index);
    const ColorEntry& e = g_screen.colorTable[index];
    return (uint32_t(e.red) << 16) | (e.green << 8) | e.blue;
  }
  void ExpectCell(int d, int x, int y, int offset) {
    for (int r = 0; r < kCellH; r++)
      for (int c = 0; c < kCellW; c++)
        EXPECT_EQ(GetPixel(g_screen.backBuffer, x + c, y + r), Expected(d, c, r, offset, x, y))
            << "digit " << d << " at " << x + c << "," << y + r;
  }
  void ExpectUntouched(int x, int y, int w, int h) {
    for (int r = 0; r < h; r++)
      for (int c = 0; c < w; c++)
        EXPECT_EQ(GetPixel(g_screen.backBuffer, x + c, y + r), PatternValue(x + c, y + r, 1))
            << x + c << "," << y + r;
  }
};

TEST_F(Digits, SevenInAFieldOfThreeCells) {
  for (bool trueColor : {false, true}) {
    Start(trueColor);
    LoadPlain();
    g_digits.digitCount = 3;
    // Right-aligned: one cell, two cell widths to the right.
    DrawNumber(4, 2, 7, 0, 0, 0);
    ExpectUntouched(4, 2, 2 * kCellW, kCellH);
    ExpectCell(7, 8, 2, 0);
    // Zero-padded: 0, 0, 7.
    FillPattern(g_screen.backBuffer, 1);
    DrawNumber(4, 2, 7, 0, 0, 1);
    ExpectCell(0, 4, 2, 0);
    ExpectCell(0, 6, 2, 0);
    ExpectCell(7, 8, 2, 0);
    // A zero-padded value is taken as 16-bit unsigned: 65536 + 12 is 12.
    FillPattern(g_screen.backBuffer, 1);
    DrawNumber(0, 0, 65548, 0, 0, 1);
    ExpectCell(0, 0, 0, 0);
    ExpectCell(1, 2, 0, 0);
    ExpectCell(2, 4, 0, 0);
  }
}

TEST_F(Digits, SheetsThatDoNotExistDrawNothing) {
  Start(false);
  LoadPlain();
  DrawNumber(0, 0, 5, 0, 1, 0);   // the sheet count
  DrawNumber(0, 0, 5, 0, -1, 0);  // negative
  ExpectUntouched(0, 0, 16, 8);
  DrawNumber(0, 0, 5, 0, 0, 0);
  ExpectCell(5, 0, 0, 0);
}

TEST_F(Digits, ColourOffsetWrapsAndMinusHasNoCell) {
  for (bool trueColor : {false, true}) {
    Start(trueColor);
    LoadPlain();
    // 250 + 144 (digit 9's cells) wraps past 255.
    DrawNumber(0, 0, 9, 250, 0, 0);
    ExpectCell(9, 0, 0, 250);
    // '-' takes its place in the field and is not drawn.
    FillPattern(g_screen.backBuffer, 1);
    g_digits.digitCount = 3;
    DrawNumber(0, 4, -7, 0, 0, 0);
    ExpectUntouched(0, 4, 2 * kCellW, kCellH);
    ExpectCell(7, 4, 4, 0);
  }
}

TEST_F(Digits, BackgroundColourFillsSeeThroughCells) {
  Start(false);
  LoadPlain();
  g_digits.digitBackground = 1 + 9;
  DrawNumber(0, 0, 3, 0, 0, 0);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 0, 0), 9u);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 1, 0), CellIndex(3, 1, 0));
}

TEST_F(Digits, MaskPlaneTargetWritesTheColourIndexes) {
  Start(true);
  LoadPlain();
  g_digits.drawTarget = kDigitTargetMask;
  FillMaskPlane(7, 40, 0, 0, 16, 8);
  DrawNumber(0, 0, 2, 1, 0, 0);
  EXPECT_EQ(GetMask(0, 0), (40 << 8) | 255) << "see-through stays see-through";
  EXPECT_EQ(GetMask(1, 0), (40 << 8) | (CellIndex(2, 1, 0) + 1));
  ExpectUntouched(0, 0, 16, 8);
}

TEST_F(Digits, ThirtyTwoBitCellsBlendOverTheSavedScreen) {
  std::vector<uint8_t> pic(10 * kCellW * kCellH * 4);
  for (size_t i = 0; i < pic.size() / 4; i++) {
    pic[i * 4] = uint8_t(i * 3);
    pic[i * 4 + 1] = uint8_t(i * 5);
    pic[i * 4 + 2] = uint8_t(i * 7);
    pic[i * 4 + 3] = uint8_t(i * 11);
  }
  std::vector<uint8_t> sheet =
      WriteDigitSheet(DigitSheetLayout::Cp32, kCellW, kCellH, pic.data(), nullptr);
  Start(true);
  ASSERT_EQ(LoadDigitSheetData(sheet.data(), sheet.size()), 1);
  DrawNumber(3, 1, 4, 0, 0, 0);
  for (int r = 0; r < kCellH; r++)
    for (int c = 0; c < kCellW; c++) {
      const uint8_t* s = &pic[(r * 10 * kCellW + 4 * kCellW + c) * 4];
      uint32_t bg = PatternValue(3 + c, 1 + r, 2), want = 0;
      for (int k = 0; k < 3; k++) {
        uint32_t b = (bg >> (8 * k)) & 0xFF;
        want |= ((b * (255 - s[3]) + s[k] * s[3]) >> 8) << (8 * k);
      }
      EXPECT_EQ(GetPixel(g_screen.backBuffer, 3 + c, 1 + r), want) << c << "," << r;
    }
  // An 8-bit screen has no colours to blend: nothing is drawn.
  Start(false);
  ASSERT_EQ(LoadDigitSheetData(sheet.data(), sheet.size()), 1);
  DrawNumber(3, 1, 4, 0, 0, 0);
  ExpectUntouched(0, 0, 16, 8);
}

TEST_F(Digits, EachLayoutLoadsAndShortOrEmptySheetsAreRefused) {
  Start(false);
  std::vector<uint8_t> pic = SheetPicture8();
  std::vector<uint8_t> palette(1024, 9);
  for (DigitSheetLayout layout : {DigitSheetLayout::Plain, DigitSheetLayout::Cp8}) {
    std::vector<uint8_t> sheet =
        WriteDigitSheet(layout, kCellW, kCellH, pic.data(), palette.data());
    // One byte short of the ten cells.
    EXPECT_EQ(LoadDigitSheetData(sheet.data(), sheet.size() - 1), 0);
    ASSERT_EQ(LoadDigitSheetData(sheet.data(), sheet.size()), 1);
  }
  ASSERT_EQ(g_digits.sheetCount, 2);
  DrawNumber(0, 0, 6, 0, 1, 0);
  ExpectCell(6, 0, 0, 0);
  // A header alone, cells of no pixels, and bytes too few for a header.
  const uint8_t empty[4] = {0, 0, 3, 0}, cp[6] = {'C', 'P', 1, 0, 0, 0};
  EXPECT_EQ(LoadDigitSheetData(empty, sizeof empty), 0);
  EXPECT_EQ(LoadDigitSheetData(cp, sizeof cp), 0);
  EXPECT_EQ(LoadDigitSheetData(empty, 3), 0);
  // The last sheet only, then all.
  FreeDigitSheets(0);
  EXPECT_EQ(g_digits.sheetCount, 1);
  FreeDigitSheets(1);
  EXPECT_EQ(g_digits.sheetCount, 0);
  // Past the table's 256 slots a sheet is refused.
  std::vector<uint8_t> sheet =
      WriteDigitSheet(DigitSheetLayout::Plain, kCellW, kCellH, pic.data(), nullptr);
  for (int i = 0; i < kDigitSheetSlots; i++)
    ASSERT_EQ(LoadDigitSheetData(sheet.data(), sheet.size()), 1);
  EXPECT_EQ(LoadDigitSheetData(sheet.data(), sheet.size()), 0);
}

TEST_F(Digits, FieldsFarOffTheFrameAreClippedAndBounded) {
  Start(true);
  LoadPlain();
  // A field of two thousand million zeros: only the visible cells are
  // visited, so the call returns at once.
  g_digits.digitCount = 2000000000;
  DrawNumber(-40, 0, 1, 0, 0, 1);
  ExpectCell(0, 0, 0, 0);
  DrawNumber(INT32_MAX - 1, INT32_MAX - 1, 12345, 0, 0, 0);
  DrawNumber(INT32_MIN, INT32_MIN, 12345, 0, 0, 1);
  ExpectUntouched(0, kCellH, 16, 8 - kCellH);
}

}  // namespace
