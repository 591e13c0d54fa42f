// The decoder chain and BMP files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "data/bytes.h"
#include "image/bmp.h"
#include "image/decode.h"
#include "image/packed.h"
#include "platform/file.h"
#include "screen/current_picture.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "tests/picture/picture_util.h"
#include "tools/picwriters.h"

namespace {

std::string TempPath(const char* name) {
  return std::string(VANTOR_BINARY_DIR) + "/picture_test_" + name;
}

Surface* MakeSurface(int32_t type, int32_t w, int32_t h, const std::vector<uint8_t>& bgra) {
  Surface* s = CreateSurface(type, w, h);
  for (size_t i = 0; i < size_t(w) * h; i++) {
    if (type == Indexed8) continue;
    memcpy(s->pixels + i * size_t(type), &bgra[i * 4], size_t(type));
  }
  return s;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::string data;
  EXPECT_TRUE(ReadWholeFile(path.c_str(), &data));
  return std::vector<uint8_t>(data.begin(), data.end());
}

}  // namespace

TEST(DecoderChain, TableOrderPutsPartSetsBeforeTileSheets) {
  const char* names[] = {"packed", "bmp", "partset", "tiles", "psd",
                         "motion", "png", "jpeg",    "gif",   "end"};
  for (int i = 0; i < kImageLoaderCount; i++) EXPECT_STREQ(g_imageLoaderTable[i].name, names[i]);
  // A part set file is taken by the part-set loader, not read as a "CP" sheet.
  std::vector<uint8_t> px(4 * 4, 200);
  PartSetEntrySource e;
  for (PartSource& p : e.parts) {
    p.width = 2;
    p.height = 2;
    p.bgra = px.data();
  }
  std::vector<uint8_t> file = WritePartSet({e});
  Surface* s = DecodeImage(file.data(), file.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->type, KindPartSet);
  // The loaders before it refused the data; the result still reads as success.
  EXPECT_EQ(g_imageError, 0);
  FreeSurface(s);
}

TEST(DecoderChain, NothingAcceptsGarbage) {
  std::vector<uint8_t> junk(100, 0x5A);
  g_imageError = 0;
  EXPECT_EQ(DecodeImage(junk.data(), junk.size()), nullptr);
  EXPECT_EQ(g_imageError, 5);
  EXPECT_EQ(DecodeImage(junk.data(), 0), nullptr);
  EXPECT_EQ(g_imageError, 5);
}

TEST(DecoderChain, EightBitResultsGetOpaquePaletteButEntry255Keeps) {
  Surface* s = CreateSurface(Indexed8, 3, 2);
  memset(s->block, 0, 1024 + 6);  // reserved bytes 0
  s->block[255 * 4 + 3] = 0;
  std::string path = TempPath("pal.bmp");
  ASSERT_EQ(SaveBmp(nullptr, path.c_str(), s), 0);
  FreeSurface(s);
  std::vector<uint8_t> file = ReadFile(path);
  s = DecodeImage(file.data(), file.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->type, Indexed8);
  for (int i = 0; i < 255; i++) ASSERT_EQ(s->block[i * 4 + 3], 255) << i;
  EXPECT_EQ(s->block[255 * 4 + 3], 0);
  FreeSurface(s);
  FileDelete(path.c_str());
}

