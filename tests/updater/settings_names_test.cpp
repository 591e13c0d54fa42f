// The names the updater gives its own files beside the install settings:
// its journal, and the draft of the settings that the commit renames over
// them. Something else standing at one of those names (a folder, a FIFO, a
// link) is passed by, never opened, followed or removed, and the update
// runs as where nothing stands there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless.h"
#include "tests/support/killed_after.h"
#include "tests/updater/apply_support.h"

namespace {

enum class Planted { Nothing, Folder, Fifo, LinkToFile, DanglingLink };

struct PlantedCase {
  const char* what;
  Planted planted;
};
const PlantedCase kPlanted[] = {
    {"nothing", Planted::Nothing},
    {"a folder", Planted::Folder},
    {"a FIFO", Planted::Fifo},
    {"a link to a file", Planted::LinkToFile},
    {"a link leading nowhere", Planted::DanglingLink},
};

class SettingsNames : public RichApplyTest {
 protected:
  void Plant(Planted p, const std::string& at) {
    switch (p) {
      case Planted::Nothing:
        break;
      case Planted::Folder:
        ASSERT_TRUE(MakeDirectory(at.c_str()));
        break;
      case Planted::Fifo:
        ASSERT_EQ(0, mkfifo(at.c_str(), 0644));
        break;
      case Planted::LinkToFile:
        Put(elsewhere_.file("kept"), "kept bytes");
        ASSERT_EQ(0, symlink(elsewhere_.file("kept").c_str(), at.c_str()));
        break;
      case Planted::DanglingLink:
        ASSERT_EQ(0, symlink(elsewhere_.file("nowhere/file").c_str(), at.c_str()));
        break;
    }
  }
  // What was planted stands as it was, and what a link leads to keeps its
  // bytes; then it goes, for the next case.
  void ExpectIntactAndRemove(Planted p, const std::string& at) {
    struct stat st;
    bool stands = lstat(at.c_str(), &st) == 0;
    switch (p) {
      case Planted::Nothing:
        EXPECT_FALSE(stands);
        return;
      case Planted::Folder:
        EXPECT_TRUE(stands && S_ISDIR(st.st_mode));
        rmdir(at.c_str());
        return;
      case Planted::Fifo:
        EXPECT_TRUE(stands && S_ISFIFO(st.st_mode));
        break;
      case Planted::LinkToFile:
        EXPECT_TRUE(stands && S_ISLNK(st.st_mode));
        EXPECT_EQ("kept bytes", ReadFileText(elsewhere_.file("kept")));
        break;
      case Planted::DanglingLink:
        EXPECT_TRUE(stands && S_ISLNK(st.st_mode));
        EXPECT_FALSE(PathTaken(elsewhere_.file("nowhere").c_str()));
        break;
    }
    unlink(at.c_str());
  }
  // The settings as the rich update commits them, beside nothing.
  std::string CommittedSettings() {
    MakeInstall();
    EXPECT_EQ(1, RunBytes(RichUpdate()));
    std::string settings = Settings();
    MakeInstall();
    HeadlessReset();
    return settings;
  }

  // The number of changes a run of the update PutUpdate wrote makes until
  // the file at path stands; the run goes on to its end.
  int64_t ChangesUntil(const std::string& path) {
    static std::string s_path;
    static int64_t s_changes, s_until;
    s_path = path;
    s_changes = 0;
    s_until = -1;
    FileWatchOps([](FileOp op, size_t) {
      if (s_until < 0 && FileExists(s_path.c_str())) s_until = s_changes;
      if (op != FileOp::Flush) s_changes++;
    });
    EXPECT_EQ(1, RunFile());
    FileWatchOps(nullptr);
    return s_until;
  }

  // The settings and the names beside them (what stands at the journal's
  // name is not read).
  std::pair<std::string, std::vector<std::string>> SettingsFolder() {
    std::vector<FolderEntry> entries;
    ListFolder(windows_.path().c_str(), &entries);
    std::vector<std::string> names;
    for (const FolderEntry& e : entries) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return {Settings(), names};
  }

