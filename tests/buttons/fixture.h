// Buttons, hot spots, hover regions and icon sets driven directly: a 24-bit
// screen of kW x kH, an active headless window, the system words, an empty
// button list, free hot-spot records and both icon sets, over the script
// machine's fixture (code buffers and a mode stack of {0}).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/input.h"
#include "engine/mainloop.h"
#include "engine/shortcut.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/buttons.h"
#include "screen/draw.h"
#include "screen/icon.h"
#include "screen/screen.h"
#include "script/system_words.h"
#include "script/vars.h"
#include "tests/script/fixture.h"

enum : int { kW = 160, kH = 120 };

struct Bgr {
  uint8_t b, g, r;
  bool operator==(const Bgr& o) const { return b == o.b && g == o.g && r == o.r; }
};

inline std::ostream& operator<<(std::ostream& os, const Bgr& c) {
  return os << "(b " << int(c.b) << ", g " << int(c.g) << ", r " << int(c.r) << ")";
}

class WidgetTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    ASSERT_TRUE(g_platform->createWindow("widgets", kW, kH));
    ASSERT_EQ(InitScreenWithSize(kW, kH), 1);
    SetActiveState(1);
    SetInputEnabled(1);
    HeadlessSetPointer(kW - 1, kH - 1);
    AllocButtonList();
    ClearHotspotRecords();
    CreateShortcutKeys();
    CreateIconSet();
    CreateIcon2();
  }

  // Pixel (x, y) of a 24-bit frame buffer, y counted from the top.
  static uint8_t* At(uint8_t* buffer, int x, int y) { return ScreenRow(buffer, y, 3) + x * 3; }
  static Bgr Pixel(uint8_t* buffer, int x, int y) {
    const uint8_t* p = At(buffer, x, y);
    return {p[0], p[1], p[2]};
  }
  static void Fill(uint8_t* buffer, Bgr c) {
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) memcpy(At(buffer, x, y), &c, 3);
  }
  static uint16_t Mask(int x, int y) { return MaskRow(y)[x]; }

  std::vector<int> Modes() {
    std::vector<int> m;
    for (int i = 0; i <= g_modes.top; i++) m.push_back(g_modes.stack[i].mode);
    return m;
  }
  // Press or release the left button (or a key) where the pointer is.
  void Buttons(int buttons) { HeadlessSetButtons(buttons); }
  void Key(int key, bool down) { HeadlessSetKeyDown(key, down); }
  void Point(int x, int y) { HeadlessSetPointer(x, y); }
  void ReleaseAll() {
    HeadlessSetButtons(0);
    for (int k = 0; k < KeyCount; k++) HeadlessSetKeyDown(k, false);
  }
};

// A face sheet row of width x height BGRA pixels in one colour.
inline std::vector<uint8_t> SolidRows(int width, int height, const std::vector<uint32_t>& rows) {
  std::vector<uint8_t> px;
  for (uint32_t argb : rows)
    for (int i = 0; i < width * height; i++) {
      px.push_back(uint8_t(argb));
      px.push_back(uint8_t(argb >> 8));
      px.push_back(uint8_t(argb >> 16));
      px.push_back(uint8_t(argb >> 24));
    }
  return px;
}
