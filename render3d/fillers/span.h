// The span filler, one template over (span kind, blend group, colour variant, bilinear, depth):
// every instantiation is one straight-line row and pixel loop with its features fixed at
// compile time. The affine kind gives the 240 fillers of banks 0 and 1, the perspective-correct
// kind the 240 of bank 2. Each blend group's translation units instantiate their 20
// (SPAN_GROUP_FILLERS in render3d/fillers/affine_<group>.cpp and persp_<group>.cpp);
// render3d/fillers/table.cpp collects them by render mode.
//
// A filler sets the triangle up, then fills each of its rows from the left to the right edge
// entry, both ends included, clipped to the viewport's columns. Depth, texel coordinates and
// colour are interpolated linearly in screen space from the row's left entry, with no
// correction to pixel centres; every value advances at every pixel, drawn or not.
//
// The perspective-correct kind interpolates u / z, v / z and the key 1 / z instead, and at
// every pixel recovers w = 2^29 / key and the 18.14 texel (u x w) >> 8. It steps the key in
// every filler, with or without the depth test, and never draws a pixel whose key is 0.
#pragma once

#include <cstdint>
#include <cstring>

#include "render3d/arith.h"
#include "render3d/fillers/fillers.h"
#include "render3d/fillers/pixel.h"
#include "render3d/render3d.h"
#include "render3d/setup.h"

// The values of a span at one pixel, and their per-pixel steps.
struct SpanValues {
  int32_t z, u, v;
  uint16_t colour[4];
};

// The steps of a row from its two entries: (right - left) / (xr - xl), truncated, 0 for a
// one-pixel row; colour channels are read as unsigned 16-bit values and the quotient kept in 16.
inline SpanValues SpanSteps(const ScanEdge& l, const ScanEdge& r) {
  SpanValues d{0, 0, 0, {0, 0, 0, 0}};
  int32_t n = WrapSub32(r.x, l.x);
  if (n == 0) return d;
  d.z = DivTrunc32(WrapSub32(r.depth, l.depth), n);
  d.u = DivTrunc32(WrapSub32(r.u, l.u), n);
  d.v = DivTrunc32(WrapSub32(r.v, l.v), n);
  for (int32_t k = 0; k < 4; k++)
    d.colour[k] = uint16_t(DivTrunc32(int32_t(r.colour[k]) - int32_t(l.colour[k]), n));
  return d;
}

// Advances the span by `count` pixels at once (wrapping as `count` single steps would).
template <bool Colour>
inline void AdvanceSpan(SpanValues& s, const SpanValues& d, int32_t count) {
  s.z = WrapAdd32(s.z, WrapMul32(count, d.z));
  s.u = WrapAdd32(s.u, WrapMul32(count, d.u));
  s.v = WrapAdd32(s.v, WrapMul32(count, d.v));
  if constexpr (Colour)
    for (int32_t k = 0; k < 4; k++)
      s.colour[k] = WrapAdd16(s.colour[k], WrapMul16(uint16_t(count), d.colour[k]));
}

// Bank 2's texel coordinate at a pixel: the low 32 bits of u x w, shifted arithmetically.
inline int32_t PerspTexelCoordinate(int32_t u, int32_t w) {
  return WrapMul32(u, w) >> kPerspProductShift;
}

// w = 2^29 / key, truncated toward zero, for the keys key0, key0 + step, ... (wrapping) of
// `count` pixels, count at most kPerspChunk (an odd count fills one entry more). A key of 0
// gives 0 (such pixels are never drawn), and INT32_MIN gives 0.
//
// Two lanes at a time in double precision, which is exact: both operands are integers below
// 2^53, so the correctly rounded quotient lies within |q| x 2^-53 < 1 / |key| of the true one,
// while a quotient that is not a whole number lies at least 1 / |key| from every whole number;
// truncating it gives the integer quotient. Dividing ahead of the pixel loop keeps the
// division off each pixel's chain of dependent loads, and a packed division costs less than
// two integer ones.
enum : int32_t { kPerspChunk = 32 };
static_assert(kPerspChunk % 2 == 0);
inline void PerspWs(int32_t key0, int32_t step, int32_t count, int32_t w[kPerspChunk]) {
  typedef int32_t Int2 __attribute__((vector_size(8)));
  typedef uint32_t Uint2 __attribute__((vector_size(8)));
  typedef double Double2 __attribute__((vector_size(16)));
  const Double2 numerator = {double(kPerspKeyOne), double(kPerspKeyOne)};
  Uint2 key = {uint32_t(key0), uint32_t(key0) + uint32_t(step)};
  const Uint2 step2 = {2 * uint32_t(step), 2 * uint32_t(step)};
  for (int32_t i = 0; i < count; i += 2, key += step2) {
    Int2 zero = key == 0;                    // -1 in a lane whose key is 0
    Int2 divisor = Int2(key - Uint2(zero));  // such a lane divides by 1 and gives 0 below
    Int2 q = __builtin_convertvector(numerator / __builtin_convertvector(divisor, Double2), Int2);
    q &= ~zero;
    memcpy(w + i, &q, sizeof q);
  }
}

