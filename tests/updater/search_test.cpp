// The search for an update that fits: the candidates of the working folder,
// the install settings, the checksums of the listed files, the chained
// search, and the damaged or hostile update files that must not fit.
#include "updater/search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/bytes.h"
#include "tests/support/run.h"
#include "tests/updater/updater_fixture.h"
#include "updater/dialogs.h"

namespace {

using UpdaterSearch = UpdaterTest;

std::string Base(const std::string& path) { return path.substr(path.rfind('/') + 1); }

TEST_F(UpdaterSearch, ChecksumSumsWholeWordsAndShowsItsProgress) {
  g_updater.installDir = InstallDir();
  // 6 bytes 0b 30 55 7a 9f c4: only the word 7a55300b counts.
  for (size_t size : {0, 3, 6, 4097, 10000}) {
    std::string bytes = PatternBytes(size);
    GameFile("f.bin", bytes);
    uint32_t want = ReferenceSum(bytes);
    if (size == 6) {
      EXPECT_EQ(0x7a55300bu, want);
    }
    EXPECT_EQ(want, ChecksumFile(0, (InstallDir() + "f.bin").c_str())) << size;
  }
  EXPECT_EQ(0u, ChecksumFile(0, (InstallDir() + "missing.bin").c_str()));

  // Three chunks: the bar shows the share read after each.
  TempDir dir;
  ASSERT_TRUE(TranscriptOpen(dir.file("t.txt").c_str()));
  DialogHandle check = DialogOpenModeless(kCheckDialog, nullptr, nullptr, 0);
  ASSERT_NE(0, check);
  DialogSetValue(check, kBarItems, 50);
  ChecksumFile(check, (InstallDir() + "f.bin").c_str());
  DialogDestroy(check);
  TranscriptClose();
  std::string t = ReadFileText(dir.file("t.txt"));
  std::vector<std::string> values;
  for (size_t at = 0; (at = t.find("value 1007 ", at)) != std::string::npos; at++)
    values.push_back(t.substr(at + 11, t.find('\n', at) - at - 11));
  EXPECT_EQ((std::vector<std::string>{"50", "0", "40", "81", "100"}), values) << t;
}

// The pumps of a long loop serve the open dialogs and the window procedure
// alike: one pending message each.
int g_windowEvents = 0;
int CountEvents(const EngineEvent& e) { return ++g_windowEvents; }
int g_pressed = 0;
void CountPresses(DialogHandle d, const DialogEvent& e, void*) {
  if (e.message == DialogMessage::Command) g_pressed = e.id;
}

TEST_F(UpdaterSearch, TheChecksumsPumpsServeDialogsAndTheWindow) {
  g_updater.installDir = InstallDir();
  g_windowEvents = g_pressed = 0;
  PlatformSetWindowProc(CountEvents);
  DialogHandle run = DialogOpenModeless(kRunDialog, CountPresses, nullptr, 0);
  EngineEvent e = {};
  e.kind = EventKind::Notify;
  g_platform->postEvent(e);
  DialogQueueInput({run, DialogInputKind::Press, kButtonEnd, 0, ""});
  GameFile("f.bin", PatternBytes(3 * 4096));
  ChecksumFile(run, (InstallDir() + "f.bin").c_str());
  EXPECT_EQ(kButtonEnd, g_pressed);
  EXPECT_EQ(1, g_windowEvents);
  DialogDestroy(run);
}

TEST_F(UpdaterSearch, CandidatesEndInDatAndSayUpdate) {
  for (const char* name : {"Game_Update1.DAT", "patch.dat", "update.txt", "UPDATE2.dat",
                           "b_update.dat", "update.dat.bak"})
    Put(folder_.file(name), "x");
  ASSERT_TRUE(MakeDirectory(folder_.file("update.dat").c_str()));
  std::vector<std::string> names;
  for (const std::string& path : UpdateCandidates(g_updater.updaterDir))
    names.push_back(Base(path));
  EXPECT_EQ((std::vector<std::string>{"b_update.dat", "Game_Update1.DAT", "UPDATE2.dat"}), names);
}

// A name is matched by character in its own encoding: a UTF-8 name that
// Shift-JIS cannot hold is walked as UTF-8, one unpacked without conversion
// as Shift-JIS, whose second bytes are no letters ("ア" is 83 41, "ザ" 83 55
// and "ブ" 83 75: "U" and "u").
TEST_F(UpdaterSearch, CandidatesAreMatchedByCharacterInTheirOwnEncoding) {
  const struct {
    std::string name;
    bool candidate;
  } cases[] = {
      {"update.dat", true},
      {"体験版〜update.dat", true},  // U+301C, as Linux input methods
                                     // type it
      {"—update.dat", true},
      {"Üupdate.DAT", true},
      {"\x83\x41update.dat", true},
      {"\x83\x55pdate.dat", false},
      {"\x83\x75pdate.dat", false},
  };
  for (const auto& c : cases) ASSERT_TRUE(WriteFileNamedAsIs(folder_.file(c.name), "x"));
  std::vector<std::string> found;
  for (const std::string& path : UpdateCandidates(g_updater.updaterDir))
    found.push_back(DiskPath(path.c_str()));
  for (const auto& c : cases)
    EXPECT_EQ(c.candidate, std::count(found.begin(), found.end(), folder_.file(c.name)) == 1)
        << c.name;
  EXPECT_EQ(found.size(), 5u);
  // The search opens the one it found under its own name.
  TempDir alone;
  g_updater.updaterDir = alone.path() + "/";
  Installed("100");
  std::vector<uint8_t> update = UpdateFileBytes(MakeUpdateHeader("ゲーム", "GAME", 100, 101), {});
  ASSERT_TRUE(WriteFileNamedAsIs(alone.file("体験版〜update.dat"),
                                 std::string(update.begin(), update.end())));
  EXPECT_EQ(1, FindApplicableUpdate());
  EXPECT_EQ(alone.file("体験版〜update.dat"), DiskPath(g_updater.updateFileName.c_str()));
}

// One search: the updates in the folder, the listed files in the install
// folder, and what the search gives.
struct ListedFile {
  const char* name;
  const char* bytes;  // null: missing
  uint32_t before, after;
};
struct SearchCase {
  const char* what;
  const char* verson;                                // "" for none
  std::vector<std::pair<const char*, int>> updates;  // name, fromVersion; to is one more
  std::vector<ListedFile> files;                     // listed by every update
  const char* found;                                 // null: none fits
  int alreadyUpdated;
};

TEST_F(UpdaterSearch, FindsTheFirstUpdateThatFits) {
  const uint32_t a = ReferenceSum("AAAAaaaa"), b = ReferenceSum("BBBB"), z = 0x12345678;
  const SearchCase cases[] = {
      {"the name compared lower-cased",
       "100",
       {{"Game_Update1.DAT", 100}},
       {},
       "Game_Update1.DAT",
       0},
      {"not named update", "100", {{"patch.dat", 100}}, {}, nullptr, 0},
      {"first of two by name",
       "100",
       {{"b_update.dat", 100}, {"A_update.dat", 100}},
       {},
       "A_update.dat",
       0},
      {"the one for this version",
       "101",
       {{"a_update.dat", 100}, {"b_update.dat", 101}},
       {},
       "b_update.dat",
       0},
      {"\"Verson\" missing reads 0", "", {{"update.dat", 0}}, {}, "update.dat", 0},
      {"files as before",
       "100",
       {{"update.dat", 100}},
       {{"a.dat", "AAAAaaaa", a, z}, {"b.dat", "BBBB", b, z}},
       "update.dat",
       0},
      {"a missing or tiny file matches",
       "100",
       {{"update.dat", 100}},
       {{"a.dat", nullptr, z, z}, {"b.dat", "xyz", z, z}},
       "update.dat",
       0},
      {"files changed", "100", {{"update.dat", 100}}, {{"a.dat", "AAAAaaaa", z, z}}, nullptr, 0},
      {"files as after",
       "100",
       {{"update.dat", 100}},
       {{"a.dat", "AAAAaaaa", z, a}, {"b.dat", "BBBB", z, b}},
       nullptr,
       1},
      {"installed version is the update's target", "101", {{"update.dat", 100}}, {}, nullptr, 1},
      {"another version", "99", {{"update.dat", 100}}, {}, nullptr, 0},
      // The first says "applied already"; the second's mixture says nothing.
      {"mixed sums leave the message alone",
       "100",
       {{"a_update.dat", 99}, {"b_update.dat", 100}},
       {{"a.dat", "AAAAaaaa", a, z}, {"b.dat", "BBBB", z, b}},
       nullptr,
       1},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder, install;
    ResetUpdaterState();
    g_updater.updaterDir = folder.path() + "/";
    Ini("[GAME]\nInstDIR=" + install.path() + "\n" +
        (c.verson[0] ? std::string("Verson=") + c.verson + "\n" : ""));
    std::vector<UpdateFileEntry> entries;
    for (const ListedFile& f : c.files) {
      entries.push_back(MakeUpdateEntry("", f.name, f.before, f.after));
      if (f.bytes) Put(install.file(f.name), f.bytes);
    }
    for (const auto& [name, from] : c.updates) {
      ASSERT_TRUE(WriteUpdateFile(folder.file(name),
                                  MakeUpdateHeader("ゲーム", "GAME", from, from + 1), entries));
    }
    EXPECT_EQ(c.found ? 1 : 0, FindApplicableUpdate());
    EXPECT_EQ(c.found ? folder.file(c.found) : "", g_updater.updateFileName);
    EXPECT_EQ(c.alreadyUpdated, g_updater.alreadyUpdated);
    EXPECT_TRUE(HeadlessBoxes().empty());
    EXPECT_FALSE(g_updater.windowDestroyed);
    EXPECT_TRUE(DialogOpenHandles().empty()) << "CHECK is closed again";
  }
}

// A drive not mounted leaves its mount point an empty folder, and a
// missing file sums as one that matches: an update of an install whose
// folder holds none of the files it lists is held back, with a box that
// names the folder (once, for two such updates), before any file is summed.
// One that finds any listed file there is checked as always.
TEST_F(UpdaterSearch, AnInstallFolderHoldingNoneOfTheListedFilesHoldsTheUpdateBack) {
  const struct {
    const char* what;
    bool folder;                     // the install folder stands
    std::vector<const char*> files;  // what it holds
    std::vector<const char*> listed;
    bool held;
  } cases[] = {
      {"an empty folder", true, {}, {"a.dat", "b.dat"}, true},
      {"no folder", false, {}, {"a.dat"}, true},
      {"only other files", true, {"c.dat"}, {"a.dat", "b.dat"}, true},
      {"one of two listed files", true, {"b.dat"}, {"a.dat", "b.dat"}, false},
      {"an empty listed file", true, {"a.dat"}, {"a.dat"}, false},
      {"nothing listed", true, {}, {}, false},
  };
  const char kHeld[] =
      "インストールフォルダにアップデートするファイルが見つかりません。"
      "ドライブやフォルダを元に戻してから、もう一度実行して下さい";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder, parent;
    const std::string install = parent.file("game");
    ResetUpdaterState();
    HeadlessReset();
    g_updater.updaterDir = folder.path() + "/";
    Ini("[GAME]\nInstDIR=" + install + "\nVerson=100\n");
    if (c.folder) {
      ASSERT_TRUE(MakeDirectory(install.c_str()));
    }
    for (const char* name : c.files) Put(install + "/" + name, "");
    std::vector<UpdateFileEntry> entries;
    for (const char* name : c.listed) entries.push_back(MakeUpdateEntry("", name, 1, 2));
    for (const char* name : {"a_update.dat", "b_update.dat"}) {
      ASSERT_TRUE(WriteUpdateFile(folder.file(name), MakeUpdateHeader("ゲーム", "GAME", 100, 101),
                                  entries));
    }
    EXPECT_EQ(c.held ? 0 : 1, FindApplicableUpdate());
    EXPECT_EQ(
        c.held ? std::vector<std::string>{install + "/: " + kHeld} : std::vector<std::string>{},
        BoxLines());
    EXPECT_EQ(c.held ? 2 : 0, g_updater.candidatesHeld);
    EXPECT_EQ(c.folder, DirectoryExists(install.c_str()));
    EXPECT_FALSE(g_updater.windowDestroyed);
    EXPECT_TRUE(DialogOpenHandles().empty());
  }
}

