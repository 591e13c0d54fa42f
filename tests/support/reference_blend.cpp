/*
 * Computes blits one destination pixel at a time, as a check on the library's blitter. Each blit
 * walks the whole destination and maps every pixel back to a source pixel, with the source centred
 * on (x, y); pixels that fall outside the source are skipped. ReferenceBlendPixel decodes the
 * source pixel with FetchReference and drops colour-keyed pixels. It then derives a weight from
 * opacity, source alpha or the mask, and mixes each destination channel with MixChannel.
 * ReferenceConvertBlit copies decoded colours instead of mixing. A Surface's type is also its
 * bytes per pixel, and 8-bit surfaces carry their palette just before their pixels.
 */
#include "tests/support/reference_blend.h"

#include "image/blend.h"

namespace {

struct SourcePixel {
  int32_t b, g, r;
  int32_t alphaValue;  // the value the alpha channel mixes with
  int32_t alpha;       // a 32-bit source's alpha, for the weight
  bool skip;
};

SourcePixel FetchReference(int32_t srcType, const uint8_t* p, const uint8_t* palette, bool masked) {
  // These defaults (alphaValue 0, weight alpha 255, not skipped) are overwritten in full by every
  // branch.
  SourcePixel s{0, 0, 0, 0, 255, false};
  if (srcType == 4) {
    s = {p[0], p[1], p[2], p[3], p[3], false};
  } else if (srcType == 3) {
    // The 24-bit colour key is bytes 255, 0, 255.
    s = {p[0], p[1], p[2], 0, 255, p[0] == 255 && p[1] == 0 && p[2] == 255};
  } else if (srcType == 2) {
    int32_t v = p[0] | p[1] << 8;
    // 16-bit pixels are little-endian 5-5-5 with blue lowest, and each field is shifted up 3, so
    // 0x7FFF gives 248 in every channel.
    s = {(v & 31) << 3, ((v >> 5) & 31) << 3, ((v >> 10) & 31) << 3, 0, 255, false};
  } else {
    const uint8_t* e = palette + p[0] * 4;
    // Palette index 255 is the key. A masked blit mixes 0 into the alpha channel in place of the
    // palette's fourth byte.
    s = {e[0], e[1], e[2], masked ? 0 : e[3], 255, p[0] == 255};
  }
  return s;
}

int32_t MixChannel(int32_t mode, int32_t s, int32_t d, int32_t w, bool alphaChannel) {
  switch (mode) {
    case 1: {
      // Additive mode adds the weighted source and clamps: s 200, w 256 and d 100 give 255.
      int32_t v = d + ((s * w) >> 8);
      return v > 255 ? 255 : v;
    }
    case 2: {
      int32_t v = d - ((s * w) >> 8);
      return v < 0 ? 0 : v;
    }
    default: {
      // Every other mode, 0 included, aims at the source itself, which makes a plain crossfade.
      // Modes 3-6 swap in a product or a tone-table value indexed destination first, and aim the
      // alpha channel at 0 in modes 4-6.
      int32_t m = s;
      if (mode == 3) m = (s * d) >> 8;
      if (mode == 4) m = alphaChannel ? 0 : g_dodgeTable[d * 256 + s];
      if (mode == 5) m = alphaChannel ? 0 : g_burnTable[d * 256 + s];
      if (mode == 6) m = alphaChannel ? 0 : g_curveTable[d * 256 + s];
      // w 256 gives m exactly; w 128, m 200 and d 100 give 150.
      return (m * w + d * (256 - w)) >> 8;
    }
  }
}

// Only 8-bit surfaces have a palette: 1024 bytes (256 entries of 4) right before pixel 0.
const uint8_t* PaletteOf(const Surface* s) { return s->type == 1 ? s->pixels - 1024 : nullptr; }

const uint8_t* SourceAt(const Surface* s, int32_t x, int32_t y) {
  return s->pixels + (int64_t(y) * s->width + x) * s->type;
}

uint8_t* DestAt(Surface* d, int32_t x, int32_t y) {
  return d->pixels + (int64_t(y) * d->width + x) * d->type;
}

// Widths 4 and 5 both put the left edge at x - 2, so an odd width puts its extra column to the
// right.
int32_t FloorHalf(int32_t v) { return v / 2; }  // truncated toward zero, as the placement is

}  // namespace

void ReferenceBlendPixel(int32_t mode, int32_t srcType, const uint8_t* srcPixel,
                         const uint8_t* palette, int32_t opacity, bool masked, uint8_t maskByte,
                         int32_t progress, uint8_t* dst, int32_t dstBytes, bool keepAlpha) {
  SourcePixel s = FetchReference(srcType, srcPixel, palette, masked);
  if (s.skip) return;
  int32_t w;
  if (masked) {
    // The mask byte is shifted by progress modulo 512, less 254, then clamped to 0-255. Mask 100
    // with progress 254 stays 100, and with progress 0 it gives 0.
    int32_t t = maskByte + (progress & 511) - 254;
    t = t < 0 ? 0 : t > 255 ? 255 : t;
    // Multiplying by opacity + 1 lets opacity 255 keep t whole (t 255 gives 255). A 32-bit source
    // is then scaled by its own alpha as well.
    int32_t big = (t * (opacity + 1)) >> 8;
    w = srcType == 4 ? (s.alpha * big) >> 8 : big;
  } else {
    // Opacity 0 leaves the pixel untouched.
    if (opacity == 0) return;
    // At opacity 255 the source alpha is used as is. Otherwise alpha 200 at opacity 127 gives
    // 200*128>>8 = 100. Other source types weigh opacity + 1, from 1 to 256.
    if (srcType == 4)
      w = opacity == 255 ? s.alpha : (s.alpha * (opacity + 1)) >> 8;
    else
      w = opacity + 1;
  }
  int32_t in[4] = {s.b, s.g, s.r, s.alphaValue};
  for (int32_t c = 0; c < dstBytes; c++) {
    // With keepAlpha, the destination's fourth byte is left as it was.
    if (c == 3 && keepAlpha) continue;
    dst[c] = uint8_t(MixChannel(mode, in[c], dst[c], w, c == 3));
  }
}

