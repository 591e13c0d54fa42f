// A small 24-bit screen in layer mode for the layer and frame-movie tests:
// the clock, the graphic-effects word and the pointer under the test's
// control, pictures with a red top row and a green left column, and a
// scenario pack and a main pack written into a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/pack.h"
#include "image/surface.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/layers.h"
#include "screen/screen.h"
#include "screen/text_canvas.h"
#include "screen/ui_hooks.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/tempdir.h"
#include "tools/packwriter.h"
#include "tools/picenc.h"

enum : uint32_t { kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kBlack = 0 };

// What the test's hooks answer.
struct TestHookValues {
  int32_t effects = 2;  // system word 9
  int cursorX = -1, cursorY = -1;
  int highlight[4] = {0, 0, 0, 0};
};
inline TestHookValues g_testHooks;

inline int TestClick() { return 0; }
inline int TestCursorX() { return g_testHooks.cursorX; }
inline int TestCursorY() { return g_testHooks.cursorY; }
inline int TestNoKey() { return -1; }
inline int TestZero() { return 0; }
inline void TestIgnoreInt(int) {}
inline void TestIgnoreMove(int, int) {}
inline int32_t TestWord(int word) { return word == 9 ? g_testHooks.effects : 0; }
inline void TestIgnoreWord(int, int32_t) {}
inline void TestHighlight(int* x, int* y, int* w, int* h) {
  *x = g_testHooks.highlight[0];
  *y = g_testHooks.highlight[1];
  *w = g_testHooks.highlight[2];
  *h = g_testHooks.highlight[3];
}
inline const UiHooks kTestHooks = {
    TestClick,      TestCursorX, TestCursorY,    TestNoKey, TestZero, TestZero,      TestIgnoreInt,
    TestIgnoreMove, TestWord,    TestIgnoreWord, TestZero,  TestZero, TestHighlight,
};

// w x h pixels of 0xRRGGBB, top-down: red top row, green left column below
// it, the rest `fill`.
inline std::vector<uint32_t> MarkedPixels(int w, int h, uint32_t fill = kBlue, uint32_t red = kRed,
                                          uint32_t green = kGreen) {
  std::vector<uint32_t> p(size_t(w) * h, fill);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) p[size_t(y) * w + x] = y == 0 ? red : x == 0 ? green : fill;
  return p;
}
// What an opaque 32-bit pixel of 255 leaves over black: the blend's weight
// of 255 falls one short.
enum : uint32_t { kRed32 = 0xFE0000, kGreen32 = 0x00FE00, kBlue32 = 0x0000FE };

// A 24-bit or 32-bit Surface of the pixels (alpha 255).
inline Surface* PixelSurface(int w, int h, const std::vector<uint32_t>& rgb, int type = Bgr24) {
  Surface* s = CreateSurface(type, w, h);
  for (size_t i = 0; i < rgb.size(); i++) {
    uint8_t* p = s->pixels + i * size_t(type);
    p[0] = uint8_t(rgb[i]);
    p[1] = uint8_t(rgb[i] >> 8);
    p[2] = uint8_t(rgb[i] >> 16);
    if (type == Bgra32) p[3] = 255;
  }
  return s;
}

// A packed picture of the pixels for the given side (CF).
inline std::vector<uint8_t> PackedPixels(int w, int h, const std::vector<uint32_t>& rgb,
                                         PackedSide side) {
  Surface* s = PixelSurface(w, h, rgb);
  std::vector<uint8_t> entry = EncodeSurfacePacked(s, PackedKind::CF, side, 0, 0, false);
  FreeSurface(s);
  return entry;
}

class LayerScreenTest : public ::testing::Test {
 protected:
  static constexpr int kW = 64, kH = 48;
  void SetUp() override {
    SetupScreen(kW, kH, true);
    g_testHooks = TestHookValues{};
    saved_ = g_uiHooks;
    g_uiHooks = &kTestHooks;
    HeadlessSetClock(1000);
    SetBasePath((dir_.path() + "/").c_str());
  }
  void TearDown() override {
    g_uiHooks = saved_;
    TeardownScreen();
  }
  // Scenario entries from 4 on.
  void WriteScenario(const std::vector<std::vector<uint8_t>>& entries) {
    ScenarioPackWriter scn;
    for (int i = 0; i < 4; i++) scn.Add(std::string("x"));
    for (const std::vector<uint8_t>& e : entries) scn.Add(e);
    ASSERT_TRUE(scn.Write(dir_.file("ScnPac.Dat")));
  }
  // Main-pack entries in one group, numbered 0 on; the index loaded.
  void WriteMainPack(const std::vector<std::vector<uint8_t>>& entries) {
    ArchivePackWriter arch;
    int g = arch.AddGroup();
    for (const std::vector<uint8_t>& e : entries) arch.Add(g, e);
    ArchivePackImage image;
    ASSERT_TRUE(arch.Write(dir_.file("ArchPac.Dat"), &image));
    ASSERT_EQ(LoadArchiveIndex(int32_t(image.indexOffset)), 1);
  }
  void LayerModeOnScreen() {
    BeginLayerMode();
    SetClipRect(0, 0, kW, kH);
  }
  uint32_t Shown(int x, int y) { return GetPixel(g_screen.displayBuffer, x, y); }
  // Whether the marked picture of w x h shows with its top-left at (x, y).
  ::testing::AssertionResult ShowsMarked(int x, int y, int w, int h, uint32_t fill = kBlue,
                                         uint32_t red = kRed, uint32_t green = kGreen) {
    std::vector<uint32_t> want = MarkedPixels(w, h, fill, red, green);
    for (int r = 0; r < h; r++)
      for (int c = 0; c < w; c++)
        if (Shown(x + c, y + r) != want[size_t(r) * w + c])
          return ::testing::AssertionFailure()
                 << "at " << x + c << "," << y + r << ": " << std::hex << Shown(x + c, y + r)
                 << " where " << want[size_t(r) * w + c] << " belongs";
    return ::testing::AssertionSuccess();
  }
  void Advance(uint32_t ms) { HeadlessSetClock(PlatformMilliseconds() + ms); }
  ScreenRect WholeScreen() { return {0, 0, kW, kH}; }

  TempDir dir_;
  const UiHooks* saved_ = nullptr;
};
