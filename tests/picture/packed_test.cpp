// The packed picture format: the stream code, both decoders and the encoder.
#include "image/packed.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/current_picture.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "tests/picture/picture_util.h"
#include "tools/picenc.h"

namespace {

// Run one library-side or show-side stream unpacker over a raw stream.
std::vector<uint8_t> Unpack(bool library, int bpp, int32_t w, int32_t h,
                            const std::vector<uint8_t>& stream, UnpackState* end = nullptr) {
  std::vector<uint8_t> out(size_t(w) * size_t(h) * size_t(bpp), 0);
  UnpackState* s = library ? &g_unpackState : &g_picture.pictureUnpackState;
  BeginUnpack(s, stream.data(), 0, stream.size(), out.data(), w, h);
  if (library) {
    if (bpp == 1) SurfaceUnpackRle8(stream.size());
    if (bpp == 3) SurfaceUnpackRle24(stream.size());
    if (bpp == 4) SurfaceUnpackRle32(stream.size());
  } else {
    if (bpp == 1) UnpackRle8();
    if (bpp == 3) UnpackRle24();
    if (bpp == 4) UnpackRle32();
  }
  if (end) *end = *s;
  return out;
}

struct CodeCase {
  const char* name;
  int bpp;
  int32_t w, h;
  std::vector<uint8_t> stream;
  std::vector<uint8_t> expected;
};

std::vector<uint8_t> Seq(int from, int count) {
  std::vector<uint8_t> v;
  for (int i = 0; i < count; i++) v.push_back(uint8_t(from + i));
  return v;
}

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<uint8_t> Repeat(const std::vector<uint8_t>& unit, int times) {
  std::vector<uint8_t> v;
  for (int i = 0; i < times; i++) v = Cat(v, unit);
  return v;
}

}  // namespace

// Each code on its own, with outputs worked out by hand. Both sides agree on
// every case here (no row copy longer than its distance).
TEST(PackedStream, EachCodeGivesItsHandComputedOutput) {
  const std::vector<CodeCase> cases = {
      {"literal", 1, 4, 2, Bytes({0x02, 1, 2, 3}), Bytes({1, 2, 3, 0, 0, 0, 0, 0})},
      {"short run", 1, 4, 2, Bytes({0x41, 9}), Bytes({9, 9, 9, 0, 0, 0, 0, 0})},
      {"long run L=1", 1, 4, 2, Bytes({0x80, 0x01, 7}), Bytes({7, 7, 7, 0, 0, 0, 0, 0})},
      {"long run L=0x105", 1, 20, 14, Bytes({0x81, 0x05, 7}),
       Cat(Repeat({7}, 263), Repeat({0}, 17))},
      {"row above", 1, 4, 2, Bytes({0x03, 1, 2, 3, 4, 0x90, 0x03}),
       Bytes({1, 2, 3, 4, 1, 2, 3, 4})},
      {"two rows above", 1, 2, 4, Bytes({0x03, 1, 2, 3, 4, 0xA0, 0x03}),
       Bytes({1, 2, 3, 4, 1, 2, 3, 4})},
      {"four rows above", 1, 1, 8, Bytes({0x03, 1, 2, 3, 4, 0xB0, 0x03}),
       Bytes({1, 2, 3, 4, 1, 2, 3, 4})},
      {"2-byte pattern", 1, 4, 2, Bytes({0xC0, 0x01, 5, 6}), Bytes({5, 6, 5, 6, 5, 6, 0, 0})},
      {"4-byte pattern", 1, 4, 2, Bytes({0xC8, 0x00, 1, 2, 3, 4}), Bytes({1, 2, 3, 4, 1, 2, 3, 4})},
      {"8-byte pattern", 1, 8, 2, Cat(Bytes({0xD0, 0x00}), Seq(1, 8)), Repeat(Seq(1, 8), 2)},
      {"16-byte pattern", 1, 8, 4, Cat(Bytes({0xD8, 0x00}), Seq(1, 16)), Repeat(Seq(1, 16), 2)},
      {"byte back-reference", 1, 4, 2, Bytes({0x01, 1, 2, 0xE0, 0x01, 0x03}),
       Bytes({1, 2, 1, 2, 1, 2, 0, 0})},
      {"byte run in a 3-byte stream", 3, 2, 2, Bytes({0x42, 9}),
       Cat(Repeat({9}, 4), Repeat({0}, 8))},
      {"pixel run 3", 3, 2, 2, Bytes({0xC0, 0x01, 1, 2, 3}),
       Cat(Repeat(Seq(1, 3), 3), Repeat({0}, 3))},
      {"pixel pair 3", 3, 2, 2, Bytes({0xC8, 0x00, 1, 2, 3, 4, 5, 6}), Repeat(Seq(1, 6), 2)},
      {"pixel back-reference 3", 3, 2, 2,
       Cat(Cat(Bytes({0x05}), Seq(1, 6)), Bytes({0xD0, 0x01, 0x01})), Repeat(Seq(1, 6), 2)},
      {"row above 3", 3, 2, 2, Cat(Cat(Bytes({0x05}), Seq(1, 6)), Bytes({0x90, 0x05})),
       Repeat(Seq(1, 6), 2)},
      {"pixel run 4", 4, 2, 2, Bytes({0xC0, 0x00, 1, 2, 3, 4}),
       Cat(Repeat(Seq(1, 4), 2), Repeat({0}, 8))},
      {"pixel pair 4", 4, 2, 2, Cat(Bytes({0xC8, 0x00}), Seq(1, 8)), Repeat(Seq(1, 8), 2)},
      {"pixel back-reference 4", 4, 2, 2, Bytes({0x03, 1, 2, 3, 4, 0xD0, 0x00, 0x02}),
       Repeat(Seq(1, 4), 4)},
      {"byte back-reference 4", 4, 2, 2, Bytes({0x01, 1, 2, 0xE0, 0x01, 0x0D}), Repeat({1, 2}, 8)},
  };
  for (const CodeCase& c : cases)
    for (bool library : {true, false})
      EXPECT_EQ(Unpack(library, c.bpp, c.w, c.h, c.stream), c.expected)
          << c.name << (library ? " (library side)" : " (show side)");
}

