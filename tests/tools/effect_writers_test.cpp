// The animation-block assembler, and packtool making animation blocks,
// sprite sheets and digit sheets from text and picture files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/data_layer.h"
#include "data/pack.h"
#include "image/bmp.h"
#include "image/surface.h"
#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/snapshot.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"
#include "tools/effectwriters.h"

namespace {

// Comments after # and ; are ignored, and commas count as blanks. "frame packed 0:4 -1 20" becomes
// the record {0, 0, 4, -1, 20} and "frame bmp -3:300 0 0" becomes {1, -3, 300, 0, 0}, so the block
// must equal what the writer makes from those records and the same program steps.
TEST(AnimAssembler, WritesRecordsThenTheProgram) {
  std::vector<uint8_t> block;
  std::string error;
  ASSERT_TRUE(
      AssembleAnimBlock("# two frames\n"
                        "frame packed 0:4 -1 20\n"
                        "loop\n"
                        "draw 1, -2, 3   ; commas are blanks\n"
                        "frame bmp -3:300 0 0\n"
                        "wait 5 2\ncheck 3\nbyte 9, 8\nend\n",
                        &block, &error))
      << error;
  std::vector<uint8_t> program;
  AnimLoopPoint(&program);
  AnimDrawFrame(&program, 1, -2, 3);
  AnimWaitSteps(&program, 5, 2);
  AnimCheck(&program, 3);
  program.push_back(9);
  program.push_back(8);
  AnimEndByte(&program);
  EXPECT_EQ(block, WriteAnimBlock({{0, 0, 4, -1, 20}, {1, -3, 300, 0, 0}}, program));
  // Fixes the first record's bytes exactly, so the records come first and in this layout, not only
  // in the writer's own terms.
  const std::vector<uint8_t> head = {0, 0, 0, 4, 0, 0xFF, 0xFF, 20, 0, 0, 0};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), block.begin()));
  EXPECT_EQ(block[21], 255) << "the records' end byte";

  for (const char* bad : {"draw 1 2", "frame packed 4 0 0", "wait 70000 0", "jump 3", "byte 256"}) {
    // block and error are reused, so a refusal must still fill error.
    EXPECT_FALSE(AssembleAnimBlock(std::string("loop\n") + bad + "\n", &block, &error)) << bad;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

// An 8-bit picture of w x h whose pixel (x, y) is x + 16 y.
bool Write8(const std::string& path, int w, int h) {
  // Pixel values wrap through uint8_t; for example, (3, 1) is 19. The 1024-byte block is filled
  // with i cut to a byte, which the test later rebuilds with alpha forced to 255.
  Surface* s = CreateSurface(Indexed8, w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) s->pixels[y * w + x] = uint8_t(x + 16 * y);
  for (int i = 0; i < 1024; i++) s->block[i] = uint8_t(i);
  bool ok = SaveBmp(nullptr, path.c_str(), s) == 0;
  FreeSurface(s);
  return ok;
}

// packtool builds five scenario entries from one manifest; each entry is then loaded back from
// pack 0 and compared with the writer's output for the same input.
TEST(Packtool, MakesAnimationBlocksSpriteSheetsAndDigitSheets) {
  HeadlessReset();
  ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
  TempDir dir;
  ASSERT_TRUE(Write8(dir.file("sprites.bmp"), 4, 4));
  ASSERT_TRUE(Write8(dir.file("digits.bmp"), 20, 3));
  std::vector<uint8_t> bgr(20 * 3 * 3);
  // Values are i * 5 cut to a byte, so the colours differ along the row.
  for (size_t i = 0; i < bgr.size(); i++) bgr[i] = uint8_t(i * 5);
  ASSERT_TRUE(WriteImageFile(dir.file("colour.bmp").c_str(), bgr.data(), 20, 3));
  const std::string anim = "frame packed 0:4 1 2\nloop\ndraw 0 0 0\nwait 1 0\nend\n";
  ASSERT_TRUE(WriteWholeFile(dir.file("a.txt").c_str(), anim.data(), anim.size()));
  const std::string manifest =
      "scn 4 a.txt anim\n"
      "scn 5 sprites.bmp zlib sprites 2 2\n"
      "scn 6 digits.bmp digits plain\n"
      "scn 7 digits.bmp digits cp8\n"
      "scn 8 colour.bmp digits cp32\n";
  ASSERT_TRUE(WriteWholeFile(dir.file("game.txt").c_str(), manifest.data(), manifest.size()));
  std::string out;
  ASSERT_EQ(
      RunIn(dir.path(),
            ShellQuote(std::string(VANTOR_BINARY_DIR) + "/packtool") + " build game.txt", &out),
      0)
      << out;
  SetBasePath((dir.path() + "/").c_str());
  // Copies the loaded entry into a vector and frees the buffer from LoadPackEntry.
  auto entry = [](int n) {
    uint32_t length = 0;
    uint8_t* data = LoadPackEntry(0, n, &length);
    std::vector<uint8_t> bytes(data, data + length);
    free(data);
    return bytes;
  };
  std::vector<uint8_t> block;
  std::string error;
  ASSERT_TRUE(AssembleAnimBlock(anim, &block, &error));
  EXPECT_EQ(entry(4), block);
  // Four 2 x 2 frames, left to right and top to bottom.
  std::vector<std::vector<uint8_t>> frames = {
      {0, 1, 16, 17}, {2, 3, 18, 19}, {32, 33, 48, 49}, {34, 35, 50, 51}};
  EXPECT_EQ(entry(5), WriteSpriteSheet(2, 2, frames));
  std::vector<uint8_t> cells(20 * 3), palette(1024), bgra(20 * 3 * 4);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 20; x++) cells[y * 20 + x] = uint8_t(x + 16 * y);
  // The decoders make the palette's entries opaque.
  for (int i = 0; i < 1024; i++) palette[i] = i % 4 == 3 ? 255 : uint8_t(i);
  for (int i = 0; i < 60; i++) {
    // A 24-bit picture is opaque.
    for (int k = 0; k < 3; k++) bgra[i * 4 + k] = bgr[i * 3 + k];
    bgra[i * 4 + 3] = 255;
  }
  // The same 20 x 3 picture gives the plain sheet without a palette and the cp8 sheet with the
  // opaque palette; cp32 takes the colour file as BGRA with alpha 255.
  EXPECT_EQ(entry(6), WriteDigitSheet(DigitSheetLayout::Plain, 2, 3, cells.data(), nullptr));
  EXPECT_EQ(entry(7), WriteDigitSheet(DigitSheetLayout::Cp8, 2, 3, cells.data(), palette.data()));
  EXPECT_EQ(entry(8), WriteDigitSheet(DigitSheetLayout::Cp32, 2, 3, bgra.data(), nullptr));
  ResetDataLayer();

  // Refusals name the line: cp32 needs a colour picture.
  const std::string bad = "scn 4 digits.bmp digits cp32\n";
  ASSERT_TRUE(WriteWholeFile(dir.file("bad.txt").c_str(), bad.data(), bad.size()));
  EXPECT_NE(
      RunIn(dir.path(), ShellQuote(std::string(VANTOR_BINARY_DIR) + "/packtool") + " build bad.txt",
            &out),
      0);
  EXPECT_NE(out.find("line 1"), std::string::npos) << out;
  PlatformStop();
}

}  // namespace
