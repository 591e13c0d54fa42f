/*
 * Checks the pixel-type converters, the 8-bit quantizer and the colour-and-alpha merges against
 * byte results worked out by hand. Surfaces come from the shared helpers and are compared through
 * Bytes, which reads type × width × height bytes, so the type word doubles as the bytes per pixel.
 * An 8-bit surface keeps a 1024-byte palette of four-byte entries just before its pixels.
 * Conversions are called by name and through g_surfaceConvertTable, indexed destination type first
 * and source type second. Refusals show as a null result with g_imageError set to 2.
 */
#include "image/convert.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/image/image_fixtures.h"

namespace {

// Copies exactly PixelBytes bytes, so the palette in front of an 8-bit surface's pixels is never
// part of a comparison.
std::vector<uint8_t> Bytes(const Surface* s) {
  return std::vector<uint8_t>(s->pixels, s->pixels + PixelBytes(s));
}

TEST(Conversions, WorkedCases) {
  // Pixel 0 is magenta (blue 255, green 0, red 255), and in 32 bits it becomes transparent black
  // 0,0,0,0. The pixel 10,20,30 gains alpha 255.
  SurfacePtr rgb = MakeSurface(Bgr24, 2, 1);
  const uint8_t rgbPixels[6] = {255, 0, 255, 10, 20, 30};
  memcpy(rgb->pixels, rgbPixels, 6);
  SurfacePtr full(ConvertSurface(rgb.get(), Bgra32));
  ASSERT_TRUE(full);
  EXPECT_EQ(Bytes(full.get()), (std::vector<uint8_t>{0, 0, 0, 0, 10, 20, 30, 255}));

  SurfacePtr idx = MakeSurface(Indexed8, 2, 1);
  // Index 255 becomes 0,0,0,0 in 32 bits and 0,0,0 in 24 bits. Index 4 reads the palette entry at
  // offset 4 × 4 = 16, written below, and keeps that entry's alpha of 4.
  idx->pixels[0] = 255;
  idx->pixels[1] = 4;
  memcpy(idx->pixels - 1024 + 16, "\x01\x02\x03\x04", 4);
  SurfacePtr idxFull(ConvertIndexedToBgra32(idx.get()));
  EXPECT_EQ(Bytes(idxFull.get()), (std::vector<uint8_t>{0, 0, 0, 0, 1, 2, 3, 4}));
  SurfacePtr idxRgb(ConvertIndexedToRgb24(idx.get()));
  EXPECT_EQ(Bytes(idxRgb.get()), (std::vector<uint8_t>{0, 0, 0, 1, 2, 3}));

  // Going back to 24 bits only drops the alpha byte, so the transparent pixel stays 0,0,0.
  SurfacePtr back(ConvertBgra32ToRgb24(idxFull.get()));
  EXPECT_EQ(Bytes(back.get()), (std::vector<uint8_t>{0, 0, 0, 1, 2, 3}));

  SurfacePtr w555 = MakeSurface(Rgb555, 1, 1);
  // Blue is bits 0–4 = 31, green is bits 5–9 = 1 and red is bits 10–14 = 16, plus the top bit.
  // Each field shifts up by 3 to give 248, 8 and 128, and the alpha byte comes out 0 even with the
  // top bit set.
  uint16_t v = 31 | 1 << 5 | 16 << 10 | 0x8000;
  memcpy(w555->pixels, &v, 2);
  SurfacePtr from555(ConvertRgb555ToBgra32(w555.get()));
  EXPECT_EQ(Bytes(from555.get()), (std::vector<uint8_t>{248, 8, 128, 0}));
  SurfacePtr to555(ConvertRgb24ToRgb555(rgb.get()));  // no copy writes 16-bit pixels
  EXPECT_EQ(Bytes(to555.get()), (std::vector<uint8_t>{0, 0, 0, 0}));

  // Converting to the same type makes a copy with identical bytes, but its opacity is reset to 255
  // rather than carried over from 12.
  full->opacity = 12;
  SurfacePtr clone(ConvertSurface(full.get(), Bgra32));
  EXPECT_EQ(clone->opacity, 255);
  EXPECT_EQ(Bytes(clone.get()), Bytes(full.get()));
  EXPECT_EQ(rgb->pixels[0], 255);  // the source is left as it was
}

// To 8-bit goes through a 32-bit picture in which magenta became transparent black, and the
// quantizer (no transparency) then gives black a palette entry of its own in first-seen order.
TEST(Conversions, ToIndexedThroughTheQuantizer) {
  // Pixels 0 and 2 share a colour, so both get index 0. The magenta pixel in the middle becomes
  // black and takes index 1.
  SurfacePtr rgb = MakeSurface(Bgr24, 3, 1);
  const uint8_t rgbPixels[9] = {10, 20, 30, 255, 0, 255, 10, 20, 30};
  memcpy(rgb->pixels, rgbPixels, 9);
  SurfacePtr idx(g_surfaceConvertTable[Indexed8][Bgr24](rgb.get()));
  ASSERT_TRUE(idx);
  EXPECT_EQ(idx->type, Indexed8);
  EXPECT_EQ(std::vector<uint8_t>(idx->pixels, idx->pixels + 3), (std::vector<uint8_t>{0, 1, 0}));
  // Entry 1 is black with alpha 255 although the magenta pixel was transparent. The first unused
  // entry reads all 255.
  const uint8_t* pal = idx->pixels - 1024;
  EXPECT_EQ(std::vector<uint8_t>(pal, pal + 12),
            (std::vector<uint8_t>{10, 20, 30, 255, 0, 0, 0, 255, 255, 255, 255, 255}));

  // 5-bit fields shifted up by 3 (red 1, green 2, blue 31), the 32-bit alpha ignored.
  SurfacePtr w555 = MakeSurface(Rgb555, 2, 1);
  // The second word is 0, which becomes black and takes palette entry 1.
  const uint16_t words[2] = {31 | 2 << 5 | 1 << 10, 0};
  memcpy(w555->pixels, words, 4);
  SurfacePtr idx555(g_surfaceConvertTable[Indexed8][Rgb555](w555.get()));
  ASSERT_TRUE(idx555);
  EXPECT_EQ(std::vector<uint8_t>(idx555->pixels, idx555->pixels + 2), (std::vector<uint8_t>{0, 1}));
  const uint8_t* pal555 = idx555->pixels - 1024;
  EXPECT_EQ(std::vector<uint8_t>(pal555, pal555 + 8),
            (std::vector<uint8_t>{248, 16, 8, 255, 0, 0, 0, 255}));
  // The same words converted to 24 bits give the same shifted bytes, with no alpha byte.
  SurfacePtr rgb555(ConvertRgb555ToRgb24(w555.get()));
  EXPECT_EQ(Bytes(rgb555.get()), (std::vector<uint8_t>{248, 16, 8, 0, 0, 0}));
}

// Each call hands a 24-bit surface to something that does not take it: the 8-bit converter,
// unknown destination type 9, the quantizer (given 32-bit pictures elsewhere) and the table entry
// for destination 0.
TEST(Conversions, RefuseWrongSourceTypes) {
  SurfacePtr rgb = MakeSurface(Bgr24, 2, 2);
  g_imageError = 0;
  EXPECT_EQ(ConvertIndexedToBgra32(rgb.get()), nullptr);
  EXPECT_EQ(g_imageError, 2);
  g_imageError = 0;
  EXPECT_EQ(ConvertSurface(rgb.get(), 9), nullptr);
  EXPECT_EQ(g_imageError, 2);
  EXPECT_EQ(QuantizeSurface(rgb.get(), 0), nullptr);
  EXPECT_EQ(g_surfaceConvertTable[0][3](rgb.get()), nullptr);
}

// Both merges write four bytes per pixel and take alpha from the separate plane. The indexed merge
// takes the first three bytes of palette entry index × 4, not the palette's own alpha.
TEST(Merges, EveryPixelOfAnOddSize) {
  uint8_t colour[27], alpha[9], indices[9], palette[1024];
  for (int32_t i = 0; i < 27; i++) colour[i] = uint8_t(i * 3 + 1);
  // Indices step by 20 up to 160, so lookups reach palette byte 642 at most, inside the 1024
  // given.
  for (int32_t i = 0; i < 9; i++) alpha[i] = uint8_t(200 + i), indices[i] = uint8_t(i * 20);
  for (int32_t i = 0; i < 1024; i++) palette[i] = uint8_t(i * 7);
  SurfacePtr a(MergeRgbAlpha(colour, alpha, 3, 3));
  SurfacePtr b(MergeIndexedAlpha(indices, palette, alpha, 3, 3));
  ASSERT_TRUE(a && b);
  for (int32_t i = 0; i < 9; i++) {
    for (int32_t c = 0; c < 3; c++) {
      EXPECT_EQ(a->pixels[i * 4 + c], colour[i * 3 + c]);
      EXPECT_EQ(b->pixels[i * 4 + c], palette[indices[i] * 4 + c]);
    }
    EXPECT_EQ(a->pixels[i * 4 + 3], alpha[i]);
    EXPECT_EQ(b->pixels[i * 4 + 3], alpha[i]);
  }
  g_imageError = 0;
  // A negative width is refused with a null surface and error 2.
  EXPECT_EQ(MergeRgbAlpha(colour, alpha, -3, 3), nullptr);
  EXPECT_EQ(g_imageError, 2);
}

// There are four distinct colours, fewer than the palette holds, so each keeps its exact value in
// first-seen order: 1,2,3 → 0, 9,9,9 → 1, 4,5,6 → 2 and 7,7,7 → 3.
TEST(Quantize, FewColoursStayExact) {
  SurfacePtr src = MakeSurface(Bgra32, 4, 2);
  const uint8_t px[32] = {1, 2, 3, 255, 9, 9, 9, 0,   1, 2, 3, 255, 4, 5, 6, 200,
                          4, 5, 6, 10,  7, 7, 7, 255, 1, 2, 3, 255, 9, 9, 9, 127};
  memcpy(src->pixels, px, 32);
  // With argument 0 the alpha bytes are ignored. 9,9,9 at alpha 0 and at alpha 127 shares one
  // index, every entry's alpha is 255, and the unused entries end with 255.
  SurfacePtr plain(QuantizeSurface(src.get(), 0));
  ASSERT_TRUE(plain);
  const uint8_t* pal = plain->pixels - 1024;
  EXPECT_EQ(std::vector<uint8_t>(plain->pixels, plain->pixels + 8),
            (std::vector<uint8_t>{0, 1, 0, 2, 2, 3, 0, 1}));
  EXPECT_EQ(std::vector<uint8_t>(pal, pal + 16),
            (std::vector<uint8_t>{1, 2, 3, 255, 9, 9, 9, 255, 4, 5, 6, 255, 7, 7, 7, 255}));
  EXPECT_EQ(pal[1023], 255);

  // With alpha kept, pixels below 128 (alphas 0, 10 and 127) go to index 0, which is white, and
  // colours start at 1. Alpha 200 keeps 4,5,6 as index 2.
  SurfacePtr keyed(QuantizeSurfaceWithAlpha(src.get()));
  EXPECT_EQ(std::vector<uint8_t>(keyed->pixels, keyed->pixels + 8),
            (std::vector<uint8_t>{1, 0, 1, 2, 0, 3, 1, 0}));
  const uint8_t* kpal = keyed->pixels - 1024;
  EXPECT_EQ(std::vector<uint8_t>(kpal, kpal + 8),
            (std::vector<uint8_t>{255, 255, 255, 255, 1, 2, 3, 255}));
}

// The colours are kept exactly up to the palette's free entries (256, or 255 with entry 0
// kept for see-through pixels); one colour more goes to the network.
TEST(Quantize, ExactUpToTheFreeEntries) {
  for (int32_t withAlpha = 0; withAlpha <= 1; withAlpha++)
    for (int32_t extra = 0; extra <= 1; extra++) {
      // 256 colours, or 255 with alpha, fill the free entries exactly, and extra adds one colour
      // too many. Red becomes 200 from i = 256 on, which keeps every colour distinct after green
      // wraps.
      const int32_t colours = 256 - withAlpha + extra;
      SurfacePtr src = MakeSurface(Bgra32, colours + 1, 1);
      for (int32_t i = 0; i < colours; i++) {
        uint8_t* p = src->pixels + i * 4;
        p[0] = uint8_t(i * 37), p[1] = uint8_t(i), p[2] = uint8_t(i >> 8 ? 200 : 100);
        p[3] = 255;
      }
      memcpy(src->pixels + colours * 4, src->pixels, 4);  // a repeat takes no new entry
      src->pixels[colours * 4 + 3] = 0;                   // and with alpha is passed over
      SurfacePtr out(QuantizeSurface(src.get(), withAlpha));
      ASSERT_TRUE(out);
      const uint8_t* pal = out->pixels - 1024;
      bool exact = true;
      // Colour i must sit at index withAlpha + i with its exact bytes and alpha 255; a single
      // mismatch clears exact.
      for (int32_t i = 0; i < 256 - withAlpha && exact; i++) {
        int32_t index = withAlpha + i;
        exact = out->pixels[i] == index && memcmp(pal + index * 4, src->pixels + i * 4, 3) == 0 &&
                pal[index * 4 + 3] == 255;
      }
      EXPECT_EQ(exact, extra == 0) << "withAlpha " << withAlpha << ", extra " << extra;
      // The final pixel maps to 0, either as a repeat of pixel 0 or as a see-through pixel. This
      // is only checked when every colour stayed exact.
      if (extra == 0) {
        EXPECT_EQ(out->pixels[colours], 0);
      }
    }
}

// Many colours: the network learns a palette that stays close to the picture.
TEST(Quantize, ManyColoursGoThroughTheNetwork) {
  // A 256 × 192 gradient gives far more than 256 colours, and the columns below x = 16 are fully
  // transparent.
  SurfacePtr src = MakeSurface(Bgra32, 256, 192);
  for (int32_t y = 0; y < 192; y++)
    for (int32_t x = 0; x < 256; x++) {
      uint8_t* p = src->pixels + (y * 256 + x) * 4;
      p[0] = uint8_t(x), p[1] = uint8_t(y * 4 / 3), p[2] = uint8_t((x + y) / 2);
      p[3] = x < 16 ? 0 : 255;
    }
  for (int32_t withAlpha = 0; withAlpha <= 1; withAlpha++) {
    SurfacePtr out(QuantizeSurface(src.get(), withAlpha));
    ASSERT_TRUE(out);
    const uint8_t* pal = out->pixels - 1024;
    int64_t error = 0, counted = 0;
    std::set<uint8_t> used;
    for (int32_t i = 0; i < 256 * 192; i++) {
      const uint8_t* p = src->pixels + i * 4;
      uint8_t index = out->pixels[i];
      // With alpha, every pixel under alpha 128 must be index 0 and is left out of the error. No
      // opaque pixel may use index 0.
      if (withAlpha && p[3] < 128) {
        EXPECT_EQ(index, 0);
        continue;
      }
      if (withAlpha) {
        EXPECT_NE(index, 0);
      }
      used.insert(index);
      for (int32_t c = 0; c < 3; c++) error += std::abs(int32_t(pal[index * 4 + c]) - p[c]);
      counted++;
    }
    // The mean absolute error per channel must stay under 8, and more than 100 entries must be
    // used. With alpha, entry 0 must be white (765 = 3 × 255).
    EXPECT_LT(double(error) / double(counted * 3), 8.0) << "withAlpha " << withAlpha;
    EXPECT_GT(used.size(), 100u);
    for (int32_t i = 0; i < 256; i++) EXPECT_EQ(pal[i * 4 + 3], 255);
    if (withAlpha) {
      EXPECT_EQ(pal[0] + pal[1] + pal[2], 765);
    }
  }
}

}  // namespace
