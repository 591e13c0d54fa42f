#include <unistd.h>

#include "tests/data/pack_fixture.h"

namespace {

class CacheTest : public PackTest {
 public:
  void SetUp() override {
    PackTest::SetUp();
    int g0 = arch.AddGroup();
    int g1 = arch.AddGroup();
    arch.Add(g0, Bytes("group zero, stored"));
    arch.Add(g0, Bytes("group zero, packed packed packed"), PackStore::Zlib);
    arch.Add(g1, Bytes("group one"));
    ASSERT_TRUE(arch.Write(Path("ArchPac.Dat"), &image));
  }
  void LoadIndexWithCache() {
    g_packs.cacheEnabled = 1;
    ASSERT_EQ(LoadArchiveIndex(static_cast<int32_t>(image.indexOffset)), 1);
  }
  // Overwrite the main pack's copies of every entry with other bytes.
  void DamageMainPack() {
    std::vector<uint8_t> bytes = image.bytes;
    for (size_t i = 0; i < image.offsets.size(); i++)
      for (uint32_t k = 0; k < image.sizes[i]; k++) bytes[image.offsets[i] + k] ^= 0x5a;
    ASSERT_NO_FATAL_FAILURE(WriteFile("ArchPac.Dat", bytes));
  }
  ArchiveCacheRecord Record(int i) {
    std::vector<uint8_t> cache = ReadFile("ArchCash.Dat");
    ByteReader in(cache.data(), cache.size());
    in.Seek(static_cast<size_t>(i) * kArchiveCacheRecordSize);
    ArchiveCacheRecord r;
    ReadRecord(in, &r);
    EXPECT_TRUE(in.Ok());
    return r;
  }
  size_t CacheSize() { return ReadFile("ArchCash.Dat").size(); }

