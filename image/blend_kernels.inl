// ENGINEERS: read /work/main/ENGINEERS.md first.
//
// The blend and copy loops, written once as templates over (mode, source type, target size,
// kind). Included by blend_loops_baseline.cpp and blend_loops_avx2.cpp, each of which compiles
// it for one instruction set; everything here has internal linkage so the two builds never mix.
// Include <cstddef>, <cstdint>, <cstring>, image/blend.h and image/blend_loops.h first: this
// file includes nothing, so no library code is compiled for the wider instruction set.
//
// Four pixels at a time: each channel widens to a 16-bit slot (blue, green, red, alpha per
// pixel), so every product of the blend rules (at most 255 x 256) fits its slot exactly as the
// rules are written, and the results are the same bytes as the per-pixel rules give.

// 32-byte vectors pass between these functions by value; they all have internal linkage and are
// inlined, so no call across the two builds ever depends on how such a vector is passed.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

typedef uint8_t V8x4 __attribute__((vector_size(4)));
typedef uint8_t V8x16 __attribute__((vector_size(16)));
typedef uint16_t V16x16 __attribute__((vector_size(32)));
typedef int16_t S16x16 __attribute__((vector_size(32)));
typedef uint32_t V32x4 __attribute__((vector_size(16)));
typedef int32_t S32x4 __attribute__((vector_size(16)));
typedef int64_t S64x4 __attribute__((vector_size(32)));

inline V16x16 Splat16(uint16_t v) { return V16x16{} + v; }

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

// Three-byte pixels to four-byte slots (the fourth byte 0) and back.
inline V8x16 Expand24(V8x16 v) {
  return __builtin_shufflevector(v, V8x16{}, 0, 1, 2, 16, 3, 4, 5, 16, 6, 7, 8, 16, 9, 10, 11, 16);
}
inline V8x16 Pack24(V8x16 v) {
  return __builtin_shufflevector(v, v, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15);
}

// A per-pixel 32-bit mask (all ones or zero) widened to the pixel's four 16-bit slots.
inline V16x16 PixelMask16(S32x4 m) { return (V16x16) __builtin_convertvector(m, S64x4); }

// Four source pixels as blue, green, red, alpha bytes, and which of them are skipped.
struct Fetched {
  V8x16 colour;
  S32x4 skip;  // all ones for a pixel that leaves the destination as it is
};

// `at` is the first of the four pixels (plain), or the start of the source row (stretched, where
// cols names each pixel's column). `paletteAlpha` is false for masked blits of 8-bit sources,
// whose alpha channel value is 0.
template <int32_t Src, bool Stretched>
inline Fetched Fetch(const uint8_t* at, const int32_t* cols, const uint8_t* palette,
                     bool paletteAlpha) {
  Fetched f;
  if constexpr (Src == 4) {
    if constexpr (Stretched) {
      V32x4 v = {Load32(at + ptrdiff_t(cols[0]) * 4), Load32(at + ptrdiff_t(cols[1]) * 4),
                 Load32(at + ptrdiff_t(cols[2]) * 4), Load32(at + ptrdiff_t(cols[3]) * 4)};
      f.colour = (V8x16)v;
    } else {
      memcpy(&f.colour, at, 16);
    }
    f.skip = S32x4{};
  } else if constexpr (Src == 3) {
    if constexpr (Stretched) {
      V32x4 v = {Load24(at + ptrdiff_t(cols[0]) * 3), Load24(at + ptrdiff_t(cols[1]) * 3),
                 Load24(at + ptrdiff_t(cols[2]) * 3), Load24(at + ptrdiff_t(cols[3]) * 3)};
      f.colour = (V8x16)v;
    } else {
      V8x16 raw = {};
      memcpy(&raw, at, 12);
      f.colour = Expand24(raw);
    }
    f.skip = (S32x4)((V32x4)f.colour == (V32x4{} + 0x00FF00FFu));
  } else if constexpr (Src == 2) {
    uint16_t p[4];
    for (int32_t q = 0; q < 4; q++)
      p[q] = Load16(Stretched ? at + ptrdiff_t(cols[q]) * 2 : at + q * 2);
    V32x4 v = {Expand555(p[0]), Expand555(p[1]), Expand555(p[2]), Expand555(p[3])};
    f.colour = (V8x16)v;
    f.skip = S32x4{};
  } else {
    uint8_t idx[4];
    for (int32_t q = 0; q < 4; q++) idx[q] = Stretched ? at[cols[q]] : at[q];
    V32x4 v = {Load32(palette + idx[0] * 4), Load32(palette + idx[1] * 4),
               Load32(palette + idx[2] * 4), Load32(palette + idx[3] * 4)};
    if (!paletteAlpha) v &= 0x00FFFFFFu;
    f.colour = (V8x16)v;
    S32x4 i32 = {idx[0], idx[1], idx[2], idx[3]};
    f.skip = i32 == 255;
  }
  return f;
}

// What stays the same for the whole blit.
struct LoopContext {
  uint16_t k;            // opacity + 1
  int16_t maskBias;      // (progress AND 511) - 254
  const int32_t* table;  // modes 4-6
  const uint8_t* palette;
};

template <int32_t Dst>
inline V8x16 LoadTarget(const uint8_t* d) {
  if constexpr (Dst == 4) {
    V8x16 v;
    memcpy(&v, d, 16);
    return v;
  } else {
    V8x16 raw = {};
    memcpy(&raw, d, 12);
    return Expand24(raw);
  }
}

template <int32_t Dst>
inline void StoreTarget(uint8_t* d, V8x16 v) {
  if constexpr (Dst == 4) {
    memcpy(d, &v, 16);
  } else {
    V8x16 packed = Pack24(v);
    memcpy(d, &packed, 12);
  }
}

