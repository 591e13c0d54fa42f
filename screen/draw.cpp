#include "screen/draw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/clip.h"
#include "core/game.h"
#include "image/packed.h"
#include "screen/current_picture.h"
#include "screen/palette.h"
#include "screen/particles.h"
#include "screen/screen.h"
#include "screen/text_canvas.h"
#include "screen/transition.h"

bool ClipToFrame(int* x, int* y, int* w, int* h, int* skipX, int* skipY) {
  return ClipRectTo(g_screen.frameWidth, g_screen.frameHeight, x, y, w, h, skipX, skipY);
}

namespace {

// Each member is written once over the pixel size and instantiated per
// colour mode; the selectors below pick the member by g_screen.trueColor.
template <int B>
uint8_t* Row(uint8_t* buffer, int y) {
  return ScreenRow(buffer, y, B);
}

bool IsKey24(const uint8_t* p) { return p[0] == 255 && p[1] == 0 && p[2] == 255; }

template <int B>
void PutImageRectT(uint8_t* dst, const uint8_t* src, int x, int y, int w, int h) {
  int iw = w, ih = h, sx, sy;
  if (!dst || !src || !ClipToFrame(&x, &y, &w, &h, &sx, &sy)) return;
  for (int r = 0; r < h; r++) {
    const uint8_t* s = src + (static_cast<size_t>(ih - 1 - (sy + r)) * iw + sx) * B;
    memcpy(Row<B>(dst, y + r) + static_cast<size_t>(x) * B, s, static_cast<size_t>(w) * B);
  }
}

template <int B>
void GetImageRectT(uint8_t* dst, const uint8_t* src, int x, int y, int w, int h) {
  // The rectangle may reach past the frame (a window near an edge): only the
  // part inside the frame is read, the rest of the image is left as it is.
  int iw = w, ih = h, sx, sy;
  if (!dst || !src || !ClipToFrame(&x, &y, &w, &h, &sx, &sy)) return;
  for (int r = 0; r < h; r++) {
    uint8_t* d = dst + (static_cast<size_t>(ih - 1 - (sy + r)) * iw + sx) * B;
    memcpy(d, Row<B>(const_cast<uint8_t*>(src), y + r) + static_cast<size_t>(x) * B,
           static_cast<size_t>(w) * B);
  }
}

// Clip a copy between two frame buffers at both ends: a source reaching
// outside the frame is cut too, so no pixel is read from outside the buffer.
bool ClipCopy(int* srcX, int* srcY, int* w, int* h, int* dstX, int* dstY) {
  int skipX, skipY;
  if (!ClipToFrame(srcX, srcY, w, h, &skipX, &skipY)) return false;
  *dstX = SaturatedAdd(*dstX, skipX);
  *dstY = SaturatedAdd(*dstY, skipY);
  if (!ClipToFrame(dstX, dstY, w, h, &skipX, &skipY)) return false;
  *srcX = SaturatedAdd(*srcX, skipX);
  *srcY = SaturatedAdd(*srcY, skipY);
  return true;
}

template <int B>
void CopyRectT(uint8_t* dst, const uint8_t* src, int srcX, int srcY, int w, int h, int dstX,
               int dstY) {
  if (!dst || !src || !ClipCopy(&srcX, &srcY, &w, &h, &dstX, &dstY)) return;
  // Through a temporary copy, so overlapping areas of one buffer come out as
  // a plain copy would.
  std::vector<uint8_t> rows(static_cast<size_t>(w) * h * B);
  for (int r = 0; r < h; r++)
    memcpy(&rows[static_cast<size_t>(r) * w * B],
           Row<B>(const_cast<uint8_t*>(src), srcY + r) + static_cast<size_t>(srcX) * B,
           static_cast<size_t>(w) * B);
  for (int r = 0; r < h; r++)
    memcpy(Row<B>(dst, dstY + r) + static_cast<size_t>(dstX) * B,
           &rows[static_cast<size_t>(r) * w * B], static_cast<size_t>(w) * B);
}

template <int B>
void PutPictureT(uint8_t* dst, int x, int y, int opaque) {
  int pw = g_picture.pictureWidth, ph = g_picture.pictureHeight, w = pw, h = ph, sx, sy;
  if (!dst || !g_picture.picturePixels || pw <= 0 || ph <= 0) return;
  if (!ClipToFrame(&x, &y, &w, &h, &sx, &sy)) return;
  for (int r = 0; r < h; r++) {
    const uint8_t* s =
        g_picture.picturePixels + (static_cast<size_t>(ph - 1 - (sy + r)) * pw + sx) * B;
    uint8_t* d = Row<B>(dst, y + r) + static_cast<size_t>(x) * B;
    if (opaque) {
      memcpy(d, s, static_cast<size_t>(w) * B);
      continue;
    }
    for (int c = 0; c < w; c++, s += B, d += B) {
      if (B == 1 ? *s == 255 : IsKey24(s)) continue;
      memcpy(d, s, B);
    }
  }
}

template <int B>
void ComposeMaskPlaneT(const uint8_t* src, uint8_t* dst, int x, int y, int w, int h, int mode) {
  int sx, sy;
  if (!dst || !src || !g_screen.maskPlane || !ClipToFrame(&x, &y, &w, &h, &sx, &sy)) return;
  for (int r = 0; r < h; r++) {
    const uint8_t* s = Row<B>(const_cast<uint8_t*>(src), y + r) + static_cast<size_t>(x) * B;
    uint8_t* d = Row<B>(dst, y + r) + static_cast<size_t>(x) * B;
    const uint16_t* m = MaskRow(y + r) + x;
    int lastOpacity = -1;
    const int8_t* t = nullptr;
    if (mode == 0 || (B == 3 && mode != 1 && mode != 2)) {
      if (d != s) memcpy(d, s, static_cast<size_t>(w) * B);
      continue;
    }
    for (int c = 0; c < w; c++, s += B, d += B) {
      int index = m[c] & 0xFF;
      if (index == 255) {
        // Copy the whole see-through run at once.
        int end = c + 1;
        while (end < w && (m[end] & 0xFF) == 255) end++;
        size_t run = static_cast<size_t>(end - c) * B;
        if (d != s) memcpy(d, s, run);
        s += run - B;
        d += run - B;
        c = end - 1;
      } else if (B == 1) {
        *d = static_cast<uint8_t>(index);
      } else {
        const ColorEntry& col = g_screen.colorTable[index];
        if (mode == 2) {
          d[0] = col.blue;
          d[1] = col.green;
          d[2] = col.red;
        } else {
          int opacity = m[c] >> 8;
          if (opacity != lastOpacity) {
            lastOpacity = opacity;
            t = OpacityTable(opacity);
          }
          d[0] = BlendToward(t, s[0], col.blue);
          d[1] = BlendToward(t, s[1], col.green);
          d[2] = BlendToward(t, s[2], col.red);
        }
      }
    }
  }
}

template <int B>
void FillBufferRectT(uint8_t* buffer, int colorIndex, int x, int y, int w, int h) {
  int sx, sy;
  if (!buffer || !ClipToFrame(&x, &y, &w, &h, &sx, &sy)) return;
  const ColorEntry& col = g_screen.colorTable[colorIndex & 0xFF];
  for (int r = 0; r < h; r++) {
    uint8_t* d = Row<B>(buffer, y + r) + static_cast<size_t>(x) * B;
    if (B == 1) {
      memset(d, colorIndex & 0xFF, static_cast<size_t>(w));
      continue;
    }
    for (int c = 0; c < w; c++, d += B) {
      d[0] = col.blue;
      d[1] = col.green;
      d[2] = col.red;
    }
  }
}

struct DrawMember {
  void (*putImageRect)(uint8_t*, const uint8_t*, int, int, int, int);
  void (*getImageRect)(uint8_t*, const uint8_t*, int, int, int, int);
  void (*copyRect)(uint8_t*, const uint8_t*, int, int, int, int, int, int);
  void (*putPicture)(uint8_t*, int, int, int);
  void (*composeMaskPlane)(const uint8_t*, uint8_t*, int, int, int, int, int);
  void (*fillBufferRect)(uint8_t*, int, int, int, int, int);
};

// Row 0: the 8-bit members, row 1: the 24-bit members.
const DrawMember kDrawMembers[2] = {
    {PutImageRectT<1>, GetImageRectT<1>, CopyRectT<1>, PutPictureT<1>, ComposeMaskPlaneT<1>,
     FillBufferRectT<1>},
    {PutImageRectT<3>, GetImageRectT<3>, CopyRectT<3>, PutPictureT<3>, ComposeMaskPlaneT<3>,
     FillBufferRectT<3>},
};

const DrawMember& Member() { return kDrawMembers[g_screen.trueColor ? 1 : 0]; }

}  // namespace