  ArchivePackWriter arch;
  ArchivePackImage image;
  const std::string kDamaged = "Vantor.exe|キャッシュファイルが破損しています";
  const std::string kFull =
      "Cash Error|ＨＤＤの容量が足りなくなりました。　ディスクキャッシュを停止します。";
};

TEST_F(CacheTest, IndexLoadCreatesAFreshCache) {
  ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
  EXPECT_EQ(ReadFile("ArchCash.Dat"), ArchiveCacheWriter::Fresh(image).Bytes());
}

TEST_F(CacheTest, FirstReadFillsTheCacheAndTheSecondReadsIt) {
  ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
  size_t before = CacheSize();
  EXPECT_EQ(Load(1, 2), Bytes("group zero, packed packed packed"));
  EXPECT_EQ(g_packs.archiveIndex[2].cached, 1);
  EXPECT_EQ(g_packs.archiveIndex[2].offset, static_cast<int32_t>(before));
  ArchiveCacheRecord r = Record(2);
  EXPECT_EQ(r.state, kCacheByEngine);
  EXPECT_EQ(r.offset, before);
  EXPECT_EQ(r.size, image.offsets[2]) << "the size field keeps what it held";
  std::vector<uint8_t> cache = ReadFile("ArchCash.Dat");
  std::vector<uint8_t> copy(cache.begin() + static_cast<long>(before), cache.end());
  std::vector<uint8_t> original(image.bytes.begin() + image.offsets[2],
                                image.bytes.begin() + image.offsets[2] + image.sizes[2]);
  EXPECT_EQ(copy, original) << "the whole entry, flag included, is appended";

  ASSERT_NO_FATAL_FAILURE(DamageMainPack());
  EXPECT_EQ(Load(1, 2), Bytes("group zero, packed packed packed"));
  EXPECT_EQ(CacheSize(), cache.size()) << "a cached entry is not appended again";
  EXPECT_NE(Load(1, 0), Bytes("group one")) << "not cached: read from the damaged pack";

  // The next run finds the entry in the cache.
  FreeArchiveIndex();
  ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
  EXPECT_EQ(g_packs.archiveIndex[2].cached, 1);
  EXPECT_EQ(Load(1, 2), Bytes("group zero, packed packed packed"));
  EXPECT_TRUE(HeadlessBoxes().empty());
}

TEST_F(CacheTest, CacheOffReadsTheMainPackOnly) {
  ASSERT_EQ(LoadArchiveIndex(static_cast<int32_t>(image.indexOffset)), 1);
  EXPECT_EQ(Load(1, 0), Bytes("group one"));
  EXPECT_FALSE(FileExists(Path("ArchCash.Dat").c_str()));
}

TEST_F(CacheTest, RecordsOfBothStatesAreMerged) {
  ArchiveCacheWriter cache = ArchiveCacheWriter::Fresh(image);
  cache.Append(0, MakePackEntry("cached by the engine", 20, PackStore::Stored), kCacheByEngine);
  cache.Append(1, MakePackEntry("present, longer than the pack's", 31, PackStore::Zlib),
               kCachePresent);
  ASSERT_TRUE(cache.Write(Path("ArchCash.Dat")));
  ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
  EXPECT_EQ(g_packs.archiveIndex[0].cached, 1);
  EXPECT_EQ(g_packs.archiveIndex[0].size, static_cast<int32_t>(image.sizes[0]))
      << "state 1: size kept";
  EXPECT_EQ(g_packs.archiveIndex[1].cached, 1);
  EXPECT_EQ(g_packs.archiveIndex[1].size, static_cast<int32_t>(cache.records[1].size));
  EXPECT_EQ(g_packs.archiveIndex[2].cached, 0);
  // State 1 keeps the index size: the copy is read with the pack's length.
  std::vector<uint8_t> first = Load(1, 0);
  EXPECT_EQ(first, Bytes(std::string("cached by the engine").substr(0, image.sizes[0] - 4)));
  EXPECT_EQ(Load(1, 1), Bytes("present, longer than the pack's"));
  EXPECT_TRUE(HeadlessBoxes().empty());

  // With the cache switched off, cached entries come from their place in the
  // main pack, with the main pack's length.
  g_packs.cacheEnabled = 0;
  EXPECT_EQ(Load(1, 0), Bytes("group one"));
  EXPECT_EQ(Load(1, 1), Bytes("group zero, stored"));
  EXPECT_EQ(OpenStoredPackEntry(1, 1), 18);
  ClosePackFile();
}

TEST_F(CacheTest, ACacheSwitchedOnAfterTheIndexLoadKnowsItsCopies) {
  // No cache yet: switching it on makes a fresh one, no damaged-cache box.
  ASSERT_EQ(LoadArchiveIndex(static_cast<int32_t>(image.indexOffset)), 1);
  SetDiskCache(1);
  EXPECT_EQ(ReadFile("ArchCash.Dat"), ArchiveCacheWriter::Fresh(image).Bytes());
  EXPECT_EQ(Load(1, 2), Bytes("group zero, packed packed packed"));
  EXPECT_EQ(Record(2).state, kCacheByEngine);
  EXPECT_TRUE(HeadlessBoxes().empty());

  // A cache holding an update's copy and an engine's copy: both are read
  // from it, and nothing is appended or rewritten.
  FreeArchiveIndex();
  SetDiskCache(0);
  ArchiveCacheWriter writer = ArchiveCacheWriter::Fresh(image);
  writer.Append(2, MakePackEntry("the update's entry 2", 20, PackStore::Zlib), kCachePresent);
  writer.Append(1, MakePackEntry("cached by the engine", 20, PackStore::Stored), kCacheByEngine);
  ASSERT_TRUE(writer.Write(Path("ArchCash.Dat")));
  std::vector<uint8_t> cache = ReadFile("ArchCash.Dat");
  ASSERT_EQ(LoadArchiveIndex(static_cast<int32_t>(image.indexOffset)), 1);
  EXPECT_EQ(Load(1, 2), Bytes("group zero, packed packed packed")) << "cache off: the pack's";
  SetDiskCache(1);
  EXPECT_EQ(Load(1, 2), Bytes("the update's entry 2"));
  EXPECT_EQ(Load(1, 1), Bytes(std::string("cached by the engine").substr(0, image.sizes[1] - 4)));
  EXPECT_EQ(ReadFile("ArchCash.Dat"), cache);
  // Switched off and on again, the index is not merged twice.
  SetDiskCache(0);
  SetDiskCache(1);
  EXPECT_EQ(Load(1, 2), Bytes("the update's entry 2"));
  EXPECT_EQ(ReadFile("ArchCash.Dat"), cache);
  EXPECT_TRUE(HeadlessBoxes().empty());
}

TEST_F(CacheTest, MissingCacheFallsBackToTheMainPackOnce) {
  ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
  ASSERT_EQ(Load(1, 1), Bytes("group zero, stored"));
  ASSERT_EQ(g_packs.archiveIndex[1].cached, 1);
  FileDelete(Path("ArchCash.Dat").c_str());
  EXPECT_EQ(Load(1, 1), Bytes("group zero, stored"));
  EXPECT_EQ(Load(1, 1), Bytes("group zero, stored"));
  EXPECT_EQ(Load(1, 0), Bytes("group one"));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kDamaged});
  EXPECT_EQ(g_packs.cacheEnabled, 0);
  EXPECT_EQ(g_packs.archiveIndex[1].cached, 0);
  EXPECT_EQ(ReadFile("ArchCash.Dat"), ArchiveCacheWriter::Fresh(image).Bytes())
      << "the cache starts afresh";
}

