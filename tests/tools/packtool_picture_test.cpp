/*
 * Checks packtool's picture-based manifest items from start to finish. Each test writes source
 * files and a manifest into a temporary folder, runs packtool build there, points the data layer
 * at that folder and loads entries from pack 0 to compare them with decoded pixels or with the
 * writer's own bytes. It then writes a bad manifest and checks that the refusal names the file or
 * the list line. The headless platform is started and stopped around each test.
 */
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
#include "tools/picwriters.h"

namespace {

// A 5 x 4 picture with a red top row and a green left column on blue.
std::vector<uint8_t> TestPicture() {
  // Pixels are in BGR order, so 200, 0, 0 is the blue background. The red top row is set last and
  // wins at the corner: (0, 0) is first set to green, then to red.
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
  // Both the stored BMP and the zlib PNG must decode to the same 5 x 4 pixels.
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
        // The stride is s->type bytes, and only the first 3 bytes of each pixel are compared, so a
        // decoder giving 3 or 4 bytes per pixel passes.
        const uint8_t* p = s->pixels + (y * 5 + x) * s->type;
        EXPECT_EQ(0, memcmp(p, &bgr[(y * 5 + x) * 3], 3)) << entry << " at " << x << "," << y;
      }
    FreeSurface(s);
  }
  // Clears the folder before the bad build below.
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

TEST(Packtool, CutsFaceSheetsAndListsIconImageSets) {
  HeadlessReset();
  ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
  TempDir dir;
  // 5 x 4, cut into two face rows of 5 x 2.
  std::vector<uint8_t> bgr = TestPicture();
  ASSERT_TRUE(WriteImageFile(dir.file("faces.png").c_str(), bgr.data(), 5, 4));
  ASSERT_TRUE(WriteImageFile(dir.file("a.png").c_str(), bgr.data(), 5, 4));
  const char kList[] = "# name x y normal hover pressed\nbutton 10 20 a.png a.png a.png\n";
  ASSERT_TRUE(WriteWholeFile(dir.file("icons.txt").c_str(), kList, sizeof kList - 1));
  const char kManifest[] =
      "scn 4 faces.png stored faces sheet32 2\n"
      "scn 5 icons.txt zlib iconset\n";
  ASSERT_TRUE(WriteWholeFile(dir.file("game.txt").c_str(), kManifest, sizeof kManifest - 1));
  std::string packtool = ShellQuote(std::string(VANTOR_BINARY_DIR) + "/packtool");
  std::string out;
  ASSERT_EQ(RunIn(dir.path(), packtool + " build game.txt", &out), 0) << out;

  SetBasePath((dir.path() + "/").c_str());
  uint32_t length = 0;
  uint8_t* data = LoadPackEntry(0, 4, &length);
  ASSERT_NE(data, nullptr);
  std::vector<uint8_t> bgra;
  // Adds alpha 255 to each pixel, since the decoders make a 24-bit picture opaque.
  for (size_t i = 0; i < bgr.size(); i += 3)
    bgra.insert(bgra.end(), {bgr[i], bgr[i + 1], bgr[i + 2], 255});
  // Rows 5 wide and 2 high, 2 of them, matching "sheet32 2" for the 5 x 4 picture.
  std::vector<uint8_t> want = WriteFaceSheet(FaceLayout::Sheet32, 5, 2, 2, bgra.data(), nullptr);
  EXPECT_EQ(std::vector<uint8_t>(data, data + length), want);
  free(data);

  data = LoadPackEntry(0, 5, &length);
  ASSERT_NE(data, nullptr);
  Surface* s = DecodeImage(data, length);
  free(data);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->type, KindPartSet);
  const PartSet* set = reinterpret_cast<const PartSet*>(s);
  ASSERT_EQ(set->count, 1);
  // The entry takes the list's name as its header; part 2 takes the list's position, and part 1's
  // pixels are the picture as BGRA.
  EXPECT_STREQ(reinterpret_cast<const char*>(set->entries[0].header), "button");
  EXPECT_EQ(set->entries[0].parts[2].x, 10);
  EXPECT_EQ(set->entries[0].parts[2].y, 20);
  EXPECT_EQ(0, memcmp(set->entries[0].parts[1].surface->pixels, bgra.data(), bgra.size()));
  FreeSurface(s);
  SetBasePath(nullptr);

  // An 8-bit layout of a 24-bit picture, a height that is no whole number
  // of rows and a list line short of its files are refused with the line.
  const char* bad[] = {"scn 4 faces.png stored faces plain8 2\n",
                       "scn 4 faces.png faces sheet32 3\n", "scn 4 faces.png faces wide 2\n"};
  for (const char* line : bad) {
    ASSERT_TRUE(WriteWholeFile(dir.file("bad.txt").c_str(), line, strlen(line)));
    out.clear();
    EXPECT_NE(RunIn(dir.path(), packtool + " build bad.txt", &out), 0) << line;
    EXPECT_NE(out.find("faces.png"), std::string::npos) << out;
  }
  // Overwrites the list the unchanged manifest names with a line giving one file where three are
  // needed.
  const char kShort[] = "button 10 20 a.png\n";
  ASSERT_TRUE(WriteWholeFile(dir.file("icons.txt").c_str(), kShort, sizeof kShort - 1));
  out.clear();
  EXPECT_NE(RunIn(dir.path(), packtool + " build game.txt", &out), 0);
  EXPECT_NE(out.find("icon list line 1"), std::string::npos) << out;
  PlatformStop();
}
