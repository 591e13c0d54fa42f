// Updates that must fail: damaged or hostile update files, updates that do
// not fit the old files, backup names that are taken. Each fails with its
// box and leaves the install, the settings and the settings folder exactly
// as they were; and a run that succeeds leaves no backup behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "tests/updater/apply_support.h"

namespace {

using UpdaterRollback = RichApplyTest;

TEST_F(UpdaterRollback, TheRichUpdateLeavesOnlyWhatItMakes) {
  ASSERT_EQ(1, RunBytes(RichUpdate()));
  EXPECT_EQ(RichAfter(), Install());
  EXPECT_TRUE(SettingsLeftovers().empty());
  EXPECT_TRUE(HeadlessBoxes().empty());
}

// Each case runs the rich update with one part changed, after every other
// section has changed the install.
TEST_F(UpdaterRollback, AnUpdateThatDoesNotFitTheInstallFailsAndChangesNothing) {
  struct Case {
    const char* what;
    void (*change)(UpdateBody*);
    const char* box;  // "caption: text"; a caption of "*" is a path
  } cases[] = {
      {"a copy beyond the old pack",
       [](UpdateBody* b) { b->packOps.push_back(PackCopy(15, 6, 0)); },
       "ArchPac.Org: ファイルが読めませんでした"},
      {"a write past 4 GiB",
       [](UpdateBody* b) { b->packOps.push_back(PackWrite(0xFFFFFFFEu, Bytes("abc"))); },
       "Error: アップデートファイルが壊れています"},
      {"an old clip taken past the old index",
       [](UpdateBody* b) {
         b->voiceOps.push_back({kVoiceOpKeep, {}});
         b->voiceOps.push_back({kVoiceOpKeep, {}});
       },
       "*/Voice0.dat: ファイルが読めませんでした"},
      {"an absolute new file",
       [](UpdateBody* b) {
         b->newFiles.push_back({"/tmp/", "x.txt", Bytes("x")});
       },
       "Error: アップデートファイルが壊れています"},
      {"a new file above the install",
       [](UpdateBody* b) {
         b->newFiles.push_back({"..\\", "x.txt", Bytes("x")});
       },
       "Error: アップデートファイルが壊れています"},
      {"a new file that climbs out of its folder",
       [](UpdateBody* b) {
         b->newFiles.push_back({"sub\\..\\..\\", "x.txt", Bytes("x")});
       },
       "Error: アップデートファイルが壊れています"},
      {"a new file on a drive",
       [](UpdateBody* b) {
         b->newFiles.push_back({"C:\\", "x.txt", Bytes("x")});
       },
       "Error: アップデートファイルが壊れています"},
      {"a new file without a name",
       [](UpdateBody* b) {
         b->newFiles.push_back({"sub\\", "", Bytes("x")});
       },
       "Error: アップデートファイルが壊れています"},
      {"a new file in place of a backup",
       [](UpdateBody* b) {
         b->newFiles.push_back({"", "archpac.org", Bytes("x")});
       },
       "Error: ファイルが作成ではませんでした"},
      {"more new files than the file holds", [](UpdateBody* b) { b->newFileCount = 4; },
       "Error: アップデートファイルが壊れています"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeInstall();
    auto before = Install();
    std::string settings = Settings();
    HeadlessReset();
    UpdateBody body = RichBody();
    c.change(&body);
    EXPECT_EQ(0, Run(body, RichEntries()));
    EXPECT_EQ(before, Install());
    EXPECT_EQ(settings, Settings());
    EXPECT_TRUE(SettingsLeftovers().empty());
    std::vector<std::string> boxes = BoxLines();
    ASSERT_EQ(1u, boxes.size());
    if (c.box[0] == '*') {
      std::string tail = c.box + 1;
      EXPECT_EQ(tail, boxes[0].substr(boxes[0].size() - std::min(tail.size(), boxes[0].size())));
    } else {
      EXPECT_EQ(c.box, boxes[0]);
    }
  }
}

// The old voice index is moved to its backup for the rebuild and put back
// when the rebuild fails: the box names the index the player has, never
// the backup that is gone by the time it is read. Beside the whole index,
// which the rich update rebuilds.
TEST_F(UpdaterRollback, ADamagedVoiceIndexFailsWithABoxThatNamesIt) {
  const std::string whole = Game("Voice0.dat");
  // The index of 3 clips is 2 + 4 * 12 bytes; the clips follow, the
  // first kept by the update, the second replaced.
  const struct {
    const char* what;
    size_t keep;
  } cuts[] = {{"empty", 0},
              {"cut in its index", 20},
              {"cut in a clip kept", 53},
              {"cut in a clip replaced", 60}};
  for (const auto& c : cuts) {
    SCOPED_TRACE(c.what);
    MakeInstall();
    GameFile("Voice0.dat", whole.substr(0, c.keep));
    auto before = Install();
    std::string settings = Settings();
    HeadlessReset();
    EXPECT_EQ(0, RunBytes(RichUpdate()));
    EXPECT_EQ(before, Install());
    EXPECT_EQ(settings, Settings());
    EXPECT_TRUE(SettingsLeftovers().empty());
    EXPECT_EQ(
        std::vector<std::string>{install_.file("Voice0.dat") + ": ファイルが読めませんでした"},
        BoxLines());
  }
  MakeInstall();
  HeadlessReset();
  EXPECT_EQ(1, RunBytes(RichUpdate()));
  EXPECT_EQ(RichAfter(), Install());
}

TEST_F(UpdaterRollback, ACacheIndexBeyondTheTableFailsTheUpdate) {
  GameFile("ArchCash.Dat", "old cache");
  auto before = Install();
  header_.cacheFlag = 1;
  UpdateBody body;
  body.archive = UpdateArchive::Cache;
  body.cacheEntries = 3;
  body.cachePayloads = {{0, Bytes("fits")}, {3, Bytes("index 3 of 3")}};
  EXPECT_EQ(0, Run(body));
  EXPECT_EQ(before, Install());
  EXPECT_EQ(std::vector<std::string>{"Error: アップデートファイルが壊れています"}, BoxLines());
}

TEST_F(UpdaterRollback, ATruncatedUpdateNeverSucceedsAndChangesNothing) {
  auto before = Install();
  std::string settings = Settings();
  std::vector<uint8_t> whole = RichUpdate();
  size_t head = kUpdateHeaderSize + kUpdateCountSize + kUpdateEntrySize;
  for (size_t n = head; n < whole.size(); n++) {
    SCOPED_TRACE(n);
    HeadlessReset();
    ASSERT_EQ(0, RunBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + n)));
    ASSERT_EQ(before, Install());
    ASSERT_EQ(settings, Settings());
    ASSERT_TRUE(SettingsLeftovers().empty());
    ASSERT_EQ(std::vector<std::string>{"Error: アップデートファイルが壊れています"}, BoxLines());
  }
  HeadlessReset();
  EXPECT_EQ(1, RunBytes(whole));
}

