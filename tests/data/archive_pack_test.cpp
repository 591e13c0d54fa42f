/*
 * Tests the archive pack reader. Each test builds a pack with ArchivePackWriter into the fixture's
 * directory and calls LoadArchiveIndex with the index offset, which returns 1 on success and 0 on
 * refusal. Entries are then read through Load, Missing or OpenStoredPackEntry, and the results are
 * checked in the global g_packs. Message boxes raised along the way are read back through
 * HeadlessBoxes or BoxTexts, so most tests also check that no box appeared.
 */
#include "tests/data/pack_fixture.h"

namespace {

class ArchivePackTest : public PackTest {
 protected:
  // Three entries in two groups, the index in the middle of the file.
  void WriteTwoGroups() {
    int g0 = arch.AddGroup(1000);
    // The second argument puts group 1's first entry 16 bytes past 5000, as the first test checks.
    int g1 = arch.AddGroup(5000, 16);
    arch.Add(g0, Bytes("first of group 0"));
    arch.Add(g0, Bytes("second of group 0"), PackStore::Zlib);
    arch.Add(g1, Bytes("only one of group 1"));
    // The index sits between group 0's data at 1000 and group 1's at 5000, so it is found only
    // through this offset.
    arch.indexOffset = 3000;
    ASSERT_TRUE(arch.Write(Path("ArchPac.Dat"), &image));
  }
  ArchivePackWriter arch;
  ArchivePackImage image;
};

TEST_F(ArchivePackTest, LastGroupIsNumberedFirst) {
  ASSERT_NO_FATAL_FAILURE(WriteTwoGroups());
  // Entries are numbered with the last group first: number 0 is group 1's entry, and 1 and 2 are
  // group 0's in order.
  ASSERT_EQ(LoadArchiveIndex(3000), 1);
  ASSERT_EQ(g_packs.archiveEntryCount, 3);
  EXPECT_EQ(g_packs.archiveIndexOffset, 3000);
  EXPECT_EQ(g_packs.archiveIndex[0].offset, 5000 + 16);
  EXPECT_EQ(g_packs.archiveIndex[1].offset, 1000);
  // Entry 2 follows entry 1 with no gap, so its offset is 1000 plus entry 1's size.
  EXPECT_EQ(g_packs.archiveIndex[2].offset, 1000 + g_packs.archiveIndex[1].size);
  // The size counts a 4-byte flag ahead of the 19 text bytes.
  EXPECT_EQ(g_packs.archiveIndex[0].size, 4 + 19);
  for (int i = 0; i < 3; i++) EXPECT_EQ(g_packs.archiveIndex[i].cached, 0);
  EXPECT_EQ(Load(1, 0), Bytes("only one of group 1"));
  EXPECT_EQ(Load(1, 1), Bytes("first of group 0"));
  EXPECT_EQ(Load(7, 2), Bytes("second of group 0")) << "any non-zero pack number";
  // EntryNumber maps a group and a position to an index number. Group 1, position 0 gives 0; group
  // 0, position 1 gives 2.
  EXPECT_EQ(arch.EntryNumber(1, 0), 0);
  EXPECT_EQ(arch.EntryNumber(0, 1), 2);
  EXPECT_TRUE(HeadlessBoxes().empty());
}

TEST_F(ArchivePackTest, IndexThatIsNotWholeIsRefusedAndTheOldOneKept) {
  ASSERT_NO_FATAL_FAILURE(WriteTwoGroups());
  ASSERT_EQ(LoadArchiveIndex(3000), 1);

  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int32_t offset;
  };
  // Builds an index-only image at offset 0 with realGroups one-entry groups. A count of -1 keeps
  // the writer's real totals; any other value overwrites the header's group or entry total.
  auto indexWith = [](int64_t groups, int64_t entries, int realGroups) {
    ArchivePackWriter w;
    for (int g = 0; g < realGroups; g++) w.Add(w.AddGroup(), Bytes("entry"));
    w.groupCountOverride = groups;
    w.entryCountOverride = entries;
    w.indexOffset = 0;
    ArchivePackImage img;
    EXPECT_TRUE(w.Build(&img));
    return img.bytes;
  };
  std::vector<uint8_t> truncated = indexWith(-1, -1, 3);
  // Keeping 8 + 24 + 20 = 52 bytes leaves the offset lists short.
  truncated.resize(8 + 3 * 8 + 4 * 5);
  std::vector<uint8_t> good = indexWith(-1, -1, 2);
  std::vector<Case> cases = {
      {"65 groups", indexWith(65, 65, 65), 0},
      {"counts add up to less than the total", indexWith(-1, 4, 3), 0},
      {"counts add up to more than the total", indexWith(-1, 2, 3), 0},
      {"offset lists cut short", truncated, 0},
      {"offset past the end of the file", good, static_cast<int32_t>(good.size() + 1)},
      {"negative offset", good, -8},
      {"header cut short", {2, 0, 0, 0, 2}, 0},
      {"huge total", indexWith(1, 0x7fffffff, 1), 0},
  };
  // Every refused index must return 0 and leave the earlier three-entry index at offset 3000 in
  // place.
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(WriteFile("ArchPac.Dat", c.file));
    EXPECT_EQ(LoadArchiveIndex(c.offset), 0) << c.what;
    EXPECT_EQ(g_packs.archiveEntryCount, 3) << c.what;
    EXPECT_EQ(g_packs.archiveIndexOffset, 3000) << c.what;
  }
  // 64 groups is still an index.
  ASSERT_NO_FATAL_FAILURE(WriteFile("ArchPac.Dat", indexWith(-1, -1, 64)));
  EXPECT_EQ(LoadArchiveIndex(0), 1);
  EXPECT_EQ(g_packs.archiveEntryCount, 64);
  EXPECT_TRUE(HeadlessBoxes().empty());
}

