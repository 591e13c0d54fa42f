// A generated picture shown with a transition through the headless backend
// on its virtual clock; the window image is checked, and written as PNG
// frames into the build tree, at given virtual times.
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "platform/snapshot.h"
#include "screen/screen.h"
#include "screen/transition.h"
#include "tests/support/screen_pixels.h"

namespace {

const int kW = 160, kH = 120;

uint32_t OldPicture(int x, int y) { return static_cast<uint32_t>(20 + y); }  // dark blue ramp
// The new picture: a red top row, a green left column, a warm gradient.
uint32_t NewPicture(int x, int y) {
  if (y == 0) return 0xFF0000;
  if (x == 0) return 0x00FF00;
  return (static_cast<uint32_t>(128 + x / 2) << 16) | (static_cast<uint32_t>(y * 2) << 8) | 40;
}

void Snapshot(const char* name) {
  std::string dir = std::string(VANTOR_BINARY_DIR) + "/screen-frames";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string path = dir + "/" + name;
  EXPECT_TRUE(SaveWindowImage(path.c_str())) << path;
}

// Run passes of one virtual millisecond until the clock reaches t.
void RunUntil(uint32_t t) {
  while (PlatformMilliseconds() < t) {
    PlatformSleep(1);
    StepTransition();
    PresentPass();
  }
}

TEST(HeadlessTransition, SoftWipeAtGivenTimes) {
  SetupScreen(kW, kH, true);
  std::string dir = std::string(VANTOR_BINARY_DIR) + "/screen-frames";
  std::string mk = "mkdir -p '" + dir + "'";
  ASSERT_EQ(system(mk.c_str()), 0);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) SetPixel(g_screen.backBuffer, x, y, OldPicture(x, y));
  RefreshRect(0, 0, 0, kW, kH);
  PresentPass();
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) SetPixel(g_screen.backBuffer, x, y, NewPicture(x, y));
  g_screen.transitionSpeed = 1;  // one soft-wipe step every 50 ms
  uint32_t start = PlatformMilliseconds();
  RefreshRect(25, 0, 0, kW, kH);
  Snapshot("softwipe-000ms.png");
  EXPECT_EQ(WindowPixel(80, 60), OldPicture(80, 60));

  RunUntil(start + 120);  // steps at 1, 52, 103 ms: the wave front at 96
  Snapshot("softwipe-120ms.png");
  // Three soft bands have passed column 5; the picture's left edge is on its
  // way, not there.
  EXPECT_NE(WindowPixel(5, 60), NewPicture(5, 60));
  EXPECT_NE(WindowPixel(5, 60), OldPicture(5, 60));
  EXPECT_EQ(WindowPixel(150, 60), OldPicture(150, 60));
  uint32_t mid = WindowPixel(60, 60);
  EXPECT_NE(mid, OldPicture(60, 60));
  EXPECT_NE(mid, NewPicture(60, 60));

  RunUntil(start + 620);  // 12 steps (one every 51 ms): the full band has reached column 0
  Snapshot("softwipe-620ms.png");
  EXPECT_EQ(WindowPixel(5, 60), NewPicture(5, 60));
  EXPECT_NE(WindowPixel(150, 60), NewPicture(150, 60));
  RunUntil(start + 2000);
  EXPECT_EQ(g_transition.transitionActive, 0);
  Snapshot("softwipe-end.png");
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) ASSERT_EQ(WindowPixel(x, y), NewPicture(x, y)) << x << "," << y;
  TeardownScreen();
}

TEST(HeadlessTransition, CrossfadeAndMosaicFrames) {
  SetupScreen(kW, kH, true);
  for (int type : {30, 29, 13}) {
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) SetPixel(g_screen.backBuffer, x, y, OldPicture(x, y));
    RefreshRect(0, 0, 0, kW, kH);
    PresentPass();
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) SetPixel(g_screen.backBuffer, x, y, NewPicture(x, y));
    uint32_t start = PlatformMilliseconds();
    g_screen.transitionSpeed = 2;
    RefreshRect(type, 0, 0, kW, kH);
    RunUntil(start + 150);
    char name[64];
    snprintf(name, sizeof name, "type%d-150ms.png", type);
    Snapshot(name);
    EXPECT_EQ(g_transition.transitionActive, 1) << type;
    RunUntil(start + 3000);
    EXPECT_EQ(g_transition.transitionActive, 0) << type;
    EXPECT_EQ(WindowPixel(100, 100), NewPicture(100, 100)) << type;
  }
  TeardownScreen();
}

}  // namespace
