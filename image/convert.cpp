/*
 * Builds every whole-picture conversion from two paths. The first makes a zero-filled Surface of
 * the target type and has ConvertBlit copy the source onto it. The second, for 8-bit targets, goes
 * through a 32-bit intermediate into QuantizeSurface. The named conversions fix a source and
 * target type for one of these paths. g_surfaceConvertTable lays them out as [target][source],
 * with a clone on the diagonal and a refusal in row and column 0, and ConvertSurface range-checks
 * both types before indexing it. The two Merge builders fill a 32-bit Surface directly from
 * separate colour and alpha bytes.
 */
#include "image/convert.h"

#include <cstring>

#include "image/blit.h"

namespace {

// Sets the wrong-argument word 2 and yields null, so a caller can refuse in one statement.
Surface* Refuse() {
  g_imageError = 2;
  return nullptr;
}

// The type number is also the bytes per pixel. A 10 x 4 Bgr24 Surface gives 3 x 10 x 4 = 120
// bytes. The product is taken in size_t.
size_t PixelBytes(const Surface* s) { return size_t(s->type) * size_t(s->width) * s->height; }

// A zero-filled Surface of the target type with the source copied on by ConvertBlit, so pixels
// the copy skips (magenta, index 255) stay zero bytes.
Surface* ConvertByCopy(const Surface* source, int32_t sourceType, int32_t targetType) {
  // This type check is what gives error 2 for a source of the wrong type. A null from
  // CreateSurface is passed up with whatever error word CreateSurface left.
  if (!source || source->type != sourceType) return Refuse();
  Surface* out = CreateSurface(targetType, source->width, source->height);
  if (!out) return nullptr;
  memset(out->pixels, 0, PixelBytes(out));
  // (width / 2, height / 2) is the centre pixel as ConvertBlit places it, so the source's top-left
  // lands on out's top-left and covers it exactly. For width 5 the centre is 2 and the left edge
  // is 2 - 2 = 0; for width 4 the centre is again 2, giving left 0.
  ConvertBlit(out, source, source->width / 2, out->height / 2);
  return out;
}

// Through a 32-bit picture and the quantizer (no transparency).
Surface* ConvertByQuantizing(const Surface* source, int32_t sourceType) {
  // The copy turns magenta and index 255 into zero bytes, alpha included. QuantizeSurface with 0
  // does not use alpha, so those pixels are quantized by their zero colour.
  Surface* full = ConvertByCopy(source, sourceType, Bgra32);
  if (!full) return nullptr;
  Surface* out = QuantizeSurface(full, 0);
  // The intermediate is freed whether or not quantizing succeeded.
  FreeSurface(full);
  return out;
}

// Diagonal cell: source and target types agree, so a plain copy is enough. A null source is
// refused with error 2 first.
Surface* CloneCell(const Surface* source) {
  if (!source) return Refuse();
  return CloneSurface(source);
}

Surface* ConvertUnsupported(const Surface*) { return Refuse(); }

}  // namespace

Surface* ConvertRgb555ToIndexed(const Surface* s) { return ConvertByQuantizing(s, Rgb555); }
Surface* ConvertRgb24ToIndexed(const Surface* s) { return ConvertByQuantizing(s, Bgr24); }
// Bgra32 to Indexed8 goes straight to the quantizer with alpha on, without a copy.
Surface* QuantizeSurfaceWithAlpha(const Surface* s) { return QuantizeSurface(s, 1); }
Surface* ConvertIndexedToRgb555(const Surface* s) { return ConvertByCopy(s, Indexed8, Rgb555); }
Surface* ConvertRgb24ToRgb555(const Surface* s) { return ConvertByCopy(s, Bgr24, Rgb555); }
Surface* ConvertBgra32ToRgb555(const Surface* s) { return ConvertByCopy(s, Bgra32, Rgb555); }
Surface* ConvertIndexedToRgb24(const Surface* s) { return ConvertByCopy(s, Indexed8, Bgr24); }
Surface* ConvertRgb555ToRgb24(const Surface* s) { return ConvertByCopy(s, Rgb555, Bgr24); }
Surface* ConvertBgra32ToRgb24(const Surface* s) { return ConvertByCopy(s, Bgra32, Bgr24); }
Surface* ConvertIndexedToBgra32(const Surface* s) { return ConvertByCopy(s, Indexed8, Bgra32); }
Surface* ConvertRgb555ToBgra32(const Surface* s) { return ConvertByCopy(s, Rgb555, Bgra32); }
Surface* ConvertRgb24ToBgra32(const Surface* s) { return ConvertByCopy(s, Bgr24, Bgra32); }

