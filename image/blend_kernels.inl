// The blend and copy loops, written once as templates over (mode, source type, target size,
// kind). Included by blend_loops_baseline.cpp and blend_loops_avx2.cpp, each of which compiles
// it for one instruction set; everything here has internal linkage so the two builds never mix.
// Include <cstddef>, <cstdint>, <cstring>, image/blend.h and image/blend_loops.h first: this
// file includes nothing, so no library code is compiled for the wider instruction set.
//
// Eight pixels at a time, each in a four-byte slot (blue, green, red, alpha). For the weighted
// rules each channel is taken into a 16-bit slot, so every product of the rules (at most
// 255 x 256) fits exactly as the rules are written: the results are the same bytes as the
// per-pixel rules give, in both builds. Sources without alpha at full opacity (weight 256) use
// byte operations directly. Rows are cut into runs of eight; the last one to seven pixels of a
// row run through the same code on padded copies.

// 32-byte vectors pass between these functions by value; they all have internal linkage and are
// inlined, so no call across the two builds ever depends on how such a vector is passed.
#pragma GCC diagnostic ignored "-Wpsabi"

// Everything that takes or returns a vector is inlined into its loop, so no such function is
// ever called across the two builds.
#define VANTOR_VECTOR_INLINE inline __attribute__((always_inline))

namespace {

typedef uint8_t V8x8 __attribute__((vector_size(8)));
typedef uint8_t V8x32 __attribute__((vector_size(32)));
typedef uint16_t V16x16 __attribute__((vector_size(32)));
typedef int16_t S16x16 __attribute__((vector_size(32)));
typedef uint32_t V32x8 __attribute__((vector_size(32)));
typedef int32_t S32x8 __attribute__((vector_size(32)));

// Eight pixels as four-byte slots: blue, green, red, alpha (0 for three-byte pixels).
typedef V8x32 Eight;

VANTOR_VECTOR_INLINE V16x16 Splat16(uint16_t v) { return V16x16{} + v; }

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
inline uint32_t Load24(const uint8_t* p) {
  return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}
inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}
inline uint32_t Expand555(uint16_t v) {
  return uint32_t(v & 31) << 3 | uint32_t((v >> 5) & 31) << 11 | uint32_t((v >> 10) & 31) << 19;
}

VANTOR_VECTOR_INLINE Eight LoadV32(const uint8_t* p) {
  Eight v;
  memcpy(&v, p, 32);
  return v;
}
// 24 bytes of three-byte pixels, read exactly (nothing past the eighth pixel), widened to
// four-byte slots whose fourth byte is 0; and back, writing exactly 24 bytes.
VANTOR_VECTOR_INLINE Eight Load24x8(const uint8_t* p) {
#if VANTOR_BLEND_AVX2
  // Bytes 0-15 in the low half and 8-23 in the high half, then spread within each half.
  __m256i v = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 1);
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 4,
                                          5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
  return (Eight)_mm256_shuffle_epi8(v, spread);
#else
  // Without a byte shuffle instruction, pixel by pixel is the quicker way.
  // Four-byte reads that stay inside the 24 bytes: the eighth pixel is read from byte 20 and
  // shifted down.
  uint32_t v[8];
  for (int32_t q = 0; q < 7; q++) v[q] = Load32(p + q * 3);
  v[7] = Load32(p + 20) >> 8;
  return (Eight)(V32x8{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]} & 0x00FFFFFFu);
#endif
}

VANTOR_VECTOR_INLINE void Store24x8(uint8_t* p, Eight e) {
#if VANTOR_BLEND_AVX2
  // Drop each fourth byte within each half, then close the gap between the halves.
  const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  __m256i v = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8((__m256i)e, squeeze),
                                          _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(v, 1));
#else
  // Four bytes per pixel, each store's fourth byte rewritten by the next pixel; the last pixel
  // writes exactly three.
  V32x8 v = (V32x8)e;
  for (int32_t q = 0; q < 7; q++) {
    uint32_t x = v[q];
    memcpy(p + q * 3, &x, 4);
  }
  p[21] = uint8_t(v[7]);
  p[22] = uint8_t(v[7] >> 8);
  p[23] = uint8_t(v[7] >> 16);
