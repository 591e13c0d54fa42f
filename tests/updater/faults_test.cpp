// The rich update under faults the file layer injects: a short write at
// each write of a run, a full disk, a failure of each create and of each
// rename; and killed outright after each of its file operations, and again
// after each operation of the recovery that follows. Whatever happens, the
// install and the settings end as they were before the update or as the
// update leaves them, both the same way, and nothing else is left behind.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "tests/support/disks.h"
#include "tests/support/killed_after.h"
#include "tests/updater/apply_support.h"

namespace {

class UpdaterFaults : public RichApplyTest {
 protected:
  void SetUp() override {
    RichApplyTest::SetUp();
    before_ = Install();
    beforeSettings_ = Settings();
    PutUpdate(RichUpdate());
    ResetFaults();
    ASSERT_EQ(1, RunFile());
    for (int k = 0; k < static_cast<int>(FileOp::Count); k++)
      counts_[k] = FileOpCount(static_cast<FileOp>(k));
    ResetFaults();
    after_ = Install();
    afterSettings_ = Settings();
    ASSERT_EQ(RichAfter(), after_);
    ASSERT_NE(beforeSettings_, afterSettings_);
  }
  int64_t Count(FileOp op) const { return counts_[static_cast<int>(op)]; }
  int64_t Changes() const {
    int64_t n = 0;
    for (FileOp op :
         {FileOp::Create, FileOp::Write, FileOp::Rename, FileOp::Delete, FileOp::MakeFolder})
      n += Count(op);
    return n;
  }
  // A fresh install with the update beside it, faults off, no boxes.
  void Fresh() {
    MakeInstall();
    PutUpdate(RichUpdate());
    HeadlessReset();
    ResetFaults();
  }
  void ExpectBefore() {
    EXPECT_EQ(before_, Install());
    EXPECT_EQ(beforeSettings_, Settings());
    EXPECT_TRUE(SettingsLeftovers().empty());
  }
  // Before, or after, both the install and the settings; nothing left.
  void ExpectBeforeOrAfter() {
    auto install = Install();
    std::string settings = Settings();
    bool before = install == before_ && settings == beforeSettings_;
    bool after = install == after_ && settings == afterSettings_;
    EXPECT_TRUE(before || after);
    EXPECT_TRUE(SettingsLeftovers().empty());
  }
  bool SomeBoxEndsWith(const std::string& text) {
    for (const std::string& line : BoxLines())
      if (line.size() >= text.size() &&
          line.compare(line.size() - text.size(), text.size(), text) == 0)
        return true;
    return false;
  }

  void HoldsKilledAnywhere();
  // The same with the install on a disk of that kind, mounted over it (an
  // empty folder, as mount points are); skipped where none can be mounted.
  void HoldsOnMountedInstall(DiskKind kind) {
    RemoveTree(install_.path());
    ASSERT_TRUE(MakeDirectory(install_.path().c_str()));
    MountedDisk disk(kind, install_.path());
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    HoldsKilledAnywhere();
  }