TEST(PackedStream, ErrorCodeStopsAtTheCodeByteAndKeepsWhatWasWritten) {
  for (bool library : {true, false}) {
    UnpackState end;
    auto out = Unpack(library, 1, 4, 1, Bytes({0x00, 5, 0xF3, 0x00, 6}), &end);
    EXPECT_EQ(out, Bytes({5, 0, 0, 0}));
    EXPECT_EQ(end.inPos, 2u);
    EXPECT_EQ(end.outPos, -1);
  }
}

// Copies whose count exceeds their distance: a forward copy repeats what it
// has just written; the block moves copy the source as it stood.
TEST(PackedStream, ForwardCopiesRepeatAndBlockMovesDoNot) {
  // 1-byte stream, 1 pixel wide: four rows above is 4 bytes back, count 8.
  auto b8 = Bytes({0x03, 1, 2, 3, 4, 0xB0, 0x07});
  auto block8 = Bytes({1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 0, 0});
  EXPECT_EQ(Unpack(true, 1, 1, 12, b8), block8);
  EXPECT_EQ(Unpack(false, 1, 1, 12, b8), block8);
  // The one-row copy of the 1-byte stream runs forward.
  EXPECT_EQ(Unpack(true, 1, 1, 6, Bytes({0x00, 7, 0x90, 0x04})), Repeat({7}, 6));

  // 3-byte stream, 1 pixel wide: two rows above is 6 bytes back, count 12.
  auto a24 = Cat(Cat(Bytes({0x05}), Seq(1, 6)), Bytes({0xA0, 0x0B}));
  EXPECT_EQ(Unpack(true, 3, 1, 8, a24), Cat(Repeat(Seq(1, 6), 2), Repeat({0}, 12)));
  EXPECT_EQ(Unpack(false, 3, 1, 8, a24), Cat(Repeat(Seq(1, 6), 3), Repeat({0}, 6)));
  auto b24 = Cat(Cat(Bytes({0x0B}), Seq(1, 12)), Bytes({0xB0, 0x17}));  // 4 rows = 12 back, 24
  EXPECT_EQ(Unpack(true, 3, 1, 12, b24), Cat(Repeat(Seq(1, 12), 2), Repeat({0}, 12)));
  EXPECT_EQ(Unpack(false, 3, 1, 12, b24), Repeat(Seq(1, 12), 3));
  // The one-row copy of the 3-byte stream runs forward on both sides.
  auto r24 = Bytes({0x02, 1, 2, 3, 0x90, 0x08});
  EXPECT_EQ(Unpack(true, 3, 1, 4, r24), Repeat(Seq(1, 3), 4));

  // 4-byte stream: every row copy runs forward, on both sides.
  auto b32 = Cat(Cat(Bytes({0x0F}), Seq(1, 16)), Bytes({0xB0, 0x1F}));  // 4 rows = 16 back, 32
  for (bool library : {true, false})
    EXPECT_EQ(Unpack(library, 4, 1, 12, b32), Repeat(Seq(1, 16), 3));
  // Pixel and byte back-references run forward too.
  EXPECT_EQ(Unpack(true, 3, 4, 1, Bytes({0x02, 1, 2, 3, 0xD0, 0x00, 0x02})), Repeat(Seq(1, 3), 4));
}

