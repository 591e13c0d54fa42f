// Frame buffers, RefreshRect, presentation, shake and resizing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/modes.h"
#include "image/packed.h"
#include "platform/platform.h"
#include "screen/current_picture.h"
#include "screen/draw.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/transition.h"
#include "tests/support/screen_pixels.h"

namespace {

// Fixture run once with a 24-bit screen (parameter true) and once with an 8-bit one, on a 40 x 30
// frame; TearDown empties the mode stack because the transition-wait test pushes modes.
class ScreenModes : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { SetupScreen(40, 30, GetParam()); }
  void TearDown() override {
    ResetModeStackState();
    TeardownScreen();
  }
};

TEST_P(ScreenModes, PixelHelperHidesBottomUpRows) {
  SetPixel(g_screen.backBuffer, 0, 0, PatternValue(0, 0, 1));
  int bpp = ScreenBpp();
  // Screen row 0 is the last row in memory.
  const uint8_t* last = g_screen.backBuffer + static_cast<size_t>(29) * 40 * bpp;
  EXPECT_EQ(last[0], bpp == 1 ? PatternValue(0, 0, 1) : (PatternValue(0, 0, 1) & 0xFF));
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 0, 0), PatternValue(0, 0, 1));
}

TEST(ClipSpan, Table) {
  struct Case {
    int length, limit, position, want;
  } cases[] = {{10, 40, 0, 10}, {10, 40, 35, 5}, {10, 40, -3, 7}, {10, 40, 40, 0}, {50, 40, 0, 40}};
  for (const Case& c : cases)
    EXPECT_EQ(ClipSpan(c.length, c.limit, c.position), c.want) << c.position;
}

TEST_P(ScreenModes, RefreshTypeZeroComposesAndMarksDirty) {
  FillPattern(g_screen.backBuffer, 1);
  // Type 0 copies columns 5 to 14 and rows 6 to 9 into the display buffer; the dirty rectangle's
  // right and bottom are exclusive, so bottom is 6 + 4 = 10.
  RefreshRect(0, 5, 6, 10, 4);
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 5, 6), PatternValue(5, 6, 1));
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 14, 9), PatternValue(14, 9, 1));
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 15, 9), 0u);
  EXPECT_EQ(g_screen.dirtyPending, 1);
  EXPECT_EQ(g_screen.dirtyRect.left, 5);
  EXPECT_EQ(g_screen.dirtyRect.bottom, 10);
  EXPECT_EQ(g_transition.transitionActive, 0);
  PresentPass();
  EXPECT_EQ(g_screen.dirtyPending, 0);
  EXPECT_EQ(WindowPixel(5, 6), ShownColor(PatternValue(5, 6, 1)));
  EXPECT_EQ(WindowPixel(4, 6), 0u);
}

TEST_P(ScreenModes, RefreshClipsAtEveryEdge) {
  FillPattern(g_screen.backBuffer, 2);
  // The rectangle at (-5, -7) sized 10 x 10 keeps only its part on the frame: right -5 + 10 = 5,
  // bottom -7 + 10 = 3.
  RefreshRect(0, -5, -7, 10, 10);
  EXPECT_EQ(g_screen.dirtyRect.left, 0);
  EXPECT_EQ(g_screen.dirtyRect.top, 0);
  EXPECT_EQ(g_screen.dirtyRect.right, 5);
  EXPECT_EQ(g_screen.dirtyRect.bottom, 3);
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 4, 2), PatternValue(4, 2, 2));
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 5, 2), 0u);
  ClearDirtyRect();
  RefreshRect(0, 35, 25, 100, 100);
  EXPECT_EQ(g_screen.dirtyRect.right, 40);
  EXPECT_EQ(g_screen.dirtyRect.bottom, 30);
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 39, 29), PatternValue(39, 29, 2));
}

TEST_P(ScreenModes, PresentModesDropOrDefer) {
  FillPattern(g_screen.backBuffer, 3);
  // Present mode 2 drops the refresh: nothing reaches the display buffer and nothing is marked
  // dirty.
  g_screen.presentMode = 2;
  RefreshRect(0, 0, 0, 10, 10);
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 1, 1), 0u);
  EXPECT_EQ(g_screen.dirtyPending, 0);
  g_screen.presentMode = 0;
  // Mode 0 collects rectangles instead; starting deferredRect inverted (left at the width, right
  // at 0) lets the first union take the first rectangle whole, so {2, 3, 6, 8} joined with {10,
  // 10, 12, 12} gives {2, 3, 12, 12}.
  g_screen.deferredRect = {40, 30, 0, 0};
  RefreshRect(0, 2, 3, 4, 5);
  RefreshRect(5, 10, 10, 2, 2);
  EXPECT_EQ(g_transition.transitionActive, 0);
  EXPECT_EQ(g_screen.deferredRect.left, 2);
  EXPECT_EQ(g_screen.deferredRect.top, 3);
  EXPECT_EQ(g_screen.deferredRect.right, 12);
  EXPECT_EQ(g_screen.deferredRect.bottom, 12);
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 3, 3), 0u);
}

