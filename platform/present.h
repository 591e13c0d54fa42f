// The frame-to-window conversions both backends present with: the clip of a
// presented rectangle against the frame and the window image, and whole rows
// of the frame (24-bit or paletted) turned into the window's pixel layouts.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The part of a presented rectangle that lies inside both the frame and a
// window image of imageW x imageH, as offsets from the rectangle's corner:
// columns [x0, x1) and rows [y0, y1). False when nothing is left, or when a
// paletted frame has no palette (it has no colours to show).
struct PresentSpan {
  int x0, x1, y0, y1;
};
bool ClipPresent(const PlatformFrame& frame, const PlatformRect& rect, int dstX, int dstY,
                 int imageW, int imageH, PresentSpan* span);

// The frame's pixels [sx, sx + n) of screen row sy (y down).
inline const uint8_t* FrameRowAt(const PlatformFrame& frame, int sy, int sx) {
  return frame.pixels + static_cast<ptrdiff_t>(frame.height - 1 - sy) * frame.stride +
         static_cast<ptrdiff_t>(sx) * frame.bytesPerPixel;
}
// n pixels of a frame row as blue-green-red bytes.
void FrameRowToBgr(const PlatformFrame& frame, const uint8_t* row, int n, uint8_t* out);
// n blue-green-red pixels as 32-bit words 0xFFRRGGBB (blue in the low byte).
void BgrRowToXrgb(const uint8_t* bgr, int n, uint32_t* out);