TEST(Bmp, SaveAndLoadRoundTrips) {
  const int32_t w = 5, h = 3;  // rows need padding at every depth
  std::vector<uint8_t> bgra = UprightBgra(w, h);
  for (size_t i = 0; i < bgra.size(); i += 4) bgra[i + 3] = uint8_t(i);  // alpha is dropped
  for (int32_t type : {Indexed8, Bgr24, Bgra32}) {
    Surface* s = MakeSurface(type, w, h, bgra);
    if (type == Indexed8) {
      std::vector<uint8_t> idx = UprightIndices(w, h), pal = UprightPalette();
      memcpy(s->pixels, idx.data(), idx.size());
      memcpy(s->block, pal.data(), 1024);
    }
    std::string path = TempPath("rt.bmp");
    ASSERT_EQ(SaveBmp(nullptr, path.c_str(), s), 0) << type;
    std::vector<uint8_t> file = ReadFile(path);
    const int savedType = type == Bgra32 ? Bgr24 : type;
    const size_t rowBytes = (size_t(savedType) * w + 3) / 4 * 4;
    const size_t offset = savedType == Indexed8 ? 1078 : 54;
    EXPECT_EQ(file.size(), offset + rowBytes * h) << type;
    EXPECT_EQ(LoadLe32(&file[10]), offset);
    EXPECT_EQ(LoadLe16(&file[28]), savedType * 8);
    Surface* back = LoadBmp(file.data(), file.size());
    ASSERT_NE(back, nullptr) << type;
    EXPECT_EQ(back->type, savedType);
    ExpectUpright(back);
    for (int32_t y = 0; y < h; y++)
      for (int32_t x = 0; x < w; x++) {
        Bgra a = PixelAt(s, x, y), b = PixelAt(back, x, y);
        ASSERT_EQ(Bytes({a.b, a.g, a.r}), Bytes({b.b, b.g, b.r})) << type << " " << x << "," << y;
      }
    FreeSurface(back);
    FreeSurface(s);
    FileDelete(path.c_str());
  }
}

// Whole files, hand-computed: an 8-bit surface of 3 x 2 pixels has rows of 4
// bytes after the 1024-byte colour table; a 16-bit one has no colour table.
TEST(Bmp, SavedFilesHoldTheseBytes) {
  auto header = [](uint32_t fileSize, uint32_t offset, int32_t w, int32_t h, uint16_t bits,
                   uint32_t imageSize, uint32_t coloursUsed) {
    std::vector<uint8_t> f(54, 0);
    f[0] = 'B';
    f[1] = 'M';
    StoreLe32(&f[2], fileSize);
    StoreLe32(&f[10], offset);
    StoreLe32(&f[14], 40);
    StoreLe32(&f[18], uint32_t(w));
    StoreLe32(&f[22], uint32_t(h));
    StoreLe16(&f[26], 1);
    StoreLe16(&f[28], bits);
    StoreLe32(&f[34], imageSize);
    StoreLe32(&f[46], coloursUsed);
    return f;
  };
  std::string path = TempPath("bytes.bmp");

  Surface* s = CreateSurface(Indexed8, 3, 2);
  for (int i = 0; i < 1024; i++) s->block[i] = uint8_t(i * 7);
  memcpy(s->pixels, Bytes({1, 2, 3, 4, 5, 6}).data(), 6);
  ASSERT_EQ(SaveBmp(nullptr, path.c_str(), s), 0);
  std::vector<uint8_t> want = header(1086, 1078, 3, 2, 8, 8, 256);
  want.insert(want.end(), s->block, s->block + 1024);  // reserved bytes as they stand
  for (int b : {4, 5, 6, 0, 1, 2, 3, 0}) want.push_back(uint8_t(b));  // bottom row first
  EXPECT_EQ(ReadFile(path), want);
  FreeSurface(s);

  s = CreateSurface(Rgb555, 1, 1);
  StoreLe16(s->pixels, 0x1234);
  ASSERT_EQ(SaveBmp(nullptr, path.c_str(), s), 0);
  want = header(58, 54, 1, 1, 16, 4, 0);
  for (int b : {0x34, 0x12, 0, 0}) want.push_back(uint8_t(b));
  EXPECT_EQ(ReadFile(path), want);
  FreeSurface(s);
  FileDelete(path.c_str());
}

TEST(Bmp, ThirtyTwoBitFilesLoadAsTwentyFourBit) {
  // A 32-bit file as another program writes it.
  const int32_t w = 2, h = 2;
  std::vector<uint8_t> f(54 + w * h * 4, 0);
  f[0] = 'B';
  f[1] = 'M';
  StoreLe32(&f[2], uint32_t(f.size()));
  StoreLe32(&f[10], 54);
  StoreLe32(&f[14], 40);
  StoreLe32(&f[18], w);
  StoreLe32(&f[22], h);
  StoreLe16(&f[26], 1);
  StoreLe16(&f[28], 32);
  for (int i = 0; i < 4; i++) f[54 + i * 4 + 2] = uint8_t(10 * (i + 1));  // reds 10..40
  Surface* s = LoadBmp(f.data(), f.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->type, Bgr24);
  EXPECT_EQ(PixelAt(s, 0, 0).r, 30);  // file row 1 is the top row
  EXPECT_EQ(PixelAt(s, 1, 1).r, 20);
  FreeSurface(s);
}

