// Where the names of an update lead: never through a linked subfolder of the
// install; names whose Shift-JIS characters end in the byte of a backslash;
// an install folder given relative to the working folder, whose journal a
// later start finishes from another folder; two updaters on one install;
// and the caption of the file layer's boxes in the updater.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/text.h"
#include "tests/support/run.h"
#include "tests/updater/apply_support.h"
#include "tests/updater/program_fixture.h"

namespace {

using InstallPaths = RichApplyTest;

// "ソフト" and "表示" in code page 932: "ソ" and "表" end in 0x5C.
const std::string kSoft = "\x83\x5C\x83\x74\x83\x67";
const std::string kShow = "\x95\x5C\x8E\xA6";

const char kNotCreated[] = "ファイルが作成ではませんでした";

// The rich update's listed file with the sums that let the search find it.
std::vector<UpdateFileEntry> FittingEntries() {
  return {MakeUpdateEntry("data\\", "script.dat", ReferenceSum("old script"),
                          ReferenceSum("new script"))};
}

// The working folder, for the life of the object.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& dir) : old_(CurrentDirectory()) {
    EXPECT_TRUE(SetCurrentDirectory(dir.c_str())) << dir;
  }
  ~WorkingFolder() { SetCurrentDirectory(old_.c_str()); }

 private:
  std::string old_;
};