TEST(PackedStream, OperationsLeavingTheImageStopAndKeepTheRest) {
  for (bool library : {true, false}) {
    // A run longer than the image writes what fits.
    EXPECT_EQ(Unpack(library, 1, 2, 2, Bytes({0x8F, 0xFF, 3})), Repeat({3}, 4));
    // A row copy in the first row would read before the image: it stops.
    EXPECT_EQ(Unpack(library, 1, 2, 2, Bytes({0x00, 5, 0x90, 0x00, 0x00, 6})), Bytes({5, 0, 0, 0}));
    // A back-reference further back than what was written stops.
    EXPECT_EQ(Unpack(library, 1, 4, 1, Bytes({0x00, 5, 0xE0, 0x05, 0x00, 0x00, 6})),
              Bytes({5, 0, 0, 0}));
    // A literal cut by the end of the input keeps the bytes that are there;
    // a code missing its operands stops.
    EXPECT_EQ(Unpack(library, 1, 4, 1, Bytes({0x05, 1, 2})), Bytes({1, 2, 0, 0}));
    EXPECT_EQ(Unpack(library, 3, 2, 1, Bytes({0xC0, 0x00, 1, 2})), Repeat({0}, 6));
  }
}

// ---------------------------------------------------------------------------
// Round trips through the encoder.

namespace {

// A picture with what real pictures have: flat areas, gradients, repeated
// rows at several distances, dithered patterns and noise.
std::vector<uint8_t> RealisticImage(int32_t w, int32_t h, int bpp, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> px(size_t(w) * size_t(h) * size_t(bpp));
  auto row = [&](int32_t y) { return px.data() + size_t(y) * size_t(w) * size_t(bpp); };
  for (int32_t y = 0; y < h; y++) {
    uint8_t* r = row(y);
    const int band = (y / 3) % 8;
    for (int32_t x = 0; x < w; x++) {
      uint8_t* p = r + size_t(x) * size_t(bpp);
      for (int b = 0; b < bpp; b++) {
        uint8_t v;
        switch (band) {
          case 0:  // flat
            v = uint8_t(40 + b);
            break;
          case 1:  // gradient
            v = uint8_t(x + b * 7);
            break;
          case 2:  // dither
            v = uint8_t(((x ^ y) & 1) ? 200 : 10 + b);
            break;
          case 3:  // noise
            v = uint8_t(rng());
            break;
          case 4:  // 4-pixel motif
            v = uint8_t((x % 4) * 50 + b);
            break;
          case 5:  // noise with repeats inside the row
            v = uint8_t(x % 37 < 20 ? (x % 37) * 13 + b : (x * 7919 + y) & 0xFF);
            break;
          case 6:  // 8-pixel motif
            v = uint8_t((x % 8) * 29 + b);
            break;
          default:
            v = uint8_t((x / 8) * 16 + y + b);
        }
        p[b] = v;
      }
    }
    // Rows repeating at distances 1, 2 and 4.
    if (y >= 4 && y % 11 == 5) memcpy(r, row(y - 1), size_t(w) * size_t(bpp));
    if (y >= 4 && y % 13 == 6) memcpy(r, row(y - 2), size_t(w) * size_t(bpp));
    if (y >= 4 && y % 17 == 7) memcpy(r, row(y - 4), size_t(w) * size_t(bpp));
    if (y >= 4 && y % 19 == 8) {  // two rows that differ from the row between them
      memcpy(r, row(y - 2), size_t(w) * size_t(bpp));
      r[0] ^= 0x55;
    }
  }
  // A long flat stretch (long runs) and a run of single bytes.
  if (h > 20) memset(row(20), 77, size_t(w) * size_t(bpp));
  return px;
}

}  // namespace

