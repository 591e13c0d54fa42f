// Photoshop files, made by our own writer.
#include "image/psd.h"

#include <gtest/gtest.h>

#include "image/decode.h"
#include "tests/picture/picture_util.h"
#include "tools/picwriters.h"

namespace {

// Split top-down BGRA pixels into PSD planes: red, green, blue (and alpha).
std::vector<std::vector<uint8_t>> Planes(const std::vector<uint8_t>& bgra, int count) {
  // Builds count planes, each as long as the picture has pixels, taking one byte per pixel from
  // the interleaved source.
  std::vector<std::vector<uint8_t>> planes(static_cast<size_t>(count));
  // Maps a plane to its byte in a BGRA pixel: plane 0 red reads byte 2, plane 1 green byte 1,
  // plane 2 blue byte 0, plane 3 alpha byte 3.
  const int from[4] = {2, 1, 0, 3};
  for (int c = 0; c < count; c++)
    for (size_t i = 0; i < bgra.size() / 4; i++) planes[size_t(c)].push_back(bgra[i * 4 + from[c]]);
  return planes;
}

// Decodes through the general DecodeImage entry rather than LoadPsd, so it also checks that a PSD
// is recognised and returned as a layered image with g_imageError left at 0. EXPECT rather than
// ASSERT lets it return the null cast, so each caller asserts on it.
LayeredImage* Load(const std::vector<uint8_t>& file) {
  Surface* s = DecodeImage(file.data(), file.size());
  EXPECT_NE(s, nullptr);
  EXPECT_EQ(g_imageError, 0);
  if (s) {
    EXPECT_EQ(s->type, KindLayeredImage);
  }
  return reinterpret_cast<LayeredImage*>(s);
}

}  // namespace

// Runs twice, once with raw rows and once with PackBits rows, so both decoding paths must give the
// same three-plane composite.
TEST(Psd, RgbCompositeWithoutLayersRawAndPackBits) {
  const int32_t w = 5, h = 4;  // an odd width: rows are not padded in memory
  std::vector<uint8_t> bgra = UprightBgra(w, h);
  for (bool packBits : {false, true}) {
    PsdSource src;
    src.width = w;
    src.height = h;
    src.packBits = packBits;
    src.planes = Planes(bgra, 3);
    LayeredImage* li = Load(WritePsd(src));
    ASSERT_NE(li, nullptr);
    // A file with no layer records gives no layer tree, only the composite.
    EXPECT_EQ(li->root, nullptr);
    ASSERT_NE(li->composite, nullptr);
    // Three planes and no alpha give a 24-bit composite.
    EXPECT_EQ(li->composite->type, Bgr24);
    EXPECT_EQ(li->composite->width, w);
    ExpectUpright(li->composite);
    // Source pixels are 4 bytes apart and composite pixels 3, so pixel i sits at i * 3 only if
    // rows are packed: 5 * 3 = 15 bytes each, with no padding to 16.
    for (size_t i = 0; i < size_t(w) * h; i++)
      ASSERT_EQ(0, memcmp(li->composite->pixels + i * 3, &bgra[i * 4], 3)) << i;
    FreeSurface(reinterpret_cast<Surface*>(li));
  }
}

TEST(Psd, FourthChannelIsAlphaAndFifthIsIgnored) {
  const int32_t w = 3, h = 2;
  std::vector<uint8_t> bgra = UprightBgra(w, h);
  // Gives the six pixels alphas 0, 40, 80, 120, 160 and 200, so each alpha byte can be told apart.
  for (size_t i = 0; i < size_t(w) * h; i++) bgra[i * 4 + 3] = uint8_t(i * 40);
  PsdSource src;
  src.width = w;
  src.height = h;
  src.planes = Planes(bgra, 4);
  // A fifth plane of 99s; the whole-buffer compare below shows none of it reaches the composite.
  src.planes.push_back(std::vector<uint8_t>(size_t(w) * h, 99));
  LayeredImage* li = Load(WritePsd(src));
  ASSERT_NE(li, nullptr);
  ASSERT_EQ(li->composite->type, Bgra32);
  EXPECT_EQ(0, memcmp(li->composite->pixels, bgra.data(), bgra.size()));
  FreeSurface(reinterpret_cast<Surface*>(li));
}

TEST(Psd, GreyAndGreyWithAlpha) {
  PsdSource src;
  // Mode 1 with a single plane.
  src.mode = 1;
  src.width = 3;
  src.height = 1;
  src.planes = {Bytes({0, 100, 255})};
  LayeredImage* li = Load(WritePsd(src));
  ASSERT_NE(li, nullptr);
  // The grey composite is indexed; PixelAt looks index 100 up in the palette and finds grey 100
  // with alpha 255.
  EXPECT_EQ(li->composite->type, Indexed8);
  // As wide as the file says, not widened to the 4-byte padded row.
  EXPECT_EQ(li->composite->width, 3);
  EXPECT_EQ(PixelAt(li->composite, 1, 0), (Bgra{100, 100, 100, 255}));
  FreeSurface(reinterpret_cast<Surface*>(li));
  // With alpha: a 32-bit picture, grey in all three colours.
  src.planes.push_back(Bytes({10, 20, 30}));
  li = Load(WritePsd(src));
  ASSERT_NE(li, nullptr);
  EXPECT_EQ(li->composite->type, Bgra32);
  EXPECT_EQ(PixelAt(li->composite, 1, 0), (Bgra{100, 100, 100, 20}));
  FreeSurface(reinterpret_cast<Surface*>(li));
}

