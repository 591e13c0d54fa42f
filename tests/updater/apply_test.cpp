// Each section of an update applied and committed in this process: the
// files it writes byte for byte, read back by the engine's own pack, cache
// and voice readers, and the settings the commit leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "data/packformat.h"
#include "platform/headless/headless.h"
#include "tests/updater/apply_support.h"

namespace {

using UpdaterApply = ApplyTest;

// The settings after a commit of 1.00 to 1.01.
std::string Committed(const std::string& installDir, int voiceCD) {
  return "[GAME]\r\nInstDIR=" + installDir +
         "\r\nVerson=101\r\nVoiceCD=" + std::to_string(voiceCD) + "\r\n";
}

// A pack of three stored entries in one group, and one where the middle
// entry grew.
struct Packs {
  ArchivePackImage before, after;
};
Packs TwoPacks() {
  Packs p;
  ArchivePackWriter a, b;
  int ga = a.AddGroup(), gb = b.AddGroup();
  a.Add(ga, std::string("first entry"));
  a.Add(ga, std::string("middle"));
  a.Add(ga, std::string("last entry of three"));
  b.Add(gb, std::string("first entry"));
  b.Add(gb, std::string("the middle entry, longer now"));
  b.Add(gb, std::string("last entry of three"));
  a.Build(&p.before);
  b.Build(&p.after);
  return p;
}

TEST_F(UpdaterApply, APackRebuildCopiesWritesAndEndsWithItsFinalBlock) {
  Packs p = TwoPacks();
  GameBytes("ArchPac.Dat", p.before.bytes);
  const std::vector<uint8_t>& to = p.after.bytes;
  UpdateBody body;
  body.archive = UpdateArchive::Pack;
  UpdatePackOp lone;
  lone.op = 7;  // a record of its op byte alone: the next record follows it
  body.packOps = {
      PackCopy(p.before.offsets[0], p.before.sizes[0], p.after.offsets[0]),
      lone,
      PackWrite(p.after.offsets[1],
                std::vector<uint8_t>(to.begin() + p.after.offsets[1],
                                     to.begin() + p.after.offsets[1] + p.after.sizes[1])),
      PackCopy(p.before.offsets[2], p.before.sizes[2], p.after.offsets[2]),
  };
  body.finalTarget = p.after.indexOffset;
  body.finalData.assign(to.begin() + p.after.indexOffset, to.end());
  ASSERT_EQ(1, Run(body));
  EXPECT_EQ(Text(to), Game("ArchPac.Dat"));
  EXPECT_EQ((std::vector<std::string>{"ArchPac.Dat", "GAME.idf"}), [&] {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Install()) names.push_back(name);
    return names;
  }()) << "no backup is left";
  EXPECT_EQ("", Game("GAME.idf"));
  EXPECT_EQ(Committed(install_.path(), 0), Settings());
  EXPECT_TRUE(SettingsLeftovers().empty());
  EXPECT_EQ(Bytes("the middle entry, longer now"), EngineEntry(p.after.indexOffset, 1, false));
  EXPECT_EQ(Bytes("last entry of three"), EngineEntry(p.after.indexOffset, 2, false));
  EXPECT_TRUE(HeadlessBoxes().empty());
}

TEST_F(UpdaterApply, APackRebuildOfNoRecordsStillWritesItsFinalBlock) {
  GameFile("ArchPac.Dat", "old");
  UpdateBody body;
  body.archive = UpdateArchive::Pack;
  body.finalTarget = 5;
  body.finalData = Bytes("abc");
  ASSERT_EQ(1, Run(body));
  EXPECT_EQ(std::string("\0\0\0\0\0abc", 8), Game("ArchPac.Dat"));
}