TEST(PackedRoundTrip, CompressorUsesEveryCodeFamilyAndDecodesExactly) {
  const int32_t w = 96, h = 64;
  for (int bpp : {1, 3, 4}) {
    std::vector<uint8_t> img = RealisticImage(w, h, bpp, uint32_t(bpp));
    PackedStream s;
    s.bpp = bpp;
    PackImageStream(&s, img.data(), w, h, false);
    PackedCodeCounts counts = CountPackedCodes(s.bytes, bpp);
    for (int family : {0x0, 0x4, 0x8, 0x9, 0xA, 0xB, 0xC, 0xD, 0xE})
      EXPECT_GT(counts.family[family], 0u) << "bpp " << bpp << " family " << std::hex << family;
    EXPECT_LT(s.bytes.size(), img.size() / 2) << "bpp " << bpp;
    for (bool library : {true, false})
      EXPECT_EQ(Unpack(library, bpp, w, h, s.bytes), img) << "bpp " << bpp << " side " << library;
  }
}

namespace {

// Decode an entry on one side as top-down BGRA (palette applied), so both
// sides can be compared with the source.
std::vector<uint8_t> DecodeLibraryBgra(const std::vector<uint8_t>& entry) {
  Surface* s = LoadPackedImage(entry.data(), entry.size());
  EXPECT_NE(s, nullptr);
  if (!s) return {};
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < s->height; y++)
    for (int32_t x = 0; x < s->width; x++) {
      Bgra p = PixelAt(s, x, y);
      out.insert(out.end(), {p.b, p.g, p.r, p.a});
    }
  FreeSurface(s);
  return out;
}

}  // namespace