  int64_t counts_[static_cast<int>(FileOp::Count)] = {};
  std::map<std::string, std::string> before_, after_;
  std::string beforeSettings_, afterSettings_;
};

const char kDiskFull[] = "HDD容量が足りなくなりました。　容量を確保してアップデートして下さい";
const char kNotCreated[] = "ファイルが作成ではませんでした";

TEST_F(UpdaterFaults, AFailureOfAnyWriteCreateOrRenameFailsTheRunAndChangesNothing) {
  struct Case {
    FileOp op;
    int64_t atLeast;  // operations of that kind in a whole run
    const char* box;
  } cases[] = {
      // A short write, wherever it falls: the files, the journal, the draft.
      {FileOp::Write, 11, kDiskFull},
      // The journal, the pack, the voice index, the new files, the list,
      // the draft.
      {FileOp::Create, 6, kNotCreated},
      // Backups of the listed file, the pack, the voice index, the replaced
      // file and the list; then the settings draft over the settings.
      {FileOp::Rename, 6, kNotCreated},
  };
  for (const Case& c : cases) {
    ASSERT_GE(Count(c.op), c.atLeast);
    for (int64_t n = 1; n <= Count(c.op); n++) {
      SCOPED_TRACE(testing::Message() << "op " << static_cast<int>(c.op) << " #" << n);
      Fresh();
      FileFailNth(c.op, n);
      EXPECT_EQ(0, RunFile());
      EXPECT_TRUE(SomeBoxEndsWith(c.box)) << testing::PrintToString(BoxLines());
      EXPECT_EQ(1, RecoverUpdate()) << "the run left nothing to finish";
      ExpectBefore();
    }
  }
  EXPECT_EQ(6, Count(FileOp::Rename));
}

TEST_F(UpdaterFaults, AFullDiskFailsTheRunWhereverItFills) {
  // The run writes more than the files it leaves (its journal too):
  // every budget up to their size fails it somewhere.
  int64_t written = 0;
  for (const auto& [name, bytes] : RichAfter()) written += static_cast<int64_t>(bytes.size());
  for (int64_t budget : {int64_t{0}, int64_t{3}, int64_t{40}, int64_t{100}, written / 2, written}) {
    SCOPED_TRACE(budget);
    Fresh();
    FileLimitWrites(budget);
    EXPECT_EQ(0, RunFile());
    FileLimitWrites(-1);
    EXPECT_TRUE(SomeBoxEndsWith(kDiskFull));
    ExpectBefore();
  }
}

TEST_F(UpdaterFaults, KilledAfterAnyFileOperationTheNextStartEndsBeforeOrAfter) {
  int64_t changes = Changes();
  ASSERT_GT(changes, 30);
  int ended[2] = {0, 0};  // before, after
  for (int64_t k = 1; k <= changes; k++) {
    // Then the recovery from there is killed after its j-th operation,
    // until it finishes on its own; a fresh start follows.
    bool recovered = false;
    for (int64_t j = 1; !recovered; j++) {
      SCOPED_TRACE(testing::Message() << "run killed after " << k << ", recovery after " << j);
      Fresh();
      ASSERT_TRUE(KilledAfter(k, [&] { RunFile(); }));
      recovered = !KilledAfter(j, [] { RecoverUpdate(); });
      ASSERT_EQ(1, RecoverUpdate());
      ExpectBeforeOrAfter();
      ended[Install() == after_ ? 1 : 0]++;
    }
  }
  EXPECT_GT(ended[0], 0);
  EXPECT_GT(ended[1], 0);
  // Killed after its last operation, the run is complete.
  Fresh();
  EXPECT_FALSE(KilledAfter(changes + 1, [&] { RunFile(); }));
  EXPECT_EQ(after_, Install());
}

// Killed anywhere in the run, then started while the install folder cannot
// be reached (a drive not mounted, a folder renamed): nothing is done, the
// journal stays and a box names the folder. Once the folder is back, the
// next start finishes or undoes the update.
TEST_F(UpdaterFaults, AStartWhileTheInstallIsAwayKeepsTheJournalForALaterStart) {
  const std::string away = install_.path() + ".away";
  const std::string kAway = install_.path() +
                            "/: 前回のアップデートのインストールフォルダが見つかりません。"
                            "フォルダを元に戻してから、もう一度実行して下さい";
  int waited = 0;
  for (int64_t k = 1; k <= Changes(); k++) {
    SCOPED_TRACE(testing::Message() << "killed after " << k);
    Fresh();
    ASSERT_TRUE(KilledAfter(k, [&] { RunFile(); }));
    std::string journal;
    bool stands = ReadWholeFile(JournalPath().c_str(), &journal);
    auto install = Install();
    std::string settings = Settings();
    ASSERT_EQ(rename(install_.path().c_str(), away.c_str()), 0);
    int recovered = RecoverUpdate();
    ASSERT_EQ(rename(away.c_str(), install_.path().c_str()), 0);
    if (stands) {
      waited++;
      EXPECT_EQ(kRecoveryInstallAway, recovered);
      EXPECT_EQ(std::vector<std::string>{kAway}, BoxLines());
      std::string still;
      ASSERT_TRUE(ReadWholeFile(JournalPath().c_str(), &still));
      EXPECT_EQ(journal, still);
      EXPECT_EQ(install, Install());
      EXPECT_EQ(settings, Settings());
    }
    ASSERT_EQ(kRecoveryDone, RecoverUpdate());
    ExpectBeforeOrAfter();
  }
  EXPECT_GT(waited, 20);
}

TEST_F(UpdaterFaults, TheJournalAppearsOnlyWrittenWhole) {
  // Another updater that starts while this one begins its journal must not
  // find it empty and unlocked, as a crash would have left it: the journal
  // gets its name only once its first record is written.
  bool appeared = false;
  for (int64_t k = 1; k <= Changes() && !appeared; k++) {
    SCOPED_TRACE(testing::Message() << "killed after " << k);
    Fresh();
    ASSERT_TRUE(KilledAfter(k, [&] { RunFile(); }));
    appeared = PathTaken(JournalPath().c_str());
    if (!appeared) continue;
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(JournalPath().c_str(), &bytes));
    EXPECT_GT(bytes.size(), 4u) << "no more than the magic: the install record is missing";
    ASSERT_EQ(1, RecoverUpdate());
    ExpectBefore();
  }
  EXPECT_TRUE(appeared);
}

