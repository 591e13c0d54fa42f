// Drawing one picture onto another: plain, stretched and masked blits in the seven blend modes
// (image/blend.h), and the converting copy. Every blit places the source by its centre: (x, y)
// is the source's centre pixel (for an even size, the first pixel right of / below the middle),
// clips it to the destination and draws the visible part. Destinations are views (image/view.h)
// so bottom-up frame buffers are drawn upright; the Surface forms draw onto SurfaceView(dst).
//
// Transparency: magenta (blue 255, green 0, red 255) in 24-bit sources and index 255 in 8-bit
// sources are not drawn; 32-bit sources weigh each pixel by its alpha. Opacity (0-255) is the
// source Surface's `opacity`. 16-bit destinations take nothing; 8-bit destinations take plain
// and stretched copies of 8-bit sources only.
//
// Results: 0 when done (also when nothing was visible); 2 for a blend mode outside 0-6, a type
// outside 1-4 or a null argument (g_imageError is set to 2 too), and for an 8-bit destination
// given another source type (g_imageError untouched).
#pragma once

#include <cstdint>

#include "image/surface.h"
#include "image/view.h"

// A picture to draw from: its pixels as a view (view.bytesPerPixel is the SurfaceType), the
// 256-entry blue-green-red-alpha palette of an 8-bit picture, and its opacity 0-255.
struct BlitSource {
  PixelView view;
  const uint8_t* palette;
  int32_t opacity;
};
BlitSource SurfaceSource(const Surface* surface);

// The Surface forms.
int32_t BlitSurface(Surface* dst, const Surface* src, int32_t x, int32_t y, int32_t mode);
// Draws `src` scaled to width x height, centred at (x, y), nearest-neighbour from the
// top-left corner (16.16 steps).
int32_t StretchBlitSurface(Surface* dst, const Surface* src, int32_t width, int32_t height,
                           int32_t x, int32_t y, int32_t mode);
// A wipe: `mask` holds one grey level per source pixel (the source's row length, top-down);
// as `progress` runs 0-510 the pixels with the highest mask bytes appear first.
int32_t BlitSurfaceMasked(Surface* dst, const Surface* src, const uint8_t* mask, int32_t x,
                          int32_t y, int32_t mode, int32_t progress);
// Copies without blending, converting the pixel type; returns the error word (0).
int32_t ConvertBlit(Surface* dst, const Surface* src, int32_t x, int32_t y);

// The same onto a view (a frame buffer, or a Surface through SurfaceView).
int32_t BlitSurfaceToView(const PixelView& dst, const Surface* src, int32_t x, int32_t y,
                          int32_t mode);
int32_t StretchBlitSurfaceToView(const PixelView& dst, const Surface* src, int32_t width,
                                 int32_t height, int32_t x, int32_t y, int32_t mode);
int32_t BlitSurfaceMaskedToView(const PixelView& dst, const Surface* src, const uint8_t* mask,
                                int32_t x, int32_t y, int32_t mode, int32_t progress);
int32_t ConvertBlitToView(const PixelView& dst, const Surface* src, int32_t x, int32_t y);

// The general forms, view to view (a source may be a bottom-up buffer too).
int32_t BlitViews(const PixelView& dst, const BlitSource& src, int32_t x, int32_t y, int32_t mode);
int32_t StretchBlitViews(const PixelView& dst, const BlitSource& src, int32_t width, int32_t height,
                         int32_t x, int32_t y, int32_t mode);
int32_t BlitViewsMasked(const PixelView& dst, const BlitSource& src, const uint8_t* mask, int32_t x,
                        int32_t y, int32_t mode, int32_t progress);
int32_t ConvertBlitViews(const PixelView& dst, const BlitSource& src, int32_t x, int32_t y);

// Placement and clipping shared by every blit: the source rectangle of `width` x `height`
// centred at (x, y) clipped to a destination of dstWidth x dstHeight. `visible` is false when
// nothing is left; otherwise (dstX, dstY) and (srcX, srcY) are the top-left corners of the
// visible part in destination and source, and width x height its size.
struct BlitRect {
  int32_t dstX, dstY, srcX, srcY, width, height;
  bool visible;
};
BlitRect PlaceAndClip(int32_t dstWidth, int32_t dstHeight, int32_t width, int32_t height, int32_t x,
                      int32_t y);

// Entries first .. first + count - 1 of the nearest-neighbour scale table of a stretched blit:
// entry i is (i x step) >> 16 with step = (sourceSize x 65536) / size. Worked out in 64 bits,
// so sources of 32,768 pixels and more scale too, with the same entries where 32 bits sufficed.
void BuildScaleTable(int32_t* table, int32_t first, int32_t count, int32_t sourceSize,
                     int32_t size);