template <int32_t Kind, int32_t Group, int32_t Colour, int32_t Bilinear, int32_t Depth>
inline void FillSpanRow(const SpanTexture& texture, const ScanEdge& l, const ScanEdge& r,
                        int32_t row) {
  constexpr bool kPersp = Kind == kSpanPerspCorrect;
  constexpr bool kColour = UsesSpanColour(Group, Colour);
  constexpr bool kStepDepth = Depth || kPersp;
  const RenderRect& vp = g_raster.viewportRect;
  int32_t last = r.x < vp.right - 1 ? r.x : vp.right - 1;
  SpanValues d = SpanSteps(l, r);
  SpanValues s{l.depth, l.u, l.v, {l.colour[0], l.colour[1], l.colour[2], l.colour[3]}};
  int32_t x = l.x;
  if (x < vp.left) {
    AdvanceSpan<kColour>(s, d, vp.left - x);
    x = vp.left;
  }
  int32_t p = g_raster.rasterWidth * row + x;
  uint8_t* pixel = g_raster.rasterPixels + size_t(p) * kRasterBytesPerPixel;
  int32_t* depth = g_raster.depthBuffer + p;
  while (x <= last) {
    // The affine kind runs the row in one go; the perspective-correct kind in chunks whose w
    // are divided out first.
    int32_t count = kPersp && last - x >= kPerspChunk ? kPerspChunk : last - x + 1;
    int32_t w[kPersp ? kPerspChunk : 1];
    if constexpr (kPersp) PerspWs(s.z, d.z, count, w);
    for (int32_t i = 0; i < count; i++, pixel += kRasterBytesPerPixel, depth++) {
      bool draw =
          kPersp ? s.z != 0 && (!Depth || *depth < s.z) : !Depth || (s.z != 0 && *depth < s.z);
      if (draw) {
        int32_t u = s.u, v = s.v;
        if constexpr (kPersp) {
          u = PerspTexelCoordinate(s.u, w[i]);
          v = PerspTexelCoordinate(s.v, w[i]);
        }
        Texel t = LightTexel<Colour>(FetchTexel<Bilinear>(texture, u, v), s.colour);
        CombinePixel<Group>(t, s.colour[3] >> 8, pixel);
        if constexpr (Depth) *depth = s.z;
      }
      if constexpr (kStepDepth) s.z = WrapAdd32(s.z, d.z);
      s.u = WrapAdd32(s.u, d.u);
      s.v = WrapAdd32(s.v, d.v);
      if constexpr (kColour)
        for (int32_t k = 0; k < 4; k++) s.colour[k] = WrapAdd16(s.colour[k], d.colour[k]);
    }
    x += count;
  }
}

template <int32_t Kind, int32_t Group, int32_t Colour, int32_t Bilinear, int32_t Depth>
void FillTriangle(const MeshTriangle* triangle) {
  TriangleSetupResult setup;
  const TriangleSetupScales& scales =
      Kind == kSpanPerspCorrect ? kPerspCorrectSetupScales : kAffineSetupScales;
  if (!SetupTriangleScaled(&setup, triangle, scales)->drawn) return;
  TextureEntry entry;
  SpanTexture texture = MakeSpanTexture(*GetTexture(&entry, setup.texIndex));
  const RenderRect& vp = g_raster.viewportRect;
  for (int32_t row = setup.firstRow; row <= setup.lastRow; row++) {
    const ScanEdge& l = g_raster.leftEdges[row];
    const ScanEdge& r = g_raster.rightEdges[row];
    // Rows no edge reached keep x = INT32_MAX on the left and fall out here.
    if (l.x >= vp.right || r.x < vp.left) continue;
    FillSpanRow<Kind, Group, Colour, Bilinear, Depth>(texture, l, r, row);
  }
}

// The 20 fillers of one blend group of one kind: 4 unlit and 16 lit, each bilinear or not,
// depth or not.
#define SPAN_FILLERS_OF_COLOUR(kind, group, colour)                           \
  template void FillTriangle<kind, group, colour, 0, 0>(const MeshTriangle*); \
  template void FillTriangle<kind, group, colour, 0, 1>(const MeshTriangle*); \
  template void FillTriangle<kind, group, colour, 1, 0>(const MeshTriangle*); \
  template void FillTriangle<kind, group, colour, 1, 1>(const MeshTriangle*);
#define SPAN_GROUP_FILLERS(kind, group)         \
  SPAN_FILLERS_OF_COLOUR(kind, group, kUnlit)   \
  SPAN_FILLERS_OF_COLOUR(kind, group, kLitTint) \
  SPAN_FILLERS_OF_COLOUR(kind, group, kLitAdd)  \
  SPAN_FILLERS_OF_COLOUR(kind, group, kLitSub)  \
  SPAN_FILLERS_OF_COLOUR(kind, group, kLitMul)
