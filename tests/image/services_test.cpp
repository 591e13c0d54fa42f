// What the 3D renderer's texture table takes from the image library: block sizes, the
// converting copy's placement, and the converters to 32 bits by source type.
#include <gtest/gtest.h>

#include "image/blit.h"
#include "image/convert.h"
#include "tests/image/image_fixtures.h"

namespace {

// A block holds the 1024-byte palette for the 8-bit type, the pixels at type bytes each (2 × 3 × 2
// = 12 for Rgb555) and 4 bytes more. New surfaces start at opacity 255. Pixels begin 1024 bytes
// into the block only for Indexed8.
TEST(ImageServices, BlockSizeOfEachType) {
  struct Case {
    int32_t type, width, height;
    size_t bytes;
  } cases[] = {
      {Indexed8, 3, 2, 1024 + 6 + 4},
      {Rgb555, 3, 2, 12 + 4},
      {Bgr24, 3, 2, 18 + 4},
      {Bgra32, 3, 2, 24 + 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SurfaceBlockSize(c.type, c.width, c.height), c.bytes) << c.type;
    SurfacePtr s = MakeSurface(c.type, c.width, c.height);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->opacity, 255);
    EXPECT_EQ(s->pixels - s->block, c.type == Indexed8 ? 1024 : 0);
  }
}

// The top-left corner lands at x + (width / -2): a 3 x 1 source at (0, 0) starts at x = -1, so
// its first pixel is clipped away.
TEST(ImageServices, ConvertBlitPlacesByTheTruncatedHalf) {
  SurfacePtr src = MakeSurface(Bgr24, 3, 1);
  const uint8_t pixels[9] = {1, 1, 1, 2, 2, 2, 3, 3, 3};
  memcpy(src->pixels, pixels, 9);
  // The left edge is 0 + 3 / -2 = -1, truncated toward zero. Source pixels 1 and 2 land at x 0 and
  // 1 with alpha 255, and x 2 and 3 keep 0xEE.
  SurfacePtr dst = MakeSurface(Bgra32, 4, 1);
  memset(dst->pixels, 0xEE, 16);
  EXPECT_EQ(ConvertBlit(dst.get(), src.get(), 0, 0), 0);
  EXPECT_EQ(std::vector<uint8_t>(dst->pixels, dst->pixels + 16),
            (std::vector<uint8_t>{2, 2, 2, 255, 3, 3, 3, 255, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                  0xEE, 0xEE}));
}

// Each named converter must be the table's entry for destination Bgra32 and its own source type.
TEST(ImageServices, ConvertersToBgra32BySourceType) {
  SurfacePtr indexed = MakeSurface(Indexed8, 2, 2);
  uint8_t* palette = indexed->pixels - 1024;
  memset(palette, 0, 1024);
  // Entries 7 and 9 keep their own alpha bytes, 0x40 and 0xFF, in the output.
  memcpy(palette + 4 * 7, "\x10\x20\x30\x40", 4);
  memcpy(palette + 4 * 9, "\x50\x60\x70\xFF", 4);
  const uint8_t indices[4] = {7, 255, 9, 7};
  memcpy(indexed->pixels, indices, 4);

  SurfacePtr rgb555 = MakeSurface(Rgb555, 2, 2);
  // 0x7FFF gives 248 in all three channels, 1 << 10 is red 1 → 8, and 31 is blue 31 → 248. The
  // alpha byte is 0 for every word.
  const uint16_t words[4] = {0x7FFF, 0, 1 << 10, 31};
  memcpy(rgb555->pixels, words, 8);

  SurfacePtr rgb24 = MakeSurface(Bgr24, 2, 2);
  // Only magenta becomes 0,0,0,0; plain black keeps alpha 255.
  const uint8_t colours[12] = {255, 0, 255, 1, 2, 3, 4, 5, 6, 0, 0, 0};
  memcpy(rgb24->pixels, colours, 12);

  struct Case {
    const Surface* source;
    SurfaceConversion named;
    std::vector<uint8_t> want;
  } cases[] = {
      {indexed.get(),
       ConvertIndexedToBgra32,
       {0x10, 0x20, 0x30, 0x40, 0, 0, 0, 0, 0x50, 0x60, 0x70, 0xFF, 0x10, 0x20, 0x30, 0x40}},
      {rgb555.get(),
       ConvertRgb555ToBgra32,
       {248, 248, 248, 0, 0, 0, 0, 0, 0, 0, 8, 0, 248, 0, 0, 0}},
      {rgb24.get(), ConvertRgb24ToBgra32, {0, 0, 0, 0, 1, 2, 3, 255, 4, 5, 6, 255, 0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(g_surfaceConvertTable[Bgra32][c.source->type], c.named) << c.source->type;
    SurfacePtr out(c.named(c.source));
    ASSERT_TRUE(out);
    // The output is type 4 at 2 × 2, so 16 bytes are compared.
    EXPECT_EQ(std::make_tuple(out->type, out->width, out->height), std::make_tuple(4, 2, 2));
    EXPECT_EQ(std::vector<uint8_t>(out->pixels, out->pixels + 16), c.want) << c.source->type;
  }
}

}  // namespace
