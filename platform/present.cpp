/*
 * Clips a presented rectangle against both the frame and the window image, then turns frame rows
 * (24-bit or paletted) into blue-green-red bytes and those into opaque 32-bit words. A backend
 * calls ClipPresent for the span, FrameRowAt and FrameRowToBgr for each row, then BgrRowToXrgb
 * where its texture wants 32-bit pixels. The SSSE3 path is chosen by a CPU check made once per
 * process, and the plain loop finishes whatever it leaves.
 */
#include "platform/present.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VANTOR_PRESENT_SSSE3 1
#endif

bool ClipPresent(const PlatformFrame& f, const PlatformRect& rect, int dstX, int dstY, int imageW,
                 int imageH, PresentSpan* span) {
  // On every false return *span is left as it was.
  if (!f.pixels || (f.bytesPerPixel == 1 && !f.palette)) return false;
  // In 64 bits: a far-off destination plus the rectangle's size may pass the
  // 32-bit range.
  int64_t x0 = std::max({int64_t{0}, -int64_t{rect.x}, -int64_t{dstX}});
  // Example: rect.x -2, dstX 1, rect.w 10, frame width 6, imageW 20 gives x0 = max(0, 2, -1) = 2
  // and x1 = min(10, 8, 19) = 8. Frame columns 0..5 then go to image columns 3..8.
  int64_t x1 = std::min({int64_t{rect.w}, int64_t{f.width} - rect.x, int64_t{imageW} - dstX});
  int64_t y0 = std::max({int64_t{0}, -int64_t{rect.y}, -int64_t{dstY}});
  int64_t y1 = std::min({int64_t{rect.h}, int64_t{f.height} - rect.y, int64_t{imageH} - dstY});
  if (x0 >= x1 || y0 >= y1) return false;
  *span = {static_cast<int>(x0), static_cast<int>(x1), static_cast<int>(y0), static_cast<int>(y1)};
  return true;
}

void FrameRowToBgr(const PlatformFrame& f, const uint8_t* row, int n, uint8_t* out) {
  // Any size other than one byte is taken as blue-green-red already.
  if (f.bytesPerPixel != 1) {
    memcpy(out, row, static_cast<size_t>(n) * 3);
    return;
  }
  // Four bytes a pixel, each store's fourth byte rewritten by the next
  // pixel; the last pixel writes exactly three.
  int i = 0;
  // Each palette entry is four bytes, of which the first three become the pixel.
  for (; i + 1 < n; i++) memcpy(out + i * 3, f.palette + row[i] * 4, 4);
  if (i < n) memcpy(out + i * 3, f.palette + row[i] * 4, 3);
}

namespace {

// On a little-endian host the word read holds blue, green and red in its low three bytes; the
// fourth is the next pixel's blue, replaced by the opaque byte.
void BgrRowToXrgbPlain(const uint8_t* bgr, int n, uint32_t* out) {
  int i = 0;
  // Four-byte reads that stay inside the row: all but the last pixel.
  for (; i + 1 < n; i++) {
    uint32_t v;
    memcpy(&v, bgr + i * 3, 4);
    out[i] = v | 0xFF000000u;
  }
  // Built byte by byte, so nothing past the row's last byte is read; n of zero or less writes
  // nothing.
  if (i < n)
    out[i] =
        bgr[i * 3] | uint32_t(bgr[i * 3 + 1]) << 8 | uint32_t(bgr[i * 3 + 2]) << 16 | 0xFF000000u;
}

#ifdef VANTOR_PRESENT_SSSE3
// Sixteen pixels (48 bytes) a step: three loads, four byte shuffles.
__attribute__((target("ssse3"))) void BgrRowToXrgbSsse3(const uint8_t* bgr, int n, uint32_t* out) {
  // Each word takes three source bytes; the -1 index zeroes the fourth, which the OR with opaque
  // then sets.
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  // Each step reads 48 bytes, and i + 16 <= n keeps them inside the row.
  for (; i + 16 <= n; i += 16) {
    const uint8_t* p = bgr + i * 3;
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    __m128i q0 = a;
    // q1 starts at byte 12 (pixels 4..7), q2 at byte 24 and q3 at byte 36, each holding four
    // pixels in its first 12 bytes.
    __m128i q1 = _mm_alignr_epi8(b, a, 12);
    __m128i q2 = _mm_alignr_epi8(c, b, 8);
    __m128i q3 = _mm_srli_si128(c, 4);
    __m128i* o = reinterpret_cast<__m128i*>(out + i);
    _mm_storeu_si128(o, _mm_or_si128(_mm_shuffle_epi8(q0, spread), opaque));
    _mm_storeu_si128(o + 1, _mm_or_si128(_mm_shuffle_epi8(q1, spread), opaque));
    _mm_storeu_si128(o + 2, _mm_or_si128(_mm_shuffle_epi8(q2, spread), opaque));
    _mm_storeu_si128(o + 3, _mm_or_si128(_mm_shuffle_epi8(q3, spread), opaque));
  }
  // For n 37, two steps cover 32 pixels and this converts the last 5.
  BgrRowToXrgbPlain(bgr + i * 3, n - i, out + i);
}
#endif

}  // namespace

void BgrRowToXrgb(const uint8_t* bgr, int n, uint32_t* out) {
#ifdef VANTOR_PRESENT_SSSE3
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) return BgrRowToXrgbSsse3(bgr, n, out);
#endif
  BgrRowToXrgbPlain(bgr, n, out);
}