TEST(Bmp, DamagedAndUnsupportedFilesAreRefused) {
  Surface* s = CreateSurface(Bgr24, 4, 4);
  memset(s->pixels, 1, 48);
  std::string path = TempPath("bad.bmp");
  ASSERT_EQ(SaveBmp(nullptr, path.c_str(), s), 0);
  FreeSurface(s);
  std::vector<uint8_t> good = ReadFile(path);
  FileDelete(path.c_str());
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
    int width;  // bytes written at `at`
  };
  const Case cases[] = {{"compressed", 30, 1, 4},          {"4-bit", 28, 4, 2},
                        {"top-down", 22, 0xFFFFFFFCu, 4},  {"huge height", 22, 0x7FFFFFFF, 4},
                        {"huge width", 18, 0x40000000, 4}, {"pixels past the end", 10, 5000, 4},
                        {"core header", 14, 12, 4}};
  for (const Case& c : cases) {
    std::vector<uint8_t> f = good;
    if (c.width == 4)
      StoreLe32(&f[c.at], c.value);
    else
      StoreLe16(&f[c.at], uint16_t(c.value));
    g_imageError = 0;
    EXPECT_EQ(LoadBmp(f.data(), f.size()), nullptr) << c.name;
    EXPECT_EQ(g_imageError, 2) << c.name;
  }
  g_imageError = 0;
  EXPECT_EQ(LoadBmp(good.data(), good.size() - 1), nullptr);  // truncated
  EXPECT_EQ(g_imageError, 2);
  EXPECT_EQ(LoadBmp(good.data(), 20), nullptr);
}

TEST(Bmp, SaveReportsFilesThatCannotBeWritten) {
  Surface* s = CreateSurface(Bgr24, 3, 2);
  memset(s->pixels, 0, 18);
  EXPECT_EQ(SaveBmp(nullptr, "/nonexistent-dir/x/y.bmp", s), 4);
  EXPECT_EQ(g_imageError, 4);
  std::string path = TempPath("short.bmp");
  FileLimitWrites(20);
  EXPECT_EQ(SaveBmp(nullptr, path.c_str(), s), 4);
  FileLimitWrites(-1);
  EXPECT_EQ(SaveBmp(nullptr, path.c_str(), nullptr), 2);
  // A 24-bit surface of width 3 has rows of 12 bytes.
  EXPECT_EQ(SaveBmp(nullptr, path.c_str(), s), 0);
  EXPECT_EQ(ReadFile(path).size(), 54u + 12 * 2);
  // A screenshot name planted as a link in the game folder is not written
  // through.
  std::string link = TempPath("link.bmp");
  FileDelete(link.c_str());
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  EXPECT_EQ(SaveBmp(nullptr, link.c_str(), s), 4);
  EXPECT_EQ(ReadFile(path).size(), 54u + 12 * 2);
  FileDelete(link.c_str());
  FileDelete(path.c_str());
  FreeSurface(s);
}