#endif
}

template <int32_t Dst>
VANTOR_VECTOR_INLINE Eight LoadTarget(const uint8_t* d) {
  if constexpr (Dst == 4)
    return LoadV32(d);
  else
    return Load24x8(d);
}

template <int32_t Dst>
VANTOR_VECTOR_INLINE void StoreTarget(uint8_t* d, Eight v) {
  if constexpr (Dst == 4)
    memcpy(d, &v, 32);
  else
    Store24x8(d, v);
}

// Eight source pixels as blue, green, red, alpha bytes, and which of them are skipped.
struct Fetched {
  Eight colour;
  Eight skip;  // all four bytes set for a pixel that leaves the destination as it is
};

// `at` is the first of the eight pixels (plain), or the start of the source row (stretched,
// where cols names each pixel's column). `paletteAlpha` is false for masked blits of 8-bit
// sources, whose alpha channel value is 0.
template <int32_t Src, bool Stretched>
VANTOR_VECTOR_INLINE Fetched Fetch(const uint8_t* at, const int32_t* cols, const uint8_t* palette,
                                   bool paletteAlpha) {
  Fetched f;
  f.skip = Eight{};
  if constexpr (Src == 4 && !Stretched) {
    f.colour = LoadV32(at);
  } else if constexpr (Src == 3 && !Stretched) {
    f.colour = Load24x8(at);
  } else if constexpr (Src == 1) {
    uint32_t v[8];
    int32_t idx[8];
    for (int32_t q = 0; q < 8; q++) {
      idx[q] = Stretched ? at[cols[q]] : at[q];
      v[q] = Load32(palette + idx[q] * 4) & (paletteAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu);
    }
    f.colour = (Eight)(V32x8{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
    S32x8 i = {idx[0], idx[1], idx[2], idx[3], idx[4], idx[5], idx[6], idx[7]};
    f.skip = (Eight)(i == 255);
  } else {
    uint32_t v[8];
    for (int32_t q = 0; q < 8; q++) {
      const uint8_t* p = Stretched ? at + ptrdiff_t(cols[q]) * Src : at + q * Src;
      v[q] = Src == 4 ? Load32(p) : Src == 3 ? Load24(p) : Expand555(Load16(p));
    }
    f.colour = (Eight)(V32x8{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
  }
  if constexpr (Src == 3) f.skip = (Eight)((V32x8)f.colour == (V32x8{} + 0x00FF00FFu));
  return f;
}

// What stays the same for the whole blit.
struct LoopContext {
  uint16_t k;            // opacity + 1
  int16_t maskBias;      // (progress AND 511) - 254
  const int32_t* table;  // modes 4-6
  const uint8_t* palette;
};

// The per-channel rule of each mode with the weight w of every slot (0-256). Slots hold one
// channel each; `AlphaSlots` says the odd slots are alpha channels (which modes 4-6 do not
// look up).
template <int32_t Mode, bool AlphaSlots>
VANTOR_VECTOR_INLINE V16x16 Mix(V16x16 s, V16x16 d, V16x16 w, const int32_t* table) {
  if constexpr (Mode == 1) {
    V16x16 t = d + ((s * w) >> 8);
#if VANTOR_BLEND_AVX2
    return (V16x16)_mm256_min_epu16((__m256i)t, (__m256i)Splat16(255));
#else
    V16x16 over = (V16x16)(t > Splat16(255));  // 256-510 become 255
    return (t & ~over) | (Splat16(255) & over);
#endif
  } else if constexpr (Mode == 2) {
#if VANTOR_BLEND_AVX2
    return (V16x16)_mm256_subs_epu16((__m256i)d, (__m256i)((s * w) >> 8));
#else
    V16x16 t = d - ((s * w) >> 8);
    return t & ((t >> 15) - 1);  // below zero (wrapped) becomes 0
#endif
  } else {
    V16x16 m;
    if constexpr (Mode == 0) {
      m = s;
    } else if constexpr (Mode == 3) {
      m = (s * d) >> 8;
    } else {
      // Looked up with the destination as the row.
#if VANTOR_BLEND_AVX2
      __m256i index = (__m256i)((d << 8) | s);
      const int* t = reinterpret_cast<const int*>(table);
      __m256i lo =
          _mm256_i32gather_epi32(t, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(index)), 4);
      __m256i hi =
          _mm256_i32gather_epi32(t, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(index, 1)), 4);
      m = (V16x16)_mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8);
      if constexpr (AlphaSlots) m &= (V16x16)(V32x8{} + 0xFFFFu);
#else
      uint16_t sv[16], dv[16], mv[16];
      memcpy(sv, &s, 32);
      memcpy(dv, &d, 32);
      for (int32_t q = 0; q < 16; q += 2) {
        mv[q] = uint16_t(table[dv[q] * 256 + sv[q]]);
        mv[q + 1] = AlphaSlots ? 0 : uint16_t(table[dv[q + 1] * 256 + sv[q + 1]]);
      }
      memcpy(&m, mv, 32);
#endif
    }
    // m x w + d x (256 - w) is at most 65280, so it equals (d << 8) + w x (m - d) taken
    // modulo 2^16: one product instead of two, the same bits.
    return ((d << 8) + w * (m - d)) >> 8;
  }
}

// At weight 256 modes 0-2 give the source, min(255, d + s) and max(0, d - s): byte operations.
template <int32_t Mode>
VANTOR_VECTOR_INLINE Eight FullWeightBytes(Eight s, Eight d) {
  if constexpr (Mode == 1) {
#if VANTOR_BLEND_AVX2
    return (Eight)_mm256_adds_epu8((__m256i)d, (__m256i)s);
#else
    Eight t = d + s;
    return t | (Eight)(t < d);  // a carry saturates to 255
#endif
  } else if constexpr (Mode == 2) {
#if VANTOR_BLEND_AVX2
    return (Eight)_mm256_subs_epu8((__m256i)d, (__m256i)s);
#else
    Eight t = d - s;
    return t & ~(Eight)(t > d);  // a borrow saturates to 0
#endif
  } else {
    return s;
  }
}

// Eight pixels: the weight of each, then the mode's rule. The pixels' bytes are split into
// 16-bit slots without moving them: the even bytes (blue, red) and the odd bytes (green,
// alpha) of each pixel, so every slot has room for the products and no bytes are shuffled.
template <int32_t Mode, int32_t Src, int32_t Dst, int32_t Kind>
VANTOR_VECTOR_INLINE Eight BlendPixels(const LoopContext& c, const Fetched& f, Eight d8,
                                       const uint8_t* mask) {
  V16x16 sEven = (V16x16)f.colour & Splat16(0xFF), sOdd = (V16x16)f.colour >> 8;
  V16x16 dEven = (V16x16)d8 & Splat16(0xFF), dOdd = (V16x16)d8 >> 8;
  V16x16 k = Splat16(c.k);  // per pixel, in both slots of the pixel
  if constexpr (Kind == KindMasked) {
    V8x8 bytes;
    memcpy(&bytes, mask, 8);
    V32x8 m = __builtin_convertvector(bytes, V32x8);
    S16x16 t = (S16x16)(m | m << 16) + c.maskBias;
    t &= ~(t >> 15);                     // below 0 becomes 0
    S16x16 over = t > (S16x16{} + 255);  // above 255 becomes 255
    t = (t & ~over) | ((S16x16{} + 255) & over);
    k = ((V16x16)t * k) >> 8;
  }
  V16x16 w;
  if constexpr (Src == 4) {
    // Each pixel's alpha byte into both of its slots, by shifts (no byte shuffle).
    V32x8 a32 = (V32x8)f.colour >> 24;
    V16x16 a = (V16x16)(a32 | a32 << 16);
    w = (a * k) >> 8;
  } else {
    w = k;
  }
  if constexpr (Src == 3 || Src == 1) w &= ~(V16x16)f.skip;
  V16x16 wOdd = w;
  if constexpr (Kind == KindPlain && Src == 4 && Dst == 4) {
    // A plain blit of an alpha picture keeps the destination's alpha byte.
    wOdd &= (V16x16)(V32x8{} + 0xFFFFu);
  }
  V16x16 rEven = Mix<Mode, false>(sEven, dEven, w, c.table);
  V16x16 rOdd = Mix<Mode, true>(sOdd, dOdd, wOdd, c.table);
  return (Eight)(rEven | rOdd << 8);
}

// Eight pixels of one blend loop.
template <int32_t Mode, int32_t Src, int32_t Dst, int32_t Kind, bool FullWeight>
VANTOR_VECTOR_INLINE void BlendEight(const LoopContext& c, const uint8_t* at, const int32_t* cols,
                                     const uint8_t* mask, uint8_t* dst) {
  Fetched f = Fetch<Src, Kind == KindStretched>(at, cols, c.palette, Kind != KindMasked);
  Eight d = LoadTarget<Dst>(dst);
  if constexpr (FullWeight) {
    Eight r = FullWeightBytes<Mode>(f.colour, d);
    StoreTarget<Dst>(dst, (r & ~f.skip) | (d & f.skip));
  } else {
    StoreTarget<Dst>(dst, BlendPixels<Mode, Src, Dst, Kind>(c, f, d, mask));
  }
}

template <int32_t Mode, int32_t Src, int32_t Dst, int32_t Kind, bool FullWeight>
void BlendRows(const LoopArgs& a, const LoopContext& c) {
  constexpr bool stretched = Kind == KindStretched, masked = Kind == KindMasked;
  const int32_t width = a.width, height = a.height;
  const int32_t* cols = a.cols;
  for (int32_t j = 0; j < height; j++) {
    const uint8_t* srcRow = a.src + (stretched ? ptrdiff_t(a.rows[j]) : ptrdiff_t(j)) * a.srcStride;
    uint8_t* dstRow = a.dst + ptrdiff_t(j) * a.dstStride;
    const uint8_t* maskRow = masked ? a.mask + ptrdiff_t(j) * a.maskStride : nullptr;
    int32_t i = 0;
    for (; i + 8 <= width; i += 8) {
      BlendEight<Mode, Src, Dst, Kind, FullWeight>(
          c, stretched ? srcRow : srcRow + ptrdiff_t(i) * Src, stretched ? cols + i : nullptr,
          masked ? maskRow + i : nullptr, dstRow + ptrdiff_t(i) * Dst);
    }
    if (i == width) continue;
    // The last one to seven pixels go through the same code on copies padded to eight, so no
    // byte beyond the rectangle is read or written.
    int32_t n = width - i;
    uint8_t srcTail[32] = {}, dstTail[32] = {}, maskTail[8] = {};
    int32_t colTail[8];
    if (stretched) {
      for (int32_t q = 0; q < 8; q++) colTail[q] = cols[i + (q < n ? q : 0)];
    } else {
      memcpy(srcTail, srcRow + ptrdiff_t(i) * Src, size_t(n) * Src);
    }
    if (masked) memcpy(maskTail, maskRow + i, size_t(n));
    memcpy(dstTail, dstRow + ptrdiff_t(i) * Dst, size_t(n) * Dst);
    BlendEight<Mode, Src, Dst, Kind, FullWeight>(c, stretched ? srcRow : srcTail, colTail, maskTail,
                                                 dstTail);
    memcpy(dstRow + ptrdiff_t(i) * Dst, dstTail, size_t(n) * Dst);
  }
}

template <int32_t Mode, int32_t Src, int32_t Dst, int32_t Kind>
void BlendLoopOf(const LoopArgs& a) {
  // Plain and stretched blits at opacity 0 draw nothing; masked ones run at weight 0, which
  // leaves every pixel as it was.
  if (Kind != KindMasked && a.opacity == 0) return;
  LoopContext c;
  c.k = uint16_t(a.opacity + 1);
  c.maskBias = int16_t((a.progress & 511) - 254);
  c.palette = a.palette;
  c.table = Mode == 4   ? g_blendTables.dodge
            : Mode == 5 ? g_blendTables.burn
            : Mode == 6 ? g_blendTables.curve
                        : nullptr;
  // Sources without alpha at full opacity mix at weight 256 in every pixel.
  if constexpr (Mode <= 2 && Src != 4 && Kind != KindMasked) {
    if (a.opacity == 255) return BlendRows<Mode, Src, Dst, Kind, true>(a, c);
  }
  BlendRows<Mode, Src, Dst, Kind, false>(a, c);
}

// ConvertBlit's copies: no weight and no mode.
template <int32_t Src, int32_t Dst>
void CopyLoopOf(const LoopArgs& a) {
  for (int32_t j = 0; j < a.height; j++) {
    const uint8_t* s = a.src + ptrdiff_t(j) * a.srcStride;
    uint8_t* d = a.dst + ptrdiff_t(j) * a.dstStride;
    if constexpr (Src == Dst) {
      memcpy(d, s, size_t(a.width) * Src);
      continue;
    }
    for (int32_t i = 0; i < a.width; i++, d += Dst) {
      uint32_t v;  // blue, green, red, alpha from the low byte
      if constexpr (Src == 4) {
        v = Load32(s + ptrdiff_t(i) * 4);
      } else if constexpr (Src == 3) {
        v = Load24(s + ptrdiff_t(i) * 3);
        if (v == 0x00FF00FFu) continue;  // magenta is not drawn
        v |= 0xFF000000u;
      } else if constexpr (Src == 2) {
        v = Expand555(Load16(s + ptrdiff_t(i) * 2));
      } else {
        if (s[i] == 255) continue;  // index 255 is not drawn
        v = Load32(a.palette + s[i] * 4);
      }
      d[0] = uint8_t(v);
      d[1] = uint8_t(v >> 8);
      d[2] = uint8_t(v >> 16);
      if constexpr (Dst == 4) d[3] = uint8_t(v >> 24);
    }
  }
}

template <int32_t Kind, int32_t Target, int32_t SrcIndex>
constexpr void FillModes(BlendLoopSet& set) {
  constexpr int32_t Src = SrcIndex + 1, Dst = Target == 0 ? 3 : 4;
  set.blend[Kind][Target][SrcIndex][0] = BlendLoopOf<0, Src, Dst, Kind>;
  set.blend[Kind][Target][SrcIndex][1] = BlendLoopOf<1, Src, Dst, Kind>;
  set.blend[Kind][Target][SrcIndex][2] = BlendLoopOf<2, Src, Dst, Kind>;
  set.blend[Kind][Target][SrcIndex][3] = BlendLoopOf<3, Src, Dst, Kind>;
  set.blend[Kind][Target][SrcIndex][4] = BlendLoopOf<4, Src, Dst, Kind>;
  set.blend[Kind][Target][SrcIndex][5] = BlendLoopOf<5, Src, Dst, Kind>;
  set.blend[Kind][Target][SrcIndex][6] = BlendLoopOf<6, Src, Dst, Kind>;
  set.copy[Target][SrcIndex] = CopyLoopOf<Src, Dst>;
}

template <int32_t Kind, int32_t Target>
constexpr void FillSources(BlendLoopSet& set) {
  FillModes<Kind, Target, 0>(set);
  FillModes<Kind, Target, 1>(set);
  FillModes<Kind, Target, 2>(set);
  FillModes<Kind, Target, 3>(set);
}

constexpr BlendLoopSet MakeBlendLoopSet(const char* name) {
  BlendLoopSet set{};
  FillSources<KindPlain, 0>(set);
  FillSources<KindPlain, 1>(set);
  FillSources<KindStretched, 0>(set);
  FillSources<KindStretched, 1>(set);
  FillSources<KindMasked, 0>(set);
  FillSources<KindMasked, 1>(set);
  set.name = name;
  return set;
}

}  // namespace
