// The per-pixel steps every span filler is made of, each fixed at compile time: the texel fetch
// (nearest or bilinear), the lit colour op, and the combine with the target pixel of each of
// the twelve blend groups. A filler is one choice of each; the span walk around them is the
// bank's (render3d/fillers/affine.h).
//
// Channels are blue, green, red, alpha, each 0-255 after the fetch and after the lit op, so
// every intermediate of the formulas below fits in 16 bits except LitTint's product.
#pragma once

#include <cstdint>

#include "image/blend.h"
#include "render3d/render_mode.h"
#include "render3d/texture.h"

struct Texel {
  uint32_t c[4];  // blue, green, red, alpha
};

inline Texel UnpackTexel(uint32_t word) {
  return Texel{{word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF, word >> 24}};
}

// The texture of the triangle being drawn, as the fetch needs it.
struct SpanTexture {
  const uint32_t* texels;
  int32_t rowMask;
  int32_t columnMask;
  int32_t log2Width;
};

inline SpanTexture MakeSpanTexture(const TextureEntry& e) {
  return SpanTexture{e.texels, e.rowMask, e.columnMask, e.log2Width};
}

// A texel's four bytes in four 16-bit lanes of one word (blue in the lowest).
inline uint64_t WidenTexel(uint32_t texel) {
  uint64_t x = texel;
  x = (x | x << 16) & 0x0000FFFF0000FFFFull;
  return (x | x << 8) & 0x00FF00FF00FF00FFull;
}

// (a x (256 - f) + b x f) >> 8 in each lane at once: every lane stays within 65,280, so no lane
// carries into the next and the shift's spill is masked off.
inline uint64_t LerpChannels(uint64_t a, uint64_t b, uint64_t f) {
  return ((a * (256 - f) + b * f) >> 8) & 0x00FF00FF00FF00FFull;
}

// u and v are 18.14 texel coordinates; the texture repeats in both directions.
template <int32_t Bilinear>
inline Texel FetchTexel(const SpanTexture& t, int32_t u, int32_t v) {
  int32_t column = (u >> 14) & t.columnMask, row = (v >> 14) & t.rowMask;
  if constexpr (!Bilinear) {
    return UnpackTexel(t.texels[(row << t.log2Width) + column]);
  } else {
    uint64_t fu = uint64_t(u >> 6) & 255, fv = uint64_t(v >> 6) & 255;
    int32_t column1 = (column + 1) & t.columnMask, row1 = (row + 1) & t.rowMask;
    const uint32_t* upper = t.texels + (row << t.log2Width);
    const uint32_t* lower = t.texels + (row1 << t.log2Width);
    uint64_t top = LerpChannels(WidenTexel(upper[column]), WidenTexel(upper[column1]), fu);
    uint64_t bottom = LerpChannels(WidenTexel(lower[column]), WidenTexel(lower[column1]), fu);
    uint64_t mixed = LerpChannels(top, bottom, fv);
    return Texel{{uint32_t(mixed & 0xFF), uint32_t(mixed >> 16) & 0xFF,
                  uint32_t(mixed >> 32) & 0xFF, uint32_t(mixed >> 48) & 0xFF}};
  }
}

// The lit op on blue, green and red with the integer parts of the span colour's channels;
// alpha passes unchanged. kUnlit leaves the texel as it is.
template <int32_t Colour>
inline Texel LightTexel(Texel t, const uint16_t colour[4]) {
  if constexpr (Colour != kUnlit) {
    for (int32_t k = 0; k < 3; k++) {
      uint32_t c = colour[k] >> 8, s = t.c[k];
      if constexpr (Colour == kLitTint) {
        // 255 x 383 needs more than 16 bits; the result saturates at 255.
        uint32_t tinted = (s * (c + 128)) >> 8;
        t.c[k] = tinted > 255 ? 255 : tinted;
      } else if constexpr (Colour == kLitAdd) {
        t.c[k] = s + c > 255 ? 255 : s + c;
      } else if constexpr (Colour == kLitSub) {
        t.c[k] = s > c ? s - c : 0;
      } else {
        t.c[k] = (s * c) >> 8;
      }
    }
  }
  return t;
}

// One channel of the plain groups 0-5: source s over destination d.
template <int32_t Group>
inline uint32_t CombinePlain(uint32_t s, uint32_t d) {
  if constexpr (Group == kGroupReplace) {
    return s;
  } else if constexpr (Group == kGroupAdd) {
    return s + d > 255 ? 255 : s + d;
  } else if constexpr (Group == kGroupSubtract) {
    return d > s ? d - s : 0;
  } else if constexpr (Group == kGroupMultiply) {
    return (s * d) >> 8;
  } else if constexpr (Group == kGroupDodge) {
    return uint32_t(g_dodgeTable[s * 256 + d]);
  } else {
    return uint32_t(g_burnTable[s * 256 + d]);
  }
}

// The alpha weight of groups 6-11: vertex alpha times (texel alpha + 1), over 256.
inline uint32_t AlphaWeight(uint32_t vertexAlpha, uint32_t texelAlpha) {
  return (vertexAlpha * (texelAlpha + 1)) >> 8;
}

// One channel of the alpha groups 6-11 with weight a.
template <int32_t Group>
inline uint32_t CombineWeighted(uint32_t s, uint32_t d, uint32_t a) {
  if constexpr (Group == kGroupAlphaBlend) {
    return (s * a + d * (256 - a)) >> 8;
  } else if constexpr (Group == kGroupAlphaAdd) {
    uint32_t sum = d + ((s * a) >> 8);
    return sum > 255 ? 255 : sum;
  } else if constexpr (Group == kGroupAlphaSubtract) {
    uint32_t taken = (s * a) >> 8;
    return d > taken ? d - taken : 0;
  } else {
    uint32_t toned = Group == kGroupAlphaMultiply ? (s * d) >> 8
                     : Group == kGroupAlphaDodge  ? uint32_t(g_dodgeTable[s * 256 + d])
                                                  : uint32_t(g_burnTable[s * 256 + d]);
    return (toned * a + d * (256 - a)) >> 8;
  }
}

// The group's combine of the lit texel s into the target pixel's blue, green and red bytes.
// `vertexAlpha` is the integer part of the span colour's alpha (read by groups 6-11 only).
template <int32_t Group>
inline void CombinePixel(const Texel& s, uint32_t vertexAlpha, uint8_t* pixel) {
  if constexpr (Group < kGroupAlphaBlend) {
    for (int32_t k = 0; k < 3; k++) pixel[k] = uint8_t(CombinePlain<Group>(s.c[k], pixel[k]));
  } else {
    uint32_t a = AlphaWeight(vertexAlpha, s.c[3]);
    for (int32_t k = 0; k < 3; k++) pixel[k] = uint8_t(CombineWeighted<Group>(s.c[k], pixel[k], a));
  }
}

// Whether a filler of the group and colour variant reads the span colour at all.
constexpr bool UsesSpanColour(int32_t group, int32_t colour) {
  return colour != kUnlit || group >= kGroupAlphaBlend;
}
