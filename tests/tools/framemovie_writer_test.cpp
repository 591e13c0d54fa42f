// The frame-movie writer's layout, and packtool making a movie of picture
// files into the main pack, where the engine's reader opens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/bytes.h"
#include "data/data_layer.h"
#include "data/pack.h"
#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/snapshot.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"
#include "tools/framemoviewriter.h"
#include "tools/picenc.h"

namespace {

// The sizes are a 16-byte header plus each frame as a 4-byte length and its bytes: 16 + 4 + 3 + 4
// + 2 = 29. The second frame's length starts at 23, after the first length at 16 and its three
// bytes at 20.
TEST(FrameMovieWriter, WritesTheHeaderAndEachFrameAfterItsLength) {
  FrameMovieSource m;
  m.frames = {{1, 2, 3}, {4, 5}};
  std::vector<uint8_t> bytes = WriteFrameMovie(m);
  ASSERT_EQ(bytes.size(), 16u + 4 + 3 + 4 + 2);
  EXPECT_EQ(bytes[0], 'F');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(LoadLe32(&bytes[4]), 2u);
  EXPECT_EQ(LoadLe32(&bytes[12]), 4u + 3 + 4 + 2) << "all frames with their lengths";
  EXPECT_EQ(LoadLe32(&bytes[16]), 3u);
  EXPECT_EQ(bytes[20], 1);
  EXPECT_EQ(LoadLe32(&bytes[23]), 2u);
  // Damaged movies for tests: the values given are written as they are.
  m.frameCount = 0;
  // The value at offset 12 is the buffer size, which by default is the 13 bytes of frames with
  // their lengths; frameCount and bufferSize override the counted values.
  m.bufferSize = 7;
  bytes = WriteFrameMovie(m);
  EXPECT_EQ(LoadLe32(&bytes[4]), 0u);
  EXPECT_EQ(LoadLe32(&bytes[12]), 7u);
}

TEST(Packtool, MakesAFrameMovieOfPictureFiles) {
  HeadlessReset();
  ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
  TempDir dir;
  std::vector<uint8_t> bgr(4 * 3 * 3);
  for (int f = 0; f < 2; f++) {
    // Frame 1's bytes are frame 0's plus 100, cut to a byte, so the two frames differ.
    for (size_t i = 0; i < bgr.size(); i++) bgr[i] = uint8_t(i * 9 + f * 100);
    ASSERT_TRUE(
        WriteImageFile(dir.file("f" + std::to_string(f) + ".bmp").c_str(), bgr.data(), 4, 3));
  }
  // The comment and the blank line are skipped, leaving two frames; the count check below depends
  // on that.
  const std::string list = "# two frames\nf0.bmp\n\nf1.bmp\n";
  const std::string manifest = "arch 0 frames.txt movie\nindex 16\ngroup 0 4096\n";
  ASSERT_TRUE(WriteWholeFile(dir.file("frames.txt").c_str(), list.data(), list.size()));
  ASSERT_TRUE(WriteWholeFile(dir.file("game.txt").c_str(), manifest.data(), manifest.size()));
  std::string out;
  const std::string packtool = ShellQuote(std::string(VANTOR_BINARY_DIR) + "/packtool");
  ASSERT_EQ(RunIn(dir.path(), packtool + " build game.txt", &out), 0) << out;
  SetBasePath((dir.path() + "/").c_str());
  // 16 is the index offset the manifest's "index 16" line sets; the movie is then entry 0 of pack
  // 1.
  ASSERT_EQ(LoadArchiveIndex(16), 1);
  uint32_t length = 0;
  uint8_t* data = LoadPackEntry(1, 0, &length);
  ASSERT_NE(data, nullptr);
  std::vector<uint8_t> entry(data, data + length);
  free(data);
  std::vector<uint8_t> want;
  std::string error;
  // The expected bytes come from the same list through the library, so packtool must add nothing
  // of its own.
  ASSERT_TRUE(FrameListToMovie(list, dir.path(), &want, &error)) << error;
  EXPECT_EQ(entry, want);
  EXPECT_EQ(LoadLe32(&entry[4]), 2u);
  // The frames are show-side pictures.
  std::string file;
  ASSERT_TRUE(ReadWholeFile(dir.file("f1.bmp").c_str(), &file));
  std::vector<uint8_t> frame;
  // The second frame packed as a show-side picture with zero offsets must appear byte for byte
  // inside the entry.
  ASSERT_TRUE(PictureFileToPacked(file, "", PackedSide::Show, 0, 0, false, &frame, &error));
  EXPECT_TRUE(std::search(entry.begin(), entry.end(), frame.begin(), frame.end()) != entry.end());
  ResetDataLayer();
  // A list without pictures is refused with its line.
  const std::string empty = "# none\n";
  // Overwrites the list the unchanged manifest names, so the rebuild fails on the list alone.
  ASSERT_TRUE(WriteWholeFile(dir.file("frames.txt").c_str(), empty.data(), empty.size()));
  EXPECT_NE(RunIn(dir.path(), packtool + " build game.txt", &out), 0);
  EXPECT_NE(out.find("names no pictures"), std::string::npos) << out;
  PlatformStop();
}

}  // namespace
