// "CP" tile sheets, "CP3X" part sets and "MC" motion clips.
#include <gtest/gtest.h>

#include "data/bytes.h"
#include "image/decode.h"
#include "image/motion.h"
#include "image/partset.h"
#include "image/tiles.h"
#include "tests/picture/picture_util.h"
#include "tools/picenc.h"
#include "tools/picwriters.h"

TEST(TileSheet, EightBitSheetIsStoredBottomUp) {
  // 2 x 1 tiles of 2 x 2 pixels, written by hand: tile 0 rows {1,2},{3,4},
  // tile 1 rows {5,6},{7,8} as stored; the picture's top row comes from each
  // tile's second stored row.
  std::vector<uint8_t> f;
  ByteWriter w(&f);
  // Header: "CP", a 16-bit bytes-per-pixel of 1, then tiles across 2, down 1, tile width 2 and
  // height 2 as 32-bit values, then a 0 word. The pixels follow, and for 8-bit sheets a 1024-byte
  // palette comes after them.
  w.Bytes("CP", 2);
  w.U16(1);
  w.I32(2);
  w.I32(1);
  w.I32(2);
  w.I32(2);
  w.U32(0);
  w.Bytes(Bytes({1, 2, 3, 4, 5, 6, 7, 8}).data(), 8);
  std::vector<uint8_t> pal(1024, 9);
  w.Bytes(pal.data(), pal.size());
  // Set to a nonzero value first so the check below shows that a successful load clears it.
  g_imageError = 3;
  Surface* s = LoadTileSheet(f.data(), f.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(g_imageError, 0);
  EXPECT_EQ(s->width, 4);
  EXPECT_EQ(s->height, 2);
  // The top picture row is tile 0's second stored row {3,4} followed by tile 1's {7,8}; the bottom
  // row is {1,2},{5,6}.
  EXPECT_EQ(std::vector<uint8_t>(s->pixels, s->pixels + 8), Bytes({3, 4, 7, 8, 1, 2, 5, 6}));
  // The file gives alpha 9 everywhere, yet entries 0 and 254 read 255 while entry 255 reads 0.
  EXPECT_EQ(s->block[3], 255);
  EXPECT_EQ(s->block[254 * 4 + 3], 255);
  EXPECT_EQ(s->block[255 * 4 + 3], 0);
  FreeSurface(s);
}

TEST(TileSheet, WriterRoundTripsAndPicturesAreUpright) {
  const int32_t across = 3, down = 2, tw = 4, th = 3;
  const int32_t w = across * tw, h = down * th;
  std::vector<uint8_t> bgra = UprightBgra(w, h);
  // Four bytes per pixel and no palette; the loader must put the tiles back together into the same
  // upright buffer the writer cut them from.
  std::vector<uint8_t> file = WriteTileSheet(4, across, down, tw, th, bgra.data(), nullptr);
  Surface* s = DecodeImage(file.data(), file.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->type, Bgra32);
  EXPECT_EQ(0, memcmp(s->pixels, bgra.data(), bgra.size()));
  ExpectUpright(s);
  FreeSurface(s);
  std::vector<uint8_t> idx = UprightIndices(w, h), pal = UprightPalette();
  // One byte per pixel, so this time the palette is written.
  file = WriteTileSheet(1, across, down, tw, th, idx.data(), pal.data());
  s = DecodeImage(file.data(), file.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(0, memcmp(s->pixels, idx.data(), idx.size()));
  ExpectUpright(s);
  FreeSurface(s);
}

TEST(TileSheet, SizesThatDoNotFitTheDataAreRefused) {
  std::vector<uint8_t> px(16 * 4, 1);
  std::vector<uint8_t> good = WriteTileSheet(4, 2, 2, 2, 2, px.data(), nullptr);
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
  };
  // Fields by offset: 2 is bytes per pixel, 4 is tiles across, 8 is tiles down, 12 is tile width.
  // 0x7FFFFFFF tiles across makes the pixel byte product overflow.
  const Case cases[] = {{"tiles past the end", 4, 3},
                        {"negative count", 8, 0xFFFFFFFF},
                        {"huge tiles", 12, 0x10000},
                        {"overflowing product", 4, 0x7FFFFFFF},
                        {"bytes per pixel 3", 2, 3}};
  for (const Case& c : cases) {
    std::vector<uint8_t> f = good;
    // Offset 2 is the only 16-bit field.
    if (c.at == 2)
      StoreLe16(&f[2], uint16_t(c.value));
    else
      StoreLe32(&f[c.at], c.value);
    g_imageError = 0;
    EXPECT_EQ(LoadTileSheet(f.data(), f.size()), nullptr) << c.name;
    EXPECT_EQ(g_imageError, 2) << c.name;
  }
  // An 8-bit sheet without its palette is refused too.
  std::vector<uint8_t> f8 = WriteTileSheet(1, 2, 2, 2, 2, px.data(), nullptr);
  // One byte short of the palette.
  EXPECT_EQ(LoadTileSheet(f8.data(), f8.size() - 1), nullptr);
}

TEST(PartSet, EntriesAndPartsRoundTrip) {
  std::vector<uint8_t> up = UprightBgra(5, 4), small(3 * 2 * 4, 7);
  std::vector<PartSetEntrySource> entries(2);
  for (int e = 0; e < 2; e++) {
    // Each entry carries a 32-byte header, so entry 1's byte 5 is 32 + 5 = 37, the value checked
    // below.
    for (int i = 0; i < 32; i++) entries[e].header[i] = uint8_t(e * 32 + i);
    entries[e].parts[0] = {1, 2, 5, 4, up.data()};
    entries[e].parts[1] = {-3, 4, 3, 2, small.data()};
    // An empty part still loads, as a surface of width 0.
    entries[e].parts[2] = {0, 0, 0, 0, nullptr};
  }
  std::vector<uint8_t> file = WritePartSet(entries);
  // Set to a nonzero value first so the check below shows that a successful load clears it.
  g_imageError = 9;
  PartSet* set = reinterpret_cast<PartSet*>(LoadPartSet(file.data(), file.size()));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(g_imageError, 0);
  EXPECT_EQ(set->type, KindPartSet);
  ASSERT_EQ(set->count, 2);
  EXPECT_EQ(set->entries[1].header[5], 37);
  const PartSetPart& p = set->entries[1].parts[0];
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 2);
  ExpectUpright(p.surface);
  EXPECT_EQ(set->entries[1].parts[1].x, -3);
  EXPECT_EQ(set->entries[0].parts[2].surface->width, 0);
  FreeSurface(reinterpret_cast<Surface*>(set));
}