TEST_F(UpdaterApply, ACacheRebuildWritesItsRecordsZerosAndPayloads) {
  // Three entries, the middle one carried by the update (10 bytes, a whole
  // stored entry): records at 0, zeros to 36, the payload at 36.
  ArchivePackWriter w;
  int g = w.AddGroup();
  for (const char* e : {"entry zero", "entry one", "entry two"}) w.Add(g, std::string(e));
  ArchivePackImage pack;
  ASSERT_TRUE(w.Write(install_.file("ArchPac.Dat"), &pack));
  GameFile("ArchCash.Dat", "an old cache");
  header_.cacheFlag = 1;
  UpdateBody body;
  body.archive = UpdateArchive::Cache;
  body.cacheEntries = 3;
  std::vector<uint8_t> payload = MakePackEntry("UPDATE", 6, PackStore::Stored);
  ASSERT_EQ(10u, payload.size());
  // An index given twice keeps its last payload.
  body.cachePayloads = {{1, MakePackEntry("FIRST!", 6, PackStore::Stored)}, {1, payload}};
  ASSERT_EQ(1, Run(body));
  std::vector<uint8_t> want(36, 0);
  want[9] = 46;  // record 1: offset 46 (the first payload's 10 bytes lie at 36)
  want[13] = kCachePresent;
  want[14] = 10;
  std::vector<uint8_t> first = MakePackEntry("FIRST!", 6, PackStore::Stored);
  want.insert(want.end(), first.begin(), first.end());
  want.insert(want.end(), payload.begin(), payload.end());
  EXPECT_EQ(Text(want), Game("ArchCash.Dat"));
  EXPECT_EQ(Bytes("UPDATE"), EngineEntry(pack.indexOffset, 1, true));
  EXPECT_EQ(Bytes("entry two"), EngineEntry(pack.indexOffset, 2, true))
      << "an entry the update does not carry comes from the pack";
  EXPECT_FALSE(FileExists(install_.file("ArchCash.Org").c_str()));

  // The example as the format gives it: one payload, 46 bytes in all.
  Installed("100");
  body.cachePayloads = {{1, payload}};
  ASSERT_EQ(1, Run(body));
  want.resize(36);
  want[9] = 36;
  want.insert(want.end(), payload.begin(), payload.end());
  EXPECT_EQ(46u, want.size());
  EXPECT_EQ(Text(want), Game("ArchCash.Dat"));
}

TEST_F(UpdaterApply, ACacheSectionWithoutTheHeadersFlagCarriesNothing) {
  GameFile("ArchCash.Dat", "cache");
  UpdateBody body;
  body.archive = UpdateArchive::OtherKind;
  body.otherKind = kArchiveKindCache;  // cacheFlag 0: the kind byte alone
  body.newFiles = {{"", "after.txt", Bytes("read in step")}};
  ASSERT_EQ(1, Run(body));
  EXPECT_EQ("cache", Game("ArchCash.Dat"));
  EXPECT_EQ("read in step", Game("after.txt"));
}

TEST_F(UpdaterApply, VoiceOpsKeepInsertKeepReplaceOverThreeOldClips) {
  std::vector<uint8_t> c0 = VoiceClip(1), c1 = VoiceClip(2), c2 = VoiceClip(3);
  std::vector<uint8_t> x = VoiceClip(4), y = VoiceClip(5);
  GameBytes("Voice0.dat", VoiceIndexImage({c0, c1, c2}));
  g_updater.voice = 1;
  UpdateBody body;
  body.voice = true;
  body.voiceOps = {{kVoiceOpKeep, {}}, {kVoiceOpInsert, x}, {kVoiceOpKeep, {}}, {1, y}};
  ASSERT_EQ(1, Run(body));
  // Old clip 0, the inserted clip, old clip 1, and the update's clip in
  // place of old clip 2; then the end entry.
  EXPECT_EQ(Text(VoiceIndexImage({c0, x, c1, y})), Game("Voice0.dat"));
  EXPECT_EQ((std::vector<int>{2, 5, 3, 6, -1}), EngineVoices(5));
  EXPECT_FALSE(FileExists(install_.file("Voice0.org").c_str()));
  EXPECT_EQ(Committed(install_.path(), 0), Settings());
}