TEST(Psd, LayersAndGroupsBuildTheTree) {
  const int32_t w = 8, h = 6;
  PsdSource src;
  src.width = w;
  src.height = h;
  src.packBits = true;
  src.planes = Planes(UprightBgra(w, h), 3);
  // Each layer carries four planes whose ids -1, 0, 1, 2 line up with alpha, red, green, blue,
  // which is why p[3] comes first. Its pixels are the fixture at the rectangle's size, right -
  // left by bottom - top.
  auto layer = [](const char* name, int32_t top, int32_t left, int32_t bottom, int32_t right,
                  int32_t section) {
    PsdLayerSource l;
    l.name = name;
    l.top = top;
    l.left = left;
    l.bottom = bottom;
    l.right = right;
    l.section = section;
    std::vector<uint8_t> up = UprightBgra(right - left, bottom - top);
    l.ids = {-1, 0, 1, 2};
    std::vector<std::vector<uint8_t>> p = Planes(up, 4);
    l.planes = {p[3], p[0], p[1], p[2]};
    return l;
  };
  // File order, bottom-most first: a background, then a group (divider,
  // two layers, the group's own record), then a top layer.
  src.layers = {layer("back", 0, 0, 6, 8, -1), layer("</Layer group>", 0, 0, 0, 0, 3),
                layer("a", 1, 2, 4, 7, 0),     layer("b", 2, 3, 5, 6, 0),
                layer("group", 0, 0, 0, 0, 1), layer("top", 1, 1, 4, 4, -1)};
  LayeredImage* li = Load(WritePsd(src));
  ASSERT_NE(li, nullptr);
  ExpectUpright(li->composite);
  LayerNode* root = li->root;
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->name, "");
  EXPECT_EQ(root->isGroup, 1);
  // Three children, back, group and top: the divider record makes no node of its own.
  ASSERT_EQ(root->childCount, 3);
  EXPECT_STREQ(root->children[0].name, "back");
  ExpectUpright(root->children[0].surface);
  const LayerNode& group = root->children[1];
  EXPECT_STREQ(group.name, "group");
  EXPECT_EQ(group.isGroup, 1);
  EXPECT_EQ(group.surface, nullptr);
  ASSERT_EQ(group.childCount, 2);
  EXPECT_STREQ(group.children[0].name, "a");
  // A leaf's centre is its rectangle's centre (halves truncated).
  EXPECT_EQ(group.children[0].centreX, 5 / 2 + 2);
  EXPECT_EQ(group.children[0].centreY, 3 / 2 + 1);
  ASSERT_NE(group.children[0].surface, nullptr);
  EXPECT_EQ(group.children[0].surface->type, Bgra32);
  EXPECT_EQ(group.children[0].surface->width, 5);
  ExpectUpright(group.children[0].surface);
  EXPECT_STREQ(root->children[2].name, "top");
  FreeSurface(reinterpret_cast<Surface*>(li));
}

TEST(Psd, PackBitsCodes) {
  uint8_t out[8] = {};
  // -128 is skipped and reads no data byte; -2 repeats 3 times; 1 copies 2.
  std::vector<uint8_t> in = Bytes({0x80, 0xFE, 7, 0x01, 1, 2});
  // The result counts output bytes: 3 from the repeat and 2 from the copy make 5.
  EXPECT_EQ(UnpackPackBits(out, 8, in.data(), in.size()), 5u);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 5), Bytes({7, 7, 7, 1, 2}));
  // Stops at the output's end and at the input's end.
  EXPECT_EQ(UnpackPackBits(out, 2, in.data(), in.size()), 2u);
  // 0x05 asks for 6 literal bytes, but only 2 follow, so 2 are written.
  EXPECT_EQ(UnpackPackBits(out, 8, Bytes({0x05, 1, 2}).data(), 3), 2u);
}

TEST(Psd, UnsupportedAndDamagedFilesAreRefused) {
  PsdSource src;
  src.width = 4;
  src.height = 4;
  src.packBits = true;
  src.planes = Planes(UprightBgra(4, 4), 3);
  std::vector<uint8_t> good = WritePsd(src);
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
  };
  // Each case overwrites one byte of the big-endian header: the signature's first byte, the
  // version's low byte, the depth's low byte, the mode's low byte (2 indexed, 0 bitmap), the
  // compression's low byte, and the height's top byte.
  const Case cases[] = {{"signature", 0, 'X'},    {"version", 5, 2}, {"depth", 23, 16},
                        {"indexed", 25, 2},       {"bitmap", 25, 0}, {"compression", 39, 2},
                        {"huge height", 14, 0x7F}};
  for (const Case& c : cases) {
    std::vector<uint8_t> f = good;
    f[c.at] = c.value;
    g_imageError = 0;
    EXPECT_EQ(LoadPsd(f.data(), f.size()), nullptr) << c.name;
    // Every refusal here sets error code 2.
    EXPECT_EQ(g_imageError, 2) << c.name;
  }
  // Truncated image data cannot cover the picture.
  for (size_t cut : {good.size() - 20, size_t(40), size_t(30), size_t(10)}) {
    g_imageError = 0;
    Surface* s = LoadPsd(good.data(), cut);
    EXPECT_EQ(s, nullptr) << cut;
    FreeSurface(s);
  }
}
