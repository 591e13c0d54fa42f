// Placement by centre, clipping and stretching, read back from pixels that carry their own
// source coordinates.
#include <gtest/gtest.h>

#include <algorithm>

#include "image/blend.h"
#include "image/blit.h"
#include "tests/image/image_fixtures.h"

namespace {

// A 24-bit picture whose pixel (x, y) is blue x, green y, red 7.
SurfacePtr CoordinatePicture(int32_t width, int32_t height) {
  SurfacePtr s = MakeSurface(Bgr24, width, height);
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++) {
      uint8_t* p = s->pixels + (y * width + x) * 3;
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 7;
    }
  return s;
}

// The destination pixel holds source (sx, sy), or is untouched (-1, -1).
std::pair<int32_t, int32_t> ReadBack(const PixelView& v, int32_t x, int32_t y) {
  const uint8_t* p = ViewPixel(v, x, y);
  if (p[2] != 7) return {-1, -1};
  return {p[0], p[1]};
}

struct PlaceCase {
  const char* name;
  int32_t srcW, srcH, x, y;
  int32_t left, top, width, height, srcX, srcY;  // expected visible part; width 0: none
};

TEST(Placement, CentresAndClips) {
  const PlaceCase cases[] = {
      {"odd size", 5, 3, 10, 10, 8, 9, 5, 3, 0, 0},
      {"even size", 4, 4, 10, 10, 8, 8, 4, 4, 0, 0},
      {"at the origin: lower-right quarter", 6, 4, 0, 0, 0, 0, 3, 2, 3, 2},
      {"negative position", 5, 3, -2, -1, 0, 0, 1, 1, 4, 2},
      {"right and bottom clip", 5, 3, 19, 19, 17, 18, 3, 2, 0, 0},
      {"fully outside right", 5, 3, 30, 10, 0, 0, 0, 0, 0, 0},
      {"fully outside left", 5, 3, -3, 10, 0, 0, 0, 0, 0, 0},
      {"fully outside below", 5, 3, 10, 21, 0, 0, 0, 0, 0, 0},
      {"larger than the target", 30, 25, 10, 10, 0, 0, 20, 20, 5, 2},
  };
  for (const PlaceCase& c : cases)
    for (bool bottomUp : {false, true}) {
      SurfacePtr src = CoordinatePicture(c.srcW, c.srcH);
      SurfacePtr blank = MakeSurface(Bgr24, 20, 20);
      memset(blank->pixels, 0, PixelBytes(blank.get()));
      CanaryView dst(blank.get(), bottomUp);
      EXPECT_EQ(BlitSurfaceToView(dst.view, src.get(), c.x, c.y, BlendAlpha), 0);
      for (int32_t y = 0; y < 20; y++)
        for (int32_t x = 0; x < 20; x++) {
          bool inside = x >= c.left && x < c.left + c.width && y >= c.top && y < c.top + c.height;
          std::pair<int32_t, int32_t> want =
              inside ? std::make_pair(c.srcX + x - c.left, c.srcY + y - c.top)
                     : std::make_pair(-1, -1);
          ASSERT_EQ(ReadBack(dst.view, x, y), want)
              << c.name << (bottomUp ? " bottom-up" : "") << " at " << x << "," << y;
        }
      EXPECT_TRUE(dst.CanariesIntact());
    }
}

struct StretchCase {
  const char* name;
  int32_t srcW, srcH, width, height, x, y;
};