// Where no file can be made without a name (vfat, exFAT: no hard links
// either), the journal is made by name and locked after: another updater
// starting at that moment finds it empty and unlocked and may take it for
// a crash's leftover. The run that made it then changes nothing; it never
// goes on without its journal, so a kill at any later change ends before
// or after. Beside it, one starting once the journal is locked leaves it
// alone, and one that applies the update meanwhile makes the first change
// nothing.
TEST_F(UpdaterFaults, WithoutUnnamedFilesASecondUpdaterAtTheJournalsCreationCostsNothing) {
  disk_ = [] { FileRefuseLinks(true); };
  const int64_t created = 1, locked = 2;  // the journal's create, then its first write
  struct Case {
    const char* what;
    int64_t stopAfter;
    bool applies;  // the second updater applies the update too
    int recovered;
  } cases[] = {
      {"at the journal's creation", created, false, kRecoveryDone},
      {"once the journal is locked", locked, false, kRecoveryStays},
      {"at the journal's creation, applying the update", created, true, kRecoveryDone},
  };
  for (const Case& c : cases) {
    for (int64_t killAfter : {int64_t{0}, int64_t{5}, int64_t{10}, int64_t{20}, int64_t{30}}) {
      SCOPED_TRACE(testing::Message() << c.what << ", killed after " << killAfter);
      Fresh();
      int applied = 0;
      ASSERT_TRUE(StoppedAfter(
          c.stopAfter, [&] { RunFile(); },
          [&] {
            ASSERT_TRUE(PathTaken(JournalPath().c_str()));
            EXPECT_EQ(c.recovered, RecoverUpdate());
            if (c.applies) applied = RunFile();
          },
          killAfter));
      EXPECT_EQ(c.applies ? 1 : 0, applied);
      ASSERT_EQ(kRecoveryDone, RecoverUpdate());
      ExpectBeforeOrAfter();
      // The first run changed nothing, or ran whole on its journal.
      if (c.stopAfter == created) {
        EXPECT_EQ(c.applies ? after_ : before_, Install());
      }
    }
  }
}

// On the disk the test acts on, the update applies whole; killed after any
// change, the next start ends it before or after, exactly: no backup is left
// to stop the next update. (A rename by a link and an unlink cut between the
// two leaves two names on one file: the rollback leaves one.)
void UpdaterFaults::HoldsKilledAnywhere() {
  Fresh();
  ASSERT_EQ(1, RunFile()) << testing::PrintToString(BoxLines());
  EXPECT_EQ(after_, Install());
  EXPECT_EQ(afterSettings_, Settings());
  int ended[2] = {0, 0};  // before, after
  for (int64_t k = 1;; k++) {
    SCOPED_TRACE(testing::Message() << "killed after " << k);
    Fresh();
    if (!KilledAfter(k, [&] { RunFile(); })) break;
    ASSERT_EQ(1, RecoverUpdate());
    ASSERT_NO_FATAL_FAILURE(ExpectBeforeOrAfter());
    ended[Install() == before_ ? 0 : 1]++;
  }
  EXPECT_GT(ended[0], 0);
  EXPECT_GT(ended[1], 0);
}

// An install on a disk with neither a no-replace rename nor hard links
// (exFAT through FUSE), and on one without the rename whose links each look
// like a file of their own (a folder over SSH).
TEST_F(UpdaterFaults, WithoutANoReplaceRenameAnUpdateKilledAnywhereEndsBeforeOrAfter) {
  struct Disk {
    const char* what;
    void (*hooks)();
  } disks[] = {{"neither", ActAsExfatThroughFuse}, {"links that look apart", ActAsFolderOverSsh}};
  for (const Disk& d : disks) {
    SCOPED_TRACE(d.what);
    disk_ = d.hooks;
    ASSERT_NO_FATAL_FAILURE(HoldsKilledAnywhere());
  }
}

TEST_F(UpdaterFaults, OnExfatThroughFuseAnUpdateKilledAnywhereEndsBeforeOrAfter) {
  HoldsOnMountedInstall(DiskKind::ExfatFuse);
}

TEST_F(UpdaterFaults, OnAFolderOverSshAnUpdateKilledAnywhereEndsBeforeOrAfter) {
  HoldsOnMountedInstall(DiskKind::Sshfs);
}

}  // namespace
