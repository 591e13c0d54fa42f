// The tone table and tone map on the screen buffers and on cel-animation
// frames, with a synthetic table: table[m * 256 + c] = (c + m) & 255.
#include "screen/tone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "screen/anim.h"
#include "screen/current_picture.h"
#include "screen/screen.h"
#include "tests/support/packed_entries.h"
#include "tests/support/screen_pixels.h"

namespace {

const int kW = 12, kH = 6;

uint8_t MapValue(int x, int y) { return static_cast<uint8_t>(x * 5 + y * 40 + 1); }

uint8_t* NewTable(uint32_t size = kToneTableSize) {
  uint8_t* t = static_cast<uint8_t*>(malloc(size));
  for (uint32_t i = 0; i < size; i++) t[i] = static_cast<uint8_t>((i & 0xFF) + (i >> 8));
  return t;
}

// A packed picture of the kind and size, as a heap block LoadToneMap takes.
uint8_t* MapPicture(PackedKind kind, int w, int h, uint32_t* length) {
  std::vector<uint8_t> pixels(size_t(w) * h * PackedKindBpp(kind));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      for (int k = 0; k < PackedKindBpp(kind); k++)
        pixels[(size_t(y) * w + x) * PackedKindBpp(kind) + k] = MapValue(x, y);
  std::vector<uint8_t> entry = ShowPictureEntry(kind, 0, 0, w, h, pixels.data());
  uint8_t* block = static_cast<uint8_t*>(malloc(entry.size()));
  memcpy(block, entry.data(), entry.size());
  *length = uint32_t(entry.size());
  return block;
}

void LoadMap(PackedKind kind, int w, int h) {
  uint32_t length;
  uint8_t* data = MapPicture(kind, w, h, &length);
  LoadToneMap(data, length);
}

uint32_t Toned(uint32_t rgb, int m) {
  uint32_t out = 0;
  for (int k = 0; k < 3; k++) out |= (((rgb >> (8 * k)) + m) & 0xFF) << (8 * k);
  return out;
}

class Tone : public ::testing::Test {
 protected:
  void SetUp() override {
    SetupScreen(kW, kH, true);
    FillPattern(g_screen.backBuffer, 1);
    FillPattern(g_screen.savedBuffer, 2);
  }
  void TearDown() override {
    ResetAnimState();
    ResetToneState();
    TeardownScreen();
  }
  // Whether buffer is toned exactly inside the rectangle.
  void ExpectTonedIn(const uint8_t* buffer, int seed, int x0, int y0, int x1, int y1) {
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) {
        uint32_t plain = PatternValue(x, y, seed);
        bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
        EXPECT_EQ(GetPixel(buffer, x, y), in ? Toned(plain, MapValue(x, y)) : plain)
            << x << "," << y;
      }
  }
};

TEST_F(Tone, RectanglesOfBothBuffersAreTonedThroughTheMap) {
  ASSERT_EQ(SetToneTable(NewTable(), kToneTableSize), 1);
  LoadMap(PackedKind::CB, kW, kH);
  ASSERT_NE(g_tone.map, nullptr);
  EXPECT_EQ(g_picture.picturePixels, nullptr) << "the decoded picture is freed";
  ApplyToneRect(kToneTargetBack, 2, 1, 5, 3);
  ExpectTonedIn(g_screen.backBuffer, 1, 2, 1, 7, 4);
  // Any target but 0 and 4 is the saved buffer; a rectangle past the frame
  // is clipped.
  ApplyToneRect(7, -3, 4, 100, 100);
  ExpectTonedIn(g_screen.savedBuffer, 2, 0, 4, kW, kH);
  ApplyToneRect(kToneTargetNone, 0, 0, kW, kH);
  ApplyToneRect(kToneTargetBack, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX);
  ExpectTonedIn(g_screen.backBuffer, 1, 2, 1, 7, 4);
}

TEST_F(Tone, WithoutTableOrMapNothingChanges) {
  ApplyToneRect(kToneTargetBack, 0, 0, kW, kH);
  LoadMap(PackedKind::CB, kW, kH);
  ApplyToneRect(kToneTargetBack, 0, 0, kW, kH);
  ExpectTonedIn(g_screen.backBuffer, 1, 0, 0, 0, 0);
  // A table one byte short is refused (and freed).
  EXPECT_EQ(SetToneTable(NewTable(kToneTableSize - 1), kToneTableSize - 1), 0);
  EXPECT_EQ(g_tone.table, nullptr);
  ApplyToneRect(kToneTargetBack, 0, 0, kW, kH);
  ExpectTonedIn(g_screen.backBuffer, 1, 0, 0, 0, 0);
  // Table, map, then no map.
  ASSERT_EQ(SetToneTable(NewTable(), kToneTableSize), 1);
  FreeToneMap();
  ApplyToneRect(kToneTargetBack, 0, 0, kW, kH);
  ExpectTonedIn(g_screen.backBuffer, 1, 0, 0, 0, 0);
}