TEST_F(UpdaterSearch, ZeroListedFilesOpenAndCloseTheCheck) {
  Installed("100");
  Update("update.dat", MakeUpdateHeader("ゲーム", "GAME", 100, 101));
  TempDir dir;
  ASSERT_TRUE(TranscriptOpen(dir.file("t.txt").c_str()));
  EXPECT_EQ(1, FindApplicableUpdate());
  TranscriptClose();
  std::string t = ReadFileText(dir.file("t.txt"));
  EXPECT_NE(std::string::npos, t.find("dialog CHECK open \"チェック中\" modeless 239x45")) << t;
  EXPECT_NE(std::string::npos, t.find("dialog CHECK caption \"ファイルチェック中\"")) << t;
  EXPECT_NE(std::string::npos, t.find("dialog CHECK closed")) << t;
  EXPECT_NE(std::string::npos, t.find("update update.dat fits")) << t;
}

TEST_F(UpdaterSearch, NotInstalledSaysSoOnceAndEndsTheSearch) {
  for (const char* ini :
       {"", "[GAME]\nVerson=100\n", "[GAME]\nInstDIR=\n", "[OTHER]\nInstDIR=/x\n"}) {
    SCOPED_TRACE(ini);
    ResetUpdaterState();
    g_updater.updaterDir = folder_.path() + "/";
    Ini(ini);
    Update("a_update.dat", MakeUpdateHeader("ゲーム", "GAME", 100, 101));
    Update("b_update.dat", MakeUpdateHeader("別のゲーム", "GAME", 100, 101));
    size_t boxes = HeadlessBoxes().size();
    EXPECT_EQ(0, FindApplicableUpdate());
    ASSERT_EQ(boxes + 1, HeadlessBoxes().size()) << "one box, then the search ends";
    EXPECT_EQ("ゲーム: インストールしてから起動して下さい。", BoxLines().back());
    EXPECT_EQ(BoxIconError, HeadlessBoxes().back().flags & BoxIconMask);
    EXPECT_TRUE(g_updater.windowDestroyed);
  }
}

