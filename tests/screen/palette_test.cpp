// Palette remapping, tints and timed palette animations.
#include "screen/palette.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "image/packed.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/current_picture.h"
#include "screen/screen.h"
#include "tests/support/screen_pixels.h"

namespace {

class Palette : public ::testing::Test {
 protected:
  void SetUp() override {
    SetupScreen(16, 8, false);
    for (int i = 0; i < 256; i++) g_palettes.palette[i] = PaletteEntry{100, 50, 0, 1};
  }
  void TearDown() override { TeardownScreen(); }
  uint32_t Slot(int i) {
    const ColorEntry& c = g_screen.frameInfo->colors[i];
    return (static_cast<uint32_t>(c.red) << 16) | (c.green << 8) | c.blue;
  }
};

TEST_F(Palette, RemapMovesPictureValuesAndClampsTheRange) {
  uint8_t colours[256 * 4];
  for (int i = 0; i < 256; i++) {
    colours[i * 4] = static_cast<uint8_t>(i);
    colours[i * 4 + 1] = 1;
    colours[i * 4 + 2] = 2;
    colours[i * 4 + 3] = 1;
  }
  g_picture.picturePixels = static_cast<uint8_t*>(malloc(4));
  uint8_t values[4] = {0, 3, 4, 200};
  memcpy(g_picture.picturePixels, values, 4);
  g_picture.pictureWidth = 2;
  g_picture.pictureHeight = 2;
  SetPaletteRemap(colours, 10, 4);
  EXPECT_EQ(g_palettes.palette[13].red, 3);
  EXPECT_EQ(g_palettes.palette[14].red, 100);
  EXPECT_EQ(g_palettes.shownPalette[13].red, 3);
  EXPECT_EQ(g_picture.picturePixels[0], 10);
  EXPECT_EQ(g_picture.picturePixels[1], 13);
  EXPECT_EQ(g_picture.picturePixels[2], 255);
  EXPECT_EQ(g_picture.picturePixels[3], 255);
  // Count 256 leaves the pixels as they are.
  memcpy(g_picture.picturePixels, values, 4);
  SetPaletteRemap(colours, 0, 256);
  EXPECT_EQ(g_picture.picturePixels[1], 3);
  // A range past the palette's end writes only what fits.
  memcpy(g_picture.picturePixels, values, 4);
  SetPaletteRemap(colours, 250, 40);
  EXPECT_EQ(g_palettes.palette[255].red, 5);
  EXPECT_EQ(g_picture.picturePixels[1], 253);
  EXPECT_EQ(g_picture.picturePixels[3], 255);
}

TEST_F(Palette, TintWritesTheShownColoursAndClamps) {
  TintPalette(50, 250, 100, 200, 150, 100);
  // target + (palette - target) * 50 %: red 200 + (100 - 200) / 2 = 150.
  EXPECT_EQ(Slot(250), (150u << 16) | (100u << 8) | 50u);
  EXPECT_EQ(Slot(255), Slot(250));
  EXPECT_EQ(g_palettes.palette[250].red, 100);
}

TEST_F(Palette, AnimationAtGivenTimes) {
  uint32_t untouched = Slot(7);
  HeadlessSetClock(1000);
  // Mode 2: end mode 1 (swing back), level from 0 toward the colour; an
  // interval of 1 is 10 ms; step 20 percent per interval.
  SetPaletteAnimation(0, 2, 5, 2, 200, 150, 100, 1, 20);
  StartPaletteAnimation(0);
  StartPaletteAnimation(0);  // already active: nothing
  EXPECT_EQ(g_palettes.paletteAnimCount, 1);
  EXPECT_TRUE(PaletteAnimationRunning());
  HeadlessSetClock(1010);
  AnimatePaletteStep();  // elapsed 10, not above the interval
  EXPECT_EQ(g_palettes.paletteAnims[0].level, 0);
  HeadlessSetClock(1015);
  AnimatePaletteStep();  // elapsed 15: level += 15 * 20 / 10 = 30
  EXPECT_EQ(g_palettes.paletteAnims[0].level, 30);
  // palette + (target - palette) * 30 %: red 100 + 30 = 130, green 50 + 30 = 80, blue 0 + 30.
  EXPECT_EQ(Slot(5), (130u << 16) | (80u << 8) | 30u);
  EXPECT_EQ(Slot(7), untouched);
  // lastTime became 1015 + 15 mod 10 = 1020.
  EXPECT_EQ(g_palettes.paletteAnims[0].lastTime, 1020u);
  HeadlessSetClock(1100);
  AnimatePaletteStep();  // elapsed 80: level 30 + 160 -> past 100: the colour, step reversed
  EXPECT_EQ(g_palettes.paletteAnims[0].level, 100);
  EXPECT_EQ(Slot(6), (200u << 16) | (150u << 8) | 100u);
  EXPECT_EQ(g_palettes.paletteAnims[0].step, -20);
  EXPECT_EQ(g_screen.dirtyPending, 1);
  StopPaletteAnimation(0, 1);
  EXPECT_FALSE(PaletteAnimationRunning());
  EXPECT_EQ(g_palettes.palette[6].red, 200);
}

TEST_F(Palette, StartAtFullAndStopAtAnEnd) {
  HeadlessSetClock(500);
  // Mode 5: bit 0 starts at 100 moving down; end mode 2 stops at the end.
  SetPaletteAnimation(3, 5, 0, 1, 10, 20, 30, 2, 200);
  EXPECT_EQ(g_palettes.paletteAnims[3].level, 100);
  EXPECT_EQ(g_palettes.paletteAnims[3].step, -200);
  StartPaletteAnimation(3);
  HeadlessSetClock(530);
  AnimatePaletteStep();
  EXPECT_EQ(g_palettes.paletteAnims[3].level, 0);
  EXPECT_EQ(Slot(0), (100u << 16) | (50u << 8));
  EXPECT_FALSE(PaletteAnimationRunning());
}

TEST_F(Palette, ZeroIntervalAndBadIndexesAreSafe) {
  HeadlessSetClock(100);
  SetPaletteAnimation(16, 0, 0, 1, 0, 0, 0, 1, 1);
  SetPaletteAnimation(-1, 0, 0, 1, 0, 0, 0, 1, 1);
  StartPaletteAnimation(99);
  EXPECT_EQ(g_palettes.paletteAnimCount, 0);
  // An interval of 0 and a range far past the palette.
  SetPaletteAnimation(1, 0, 300, 1000, 0, 0, 0, 0, 10);
  StartPaletteAnimation(1);
  HeadlessSetClock(110);
  AnimatePaletteStep();
  EXPECT_EQ(g_palettes.paletteAnims[1].level, 100);
  StopPaletteAnimation(-1, 0);
  EXPECT_EQ(g_palettes.paletteAnimCount, 0);
}

TEST_F(Palette, ApplyPaletteShowsTheNewColours) {
  g_palettes.palette[4] = PaletteEntry{1, 2, 3, 1};
  FillPattern(g_screen.backBuffer, 0);
  SetPixel(g_screen.backBuffer, 3, 3, 4);
  ApplyPalette();
  EXPECT_EQ(Slot(4), 0x010203u);
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 3, 3), 4u);
}

}  // namespace
