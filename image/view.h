// A view of pixel rows in memory with a signed row stride. Surfaces are stored top-down; the
// frame buffers of the screen are stored bottom-up (row 0 in memory is the bottom screen row).
// Every blitter draws through a view, so the same code puts a top-down Surface onto a bottom-up
// frame buffer upright: `top` is the first pixel of the TOP screen row and `stride` is the
// number of bytes from one screen row to the row below it (negative for a bottom-up buffer).
//
// For the screen code:
//   PixelView back = BottomUpView(g_screen.backBuffer, g_screen.frameWidth, g_screen.frameHeight,
//   3); BlitSurfaceToView(back, picture, x, y, mode);  // (x, y) in screen coordinates, y downward
// A Surface-to-Surface blit is the same call on SurfaceView(dst).
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/surface.h"

struct PixelView {
  uint8_t* top;           // first byte of pixel (0, 0), the top-left pixel on screen
  int32_t width;          // pixels per row
  int32_t height;         // rows
  int32_t bytesPerPixel;  // 1 to 4, the SurfaceType values (3: blue, green, red)
  ptrdiff_t stride;       // bytes from a row to the row below it; negative for bottom-up buffers
};

// Pixel (x, y) of a view, y counted downward from the top row.
inline uint8_t* ViewPixel(const PixelView& view, int32_t x, int32_t y) {
  return view.top + ptrdiff_t(y) * view.stride + ptrdiff_t(x) * view.bytesPerPixel;
}

// The whole Surface, top-down (a positive stride of width x type bytes).
inline PixelView SurfaceView(const Surface* surface) {
  return PixelView{surface->pixels, surface->width, surface->height, surface->type,
                   ptrdiff_t(surface->width) * surface->type};
}

// A buffer of `height` rows of `width` pixels stored bottom-up: memory row 0 is the bottom
// screen row, so the top screen row starts at the last memory row and the stride is negative.
inline PixelView BottomUpView(uint8_t* buffer, int32_t width, int32_t height,
                              int32_t bytesPerPixel) {
  ptrdiff_t pitch = ptrdiff_t(width) * bytesPerPixel;
  uint8_t* top = height > 0 ? buffer + pitch * (height - 1) : buffer;
  return PixelView{top, width, height, bytesPerPixel, -pitch};
}
