// Rectangles at the limits of the 32-bit range at every clip of the screen.
// Each result is compared with the exact intersection worked out in 64 bits;
// the test build stops at any undefined behaviour, so a wrapped sum or a
// negated INT32_MIN fails here even where no pixel would show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/clip.h"
#include "screen/current_picture.h"
#include "screen/draw.h"
#include "screen/mask.h"
#include "screen/screen.h"
#include "screen/transition.h"
#include "tests/support/screen_pixels.h"

namespace {

const int kW = 12, kH = 8;
const int32_t kMin = INT32_MIN, kMax = INT32_MAX;
// Both limits and one inside each, places whose sum with a size passes a
// limit, and ordinary places on and off the frame.
const int32_t kPlaces[] = {kMin, kMin + 1, -50, -1, 0, 5, kW - 1, kMax - 20, kMax - 1, kMax};
// Both limits, negative and empty sizes, a small one and huge ones.
const int32_t kSizes[] = {kMin, kMin + 1, -3, 0, 4, kMax - 30, kMax};
// Shorter tables for the operations with two places.
const int32_t kFewPlaces[] = {kMin, -3, 2, kMax - 2, kMax};
const int32_t kFewSizes[] = {kMin, -1, 5, kMax};

bool Covers(int64_t p, int64_t at, int64_t size) { return p >= at && p < at + size; }

struct Rect {
  int32_t x, y, w, h;
  bool Has(int px, int py) const { return Covers(px, x, w) && Covers(py, y, h); }
};

std::string Show(const Rect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
         std::to_string(r.h);
}

// Every combination of the tables on both axes.
std::vector<Rect> LimitRects() {
  std::vector<Rect> rects;
  for (int32_t x : kPlaces)
    for (int32_t y : kPlaces)
      for (int32_t w : kSizes)
        for (int32_t h : kSizes) rects.push_back({x, y, w, h});
  return rects;
}

// The first pixel of the frame where `got` differs from `want`, or "".
template <typename Got, typename Want>
std::string FirstDifference(Got got, Want want) {
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++)
      if (got(x, y) != want(x, y))
        return "at " + std::to_string(x) + "," + std::to_string(y) + ": " +
               std::to_string(got(x, y)) + " not " + std::to_string(want(x, y));
  return "";
}

class ClipLimits : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { SetupScreen(kW, kH, GetParam()); }
  void TearDown() override {
    ResetPicture();
    TeardownScreen();
  }
  // A pw x ph current picture with its own pattern (no colour key).
  void MakePicture(int pw, int ph) {
    int bpp = ScreenBpp();
    ResetPicture();
    g_picture.picturePixels =
        static_cast<uint8_t*>(calloc(static_cast<size_t>(pw) * (ph + 1) * bpp, 1));
    g_picture.pictureWidth = pw;
    g_picture.pictureHeight = ph;
    for (int y = 0; y < ph; y++)
      for (int x = 0; x < pw; x++) {
        uint8_t* p = g_picture.picturePixels + (static_cast<size_t>(ph - 1 - y) * pw + x) * bpp;
        uint32_t v = PatternValue(x, y, 40);
        for (int k = 0; k < bpp; k++) p[k] = static_cast<uint8_t>(v >> (8 * k));
      }
  }
};

}  // namespace

TEST(ClipHelpers, SumsAndSpansAtTheLimits) {
  EXPECT_EQ(SaturateInt32(int64_t{kMax} + 1), kMax);
  EXPECT_EQ(SaturateInt32(int64_t{kMin} - 1), kMin);
  EXPECT_EQ(SaturateInt32(-7), -7);
  EXPECT_EQ(SaturatedAdd(kMax, 1), kMax);
  EXPECT_EQ(SaturatedAdd(kMin, -1), kMin);
  EXPECT_EQ(SaturatedAdd(-50, kMin + 100), kMin + 50);
  EXPECT_EQ(SaturatedSub(kMin, 1), kMin);
  EXPECT_EQ(SaturatedSub(0, kMin), kMax);
  EXPECT_EQ(HoldFarOff(kMax), kFarOff);
  EXPECT_EQ(HoldFarOff(kMin), -kFarOff);
  EXPECT_EQ(HoldFarOff(-123), -123);
  // A held span keeps what can lie on a frame exactly.
  HeldSpan s = HoldSpanFarOff(int64_t{kMin} - 16, int64_t{kMax} + 32);
  EXPECT_EQ(s.position, -kFarOff);
  EXPECT_EQ(int64_t{s.position} + s.length, int64_t{kMin} - 16 + kMax + 32);
  s = HoldSpanFarOff(5, -8);
  EXPECT_EQ(s.position, 5);
  EXPECT_EQ(s.length, -8);
  // Every span against frames of several widths: the exact intersection.
  for (int64_t limit : {0, 1, kW, 4096})
    for (int32_t p : kPlaces)
      for (int32_t n : kSizes) {
        const ClippedSpan c = ClipSpanTo(p, n, limit);
        const int64_t start = std::max<int64_t>(p, 0),
                      end = std::min<int64_t>(int64_t{p} + n, limit);
        // The screen's own span rule: a negative position only shortens.
        const int64_t want = p < 0 ? int64_t{n} + p : std::min<int64_t>(n, limit - p);
        EXPECT_EQ(ClipSpan(n, static_cast<int>(limit), p), SaturateInt32(want));
        ASSERT_EQ(c.length > 0, end > start) << p << " " << n << " " << limit;
        if (end <= start) continue;
        EXPECT_EQ(c.position, start);
        EXPECT_EQ(c.length, end - start);
        EXPECT_EQ(c.skip, start - p);
      }
}