void PutImageRect(uint8_t* dst, const uint8_t* src, int x, int y, int w, int h) {
  Member().putImageRect(dst, src, x, y, w, h);
}

void GetImageRect(uint8_t* dst, const uint8_t* src, int x, int y, int w, int h) {
  Member().getImageRect(dst, src, x, y, w, h);
}

void CopyScreenRect(int kind, int srcX, int srcY, int w, int h, int dstX, int dstY) {
  uint8_t* src = nullptr;
  uint8_t* dst = nullptr;
  if (kind == 0) {
    src = g_screen.savedBuffer;
    dst = g_screen.backBuffer;
  } else if (kind == 1) {
    src = g_screen.backBuffer;
    dst = g_screen.savedBuffer;
  } else if (kind == 2) {
    src = ParticleBackground();
    dst = g_screen.displayBuffer;
  }
  Member().copyRect(dst, src, srcX, srcY, w, h, dstX, dstY);
}

void MoveBackRect(int srcX, int srcY, int w, int h, int dstX, int dstY) {
  Member().copyRect(g_screen.backBuffer, g_screen.backBuffer, srcX, srcY, w, h, dstX, dstY);
}

void PutPicture(uint8_t* dst, int x, int y, int opaque) { Member().putPicture(dst, x, y, opaque); }