TEST(Placement, StretchSamplesFromTheTopLeft) {
  const StretchCase cases[] = {
      {"shrink by half", 100, 6, 50, 3, 25, 1},
      {"grow by 1.5", 8, 6, 12, 9, 6, 4},
      {"grow, clipped left and top", 8, 6, 12, 9, -1, 2},
      {"shrink, clipped right and bottom", 40, 30, 17, 13, 55, 38},
      {"odd grow", 3, 5, 10, 7, 30, 30},
  };
  for (const StretchCase& c : cases) {
    SurfacePtr src = CoordinatePicture(c.srcW, c.srcH);
    SurfacePtr blank = MakeSurface(Bgr24, 60, 40);
    memset(blank->pixels, 0, PixelBytes(blank.get()));
    CanaryView dst(blank.get(), true);
    EXPECT_EQ(StretchBlitSurfaceToView(dst.view, src.get(), c.width, c.height, c.x, c.y, 0), 0);
    int32_t left = c.x - c.width / 2, top = c.y - c.height / 2;
    for (int32_t y = 0; y < 40; y++)
      for (int32_t x = 0; x < 60; x++) {
        int32_t i = x - left, j = y - top;
        bool inside = i >= 0 && j >= 0 && i < c.width && j < c.height;
        // The 16.16 step is truncated, so 8 columns over 12 sample 0,0,1,1,2,...: nearest from
        // the top-left with no half-step.
        int64_t colStep = int64_t(c.srcW) * 65536 / c.width;
        int64_t rowStep = int64_t(c.srcH) * 65536 / c.height;
        std::pair<int32_t, int32_t> want =
            inside ? std::make_pair(int32_t((i * colStep) >> 16), int32_t((j * rowStep) >> 16))
                   : std::make_pair(-1, -1);
        ASSERT_EQ(ReadBack(dst.view, x, y), want) << c.name << " at " << x << "," << y;
      }
    EXPECT_TRUE(dst.CanariesIntact());
  }
}

TEST(Placement, ScaleTableEntries) {
  int32_t cols[50];
  BuildScaleTable(cols, 0, 50, 100, 50);
  for (int32_t i = 0; i < 50; i++) EXPECT_EQ(cols[i], i * 2);
  int32_t grow[10];
  BuildScaleTable(grow, 0, 10, 4, 10);
  const int32_t want[10] = {0, 0, 0, 1, 1, 1, 2, 2, 3, 3};
  for (int32_t i = 0; i < 10; i++) EXPECT_EQ(grow[i], want[i]);
  // Past 32,768 source pixels the 16.16 step no longer fits 32 bits; it is worked out wider.
  int32_t wide[3];
  BuildScaleTable(wide, 39997, 3, 40000, 40000);
  EXPECT_EQ(wide[0], 39997);
  EXPECT_EQ(wide[2], 39999);
  BuildScaleTable(wide, 0, 3, 100000, 3);
  EXPECT_EQ(wide[1], 33333);
  EXPECT_EQ(wide[2], 66666);
}

// A picture with a red top row and a green left column reaches a bottom-up frame buffer upright.
TEST(Placement, BottomUpFrameBufferIsUpright) {
  SurfacePtr pic = MakeSurface(Bgr24, 4, 3);
  memset(pic->pixels, 0, PixelBytes(pic.get()));
  for (int32_t x = 0; x < 4; x++) pic->pixels[x * 3 + 2] = 255;        // red top row
  for (int32_t y = 1; y < 3; y++) pic->pixels[(y * 4) * 3 + 1] = 255;  // green left column
  std::vector<uint8_t> frame(4 * 3 * 3 + 1, 0);                        // one slack byte
  PixelView view = BottomUpView(frame.data(), 4, 3, 3);
  EXPECT_EQ(BlitSurfaceToView(view, pic.get(), 2, 1, BlendAlpha), 0);
  const uint8_t* topRowInMemory = frame.data() + 2 * 12;  // memory row 2 is the top screen row
  EXPECT_EQ(topRowInMemory[2], 255);
  EXPECT_EQ(topRowInMemory[9 + 2], 255);
  EXPECT_EQ(frame[1], 255);  // memory row 0 (bottom of the screen) starts green
  EXPECT_EQ(frame[2], 0);
}

