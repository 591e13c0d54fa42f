#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/pack.h"
#include "image/decode.h"
#include "image/surface.h"
#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/snapshot.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"

namespace {

// A 5 x 4 picture with a red top row and a green left column on blue.
std::vector<uint8_t> TestPicture() {
  std::vector<uint8_t> bgr(5 * 4 * 3);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 5; x++) {
      uint8_t* p = &bgr[(y * 5 + x) * 3];
      p[0] = 200, p[1] = 0, p[2] = 0;
      if (x == 0) p[0] = 0, p[1] = 255, p[2] = 0;
      if (y == 0) p[0] = 0, p[1] = 0, p[2] = 255;
    }
  return bgr;
}

}  // namespace

TEST(Packtool, TurnsPictureFilesIntoPackedEntries) {
  HeadlessReset();
  ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
  TempDir dir;
  std::vector<uint8_t> bgr = TestPicture();
  ASSERT_TRUE(WriteImageFile(dir.file("pic.bmp").c_str(), bgr.data(), 5, 4));
  ASSERT_TRUE(WriteImageFile(dir.file("pic.png").c_str(), bgr.data(), 5, 4));
  FILE* f = fopen(dir.file("game.txt").c_str(), "w");
  ASSERT_TRUE(f);
  fputs("scn 4 pic.bmp stored picture CF image\nscn 5 pic.png zlib picture image\n", f);
  fclose(f);
  std::string out;
  ASSERT_EQ(
      RunIn(dir.path(),
            ShellQuote(std::string(VANTOR_BINARY_DIR) + "/packtool") + " build game.txt", &out),
      0)
      << out;

  SetBasePath((dir.path() + "/").c_str());
  for (int entry : {4, 5}) {
    uint32_t length = 0;
    uint8_t* data = LoadPackEntry(0, entry, &length);
    ASSERT_NE(data, nullptr) << entry;
    EXPECT_EQ(data[0], 'C') << "a packed picture, not the file as is";
    Surface* s = DecodeImage(data, length);
    free(data);
    ASSERT_NE(s, nullptr) << entry;
    ASSERT_EQ(s->width, 5);
    ASSERT_EQ(s->height, 4);
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 5; x++) {
        const uint8_t* p = s->pixels + (y * 5 + x) * s->type;
        EXPECT_EQ(0, memcmp(p, &bgr[(y * 5 + x) * 3], 3)) << entry << " at " << x << "," << y;
      }
    FreeSurface(s);
  }
  SetBasePath(nullptr);

  // A file that is no picture is refused with the line named.
  ASSERT_TRUE(WriteWholeFile(dir.file("junk.bmp").c_str(), "not a picture", 13));
  f = fopen(dir.file("bad.txt").c_str(), "w");
  ASSERT_TRUE(f);
  fputs("scn 4 junk.bmp stored picture\n", f);
  fclose(f);
  out.clear();
  EXPECT_NE(
      RunIn(dir.path(), ShellQuote(std::string(VANTOR_BINARY_DIR) + "/packtool") + " build bad.txt",
            &out),
      0);
  EXPECT_NE(out.find("junk.bmp"), std::string::npos) << out;
  PlatformStop();
}