TEST_P(ScreenModes, TypesWithoutTransitionActAsTypeZero) {
  std::vector<int> types = {16, 19, 31, 99, -4};
  // Types 13, 14, 15 and 29 act as type 0 only on the 8-bit screen; the other types do so in both
  // modes.
  if (!GetParam()) types.insert(types.end(), {13, 14, 15, 29});
  for (int type : types) {
    // The seed is masked because -4 is among the types; -4 & 0xFF is 252.
    FillPattern(g_screen.backBuffer, type & 0xFF);
    ClearDirtyRect();
    RefreshRect(type, 0, 0, 40, 30);
    EXPECT_EQ(g_transition.transitionActive, 0) << type;
    EXPECT_EQ(g_transition.transitionData, nullptr) << type;
    EXPECT_EQ(g_screen.dirtyPending, 1) << type;
    EXPECT_EQ(GetPixel(g_screen.displayBuffer, 7, 8), PatternValue(7, 8, type & 0xFF)) << type;
  }
}

TEST_P(ScreenModes, PresentingTypesComposeAtOnceNewPictureTypesLater) {
  FillPattern(g_screen.backBuffer, 4);
  // Type 5 starts a transition but has already put the new picture in the display buffer, so
  // nothing is left dirty.
  RefreshRect(5, 0, 0, 40, 30);
  EXPECT_EQ(g_transition.transitionActive, 1);
  EXPECT_EQ(g_screen.dirtyPending, 0);
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 7, 8), PatternValue(7, 8, 4));
  FillPattern(g_screen.backBuffer, 5);
  // A new transition first runs the old one to its end.
  RefreshRect(22, 0, 0, 40, 30);
  EXPECT_EQ(g_transition.transitionType, 22);
  EXPECT_NE(g_transition.transitionData, nullptr);
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 7, 8), PatternValue(7, 8, 4));
  EXPECT_EQ(WindowPixel(7, 8), ShownColor(PatternValue(7, 8, 4)));
  FinishTransition();
  EXPECT_EQ(g_transition.transitionData, nullptr);
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 7, 8), PatternValue(7, 8, 5));
}

TEST_P(ScreenModes, WaitingForATransitionPushesModeEighteen) {
  // With waitForTransition set and a script mode on the stack, starting transition 20 pushes mode
  // 18; the flag is cleared after because g_screen outlives the test.
  g_screen.waitForTransition = 1;
  PushMode(kModeScript, 0);
  RefreshRect(20, 0, 0, 40, 30);
  ASSERT_NE(TopMode(), nullptr);
  EXPECT_EQ(TopMode()->mode, 18);
  g_screen.waitForTransition = 0;
}

TEST_P(ScreenModes, ResizeKeepsThePictureAndRefusesBadSizes) {
  FillPattern(g_screen.backBuffer, 6);
  RefreshRect(0, 0, 0, 40, 30);
  // A zero width and a height of 5000 are both refused with 0, and the frame keeps its width of
  // 40.
  EXPECT_EQ(SetScreenSize(0, 10), 0);
  EXPECT_EQ(SetScreenSize(10, 5000), 0);
  EXPECT_EQ(g_screen.frameWidth, 40);
  ASSERT_EQ(SetScreenSize(50, 20), 1);
  EXPECT_EQ(g_screen.frameWidth, 50);
  EXPECT_EQ(g_screen.frameHeight, 20);
  // The old screen stands at the top-left of the new back buffer.
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 3, 4), PatternValue(3, 4, 6));
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 39, 19), PatternValue(39, 19, 6));
  // Column 45 lies past the old width of 40, so it is still zero, while the new mask area holds
  // value 255 at opacity 100 and the current picture has been freed.
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 45, 19), 0u);
  EXPECT_EQ(GetMask(49, 19), (100 << 8) | 255);
  EXPECT_EQ(g_picture.picturePixels, nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothModes, ScreenModes, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? std::string("Bits24") : std::string("Bits8");
                         });