TEST_F(InstallPaths, NoNameOfAnUpdatePassesALinkedSubfolder) {
  struct Case {
    const char* what;
    const char* link;     // the install's name that links to the other folder
    const char* outside;  // a file the other folder holds, or null
    UpdateNewFile newFile;
    bool listKeep;           // the update lists link\keep.dat
    const char* boxCaption;  // a name in the install, or null for "Error"
    const char* boxText;
  } cases[] = {
      {"a new file over a file there",
       "ext",
       "extra.txt",
       {"ext\\", "extra.txt", Bytes("ours")},
       false,
       nullptr,
       kNotCreated},
      {"a new file made there",
       "ext",
       nullptr,
       {"ext\\", "extra.txt", Bytes("ours")},
       false,
       nullptr,
       kNotCreated},
      {"a new file one folder deeper",
       "data/deep",
       nullptr,
       {"data\\deep\\", "x.txt", Bytes("ours")},
       false,
       nullptr,
       kNotCreated},
      {"a listed file there",
       "ext",
       "keep.dat",
       {"", "", {}},
       true,
       "ext/keep.dat",
       "ファイルが開けませんでした"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeInstall();
    TempDir elsewhere;
    if (c.outside) {
      std::string theirs = "theirs";
      Put(elsewhere.file(c.outside), theirs);
    }
    ASSERT_EQ(0, symlink(elsewhere.path().c_str(), install_.file(c.link).c_str()));
    auto before = Install();
    auto outsideBefore = Snapshot(elsewhere.path());
    std::string settings = Settings();
    HeadlessReset();
    UpdateBody body = RichBody();
    std::vector<UpdateFileEntry> entries = RichEntries();
    if (c.listKeep)
      entries.push_back(MakeUpdateEntry((std::string(c.link) + "\\").c_str(), "keep.dat", 0, 0));
    else
      body.newFiles.push_back(c.newFile);
    EXPECT_EQ(0, Run(body, entries));
    EXPECT_EQ(outsideBefore, Snapshot(elsewhere.path()));
    EXPECT_EQ(before, Install());
    EXPECT_EQ(settings, Settings());
    EXPECT_TRUE(SettingsLeftovers().empty());
    std::string caption = c.boxCaption ? install_.file(c.boxCaption) : "Error";
    EXPECT_EQ(std::vector<std::string>{caption + ": " + c.boxText}, BoxLines());
    unlink(install_.file(c.link).c_str());
  }
  // The same update over real folders of those names writes into them.
  MakeInstall();
  ASSERT_TRUE(MakeDirectory(install_.file("ext").c_str()));
  GameFile("ext/keep.dat", "theirs");
  UpdateBody body = RichBody();
  body.newFiles.push_back({"ext\\", "extra.txt", Bytes("ours")});
  std::vector<UpdateFileEntry> entries = RichEntries();
  entries.push_back(MakeUpdateEntry("ext\\", "keep.dat", 0, 0));
  EXPECT_EQ(1, Run(body, entries));
  EXPECT_EQ("ours", Game("ext/extra.txt"));
  EXPECT_FALSE(PathTaken(install_.file("ext/keep.dat").c_str()));
  EXPECT_FALSE(PathTaken(install_.file("ext/keep.org").c_str()));
}

// An update's new Japanese names are made in UTF-8, and the installed-file
// list keeps their Shift-JIS bytes; a listed file is found in UTF-8 (a game
// copied to Linux) or as Shift-JIS bytes (unpacked without conversion), and
// written again under the bytes it was found under. "ソ" and "表" end in
// 0x5C, which separates nothing.
TEST_F(InstallPaths, JapaneseNamesAreMadeInUtf8AndFoundInBothForms) {
  for (bool bytes : {true, false}) {
    SCOPED_TRACE(bytes ? "Shift-JIS bytes" : "UTF-8");
    MakeInstall();
    HeadlessReset();
    ASSERT_TRUE(WriteFileNamedAsIs(install_.file((bytes ? kShow : "表示") + ".dat"), "old listed"));
    auto before = Install();
    UpdateBody body;
    body.newFiles = {{kSoft + "\\", kShow + ".txt", Bytes("made")},
                     {"", kShow + ".dat", Bytes("new listed")}};
    auto listed = [&](const std::string& bytes) {
      return std::vector<UpdateFileEntry>{MakeUpdateEntry(
          "", (kShow + ".dat").c_str(), ReferenceSum(bytes), ReferenceSum("new listed"))};
    };
    // The search sums the listed file itself: one that differs does not fit.
    PutUpdate(UpdateBytes(body, listed("other bytes")));
    EXPECT_EQ(0, CheckUpdateApplies(folder_.file("update.dat")));
    PutUpdate(UpdateBytes(body, listed("old listed")));
    ASSERT_EQ(1, CheckUpdateApplies(folder_.file("update.dat")));
    EXPECT_EQ(1, RunFile());
    EXPECT_TRUE(HeadlessBoxes().empty());
    auto after = before;
    after[kSoft + "/"] = "";
    after[kSoft + "/" + kShow + ".txt"] = "made";
    after[(bytes ? SystemName(kShow) : kShow) + ".dat"] = "new listed";
    after["GAME.idf"] +=
        kShow + ".txt" + std::string(1, '\0') + kShow + ".dat" + std::string(1, '\0');
    EXPECT_EQ(after, Install());
    EXPECT_TRUE(NamedAsIs(install_.file("ソフト/表示.txt")));
    EXPECT_EQ(!bytes, NamedAsIs(install_.file("表示.dat")));
    EXPECT_EQ(bytes, NamedAsIs(install_.file(kShow + ".dat")));
  }
}

// "ア" (83 41) and "ヂ" (83 61), "セ" (83 5A) and "ホ" (83 7A) are other
// names: a new file or folder of one never takes the other's place, in
// UTF-8 or as Shift-JIS bytes. A name in another case of its ASCII letters
// is the same file.
TEST_F(InstallPaths, TheSecondByteOfACharacterIsNoLetter) {
  const std::string a = "\x83\x41", di = "\x83\x61", se = "\x83\x5A", ho = "\x83\x7A";
  for (bool bytes : {true, false}) {
    SCOPED_TRACE(bytes ? "Shift-JIS bytes" : "UTF-8");
    MakeInstall();
    HeadlessReset();
    auto onDisk = [&](const std::string& name) { return bytes ? name : Cp932ToUtf8(name); };
    // How the folder lists it: Shift-JIS bytes on disk as the system's.
    auto listed = [&](const std::string& name) { return bytes ? SystemName(name) : name; };
    ASSERT_TRUE(WriteFileNamedAsIs(install_.file(onDisk(a) + ".txt"), "theirs"));
    ASSERT_EQ(0, mkdir(install_.file(onDisk(se)).c_str(), 0755));
    UpdateBody body = RichBody();
    body.newFiles.push_back({"", di + ".txt", Bytes("ours")});
    body.newFiles.push_back({ho + "\\", "x.txt", Bytes("in ho")});
    body.newFiles.push_back({"", "C.TXT", Bytes("new C")});
    EXPECT_EQ(1, Run(body, RichEntries()));
    EXPECT_TRUE(HeadlessBoxes().empty());
    auto after = RichAfter();
    after[listed(a) + ".txt"] = "theirs";
    after[listed(se) + "/"] = "";
    after[di + ".txt"] = "ours";
    after[ho + "/"] = "";
    after[ho + "/x.txt"] = "in ho";
    after["c.txt"] = "new C";
    after["GAME.idf"] += di + ".txt" + std::string(1, '\0') + "x.txt" + std::string(1, '\0');
    EXPECT_EQ(after, Install());
  }
}

// Two spellings of one name side by side (a patch unpacked over a game: the
// name's ASCII letters in another case, or one Japanese name in UTF-8 and as
// Shift-JIS bytes) are two files. An update of one writes over the very
// file it backed up, under the bytes it was found under, and touches no
// other; its rollback, and the recovery of a run killed after any change,
// give every file back byte for byte under its own name. A name alone is
// the neighbour.
TEST_F(InstallPaths, AnUpdateKeepsToTheSpellingItFound) {
  const std::string soft = kSoft + ".dat";
  struct Case {
    const char* what;
    std::string listed;  // the name the update lists and writes anew
    std::vector<std::pair<std::string, std::string>> files;  // as on disk
    std::string rewritten;  // the one of them that takes the new bytes
  } cases[] = {
      {"a name alone", "readme.txt", {{"readme.txt", "old"}}, "readme.txt"},
      {"beside another case",
       "readme.txt",
       {{"README.TXT", "upper"}, {"readme.txt", "lower"}},
       "readme.txt"},
      {"UTF-8 alone", soft, {{"ソフト.dat", "old"}}, "ソフト.dat"},
      {"Shift-JIS bytes alone", soft, {{soft, "old"}}, soft},
      {"both forms", soft, {{soft, "bytes"}, {"ソフト.dat", "utf-8"}}, "ソフト.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto prepare = [&] {
      MakeInstall();
      ASSERT_EQ(0, mkdir(install_.file("blocker").c_str(), 0755));
      for (const auto& [name, bytes] : c.files)
        ASSERT_TRUE(WriteFileNamedAsIs(install_.file(name), bytes));
      HeadlessReset();
      FileResetFaults();
    };
    UpdateBody body;
    body.newFiles = {{"", c.listed, Bytes("new")}};
    std::vector<UpdateFileEntry> entries = {MakeUpdateEntry("", c.listed.c_str(), 0, 0)};
    ASSERT_NO_FATAL_FAILURE(prepare());
    const auto before = OnDisk(install_.path());
    EXPECT_EQ(1, Run(body, entries));
    // The installed-file list may take the name; the files are what count.
    const auto after = OnDisk(install_.path());
    auto files = after, expected = before;
    files.erase("GAME.idf");
    expected.erase("GAME.idf");
    expected[c.rewritten] = "new";
    EXPECT_EQ(expected, files);
    // A new file that cannot be made (a folder stands there) rolls the run
    // back after the listed file was written.
    ASSERT_NO_FATAL_FAILURE(prepare());
    UpdateBody failing = body;
    failing.newFiles.push_back({"", "blocker", Bytes("x")});
    EXPECT_EQ(0, Run(failing, entries));
    EXPECT_EQ(before, OnDisk(install_.path()));
    PutUpdate(UpdateBytes(body, entries));
    KilledAtEachChangeEndsBeforeOrAfter(prepare, before, after);
  }
}

// Windows tools may name an update's folder ".\": a "." names no folder,
// and the update does what the same names without it do, its journal
// naming the files it makes so that a rollback finds them: applied (a new
// ".\data2.txt" replacing the data2.txt that stands), rolled back after
// them (a file that cannot be made), and killed after each change, then
// recovered. The same names without the "." are the neighbours.
TEST_F(InstallPaths, AFolderNamedDotIsNoFolderOfItsOwn) {
  const std::string hyo = "\x95\x5C";  // "表", whose second byte is a backslash
  auto files = [&](bool dot) {
    std::string here = dot ? ".\\" : "";
    return std::vector<UpdateNewFile>{{here, "fresh.txt", Bytes("fresh")},
                                      {dot ? "sub\\.\\" : "sub\\", "x.txt", Bytes("x")},
                                      {here + "sub\\", "y", Bytes("y")},
                                      {hyo + (dot ? "\\.\\" : "\\"), "z", Bytes("z")},
                                      {here, "data2.txt", Bytes("new data2")}};
  };
  auto prepare = [&] {
    MakeInstall();
    ASSERT_EQ(0, mkdir(install_.file("blocker").c_str(), 0755));
    GameFile("data2.txt", "old data2");
    HeadlessReset();
    ResetFaults();
  };
  ASSERT_NO_FATAL_FAILURE(prepare());
  const auto before = OnDisk(install_.path());
  UpdateBody plain;
  plain.newFiles = files(false);
  ASSERT_EQ(1, Run(plain));
  const auto after = OnDisk(install_.path());
  EXPECT_EQ("new data2", after.at("data2.txt"));
  EXPECT_EQ("z", after.at(Cp932ToUtf8(hyo) + "/z"));

  UpdateBody dotted;
  dotted.newFiles = files(true);
  ASSERT_NO_FATAL_FAILURE(prepare());
  EXPECT_EQ(1, Run(dotted));
  EXPECT_TRUE(BoxLines().empty()) << testing::PrintToString(BoxLines());
  EXPECT_EQ(after, OnDisk(install_.path()));
  for (const UpdateBody* body : {&plain, &dotted}) {
    SCOPED_TRACE(body == &plain ? "without dots" : "with dots");
    ASSERT_NO_FATAL_FAILURE(prepare());
    UpdateBody failing = *body;
    failing.newFiles.push_back({"", "blocker", Bytes("x")});
    EXPECT_EQ(0, Run(failing));
    EXPECT_EQ(before, OnDisk(install_.path()));
  }
  PutUpdate(UpdateBytes(dotted));
  KilledAtEachChangeEndsBeforeOrAfter(prepare, before, after);
}

// A UTF-8 "InstDIR" is the player's path, used as its bytes stand, with
// '\\' or '/' between its folders: the last byte of "〜" (E3 80 9C) is no
// Shift-JIS lead byte that takes the '\\' after it.
TEST_F(InstallPaths, AUtf8InstallFolderIsReadAsItStands) {
  TempDir root;
  const std::string game = root.path() + "/あ〜/game";
  ASSERT_EQ(0, mkdir((root.path() + "/あ〜").c_str(), 0755));
  ASSERT_EQ(0, mkdir(game.c_str(), 0755));
  for (char separator : {'/', '\\'}) {
    SCOPED_TRACE(separator);
    std::string instDir = game;
    std::replace(instDir.begin(), instDir.end(), '/', separator);
    Ini("[GAME]\r\nInstDIR=" + instDir + "\r\nVerson=100\r\n");
    UpdateBody body;
    body.newFiles = {{"", "made.txt", Bytes(std::string(1, separator))}};
    PutUpdate(UpdateBytes(body));
    HeadlessReset();
    ASSERT_EQ(1, CheckUpdateApplies(folder_.file("update.dat")));
    g_updater.voice = 0;
    EXPECT_EQ(1, RunFile());
    EXPECT_TRUE(BoxLines().empty()) << testing::PrintToString(BoxLines());
    EXPECT_EQ(std::string(1, separator), ReadFileText(game + "/made.txt"));
  }
}

// The install folder "InstDIR" names in UTF-8 is the player's path, in the
// case it is written: "inst" is not "Inst". While only "Inst" stands, an
// update of "inst" leaves it alone; with both there, each is updated when
// it is named.
TEST_F(InstallPaths, AUtf8InstallFolderIsTakenInTheCaseItIsWritten) {
  TempDir root;
  ASSERT_EQ(0, mkdir(root.file("Inst").c_str(), 0755));
  auto update = [&](const char* named) {
    Ini("[GAME]\r\nInstDIR=" + root.file(named) + "\r\nVerson=100\r\n");
    UpdateBody body;
    body.newFiles = {{"", "made.txt", Bytes(named)}};
    PutUpdate(UpdateBytes(body));
    HeadlessReset();
    g_updater.voice = 0;
    return CheckUpdateApplies(folder_.file("update.dat")) == 1 && RunFile() == 1;
  };
  EXPECT_FALSE(update("inst"));
  EXPECT_EQ(Snapshot(root.path()), (std::map<std::string, std::string>{{"Inst/", ""}}));
  ASSERT_EQ(0, mkdir(root.file("inst").c_str(), 0755));
  for (const char* named : {"inst", "Inst"}) {
    SCOPED_TRACE(named);
    EXPECT_TRUE(update(named));
    EXPECT_EQ(named, ReadFileText(root.file(named) + "/made.txt"));
  }
}

std::vector<FileOp> g_changes;
void RecordChange(FileOp op, size_t) {
  if (op != FileOp::Flush) g_changes.push_back(op);
}

TEST_F(InstallPaths, ARelativeInstallFolderIsFinishedFromAnotherFolder) {
  // InstDIR names the install from the working folder; from another folder
  // the same words lead to a decoy that holds the names the commit deletes.
  std::string name = install_.path().substr(install_.path().rfind('/') + 1);
  auto prepare = [&] {
    MakeInstall();
    Ini("[GAME]\r\nInstDIR=../" + name + "/\r\nVerson=100\r\n");
    PutUpdate(UpdateBytes(RichBody(), FittingEntries()));
    ResetFaults();
  };
  // The commit, then the first backup deleted after it: the n-th change.
  prepare();
  int64_t killAt = 0;
  {
    WorkingFolder work(folder_.path());
    ASSERT_EQ(1, CheckUpdateApplies(folder_.file("update.dat")));
    g_changes.clear();
    FileWatchOps(RecordChange);
    ASSERT_EQ(1, RunFile());
    FileWatchOps(nullptr);
    size_t commit = 0;
    for (size_t i = 0; i < g_changes.size(); i++)
      if (g_changes[i] == FileOp::Rename) commit = i;
    for (size_t i = commit; i < g_changes.size() && killAt == 0; i++)
      if (g_changes[i] == FileOp::Delete) killAt = static_cast<int64_t>(i) + 1;
    ASSERT_GT(killAt, 0);
  }
  prepare();
  {
    WorkingFolder work(folder_.path());
    ASSERT_EQ(1, CheckUpdateApplies(folder_.file("update.dat")));
    ASSERT_TRUE(KilledAfter(killAt, [&] { RunFile(); }));
  }
  std::string other = folder_.file("other"), decoy = folder_.file(name);
  ASSERT_TRUE(MakeDirectory(other.c_str()));
  ASSERT_TRUE(MakeDirectory(decoy.c_str()));
  for (const char* file : {"ArchPac.Org", "Voice0.org", "GAME.idf.org", "c.txt.org", "c.txt"})
    Put(decoy + "/" + file, "decoy");
  auto decoyBefore = Snapshot(decoy);
  {
    WorkingFolder elsewhere(other);
    ResetUpdaterState();
    EXPECT_EQ(1, RecoverUpdate());
  }
  EXPECT_EQ(decoyBefore, Snapshot(decoy));
  EXPECT_EQ(RichAfter(), Install());
  EXPECT_NE(std::string::npos, Settings().find("Verson=101\r\n")) << Settings();
  EXPECT_TRUE(SettingsLeftovers().empty());
}

TEST_F(InstallPaths, OfTwoUpdatersOnOneInstallTheSecondChangesNothingAndSaysSo) {
  Ini("[GAME]\r\nInstDIR=" + install_.path() + "\r\nVerson=100\r\nVoice=1\r\n");
  PutUpdate(UpdateBytes(RichBody(), FittingEntries()));
  // This process is one updater: its search finds the update to fit.
  ASSERT_EQ(1, FindApplicableUpdate());
  // Another updater applies it before this one's button is pressed.
  std::string input = "pump 1 dialog press 1\npump 30 dialog press 2\n";
  Put(folder_.file("in.txt"), input);
  std::string output;
  ASSERT_EQ(0,
            RunIn(folder_.path(),
                  "VANTOR_WINDOWS_DIR=" + ShellQuote(windows_.path()) + " " +
                      ShellQuote(kUpdaterProgram) + " --headless --input in.txt --transcript t.txt",
                  &output))
      << output;
  std::string t = ReadFileText(folder_.file("t.txt"));
  ASSERT_NE(std::string::npos, t.find("アップデートが終了しました")) << t;
  ASSERT_EQ(RichAfter(), Install());
  std::string settings = Settings();
  ASSERT_NE(std::string::npos, settings.find("Verson=101\r\n"));
  // Then this one's run finds the install changed.
  HeadlessReset();
  EXPECT_EQ(0, RunFile());
  EXPECT_EQ(RichAfter(), Install());
  EXPECT_EQ(settings, Settings());
  EXPECT_TRUE(SettingsLeftovers().empty());
  EXPECT_EQ(
      std::vector<std::string>{"Error: インストールされているゲームがチェックの後で変更されました"},
      BoxLines());
}

TEST_F(InstallPaths, TheFileLayersBoxesCarryTheUpdatersCaption) {
  ASSERT_EQ(0, mkfifo(install_.file("pipe.dat").c_str(), 0644));
  PutUpdate(UpdateBytes(UpdateBody(), {MakeUpdateEntry("", "pipe.dat", 1, 2)}));
  // A FIFO sums as a missing file, after its box.
  EXPECT_EQ(1, CheckUpdateApplies(folder_.file("update.dat")));
  EXPECT_EQ(std::vector<std::string>{"Error: Not A Regular File. [pipe.dat]"}, BoxLines());
}

}  // namespace
