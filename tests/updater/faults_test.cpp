// The rich update under faults the file layer injects: a short write at
// each write of a run, a full disk, a failure of each create and of each
// rename; and killed outright after each of its file operations, and again
// after each operation of the recovery that follows. Whatever happens, the
// install and the settings end as they were before the update or as the
// update leaves them, both the same way, and nothing else is left behind.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/text.h"
#include "tests/support/disks.h"
#include "tests/support/killed_after.h"
#include "tests/support/run.h"
#include "tests/updater/apply_support.h"
#include "tests/updater/program_fixture.h"
#include "updater/install_settings.h"

namespace {

class UpdaterFaults : public RichApplyTest {
 protected:
  void SetUp() override {
    RichApplyTest::SetUp();
    before_ = Install();
    beforeSettings_ = Settings();
    PutUpdate(TheUpdate());
    ResetFaults();
    ASSERT_EQ(1, RunFile());
    for (int k = 0; k < static_cast<int>(FileOp::Count); k++)
      counts_[k] = FileOpCount(static_cast<FileOp>(k));
    ResetFaults();
    after_ = Install();
    afterSettings_ = Settings();
    ASSERT_EQ(TheAfter(), after_);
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
  // The update the faults fall on, and the install it leaves.
  virtual std::vector<uint8_t> TheUpdate() { return RichUpdate(); }
  virtual std::map<std::string, std::string> TheAfter() { return RichAfter(); }
  // A fresh install with the update beside it, faults off, no boxes.
  void Fresh() {
    MakeInstall();
    PutUpdate(TheUpdate());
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
const char kWaits[] =
    "前回のアップデートのインストールフォルダが見つかりません。"
    "フォルダを元に戻してから、もう一度実行して下さい。\n"
    "前回のアップデートを取りやめるには、updater --let-go を実行して下さい";
const char kHoldsNone[] =
    "インストールフォルダにアップデートするファイルが見つかりません。"
    "ドライブやフォルダを元に戻してから、もう一度実行して下さい";
const char kReadOnly[] =
    "前回のアップデートのインストールフォルダに書き込めません。"
    "書き込めるようにしてから、もう一度実行して下さい";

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

// A recovery whose rollback cannot put a backup back (the player made a
// folder at its file's name) is traced by the real updater with the
// install's paths as they read, in the transcript and on the standard
// error, never with a byte the program marks names with.
TEST_F(UpdaterFaults, AFailedRollbackIsTracedWithThePathsAsTheyRead) {
  static std::vector<FileOp> ops;
  ops.clear();
  Fresh();
  FileWatchOps([](FileOp op, size_t) {
    if (op != FileOp::Flush) ops.push_back(op);
  });
  ASSERT_EQ(1, RunFile());
  FileWatchOps(nullptr);
  // The first move: the listed file to its backup.
  const int64_t firstMove = std::find(ops.begin(), ops.end(), FileOp::Rename) - ops.begin() + 1;
  Fresh();
  ASSERT_TRUE(KilledAfter(firstMove, [&] { RunFile(); }));
  const std::string live = install_.file("data/script.dat"),
                    backup = install_.file("data/script.org");
  ASSERT_TRUE(NamedAsIs(backup));
  ASSERT_EQ(0, mkdir(live.c_str(), 0755));
  Put(live + "/mine.txt", "mine");
  std::string out;
  EXPECT_EQ(0, RunIn(folder_.path(),
                     "VANTOR_TRACE=1 VANTOR_WINDOWS_DIR=" + ShellQuote(windows_.path()) + " " +
                         ShellQuote(kUpdaterProgram) + " --headless --transcript t.txt",
                     &out))
      << out;
  const std::string t = ReadFileText(folder_.file("t.txt"));
  const std::string line = "rollback: " + backup + " cannot go back to " + live;
  EXPECT_NE(std::string::npos, t.find("trace " + line)) << t;
  EXPECT_NE(std::string::npos, out.find("trace: " + line)) << out;
  EXPECT_EQ(std::string::npos, t.find(kSystemNameMark)) << t;
  EXPECT_EQ(std::string::npos, out.find(kSystemNameMark)) << out;
  EXPECT_EQ("mine", ReadFileText(live + "/mine.txt"));
}

// Killed in the run, then started while the install folder is away: the
// journal waits, set aside, with nothing done, and holds back a run on that
// install; once the folder is back, the next start finishes or undoes the
// update.
class InstallAway : public UpdaterFaults {
 protected:
  enum Away { Renamed, EmptyFolder, Unmounted };
  // The kills after each of the run's changes that rename or delete: the
  // moments a file moves between the names the journal records.
  std::vector<int64_t> Moves() {
    static std::vector<FileOp> ops;
    ops.clear();
    Fresh();
    FileWatchOps([](FileOp op, size_t) {
      if (op != FileOp::Flush) ops.push_back(op);
    });
    EXPECT_EQ(1, RunFile());
    FileWatchOps(nullptr);
    std::vector<int64_t> moves;
    for (size_t i = 0; i < ops.size(); i++)
      if (ops[i] == FileOp::Rename || ops[i] == FileOp::Delete)
        moves.push_back(static_cast<int64_t>(i) + 1);
    return moves;
  }
  // A data drive mounted as the install folder, which first holds nothing
  // of its own, as a mount point does.
  std::unique_ptr<MountedDisk> DriveAtInstall() {
    std::vector<FolderEntry> names;
    ListFolder(install_.path().c_str(), &names);
    for (const FolderEntry& e : names) RemoveTree(install_.file(e.name));
    return std::make_unique<MountedDisk>(DiskKind::DataDrive, install_.path(), 16 << 20);
  }
  // The run killed after each of kills, started with the folder away, then
  // with it back; how many times the journal waited.
  int KilledThenAway(Away how, const std::vector<int64_t>& kills, MountedDisk* drive) {
    const std::string install = install_.path(), away = install + ".away";
    int waited = 0;
    for (int64_t k : kills) {
      SCOPED_TRACE(testing::Message() << "killed after " << k);
      Fresh();
      EXPECT_TRUE(KilledAfter(k, [&] { RunFile(); }));
      std::string journal;
      bool stands = ReadWholeFile(JournalPath().c_str(), &journal);
      auto kept = Install();
      std::string settings = Settings();
      if (how == Unmounted) {
        EXPECT_TRUE(drive->Unmount());
      } else {
        EXPECT_EQ(rename(install.c_str(), away.c_str()), 0);
        if (how == EmptyFolder) {
          EXPECT_TRUE(MakeDirectory(install.c_str()));
        }
      }
      int recovered = RecoverUpdate();
      if (stands && recovered == kRecoveryWaiting) {
        waited++;
        EXPECT_TRUE(HeadlessBoxes().empty()) << testing::PrintToString(BoxLines());
        EXPECT_FALSE(PathTaken(JournalPath().c_str()));
        std::string still;
        EXPECT_TRUE(ReadWholeFile((JournalPath() + ".wait1").c_str(), &still));
        EXPECT_EQ(journal, still);
        EXPECT_EQ(settings, Settings());
        // A run on that install waits too.
        EXPECT_FALSE(JournalBegin());
        EXPECT_EQ(std::vector<std::string>{install + "/: " + kWaits}, BoxLines());
      } else {
        // Only a journal of a run that moved nothing yet has nothing to
        // wait for, wherever its folder is.
        EXPECT_EQ(kRecoveryDone, recovered);
        if (stands) {
          EXPECT_TRUE(how != Renamed && kept == before_);
        }
      }
      if (how == Unmounted) {
        EXPECT_TRUE(drive->Mount());
      } else {
        if (how == EmptyFolder) {
          EXPECT_TRUE(RemoveEmptyDirectory(install.c_str()));
        }
        EXPECT_EQ(rename(away.c_str(), install.c_str()), 0);
      }
      if (recovered == kRecoveryWaiting) {
        EXPECT_EQ(kept, Install());
      }
      EXPECT_EQ(kRecoveryDone, RecoverUpdate());
      ExpectBeforeOrAfter();
      if (HasFailure()) break;
    }
    return waited;
  }
};

TEST_F(InstallAway, ARenamedFolderOrAnEmptyOneInItsPlaceKeepsTheJournalForALaterStart) {
  std::vector<int64_t> every;
  for (int64_t k = 1; k <= Changes(); k++) every.push_back(k);
  EXPECT_GT(KilledThenAway(Renamed, every, nullptr), 20);
  EXPECT_GT(KilledThenAway(EmptyFolder, every, nullptr), 20);
}

TEST_F(InstallAway, ADataDriveNotMountedKeepsTheJournalUntilItIsBack) {
  std::vector<int64_t> moves = Moves();
  ASSERT_GE(moves.size(), 10u);
  std::unique_ptr<MountedDisk> drive = DriveAtInstall();
  if (!drive->ok()) GTEST_SKIP() << drive->why();
  // Every kill but the last, the journal's own delete, leaves it waiting.
  EXPECT_EQ(static_cast<int>(moves.size()) - 1, KilledThenAway(Unmounted, moves, drive.get()));
}

// The install folder is the player's, in the case it is named. While it is
// away, a folder beside it whose name differs only in case (another copy of
// the game, cut short at the same point) is not it: the journal waits and
// that folder keeps every byte. Once the install is back, its update is
// finished or undone there.
TEST_F(InstallAway, AFolderInAnotherCaseIsNotTheInstall) {
  const std::string install = install_.path(), away = install + ".away";
  const size_t slash = install.rfind('/');
  std::string twin = install.substr(0, slash + 1);
  for (char c : install.substr(slash + 1))
    twin += static_cast<char>(islower(c) ? toupper(c) : tolower(c));
  ASSERT_NE(install, twin);
  int waited = 0;
  for (int64_t k : Moves()) {
    SCOPED_TRACE(testing::Message() << "killed after " << k);
    Fresh();
    g_updater.installDir = InstalledFolder(windows_.file("VantorInstall.ini"), "GAME");
    ASSERT_TRUE(KilledAfter(k, [&] { RunFile(); }));
    if (!PathTaken(JournalPath().c_str())) continue;
    const auto kept = Install();
    ASSERT_EQ(0, rename(install.c_str(), away.c_str()));
    std::filesystem::copy(away, twin, std::filesystem::copy_options::recursive);
    const auto twinBefore = Snapshot(twin);
    EXPECT_EQ(kRecoveryWaiting, RecoverUpdate());
    EXPECT_EQ(twinBefore, Snapshot(twin));
    ASSERT_EQ(0, rename(away.c_str(), install.c_str()));
    EXPECT_EQ(kept, Install());
    EXPECT_EQ(kRecoveryDone, RecoverUpdate());
    ExpectBeforeOrAfter();
    EXPECT_EQ(twinBefore, Snapshot(twin));
    std::filesystem::remove_all(twin);
    waited++;
    if (HasFailure()) break;
  }
  EXPECT_GE(waited, 5);
}

// GAME's update is cut short and its folder goes (the player deletes it;
// here it is kept aside to come back). Its journal holds back GAME's
// updates alone: another game's update (section OTHER, its own folder) is
// found and applied meanwhile, and its commit never takes the waiting
// journal's draft of the settings. Once GAME's folder is back, its update
// is finished or undone as if nothing had run between.
TEST_F(InstallAway, AnotherGamesUpdateGoesOnWhileAJournalWaits) {
  TempDir other;
  const std::string game = install_.path(), away = game + ".away";
  UpdateBody body;
  body.newFiles = {{"", "o.txt", Bytes("new o")}};
  // Found after GAME's "update.dat".
  const std::string otherUpdate = folder_.file("z_update.dat");
  Put(otherUpdate,
      Text(UpdateFileBytes(MakeUpdateHeader("他", "OTHER", 100, 101), {}, UpdateBodyBytes(body))));
  int waited = 0;
  for (int64_t k = 1; k <= Changes(); k++) {
    SCOPED_TRACE(testing::Message() << "killed after " << k);
    Fresh();
    Put(other.file("o.txt"), "old o");
    Ini(Settings() + "[OTHER]\r\nInstDIR=" + other.path() + "\r\nVerson=100\r\n");
    ASSERT_TRUE(KilledAfter(k, [&] { RunFile(); }));
    // Without a journal, GAME's update fits its missing files.
    if (!PathTaken(JournalPath().c_str())) continue;
    ASSERT_EQ(0, rename(game.c_str(), away.c_str()));
    ASSERT_EQ(kRecoveryWaiting, RecoverUpdate());
    waited++;
    ASSERT_EQ(1, FindApplicableUpdate());
    EXPECT_EQ(otherUpdate, g_updater.updateFileName);
    EXPECT_EQ(std::vector<std::string>{game + "/: " + kWaits}, BoxLines());
    EXPECT_EQ(1, RunFile(otherUpdate));
    EXPECT_EQ("new o", ReadFileText(other.file("o.txt")));
    ASSERT_EQ(0, rename(away.c_str(), game.c_str()));
    ASSERT_EQ(kRecoveryDone, RecoverUpdate());
    // GAME is as before or as after its update, its version with it.
    std::string settings = windows_.file("VantorInstall.ini");
    int version = ProfileGetInt(settings, "GAME", "Verson", 0);
    auto install = Install();
    EXPECT_TRUE((install == before_ && version == 100) || (install == after_ && version == 101))
        << version;
    EXPECT_EQ(101, ProfileGetInt(settings, "OTHER", "Verson", 0));
    EXPECT_TRUE(SettingsLeftovers().empty()) << testing::PrintToString(SettingsLeftovers());
    if (HasFailure()) break;
  }
  EXPECT_GT(waited, 20);
}

// A waiting journal the player lets go is kept aside under a name no start
// reads, and GAME's updates are no longer held back; one whose folder is
// back is not let go but finished at the next start.
TEST_F(InstallAway, AWaitingJournalLetGoIsKeptAsideAndHoldsNothingBack) {
  const std::string game = install_.path(), away = game + ".away";
  const std::string update = folder_.file("update.dat");
  for (bool folderBack : {false, true}) {
    SCOPED_TRACE(folderBack ? "the folder back" : "the folder gone");
    Fresh();
    ASSERT_TRUE(KilledAfter(Changes() / 2, [&] { RunFile(); }));
    std::string journal = ReadFileText(JournalFile());
    ASSERT_FALSE(journal.empty());
    ASSERT_EQ(0, rename(game.c_str(), away.c_str()));
    ASSERT_EQ(kRecoveryWaiting, RecoverUpdate());
    EXPECT_EQ(0, CheckUpdateApplies(update));
    EXPECT_EQ(std::vector<std::string>{game + "/: " + kWaits}, BoxLines());
    if (folderBack) {
      ASSERT_EQ(0, rename(away.c_str(), game.c_str()));
      EXPECT_TRUE(LetWaitingJournalsGo().empty());
      EXPECT_EQ(journal, ReadFileText(JournalFile(".wait1")));
      ASSERT_EQ(kRecoveryDone, RecoverUpdate());
      ExpectBeforeOrAfter();
      continue;
    }
    std::vector<LetGoJournal> let = LetWaitingJournalsGo();
    ASSERT_EQ(1u, let.size());
    EXPECT_EQ(InstallDir(), let[0].install);
    EXPECT_EQ(JournalPath() + ".let-go1", let[0].keptAs);
    EXPECT_EQ(journal, ReadFileText(JournalFile(".let-go1")));
    EXPECT_EQ(std::vector<std::string>{"VantorInstall.journal.let-go1"}, SettingsLeftovers());
    ASSERT_EQ(kRecoveryDone, RecoverUpdate());
    HeadlessReset();
    g_updater.heldInstalls.clear();
    // No journal holds GAME's update back; its folder, still away, holds
    // none of the files it lists, which holds it back on its own.
    EXPECT_EQ(0, CheckUpdateApplies(update));
    EXPECT_EQ(std::vector<std::string>{game + "/: " + kHoldsNone}, BoxLines());
    EXPECT_EQ(journal, ReadFileText(JournalFile(".let-go1")));
    ASSERT_EQ(0, rename(away.c_str(), game.c_str()));
    ASSERT_EQ(0, unlink(JournalFile(".let-go1").c_str()));
  }
}

// The real updater, as the player meets it: GAME's update held back with a
// box that says how to let it go, and "--let-go" doing so.
TEST_F(InstallAway, TheUpdaterSaysHowToLetAWaitingUpdateGo) {
  const std::string game = install_.path(), away = game + ".away";
  Fresh();
  ASSERT_TRUE(KilledAfter(Changes() / 2, [&] { RunFile(); }));
  ASSERT_EQ(0, rename(game.c_str(), away.c_str()));
  auto run = [&](const std::string& options, std::string* out) {
    std::string command = "VANTOR_WINDOWS_DIR=" + ShellQuote(windows_.path()) + " " +
                          ShellQuote(kUpdaterProgram) + " --headless --transcript t.txt" + options;
    EXPECT_EQ(0, RunIn(folder_.path(), command, out)) << *out;
    return ReadFileText(folder_.file("t.txt"));
  };
  std::string out;
  std::string t = run("", &out);
  EXPECT_NE(std::string::npos,
            t.find("recovery: an update cut short waits for its install folder\n"))
      << t;
  EXPECT_NE(std::string::npos, t.find("box \"" + game + "/\" \"" + kWaits + "\"")) << t;
  EXPECT_EQ(std::string::npos, t.find("このバージョンはアップデートできません")) << t;
  run(" --let-go", &out);
  EXPECT_NE(std::string::npos,
            out.find("updater: the update of " + game + " cut short is let go; its journal is " +
                     "kept as " + JournalFile(".let-go1") + "\n"))
      << out;
  run(" --let-go", &out);
  EXPECT_NE(std::string::npos, out.find("updater: no update cut short waits")) << out;
  ASSERT_EQ(0, rename(away.c_str(), game.c_str()));
}

// GAME's update cut short, its drive then back read-only: nothing the
// journal asks can be done for now. It waits, as one whose folder is away:
// GAME's updates are held back with a box that names the folder, another
// game's update runs; once the drive can be written again, the next start
// ends GAME's update before or after, exactly.
TEST_F(InstallAway, ADriveBackReadOnlyHoldsBackItsOwnInstallAlone) {
  std::vector<int64_t> moves = Moves();
  ASSERT_GE(moves.size(), 10u);
  std::unique_ptr<MountedDisk> drive = DriveAtInstall();
  if (!drive->ok()) GTEST_SKIP() << drive->why();
  TempDir other;
  const std::string game = install_.path(), settings = windows_.file("VantorInstall.ini");
  UpdateBody body;
  body.newFiles = {{"", "o.txt", Bytes("new o")}};
  const std::string otherUpdate = folder_.file("z_update.dat");
  int waited = 0;
  for (int64_t k : moves) {
    SCOPED_TRACE(testing::Message() << "killed after " << k);
    Fresh();
    Put(otherUpdate, Text(UpdateFileBytes(MakeUpdateHeader("他", "OTHER", 100, 101), {},
                                          UpdateBodyBytes(body))));
    Put(other.file("o.txt"), "old o");
    Ini(Settings() + "[OTHER]\r\nInstDIR=" + other.path() + "\r\nVerson=100\r\n");
    ASSERT_TRUE(KilledAfter(k, [&] { RunFile(); }));
    auto kept = Install();
    ASSERT_TRUE(drive->Remount(true));
    int recovered = RecoverUpdate();
    if (recovered == kRecoveryWaiting) {
      waited++;
      EXPECT_TRUE(HeadlessBoxes().empty()) << testing::PrintToString(BoxLines());
      EXPECT_TRUE(PathTaken((JournalPath() + ".wait1").c_str()));
      ASSERT_EQ(1, FindApplicableUpdate());
      EXPECT_EQ(otherUpdate, g_updater.updateFileName);
      EXPECT_EQ(std::vector<std::string>{game + "/: " + kReadOnly}, BoxLines());
      EXPECT_EQ(1, RunFile(otherUpdate));
      EXPECT_EQ("new o", ReadFileText(other.file("o.txt")));
    } else {
      // Nothing the journal asked needed the drive written.
      EXPECT_EQ(kRecoveryDone, recovered);
    }
    EXPECT_EQ(kept, Install());
    ASSERT_TRUE(drive->Remount(false));
    ASSERT_EQ(kRecoveryDone, RecoverUpdate());
    int version = ProfileGetInt(settings, "GAME", "Verson", 0);
    auto install = Install();
    EXPECT_TRUE((install == before_ && version == 100) || (install == after_ && version == 101))
        << version;
    EXPECT_TRUE(SettingsLeftovers().empty()) << testing::PrintToString(SettingsLeftovers());
    if (HasFailure()) break;
  }
  EXPECT_GT(waited, static_cast<int>(moves.size()) / 2);
}

// While GAME's update waits, another game's update is judged as ever, and
// the box that ends a search with no update speaks of it. (With GAME's
// alone, its own box says all there is: TheUpdaterSaysHowToLetAWaitingUpdateGo.)
TEST_F(InstallAway, WhileAnInstallWaitsAnotherGamesUpdateStillGetsItsBox) {
  TempDir other;
  const std::string game = install_.path(), away = game + ".away";
  Fresh();
  ASSERT_TRUE(KilledAfter(Changes() / 2, [&] { RunFile(); }));
  ASSERT_EQ(0, rename(game.c_str(), away.c_str()));
  ASSERT_EQ(kRecoveryWaiting, RecoverUpdate());
  Put(folder_.file("z_update.dat"), Text(UpdateFileBytes(MakeUpdateHeader("他", "OTHER", 100, 101),
                                                         {}, UpdateBodyBytes(UpdateBody()))));
  Ini(Settings() + "[OTHER]\r\nInstDIR=" + other.path() + "\r\nVerson=101\r\n");
  std::string out;
  std::string command = "VANTOR_WINDOWS_DIR=" + ShellQuote(windows_.path()) + " " +
                        ShellQuote(kUpdaterProgram) + " --headless --transcript t.txt";
  EXPECT_EQ(0, RunIn(folder_.path(), command, &out)) << out;
  std::string t = ReadFileText(folder_.file("t.txt"));
  size_t held = t.find("box \"" + game + "/\" \"" + kWaits + "\"");
  size_t final = t.find("box \"Error\" \"既にアップデートされています。\"");
  EXPECT_NE(std::string::npos, held) << t;
  EXPECT_NE(std::string::npos, final) << t;
  EXPECT_LT(held, final) << t;
  ASSERT_EQ(0, rename(away.c_str(), game.c_str()));
}

// GAME installed through a link (InstDIR names it) to its folder on a
// drive; its update is cut short and the drive goes away, so the link leads
// nowhere and the folder cannot be found from it. The journal that waits
// is still GAME's, known by the name the settings give: GAME's update is
// held back with its box, as beside GAME installed by the folder itself.
TEST_F(InstallAway, AnInstallReachedThroughALinkIsKnownWhileItsDriveIsAway) {
  TempDir links;
  const std::string game = install_.path(), away = game + ".away", link = links.file("game");
  ASSERT_EQ(0, symlink(game.c_str(), link.c_str()));
  const std::string update = folder_.file("update.dat");
  for (bool throughLink : {false, true}) {
    SCOPED_TRACE(throughLink ? "through a link" : "the folder itself");
    Fresh();
    std::string settings = Settings();
    if (throughLink) {
      settings.replace(settings.find(game), game.size(), link);
      Ini(settings);
    }
    // The search reads the install folder as the run takes it.
    CheckUpdateApplies(update);
    ASSERT_EQ(InstallDir(), g_updater.installDir);
    HeadlessReset();
    ASSERT_TRUE(KilledAfter(Changes() / 2, [&] { RunFile(); }));
    ASSERT_EQ(0, rename(game.c_str(), away.c_str()));
    ASSERT_EQ(kRecoveryWaiting, RecoverUpdate());
    ResetUpdaterState();
    g_updater.updaterDir = folder_.path() + "/";
    EXPECT_EQ(0, CheckUpdateApplies(update));
    EXPECT_EQ(std::vector<std::string>{game + "/: " + kWaits}, BoxLines());
    ASSERT_EQ(0, rename(away.c_str(), game.c_str()));
    ASSERT_EQ(kRecoveryDone, RecoverUpdate());
    auto install = Install();
    EXPECT_TRUE(install == before_ || install == after_);
    EXPECT_EQ(settings == Settings(), install == before_);
    EXPECT_TRUE(SettingsLeftovers().empty());
  }
}

// An update that only makes files and folders (then rewrites the installed
// file list), cut short, then started with an empty folder in place of its
// install, as an unmounted drive leaves its mount point: the journal waits
// for the drive, and finishes the update once it is back. Beside it, with
// the install in place, a run cut short before any file it made stood is
// finished at once.
class MadeOnlyAway : public InstallAway {
 protected:
  std::vector<uint8_t> TheUpdate() override {
    UpdateBody body;
    body.newFiles = {{"sub\\", "s.txt", Bytes("made")}, {"", "n.txt", Bytes("new n")}};
    return UpdateBytes(body);
  }
  std::map<std::string, std::string> TheAfter() override {
    auto after = before_;
    after["GAME.idf"] = std::string("ArchPac.Dat\0c.txt\0s.txt\0n.txt\0", 30);
    after["sub/"] = "";
    after["sub/s.txt"] = "made";
    after["n.txt"] = "new n";
    return after;
  }
};

TEST_F(MadeOnlyAway, ARunThatOnlyMadeFilesWaitsForItsEmptiedFolder) {
  std::vector<int64_t> every;
  for (int64_t k = 1; k <= Changes(); k++) every.push_back(k);
  EXPECT_GT(KilledThenAway(EmptyFolder, every, nullptr), static_cast<int>(every.size()) / 2);
  for (int64_t k : every) {
    SCOPED_TRACE(testing::Message() << "killed after " << k << ", the install in place");
    Fresh();
    ASSERT_TRUE(KilledAfter(k, [&] { RunFile(); }));
    EXPECT_EQ(kRecoveryDone, RecoverUpdate());
    ExpectBeforeOrAfter();
    if (HasFailure()) break;
  }
}

TEST_F(MadeOnlyAway, ARunThatOnlyMadeFilesWaitsForItsDriveToBeMountedAgain) {
  std::vector<int64_t> every;
  for (int64_t k = 1; k <= Changes(); k++) every.push_back(k);
  std::unique_ptr<MountedDisk> drive = DriveAtInstall();
  if (!drive->ok()) GTEST_SKIP() << drive->why();
  EXPECT_GT(KilledThenAway(Unmounted, every, drive.get()), static_cast<int>(every.size()) / 2);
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
