// PNG, JPEG and GIF: fixtures made with the libraries' own encoders.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "image/decode.h"
#include "image/loaders.h"
#include "tests/picture/picture_util.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"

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
  std::vector<GifColorType> localColours = {};  // none: the global map
  bool interlaced = false;
};

// The rows of an interlaced image in the order they are stored.
std::vector<int> GifRowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  if (!interlaced) {
    for (int y = 0; y < height; y++) rows.push_back(y);
    return rows;
  }
  const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; pass++)
    for (int y = start[pass]; y < height; y += step[pass]) rows.push_back(y);
  return rows;
}

// giflib's encoder writes what it is given: a colour resolution of any
// size, and images that reach past the logical screen.
std::vector<uint8_t> EncodeGif(int w, int h, const std::vector<GifColorType>& colours,
                               const std::vector<GifImage>& images, int transparent = -1,
                               int colourResolution = 8) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWriteToVector, &error);
  EXPECT_NE(gif, nullptr);
  ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
  EGifSetGifVersion(gif, true);
  EXPECT_EQ(EGifPutScreenDesc(gif, w, h, colourResolution, 0, map), GIF_OK);
  for (const GifImage& img : images) {
    if (transparent >= 0) {
      GraphicsControlBlock gcb = {0, false, 0, transparent};
      GifByteType ext[4];
      EGifGCBToExtension(&gcb, ext);
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    }
    ColorMapObject* local =
        img.localColours.empty()
            ? nullptr
            : GifMakeMapObject(int(img.localColours.size()), img.localColours.data());
    EXPECT_EQ(
        EGifPutImageDesc(gif, img.left, img.top, img.width, img.height, img.interlaced, local),
        GIF_OK);
    GifFreeMapObject(local);
    for (int y : GifRowOrder(img.height, img.interlaced))
      EGifPutLine(gif, const_cast<GifPixelType*>(img.indices.data() + size_t(y) * img.width),
                  img.width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// Pillow's decode of one frame of a GIF file, as RGB rows of its canvas.
struct PillowFrame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

bool HavePillow() { return RunIn(".", "/usr/bin/python3 -c 'import PIL.Image'") == 0; }

bool PillowDecode(const std::vector<uint8_t>& file, int frame, PillowFrame* out) {
  TempDir dir;
  FILE* f = fopen(dir.file("in.gif").c_str(), "wb");
  if (!f) return false;
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);
  const char* script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open('in.gif')\n"
      "im.seek(int(sys.argv[1]))\n"
      "rgb = im.convert('RGB')\n"
      "open('out', 'wb').write(b'%d %d\\n' % rgb.size + rgb.tobytes())\n";
  std::string log;
  if (RunIn(dir.path(), "/usr/bin/python3 -c " + ShellQuote(script) + " " + std::to_string(frame),
            &log) != 0) {
    ADD_FAILURE() << log;
    return false;
  }
  std::string data = ReadFileText(dir.file("out"));
  size_t eol = data.find('\n');
  if (eol == std::string::npos || sscanf(data.c_str(), "%d %d", &out->width, &out->height) != 2)
    return false;
  out->rgb.assign(data.begin() + std::ptrdiff_t(eol + 1), data.end());
  return out->rgb.size() == size_t(out->width) * size_t(out->height) * 3;
}

// Frame n of a loaded GIF: the one Surface, or the n-th layer's.
const Surface* GifFrameSurface(const Surface* loaded, int n) {
  if (loaded->type != KindLayeredImage) return n == 0 ? loaded : nullptr;
  const LayeredImage* li = reinterpret_cast<const LayeredImage*>(loaded);
  return n < li->root->childCount ? li->root->children[n].surface : nullptr;
}

// Our frame n against Pillow's inside the rectangle the image covers on
// the screen; outside it our frame holds index 0 (Pillow's canvas there
// holds the frames before, or its background).
::testing::AssertionResult FrameMatchesPillow(const std::vector<uint8_t>& file,
                                              const Surface* loaded, int n, int left, int top,
                                              int right, int bottom) {
  const Surface* s = GifFrameSurface(loaded, n);
  if (!s) return ::testing::AssertionFailure() << "no frame " << n;
  PillowFrame p;
  if (!PillowDecode(file, n, &p)) return ::testing::AssertionFailure() << "Pillow failed";
  if (p.width < s->width || p.height < s->height)
    return ::testing::AssertionFailure() << "Pillow's canvas is smaller";
  for (int y = 0; y < s->height; y++)
    for (int x = 0; x < s->width; x++) {
      bool inside = x >= left && x < right && y >= top && y < bottom;
      Bgra ours = PixelAt(s, x, y);
      const uint8_t* q = &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
      if (inside ? (ours.r != q[0] || ours.g != q[1] || ours.b != q[2])
                 : s->pixels[size_t(y) * size_t(s->width) + size_t(x)] != 0)
        return ::testing::AssertionFailure()
               << "frame " << n << " at " << x << "," << y << ": " << int(ours.r) << ","
               << int(ours.g) << "," << int(ours.b) << (inside ? " for Pillow's " : " not index 0 ")
               << int(q[0]) << "," << int(q[1]) << "," << int(q[2]);
    }
  return ::testing::AssertionSuccess();
}

// Colours that differ from entry to entry, none black.
std::vector<GifColorType> Ramp(int count) {
  std::vector<GifColorType> c;
  for (int i = 0; i < count; i++)
    c.push_back({uint8_t(255 - i), uint8_t(1 + i * 37 % 255), uint8_t(1 + i * 91 % 255)});
  return c;
}

std::vector<uint8_t> Indices(int w, int h, int count, int seed) {
  std::vector<uint8_t> px(size_t(w) * size_t(h));
  for (size_t i = 0; i < px.size(); i++) px[i] = uint8_t((i * 7 + size_t(seed)) % size_t(count));
  return px;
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
                                  {2, 1, 3, 2, std::vector<uint8_t>(6, 1)},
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

TEST(Gif, DamagedFilesAreRefused) {
  std::vector<uint8_t> file =
      EncodeGif(4, 4, kUprightColours, {{0, 0, 4, 4, std::vector<uint8_t>(16, 1)}});
  for (size_t cut : {file.size() - 3, size_t(20), size_t(8)}) {
    g_imageError = 0;
    Surface* s = LoadGif(file.data(), cut);
    EXPECT_EQ(s, nullptr) << cut;
    FreeSurface(s);
  }
}

// Writers often give a colour resolution below their colour map's size, and
// place images partly off the logical screen: the colours of the map the
// image uses all show, and each image is cut to the screen while the rest
// of the file is kept. Pillow decodes the same files as the reference (it
// grows its canvas to hold an image past the screen; the screen is its top
// left corner).
TEST(Gif, ColourMapsAndImagesPastTheScreenMatchPillow) {
  if (!HavePillow()) GTEST_SKIP() << "/usr/bin/python3 with Pillow is not installed";
  struct Rect {
    int left, top, right, bottom;  // what the image covers on the screen
  };
  struct Case {
    const char* name;
    int colourResolution;
    std::vector<GifImage> images;
    std::vector<Rect> covered;
  };
  const int w = 8, h = 6;
  const std::vector<Case> cases = {
      {"resolution 1, 16-colour global map",
       1,
       {{0, 0, w, h, Indices(w, h, 16, 0)}},
       {{0, 0, w, h}}},
      {"resolution 2, 256-colour local map",
       2,
       {{0, 0, w, h, Indices(w, h, 256, 200), Ramp(256)}},
       {{0, 0, w, h}}},
      {"past the right and bottom", 8, {{4, 3, 6, 5, Indices(6, 5, 16, 3)}}, {{4, 3, w, h}}},
      {"interlaced, past the bottom",
       8,
       {{1, 2, 5, 9, Indices(5, 9, 16, 5), {}, true}},
       {{1, 2, 6, h}}},
      {"middle image of three past the screen",
       8,
       {{0, 0, w, h, Indices(w, h, 16, 1)},
        {5, 2, 7, 7, Indices(7, 7, 16, 2)},
        {0, 0, w, h, Indices(w, h, 16, 4)}},
       {{0, 0, w, h}, {5, 2, w, h}, {0, 0, w, h}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = EncodeGif(w, h, Ramp(16), c.images, -1, c.colourResolution);
    Surface* s = DecodeImage(file.data(), file.size());
    ASSERT_NE(s, nullptr);
    for (size_t n = 0; n < c.covered.size(); n++) {
      const Rect& r = c.covered[n];
      const Surface* frame = GifFrameSurface(s, int(n));
      ASSERT_NE(frame, nullptr);
      EXPECT_EQ(frame->width, w);
      EXPECT_EQ(frame->height, h);
      EXPECT_TRUE(FrameMatchesPillow(file, s, int(n), r.left, r.top, r.right, r.bottom));
    }
    FreeSurface(s);
  }
}

// An image of no width is left out and the images around it are kept.
// Pillow refuses that image and every one after it, so its reference is
// the same file with the image one pixel wide, which the images around it
// do not see: the first is decoded before it, the third covers the screen.
TEST(Gif, ImageOfNoWidthLeavesTheRestOfTheFile) {
  if (!HavePillow()) GTEST_SKIP() << "/usr/bin/python3 with Pillow is not installed";
  const int w = 8, h = 6;
  std::vector<uint8_t> oneWide = EncodeGif(w, h, Ramp(16),
                                           {{0, 0, w, h, Indices(w, h, 16, 1)},
                                            {1, 1, 1, 5, Indices(1, 5, 16, 2)},
                                            {0, 0, w, h, Indices(w, h, 16, 4)}});
  // The second image descriptor: separator, left 1, top 1, width 1, height 5.
  const uint8_t descriptor[] = {0x2C, 1, 0, 1, 0, 1, 0, 5, 0};
  auto at =
      std::search(oneWide.begin(), oneWide.end(), std::begin(descriptor), std::end(descriptor));
  ASSERT_NE(at, oneWide.end());
  std::vector<uint8_t> noWidth = oneWide;
  noWidth[size_t(at - oneWide.begin()) + 5] = 0;
  Surface* s = DecodeImage(noWidth.data(), noWidth.size());
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->type, KindLayeredImage);
  ASSERT_EQ(reinterpret_cast<LayeredImage*>(s)->root->childCount, 3);
  EXPECT_TRUE(FrameMatchesPillow(oneWide, s, 0, 0, 0, w, h));
  EXPECT_TRUE(FrameMatchesPillow(oneWide, s, 1, 0, 0, 0, 0));  // index 0 everywhere
  EXPECT_TRUE(FrameMatchesPillow(oneWide, s, 2, 0, 0, w, h));
  FreeSurface(s);
}