TEST_P(ClipLimits, ClipToFrameIsTheExactIntersection) {
  for (const Rect& r : LimitRects()) {
    int x = r.x, y = r.y, w = r.w, h = r.h, sx, sy;
    const int64_t x0 = std::max<int64_t>(r.x, 0), x1 = std::min<int64_t>(int64_t{r.x} + r.w, kW);
    const int64_t y0 = std::max<int64_t>(r.y, 0), y1 = std::min<int64_t>(int64_t{r.y} + r.h, kH);
    const bool visible = x1 > x0 && y1 > y0;
    ASSERT_EQ(ClipToFrame(&x, &y, &w, &h, &sx, &sy), visible) << Show(r);
    if (!visible) continue;
    EXPECT_EQ(x, x0);
    EXPECT_EQ(w, x1 - x0);
    EXPECT_EQ(sx, x0 - r.x);
    EXPECT_EQ(y, y0);
    EXPECT_EQ(h, y1 - y0);
    EXPECT_EQ(sy, y0 - r.y);
  }
}

TEST_P(ClipLimits, FillsTouchExactlyTheIntersection) {
  const bool bits24 = GetParam();
  g_screen.colorTable[7] = ColorEntry{0x30, 0x20, 0x10, 0};
  const uint32_t seven = bits24 ? 0x102030u : 7u;
  for (const Rect& r : LimitRects()) {
    FillPattern(g_screen.backBuffer, 1);
    FillBufferRect(g_screen.backBuffer, 7, r.x, r.y, r.w, r.h);
    ASSERT_EQ(
        FirstDifference([](int x, int y) { return GetPixel(g_screen.backBuffer, x, y); },
                        [&](int x, int y) { return r.Has(x, y) ? seven : PatternValue(x, y, 1); }),
        "")
        << "fill " << Show(r);
    FillMaskPlane(255, 100, 0, 0, kW, kH);
    FillMaskPlane(9, 40, r.x, r.y, r.w, r.h);
    SetMaskPlaneOpacity(60, r.x, r.y, r.w, r.h);
    ASSERT_EQ(FirstDifference(
                  [](int x, int y) { return uint32_t{GetMask(x, y)}; },
                  [&](int x, int y) { return r.Has(x, y) ? (60u << 8) | 9u : (100u << 8) | 255u; }),
              "")
        << "mask " << Show(r);
    if (!bits24) continue;
    // Tint at 0 percent gives the colour, a crossfade at 0 the saved pixel.
    FillPattern(g_screen.backBuffer, 1);
    TintBufferRect(0, r.x, r.y, r.w, r.h, 0, 0x12, 0x34, 0x56);
    ASSERT_EQ(FirstDifference(
                  [](int x, int y) { return GetPixel(g_screen.backBuffer, x, y); },
                  [&](int x, int y) { return r.Has(x, y) ? 0x123456u : PatternValue(x, y, 1); }),
              "")
        << "tint " << Show(r);
    FillPattern(g_screen.savedBuffer, 2);
    FillPattern(g_screen.backBuffer, 1);
    CrossfadeSavedRect(r.x, r.y, r.w, r.h, 0);
    ASSERT_EQ(
        FirstDifference([](int x, int y) { return GetPixel(g_screen.backBuffer, x, y); },
                        [&](int x, int y) { return PatternValue(x, y, r.Has(x, y) ? 2 : 1); }),
        "")
        << "crossfade " << Show(r);
  }
}

