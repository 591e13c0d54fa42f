// PNG, JPEG and GIF: fixtures made with the libraries' own encoders.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>

#include "image/decode.h"
#include "image/loaders.h"
#include "tests/picture/picture_util.h"

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace {

// ---------------------------------------------------------------------------
// PNG writer over a vector.

void PngWriteToVector(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void PngFlush(png_structp) {}

// rows: top-down, channels bytes per sample unit as libpng expects for the
// colour type and depth.
std::vector<uint8_t> EncodePng(int32_t w, int32_t h, int colourType, int depth,
                               const std::vector<uint8_t>& pixels,
                               const png_color* palette = nullptr, int paletteCount = 0,
                               const std::vector<uint8_t>& trns = {}) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "png encoder failed";
    return {};
  }
  png_set_write_fn(png, &out, PngWriteToVector, PngFlush);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) png_set_PLTE(png, info, palette, paletteCount);
  if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
  png_write_info(png, info);
  const size_t pitch = pixels.size() / size_t(h);
  for (int32_t y = 0; y < h; y++)
    png_write_row(png, const_cast<png_bytep>(pixels.data() + size_t(y) * pitch));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Top-down RGB(A) from the orientation fixture.
std::vector<uint8_t> RgbFromBgra(const std::vector<uint8_t>& bgra, bool alpha) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < bgra.size(); i += 4) {
    out.insert(out.end(), {bgra[i + 2], bgra[i + 1], bgra[i]});
    if (alpha) out.push_back(bgra[i + 3]);
  }
  return out;
}

// ---------------------------------------------------------------------------
// JPEG writer.

std::vector<uint8_t> EncodeJpeg(int32_t w, int32_t h, int components, J_COLOR_SPACE space,
                                const std::vector<uint8_t>& pixels) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  jpeg_mem_dest(&cinfo, &mem, &memSize);
  cinfo.image_width = JDIMENSION(w);
  cinfo.image_height = JDIMENSION(h);
  cinfo.input_components = components;
  cinfo.in_color_space = space;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  for (int c = 0; c < cinfo.num_components; c++)  // no chroma subsampling
    cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  const size_t pitch = size_t(w) * size_t(components);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * pitch);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> out(mem, mem + memSize);
  free(mem);
  return out;
}

// ---------------------------------------------------------------------------
// GIF writer.