TEST(Bmp, PictureFromBmpKeepsRowsBottomUpWithoutPadding) {
  ResetPicture();
  const int32_t w = 3, h = 2;
  Surface* s = CreateSurface(Bgr24, w, h);
  for (int i = 0; i < w * h * 3; i++) s->pixels[i] = uint8_t(i + 1);
  std::string path = TempPath("pic.bmp");
  ASSERT_EQ(SaveBmp(nullptr, path.c_str(), s), 0);
  std::vector<uint8_t> file = ReadFile(path);
  FileDelete(path.c_str());
  const int savedMode = g_screen.trueColor;
  g_screen.trueColor = 1;
  ASSERT_EQ(LoadPictureFromBmp(file.data(), file.size()), 1);
  EXPECT_EQ(g_picture.pictureWidth, w);
  EXPECT_EQ(g_picture.pictureHeight, h);
  EXPECT_EQ(g_picture.pictureX, 0);
  // Memory row 0 is the bottom row of the picture: the Surface's row 1.
  EXPECT_EQ(0, memcmp(g_picture.picturePixels, s->pixels + w * 3, w * 3));
  EXPECT_EQ(0, memcmp(g_picture.picturePixels + w * 3, s->pixels, w * 3));
  ResetPicture();
  // A 24-bit file in 8-bit mode, and a truncated file, make no picture.
  g_screen.trueColor = 0;
  EXPECT_EQ(LoadPictureFromBmp(file.data(), file.size()), 0);
  EXPECT_EQ(g_picture.picturePixels, nullptr);
  g_screen.trueColor = 1;
  EXPECT_EQ(LoadPictureFromBmp(file.data(), 60), 0);
  EXPECT_EQ(g_picture.picturePixels, nullptr);
  EXPECT_EQ(g_picture.pictureWidth, 0);
  g_screen.trueColor = savedMode;
  ResetPicture();
  FreeSurface(s);
}

TEST(Bmp, PictureFromBmpIn8BitModeHandsOverItsColours) {
  ResetPicture();
  Surface* s = CreateSurface(Indexed8, 2, 2);
  for (int i = 0; i < 1024; i++) s->block[i] = uint8_t(i);
  memcpy(s->pixels, Bytes({1, 2, 3, 4}).data(), 4);
  std::string path = TempPath("pic8.bmp");
  ASSERT_EQ(SaveBmp(nullptr, path.c_str(), s), 0);
  std::vector<uint8_t> file = ReadFile(path);
  FileDelete(path.c_str());
  PaletteEntry screen[256];
  memset(screen, 0x77, sizeof screen);
  const int savedMode = g_screen.trueColor;
  g_screen.trueColor = 0;
  g_palettes.palette = screen;
  ASSERT_EQ(LoadPictureFromBmp(file.data(), file.size()), 1);
  g_palettes.palette = nullptr;
  g_screen.trueColor = savedMode;
  // Red, green, blue from the colour table's bytes 2, 1, 0; flags untouched.
  EXPECT_EQ(screen[7].red, 30);
  EXPECT_EQ(screen[7].green, 29);
  EXPECT_EQ(screen[7].blue, 28);
  EXPECT_EQ(screen[7].flags, 0x77);
  EXPECT_EQ(std::vector<uint8_t>(g_picture.picturePixels, g_picture.picturePixels + 4),
            Bytes({3, 4, 1, 2}));
  ResetPicture();
  FreeSurface(s);
}

namespace {

// An 8-bit 2 x 2 file whose information header is headerSize bytes long.
// The header's bytes after its first 40 are what a longer header holds
// (colour masks, colour space), never colours; the table after it holds
// entry i = {blue i, green 255 - i, red i ^ 0x5A}.
std::vector<uint8_t> IndexedBmp(uint32_t headerSize) {
  const size_t table = 14 + size_t(headerSize), pixels = table + 1024;
  std::vector<uint8_t> f(pixels + 2 * 4, 0);  // two rows of 2 bytes padded to 4
  f[0] = 'B';
  f[1] = 'M';
  StoreLe32(&f[2], uint32_t(f.size()));
  StoreLe32(&f[10], uint32_t(pixels));
  StoreLe32(&f[14], headerSize);
  StoreLe32(&f[18], 2);
  StoreLe32(&f[22], 2);
  StoreLe16(&f[26], 1);
  StoreLe16(&f[28], 8);
  StoreLe32(&f[46], 256);
  for (size_t i = 54; i < table; i++) f[i] = 0xEE;
  for (int i = 0; i < 256; i++) {
    f[table + 4 * i] = uint8_t(i);
    f[table + 4 * i + 1] = uint8_t(255 - i);
    f[table + 4 * i + 2] = uint8_t(i ^ 0x5A);
  }
  // The bottom row first.
  f[pixels] = 3;
  f[pixels + 1] = 4;
  f[pixels + 4] = 1;
  f[pixels + 5] = 2;
  return f;
}

// The show-picture side's reader in 8-bit mode into a screen palette of
// 0x77 bytes; 1 when it made a picture.
int LoadIndexedPicture(const std::vector<uint8_t>& f, PaletteEntry* screen) {
  ResetPicture();
  memset(screen, 0x77, 256 * sizeof(PaletteEntry));
  const int savedMode = g_screen.trueColor;
  g_screen.trueColor = 0;
  g_palettes.palette = screen;
  int made = LoadPictureFromBmp(f.data(), f.size());
  g_palettes.palette = nullptr;
  g_screen.trueColor = savedMode;
  return made;
}

}  // namespace