TEST_P(ClipLimits, RefreshComposesExactlyTheIntersection) {
  FillPattern(g_screen.backBuffer, 3);
  for (const Rect& r : LimitRects()) {
    memset(g_screen.displayBuffer, 0, static_cast<size_t>(kW) * kH * 3);
    ClearDirtyRect();
    RefreshRect(0, r.x, r.y, r.w, r.h);
    ASSERT_EQ(
        FirstDifference([](int x, int y) { return GetPixel(g_screen.displayBuffer, x, y); },
                        [&](int x, int y) { return r.Has(x, y) ? PatternValue(x, y, 3) : 0u; }),
        "")
        << Show(r);
    if (!g_screen.dirtyPending) continue;
    const ScreenRect& d = g_screen.dirtyRect;
    EXPECT_EQ(d.left, std::max<int64_t>(r.x, 0)) << Show(r);
    EXPECT_EQ(d.right, std::min<int64_t>(int64_t{r.x} + r.w, kW)) << Show(r);
  }
  // Every transition over rectangles at the limits runs to its end and
  // leaves the new picture on exactly the part on the frame.
  const Rect transitionRects[] = {{kMin, kMin, kMax, kMax},
                                  {-50, 2, kMin + 20, 4},
                                  {kMin + 5, -3, kMax, kMax - 1},
                                  {kMax - 1, kMax - 1, kMax, kMax},
                                  {kW - 3, 1, kMax, 3}};
  for (int type = 1; type <= 30; type++)
    for (const Rect& r : transitionRects) {
      memset(g_screen.displayBuffer, 0, static_cast<size_t>(kW) * kH * 3);
      RefreshRect(type, r.x, r.y, r.w, r.h);
      FinishTransition();
      ASSERT_EQ(
          FirstDifference([](int x, int y) { return GetPixel(g_screen.displayBuffer, x, y); },
                          [&](int x, int y) { return r.Has(x, y) ? PatternValue(x, y, 3) : 0u; }),
          "")
          << "type " << type << " " << Show(r);
    }
}

namespace {

// A copy of a w x h rectangle from (sx, sy) to (dx, dy).
struct Copy {
  int32_t sx, sy, w, h, dx, dy;
  // Pixel (x, y) of the destination takes the source pixel as far into the
  // source rectangle as it lies into its own, when both are on the frame;
  // false when it keeps its own.
  bool Takes(int x, int y, int* fx, int* fy) const {
    const int64_t from = int64_t{x} - dx + sx, fromY = int64_t{y} - dy + sy;
    if (!Covers(x, dx, w) || !Covers(y, dy, h) || from < 0 || from >= kW || fromY < 0 ||
        fromY >= kH)
      return false;
    *fx = static_cast<int>(from);
    *fy = static_cast<int>(fromY);
    return true;
  }
};

std::string Show(const Copy& c) {
  return Show(Rect{c.sx, c.sy, c.w, c.h}) + " to " + std::to_string(c.dx) + "," +
         std::to_string(c.dy);
}

std::vector<Copy> LimitCopies() {
  std::vector<Copy> copies;
  for (int32_t sx : kFewPlaces)
    for (int32_t sy : kFewPlaces)
      for (int32_t dx : kFewPlaces)
        for (int32_t dy : kFewPlaces)
          for (int32_t w : kFewSizes)
            for (int32_t h : kFewSizes) copies.push_back({sx, sy, w, h, dx, dy});
  return copies;
}

}  // namespace

TEST_P(ClipLimits, CopiesClipTheSourceAndTheDestination) {
  auto back = [](int x, int y) { return GetPixel(g_screen.backBuffer, x, y); };
  for (const Copy& c : LimitCopies()) {
    auto want = [&](int x, int y, int seedIn, int seedOut) {
      int fx, fy;
      return c.Takes(x, y, &fx, &fy) ? PatternValue(fx, fy, seedIn) : PatternValue(x, y, seedOut);
    };
    FillPattern(g_screen.savedBuffer, 4);
    FillPattern(g_screen.backBuffer, 5);
    CopyScreenRect(0, c.sx, c.sy, c.w, c.h, c.dx, c.dy);
    ASSERT_EQ(FirstDifference(back, [&](int x, int y) { return want(x, y, 4, 5); }), "")
        << "copy " << Show(c);
    FillPattern(g_screen.backBuffer, 6);
    MoveBackRect(c.sx, c.sy, c.w, c.h, c.dx, c.dy);
    ASSERT_EQ(FirstDifference(back, [&](int x, int y) { return want(x, y, 6, 6); }), "")
        << "move " << Show(c);
  }
}