// The per-channel rule of each mode with the weight w of every slot (0-256).
template <int32_t Mode>
inline V16x16 Mix(V16x16 s, V16x16 d, V16x16 w, const int32_t* table) {
  if constexpr (Mode == 1) {
    V16x16 t = d + ((s * w) >> 8);
    return t | (V16x16{} - (t >> 8));  // 256-510 become all ones, stored as 255
  } else if constexpr (Mode == 2) {
    V16x16 t = d - ((s * w) >> 8);
    return t & ((t >> 15) - 1);  // below zero (wrapped) becomes 0
  } else {
    V16x16 m;
    if constexpr (Mode == 0) {
      m = s;
    } else if constexpr (Mode == 3) {
      m = (s * d) >> 8;
    } else {
      // Blue, green and red are looked up with the destination as the row; alpha is not.
      uint16_t sv[16], dv[16], mv[16];
      memcpy(sv, &s, 32);
      memcpy(dv, &d, 32);
      for (int32_t q = 0; q < 16; q += 4) {
        mv[q] = uint16_t(table[dv[q] * 256 + sv[q]]);
        mv[q + 1] = uint16_t(table[dv[q + 1] * 256 + sv[q + 1]]);
        mv[q + 2] = uint16_t(table[dv[q + 2] * 256 + sv[q + 2]]);
        mv[q + 3] = 0;
      }
      memcpy(&m, mv, 32);
    }
    return (m * w + d * (Splat16(256) - w)) >> 8;
  }
}

// Four pixels of one blend loop.
template <int32_t Mode, int32_t Src, int32_t Dst, int32_t Kind, bool FullCopy>
inline void BlendFour(const LoopContext& c, const uint8_t* at, const int32_t* cols,
                      const uint8_t* mask, uint8_t* dst) {
  Fetched f = Fetch<Src, Kind == KindStretched>(at, cols, c.palette, Kind != KindMasked);
  V8x16 d8 = LoadTarget<Dst>(dst);
  if constexpr (FullCopy) {
    // Mode 0 at full weight is the source itself: choose bytes, no arithmetic.
    V8x16 keep = (V8x16)f.skip;
    StoreTarget<Dst>(dst, (f.colour & ~keep) | (d8 & keep));
    return;
  } else {
    V16x16 s = __builtin_convertvector(f.colour, V16x16);
    V16x16 d = __builtin_convertvector(d8, V16x16);
    V16x16 w;
    V16x16 k = Splat16(c.k);
    if constexpr (Kind == KindMasked) {
      V8x4 m4;
      memcpy(&m4, mask, 4);
      V8x16 mb = __builtin_shufflevector(m4, m4, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
      S16x16 t = __builtin_convertvector(mb, S16x16) + c.maskBias;
      t &= ~(t >> 15);                     // below 0 becomes 0
      S16x16 over = t > (S16x16{} + 255);  // above 255 becomes 255
      t = (t & ~over) | ((S16x16{} + 255) & over);
      k = ((V16x16)t * k) >> 8;
    }
    if constexpr (Src == 4) {
      V16x16 a =
          __builtin_shufflevector(s, s, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
      w = (a * k) >> 8;
    } else {
      w = k;
    }
    if constexpr (Src == 3 || Src == 1) w &= ~PixelMask16(f.skip);
    if constexpr (Kind == KindPlain && Src == 4 && Dst == 4) {
      // A plain blit of an alpha picture keeps the destination's alpha byte.
      w &= V16x16{0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0,
                  0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0};
    }
    V16x16 r = Mix<Mode>(s, d, w, c.table);
    StoreTarget<Dst>(dst, __builtin_convertvector(r, V8x16));
  }
}

template <int32_t Mode, int32_t Src, int32_t Dst, int32_t Kind, bool FullCopy>
void BlendRows(const LoopArgs& a, const LoopContext& c) {
  const bool stretched = Kind == KindStretched;
  for (int32_t j = 0; j < a.height; j++) {
    const uint8_t* srcRow = a.src + (stretched ? ptrdiff_t(a.rows[j]) : ptrdiff_t(j)) * a.srcStride;
    uint8_t* dstRow = a.dst + ptrdiff_t(j) * a.dstStride;
    const uint8_t* maskRow = Kind == KindMasked ? a.mask + ptrdiff_t(j) * a.maskStride : nullptr;
    int32_t i = 0;
    for (; i + 4 <= a.width; i += 4) {
      BlendFour<Mode, Src, Dst, Kind, FullCopy>(
          c, stretched ? srcRow : srcRow + ptrdiff_t(i) * Src, stretched ? a.cols + i : nullptr,
          Kind == KindMasked ? maskRow + i : nullptr, dstRow + ptrdiff_t(i) * Dst);
    }
    if (i == a.width) continue;
    // The last one to three pixels go through the same code on copies padded to four, so no
    // byte beyond the rectangle is read or written.
    int32_t n = a.width - i;
    uint8_t srcTail[16] = {}, dstTail[16] = {}, maskTail[4] = {};
    int32_t colTail[4];
    if (stretched) {
      for (int32_t q = 0; q < 4; q++) colTail[q] = a.cols[i + (q < n ? q : 0)];
    } else {
      memcpy(srcTail, srcRow + ptrdiff_t(i) * Src, size_t(n) * Src);
    }
    if (Kind == KindMasked) memcpy(maskTail, maskRow + i, size_t(n));
    memcpy(dstTail, dstRow + ptrdiff_t(i) * Dst, size_t(n) * Dst);
    BlendFour<Mode, Src, Dst, Kind, FullCopy>(c, stretched ? srcRow : srcTail, colTail, maskTail,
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
  if constexpr (Mode == 0 && Src != 4 && Kind != KindMasked) {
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