// A copy the cache cannot give whole is replaced by the main pack's entry,
// appended after what the cache still holds; the cache stays on, and no
// copy appended later can fall inside one that was cut.
TEST_F(CacheTest, CutCopiesAreReplacedFromTheMainPack) {
  struct Case {
    const char* what;
    size_t keep;  // bytes of the filled cache kept
  } cases[] = {{"copy cut short", 3}, {"every copy cut off", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessReset();
    ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
    DeleteArchiveCache();
    ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
    for (int i : {1, 2}) ASSERT_FALSE(Load(1, i).empty());
    std::vector<uint8_t> cache = ReadFile("ArchCash.Dat");
    size_t table = 3 * kArchiveCacheRecordSize;
    cache.resize(c.keep ? cache.size() - c.keep : table);
    WriteFile("ArchCash.Dat", cache);

    EXPECT_EQ(Load(1, 2), Bytes("group zero, packed packed packed"));
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(g_packs.cacheEnabled, 1);
    ArchiveCacheRecord r = Record(2);
    EXPECT_EQ(r.state, kCacheByEngine);
    EXPECT_EQ(r.offset, cache.size()) << "appended at the cut end";
    std::vector<uint8_t> after = ReadFile("ArchCash.Dat");
    std::vector<uint8_t> original(image.bytes.begin() + image.offsets[2],
                                  image.bytes.begin() + image.offsets[2] + image.sizes[2]);
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + r.offset, after.end()), original);
    // Entry 1's copy lay past the cut as well: it is no longer taken as
    // cached, and comes from the main pack.
    EXPECT_EQ(Record(1).state, c.keep ? kCacheByEngine : kCacheNone);
    EXPECT_EQ(Load(1, 1), Bytes("group zero, stored"));
  }
}

// A copy that cannot be used, over a main pack whose entry does not read
// either: the main pack's damage is reported and nothing is copied, at any
// number of loads and index loads.
TEST_F(CacheTest, AnUnusableCopyOverADamagedMainPackIsNotCopiedAgain) {
  ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
  ASSERT_FALSE(Load(1, 2).empty());
  std::vector<uint8_t> cache = ReadFile("ArchCash.Dat");
  for (size_t k = Record(2).offset + 6; k < cache.size(); k++) cache[k] ^= 0x5a;
  WriteFile("ArchCash.Dat", cache);
  ASSERT_NO_FATAL_FAILURE(DamageMainPack());
  const std::string box =
      "Vantor.exe|File Damaged. [ArchPac.Dat] entry 2: its zlib data is damaged or holds nothing";
  for (int load = 0; load < 4; load++) {
    SCOPED_TRACE(load);
    HeadlessReset();
    ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
    ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
    uint32_t length = 0;
    for (int i = 0; i < 2; i++) EXPECT_EQ(LoadPackEntryOrReport(1, 2, &length), nullptr);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>(2, box));
    EXPECT_EQ(CacheSize(), cache.size());
  }
}