TEST_P(ClipLimits, ImagesAndPicturesLandOnTheIntersection) {
  const int pw = 5, ph = 3;
  MakePicture(pw, ph);
  const int bpp = ScreenBpp();
  const std::vector<uint8_t> image(g_picture.picturePixels,
                                   g_picture.picturePixels + static_cast<size_t>(pw) * ph * bpp);
  for (int32_t x : kPlaces)
    for (int32_t y : kPlaces) {
      const Rect r{x, y, pw, ph};
      auto picture = [&](int px, int py) {
        return r.Has(px, py) ? PatternValue(static_cast<int>(px - int64_t{x}),
                                            static_cast<int>(py - int64_t{y}), 40)
                             : PatternValue(px, py, 1);
      };
      auto back = [](int px, int py) { return GetPixel(g_screen.backBuffer, px, py); };
      FillPattern(g_screen.backBuffer, 1);
      PutPicture(g_screen.backBuffer, x, y, 1);
      ASSERT_EQ(FirstDifference(back, picture), "") << "picture " << Show(r);
      // The picture as a plain image, put and read back: only the part on
      // the frame is read, the rest of the image stays as it was.
      FillPattern(g_screen.backBuffer, 1);
      PutImageRect(g_screen.backBuffer, image.data(), x, y, pw, ph);
      ASSERT_EQ(FirstDifference(back, picture), "") << "image " << Show(r);
      std::vector<uint8_t> taken(image.size(), 0);
      GetImageRect(taken.data(), g_screen.backBuffer, x, y, pw, ph);
      for (int j = 0; j < ph; j++)
        for (int i = 0; i < pw; i++) {
          const int64_t px = int64_t{x} + i, py = int64_t{y} + j;
          const bool onFrame = px >= 0 && px < kW && py >= 0 && py < kH;
          const size_t at = (static_cast<size_t>(ph - 1 - j) * pw + i) * bpp;
          static const uint8_t kNothing[3] = {0, 0, 0};
          ASSERT_EQ(memcmp(&taken[at], onFrame ? &image[at] : kNothing, bpp), 0)
              << "taken " << Show(r) << " at " << i << "," << j;
        }
      // Empty and negative images put nothing.
      for (int32_t n : {0, -3, kMin}) {
        FillPattern(g_screen.backBuffer, 1);
        PutImageRect(g_screen.backBuffer, taken.data(), x, y, n, ph);
        PutImageRect(g_screen.backBuffer, taken.data(), x, y, pw, n);
        GetImageRect(taken.data(), g_screen.backBuffer, x, y, n, n);
        ASSERT_EQ(FirstDifference(back, [](int px, int py) { return PatternValue(px, py, 1); }),
                  "");
      }
      if (!GetParam()) continue;
      // The 24-bit blends of the current picture at its place; at 0 percent
      // the picture shows as it is.
      g_picture.pictureX = x;
      g_picture.pictureY = y;
      FillPattern(g_screen.backBuffer, 1);
      BlendPicture24(0, 0, 0, 1);
      ASSERT_EQ(FirstDifference(back, picture), "") << "blend " << Show(r);
    }
  // Into the mask plane with a size of the script's, cut to the picture.
  if (GetParam()) return;
  for (const Rect& r : LimitRects()) {
    FillMaskPlane(255, 100, 0, 0, kW, kH);
    PutPictureToMaskPlane(0, r.w, r.h, r.x, r.y, 1);
    const Rect drawn{r.x, r.y, std::min(r.w, pw), std::min(r.h, ph)};
    ASSERT_EQ(FirstDifference([](int x, int y) { return uint32_t{GetMask(x, y)}; },
                              [&](int x, int y) {
                                if (!drawn.Has(x, y)) return (100u << 8) | 255u;
                                return (100u << 8) |
                                       PatternValue(static_cast<int>(x - int64_t{r.x}),
                                                    static_cast<int>(y - int64_t{r.y}), 40);
                              }),
              "")
        << Show(r);
  }
}

namespace {

// The window's pixels, and the window after the whole frame was shown.
std::vector<uint32_t> Window() {
  std::vector<uint32_t> out;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) out.push_back(WindowPixel(x, y));
  return out;
}

