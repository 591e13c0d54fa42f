// The record serializer and the pack records described with it.
#include "data/serial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/packformat.h"

namespace {

template <typename Record>
std::vector<uint8_t> RecordBytes(const Record& record) {
  std::vector<uint8_t> bytes;
  ByteWriter out(&bytes);
  EXPECT_TRUE(WriteRecord(out, record));
  return bytes;
}

// Write the record, check its size in the file, read it back; a copy cut by
// one byte must be refused.
template <typename Record>
Record RoundTrip(const Record& record, size_t fileSize) {
  std::vector<uint8_t> bytes = RecordBytes(record);
  EXPECT_EQ(bytes.size(), fileSize);
  Record back;
  memset(&back, 0xEE, sizeof back);
  ByteReader in(bytes.data(), bytes.size());
  EXPECT_TRUE(ReadRecord(in, &back));
  EXPECT_EQ(in.Remaining(), 0u);
  ByteReader cut(bytes.data(), bytes.size() - 1);
  Record shortened;
  EXPECT_FALSE(ReadRecord(cut, &shortened));
  return back;
}

TEST(PackRecords, EachReadsBackWhatWasWritten) {
  EXPECT_EQ(RoundTrip(PackEntryHeader{0x89ABCDEF}, kPackEntryFlagSize).flag, 0x89ABCDEFu);

  ArchiveCacheRecord c =
      RoundTrip(ArchiveCacheRecord{0xF1020304, kCachePresent, 0xA0B0C0D0}, kArchiveCacheRecordSize);
  EXPECT_EQ(c.offset, 0xF1020304u);
  EXPECT_EQ(c.state, kCachePresent);
  EXPECT_EQ(c.size, 0xA0B0C0D0u);

  ArchiveIndexHeader h = RoundTrip(ArchiveIndexHeader{64, 0x80000001}, kArchiveIndexHeaderSize);
  EXPECT_EQ(h.groupCount, 64u);
  EXPECT_EQ(h.entryCount, 0x80000001u);

  ArchiveGroup g = RoundTrip(ArchiveGroup{0xFFFFFFF0, 77}, kArchiveGroupRecordSize);
  EXPECT_EQ(g.base, 0xFFFFFFF0u);
  EXPECT_EQ(g.count, 77u);

  GameHeader game = {-1, 2048, 1024, 3, 4, 5, 20, 800, 600, -7};
  GameHeader back = RoundTrip(game, kGameHeaderSize);
  const int32_t want[] = {-1, 2048, 1024, 3, 4, 5, 20, 800, 600, -7};
  const int32_t got[] = {
      back.word0, back.flagBitCount,   back.globalCount, back.word3,        back.word4,
      back.word5, back.saveQueryLocal, back.screenWidth, back.screenHeight, back.greyscaleSave};
  for (size_t i = 0; i < 10; i++) EXPECT_EQ(got[i], want[i]) << "word " << i;

  PersistentRangesHeader r = RoundTrip(PersistentRangesHeader{3, -40}, kPersistentRangesHeaderSize);
  EXPECT_EQ(r.rangeCount, 3);
  EXPECT_EQ(r.persistentTotal, -40);
  PersistentRange range = RoundTrip(PersistentRange{INT32_MIN, 9}, 8);
  EXPECT_EQ(range.first, INT32_MIN);
  EXPECT_EQ(range.count, 9);
}

// The layouts by hand, one record of each file.
TEST(PackRecords, BytesInTheFiles) {
  // Scenario pack, entry 0.
  GameHeader game = {0, 0x0800, 0x0400, 0, 0, 0, 0x14, 0x0280, 0x01E0, 1};
  const std::vector<uint8_t> gameBytes = {
      0, 0, 0, 0, 0x00, 0x08, 0, 0, 0x00, 0x04, 0, 0, 0,    0,    0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0x14, 0,    0, 0, 0x80, 0x02, 0, 0, 0xE0, 0x01, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(RecordBytes(game), gameBytes);

  // Main pack index: the header, then the first group pair.
  std::vector<uint8_t> index = RecordBytes(ArchiveIndexHeader{2, 0x0103});
  std::vector<uint8_t> group = RecordBytes(ArchiveGroup{0x00012345, 0x0100});
  index.insert(index.end(), group.begin(), group.end());
  const std::vector<uint8_t> indexBytes = {2,    0,    0,    0, 0x03, 0x01, 0, 0,
                                           0x45, 0x23, 0x01, 0, 0x00, 0x01, 0, 0};
  EXPECT_EQ(index, indexBytes);

  // Disk cache: offset, state, size, packed without gaps.
  const std::vector<uint8_t> cacheBytes = {0x78, 0x56, 0x34, 0x12, 2, 0xDD, 0xCC, 0xBB, 0xAA};
  EXPECT_EQ(RecordBytes(ArchiveCacheRecord{0x12345678, kCachePresent, 0xAABBCCDD}), cacheBytes);
  ArchiveCacheRecord read;
  ByteReader in(cacheBytes.data(), cacheBytes.size());
  ASSERT_TRUE(ReadRecord(in, &read));
  EXPECT_EQ(read.offset, 0x12345678u);
  EXPECT_EQ(read.state, kCachePresent);
  EXPECT_EQ(read.size, 0xAABBCCDDu);

  // Voice index entry: archive number, offset, size.
  const std::vector<uint8_t> voiceBytes = {0x0A, 0,    0,    0,    0x04, 0x03,
                                           0x02, 0x01, 0x88, 0x77, 0x66, 0xF5};
  EXPECT_EQ(RecordBytes(VoiceIndexEntry{10, 0x01020304, 0xF5667788}), voiceBytes);
  VoiceIndexEntry voice =
      RoundTrip(VoiceIndexEntry{10, 0x01020304, 0xF5667788}, kVoiceIndexEntrySize);
  EXPECT_EQ(voice.voiceFileNo, 10u);
  EXPECT_EQ(voice.offset, 0x01020304u);
  EXPECT_EQ(voice.size, 0xF5667788u);
}

// A record of the kinds the other files hold: a fixed string, reserved
// bytes, a table of UTF-16 strings and a table of records.
struct Pair {
  int16_t a;
  uint8_t b;
};
void Sync(SerialStream& s, Pair& p) {
  s.I16(p.a);
  s.U8(p.b);
}
struct Sample {
  char name[8];
  char16_t texts[2][3];
  Pair pairs[2];
  uint32_t tail;
};
void Sync(SerialStream& s, Sample& r) {
  s.FixedString(r.name, sizeof r.name);
  s.Reserved(2);
  Sync(s, r.texts);
  Sync(s, r.pairs);
  s.U32(r.tail);
}
constexpr size_t kSampleSize = 8 + 2 + 12 + 6 + 4;

TEST(Serial, FieldsOfEveryKindKeepTheirPlaces) {
  Sample r;
  memset(&r, 0x55, sizeof r);
  strcpy(r.name, "abc");
  const char16_t texts[2][3] = {{u'x', 0x3042, 0}, {0xFFFF, 1, 2}};
  memcpy(r.texts, texts, sizeof texts);
  r.pairs[0] = {-2, 7};
  r.pairs[1] = {0x1234, 0xFF};
  r.tail = 0xCAFEF00D;
  const std::vector<uint8_t> want = {'a',  'b',  'c',  0,    0,    0,
                                     0,    0,  // the string, padded with zeros
                                     0,    0,  // reserved
                                     'x',  0,    0x42, 0x30, 0,    0,     // texts[0]
                                     0xFF, 0xFF, 1,    0,    2,    0,     // texts[1]
                                     0xFE, 0xFF, 7,    0x34, 0x12, 0xFF,  // pairs
                                     0x0D, 0xF0, 0xFE, 0xCA};
  std::vector<uint8_t> bytes = RecordBytes(r);
  ASSERT_EQ(bytes.size(), kSampleSize);
  EXPECT_EQ(bytes, want);

  // Reserved bytes are skipped whatever they hold.
  bytes[8] = bytes[9] = 0x99;
  Sample back;
  memset(&back, 0, sizeof back);
  ByteReader in(bytes.data(), bytes.size());
  ASSERT_TRUE(ReadRecord(in, &back));
  EXPECT_STREQ(back.name, "abc");
  EXPECT_EQ(memcmp(back.texts, texts, sizeof texts), 0);
  EXPECT_EQ(back.pairs[0].a, -2);
  EXPECT_EQ(back.pairs[0].b, 7);
  EXPECT_EQ(back.pairs[1].a, 0x1234);
  EXPECT_EQ(back.pairs[1].b, 0xFF);
  EXPECT_EQ(back.tail, 0xCAFEF00Du);
}

TEST(Serial, FixedStringsStayWithinTheirField) {
  // A text that fills its field is written cut by one byte, so the field
  // holds its terminator.
  Sample r;
  memset(&r, 0, sizeof r);
  memcpy(r.name, "12345678", 8);  // no terminator in memory
  std::vector<uint8_t> bytes = RecordBytes(r);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
            (std::vector<uint8_t>{'1', '2', '3', '4', '5', '6', '7', 0}));

  // A field without a terminator in the file is read cut, not past its end.
  memcpy(bytes.data(), "ABCDEFGH", 8);
  Sample back;
  ByteReader in(bytes.data(), bytes.size());
  ASSERT_TRUE(ReadRecord(in, &back));
  EXPECT_STREQ(back.name, "ABCDEFG");
}

TEST(Serial, ShortDataFailsWithZerosAndAFullBlockRefusesTheRecord) {
  const uint8_t part[] = {'h', 'i', 0, 0, 0, 0, 0, 0, 0, 0, 'x', 0};
  Sample r;
  memset(&r, 0x55, sizeof r);
  ByteReader in(part, sizeof part);
  EXPECT_FALSE(ReadRecord(in, &r));
  EXPECT_STREQ(r.name, "hi");
  EXPECT_EQ(r.texts[0][0], u'x');
  EXPECT_EQ(r.texts[1][2], 0) << "what lies past the end reads as zeros";
  EXPECT_EQ(r.pairs[1].a, 0);
  EXPECT_EQ(r.tail, 0u);

  uint8_t block[kSampleSize - 1];
  ByteWriter out(block, sizeof block);
  EXPECT_FALSE(WriteRecord(out, r));
}

}  // namespace