TEST_F(UpdaterApply, VoicesFromTheInstallContainer) {
  std::vector<uint8_t> c0 = VoiceClip(1), c1 = VoiceClip(2), c2 = VoiceClip(3), n = VoiceClip(4);
  ASSERT_TRUE(MakeDirectory(install_.file("AdInst").c_str()));
  // The container's entries name an archive the engine never reads for
  // them; the rebuilt index holds every clip itself, in archive 0.
  std::vector<uint8_t> index = VoiceIndexImage({c0, c1, c2});
  for (size_t e = 0; e < 4; e++) index[kVoiceIndexCountSize + e * kVoiceIndexEntrySize] = 7;
  GameBytes("AdInst/GAME01.idf", InstallContainerBytes("ゲーム", index));
  GameFile("GAME.idf", std::string("a.dat\0", 6));
  g_updater.voice = 1;
  g_updater.voiceCD = 1;
  UpdateBody body;
  body.voice = true;
  body.voiceOps = {{kVoiceOpKeep, {}}, {kVoiceOpKeep, {}}, {1, n}};
  ASSERT_EQ(1, Run(body));
  EXPECT_EQ(Text(VoiceIndexImage({c0, c1, n})), Game("Voice0.dat"));
  EXPECT_EQ((std::vector<int>{2, 3, 5}), EngineVoices(3));
  EXPECT_EQ(std::string("a.dat\0Voice0.dat\0", 17), Game("GAME.idf"));
  EXPECT_EQ(Committed(install_.path(), 0), Settings()) << "voices are on disk from now on";
}

TEST_F(UpdaterApply, WithoutAVoiceSourceTheOldIndexStaysAndVoiceCDWithIt) {
  // The container is missing: nothing to rebuild from, so nothing is
  // written and the old index keeps its name (the commit deletes backups).
  GameBytes("Voice0.dat", VoiceIndexImage({VoiceClip(1)}));
  auto before = Install();
  g_updater.voice = 1;
  g_updater.voiceCD = 1;
  UpdateBody body;
  body.voice = true;
  body.voiceOps = {{kVoiceOpKeep, {}}, {kVoiceOpInsert, VoiceClip(1)}};
  ASSERT_EQ(1, Run(body));
  before["GAME.idf"] = std::string("Voice0.dat\0", 11);
  EXPECT_EQ(before, Install());
  EXPECT_EQ(Committed(install_.path(), 1), Settings());
}

TEST_F(UpdaterApply, VoiceZeroReadsTheSectionThroughAndTheNewFilesAfterIt) {
  GameFile("Voice0.dat", "index");
  UpdateBody body;
  body.voice = true;
  body.voiceOps = {{kVoiceOpInsert, Bytes("clip")}, {kVoiceOpKeep, {}}, {3, Bytes("other")}};
  body.newFiles = {{"", "n.txt", Bytes("new")}};
  ASSERT_EQ(1, Run(body));
  EXPECT_EQ("index", Game("Voice0.dat"));
  EXPECT_EQ("new", Game("n.txt"));
}

TEST_F(UpdaterApply, NewFilesAreListedOnceAndOnlyWhenTheyAreNew) {
  GameFile("GAME.idf", std::string("a.txt\0b.txt\0", 12));
  GameFile("c.txt", "old c");
  UpdateBody body;
  body.newFiles = {
      {"", "a.txt", Bytes("a")},          // listed already
      {"", "c.txt", Bytes("new c")},      // overwrites a file: not listed
      {"", "d.txt", Bytes("d")},          // new: listed
      {"sub\\", "e.txt", Bytes("e")},     // in a new folder: its bare name
      {"", "d.txt", Bytes("d again")},    // stands now: not listed twice
      {"sub\\", "a.txt", Bytes("sub a")}  // a bare name the list holds
  };
  ASSERT_EQ(1, Run(body));
  EXPECT_EQ(std::string("a.txt\0b.txt\0d.txt\0e.txt\0", 24), Game("GAME.idf"));
  EXPECT_EQ("new c", Game("c.txt"));
  EXPECT_EQ("d again", Game("d.txt"));
  EXPECT_EQ("sub a", Game("sub/a.txt"));
  EXPECT_FALSE(FileExists(install_.file("c.txt.org").c_str()));
}