void ComposeMaskPlane(uint8_t* dst, int x, int y, int w, int h) {
  Member().composeMaskPlane(g_screen.backBuffer, dst, x, y, w, h, g_screen.maskPlaneEnabled);
}

void ComposeMaskPlaneFrom(const uint8_t* src, uint8_t* dst, int x, int y, int w, int h, int mode) {
  Member().composeMaskPlane(src, dst, x, y, w, h, mode);
}

void RefreshParticleRect(int x, int y, int w, int h) {
  uint8_t* background = ParticleBackground();
  if (!background) return;
  Member().copyRect(g_screen.displayBuffer, background, x, y, w, h, x, y);
  DrawSprites();
}

void FillBufferRect(uint8_t* buffer, int colorIndex, int x, int y, int w, int h) {
  Member().fillBufferRect(buffer, colorIndex, x, y, w, h);
}

void FillMaskPlane(int index, int opacity, int x, int y, int w, int h) {
  int sx, sy;
  if (!g_screen.maskPlane || !ClipToFrame(&x, &y, &w, &h, &sx, &sy)) return;
  uint16_t value = static_cast<uint16_t>(((opacity & 0xFF) << 8) | (index & 0xFF));
  for (int r = 0; r < h; r++) std::fill_n(MaskRow(y + r) + x, w, value);
}

void FillRectIndex(int refreshType, int colorIndex, int x, int y, int w, int h, int resetMask) {
  FillBufferRect(g_screen.backBuffer, colorIndex, x, y, w, h);
  if (resetMask) FillMaskPlane(255, 100, x, y, w, h);
  RefreshRect(refreshType, x, y, w, h);
}