  TempDir elsewhere_;
};

TEST_F(SettingsNames, WhatStandsAtTheDraftsNameIsPassedBy) {
  const std::string draft = windows_.file("VantorInstall.ini.new");
  const std::string committed = CommittedSettings();
  for (const PlantedCase& c : kPlanted) {
    SCOPED_TRACE(c.what);
    MakeInstall();
    HeadlessReset();
    Plant(c.planted, draft);
    EXPECT_EQ(1, RunBytes(RichUpdate()));
    EXPECT_TRUE(HeadlessBoxes().empty()) << testing::PrintToString(BoxLines());
    EXPECT_EQ(RichAfter(), Install());
    EXPECT_EQ(committed, Settings());
    ExpectIntactAndRemove(c.planted, draft);
    EXPECT_TRUE(SettingsLeftovers().empty()) << testing::PrintToString(SettingsLeftovers());
  }
}

// Passed by at a start, where it is no journal left by a run cut short; and
// in a run, which then keeps its records in memory: it commits, or rolls
// back what it did when it fails.
TEST_F(SettingsNames, WhatStandsAtTheJournalsNameIsPassedBy) {
  const std::string journal = JournalFile();
  const std::string committed = CommittedSettings();
  for (const PlantedCase& c : kPlanted) {
    SCOPED_TRACE(c.what);
    for (bool fails : {false, true}) {
      SCOPED_TRACE(fails ? "a run that fails" : "a run");
      MakeInstall();
      HeadlessReset();
      auto before = Install();
      std::string settings = Settings();
      Plant(c.planted, journal);
      EXPECT_EQ(kRecoveryDone, RecoverUpdate());
      PutUpdate(RichUpdate());
      // The third rename: the voice index to its backup, after the listed
      // file and the pack have moved to theirs.
      if (fails) FileFailNth(FileOp::Rename, 3);
      EXPECT_EQ(fails ? 0 : 1, RunFile());
      FileFailNth(FileOp::Rename, 0);
      if (fails) {
        EXPECT_EQ(before, Install());
        EXPECT_EQ(settings, Settings());
      } else {
        EXPECT_TRUE(HeadlessBoxes().empty()) << testing::PrintToString(BoxLines());
        EXPECT_EQ(RichAfter(), Install());
        EXPECT_EQ(committed, Settings());
      }
      ExpectIntactAndRemove(c.planted, journal);
      EXPECT_TRUE(SettingsLeftovers().empty()) << testing::PrintToString(SettingsLeftovers());
    }
  }
}

// Two updaters on one install at once: while the first runs (stopped
// here once the first file it makes stands), a second one's run changes
// nothing and says so, whatever stands at the journal's name; the first
// then ends as if alone. The update only makes files, so no backup name of
// the first run stands in the second's way.
TEST_F(SettingsNames, WhileOneUpdaterRunsASecondChangesNothing) {
  const std::string journal = JournalFile();
  UpdateBody body;
  body.newFiles = {{"sub\\", "s.txt", Bytes("made")}, {"", "n.txt", Bytes("new n")}};
  const std::vector<uint8_t> update = UpdateBytes(body);
  for (const PlantedCase& c : kPlanted) {
    SCOPED_TRACE(c.what);
    MakeInstall();
    Plant(c.planted, journal);
    PutUpdate(update);
    const int64_t stop = ChangesUntil(install_.file("sub/s.txt"));
    ASSERT_GT(stop, 0);
    const auto after = Install();
    const std::string afterSettings = Settings();
    ExpectIntactAndRemove(c.planted, journal);
    MakeInstall();
    HeadlessReset();
    Plant(c.planted, journal);
    PutUpdate(update);
    int second = -1;
    bool unchanged = false;
    std::vector<std::string> boxes;
    ASSERT_TRUE(StoppedAfter(
        stop, [&] { RunFile(); },
        [&] {
          ASSERT_TRUE(FileExists(install_.file("sub/s.txt").c_str()));
          auto install = Install();
          auto settings = SettingsFolder();
          second = RunFile();
          unchanged = install == Install() && settings == SettingsFolder();
          boxes = BoxLines();
        }));
    EXPECT_EQ(0, second);
    EXPECT_TRUE(unchanged);
    EXPECT_EQ(std::vector<std::string>{journal + ": ファイルが作成ではませんでした"}, boxes);
    EXPECT_EQ(after, Install());
    EXPECT_EQ(afterSettings, Settings());
    ExpectIntactAndRemove(c.planted, journal);
    EXPECT_TRUE(SettingsLeftovers().empty()) << testing::PrintToString(SettingsLeftovers());
  }
}

}  // namespace
