#include "screen/mask.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/game.h"
#include "image/packed.h"
#include "screen/current_picture.h"
#include "screen/draw.h"
#include "screen/screen.h"

RasterWaveState g_rasterWave;

namespace {

// Shift rows sideways by dx and the rows by dy within a bottom-up buffer of
// the frame size, elem bytes per element; vacated strips keep their values.
// Positive dy moves toward higher memory rows (up on the screen).
void ShiftBuffer(uint8_t* buffer, size_t elem, int dx, int dy) {
  size_t w = static_cast<size_t>(g_screen.frameWidth),
         h = static_cast<size_t>(g_screen.frameHeight);
  // Amounts come from scripts: a shift of a whole frame or more moves nothing
  // into view, so clamp it to the frame.
  dx = std::clamp(dx, -g_screen.frameWidth, g_screen.frameWidth);
  dy = std::clamp(dy, -g_screen.frameHeight, g_screen.frameHeight);
  size_t adx = static_cast<size_t>(std::abs(dx)), ady = static_cast<size_t>(std::abs(dy));
  size_t rowBytes = w * elem;
  if (dx != 0 && adx < w) {
    for (size_t r = 0; r < h; r++) {
      uint8_t* row = buffer + r * rowBytes;
      if (dx > 0)
        memmove(row + adx * elem, row, (w - adx) * elem);
      else
        memmove(row, row + adx * elem, (w - adx) * elem);
    }
  }
  if (dy != 0 && ady < h) {
    if (dy > 0)
      memmove(buffer + ady * rowBytes, buffer, (h - ady) * rowBytes);
    else
      memmove(buffer, buffer + ady * rowBytes, (h - ady) * rowBytes);
  }
}
}  // namespace

void SetMaskPlaneOpacity(int opacity, int x, int y, int w, int h) {
  int sx, sy;
  if (!g_screen.maskPlane || !ClipToFrame(&x, &y, &w, &h, &sx, &sy)) return;
  for (int r = 0; r < h; r++) {
    uint16_t* m = MaskRow(y + r) + x;
    for (int c = 0; c < w; c++)
      m[c] = static_cast<uint16_t>(((opacity & 0xFF) << 8) | (m[c] & 0xFF));
  }
}

void PutPictureToMaskPlane(int refreshType, int width, int height, int x, int y, int kind) {
  if (!g_screen.maskPlane || !g_picture.picturePixels) return;
  // The size comes with the script's call: never read past the picture.
  // The refresh below still covers the rectangle as the script gave it.
  int pw = g_picture.pictureWidth, ph = g_picture.pictureHeight;
  int cx = x, cy = y, w = std::min(width, pw), h = std::min(height, ph), sx, sy;
  if (w > 0 && h > 0 && ClipToFrame(&cx, &cy, &w, &h, &sx, &sy)) {
    for (int r = 0; r < h; r++) {
      size_t at = static_cast<size_t>(ph - 1 - (sy + r)) * pw + sx;
      const uint8_t* p = g_picture.picturePixels + at;
      const uint8_t* o = g_picture.picturePalette ? g_picture.picturePalette + at : nullptr;
      uint16_t* m = MaskRow(cy + r) + cx;
      for (int c = 0; c < w; c++) {
        int opacity = (kind == 4 && o) ? 100 - std::min<int>(o[c], 100) : 100;
        m[c] = static_cast<uint16_t>((opacity << 8) | p[c]);
      }
    }
  }
  RefreshRect(refreshType, x, y, width, height);
}

void ScrollMaskPlane(int mode, int dx, int dy) {
  if (!g_screen.maskPlane) return;
  // Whole rows as blocks or entry by entry give the same result.
  ShiftBuffer(reinterpret_cast<uint8_t*>(g_screen.maskPlane), sizeof(uint16_t), dx, dy);
  UnionDirtyRect(0, 0, g_screen.frameWidth, g_screen.frameHeight);
}

void ScrollBackBuffer(int which, int dx, int dy) {
  uint8_t* buffer = which == 1 ? g_screen.savedBuffer : g_screen.backBuffer;
  if (!buffer) return;
  ShiftBuffer(buffer, static_cast<size_t>(ScreenBpp()), dx, dy);
  if (which == 0) {
    RefreshRect(0, 0, 0, g_screen.frameWidth, g_screen.frameHeight);
    UnionDirtyRect(0, 0, g_screen.frameWidth, g_screen.frameHeight);
  }
}

void RasterWave() {
  if (!g_screen.backBuffer || !g_screen.displayBuffer) return;
  int w = g_screen.frameWidth, h = g_screen.frameHeight, bpp = ScreenBpp();
  g_rasterWave.wavePhase = (g_rasterWave.wavePhase + 2) % kWaveTableSize;
  g_rasterWave.waveRowShift.resize(static_cast<size_t>(h));
  for (int i = 0; i < h; i++)
    g_rasterWave.waveRowShift[i] =
        g_rasterWave.waveTable[(i + g_rasterWave.wavePhase) % kWaveTableSize];
  for (int i = 0; i < h; i++) {
    // A value beyond the width at most blackens the whole row; the shift
    // never reaches outside it.
    int s = std::clamp<int>(g_rasterWave.waveRowShift[i], -w, w);
    const uint8_t* src = ScreenRow(g_screen.backBuffer, i, bpp);
    uint8_t* dst = ScreenRow(g_screen.displayBuffer, i, bpp);
    size_t keep = static_cast<size_t>(w - std::abs(s)) * bpp;
    size_t black = static_cast<size_t>(std::abs(s)) * bpp;
    if (s < 0) {
      memcpy(dst, src + black, keep);
      memset(dst + keep, 0, black);
    } else {
      memset(dst, 0, black);
      memcpy(dst + black, src, keep);
    }
  }
  if (g_screen.maskPlaneEnabled)
    ComposeMaskPlaneFrom(g_screen.displayBuffer, g_screen.displayBuffer, 0, 0, w, h,
                         g_screen.maskPlaneEnabled == 1 ? 1 : 2);
  UnionDirtyRect(0, 0, g_game.screenWidth, g_game.screenHeight);
}

void ResetMaskState() { g_rasterWave = RasterWaveState{}; }
