// Whole-picture conversions between the four Surface types, the builders that join colour and
// alpha bytes into a 32-bit Surface, and the colour quantizer.
#pragma once

#include <cstdint>

#include "image/surface.h"

typedef Surface* (*SurfaceConversion)(const Surface* source);

// Each returns a new Surface (the source is neither changed nor freed) or null: g_imageError 2
// when the source is not of the routine's source type, 1 when memory runs out. Pixels the copy
// skips (magenta, index 255) become zero bytes.
Surface* ConvertRgb555ToIndexed(const Surface* source);
Surface* ConvertRgb24ToIndexed(const Surface* source);
Surface* QuantizeSurfaceWithAlpha(const Surface* source);
Surface* ConvertIndexedToRgb555(const Surface* source);
Surface* ConvertRgb24ToRgb555(const Surface* source);
Surface* ConvertBgra32ToRgb555(const Surface* source);
Surface* ConvertIndexedToRgb24(const Surface* source);
Surface* ConvertRgb555ToRgb24(const Surface* source);
Surface* ConvertBgra32ToRgb24(const Surface* source);
Surface* ConvertIndexedToBgra32(const Surface* source);
Surface* ConvertRgb555ToBgra32(const Surface* source);
Surface* ConvertRgb24ToBgra32(const Surface* source);

// Row = target type 1-4, column = source type 1-4; the diagonal clones. Row and column 0 hold
// a routine that sets g_imageError 2 and returns null.
extern const SurfaceConversion g_surfaceConvertTable[5][5];
// The table's cell for (target, source), with the same refusal for types outside 1-4.
Surface* ConvertSurface(const Surface* source, int32_t targetType);

// A 32-bit Surface from width x height three-byte colour pixels (blue, green, red) and as many
// alpha bytes, both row after row. Null when the Surface cannot be made (error word as
// CreateSurface sets it).
Surface* MergeRgbAlpha(const uint8_t* colour, const uint8_t* alpha, int32_t width, int32_t height);
// The same from index bytes, a 256-entry palette of blue, green, red, alpha (the palette's
// alpha is not used) and alpha bytes.
Surface* MergeIndexedAlpha(const uint8_t* indices, const uint8_t* palette, const uint8_t* alpha,
                           int32_t width, int32_t height);

// An 8-bit Surface of a 32-bit one: its own colours when they fit the palette, otherwise a
// palette learned by a NeuQuant network (sampling factor 30). With `withAlpha`, pixels whose
// alpha is below 128 take index 0 and palette entry 0 is kept for them.
Surface* QuantizeSurface(const Surface* source, int32_t withAlpha);