TEST_F(Tone, MapsNotEightBitOrNotFrameSizedAreIgnored) {
  ASSERT_EQ(SetToneTable(NewTable(), kToneTableSize), 1);
  LoadMap(PackedKind::CF, kW, kH);
  EXPECT_EQ(g_tone.map, nullptr);
  LoadMap(PackedKind::CB, kW - 1, kH);
  LoadMap(PackedKind::CB, kW, kH + 1);
  EXPECT_EQ(g_tone.map, nullptr);
  LoadMap(PackedKind::CB, kW, kH);
  ASSERT_NE(g_tone.map, nullptr);
  // An ignored map leaves the one before.
  LoadMap(PackedKind::CF, kW, kH);
  ApplyToneRect(kToneTargetBack, 0, 0, kW, kH);
  ExpectTonedIn(g_screen.backBuffer, 1, 0, 0, kW, kH);
  // In 8-bit mode the buffers hold indexes: nothing is toned.
  FillPattern(g_screen.backBuffer, 1);
  ASSERT_EQ(SetColorMode(0), 1);
  FillPattern(g_screen.backBuffer, 1);
  ApplyToneRect(kToneTargetBack, 0, 0, kW, kH);
  ExpectTonedIn(g_screen.backBuffer, 1, 0, 0, 0, 0);
}

// A 24-bit frame of 4 x 3 pixels at (x, y) in slot 3, its pixel (1, 0)
// magenta.
AnimFrame* PutFrame(int x, int y) {
  AnimFrame* f = static_cast<AnimFrame*>(calloc(1, sizeof(AnimFrame)));
  f->kind = kAnimFrame24;
  f->x = x;
  f->y = y;
  f->width = 4;
  f->height = 3;
  f->pixels = static_cast<uint8_t*>(malloc(4 * 3 * 3));
  for (int i = 0; i < 12; i++) {
    f->pixels[i * 3] = uint8_t(i);
    f->pixels[i * 3 + 1] = uint8_t(i + 100);
    f->pixels[i * 3 + 2] = uint8_t(i + 200);
  }
  // Rows are bottom-up: the top row is stored last.
  uint8_t* magenta = f->pixels + (2 * 4 + 1) * 3;
  magenta[0] = 255;
  magenta[1] = 0;
  magenta[2] = 255;
  AnimSlot& s = g_anim.slots[3];
  s.frames[s.frameCount++] = f;
  return f;
}

TEST_F(Tone, AnimationFramesAreTonedWhereTheyStandExceptMagenta) {
  ASSERT_EQ(SetToneTable(NewTable(), kToneTableSize), 1);
  LoadMap(PackedKind::CB, kW, kH);
  // Two columns hang past the right edge; the slot's offsets move it.
  g_anim.slots[3].x = 1;
  g_anim.slots[3].y = 2;
  AnimFrame* f = PutFrame(kW - 3, 1);
  std::vector<uint8_t> before(f->pixels, f->pixels + 36);
  ApplyToneToAnimSlots(3);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) {
      const uint8_t* was = &before[((2 - r) * 4 + c) * 3];
      const uint8_t* now = f->pixels + ((2 - r) * 4 + c) * 3;
      int sx = kW - 3 + 1 + c, sy = 1 + 2 + r;
      bool magenta = was[0] == 255 && was[1] == 0 && was[2] == 255;
      for (int k = 0; k < 3; k++) {
        int want = sx < kW && !magenta ? (was[k] + MapValue(sx, sy)) & 0xFF : was[k];
        EXPECT_EQ(now[k], want) << c << "," << r << " byte " << k;
      }
    }
  // -1 tones the slots of the active list: slot 3 is not listed yet.
  memcpy(before.data(), f->pixels, 36);
  ApplyToneToAnimSlots(-1);
  EXPECT_EQ(0, memcmp(before.data(), f->pixels, 36));
  ListAnimSlot(3);
  ApplyToneToAnimSlots(-1);
  EXPECT_NE(0, memcmp(before.data(), f->pixels, 36));
  // Centred on both axes: the frame lands at ((12 - 4) / 2, (6 - 3) / 2).
  g_anim.slots[3].x = g_anim.slots[3].y = -1;
  memcpy(before.data(), f->pixels, 36);
  ApplyToneToAnimSlots(3);
  EXPECT_EQ(f->pixels[0], (before[0] + MapValue(4, 1 + 2)) & 0xFF) << "bottom-left pixel";
  ApplyToneToAnimSlots(99);
}

}  // namespace