TEST(PackedRoundTrip, AllKindsOnBothSidesLiteralAndCompressed) {
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  const int32_t w = 37, h = 23;  // odd sizes: rows are not multiples of 4 bytes
  std::vector<uint8_t> indices = RealisticImage(w, h, 1, 7);
  std::vector<uint8_t> bgr = RealisticImage(w, h, 3, 8);
  std::vector<uint8_t> bgra = RealisticImage(w, h, 4, 9);
  std::vector<uint8_t> alpha = RealisticImage(w, h, 1, 10);
  std::vector<uint8_t> paletteRgb(768);
  for (int i = 0; i < 768; i++) paletteRgb[i] = uint8_t(i * 31 + 5);
  for (PackedKind kind :
       {PackedKind::CB, PackedKind::CC, PackedKind::CF, PackedKind::CT, PackedKind::CX}) {
    for (bool literal : {true, false}) {
      PackedPictureSource src;
      src.kind = kind;
      src.x = 3;
      src.y = 4;
      src.width = w;
      src.height = h;
      const int bpp = PackedKindBpp(kind);
      src.pixels = bpp == 1 ? indices.data() : bpp == 3 ? bgr.data() : bgra.data();
      src.alpha = alpha.data();
      src.paletteRgb = paletteRgb.data();
      src.paletteCount = 256;
      const std::string what = std::string(PackedKindTag(kind)) + (literal ? " literal" : "");

      // Library side: a Surface whose pixels are the source's.
      std::vector<uint8_t> entry = EncodePackedPicture(src, PackedSide::Library, literal);
      std::vector<uint8_t> got = DecodeLibraryBgra(entry);
      ASSERT_EQ(got.size(), size_t(w) * h * 4) << what;
      for (size_t i = 0; i < size_t(w) * h; i++) {
        uint8_t b, g, r, a = 255;
        if (bpp == 1) {
          const uint8_t* rgb = &paletteRgb[size_t(indices[i]) * 3];
          b = rgb[2], g = rgb[1], r = rgb[0];
        } else {
          const uint8_t* p = src.pixels + i * size_t(bpp);
          b = p[0], g = p[1], r = p[2];
          if (bpp == 4) a = p[3];
        }
        if (kind == PackedKind::CT || kind == PackedKind::CC) a = alpha[i];
        ASSERT_EQ(Bytes({got[i * 4], got[i * 4 + 1], got[i * 4 + 2], got[i * 4 + 3]}),
                  Bytes({b, g, r, a}))
            << what << " pixel " << i;
      }

      // Show side: the current picture, rows bottom-up.
      ResetPicture();
      entry = EncodePackedPicture(src, PackedSide::Show, literal);
      const int types[] = {PictureCB, PictureCC, PictureCF, PictureCT, PictureCX};
      ASSERT_EQ(UnpackImage(0, entry.data(), entry.size()), types[int(kind)]) << what;
      EXPECT_EQ(g_picture.pictureWidth, w);
      EXPECT_EQ(g_picture.pictureHeight, h);
      EXPECT_EQ(g_picture.pictureX, 3);
      EXPECT_EQ(g_picture.pictureY, 4);
      const size_t line = size_t(w) * size_t(bpp);
      for (int32_t y = 0; y < h; y++) {
        ASSERT_EQ(0, memcmp(g_picture.picturePixels + size_t(h - 1 - y) * line,
                            src.pixels + y * line, line))
            << what << " row " << y;
        if (kind == PackedKind::CT || kind == PackedKind::CC) {
          ASSERT_EQ(
              0, memcmp(g_picture.picturePalette + size_t(h - 1 - y) * w, alpha.data() + y * w, w))
              << what << " alpha row " << y;
        }
      }
      ResetPicture();
    }
  }
  EXPECT_TRUE(HeadlessBoxes().empty());
  PlatformStop();
}

// ---------------------------------------------------------------------------
// The image-library side's entry checks.

TEST(PackedLibrary, LengthsMustMatchTheEntry) {
  std::vector<uint8_t> px(4 * 3 * 2, 9);
  PackedPictureSource src;
  src.kind = PackedKind::CX;
  src.width = 3;
  src.height = 2;
  src.pixels = px.data();
  std::vector<uint8_t> entry = EncodePackedPicture(src, PackedSide::Library, false);
  ASSERT_EQ(PackedImageKind(entry.data(), entry.size()), 5);
  entry.push_back(0);  // packedLength no longer matches
  g_imageError = 0;
  EXPECT_EQ(LoadPackedImage(entry.data(), entry.size()), nullptr);
  EXPECT_EQ(g_imageError, 2);
  EXPECT_EQ(LoadPackedImage(nullptr, 10), nullptr);
  g_imageError = 0;
  EXPECT_EQ(LoadPackedImage(entry.data(), 10), nullptr);  // a header that does not fit
  EXPECT_EQ(g_imageError, 2);
}