// Data a caller cannot use, from a copy: the main pack's entry is copied in
// its place once for the cache file, not again after each index load.
TEST_F(CacheTest, ACopyIsReplacedOnceAcrossIndexLoads) {
  ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
  ASSERT_FALSE(Load(1, 2).empty());
  size_t after = 0;
  for (int load = 0; load < 4; load++) {
    SCOPED_TRACE(load);
    ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
    uint32_t length = 0;
    uint8_t* data = LoadPackEntry(1, 2, &length);
    ASSERT_NE(data, nullptr);
    data = RefetchPackEntry(1, 2, data, &length);
    EXPECT_EQ(std::vector<uint8_t>(data, data + length), Bytes("group zero, packed packed packed"));
    free(data);
    if (load == 0) after = CacheSize();
    EXPECT_EQ(CacheSize(), after);
  }
  // A fresh cache file may take a new copy again.
  DeleteArchiveCache();
  ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
  ASSERT_FALSE(Load(1, 2).empty());
  size_t fresh = CacheSize();
  uint32_t length = 0;
  free(RefetchPackEntry(1, 2, LoadPackEntry(1, 2, &length), &length));
  EXPECT_GT(CacheSize(), fresh);
  EXPECT_TRUE(BoxTexts().empty());
}

// An update's copy (state 2) holds the only copy of the entry's present
// data; the main pack's is older. A copy that does not read gets the
// damaged-cache box and gives no data, and its record and bytes stay; the
// update's sound copy beside it reads as ever.
TEST_F(CacheTest, AnUnreadableUpdateCopyIsReportedNotReplaced) {
  struct Case {
    const char* what;
    bool cut;  // else its zlib data is damaged
  } cases[] = {{"zlib data damaged", false}, {"cut off the cache's end", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessReset();
    ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
    ArchiveCacheWriter writer = ArchiveCacheWriter::Fresh(image);
    writer.Append(0, MakePackEntry("the update's entry 0", 20, PackStore::Zlib), kCachePresent);
    uint32_t at =
        writer.Append(1, MakePackEntry("the update's entry 1", 20, PackStore::Zlib), kCachePresent);
    std::vector<uint8_t> cache = writer.Bytes();
    if (c.cut)
      cache.resize(at + 6);
    else
      for (size_t k = at + 6; k < cache.size(); k++) cache[k] ^= 0x5a;
    WriteFile("ArchCash.Dat", cache);
    ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());

    EXPECT_TRUE(Missing(1, 1));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kDamaged});
    EXPECT_EQ(ReadFile("ArchCash.Dat"), cache);
    EXPECT_EQ(g_packs.cacheEnabled, 1);
    uint32_t length = 0;
    uint8_t* data = LoadPackEntry(1, 0, &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(data, data + length), Bytes("the update's entry 0"));
    // Data a caller cannot use is not replaced by the main pack's either.
    uint8_t* back = RefetchPackEntry(1, 0, data, &length);
    EXPECT_EQ(back, data);
    free(back);
    EXPECT_EQ(ReadFile("ArchCash.Dat"), cache);
    // A new copy at the cut end would lie inside the space the cut copy's
    // record still names: entries are then read from the main pack alone.
    EXPECT_EQ(Load(1, 2), Bytes("group zero, packed packed packed"));
    EXPECT_EQ(CacheSize() == cache.size(), c.cut);
    EXPECT_EQ(HeadlessBoxes().size(), 1u);
  }
}

