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

// w = 2^29 / key, truncated, for a key that is not 0 (INT32_MIN gives 0).
inline int32_t PerspW(int32_t key) { return DivTrunc32(kPerspKeyOne, key); }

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
  for (; x <= last; x++, pixel += kRasterBytesPerPixel, depth++) {
    bool draw =
        kPersp ? s.z != 0 && (!Depth || *depth < s.z) : !Depth || (s.z != 0 && *depth < s.z);
    if (draw) {
      int32_t u = s.u, v = s.v;
      if constexpr (kPersp) {
        int32_t w = PerspW(s.z);
        u = PerspTexelCoordinate(s.u, w);
        v = PerspTexelCoordinate(s.v, w);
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