TEST(PackedLibrary, ShortStreamLeavesTransparentBlackAndErrorCodeKeepsPixels) {
  // A CX picture of 2 x 2 whose stream fills one pixel, then an error code.
  std::vector<uint8_t> stream = Bytes({0x03, 1, 2, 3, 4, 0xF0, 0x00, 5});
  std::vector<uint8_t> entry = BuildPackedEntry(PackedKind::CX, PackedSide::Library, 0, 0, 2, 2,
                                                nullptr, 0, stream, nullptr);
  g_imageError = 7;
  Surface* s = LoadPackedImage(entry.data(), entry.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(g_imageError, 0);
  EXPECT_EQ(std::vector<uint8_t>(s->pixels, s->pixels + 16), Cat(Seq(1, 4), Repeat({0}, 12)));
  FreeSurface(s);
}

namespace {

// A CB entry of 2 x 1 claiming 300 palette entries (900 bytes): the first 256
// are 0x11, the 44 past them 0x40, which read as stream codes would be a run
// of 0x40. The stream after all 300 entries is a run of 255.
std::vector<uint8_t> Cb300(PackedSide side) {
  std::vector<uint8_t> palette = Cat(Repeat({0x11}, 768), Repeat({0x40}, 132));
  std::vector<uint8_t> entry = BuildPackedEntry(PackedKind::CB, side, 0, 0, 2, 1, palette.data(),
                                                300, Bytes({0x40, 255}), nullptr);
  return entry;
}

}  // namespace

// The one-stream kinds clear the error word; the merged two-stream kinds
// leave it as it was.
TEST(PackedLibrary, SuccessClearsTheErrorWordOnlyForOneStreamKinds) {
  const uint8_t px[16] = {}, alpha[4] = {}, paletteRgb[3] = {};
  for (PackedKind kind :
       {PackedKind::CB, PackedKind::CC, PackedKind::CF, PackedKind::CT, PackedKind::CX}) {
    PackedPictureSource src;
    src.kind = kind;
    src.width = 2;
    src.height = 2;
    src.pixels = px;
    src.alpha = alpha;
    src.paletteRgb = paletteRgb;
    src.paletteCount = 1;
    std::vector<uint8_t> entry = EncodePackedPicture(src, PackedSide::Library, false);
    g_imageError = 7;
    Surface* s = LoadPackedImage(entry.data(), entry.size());
    ASSERT_NE(s, nullptr) << PackedKindTag(kind);
    const bool merged = kind == PackedKind::CC || kind == PackedKind::CT;
    EXPECT_EQ(g_imageError, merged ? 7 : 0) << PackedKindTag(kind);
    FreeSurface(s);
  }
}

TEST(PackedLibrary, PaletteCountIsClampedAndMustFitTheEntry) {
  // Only 256 of 300 entries fit the palette, but the stream starts after all
  // 300.
  std::vector<uint8_t> entry = Cb300(PackedSide::Library);
  Surface* s = LoadPackedImage(entry.data(), entry.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(s->pixels, s->pixels + 2), Bytes({255, 255}));
  EXPECT_EQ(PixelAt(s, 0, 0), (Bgra{0x11, 0x11, 0x11, 255}));
  FreeSurface(s);
  // 200 entries claimed, 10 present: refused.
  std::vector<uint8_t> palette(30, 0x11);
  entry = BuildPackedEntry(PackedKind::CB, PackedSide::Library, 0, 0, 2, 1, palette.data(), 10,
                           Bytes({0x40, 255}), nullptr);
  entry[2] = 200;
  g_imageError = 0;
  EXPECT_EQ(LoadPackedImage(entry.data(), entry.size()), nullptr);
  EXPECT_EQ(g_imageError, 2);
}

TEST(PackedLibrary, TwoStreamKindsCheckTheirInnerLengths) {
  std::vector<uint8_t> colour = Bytes({0x43, 1}), alpha = Bytes({0x42, 128});
  for (PackedKind kind : {PackedKind::CT, PackedKind::CC}) {
    std::vector<uint8_t> palette(768, 1);
    std::vector<uint8_t> entry =
        BuildPackedEntry(kind, PackedSide::Library, 0, 0, 2, 2, palette.data(), 2,
                         kind == PackedKind::CT ? colour : alpha, &alpha);
    Surface* s = LoadPackedImage(entry.data(), entry.size());
    ASSERT_NE(s, nullptr) << PackedKindTag(kind);
    EXPECT_EQ(s->type, Bgra32);
    EXPECT_EQ(PixelAt(s, 1, 1).a, 128);
    FreeSurface(s);
    // An alpha length past the entry's end is refused.
    std::vector<uint8_t> bad = entry;
    size_t at = bad.size() - alpha.size() - 4;
    bad[at] = 0xFF;
    g_imageError = 0;
    EXPECT_EQ(LoadPackedImage(bad.data(), bad.size()), nullptr) << PackedKindTag(kind);
    EXPECT_EQ(g_imageError, 2);
  }
}

// ---------------------------------------------------------------------------
// The show-picture side.

class PackedShow : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessReset();
    PlatformStart(PlatformHeadlessBackend());
    ResetScreenLayer();
  }
  void TearDown() override {
    ResetScreenLayer();
    PlatformStop();
  }
};