TEST_F(UpdaterSearch, TheInstallFolderIsAPosixPath) {
  // UTF-8 is the player's path, every name in it marked; other bytes are
  // an installer's Shift-JIS.
  const struct {
    const char* instDir;
    std::string want;
  } cases[] = {
      {"", ""},
      {"/g/x", PlayerPath("/g/x/")},
      {"/g/x/", PlayerPath("/g/x/")},
      {"C:\\Games\\x", PlayerPath("C:/Games/x/")},
      {"/g/\x83\x5C", "/g/\x83\x5C/"},  // ソ: its second byte is no separator
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, InstallFolderPath(c.instDir)) << c.instDir;
  // As the search reads it.
  Ini("[GAME]\nInstDIR=" + install_.path() + "\nVerson=100\n");
  Update("update.dat", MakeUpdateHeader("ゲーム", "GAME", 100, 101));
  EXPECT_EQ(1, FindApplicableUpdate());
  EXPECT_EQ(InstallDir(), g_updater.installDir);
}

// --- what must not fit ---

TEST_F(UpdaterSearch, DamagedCandidatesDoNotFitAndLeaveNoHeader) {
  Installed("100");
  // a: a real update for another version, which says "applied already".
  Update("a_update.dat", MakeUpdateHeader("ゲーム", "GAME", 99, 100));
  std::vector<uint8_t> good = UpdateFileBytes(MakeUpdateHeader("ゲーム", "GAME", 100, 101),
                                              {MakeUpdateEntry("", "x.dat", 0, 0)});
  // b: one byte short of its head; c: a count of two with one record;
  // d: a name that cannot be opened; e: fewer than 100 bytes.
  std::vector<uint8_t> shortHead(good.begin(), good.end() - 1);
  std::vector<uint8_t> overCount = good;
  StoreLe32(&overCount[kUpdateHeaderSize], 2);
  Put(folder_.file("b_update.dat"), std::string(shortHead.begin(), shortHead.end()));
  Put(folder_.file("c_update.dat"), std::string(overCount.begin(), overCount.end()));
  ASSERT_EQ(0, symlink("nowhere", folder_.file("d_update.dat").c_str()));
  Put(folder_.file("e_update.dat"), std::string(good.begin(), good.begin() + 99));
  EXPECT_EQ(0, FindApplicableUpdate());
  EXPECT_EQ(1, g_updater.alreadyUpdated) << "left by the last readable candidate";
  EXPECT_EQ(0, g_updater.updateHeader.title[0]) << "no header of an earlier candidate";
  EXPECT_EQ(0, g_updater.updateHeader.fromVersion);
  EXPECT_TRUE(HeadlessBoxes().empty());
}

