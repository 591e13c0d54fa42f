// A slow blitter for tests: every destination pixel worked out on its own, straight from the
// written rules of placement, weight, colour keys and blend modes, with no shared code with the
// library's loops. Destinations are 24-bit or 32-bit Surfaces.
#pragma once

#include <cstdint>

#include "image/surface.h"

// One destination pixel (3 or 4 bytes at `dst`) mixed with one source pixel. `masked` selects
// the masked weight rule (with `maskByte` and `progress`); `keepAlpha` the plain blits' rule
// for 32-bit sources onto 32-bit targets. Reads the tone tables for modes 4-6.
void ReferenceBlendPixel(int32_t mode, int32_t srcType, const uint8_t* srcPixel,
                         const uint8_t* palette, int32_t opacity, bool masked, uint8_t maskByte,
                         int32_t progress, uint8_t* dst, int32_t dstBytes, bool keepAlpha);

void ReferenceBlit(Surface* dst, const Surface* src, int32_t x, int32_t y, int32_t mode);
void ReferenceStretchBlit(Surface* dst, const Surface* src, int32_t width, int32_t height,
                          int32_t x, int32_t y, int32_t mode);
void ReferenceBlitMasked(Surface* dst, const Surface* src, const uint8_t* mask, int32_t x,
                         int32_t y, int32_t mode, int32_t progress);
void ReferenceConvertBlit(Surface* dst, const Surface* src, int32_t x, int32_t y);
