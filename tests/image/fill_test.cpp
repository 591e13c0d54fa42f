/*
 * Checks the span and rectangle fills for 1 to 4 bytes per pixel, reached through g_spanFillTable
 * and g_rectFillTable indexed by that byte count, and checks FillSurfaceRect on surfaces. Each
 * test first fills its buffer with a marker byte. It then checks that the filled pixels hold the
 * value, lowest byte first, and that no byte outside them changed.
 */
#include "image/fill.h"

#include <gtest/gtest.h>

#include "tests/image/image_fixtures.h"

namespace {

// The counts include 0, odd values and values around 8. The 8 spare bytes past the last pixel must
// keep 0xEE.
TEST(Fills, SpansWriteExactlyCountPixels) {
  for (int32_t bytes = 1; bytes <= 4; bytes++)
    for (int32_t count : {0, 1, 2, 3, 5, 7, 8, 9, 17}) {
      std::vector<uint8_t> buf(size_t(count) * bytes + 8, 0xEE);
      // Bytes are expected lowest first, so 0x1234 writes 0x34 and then 0x12.
      uint32_t value = bytes == 1 ? 0x33 : bytes == 2 ? 0x1234 : bytes == 3 ? 0x112233 : 0x44332211;
      g_spanFillTable[bytes](buf.data(), count, value);
      for (int32_t i = 0; i < count; i++)
        for (int32_t c = 0; c < bytes; c++)
          ASSERT_EQ(buf[size_t(i) * bytes + c], uint8_t(value >> (8 * c)))
              << bytes << " bytes, count " << count << ", pixel " << i;
      for (size_t i = size_t(count) * bytes; i < buf.size(); i++)
        ASSERT_EQ(buf[i], 0xEE) << bytes << " bytes, count " << count;
    }
}

TEST(Fills, Span24WritesBlueGreenRed) {
  uint8_t buf[16];
  memset(buf, 0, sizeof buf);
  FillSpan24(buf, 5, 0x112233);  // blue 0x33 = 51, green 34, red 17
  for (int32_t i = 0; i < 5; i++) {
    EXPECT_EQ(buf[i * 3], 51);
    EXPECT_EQ(buf[i * 3 + 1], 34);
    EXPECT_EQ(buf[i * 3 + 2], 17);
  }
  // Byte 15, right after the 5 pixels, must stay 0.
  EXPECT_EQ(buf[15], 0);
}

// A 24-bit rectangle never touches the byte after a row's last filled pixel.
TEST(Fills, RectStaysInside) {
  for (int32_t bytes = 1; bytes <= 4; bytes++) {
    const int32_t rowLength = 13;
    std::vector<uint8_t> buf(size_t(rowLength) * 9 * bytes, 0xEE);
    // The arguments are left 2, top 3, right 11 and bottom 7, with right and bottom exclusive.
    // Then come the row length, counted in pixels rather than bytes, and the value.
    g_rectFillTable[bytes](buf.data(), 2, 3, 11, 7, rowLength, 0);
    for (int32_t y = 0; y < 9; y++)
      for (int32_t x = 0; x < rowLength; x++) {
        bool inside = x >= 2 && x < 11 && y >= 3 && y < 7;
        for (int32_t c = 0; c < bytes; c++)
          ASSERT_EQ(buf[size_t(y * rowLength + x) * bytes + c], inside ? 0 : 0xEE)
              << bytes << " bytes at " << x << "," << y;
      }
    g_rectFillTable[bytes](buf.data(), 5, 5, 5, 8, rowLength, 1);  // empty: nothing
    // A top of 8 below a bottom of 2 is also empty. Afterwards no byte anywhere may hold 1.
    g_rectFillTable[bytes](buf.data(), 5, 8, 9, 2, rowLength, 1);
    for (uint8_t b : buf) ASSERT_NE(b, 1);
  }
}

struct SurfaceFillCase {
  int32_t x, y, width, height;
  int32_t left, top, right, bottom;  // expected filled area
};

// Only the first (blue) byte of each pixel is checked, which is 0x0C from 0x0A0B0C. The last case
// moves y = -4 up to 0 and clips the huge height at row 50 without wrapping. Every call returns 0,
// even when nothing is drawn.
TEST(Fills, SurfaceRectClipsAndMovesNegativeStarts) {
  const SurfaceFillCase cases[] = {
      {-10, 5, 30, 10, 0, 5, 30, 15},     // a negative x moves the rectangle, it is not cut
      {90, 45, 30, 30, 90, 45, 100, 50},  // cut at the right and bottom
      {100, 10, 5, 5, 0, 0, 0, 0},        // starts at the right edge: nothing
      {10, 50, 5, 5, 0, 0, 0, 0},         // starts at the bottom edge: nothing
      {120, 60, 5, 5, 0, 0, 0, 0},        // starts beyond both edges: nothing
      {3, -4, 2, 0x7FFFFFFF, 3, 0, 5, 50},
  };
  for (const SurfaceFillCase& c : cases) {
    SurfacePtr s = MakeSurface(Bgr24, 100, 50);
    memset(s->pixels, 0, PixelBytes(s.get()));
    EXPECT_EQ(FillSurfaceRect(s.get(), c.x, c.y, c.width, c.height, 0x0A0B0C), 0);
    for (int32_t y = 0; y < 50; y++)
      for (int32_t x = 0; x < 100; x++) {
        bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        ASSERT_EQ(s->pixels[(y * 100 + x) * 3], inside ? 0x0C : 0)
            << c.x << "," << c.y << " at " << x << "," << y;
      }
  }
}

TEST(Fills, SurfaceRectRefusesUnknownTypes) {
  SurfacePtr s = MakeSurface(Bgr24, 4, 4);
  // Type 5 is not a fill type, so the call returns 2 and sets g_imageError to 2. The type is put
  // back before the surface is freed.
  s->type = 5;
  g_imageError = 0;
  EXPECT_EQ(FillSurfaceRect(s.get(), 0, 0, 2, 2, 0), 2);
  EXPECT_EQ(g_imageError, 2);
  s->type = Bgr24;
}

}  // namespace