TEST_F(ArchivePackTest, EntriesOutsideTheIndexOrTheFileAreNotFound) {
  EXPECT_TRUE(Missing(1, 0)) << "no index loaded yet";
  EXPECT_EQ(OpenStoredPackEntry(1, 0), 0);

  int g = arch.AddGroup();
  arch.Add(g, Bytes("good"));
  arch.AddRawEntry(g, {0, 0, 0});  // shorter than its flag
  arch.Add(g, Bytes("runs past the end"));
  arch.indexOffset = 0;
  ASSERT_TRUE(arch.Build(&image));
  // Dropping the last 2 bytes makes the third entry run past the end of the file.
  image.bytes.resize(image.bytes.size() - 2);
  ASSERT_NO_FATAL_FAILURE(WriteFile("ArchPac.Dat", image.bytes));
  ASSERT_EQ(LoadArchiveIndex(0), 1);
  EXPECT_EQ(Load(1, 0), Bytes("good"));
  // -1, 3 and 100000 lie outside the three-entry index; 1 is the entry shorter than its flag, and
  // 2 is the one cut by the resize.
  for (int grp : {-1, 3, 100000, 1, 2}) EXPECT_TRUE(Missing(1, grp)) << grp;
  EXPECT_TRUE(HeadlessBoxes().empty());
}

TEST_F(ArchivePackTest, MissingMainPack) {
  EXPECT_EQ(LoadArchiveIndex(0), 0);
  EXPECT_TRUE(HeadlessBoxes().empty()) << "the index load fails silently";
  ASSERT_NO_FATAL_FAILURE(WriteTwoGroups());
  ASSERT_EQ(LoadArchiveIndex(3000), 1);
  // With the index already loaded, the read itself fails and raises the File Not Found box.
  ASSERT_TRUE(FileDelete(Path("ArchPac.Dat").c_str()));
  EXPECT_TRUE(Missing(1, 0));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Vantor.exe|File Not Found. [ArchPac.Dat]"});
}

TEST_F(ArchivePackTest, WithoutArchiveFlagThePackIsTakenFromTheCurrentDirectory) {
  ASSERT_NO_FATAL_FAILURE(WriteTwoGroups());
  std::string here = CurrentDirectory();
  ASSERT_TRUE(SetCurrentDirectory(dir.path().c_str()));
  // With no base path and archiveAvailable at 0, the pack name resolves against the current
  // directory, which is restored at the end.
  SetBasePath(nullptr);
  g_packs.archiveAvailable = 0;
  EXPECT_EQ(LoadArchiveIndex(3000), 1);
  EXPECT_EQ(Load(1, 0), Bytes("only one of group 1"));
  ASSERT_TRUE(SetCurrentDirectory(here.c_str()));
}

TEST_F(ArchivePackTest, StoredEntryIsLeftOpenAtItsPayload) {
  ASSERT_NO_FATAL_FAILURE(WriteTwoGroups());
  ASSERT_EQ(LoadArchiveIndex(3000), 1);
  // Returns the payload length without the flag, with fileHandle positioned at the payload.
  EXPECT_EQ(OpenStoredPackEntry(1, 1), 16);
  ASSERT_GE(g_packs.fileHandle, 0);
  char text[16];
  EXPECT_EQ(FileRead(g_packs.fileHandle, text, sizeof text), 16);
  EXPECT_EQ(std::string(text, 16), "first of group 0");
  ClosePackFile();
  EXPECT_EQ(OpenStoredPackEntry(1, 2), 0) << "a packed entry";
  EXPECT_EQ(g_packs.fileHandle, -1);
  EXPECT_EQ(OpenStoredPackEntry(0, 1), 0) << "the scenario pack";
  EXPECT_EQ(OpenStoredPackEntry(1, 3), 0) << "beyond the index";
  EXPECT_EQ(g_packs.fileHandle, -1);
}

TEST_F(ArchivePackTest, InflateEdges) {
  // Preset to 99 so the test sees each failure reset it to 0.
  uint32_t length = 99;
  std::vector<uint8_t> empty = ZlibCompress("", 0);
  EXPECT_EQ(InflateBuffer(empty.data(), empty.size(), &length), nullptr);
  EXPECT_EQ(length, 0u);
  std::vector<uint8_t> cut = ZlibCompress("some text some text some text", 29);
  length = 99;
  // Dropping the last 5 bytes truncates the zlib stream.
  EXPECT_EQ(InflateBuffer(cut.data(), cut.size() - 5, &length), nullptr) << "truncated";
  EXPECT_EQ(length, 0u);
  const uint8_t junk[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(InflateBuffer(junk, sizeof junk, &length), nullptr);
  // Exactly one window of output.
  std::vector<uint8_t> window(524288, 'w');
  std::vector<uint8_t> packed = ZlibCompress(window.data(), window.size());
  // The buffer is allocated for the caller, who releases it with free.
  uint8_t* out = InflateBuffer(packed.data(), packed.size(), &length);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(length, window.size());
  EXPECT_EQ(std::vector<uint8_t>(out, out + length), window);
  free(out);
}

TEST_F(ArchivePackTest, MemoryErrorEndsTheGame) {
  // The stack is reset first so that TopMode shows the mode ShowMemoryError pushed; FreeModeStack
  // releases it afterwards.
  ResetModeStack();
  ShowMemoryError();
  ASSERT_EQ(HeadlessBoxes().size(), 1u);
  EXPECT_EQ(HeadlessBoxes()[0].text, "メモリ取得エラー");
  ASSERT_NE(TopMode(), nullptr);
  EXPECT_EQ(TopMode()->mode, 27);
  EXPECT_EQ(TopMode()->param, 0);
  FreeModeStack();
}

}  // namespace