TEST_F(PackedShow, EmptyAndUnknownEntries) {
  EXPECT_EQ(UnpackImage(0, Bytes({'C', 'B'}).data(), 0), 0);
  EXPECT_TRUE(HeadlessBoxes().empty());
  std::vector<uint8_t> cp(32, 0);
  cp[0] = 'C';
  cp[1] = 'P';
  EXPECT_EQ(UnpackImage(0, cp.data(), cp.size()), 0);
  ASSERT_EQ(HeadlessBoxes().size(), 1u);
  EXPECT_EQ(HeadlessBoxes()[0].caption, "Miravel");
  EXPECT_EQ(HeadlessBoxes()[0].text, "Error: Unsupported type.");
  EXPECT_EQ(HeadlessBoxes()[0].flags & BoxIconMask, BoxIconError);
}

TEST_F(PackedShow, PaletteGoesToTheScreenFromIndexZeroIn24BitMode) {
  std::vector<uint8_t> palette = Bytes({10, 20, 30, 40, 50, 60});
  std::vector<uint8_t> entry = BuildPackedEntry(PackedKind::CB, PackedSide::Show, 0, 0, 2, 1,
                                                palette.data(), 2, Bytes({0x01, 0, 1}), nullptr);
  PaletteEntry screen[256], shown[256];
  const int savedMode = g_screen.trueColor;
  g_palettes.palette = screen;
  g_palettes.shownPalette = shown;
  for (int trueColor : {1, 0}) {
    ResetPicture();
    memset(screen, 0x33, sizeof screen);
    g_screen.trueColor = trueColor;
    ASSERT_EQ(UnpackImage(17, entry.data(), entry.size()), PictureCB);
    // 24-bit mode takes the colours from entry 0 whatever the start index.
    const int first = trueColor ? 0 : 17;
    EXPECT_EQ(screen[first].red, 10);
    EXPECT_EQ(screen[first].blue, 30);
    EXPECT_EQ(screen[first].flags, 1);
    EXPECT_EQ(screen[first + 1].green, 50);
    EXPECT_EQ(screen[first + 2].red, 0x33);
    // The picture's indices follow its colours.
    EXPECT_EQ(std::vector<uint8_t>(g_picture.picturePixels, g_picture.picturePixels + 2),
              Bytes({first, first + 1}));
  }
  g_palettes.palette = nullptr;
  g_palettes.shownPalette = nullptr;
  g_screen.trueColor = savedMode;
}

TEST_F(PackedShow, PaletteCountAbove256HandsOver256AndStreamFollowsAllEntries) {
  PaletteEntry screen[256], shown[256];
  const int savedMode = g_screen.trueColor;
  g_palettes.palette = screen;
  g_palettes.shownPalette = shown;
  memset(screen, 0x33, sizeof screen);
  g_screen.trueColor = 0;
  std::vector<uint8_t> entry = Cb300(PackedSide::Show);
  ASSERT_EQ(UnpackImage(0, entry.data(), entry.size()), PictureCB);
  // All 256 entries come from the file, so the indices are not remapped.
  EXPECT_EQ(std::vector<uint8_t>(g_picture.picturePixels, g_picture.picturePixels + 2),
            Bytes({255, 255}));
  EXPECT_EQ(screen[255].red, 0x11);
  g_palettes.palette = nullptr;
  g_palettes.shownPalette = nullptr;
  g_screen.trueColor = savedMode;
}

