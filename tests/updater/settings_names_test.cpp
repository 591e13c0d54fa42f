// The names the updater gives its own files beside the install settings:
// its journal, and the draft of the settings that the commit renames over
// them. Something else standing at one of those names (a folder, a FIFO, a
// link) is passed by, never opened, followed or removed, and the update
// runs as where nothing stands there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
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

}  // namespace
