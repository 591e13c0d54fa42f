/*
 * Sets up a headless screen for pixel tests, and reads and writes frame-buffer pixels through
 * ScreenRow using the screen's bytes per pixel. SetupScreen must run first, because pixel access,
 * PatternValue and ShownColor depend on the colour mode and colour tables it sets; TeardownScreen
 * undoes it.
 */
#include "tests/support/screen_pixels.h"

#include <gtest/gtest.h>

#include "image/packed.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/current_picture.h"
#include "screen/draw.h"
#include "screen/mask.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/transition.h"

void SetupScreen(int w, int h, bool trueColor) {
  HeadlessReset();
  ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
  ASSERT_TRUE(g_platform->createWindow("screen test", w, h));
  ResetScreenLayer();
  ASSERT_EQ(InitScreenWithSize(w, h), 1);
  ASSERT_EQ(SetColorMode(trueColor ? 1 : 0), 1);
  // A palette whose index i shows a colour distinct per index.
  for (int i = 0; i < 256; i++) {
    // Palette entry i gets (i, 255-i, i*7) and colour slot i gets (i*7, 255-i, i). The cast makes
    // i*7 wrap, so index 40 gives 280-256=24.
    g_palettes.palette[i] = PaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                         static_cast<uint8_t>(i * 7), 1};
    g_screen.frameInfo->colors[i] = ColorEntry{
        static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i), 0};
  }
}

void TeardownScreen() {
  ResetScreenLayer();
  FreeOpacityTables();
  PlatformStop();
}

uint32_t GetPixel(const uint8_t* buffer, int x, int y) {
  int bpp = ScreenBpp();
  const uint8_t* p = ScreenRow(const_cast<uint8_t*>(buffer), y, bpp) + static_cast<size_t>(x) * bpp;
  if (bpp == 1) return *p;
  // Bytes are stored blue, green, red: p[2]=0x12, p[1]=0x34, p[0]=0x56 give 0x123456.
  return (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
}

void SetPixel(uint8_t* buffer, int x, int y, uint32_t value) {
  int bpp = ScreenBpp();
  uint8_t* p = ScreenRow(buffer, y, bpp) + static_cast<size_t>(x) * bpp;
  if (bpp == 1) {
    *p = static_cast<uint8_t>(value);
    return;
  }
  p[0] = value & 0xFF;
  p[1] = (value >> 8) & 0xFF;
  p[2] = (value >> 16) & 0xFF;
}

uint32_t PatternValue(int x, int y, int seed) {
  // In 8-bit mode the value is an index below 250.
  if (!g_screen.trueColor) return static_cast<uint32_t>((x * 3 + y * 5 + seed * 17) % 250);
  uint32_t r = (x * 7 + seed * 31) & 0xFF, g = (y * 11 + seed * 13) & 0x7F,
           b = (x * 3 + y * 5 + seed) & 0xFF;
  return (r << 16) | (g << 8) | b;
}

void FillPattern(uint8_t* buffer, int seed) {
  for (int y = 0; y < g_screen.frameHeight; y++)
    for (int x = 0; x < g_screen.frameWidth; x++) SetPixel(buffer, x, y, PatternValue(x, y, seed));
}

uint32_t WindowPixel(int x, int y) {
  const uint8_t* image;
  int w, h;
  // 0xDEADBEEF has its top byte set, so it never equals a 0xRRGGBB pixel.
  if (!g_platform->windowImage(&image, &w, &h)) return 0xDEADBEEF;
  // The window image is read top-down at three bytes per pixel, with rows of w*3 bytes.
  const uint8_t* p = image + (static_cast<size_t>(y) * w + x) * 3;
  return (static_cast<uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
}

uint32_t ShownColor(uint32_t value) {
  if (g_screen.trueColor) return value;
  const ColorEntry& c = g_screen.frameInfo->colors[value & 0xFF];
  return (static_cast<uint32_t>(c.red) << 16) | (c.green << 8) | c.blue;
}

uint16_t GetMask(int x, int y) { return MaskRow(y)[x]; }