void FillRectColor(int colorIndex, int opacity, int refreshType, int x, int y, int w, int h) {
  if (TextCanvasExists()) {
    const ColorEntry& c = g_screen.colorTable[colorIndex & 0xFF];
    uint32_t rgb = (colorIndex & 0xFF) == 255
                       ? 0
                       : (static_cast<uint32_t>(c.red) << 16) | (c.green << 8) | c.blue;
    // An opacity from the script outside 0..100 would carry a negative
    // alpha into the colour bits: keep it in range.
    int clamped = std::clamp(opacity, 0, 100);
    uint32_t alpha = static_cast<uint32_t>((100 - clamped) * 255 / 100);
    // The canvas counts y upward from the bottom of the game's screen, which
    // stays the game's size when the frame is resized. The script's y and h
    // may be anywhere in the 32-bit range: the flip must not wrap.
    FillCanvasRect(rgb | (alpha << 24), x, SaturateInt32(int64_t{g_game.screenHeight} - y - h), w,
                   h);
  } else {
    FillMaskPlane(colorIndex, opacity, x, y, w, h);
  }
  RefreshRect(refreshType, x, y, w, h);
}

void TintRange(int opacity, int first, int count, uint32_t color) {
  int red = (color >> 16) & 0xFF, green = (color >> 8) & 0xFF, blue = color & 0xFF;
  if (!g_screen.trueColor) {
    TintPalette(opacity, first, count, red, green, blue);
    return;
  }
  if (!g_screen.backBuffer || !g_screen.savedBuffer) return;
  const int8_t* t = OpacityTable(opacity);
  size_t n = static_cast<size_t>(g_screen.frameWidth) * g_screen.frameHeight;
  for (size_t i = 0; i < n; i++) {
    const uint8_t* s = g_screen.savedBuffer + i * 3;
    uint8_t* d = g_screen.backBuffer + i * 3;
    d[0] = BlendToward(t, blue, s[0]);
    d[1] = BlendToward(t, green, s[1]);
    d[2] = BlendToward(t, red, s[2]);
  }
  RefreshRect(0, 0, 0, g_screen.frameWidth, g_screen.frameHeight);
}

void ShrinkDisplayBuffer(uint8_t* dst, int xDiv, int yDiv) {
  // The divisors come from a script: refuse 0 and negative ones.
  if (!dst || !g_screen.displayBuffer || xDiv <= 0 || yDiv <= 0) return;
  int64_t fw = g_screen.frameWidth, fh = g_screen.frameHeight;
  int64_t ow = fw / xDiv, oh = fh / yDiv;
  if (ow <= 0 || oh <= 0) return;
  if (!g_screen.trueColor) {
    for (int64_t r = 0; r < oh; r++)
      for (int64_t c = 0; c < ow; c++)
        dst[r * ow + c] = g_screen.displayBuffer[(r * fh / oh) * fw + c * fw / ow];
    return;
  }
  // Area weights on a grid where a source pixel is ow (oh) units and an
  // output pixel fw (fh) units. Sums and counts are the common-multiple
  // grid's scaled by the same factor, so the averages are the same, without
  // a grid of lcm(fw, ow) x lcm(fh, oh) cells.
  int64_t stride = (ow + 3) / 4 * 4 * 3;
  for (int64_t r = 0; r < oh; r++) {
    int64_t y0 = r * fh, y1 = y0 + fh;
    for (int64_t c = 0; c < ow; c++) {
      int64_t x0 = c * fw, x1 = x0 + fw;
      int64_t sum[3] = {0, 0, 0}, count = 0;
      for (int64_t sy = y0 / oh; sy < fh && sy * oh < y1; sy++) {
        int64_t wy = std::min(y1, (sy + 1) * oh) - std::max(y0, sy * oh);
        const uint8_t* row = g_screen.displayBuffer + sy * fw * 3;
        for (int64_t sx = x0 / ow; sx < fw && sx * ow < x1; sx++) {
          int64_t wgt = wy * (std::min(x1, (sx + 1) * ow) - std::max(x0, sx * ow));
          for (int k = 0; k < 3; k++) sum[k] += row[sx * 3 + k] * wgt;
          count += wgt;
        }
      }
      for (int k = 0; k < 3; k++)
        dst[r * stride + c * 3 + k] = static_cast<uint8_t>(count ? sum[k] / count : 0);
    }
  }
}