TEST(Dispatch, EightAndSixteenBitDestinations) {
  SurfacePtr idx = MakeSurface(Indexed8, 3, 2);
  for (int32_t i = 0; i < 6; i++) idx->pixels[i] = uint8_t(250 + i);  // 255 included
  idx->opacity = 9;                                                   // ignored by 8-bit copies
  SurfacePtr dst8 = MakeSurface(Indexed8, 4, 4);
  memset(dst8->pixels, 0, 16);
  EXPECT_EQ(BlitSurface(dst8.get(), idx.get(), 2, 2, BlendAdd), 0);
  EXPECT_EQ(dst8->pixels[1 * 4 + 1], 250);
  EXPECT_EQ(dst8->pixels[2 * 4 + 3], 255);

  SurfacePtr rgb = MakeSurface(Bgr24, 2, 2);
  g_imageError = 0;
  EXPECT_EQ(BlitSurface(dst8.get(), rgb.get(), 1, 1, 0), 2);
  EXPECT_EQ(g_imageError, 0);  // refused, but not an error of the data
  EXPECT_EQ(StretchBlitSurface(dst8.get(), rgb.get(), 3, 3, 1, 1, 0), 2);

  memset(dst8->pixels, 0, 16);
  EXPECT_EQ(StretchBlitSurface(dst8.get(), idx.get(), 4, 4, 2, 2, 0), 0);
  EXPECT_EQ(dst8->pixels[0], 250);
  EXPECT_EQ(dst8->pixels[15], 255);
  EXPECT_EQ(StretchBlitSurface(dst8.get(), idx.get(), 0, 4, 2, 2, 0), 0);

  uint8_t mask[6] = {255, 255, 255, 255, 255, 255};
  memset(dst8->pixels, 0, 16);
  EXPECT_EQ(BlitSurfaceMasked(dst8.get(), idx.get(), mask, 2, 2, 0, 510), 0);
  EXPECT_EQ(dst8->pixels[5], 0);

  memset(dst8->pixels, 0, 16);
  EXPECT_EQ(ConvertBlit(dst8.get(), rgb.get(), 1, 1), 0);  // 24-bit onto 8-bit: nothing
  EXPECT_EQ(dst8->pixels[0], 0);
  EXPECT_EQ(ConvertBlit(dst8.get(), idx.get(), 2, 2), 0);
  EXPECT_EQ(dst8->pixels[1 * 4 + 1], 250);

  SurfacePtr dst16 = MakeSurface(Rgb555, 4, 4);
  memset(dst16->pixels, 0, 32);
  EXPECT_EQ(BlitSurface(dst16.get(), rgb.get(), 1, 1, 0), 0);
  EXPECT_EQ(StretchBlitSurface(dst16.get(), rgb.get(), 3, 3, 1, 1, 0), 0);
  EXPECT_EQ(BlitSurfaceMasked(dst16.get(), rgb.get(), mask, 1, 1, 0, 510), 0);
  EXPECT_EQ(ConvertBlit(dst16.get(), rgb.get(), 1, 1), 0);
  for (int32_t i = 0; i < 32; i++) EXPECT_EQ(dst16->pixels[i], 0);
}

// Mode and type words index tables of routines; values outside them are refused.
TEST(Dispatch, RefusesModesAndTypesOutsideTheTables) {
  SurfacePtr src = MakeSurface(Bgr24, 2, 2);
  SurfacePtr dst = MakeSurface(Bgr24, 2, 2);
  memset(src->pixels, 1, 12);
  memset(dst->pixels, 0, 12);
  uint8_t mask[4] = {};
  for (int32_t mode : {-1, 7, 1000}) {
    g_imageError = 0;
    EXPECT_EQ(BlitSurface(dst.get(), src.get(), 1, 1, mode), 2);
    EXPECT_EQ(g_imageError, 2);
    EXPECT_EQ(StretchBlitSurface(dst.get(), src.get(), 2, 2, 1, 1, mode), 2);
    EXPECT_EQ(BlitSurfaceMasked(dst.get(), src.get(), mask, 1, 1, mode, 510), 2);
  }
  for (int32_t type : {0, 5, 6, 8, -3}) {
    dst->type = type;
    EXPECT_EQ(BlitSurface(dst.get(), src.get(), 1, 1, 0), 2);
    EXPECT_EQ(ConvertBlit(dst.get(), src.get(), 1, 1), 2);
    dst->type = Bgr24;
    src->type = type;
    EXPECT_EQ(BlitSurface(dst.get(), src.get(), 1, 1, 0), 2);
    EXPECT_EQ(StretchBlitSurface(dst.get(), src.get(), 2, 2, 1, 1, 0), 2);
    src->type = Bgr24;
  }
  for (int32_t i = 0; i < 12; i++) EXPECT_EQ(dst->pixels[i], 0);
  EXPECT_EQ(BlitSurface(nullptr, src.get(), 1, 1, 0), 2);
  EXPECT_EQ(BlitSurface(dst.get(), nullptr, 1, 1, 0), 2);
}

}  // namespace