void ShowWholeFrame() {
  g_screen.presentOffsetX = g_screen.presentOffsetY = 0;
  PresentRect(0, 0, kW, kH, 0, 0);
}

}  // namespace

TEST_P(ClipLimits, PresentationClipsRectanglesOffsetsAndDestinations) {
  FillPattern(g_screen.displayBuffer, 7);
  const uint32_t black = ShownColor(0);
  for (const Rect& r : LimitRects()) {
    if (r.w != kMax && r.w != 4 && r.w != kMin) continue;  // a third of the table is plenty
    for (int32_t offset : {kMin, -2, 0, 3, kMax}) {
      memset(g_screen.displayBuffer, 0, static_cast<size_t>(kW) * kH * 3);
      ShowWholeFrame();
      FillPattern(g_screen.displayBuffer, 7);
      g_screen.presentOffsetX = offset;
      g_screen.presentOffsetY = -(offset / 2);
      PresentRect(r.x, r.y, r.w, r.h, r.x, r.y);
      // Window pixel q shows source pixel q - destination + place + offset.
      auto want = [&](int x, int y) {
        const int64_t sx = int64_t{x} + offset, sy = int64_t{y} - offset / 2;
        bool shown = r.Has(x, y) && sx >= 0 && sx < kW && sy >= 0 && sy < kH;
        return shown ? ShownColor(PatternValue(static_cast<int>(sx), static_cast<int>(sy), 7))
                     : black;
      };
      ASSERT_EQ(FirstDifference(WindowPixel, want), "") << Show(r) << " offset " << offset;
    }
  }
  // A destination at the limits is outside the window.
  memset(g_screen.displayBuffer, 0, static_cast<size_t>(kW) * kH * 3);
  ShowWholeFrame();
  FillPattern(g_screen.displayBuffer, 7);
  for (int32_t d : {kMin, kMin + 1, kMax - 1, kMax}) {
    PresentRect(0, 0, kW, kH, d, 0);
    PresentRect(-5, 0, kW, kH, 0, d);
    PresentRect(kMin, kMin, kMax, kMax, d, d);
  }
  EXPECT_EQ(Window(), std::vector<uint32_t>(kW * kH, black));

  // Dirty rectangles whose far edges pass the limit are held to it: their
  // union still covers the frame rows it should.
  ClearDirtyRect();
  UnionDirtyRect(kMin, 0, kMax, 3);  // ends at -1: nothing
  EXPECT_EQ(g_screen.dirtyRect.right, -1);
  UnionDirtyRect(kMax - 1, 1, kMax, 2);
  EXPECT_EQ(g_screen.dirtyRect.left, kMin);
  EXPECT_EQ(g_screen.dirtyRect.right, kMax);
  PresentPass();
  for (int y = 0; y < kH; y++)
    EXPECT_EQ(WindowPixel(5, y), y < 3 ? ShownColor(PatternValue(5, y, 7)) : black) << y;
  // Collected while presentation is held back.
  g_screen.presentMode = 0;
  g_screen.deferredRect = {kW, kH, 0, 0};
  PresentRect(kMax - 5, kMin, kMax, kMax, 0, 0);  // {kMax - 5, kMin, kMax, -1}
  EXPECT_EQ(g_screen.deferredRect.left, kMax - 5);
  EXPECT_EQ(g_screen.deferredRect.right, kMax);
  EXPECT_EQ(g_screen.deferredRect.bottom, -1);
  PresentRect(kMin, 2, kMax, 1, 0, 0);  // {kMin, 2, -1, 3}
  EXPECT_EQ(g_screen.deferredRect.left, kMin);
  EXPECT_EQ(g_screen.deferredRect.top, kMin);
  EXPECT_EQ(g_screen.deferredRect.right, kMax);
  EXPECT_EQ(g_screen.deferredRect.bottom, 3);
  g_screen.presentMode = 1;
}