int GifWriteToVector(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

struct GifImage {
  int left, top, width, height;
  std::vector<uint8_t> indices;
  bool localMap = false;
};

std::vector<uint8_t> EncodeGif(int w, int h, const std::vector<GifColorType>& colours,
                               const std::vector<GifImage>& images, int transparent = -1) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWriteToVector, &error);
  EXPECT_NE(gif, nullptr);
  ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
  EGifSetGifVersion(gif, true);
  EXPECT_EQ(EGifPutScreenDesc(gif, w, h, 8, 0, map), GIF_OK);
  for (const GifImage& img : images) {
    if (transparent >= 0) {
      GraphicsControlBlock gcb = {0, false, 0, transparent};
      GifByteType ext[4];
      EGifGCBToExtension(&gcb, ext);
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    }
    EXPECT_EQ(EGifPutImageDesc(gif, img.left, img.top, img.width, img.height, false,
                               img.localMap ? map : nullptr),
              GIF_OK);
    for (int y = 0; y < img.height; y++)
      EGifPutLine(gif, const_cast<GifPixelType*>(img.indices.data() + size_t(y) * img.width),
                  img.width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

const std::vector<GifColorType> kUprightColours = {
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};

}  // namespace

TEST(Png, OpaqueRgbIsUprightWithOpaqueAlpha) {
  const int32_t w = 7, h = 5;
  std::vector<uint8_t> bgra = UprightBgra(w, h);
  std::vector<uint8_t> file = EncodePng(w, h, PNG_COLOR_TYPE_RGB, 8, RgbFromBgra(bgra, false));
  Surface* s = DecodeImage(file.data(), file.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->type, Bgra32);
  EXPECT_EQ(0, memcmp(s->pixels, bgra.data(), bgra.size()));
  ExpectUpright(s);
  FreeSurface(s);
}

TEST(Png, PaletteTransparencySixteenBitAndGreyAlpha) {
  // Palette with a transparency chunk: alpha comes from it.
  const png_color palette[2] = {{10, 20, 30}, {40, 50, 60}};
  std::vector<uint8_t> file =
      EncodePng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, Bytes({0, 1}), palette, 2, Bytes({0, 200}));
  Surface* s = LoadPng(file.data(), file.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(PixelAt(s, 0, 0), (Bgra{30, 20, 10, 0}));
  EXPECT_EQ(PixelAt(s, 1, 0), (Bgra{60, 50, 40, 200}));
  FreeSurface(s);
  // 16-bit RGB: the high bytes.
  file = EncodePng(1, 1, PNG_COLOR_TYPE_RGB, 16, Bytes({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}));
  s = LoadPng(file.data(), file.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(PixelAt(s, 0, 0), (Bgra{0x9A, 0x56, 0x12, 255}));
  FreeSurface(s);
  // Grey with alpha: grey in blue, green and red.
  file = EncodePng(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, Bytes({77, 99}));
  s = LoadPng(file.data(), file.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(PixelAt(s, 0, 0), (Bgra{77, 77, 77, 99}));
  FreeSurface(s);
}

TEST(Png, DamagedFilesAreRefused) {
  std::vector<uint8_t> bgra = UprightBgra(16, 16);
  std::vector<uint8_t> good =
      EncodePng(16, 16, PNG_COLOR_TYPE_RGB_ALPHA, 8, RgbFromBgra(bgra, true));
  for (size_t cut : {good.size() / 2, size_t(40), size_t(8)}) {
    g_imageError = 0;
    EXPECT_EQ(LoadPng(good.data(), cut), nullptr) << cut;
    EXPECT_EQ(g_imageError, 2);
  }
  std::vector<uint8_t> bad = good;
  bad[bad.size() / 2] ^= 0xFF;  // breaks the data chunk's CRC or its deflate stream
  g_imageError = 0;
  EXPECT_EQ(LoadPng(bad.data(), bad.size()), nullptr);
  EXPECT_EQ(g_imageError, 2);
}

TEST(Jpeg, ColourAndGreyFilesDecode) {
  const int32_t w = 16, h = 16;
  std::vector<uint8_t> bgra = UprightBgra(w, h);
  std::vector<uint8_t> file = EncodeJpeg(w, h, 3, JCS_RGB, RgbFromBgra(bgra, false));
  Surface* s = DecodeImage(file.data(), file.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->type, Bgr24);
  ExpectUpright(s, 40);
  FreeSurface(s);
  // Grey: asked for as RGB, so every pixel is three equal bytes.
  std::vector<uint8_t> grey(size_t(w) * h, 128);
  file = EncodeJpeg(w, h, 1, JCS_GRAYSCALE, grey);
  s = LoadJpeg(file.data(), file.size());
  ASSERT_NE(s, nullptr);
  Bgra p = PixelAt(s, 5, 5);
  EXPECT_NEAR(p.b, 128, 2);
  EXPECT_EQ(p.b, p.g);
  EXPECT_EQ(p.g, p.r);
  FreeSurface(s);
}

TEST(Jpeg, RefusedAndShortFiles) {
  const int32_t w = 16, h = 16;
  std::vector<uint8_t> rgb = RgbFromBgra(UprightBgra(w, h), false);
  std::vector<uint8_t> good = EncodeJpeg(w, h, 3, JCS_RGB, rgb);
  // Trailing bytes after the end-of-image code.
  std::vector<uint8_t> f = good;
  f.push_back(0);
  g_imageError = 0;
  EXPECT_EQ(LoadJpeg(f.data(), f.size()), nullptr);
  EXPECT_EQ(g_imageError, 2);
  // CMYK.
  std::vector<uint8_t> cmyk(size_t(w) * h * 4, 100);
  f = EncodeJpeg(w, h, 4, JCS_CMYK, cmyk);
  EXPECT_EQ(LoadJpeg(f.data(), f.size()), nullptr);
  EXPECT_EQ(g_imageError, 2);
  // Scan data cut short, then the end code: read as far as it goes.
  f.assign(good.begin(), good.begin() + std::ptrdiff_t(good.size() * 3 / 4));
  f.insert(f.end(), {0xFF, 0xD9});
  Surface* s = LoadJpeg(f.data(), f.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width, w);
  FreeSurface(s);
  // A broken header: refused, the process lives.
  f = good;
  for (size_t i = 2; i < 40 && i < f.size() - 2; i++) f[i] = 0xFF;
  EXPECT_EQ(LoadJpeg(f.data(), f.size()), nullptr);
  EXPECT_EQ(g_imageError, 2);
}

TEST(Gif, OneImageIsAnUprightEightBitSurface) {
  const int w = 6, h = 4;
  std::vector<uint8_t> file =
      EncodeGif(w, h, kUprightColours, {{0, 0, w, h, UprightIndices(w, h)}}, 2);
  Surface* s = DecodeImage(file.data(), file.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->type, Indexed8);
  ExpectUpright(s);
  // The transparent index is not turned into alpha.
  EXPECT_EQ(PixelAt(s, 3, 3).a, 255);
  FreeSurface(s);
}

TEST(Gif, SeveralImagesBecomeLayersOfTheFullScreen) {
  const int w = 8, h = 6;
  std::vector<GifImage> images = {{0, 0, w, h, UprightIndices(w, h)},
                                  {2, 1, 3, 2, std::vector<uint8_t>(6, 1), false},
                                  {0, 5, 8, 1, std::vector<uint8_t>(8, 2)}};
  std::vector<uint8_t> file = EncodeGif(w, h, kUprightColours, images);
  LayeredImage* li = reinterpret_cast<LayeredImage*>(DecodeImage(file.data(), file.size()));
  ASSERT_NE(li, nullptr);
  ASSERT_EQ(li->type, KindLayeredImage);
  ExpectUpright(li->composite);
  ASSERT_EQ(li->root->childCount, 3);
  EXPECT_EQ(li->root->isGroup, 1);
  for (int i = 0; i < 3; i++) {
    const LayerNode& c = li->root->children[i];
    EXPECT_EQ(c.surface->width, w);
    EXPECT_EQ(c.surface->height, h);
    EXPECT_EQ(c.centreX, w / 2);
    EXPECT_EQ(c.centreY, h / 2);
  }
  // The second image sits at its offsets on an otherwise zero frame.
  const Surface* second = li->root->children[1].surface;
  EXPECT_EQ(second->pixels[0], 0);
  EXPECT_EQ(second->pixels[1 * w + 2], 1);
  EXPECT_EQ(second->pixels[2 * w + 4], 1);
  EXPECT_EQ(second->pixels[2 * w + 5], 0);
  FreeSurface(reinterpret_cast<Surface*>(li));
}

TEST(Gif, ImagesOutsideTheScreenAndDamagedFilesAreRefused) {
  std::vector<uint8_t> file =
      EncodeGif(4, 4, kUprightColours, {{2, 2, 4, 4, std::vector<uint8_t>(16, 1)}});
  g_imageError = 0;
  EXPECT_EQ(LoadGif(file.data(), file.size()), nullptr);
  EXPECT_EQ(g_imageError, 2);
  file = EncodeGif(4, 4, kUprightColours, {{0, 0, 4, 4, std::vector<uint8_t>(16, 1)}});
  for (size_t cut : {file.size() - 3, size_t(20), size_t(8)}) {
    g_imageError = 0;
    Surface* s = LoadGif(file.data(), cut);
    EXPECT_EQ(s, nullptr) << cut;
    FreeSurface(s);
  }
}