// Each row is one target type and each column one source type, in SurfaceType order 0-4.
const SurfaceConversion g_surfaceConvertTable[5][5] = {
    // target 0: no such type
    {ConvertUnsupported, ConvertUnsupported, ConvertUnsupported, ConvertUnsupported,
     ConvertUnsupported},
    // target Indexed8, from: -, Indexed8, Rgb555, Bgr24, Bgra32
    {ConvertUnsupported, CloneCell, ConvertRgb555ToIndexed, ConvertRgb24ToIndexed,
     QuantizeSurfaceWithAlpha},
    // target Rgb555
    {ConvertUnsupported, ConvertIndexedToRgb555, CloneCell, ConvertRgb24ToRgb555,
     ConvertBgra32ToRgb555},
    // target Bgr24
    {ConvertUnsupported, ConvertIndexedToRgb24, ConvertRgb555ToRgb24, CloneCell,
     ConvertBgra32ToRgb24},
    // target Bgra32
    {ConvertUnsupported, ConvertIndexedToBgra32, ConvertRgb555ToBgra32, ConvertRgb24ToBgra32,
     CloneCell},
};

Surface* ConvertSurface(const Surface* source, int32_t targetType) {
  // Both indices are type words of records that may be damaged or containers.
  if (!source || source->type < 1 || source->type > 4 || targetType < 1 || targetType > 4)
    return Refuse();
  // Converting an Rgb555 Surface to Bgr24 calls g_surfaceConvertTable[3][2], which is
  // ConvertRgb555ToRgb24.
  return g_surfaceConvertTable[targetType][source->type](source);
}

Surface* MergeRgbAlpha(const uint8_t* colour, const uint8_t* alpha, int32_t width, int32_t height) {
  if (!colour || !alpha) return Refuse();
  Surface* out = CreateSurface(Bgra32, width, height);
  if (!out) return nullptr;
  // The pixel count is taken in size_t so that large pictures do not wrap it. Colour bytes are
  // read three per pixel into the first three bytes of each four-byte pixel.
  size_t count = size_t(width) * size_t(height);
  uint8_t* d = out->pixels;
  for (size_t i = 0; i < count; i++, d += 4) {
    d[0] = colour[i * 3];
    d[1] = colour[i * 3 + 1];
    d[2] = colour[i * 3 + 2];
    d[3] = alpha[i];
  }
  return out;
}

Surface* MergeIndexedAlpha(const uint8_t* indices, const uint8_t* palette, const uint8_t* alpha,
                           int32_t width, int32_t height) {
  if (!indices || !palette || !alpha) return Refuse();
  Surface* out = CreateSurface(Bgra32, width, height);
  if (!out) return nullptr;
  size_t count = size_t(width) * size_t(height);
  uint8_t* d = out->pixels;
  for (size_t i = 0; i < count; i++, d += 4) {
    // Each index picks a four-byte palette entry. Only its first three bytes are taken, and the
    // alpha comes from the separate alpha bytes.
    const uint8_t* entry = palette + indices[i] * 4;
    d[0] = entry[0];
    d[1] = entry[1];
    d[2] = entry[2];
    d[3] = alpha[i];
  }
  return out;
}