namespace {

// Positions and sizes come from scripts: extreme values clip or draw nothing, never wrap.
TEST(Placement, ExtremeValuesStayInside) {
  SurfacePtr src = CoordinatePicture(13, 7);
  SurfacePtr blank = MakeSurface(Bgr24, 20, 20);
  memset(blank->pixels, 0, PixelBytes(blank.get()));
  CanaryView dst(blank.get(), false);
  const int32_t big = 0x7FFFFFFF, small = -0x7FFFFFFF - 1;
  for (int32_t x : {big, small, 0})
    for (int32_t y : {big, small, 0}) {
      EXPECT_EQ(BlitSurfaceToView(dst.view, src.get(), x, y, BlendAdd), 0);
      EXPECT_EQ(StretchBlitSurfaceToView(dst.view, src.get(), big, big, x, y, BlendAlpha), 0);
      EXPECT_EQ(StretchBlitSurfaceToView(dst.view, src.get(), big, 3, x, y, BlendAlpha), 0);
      EXPECT_EQ(StretchBlitSurfaceToView(dst.view, src.get(), -5, 3, x, y, BlendAlpha), 0);
    }
  EXPECT_TRUE(dst.CanariesIntact());
  // A stretch far larger than the target samples the source's first pixel over the target.
  EXPECT_EQ(ReadBack(dst.view, 19, 19), std::make_pair(0, 0));
}

// Placement at the limits of the 32-bit range against the exact intersection worked out in
// 64 bits; the test build stops at any sum that wraps.
TEST(Placement, ClipAtTheLimitsIsTheExactIntersection) {
  const int32_t big = 0x7FFFFFFF, small = -0x7FFFFFFF - 1;
  const int32_t places[] = {small, small + 1, -40, -1, 0, 7, 19, big - 9, big - 1, big};
  const int32_t sizes[] = {small, small + 1, -3, 0, 1, 6, big - 1, big};
  for (int32_t x : places)
    for (int32_t w : sizes)
      for (int32_t y : {small, 3, big})
        for (int32_t h : {small, 4, big}) {
          const BlitRect r = PlaceAndClip(20, 10, w, h, x, y);
          const int64_t left = int64_t(x) - w / 2, top = int64_t(y) - h / 2;
          const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(left + w, 20);
          const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(top + h, 10);
          const bool visible = x1 > x0 && y1 > y0;
          ASSERT_EQ(r.visible, visible) << x << "," << y << " " << w << "x" << h;
          if (!visible) continue;
          EXPECT_EQ(r.dstX, x0);
          EXPECT_EQ(r.width, x1 - x0);
          EXPECT_EQ(r.srcX, x0 - left);
          EXPECT_EQ(r.dstY, y0);
          EXPECT_EQ(r.height, y1 - y0);
          EXPECT_EQ(r.srcY, y0 - top);
        }
}

}  // namespace

namespace {

// A bottom-up buffer read as a source (a screen capture into a Surface) comes out upright.
TEST(Placement, BottomUpSourceIsReadUpright) {
  SurfacePtr pic = CoordinatePicture(5, 4);
  CanaryView frame(pic.get(), true);  // the same picture stored bottom-up
  BlitSource src{frame.view, nullptr, 255};
  SurfacePtr out = MakeSurface(Bgr24, 5, 4);
  memset(out->pixels, 0, PixelBytes(out.get()));
  EXPECT_EQ(ConvertBlitViews(SurfaceView(out.get()), src, 2, 2), 0);
  EXPECT_EQ(memcmp(out->pixels, pic->pixels, PixelBytes(pic.get())), 0);
  memset(out->pixels, 0, PixelBytes(out.get()));
  EXPECT_EQ(BlitViews(SurfaceView(out.get()), src, 2, 2, BlendAlpha), 0);
  EXPECT_EQ(memcmp(out->pixels, pic->pixels, PixelBytes(pic.get())), 0);
}

}  // namespace