TEST_F(UpdaterRollback, ABackupNameTakenByAnotherFileStopsTheRunBeforeAnyChange) {
  struct Case {
    const char* what;
    const char* file;  // a file of that name in the install
    std::vector<UpdateFileEntry> entries;
    const char* caption;
  } cases[] = {
      {"a stale pack backup", "archpac.ORG", {}, "archpac.ORG"},
      {"a stale backup of a listed file", "data/script.org", RichEntries(), "data/script.org"},
      {"a stale backup of the voice index", "Voice0.org", {}, "Voice0.org"},
      {"a stale backup of the list", "GAME.idf.org", {}, "GAME.idf.org"},
      {"two listed files with one backup name",
       "C.bin",
       {MakeUpdateEntry("", "c.txt", 0, 0), MakeUpdateEntry("", "C.bin", 0, 0)},
       "C.org"},
      {"a listed file that is its own backup name",
       "old.org",
       {MakeUpdateEntry("", "old.org", 0, 0)},
       "old.org"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeInstall();
    if (c.file) GameFile(c.file, "stale");
    auto before = Install();
    HeadlessReset();
    EXPECT_EQ(0, Run(RichBody(), c.entries));
    EXPECT_EQ(before, Install());
    EXPECT_TRUE(SettingsLeftovers().empty());
    EXPECT_EQ(std::vector<std::string>{install_.file(c.caption) +
                                       ": バックアップの名前のファイルが既にあります"},
              BoxLines());
  }
}

TEST_F(UpdaterRollback, ARollbackPutsBackEveryBackupOfTheRunAndRemovesWhatItMade) {
  // The pack, the voice index, the list, a listed file and a replaced file
  // all have backups by the time the last new file fails; a new folder and
  // a new file were made.
  auto before = Install();
  UpdateBody body = RichBody();
  body.newFiles.push_back({"", "", {}});
  EXPECT_EQ(0, Run(body, RichEntries()));
  EXPECT_EQ(before, Install());
  EXPECT_FALSE(DirectoryExists(install_.file("sub").c_str())) << "the folder made goes";

  // A folder that stood before the run stays, though it is empty again.
  MakeInstall();
  ASSERT_TRUE(MakeDirectory(install_.file("sub").c_str()));
  before = Install();
  HeadlessReset();
  EXPECT_EQ(0, Run(body, RichEntries()));
  EXPECT_EQ(before, Install());

  // A cache rebuild's backup too, though the cache is not listed.
  MakeInstall();
  GameFile("ArchCash.Dat", "old cache");
  before = Install();
  header_.cacheFlag = 1;
  body = UpdateBody();
  body.archive = UpdateArchive::Cache;
  body.cacheEntries = 2;
  body.cachePayloads = {{1, Bytes("payload")}};
  body.newFiles = {{"", "", {}}};
  EXPECT_EQ(0, Run(body));
  EXPECT_EQ(before, Install());
}

TEST_F(UpdaterRollback, AMissingOldPackFailsWithItsBox) {
  FileDelete(install_.file("ArchPac.Dat").c_str());
  auto before = Install();
  EXPECT_EQ(0, RunBytes(RichUpdate()));
  EXPECT_EQ(before, Install());
  EXPECT_EQ(std::vector<std::string>{"ArchPac.Org: ファイルが開けませんでした"}, BoxLines());
}

TEST_F(UpdaterRollback, AListThatStandsButCannotBeReadFailsTheUpdate) {
  // A folder in the list's place: rewriting the list would lose its names.
  FileDelete(install_.file("GAME.idf").c_str());
  ASSERT_TRUE(MakeDirectory(install_.file("GAME.idf").c_str()));
  auto before = Install();
  EXPECT_EQ(0, RunBytes(RichUpdate()));
  EXPECT_EQ(before, Install());
  EXPECT_EQ(std::vector<std::string>{install_.file("GAME.idf") + ": ファイルが開けませんでした"},
            BoxLines());
}

TEST_F(UpdaterRollback, ASecondRunWhileAJournalStandsChangesNothing) {
  ASSERT_TRUE(WriteWholeFile(JournalPath().c_str(), "VUJ1", 4));
  auto before = Install();
  EXPECT_EQ(0, RunBytes(RichUpdate()));
  EXPECT_EQ(before, Install());
  EXPECT_EQ(std::vector<std::string>{JournalFile() + ": ファイルが作成ではませんでした"},
            BoxLines());
  EXPECT_EQ(1, RecoverUpdate()) << "an empty journal has nothing to undo";
  EXPECT_TRUE(SettingsLeftovers().empty());
}

}  // namespace