// The cache was cut and the record of a copy past the cut cannot be
// dropped: a copy appended at the cut end would be read as that entry's at
// the next index load. No copy is appended for the rest of the run, whatever
// the cache switch, and every entry reads as itself.
TEST_F(CacheTest, ARecordThatCannotBeDroppedStopsCopying) {
  // Two entries of one length; entry 1 lies at the same offset in the main
  // pack as its copy in the cache (right after the two records), so the
  // failed write that would drop its record leaves the record as it was.
  ArchivePackWriter two;
  int x = two.AddGroup(2 * kArchiveCacheRecordSize);
  int y = two.AddGroup();
  two.Add(x, Bytes("entry one"));
  two.Add(y, Bytes("entry 0ne"));
  ASSERT_TRUE(two.Write(Path("ArchPac.Dat"), &image));
  ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
  ASSERT_EQ(Load(1, 1), Bytes("entry one"));
  std::vector<uint8_t> cache = ReadFile("ArchCash.Dat");
  cache.resize(2 * kArchiveCacheRecordSize);
  WriteFile("ArchCash.Dat", cache);
  FileFailNth(FileOp::Write, 1);
  EXPECT_EQ(Load(1, 0), Bytes("entry 0ne"));
  FileResetFaults();
  EXPECT_EQ(Record(1).state, kCacheByEngine);
  g_packs.cacheEnabled = 1;
  for (int load = 0; load < 2; load++) {
    ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
    EXPECT_EQ(Load(1, 0), Bytes("entry 0ne"));
    EXPECT_EQ(Load(1, 1), Bytes("entry one"));
  }
  EXPECT_EQ(CacheSize(), cache.size());
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(CacheTest, CacheTableCutShortAtIndexLoadStartsAfresh) {
  ASSERT_TRUE(WriteBytesToFile(Path("ArchCash.Dat"), {1, 2, 3, 4, 1, 0, 0, 0, 0, 9}));
  ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kDamaged});
  EXPECT_EQ(g_packs.cacheEnabled, 0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(g_packs.archiveIndex[i].cached, 0);
  EXPECT_EQ(ReadFile("ArchCash.Dat"), ArchiveCacheWriter::Fresh(image).Bytes());
  EXPECT_EQ(Load(1, 0), Bytes("group one"));
}

// The cache vanished before an entry was first copied: the rebuild leaves the
// entry open in the main pack and nothing is written to a file not open.
TEST_F(CacheTest, CacheThatCannotBeOpenedForCopyingIsRebuilt) {
  ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
  DeleteArchiveCache();
  EXPECT_EQ(Load(1, 0), Bytes("group one"));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kDamaged});
  EXPECT_EQ(g_packs.cacheEnabled, 0);
  EXPECT_EQ(ReadFile("ArchCash.Dat"), ArchiveCacheWriter::Fresh(image).Bytes());
}

TEST_F(CacheTest, CacheCutIntoItsTableBeforeCopyingIsRebuilt) {
  ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
  ASSERT_NO_FATAL_FAILURE(WriteFile("ArchCash.Dat", std::vector<uint8_t>(20, 0)));
  EXPECT_EQ(Load(1, 0), Bytes("group one"));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kDamaged});
  EXPECT_EQ(ReadFile("ArchCash.Dat"), ArchiveCacheWriter::Fresh(image).Bytes());
}

TEST_F(CacheTest, ShortWriteStopsTheCacheWithOneBox) {
  // Every split of the copy and its record write comes up short somewhere.
  for (int64_t budget : {int64_t{0}, int64_t{5}, int64_t{22}, int64_t{24}}) {
    SCOPED_TRACE(budget);
    HeadlessReset();
    ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
    g_packs.cacheErrorPending = 1;
    DeleteArchiveCache();
    ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
    size_t fresh = CacheSize();
    FileLimitWrites(budget);
    EXPECT_EQ(Load(1, 1), Bytes("group zero, stored"));
    FileLimitWrites(-1);
    EXPECT_EQ(g_packs.cacheEnabled, 0);
    EXPECT_EQ(g_packs.archiveIndex[1].cached, 0);
    EXPECT_EQ(Record(1).state, kCacheNone);
    EXPECT_GE(CacheSize(), fresh);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kFull});

    // Caching switched on again by the script: a second short write is silent.
    g_packs.cacheEnabled = 1;
    FileLimitWrites(0);
    EXPECT_EQ(Load(1, 0), Bytes("group one"));
    FileLimitWrites(-1);
    EXPECT_EQ(g_packs.cacheEnabled, 0);
    EXPECT_EQ(HeadlessBoxes().size(), 1u);
  }
}