TEST(ColorMode, SwitchConvertsThroughThePalette) {
  // The screen starts in 8-bit mode, so asking for mode 0 again still returns 1.
  SetupScreen(8, 4, false);
  SetPixel(g_screen.displayBuffer, 2, 1, 9);
  EXPECT_EQ(SetColorMode(0), 1);
  ASSERT_EQ(SetColorMode(1), 1);
  const PaletteEntry& p = g_palettes.palette[9];
  // Switching to 24-bit turns index 9 into that palette entry's red, green and blue in both
  // buffers.
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 2, 1),
            (static_cast<uint32_t>(p.red) << 16) | (p.green << 8) | p.blue);
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 2, 1), GetPixel(g_screen.backBuffer, 2, 1));
  TeardownScreen();
}

// Collects dx, dy from transcript lines of the form "<time> offset dx dy"; other lines are
// skipped, and a file that cannot be opened gives an empty list.
std::vector<std::pair<int, int>> OffsetsIn(const std::string& path) {
  std::vector<std::pair<int, int>> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    unsigned t;
    int dx, dy;
    if (sscanf(line.c_str(), "%u offset %d %d", &t, &dx, &dy) == 3) out.push_back({dx, dy});
  }
  return out;
}

TEST(Shake, ExactSequenceAndEndsUnshifted) {
  SetupScreen(64, 48, true);
  FillPattern(g_screen.backBuffer, 7);
  RefreshRect(0, 0, 0, 64, 48);
  PresentPass();
  std::string path = std::string(VANTOR_BINARY_DIR) + "/screen-shake-transcript.txt";
  ASSERT_TRUE(TranscriptOpen(path.c_str()));
  // The first shake, ShakeScreen(3, 10), adds no offset line: the expected list holds only the
  // nine lines of ShakeScreen(8, 8), the last being {0, 0}.
  ShakeScreen(3, 10);
  uint32_t before = PlatformMilliseconds();
  ShakeScreen(8, 8);
  uint32_t took = PlatformMilliseconds() - before;
  TranscriptClose();
  std::vector<std::pair<int, int>> want = {{8, 8},   {-16, -16}, {14, 14}, {-12, -12}, {10, 10},
                                           {-8, -8}, {6, 6},     {-4, -4}, {0, 0}};
  EXPECT_EQ(OffsetsIn(path), want);
  EXPECT_GE(took, 8u * 40u);
  // The window is checked against raw pattern values, which holds because this screen is 24-bit.
  for (int y = 0; y < 48; y += 7)
    for (int x = 0; x < 64; x += 5) EXPECT_EQ(WindowPixel(x, y), PatternValue(x, y, 7));
  TeardownScreen();
}

TEST(Shake, OffsetPresentMovesTheWindowPicture) {
  SetupScreen(32, 16, true);
  FillPattern(g_screen.backBuffer, 8);
  RefreshRect(0, 0, 0, 32, 16);
  PresentPass();
  PresentWithOffset(4, 2);
  // After an offset of (4, 2), window pixel (10, 8) shows source pixel (6, 6); the call with the
  // negated offsets shows the unshifted picture again.
  EXPECT_EQ(WindowPixel(10, 8), PatternValue(6, 6, 8));
  PresentWithOffset(-4, -2);
  EXPECT_EQ(WindowPixel(10, 8), PatternValue(10, 8, 8));
  TeardownScreen();
}

}  // namespace

namespace {

TEST(PresentFrame, StretchesTheSourceOntoTheWindow) {
  SetupScreen(32, 16, true);
  FillPattern(g_screen.displayBuffer, 2);
  // The 8 x 4 source at (4, 2) is stretched to 16 x 8, so each source pixel covers 2 x 2: window
  // (15, 7) comes from (4 + 15 * 8 / 16, 2 + 7 * 4 / 8) = (11, 5).
  PresentFrame(4, 2, 8, 4, 0, 0, 16, 8);
  EXPECT_EQ(WindowPixel(0, 0), PatternValue(4, 2, 2));
  EXPECT_EQ(WindowPixel(15, 7), PatternValue(11, 5, 2));
  EXPECT_EQ(WindowPixel(3, 3), PatternValue(5, 3, 2));
  TeardownScreen();
}

}  // namespace

namespace {

TEST(Resize, EndsARunningTransitionFirst) {
  SetupScreen(32, 16, true);
  FillPattern(g_screen.backBuffer, 3);
  RefreshRect(30, 0, 0, 32, 16);
  ASSERT_EQ(g_transition.transitionActive, 1);
  // Resizing ends the running type 30 transition and frees its data before the buffers change, and
  // the back buffer keeps the picture at its top-left.
  ASSERT_EQ(SetScreenSize(16, 8), 1);
  EXPECT_EQ(g_transition.transitionActive, 0);
  EXPECT_EQ(g_transition.transitionData, nullptr);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 5, 5), PatternValue(5, 5, 3));
  TeardownScreen();
}

}  // namespace