// The 40-byte header, the OS/2 version-2 header (64 bytes) and the 108- and
// 124-byte headers most current tools write: the colours are the file's own
// in both readers.
TEST(Bmp, LongerInformationHeadersKeepTheirOwnColours) {
  for (uint32_t headerSize : {40u, 64u, 108u, 124u}) {
    const std::vector<uint8_t> f = IndexedBmp(headerSize);
    Surface* s = LoadBmp(f.data(), f.size());
    ASSERT_NE(s, nullptr) << headerSize;
    EXPECT_EQ(s->type, Indexed8);
    for (int i : {0, 1, 7, 200, 255}) {
      EXPECT_EQ(s->block[i * 4], i) << headerSize << " entry " << i;
      EXPECT_EQ(s->block[i * 4 + 1], 255 - i) << headerSize << " entry " << i;
      EXPECT_EQ(s->block[i * 4 + 2], i ^ 0x5A) << headerSize << " entry " << i;
    }
    EXPECT_EQ(std::vector<uint8_t>(s->pixels, s->pixels + 4), Bytes({1, 2, 3, 4})) << headerSize;
    FreeSurface(s);

    PaletteEntry screen[256];
    ASSERT_EQ(LoadIndexedPicture(f, screen), 1) << headerSize;
    EXPECT_EQ(screen[7].red, 7 ^ 0x5A) << headerSize;
    EXPECT_EQ(screen[7].green, 255 - 7) << headerSize;
    EXPECT_EQ(screen[7].blue, 7) << headerSize;
    EXPECT_EQ(screen[7].flags, 0x77);
    EXPECT_EQ(std::vector<uint8_t>(g_picture.picturePixels, g_picture.picturePixels + 4),
              Bytes({3, 4, 1, 2}))
        << headerSize;
    ResetPicture();
  }
}

// A header size below 40 (the 12-byte core form, a short OS/2 version-2
// header) or one reaching past the data places nothing: both readers refuse.
TEST(Bmp, HeaderSizesBelowFortyOrPastTheDataAreRefused) {
  std::vector<uint8_t> f = IndexedBmp(124);
  for (uint32_t headerSize :
       {0u, 12u, 16u, 39u, uint32_t(f.size() - 14 + 1), 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    StoreLe32(&f[14], headerSize);
    g_imageError = 0;
    EXPECT_EQ(LoadBmp(f.data(), f.size()), nullptr) << headerSize;
    EXPECT_EQ(g_imageError, 2) << headerSize;
    PaletteEntry screen[256];
    EXPECT_EQ(LoadIndexedPicture(f, screen), 0) << headerSize;
    EXPECT_EQ(g_picture.picturePixels, nullptr);
    EXPECT_EQ(screen[7].red, 0x77) << "the screen palette is left alone";
  }
  // A header that ends exactly at the end of the data is whole; its table is
  // cut off there and the rows lie before it.
  f = IndexedBmp(40);
  StoreLe32(&f[14], uint32_t(f.size() - 14));
  StoreLe32(&f[10], 54);
  Surface* s = LoadBmp(f.data(), f.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->block[0], 0);
  EXPECT_EQ(s->block[1023], 0);
  FreeSurface(s);
}