TEST_F(UpdaterApply, AMissingListIsMadeOfTheNamesThisUpdateAdds) {
  UpdateBody body;
  body.newFiles = {{"", "one.txt", Bytes("1")}, {"", "two.txt", Bytes("2")}};
  ASSERT_EQ(1, Run(body));
  EXPECT_EQ(std::string("one.txt\0two.txt\0", 16), Game("GAME.idf"));
}

TEST_F(UpdaterApply, ListedFilesGoWithTheirBackupsAndNamesKeepTheirSpelling) {
  // Names match without case: the listed "ArchPac.Dat" is "archpac.dat",
  // and the rebuilt pack keeps that name.
  GameFile("archpac.dat", "old pack bytes");
  GameFile("Readme.TXT", "listed, not rewritten");
  GameFile("keep.txt", "not listed");
  UpdateBody body;
  body.archive = UpdateArchive::Pack;
  body.packOps = {PackCopy(4, 4, 0)};
  body.finalTarget = 4;
  body.finalData = Bytes("!");
  ASSERT_EQ(1, Run(body, {MakeUpdateEntry("", "ArchPac.Dat", 0, 0),
                          MakeUpdateEntry("", "README.txt", 0, 0)}));
  std::map<std::string, std::string> want = {
      {"archpac.dat", "pack!"}, {"keep.txt", "not listed"}, {"GAME.idf", ""}};
  EXPECT_EQ(want, Install()) << "a listed file the update does not rewrite goes";
}

TEST_F(UpdaterApply, FreeSpaceAndTheNeedAreSixtyFourBits) {
  struct Case {
    uint64_t need, freeKb;
    bool fits;
  } cases[] = {
      {0, 0, true},
      {1023, 0, true},
      {1024, 0, false},
      {uint64_t{5} << 30, uint64_t{5} << 20, true},            // 5 GiB free: no 32-bit cut
      {(uint64_t{1} << 32) + 1024, uint64_t{1} << 20, false},  // a need past 4 GiB
      {uint64_t{1} << 40, (uint64_t{1} << 30) - 1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.fits, DiskSpaceSuffices(c.need, c.freeKb)) << c.need << " " << c.freeKb;
  EXPECT_GE(GetFreeDiskKb(install_.path().c_str()), FreeDiskSpace(install_.path().c_str()) >> 10)
      << "every free block counts, the reserved ones too";
}

TEST_F(UpdaterApply, ALargeVoiceIndexIsAddedToTheNeedWithoutWrapping) {
  // A sparse 1 TiB voice index: its size alone passes any free space here,
  // and cut to 32 bits it would vanish. One kept elsewhere and linked into
  // the install counts too: its rebuild is written in the install.
  TempDir elsewhere;
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "linked" : "in the install");
    HeadlessReset();
    std::string index = linked ? elsewhere.file("voice") : install_.file("Voice0.Dat");
    FileHandle f = FileCreate(index.c_str());
    ASSERT_GE(f, 0);
    ASSERT_EQ(0, ftruncate(f, static_cast<off_t>(uint64_t{1} << 40)));
    FileClose(f);
    if (linked) {
      ASSERT_TRUE(FileDelete(install_.file("Voice0.Dat").c_str()));
      ASSERT_EQ(0, symlink(index.c_str(), install_.file("Voice0.Dat").c_str()));
    }
    header_.voiceSpaceFlag = 1;
    g_updater.updateHeader = header_;
    EXPECT_EQ(0, CheckDiskSpace());
    ASSERT_EQ(1u, HeadlessBoxes().size());
    EXPECT_EQ("ディスク容量が足りません", HeadlessBoxes()[0].caption);
    EXPECT_EQ("[1048626 MByte]程度の空き容量を作ってから使用して下さい", HeadlessBoxes()[0].text);
    g_updater.updateHeader.voiceSpaceFlag = 0;
    EXPECT_EQ(1, CheckDiskSpace());
  }
}

}  // namespace