TEST(PartSet, CountsAndSizesBeyondTheDataAreRefused) {
  std::vector<uint8_t> px(4 * 4, 1);
  PartSetEntrySource e;
  for (PartSource& p : e.parts) p = {0, 0, 2, 2, px.data()};
  std::vector<uint8_t> good = WritePartSet({e});
  for (auto [at, value] : std::vector<std::pair<size_t, uint32_t>>{
           {8, 2}, {8, 0xFFFFFFFF}, {12 + 32 + 8, 0x10000}, {12 + 32 + 8, 0x80000000}}) {
    std::vector<uint8_t> f = good;
    StoreLe32(&f[at], value);
    g_imageError = 0;
    EXPECT_EQ(LoadPartSet(f.data(), f.size()), nullptr) << at << " " << value;
    EXPECT_EQ(g_imageError, 2);
  }
  // Truncating the file by a single byte is enough to refuse it.
  EXPECT_EQ(LoadPartSet(good.data(), good.size() - 1), nullptr);
}

TEST(MotionClip, FirstFrameIsDecodedAndDataKept) {
  std::vector<uint8_t> up = UprightBgra(4, 3);
  PackedPictureSource src;
  src.kind = PackedKind::CX;
  src.width = 4;
  src.height = 3;
  src.pixels = up.data();
  std::vector<uint8_t> frame = EncodePackedPicture(src, PackedSide::Library, false);
  // Clip number 42 with two copies of the same frame.
  std::vector<uint8_t> file = WriteMotionClip(42, {frame, frame});
  MotionClip* mc = reinterpret_cast<MotionClip*>(DecodeImage(file.data(), file.size()));
  ASSERT_NE(mc, nullptr);
  EXPECT_EQ(g_imageError, 0);
  EXPECT_EQ(mc->type, KindMotionClip);
  EXPECT_EQ(mc->clip, 42);
  EXPECT_EQ(mc->frameNumber, 1);
  // The kept data holds the first frame 4 bytes in, and nextFrame points just past it, at the
  // second frame's record.
  EXPECT_EQ(mc->nextFrame, int32_t(frame.size() + 4));
  EXPECT_EQ(0, memcmp(mc->data + 4, frame.data(), frame.size()));
  ExpectUpright(mc->frame);
  FreeSurface(reinterpret_cast<Surface*>(mc));
}

TEST(MotionClip, BadFrameGivesAClipWithoutFrameAndBadOffsetsAreRefused) {
  // A 4-byte "CX" frame that cannot be decoded still yields a clip, with a null frame and no
  // error.
  std::vector<uint8_t> file = WriteMotionClip(1, {Bytes({'C', 'X', 1, 2})});
  MotionClip* mc = reinterpret_cast<MotionClip*>(LoadMotionClip(file.data(), file.size()));
  ASSERT_NE(mc, nullptr);
  EXPECT_EQ(mc->frame, nullptr);
  EXPECT_EQ(g_imageError, 0);
  FreeSurface(reinterpret_cast<Surface*>(mc));
  // A frame size past the frame data: no frame.
  StoreLe32(&file[16], 1000);
  mc = reinterpret_cast<MotionClip*>(LoadMotionClip(file.data(), file.size()));
  ASSERT_NE(mc, nullptr);
  EXPECT_EQ(mc->frame, nullptr);
  FreeSurface(reinterpret_cast<Surface*>(mc));
  for (auto [at, value] :
       std::vector<std::pair<size_t, uint32_t>>{{8, 1000}, {12, 1000}, {8, 0xFFFFFFF0}}) {
    std::vector<uint8_t> f = WriteMotionClip(1, {Bytes({1, 2, 3})});
    StoreLe32(&f[at], value);
    g_imageError = 0;
    EXPECT_EQ(LoadMotionClip(f.data(), f.size()), nullptr);
    EXPECT_EQ(g_imageError, 2);
  }
}