TEST_F(CacheTest, ShortWriteOfTheCacheTableDropsIt) {
  FileLimitWrites(10);
  g_packs.cacheEnabled = 1;
  ASSERT_EQ(LoadArchiveIndex(static_cast<int32_t>(image.indexOffset)), 1);
  FileLimitWrites(-1);
  EXPECT_EQ(g_packs.cacheEnabled, 0);
  EXPECT_FALSE(FileExists(Path("ArchCash.Dat").c_str()));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kFull});
  EXPECT_EQ(Load(1, 0), Bytes("group one"));
}

// The cache was filled from a sound main pack; then the main pack's index
// was damaged so that it places an entry beyond the pack's end. The copy in
// the cache no longer matches that length, but the fault is the main pack's.
TEST_F(CacheTest, DamagedMainPackIndexNamesTheMainPackNotTheCache) {
  ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
  for (int i = 0; i < 3; i++) ASSERT_FALSE(Load(1, i).empty());
  std::vector<uint8_t> filled = ReadFile("ArchCash.Dat");
  // The last group's list comes first: entry 0 ends at its second offset.
  std::vector<uint8_t> pack = image.bytes;
  StoreLe32(&pack[image.indexOffset + kArchiveIndexHeaderSize + 2 * kArchiveGroupRecordSize + 4],
            0x7fff0000);
  ASSERT_NO_FATAL_FAILURE(WriteFile("ArchPac.Dat", pack));
  ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
  EXPECT_TRUE(Missing(1, 0));
  ASSERT_EQ(HeadlessBoxes().size(), 1u);
  EXPECT_EQ(HeadlessBoxes()[0].text.rfind("File Damaged. [ArchPac.Dat] entry 0: ", 0), 0u)
      << HeadlessBoxes()[0].text;
  EXPECT_EQ(g_packs.cacheEnabled, 1) << "the cache is sound and stays on";
  EXPECT_EQ(ReadFile("ArchCash.Dat"), filled);
  EXPECT_EQ(Load(1, 1), Bytes("group zero, stored"));
}

// A cache name planted as a link (here to a file elsewhere) is neither read
// as the cache nor written through; the game runs from the main pack.
TEST_F(CacheTest, CacheThatIsALinkIsNeverWrittenThrough) {
  TempDir elsewhere;
  const std::string target = elsewhere.file("target.dat");
  ASSERT_TRUE(WriteWholeFile(target.c_str(), "foreign", 7));
  ASSERT_EQ(symlink(target.c_str(), Path("ArchCash.Dat").c_str()), 0);
  ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
  EXPECT_EQ(g_packs.cacheEnabled, 0);
  EXPECT_EQ(Load(1, 2), Bytes("group zero, packed packed packed"));
  EXPECT_TRUE(BoxTexts().empty());
  std::string content;
  ASSERT_TRUE(ReadWholeFile(target.c_str(), &content));
  EXPECT_EQ(content, "foreign");
}