void ReferenceBlit(Surface* dst, const Surface* src, int32_t x, int32_t y, int32_t mode) {
  int32_t left = x - FloorHalf(src->width), top = y - FloorHalf(src->height);
  // Only plain blits of a 32-bit source onto a 32-bit target keep the destination's alpha.
  bool keepAlpha = src->type == 4 && dst->type == 4;
  for (int32_t Y = 0; Y < dst->height; Y++)
    for (int32_t X = 0; X < dst->width; X++) {
      int32_t sx = X - left, sy = Y - top;
      if (sx < 0 || sy < 0 || sx >= src->width || sy >= src->height) continue;
      ReferenceBlendPixel(mode, src->type, SourceAt(src, sx, sy), PaletteOf(src), src->opacity,
                          false, 0, 0, DestAt(dst, X, Y), dst->type, keepAlpha);
    }
}

void ReferenceStretchBlit(Surface* dst, const Surface* src, int32_t width, int32_t height,
                          int32_t x, int32_t y, int32_t mode) {
  // An empty or negative target size draws nothing, which also keeps the step divisions below from
  // dividing by zero.
  if (width <= 0 || height <= 0) return;
  int32_t left = x - FloorHalf(width), top = y - FloorHalf(height);
  // Steps are 16.16 fixed point from target to source. A 4-wide source stretched to 8 gives 32768,
  // so target columns 0-7 read source columns 0,0,1,1,2,2,3,3.
  int64_t colStep = int64_t(src->width) * 65536 / width;
  int64_t rowStep = int64_t(src->height) * 65536 / height;
  for (int32_t Y = 0; Y < dst->height; Y++)
    for (int32_t X = 0; X < dst->width; X++) {
      int32_t i = X - left, j = Y - top;
      if (i < 0 || j < 0 || i >= width || j >= height) continue;
      int32_t sx = int32_t((i * colStep) >> 16), sy = int32_t((j * rowStep) >> 16);
      ReferenceBlendPixel(mode, src->type, SourceAt(src, sx, sy), PaletteOf(src), src->opacity,
                          false, 0, 0, DestAt(dst, X, Y), dst->type, false);
    }
}

void ReferenceBlitMasked(Surface* dst, const Surface* src, const uint8_t* mask, int32_t x,
                         int32_t y, int32_t mode, int32_t progress) {
  int32_t left = x - FloorHalf(src->width), top = y - FloorHalf(src->height);
  for (int32_t Y = 0; Y < dst->height; Y++)
    for (int32_t X = 0; X < dst->width; X++) {
      int32_t sx = X - left, sy = Y - top;
      if (sx < 0 || sy < 0 || sx >= src->width || sy >= src->height) continue;
      ReferenceBlendPixel(mode, src->type, SourceAt(src, sx, sy), PaletteOf(src), src->opacity,
                          true, mask[int64_t(sy) * src->width + sx], progress, DestAt(dst, X, Y),
                          dst->type, false);
    }
}

void ReferenceConvertBlit(Surface* dst, const Surface* src, int32_t x, int32_t y) {
  int32_t left = x - FloorHalf(src->width), top = y - FloorHalf(src->height);
  for (int32_t Y = 0; Y < dst->height; Y++)
    for (int32_t X = 0; X < dst->width; X++) {
      int32_t sx = X - left, sy = Y - top;
      if (sx < 0 || sy < 0 || sx >= src->width || sy >= src->height) continue;
      const uint8_t* p = SourceAt(src, sx, sy);
      uint8_t* d = DestAt(dst, X, Y);
      // The magenta key is skipped only into 32-bit targets; a 24-bit target copies it.
      if (src->type == 3 && p[0] == 255 && p[1] == 0 && p[2] == 255 && dst->type == 4) continue;
      if (src->type == 1 && p[0] == 255) continue;
      SourcePixel s = FetchReference(src->type, p, PaletteOf(src), false);
      // Destination alpha is a 32-bit source's own alpha, 255 for 24-bit sources, and the decoded
      // alphaValue otherwise.
      int32_t a = src->type == 4 ? p[3] : src->type == 3 ? 255 : s.alphaValue;
      d[0] = uint8_t(s.b);
      d[1] = uint8_t(s.g);
      d[2] = uint8_t(s.r);
      if (dst->type == 4) d[3] = uint8_t(a);
    }
}