TEST_F(UpdaterSearch, TextFieldsAreCutAtTheirLength) {
  // Fields filled to the last byte, with no terminator.
  UpdateFileHeader h =
      MakeUpdateHeader(std::string(70, 'T').c_str(), "KEYKEYKEYKEYKEYKEYKEY", 1, 2);
  UpdateFileEntry e =
      MakeUpdateEntry(std::string(40, 's').c_str(), std::string(40, 'n').c_str(), 3, 4);
  Update("update.dat", h, {e});
  UpdateFileHeader got;
  std::vector<UpdateFileEntry> entries;
  ASSERT_TRUE(ReadUpdateHead(folder_.file("update.dat"), &got, &entries));
  EXPECT_EQ(std::string(64, 'T'), got.title);
  EXPECT_EQ("KEYKEYKEYKEYKEYK", std::string(got.appKey));
  EXPECT_EQ(1, got.fromVersion);
  EXPECT_EQ(2, got.toVersion);
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ(std::string(36, 's'), entries[0].subDir);
  EXPECT_EQ(std::string(32, 'n'), entries[0].fileName);
  EXPECT_EQ(3u, entries[0].checksumBefore);
  EXPECT_EQ(4u, entries[0].checksumAfter);
}

TEST_F(UpdaterSearch, ListedPathsStayInTheInstallFolder) {
  const struct {
    const char *subDir, *name;
    bool fits;
  } cases[] = {
      {"", "ArchPac.Dat", true},   {"sub\\", "a.dat", true},  {"", "a..b.txt", true},
      {"..x\\", "a.dat", true},    {"", "", false},           {"sub\\", "", false},
      {"", "/etc/passwd", false},  {"\\", "x.dat", false},    {"/tmp/", "x.dat", false},
      {"C:", "x.dat", false},      {"c:\\", "x.dat", false},  {"..\\", "x.dat", false},
      {"a\\..\\", "x.dat", false}, {"a/../", "x.dat", false}, {"", "..", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.fits, ListedPathFits(MakeUpdateEntry(c.subDir, c.name, 0, 0), "/games/x/"))
        << c.subDir << c.name;
  std::string longDir = "/" + std::string(4080, 'd') + "/";
  EXPECT_TRUE(ListedPathFits(MakeUpdateEntry("", "a.dat", 0, 0), longDir));
  EXPECT_FALSE(
      ListedPathFits(MakeUpdateEntry(std::string(20, 's').c_str(), "a.dat", 0, 0), longDir));

  // In a search: the files would match, the path does not.
  Installed("100");
  Update("update.dat", MakeUpdateHeader("ゲーム", "GAME", 100, 101),
         {MakeUpdateEntry("", "a.dat", 0, 0), MakeUpdateEntry("..\\", "x.dat", 0, 0)});
  EXPECT_EQ(0, FindApplicableUpdate());
  EXPECT_TRUE(HeadlessBoxes().empty());
}

TEST_F(UpdaterSearch, AChainedUpdateIsForTheSameGame) {
  Update("a_update.dat", MakeUpdateHeader("他のゲーム", "OTHER", 101, 102));
  Update("b_update.dat", MakeUpdateHeader("ゲーム", "GAME", 100, 101));
  Update("c_update.dat", MakeUpdateHeader("ゲーム", "GAMES", 101, 102));
  Update("d_update.dat", MakeUpdateHeader("ゲーム", "GAME", 101, 102));
  g_updater.updateHeader = MakeUpdateHeader("ゲーム", "GAME", 100, 101);
  g_updater.updateFileName = folder_.file("b_update.dat");
  EXPECT_EQ(1, FindNextUpdate("GAME", 101));
  EXPECT_EQ(folder_.file("d_update.dat"), g_updater.updateFileName);
  EXPECT_EQ(102, g_updater.updateHeader.toVersion);
  // None: what was there stays.
  EXPECT_EQ(0, FindNextUpdate("GAME", 102));
  EXPECT_EQ(folder_.file("d_update.dat"), g_updater.updateFileName);
  EXPECT_STREQ("GAME", g_updater.updateHeader.appKey);
  EXPECT_EQ(0, FindNextUpdate("game", 101)) << "keys are compared as bytes";
}

TEST_F(UpdaterSearch, InstallSettingsOfTheCurrentHeader) {
  Ini("[GAME]\nInstDIR=/g/x\nVoice=1\nVoiceCD=2\n[NONE]\nVoice=3\n");
  g_updater.updateHeader = MakeUpdateHeader("ゲーム", "GAME", 100, 101);
  EXPECT_EQ(4, ReadInstallSettings("vantorinstall.INI"));
  EXPECT_EQ(1, g_updater.voice);
  EXPECT_EQ(2, g_updater.voiceCD);
  g_updater.updateHeader = MakeUpdateHeader("ゲーム", "NONE", 100, 101);
  EXPECT_EQ(0, ReadInstallSettings("VantorInstall.ini"));
  EXPECT_EQ(1, g_updater.voice) << "read only when installed";
}

}  // namespace