// A cache name that is a hard link to a file elsewhere is never written
// through, whether that file reads as a cache or not: the name gets a file
// of its own (a damaged one is made anew), and the file elsewhere keeps its
// bytes.
TEST_F(CacheTest, CacheThatIsAHardLinkIsNeverWrittenThrough) {
  TempDir elsewhere;
  const std::string other = elsewhere.file("other.dat");
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {{"foreign bytes", Bytes("foreign")},
               {"a fresh cache", ArchiveCacheWriter::Fresh(image).Bytes()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeArchiveIndex();
    FileDelete(Path("ArchCash.Dat").c_str());
    FileDelete(other.c_str());
    ASSERT_TRUE(WriteBytesToFile(other, c.bytes));
    ASSERT_EQ(link(other.c_str(), Path("ArchCash.Dat").c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
    EXPECT_EQ(Load(1, 2), Bytes("group zero, packed packed packed"));
    EXPECT_EQ(Load(1, 0), Bytes("group one"));
    std::string outside;
    ASSERT_TRUE(ReadWholeFile(other.c_str(), &outside));
    EXPECT_EQ(Bytes(outside), c.bytes);
  }
}

// A cache whose name has another hard link (a game folder copied with
// links) holding an update's copy, the only copy of that entry's new data:
// it gets a file of its own under its name and goes on, the update's copy
// in it; the file under the other name keeps its bytes. Where no file of
// its own can be made, the cache is read as it is and gets no copies.
// Beside them, the same cache with one name.
TEST_F(CacheTest, AHardLinkedCacheGetsAFileOfItsOwnAndKeepsAnUpdatesCopy) {
  TempDir elsewhere;
  const std::string other = elsewhere.file("other.dat");
  ArchiveCacheWriter writer = ArchiveCacheWriter::Fresh(image);
  writer.Append(2, MakePackEntry("the update's entry 2", 20, PackStore::Zlib), kCachePresent);
  const std::vector<uint8_t> cache = writer.Bytes();
  struct Case {
    const char* what;
    bool linked;
    FileOp fails;  // Count: none
    bool copied;   // a copy of entry 0 is appended
  } cases[] = {
      {"one name", false, FileOp::Count, true},
      {"two names", true, FileOp::Count, true},
      {"two names, no file of its own can be made", true, FileOp::Create, false},
      {"two names, no file of its own can take the name", true, FileOp::Rename, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeArchiveIndex();
    ResetPackState();
    HeadlessReset();
    FileDelete(Path("ArchCash.Dat").c_str());
    FileDelete(other.c_str());
    WriteFile("ArchCash.Dat", cache);
    if (c.linked) {
      ASSERT_EQ(link(Path("ArchCash.Dat").c_str(), other.c_str()), 0);
    }
    ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
    if (c.fails != FileOp::Count) FileFailNth(c.fails, 1);
    EXPECT_EQ(Load(1, 0), Bytes("group one"));
    FileResetFaults();
    EXPECT_EQ(Load(1, 2), Bytes("the update's entry 2"));
    EXPECT_EQ(Load(1, 0), Bytes("group one"));
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(g_packs.cacheEnabled, 1);
    EXPECT_EQ(Record(0).state, c.copied ? kCacheByEngine : kCacheNone);
    EXPECT_EQ(Record(2).state, kCachePresent);
    std::vector<uint8_t> now = ReadFile("ArchCash.Dat");
    EXPECT_EQ(now.size(), cache.size() + (c.copied ? image.sizes[0] : 0));
    if (c.linked) {
      std::string outside;
      ASSERT_TRUE(ReadWholeFile(other.c_str(), &outside));
      EXPECT_EQ(Bytes(outside), cache);
    }
    EXPECT_FALSE(PathTaken(Path("ArchCash.Dat.new").c_str()));
  }
}

TEST_F(CacheTest, StoredEntryOpensFromTheCache) {
  ASSERT_NO_FATAL_FAILURE(LoadIndexWithCache());
  ASSERT_EQ(Load(1, 1), Bytes("group zero, stored"));
  ASSERT_NO_FATAL_FAILURE(DamageMainPack());
  ASSERT_EQ(OpenStoredPackEntry(1, 1), 18);
  char text[18];
  EXPECT_EQ(FileRead(g_packs.fileHandle, text, sizeof text), 18);
  EXPECT_EQ(std::string(text, 18), "group zero, stored");
  ClosePackFile();
}

}  // namespace