TEST_F(PackedShow, LengthsBeyondTheEntryAreCutToIt) {
  // packedLength claims far more than the entry holds: the stream ends with
  // the entry, and the alpha length word that would lie outside is not read.
  std::vector<uint8_t> entry = BuildPackedEntry(PackedKind::CT, PackedSide::Show, 0, 0, 2, 1,
                                                nullptr, 0, Bytes({0x45, 7}), nullptr);
  entry.erase(entry.end() - 4, entry.end());  // drop the alpha length
  entry[12] = 0xFF;
  entry[13] = 0xFF;
  ASSERT_EQ(UnpackImage(0, entry.data(), entry.size()), PictureCT);
  EXPECT_EQ(std::vector<uint8_t>(g_picture.picturePixels, g_picture.picturePixels + 6),
            Repeat({7}, 6));
  EXPECT_EQ(g_picture.picturePalette[0], 0);
}

// ---------------------------------------------------------------------------
// Orientation: the top row of the source is the top row of a Surface and the
// last row of the current picture (which the screen reads bottom-up).

TEST(PackedUpright, EveryKindOnBothSides) {
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  const int32_t w = 6, h = 5;
  std::vector<uint8_t> bgra = UprightBgra(w, h);
  std::vector<uint8_t> indices = UprightIndices(w, h);
  std::vector<uint8_t> bgr(size_t(w) * h * 3), alpha(size_t(w) * h, 255);
  for (size_t i = 0; i < size_t(w) * h; i++) memcpy(&bgr[i * 3], &bgra[i * 4], 3);
  const uint8_t paletteRgb[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  for (PackedKind kind :
       {PackedKind::CB, PackedKind::CC, PackedKind::CF, PackedKind::CT, PackedKind::CX}) {
    PackedPictureSource src;
    src.kind = kind;
    src.width = w;
    src.height = h;
    const int bpp = PackedKindBpp(kind);
    src.pixels = bpp == 1 ? indices.data() : bpp == 3 ? bgr.data() : bgra.data();
    src.alpha = alpha.data();
    src.paletteRgb = paletteRgb;
    src.paletteCount = 3;
    std::vector<uint8_t> entry = EncodePackedPicture(src, PackedSide::Library, false);
    Surface* s = LoadPackedImage(entry.data(), entry.size());
    ExpectUpright(s);
    FreeSurface(s);
    ResetPicture();
    entry = EncodePackedPicture(src, PackedSide::Show, false);
    ASSERT_GT(UnpackImage(0, entry.data(), entry.size()), 0);
    const size_t line = size_t(w) * size_t(bpp);
    // Bottom-up: the last row in memory is the top row.
    EXPECT_EQ(0, memcmp(g_picture.picturePixels + size_t(h - 1) * line, src.pixels, line))
        << PackedKindTag(kind);
    ResetPicture();
  }
  PlatformStop();
}

// What picenc writes: Surfaces of each type as the kinds that take them.
TEST(PackedEncoder, SurfacesBecomeEntriesOfTheKindsThatFitThem) {
  Surface* indexed = CreateSurface(Indexed8, 3, 2);
  memset(indexed->block, 0, 1024);
  for (int i = 0; i < 6; i++) indexed->pixels[i] = uint8_t(i % 3);
  indexed->block[1 * 4 + 2] = 200;  // entry 1 red
  indexed->block[1 * 4 + 3] = 90;   // entry 1 alpha
  std::vector<uint8_t> cc =
      EncodeSurfacePacked(indexed, PackedKind::CC, PackedSide::Library, 0, 0, false);
  Surface* s = LoadPackedImage(cc.data(), cc.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(PixelAt(s, 1, 0), (Bgra{0, 0, 200, 90}));
  FreeSurface(s);
  EXPECT_TRUE(
      EncodeSurfacePacked(indexed, PackedKind::CF, PackedSide::Library, 0, 0, false).empty());
  Surface* rgb = CreateSurface(Bgr24, 2, 2);
  for (int i = 0; i < 12; i++) rgb->pixels[i] = uint8_t(i * 20);
  std::vector<uint8_t> ct =
      EncodeSurfacePacked(rgb, PackedKind::CT, PackedSide::Library, 5, 6, true);
  s = LoadPackedImage(ct.data(), ct.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(PixelAt(s, 1, 1), (Bgra{180, 200, 220, 255}));
  FreeSurface(s);
  FreeSurface(rgb);
  FreeSurface(indexed);
}