TEST_P(ClipLimits, WindowCopiesScaledFramesAndShakesAtTheLimits) {
  FillPattern(g_screen.displayBuffer, 8);
  for (const Copy& c : LimitCopies()) {
    ShowWholeFrame();
    const std::vector<uint32_t> before = Window();
    CopyWindowArea(c.sx, c.sy, c.w, c.h, c.dx, c.dy);
    auto want = [&](int x, int y) {
      int fx, fy;
      return c.Takes(x, y, &fx, &fy) ? before[fy * kW + fx] : before[y * kW + x];
    };
    ASSERT_EQ(FirstDifference(WindowPixel, want), "") << Show(c);
  }
  // A stretched source beyond the frame is black.
  for (int32_t x : kFewPlaces)
    for (int32_t y : kFewPlaces)
      for (int32_t size : {kMax, kMax - 1}) {
        ShowWholeFrame();
        PresentFrame(x, y, size, size, 0, 0, kW, kH);
        ASSERT_EQ(FirstDifference([](int px, int py) { return WindowPixel(px, py); },
                                  [&](int px, int py) {
                                    const int64_t fx = x + int64_t{px} * size / kW,
                                                  fy = y + int64_t{py} * size / kH;
                                    bool inside = fx >= 0 && fx < kW && fy >= 0 && fy < kH;
                                    return inside
                                               ? ShownColor(PatternValue(static_cast<int>(fx),
                                                                         static_cast<int>(fy), 8))
                                               : 0u;
                                  }),
                  "")
            << x << "," << y << " " << size;
      }
  // A destination at the limits lands outside the window.
  ShowWholeFrame();
  const std::vector<uint32_t> shown = Window();
  for (int32_t d : {kMin, kMin + 1, kMax - 1, kMax}) {
    PresentFrame(0, 0, kW, kH, d, 0, kW, kH);
    PresentFrame(0, 0, kW, kH, 3, d, kW, kH);
  }
  EXPECT_EQ(Window(), shown);
  // Shifts at the limits leave nothing behind once the window is unshifted.
  ShowWholeFrame();
  const std::vector<uint32_t> frame = Window();
  for (int32_t d : {kMin, kMin + 1, kMax})
    for (int32_t e : {kMin, 0, kMax}) PresentWithOffset(d, e);
  PresentWithOffset(0, 0);
  EXPECT_EQ(Window(), frame);
  ShakeScreen(kMax, kMax);
  ShakeScreen(kMax, 4);
  EXPECT_EQ(Window(), frame);
}

TEST_P(ClipLimits, WindowBoxesAtTheLimits) {
  for (int i = 0; i < kWindowSkinSize; i++) g_frameBoxes.windowSkin[i] = 3;
  g_screen.colorTable[1] = ColorEntry{0x11, 0x22, 0x33, 0};
  const uint32_t one = GetParam() ? 0x332211u : 1u;
  for (int32_t x : kPlaces)
    for (int32_t y : kPlaces)
      for (int32_t w : kSizes)
        for (int32_t h : kSizes) {
          // The box is the inner area widened by 16 and 8 pixels, its mask
          // made see-through.
          const int64_t left = int64_t{x} - 16, top = int64_t{y} - 8;
          FillMaskPlane(1, 50, 0, 0, kW, kH);
          DrawFrameBoxAt(x, y, w, h);
          ASSERT_EQ(FirstDifference([](int px, int py) { return uint32_t{GetMask(px, py)}; },
                                    [&](int px, int py) {
                                      bool in = Covers(px, left, int64_t{w} + 32) &&
                                                Covers(py, top, int64_t{h} + 18);
                                      return in ? (100u << 8) | 255u : (50u << 8) | 1u;
                                    }),
                    "")
              << x << "," << y << " " << w << "x" << h;
        }
  // The area under a window of any place and size is saved (only its part
  // on the frame is kept) and put back exactly there.
  for (int32_t x : kPlaces)
    for (int32_t y : kPlaces)
      for (int32_t w : kSizes)
        for (int32_t h : {kMin, 4, kMax}) {
          FillPattern(g_screen.backBuffer, 9);
          SaveUnderWindowAt(x, y, w, h);
          const WindowSave& save = g_frameBoxes.textWindowSaves[0];
          ASSERT_LE(int64_t{save.keptWidth} * save.keptHeight, kW * kH);
          FillBufferRect(g_screen.backBuffer, 1, 0, 0, kW, kH);
          RestoreUnderWindow(0);
          auto want = [&](int px, int py) {
            bool in = Covers(px, int64_t{x} - 16, int64_t{w} + 32) &&
                      Covers(py, int64_t{y} - 8, int64_t{h} + 18);
            return in ? PatternValue(px, py, 9) : one;
          };
          ASSERT_EQ(FirstDifference(
                        [](int px, int py) { return GetPixel(g_screen.backBuffer, px, py); }, want),
                    "")
              << x << "," << y << " " << w << "x" << h;
        }
  EXPECT_EQ(g_frameBoxes.textWindowSaveCount, 0);
}

INSTANTIATE_TEST_SUITE_P(BothModes, ClipLimits, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? std::string("Bits24") : std::string("Bits8");
                         });
