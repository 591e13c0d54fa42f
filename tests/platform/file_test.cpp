#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "tests/support/killed_after.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"

TEST(FileLayer, FindsFilesWhateverTheCaseAndSeparators) {
  TempDir dir;
  ASSERT_TRUE(MakeDirectory(dir.file("Data").c_str()));
  ASSERT_TRUE(WriteWholeFile(dir.file("Data/ScnPac.Dat").c_str(), "abc", 3));

  struct Case {
    const char* asked;
  } cases[] = {
      {"Data/ScnPac.Dat"}, {"data/scnpac.dat"}, {"DATA\\SCNPAC.DAT"}, {"dAtA//scnPAC.dat"}};
  for (const Case& c : cases) {
    std::string content;
    EXPECT_TRUE(ReadWholeFile(dir.file(c.asked).c_str(), &content)) << c.asked;
    EXPECT_EQ(content, "abc") << c.asked;
    EXPECT_EQ(ResolvePath(dir.file(c.asked).c_str()), dir.file("Data/ScnPac.Dat")) << c.asked;
  }
  EXPECT_FALSE(FileExists(dir.file("data/missing.dat").c_str()));
  EXPECT_EQ(FileOpen(dir.file("data").c_str(), OpenRead), -1) << "a folder is not a file";
}

TEST(FileLayer, NewFilesKeepTheAskedNameUnderTheExistingFolder) {
  TempDir dir;
  ASSERT_TRUE(MakeDirectory(dir.file("Save").c_str()));
  FileHandle f = FileCreate(dir.file("save\\Env.dat").c_str());
  ASSERT_GE(f, 0);
  FileClose(f);
  EXPECT_TRUE(FileExists(dir.file("Save/Env.dat").c_str()));
}

TEST(FileLayer, RenameWithoutReplaceRefusesAnExistingTarget) {
  // By the kernel's no-replace flag; by a link and an unlink where the file
  // system lacks it (a folder over SSH); by a check and a plain rename where
  // it has no links either (exFAT through FUSE).
  struct Disk {
    const char* what;
    bool noReplaceRename, links;
  } disks[] = {{"renameat2", true, true},
               {"link and unlink", false, true},
               {"a check and a plain rename", false, false}};
  for (const Disk& d : disks) {
    SCOPED_TRACE(d.what);
    TempDir dir;
    FileResetFaults();
    FileRefuseNoReplaceRename(!d.noReplaceRename);
    FileRefuseLinks(!d.links);
    ASSERT_TRUE(WriteWholeFile(dir.file("a").c_str(), "1", 1));
    ASSERT_TRUE(WriteWholeFile(dir.file("b").c_str(), "2", 1));
    EXPECT_FALSE(FileRename(dir.file("a").c_str(), dir.file("B").c_str(), false));
    std::string content;
    ASSERT_TRUE(ReadWholeFile(dir.file("b").c_str(), &content));
    EXPECT_EQ(content, "2") << "the target is untouched";
    EXPECT_TRUE(FileExists(dir.file("a").c_str())) << "the source stays";
    EXPECT_TRUE(FileRename(dir.file("a").c_str(), dir.file("c").c_str(), false));
    EXPECT_FALSE(FileExists(dir.file("a").c_str()));
    EXPECT_TRUE(FileRename(dir.file("c").c_str(), dir.file("b").c_str(), true));
    ASSERT_TRUE(ReadWholeFile(dir.file("b").c_str(), &content));
    EXPECT_EQ(content, "1");
    EXPECT_FALSE(FileExists(dir.file("c").c_str()));
    // A link in a folder, and a folder.
    ASSERT_EQ(0, symlink("b", dir.file("l").c_str()));
    EXPECT_TRUE(FileRename(dir.file("l").c_str(), dir.file("m").c_str(), false));
    EXPECT_TRUE(NamedAsIs(dir.file("m")) && !NamedAsIs(dir.file("l")));
    ASSERT_TRUE(MakeDirectory(dir.file("f").c_str()));
    EXPECT_FALSE(FileRename(dir.file("f").c_str(), dir.file("b").c_str(), false));
    EXPECT_TRUE(FileRename(dir.file("f").c_str(), dir.file("g").c_str(), false));
    EXPECT_TRUE(DirectoryExists(dir.file("g").c_str()));
  }
  FileResetFaults();
}

// What a rename by a link and an unlink leaves when it is cut between the
// two: two names on one file. A replacing rename between them (a rollback)
// leaves one, also where each name shows as a file of its own; beside it,
// a rename of a name onto itself keeps it.
TEST(FileLayer, AReplacingRenameOverASecondLinkLeavesOneName) {
  for (bool apart : {false, true}) {
    SCOPED_TRACE(apart ? "links look apart" : "links show");
    TempDir dir;
    FileResetFaults();
    FileRefuseNoReplaceRename(true);
    FileLinksLookApart(apart);
    ASSERT_TRUE(WriteWholeFile(dir.file("a").c_str(), "1", 1));
    ASSERT_TRUE(
        KilledAfter(1, [&] { FileRename(dir.file("a").c_str(), dir.file("b").c_str(), false); }));
    ASSERT_TRUE(NamedAsIs(dir.file("a")) && NamedAsIs(dir.file("b")));
    FileHandle f = FileOpen(dir.file("b").c_str(), OpenRead);
    EXPECT_EQ(FileLinks(f), apart ? 1 : 2);
    FileClose(f);
    EXPECT_TRUE(FileRename(dir.file("b").c_str(), dir.file("a").c_str(), true));
    EXPECT_FALSE(PathTaken(dir.file("b").c_str()));
    std::string content;
    ASSERT_TRUE(ReadWholeFile(dir.file("a").c_str(), &content));
    EXPECT_EQ(content, "1");
    EXPECT_TRUE(FileRename(dir.file("a").c_str(), dir.file("./a").c_str(), true));
    EXPECT_TRUE(FileExists(dir.file("a").c_str()));
  }
  FileResetFaults();
}

TEST(FileLayer, HooksFailTheNthCreateAndRename) {
  TempDir dir;
  FileResetFaults();
  FileFailNth(FileOp::Create, 2);
  FileHandle first = FileCreate(dir.file("x").c_str());
  EXPECT_GE(first, 0);
  FileClose(first);
  EXPECT_EQ(-1, FileCreateNoFollow(dir.file("y").c_str()));
  EXPECT_FALSE(PathTaken(dir.file("y").c_str()));
  FileFailNth(FileOp::Rename, 1);
  EXPECT_FALSE(FileRename(dir.file("x").c_str(), dir.file("z").c_str(), false));
  EXPECT_TRUE(FileExists(dir.file("x").c_str()));
  EXPECT_TRUE(FileRename(dir.file("x").c_str(), dir.file("z").c_str(), false));
  EXPECT_EQ(2, FileOpCount(FileOp::Create));
  EXPECT_EQ(2, FileOpCount(FileOp::Rename));
  FileResetFaults();
}

// One reset puts every hook back, what the disk acts as too: a test that
// stops at a failed assertion leaves the next on an ordinary disk.
TEST(FileLayer, OneResetPutsEveryHookBack) {
  TempDir dir;
  FileLimitWrites(0);
  FileFailNth(FileOp::Create, 1);
  FileRefuseNoReplaceRename(true);
  FileRefuseLinks(true);
  FileLinksLookApart(true);
  FileSkipSync(true);
  FileResetFaults();
  FileHandle f = FileCreate(dir.file("a").c_str());
  ASSERT_GE(f, 0);
  EXPECT_EQ(FileWrite(f, "abc", 3), 3);
  EXPECT_FALSE(FileWriteOutOfRoom());
  ASSERT_EQ(0, link(dir.file("a").c_str(), dir.file("b").c_str()));
  EXPECT_EQ(FileLinks(f), 2);
  FileClose(f);
  FileHandle unnamed = FileCreateUnnamed(dir.file("c").c_str());
  EXPECT_GE(unnamed, 0) << "files without a name can be made again";
  FileClose(unnamed);
  // A no-replace rename is one change again, not a link and an unlink.
  FileCrashAfter(2);
  EXPECT_TRUE(FileRename(dir.file("a").c_str(), dir.file("d").c_str(), false));
  FileResetFaults();
}

TEST(FileLayer, LimitedWritesComeUpShort) {
  TempDir dir;
  FileHandle f = FileCreate(dir.file("x").c_str());
  ASSERT_GE(f, 0);
  FileLimitWrites(5);
  EXPECT_EQ(FileWrite(f, "abcdefgh", 8), 5);
  EXPECT_TRUE(FileWriteOutOfRoom()) << "the limit stands for a full disk";
  EXPECT_EQ(WriteFileBytes(f, "ij", 2), 0);
  FileLimitWrites(-1);
  EXPECT_EQ(WriteFileBytes(f, "kl", 2), 2);
  EXPECT_EQ(FileSize(f), 7);
  FileClose(f);
  EXPECT_GT(FreeDiskSpace(dir.path().c_str()), 0u);
  // Every free block, also those kept back for the superuser.
  EXPECT_GE(FreeDiskSpaceTotal(dir.path().c_str()), FreeDiskSpace(dir.path().c_str()));
}

// The holes of a file are told in order within the range asked, none past
// its end; a hole punched reads as zeros and gives its blocks back.
TEST(FileLayer, HolesAreToldAndPunched) {
  TempDir dir;
  const uint64_t kFar = 128 << 10;
  FileHandle f = FileCreate(dir.file("sparse").c_str());
  ASSERT_GE(f, 0);
  const std::vector<char> data(100, 'a');
  ASSERT_EQ(FileWrite(f, data.data(), data.size()), 100);
  ASSERT_EQ(FileSeek(f, int64_t(kFar), SeekSet), int64_t(kFar));
  ASSERT_EQ(FileWrite(f, data.data(), data.size()), 100);
  std::vector<FileRange> holes;
  ASSERT_TRUE(FileHoles(f, 0, kFar + 100, &holes));
  if (holes.empty()) GTEST_SKIP() << "the file system here keeps no holes";
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_GE(holes[0].offset, 100u);
  EXPECT_EQ(holes[0].offset + holes[0].length, kFar);
  ASSERT_TRUE(FileHoles(f, kFar / 2, kFar / 4, &holes));
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_EQ(holes[0].offset, kFar / 2);
  EXPECT_EQ(holes[0].length, kFar / 4);
  ASSERT_TRUE(FileHoles(f, kFar, 1 << 20, &holes));
  EXPECT_TRUE(holes.empty());
  struct stat full;
  ASSERT_EQ(fstat(f, &full), 0);
  ASSERT_TRUE(FilePunchHole(f, kFar, kFar));
  struct stat punched;
  ASSERT_EQ(fstat(f, &punched), 0);
  EXPECT_LT(punched.st_blocks, full.st_blocks);
  EXPECT_EQ(FileSize(f), int64_t(kFar + 100));
  ASSERT_TRUE(FileHoles(f, 0, kFar + 100, &holes));
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_EQ(holes[0].offset + holes[0].length, kFar + 100);
  std::string bytes;
  FileClose(f);
  ASSERT_TRUE(ReadWholeFile(dir.file("sparse").c_str(), &bytes));
  EXPECT_EQ(bytes, std::string(data.begin(), data.end()) + std::string(kFar, '\0'));
}

TEST(Text, Cp932ConversionsKeepBackslashAndJapanese) {
  // "ゲーム" in code page 932, and a backslash that must stay a backslash.
  const std::string sjis = "\x83\x51\x81\x5b\x83\x80\\";
  EXPECT_EQ(Cp932ToUtf8(sjis), "ゲーム\\");
  EXPECT_EQ(Utf8ToCp932("ゲーム\\"), sjis);
  EXPECT_EQ(Cp932ToUtf16(sjis), u"ゲーム\\");
  EXPECT_EQ(Utf16ToCp932(u"ゲーム\\"), sjis);
  EXPECT_EQ(Utf16ToUtf8(u"終了"), "終了");
  EXPECT_EQ(Utf8ToUtf16("終了"), u"終了");
  // A lone lead byte cannot convert and is marked, not dropped silently.
  EXPECT_EQ(Cp932ToUtf8("a\x83"), "a?");
}

TEST(Text, NamesFoldOnlySingleByteLetters) {
  // "ア" 83 41 and "ヂ" 83 61, "柊" 95 41 and "病" 95 61, "セ" 83 5A and
  // "ホ" 83 7A: their second bytes are the codes of ASCII letters.
  const std::string a = "\x83\x41", di = "\x83\x61";
  struct Case {
    std::string x, y;
    NameCode code;
    bool same;
  } cases[] = {
      {"ScnPac.Dat", "SCNPAC.DAT", NameCode::ShiftJis, true},
      {a, di, NameCode::ShiftJis, false},
      {"\x95\x41.txt", "\x95\x61.TXT", NameCode::ShiftJis, false},
      {"\x83\x5A\\", "\x83\x7A\\", NameCode::ShiftJis, false},
      {a + "M.Mid", a + "m.mid", NameCode::ShiftJis, true},
      {"\xb1Q", "\xb1q", NameCode::ShiftJis, true},  // a half-width katakana is one byte
      {"a\x83", "A\x83", NameCode::ShiftJis, true},  // a lead byte at the end stands alone
      {"ab", "abc", NameCode::ShiftJis, false},
      // Walked as Shift-JIS, the last byte of "あ" (E3 81 82) would take the
      // 'A' after it.
      {"あA", "あa", NameCode::Utf8, true},
      {"アM", "ヂm", NameCode::Utf8, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameNameIn(c.x, c.y, c.code), c.same) << c.x << " " << c.y;
    EXPECT_EQ(SameNameIn(c.y, c.x, c.code), c.same) << c.y << " " << c.x;
  }
  // "Ａ" is 82 60: its second byte is '`'.
  EXPECT_EQ(LowerCaseName("ABC" + a + "Z\x82\x60.WAV"), "abc" + a + "z\x82\x60.wav");
  EXPECT_EQ(LowerCaseName("\xb1Q"), "\xb1q");
  EXPECT_EQ(FindInName("Game_Update1.DAT", "update"), 5u);
  // 83 75 is one character: "pdate" follows it, not "update".
  EXPECT_EQ(FindInName("\x83update.dat", "update"), std::string::npos);
  EXPECT_EQ(FindInName("\x83Xupdate.dat", "update"), 2u);
  EXPECT_TRUE(NameEndsWith("OLD.SAV", ".sav"));
  EXPECT_TRUE(NameEndsWith("\x95\x5C.sav", ".sav"));
  EXPECT_FALSE(NameEndsWith(a, "a"));
  EXPECT_FALSE(NameEndsWith(".sav", "x.sav"));
}

// A name the system gave is marked and walked as UTF-8 (as Shift-JIS only
// where its bytes are no UTF-8); a game name is Shift-JIS whatever its bytes,
// so the same UTF-8 bytes unmarked swallow the "u" after "〜" (E3 80 9C:
// 9C takes the 75 after it). Names in two encodings compare in UTF-8.
TEST(Text, NamesAreWalkedInTheirOwnEncoding) {
  const std::string show = "\x95\x5C\x8E\xA6", trial = "体験版〜update.dat";
  EXPECT_EQ(FindInName(SystemName(trial), "update"), 13u);
  EXPECT_EQ(FindInName(trial, "update"), std::string::npos);
  EXPECT_EQ(FindInName(SystemName("\x83\x55pdate.dat"), "update"), std::string::npos);
  EXPECT_TRUE(NameEndsWith(SystemName("Üupdate.DAT"), ".dat"));
  EXPECT_EQ(LowerCaseName("/G/" + SystemName("Ü.DAT") + "/" + show + "X"),
            "/g/" + SystemName("Ü.dat") + "/" + show + "x");
  struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {SystemName("README.TXT"), "readme.txt", true},
      {SystemName("表示.DAT"), show + ".dat", true},
      {SystemName(show + ".DAT"), show + ".dat", true},
      {SystemName(show), SystemName("表示"), true},
      {"/" + SystemName("あ〜") + "/" + show, "/" + SystemName("あ〜") + "/" + show, true},
      {SystemName("ﾃｽ"), "\xC3\xBD", true},  // ﾃｽ: C3 BD in code page 932
      {SystemName("ý"), "\xC3\xBD", false},
      {SystemName("〜"), "\x81\x60", false},  // ～ in code page 932
      {"/a/" + SystemName("b"), "/a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameName(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(SameName(c.b, c.a), c.same) << c.b << " " << c.a;
  }
  EXPECT_EQ(ShownPath("/" + SystemName("あ〜") + "/" + show + "/" + SystemName(show)),
            "/あ〜/表示/表示");
}

TEST(Text, ExactConversionsForNames) {
  const std::string show = "\x95\x5C\x8E\xA6";  // "表示"
  std::string out = "kept";
  EXPECT_TRUE(Cp932ToUtf8Exact(show + ".txt", &out));
  EXPECT_EQ(out, "表示.txt");
  EXPECT_TRUE(Utf8ToCp932Exact("表示.txt", &out));
  EXPECT_EQ(out, show + ".txt");
  out = "kept";
  EXPECT_FALSE(Cp932ToUtf8Exact("a\x83", &out));
  EXPECT_FALSE(Utf8ToCp932Exact("café", &out)) << "no 'é' in the code page";
  EXPECT_FALSE(Utf8ToCp932Exact("a\xff", &out));
  EXPECT_EQ(out, "kept");
  struct {
    const char* bytes;
    bool utf8;
  } cases[] = {{"abc", true},
               {"ゲーム", true},
               {"\x83\x51", false},
               {"\xc0\xaf", false},
               {"\xed\xa0\x80", false},
               {"\xe3\x81", false},
               {"\xf4\x90\x80\x80", false},
               {"\xf0\x9f\x8e\xb5", true}};
  for (const auto& c : cases) EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << c.bytes;
}

// "ア" and "ヂ" are two names, whether the folder holds them in UTF-8 or as
// the Shift-JIS bytes of a folder unpacked without conversion; a name that
// differs only in the case of its ASCII letters is still the same.
TEST(FileLayer, TheSecondByteOfACharacterIsNoLetter) {
  const std::string a = "\x83\x41", di = "\x83\x61", se = "\x83\x5A", ho = "\x83\x7A";
  for (bool bytes : {false, true}) {
    SCOPED_TRACE(bytes ? "Shift-JIS bytes" : "UTF-8");
    TempDir dir;
    auto onDisk = [&](const std::string& name) { return bytes ? name : Cp932ToUtf8(name); };
    ASSERT_TRUE(WriteFileNamedAsIs(dir.file(onDisk(a) + "M.Mid"), "song"));
    ASSERT_EQ(mkdir(dir.file(onDisk(se)).c_str(), 0755), 0);
    const char* folder = dir.path().c_str();

    std::string content;
    EXPECT_TRUE(ReadWholeFile(dir.file(a + "m.MID").c_str(), &content));
    EXPECT_EQ(content, "song");
    EXPECT_FALSE(FileExists(dir.file(di + "M.Mid").c_str()));
    EXPECT_EQ(PathKindInFolder(folder, (di + "M.Mid").c_str()), PathKind::Missing);
    EXPECT_EQ(PathKindInFolder(folder, ho.c_str()), PathKind::Missing);
    EXPECT_EQ(PathKindInFolder(folder, se.c_str()), PathKind::Folder);

    FileHandle f = FileCreateInFolder(folder, (di + "m.mid").c_str());
    ASSERT_GE(f, 0);
    EXPECT_EQ(FileWrite(f, "other", 5), 5);
    FileClose(f);
    EXPECT_TRUE(MakeDirectoryInFolder(folder, (ho + "\\").c_str()));
    EXPECT_TRUE(ReadWholeFile(dir.file(a + "M.Mid").c_str(), &content));
    EXPECT_EQ(content, "song") << "the file of the other name keeps its bytes";
    EXPECT_TRUE(ReadWholeFile(dir.file(di + "M.MID").c_str(), &content));
    EXPECT_EQ(content, "other");
    std::vector<FolderEntry> names;
    ASSERT_TRUE(ListFolder(folder, &names));
    EXPECT_EQ(names.size(), 4u);
  }
}

// A name the programs give in Shift-JIS is made in UTF-8, and looked for in
// UTF-8 first, then as the bytes given; folders list back in Shift-JIS.
TEST(FileLayer, JapaneseNamesAreMadeInUtf8AndFoundInBothForms) {
  const std::string show = "\x95\x5C\x8E\xA6", soft = "\x83\x5C\x83\x74\x83\x67";
  TempDir dir;
  struct stat st;
  FileHandle f = FileCreate(dir.file(show + ".txt").c_str());
  ASSERT_GE(f, 0);
  FileClose(f);
  ASSERT_TRUE(MakeDirectory(dir.file(soft).c_str()));
  f = FileCreateInFolder(dir.path().c_str(), (soft + "\\" + show + ".dat").c_str());
  ASSERT_GE(f, 0);
  FileClose(f);
  EXPECT_TRUE(MakeDirectoryInFolder(dir.path().c_str(), (soft + "/" + show).c_str()));
  EXPECT_EQ(stat(dir.file("表示.txt").c_str(), &st), 0);
  EXPECT_EQ(stat(dir.file("ソフト/表示.dat").c_str(), &st), 0);
  EXPECT_EQ(stat(dir.file("ソフト/表示").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_FALSE(NamedAsIs(dir.file(show + ".txt")));
  EXPECT_EQ(ResolvePath(dir.file(soft + "/" + show + ".DAT").c_str()),
            dir.file(soft + "/" + show + ".dat"));
  EXPECT_EQ(DiskPath(dir.file(soft + "/" + show + ".DAT").c_str()), dir.file("ソフト/表示.dat"));
  EXPECT_EQ(DiskPath(dir.file(soft + "/new" + show).c_str()), dir.file("ソフト/new表示"));

  // Bytes as a folder unpacked without conversion holds them; the UTF-8
  // form wins where both stand.
  ASSERT_TRUE(WriteFileNamedAsIs(dir.file(show + ".raw"), "raw"));
  ASSERT_TRUE(WriteFileNamedAsIs(dir.file(show + ".two"), "raw"));
  ASSERT_TRUE(WriteFileNamedAsIs(dir.file("表示.two"), "utf-8"));
  std::string content;
  EXPECT_TRUE(ReadWholeFile(dir.file(show + ".RAW").c_str(), &content));
  EXPECT_EQ(content, "raw");
  EXPECT_TRUE(ReadWholeFile(dir.file(show + ".two").c_str(), &content));
  EXPECT_EQ(content, "utf-8");
  std::vector<FolderEntry> names;
  ASSERT_TRUE(ListFolder(dir.file(soft).c_str(), &names));
  ASSERT_EQ(names.size(), 2u);
  for (const FolderEntry& e : names) EXPECT_TRUE(e.name == show || e.name == show + ".dat");

  // A rename keeps the form its file was found under.
  EXPECT_TRUE(FileRename(dir.file(show + ".raw").c_str(), dir.file(show + ".org").c_str(), false));
  EXPECT_TRUE(NamedAsIs(dir.file(show + ".org")));
  EXPECT_TRUE(FileRenameInFolder(dir.path().c_str(), (show + ".org").c_str(),
                                 (show + ".raw").c_str(), false));
  EXPECT_TRUE(NamedAsIs(dir.file(show + ".raw")));
  EXPECT_TRUE(FileRenameInFolder(dir.path().c_str(), (show + ".txt").c_str(),
                                 (show + ".bak").c_str(), false));
  EXPECT_TRUE(NamedAsIs(dir.file("表示.bak")));
}

// Where no exact form of a game name stands, the folder scan takes another
// spelling of its characters for it: a JIS table's of a code page 932 code
// (a folder unpacked with iconv's SHIFT_JIS, "unzip -O" or convmv), and kana
// with a separate sound mark (a folder copied from a Mac). A name one mark
// away is another name; an exact form, in UTF-8 or as bytes, and then the
// name in another case come first.
TEST(FileLayer, OtherSpellingsOfACharacterAreFoundWhereNoExactOneStands) {
  const struct {
    std::string asked;   // Shift-JIS
    std::string onDisk;  // as another program spelled it
    bool found;
  } cases[] = {
      {"\x81\x60.txt", "〜.txt", true},                   // ～ U+FF5E; U+301C
      {"\x81\x61.txt", "‖.txt", true},                    // ∥ U+2225; U+2016
      {"\x81\x7C.txt", "−.txt", true},                    // － U+FF0D; U+2212
      {"\x81\x5C.txt", "—.txt", true},                    // ― U+2015; U+2014
      {"\x81\x91.txt", "¢.txt", true},                    // ￠
      {"\x81\x92.txt", "£.txt", true},                    // ￡
      {"\x81\xCA.TXT", "¬.txt", true},                    // ￢, the ASCII letters in another case
      {"\x83\x4B\x83\x80.mid", "カ\u3099ム.mid", true},   // ガム
      {"\x83\x70.mid", "ハ\u309A.mid", true},             // パ
      {"\x82\xAA.mid", "か\u3099.mid", true},             // が
      {"\x83\x4A\x83\x80.mid", "カ\u3099ム.mid", false},  // カム
      {"\x83\x4B.mid", "カ.mid", false},                  // ガ
      {"\x81\x60.txt", "~.txt", false},
      // glibc's SHIFT_JIS gives 0x7E as ‾ (U+203E), in names of plain ASCII too.
      {"\x8B\xC8~1.mid", "曲‾1.mid", true},  // 曲~1
      {"\x8B\xC8-1.mid", "曲‾1.mid", false},
      {"BGM~1.MID", "bgm‾1.mid", true},
      {"bgm-1.mid", "bgm‾1.mid", false},
      // Two codes of one character (NEC's and IBM's rows of code page 932)
      // in a folder unpacked without conversion.
      {"\xED\x40.txt", "\xFA\x5C.txt", true},
      {"\xED\x40.txt", "\xFA\x5D.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.onDisk);
    TempDir dir;
    ASSERT_TRUE(WriteFileNamedAsIs(dir.file(c.onDisk), "theirs"));
    std::string content;
    EXPECT_EQ(c.found, ReadWholeFile(dir.file(c.asked).c_str(), &content));
    EXPECT_EQ(c.found ? "theirs" : "", content);
  }
  const struct {
    std::string asked;
    std::vector<std::pair<std::string, std::string>> onDisk;  // name, bytes
    const char* read;
  } order[] = {
      {"\x94\x67\x81\x60.txt", {{"波〜.txt", "jis"}, {"波～.txt", "utf-8"}}, "utf-8"},
      {"\x94\x67\x81\x60.txt", {{"波〜.txt", "jis"}, {"\x94\x67\x81\x60.txt", "bytes"}}, "bytes"},
      {"\x94\x67\x81\x60.txt", {{"波〜.txt", "jis"}, {"波～.TXT", "case"}}, "case"},
      {"\x83\x4B\x83\x80.mid", {{"カ\u3099ム.mid", "mac"}, {"ガム.mid", "composed"}}, "composed"},
      {"\x8B\xC8~1.mid", {{"曲‾1.mid", "jis"}, {"曲~1.mid", "utf-8"}}, "utf-8"},
      {"bgm~1.mid", {{"bgm‾1.mid", "jis"}, {"BGM~1.MID", "case"}}, "case"},
  };
  for (const auto& o : order) {
    SCOPED_TRACE(o.read);
    TempDir dir;
    for (const auto& [name, bytes] : o.onDisk)
      ASSERT_TRUE(WriteFileNamedAsIs(dir.file(name), bytes));
    std::string content;
    EXPECT_TRUE(ReadWholeFile(dir.file(o.asked).c_str(), &content));
    EXPECT_EQ(o.read, content);
  }
}

// The folder scan converts an entry only where it may match, on what code
// page 932 is: each code decodes to one character, a two-byte code never to
// what a one-byte one decodes to, none to a character the loose form
// changes but an ASCII letter, and of two codes of one character one lies
// in NEC's row 13 (lead 87) or from lead ED on.
TEST(Text, EveryShiftJisCodeDecodesToOneCharacterTheLooseFormKeeps) {
  int twoByte = 0;
  std::map<char32_t, std::vector<int>> codesOf;
  for (int lead = 0; lead < 0x100; lead++)
    for (int trail = -1; trail < 0x100; trail++) {
      std::string code(1, static_cast<char>(lead)), utf8;
      if (trail >= 0) {
        if (!IsCp932LeadByte(static_cast<unsigned char>(lead)) ||
            !IsCp932TrailByte(static_cast<unsigned char>(trail)))
          continue;
        code += static_cast<char>(trail);
      }
      if (!Cp932ToUtf8Exact(code, &utf8)) continue;
      std::u16string wide = Utf8ToUtf16(utf8);
      ASSERT_EQ(wide.size(), 1u) << std::hex << lead << " " << trail;
      char32_t c = wide[0];
      EXPECT_EQ(LooseName(utf8), std::u32string(1, c >= 'A' && c <= 'Z' ? c + 0x20 : c))
          << std::hex << lead << " " << trail;
      if (trail < 0) {
        bool kana = lead >= 0xA1 && lead <= 0xDF;
        EXPECT_EQ(c, kana ? char32_t(0xFF61 + lead - 0xA1) : char32_t(lead)) << std::hex << lead;
      } else {
        twoByte++;
        EXPECT_FALSE(c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F)) << std::hex << lead << trail;
        codesOf[c].push_back(lead);
      }
    }
  EXPECT_GT(twoByte, 7000);
  int shared = 0;
  for (const auto& [c, leads] : codesOf) {
    if (leads.size() < 2) continue;
    shared++;
    int elsewhere = 0;
    for (int lead : leads) elsewhere += lead != 0x87 && lead < 0xED;
    EXPECT_LE(elsewhere, 1) << std::hex << uint32_t(c);
  }
  EXPECT_GT(shared, 300);
}

// The folder scan's matcher answers as LooseName compared whole does, for
// names built from the pieces where the two could part: case, the JIS
// table's characters, sound marks, two codes of one character, bytes that
// are no Shift-JIS, and names cut short or grown. It is asked only of
// entries the scan did not take as the name in another case.
TEST(Text, TheFolderScansMatcherAnswersAsLooseNames) {
  // Each name asked, with other spellings of it.
  const std::vector<std::pair<std::string, std::vector<std::string>>> asked = {
      {"\x94\x67\x81\x60.txt", {"波〜.txt", "波〜.TXT"}},             // 波～
      {"\x83\x4B\x83\x80", {"カ\u3099ム", "か\u3099ム"}},             // ガム
      {"\xED\x40\x41~", {"\xFA\x5C\x61~", "纊a‾", "\xFA\x5C\x41‾"}},  // 纊A~
      {"bgm~1.mid", {"bgm‾1.mid", "BGM‾1.MID", "bgm‾1.mid‾"}},
      {"\x8B\xC8~\xB1", {"曲‾ｱ", "\x8B\xC8‾\xB1"}},                 // 曲~ｱ
      {"\x81\xCAx", {"¬x", "\xEE\xF9X", "\xFA\x54x", "¬\u3099x"}},  // ￢x
  };
  const std::vector<std::string> pieces = {
      "\x94\x67", "\x81\x60", ".txt",     ".TXT",     "〜",       "～",       "波",
      "カ",       "\u3099",   "\u309A",   "ム",       "\x83\x4B", "\x83\x4A", "\x83\x80",
      "\xED\x40", "\xFA\x5C", "\xFA\x5D", "纊",       "a",        "A",        "~",
      "‾",        "bgm",      "BGM",      "1.mid",    "\x8B\xC8", "曲",       "\xB1",
      "ｱ",        "\xE9",     "\x80",     "\xE3\x82", "\x81\xCA", "\xEE\xF9", "\xFA\x54",
      "¬",        "￢",       "x",
  };
  uint32_t seed = 55;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  int matched = 0;
  for (const auto& [name, spellings] : asked) {
    std::string utf8 = name;
    if (!IsAscii(name)) {
      ASSERT_TRUE(Cp932ToUtf8Exact(name, &utf8));
    }
    LooseSpelling spelling(name, utf8);
    const std::u32string loose = LooseName(utf8);
    auto expected = [&loose](const std::string& entry) {
      std::string u;
      if (IsAscii(entry)) return false;
      if (IsUtf8(entry)) return LooseName(entry) == loose;
      return Cp932ToUtf8Exact(entry, &u) && LooseName(u) == loose;
    };
    std::vector<std::string> entries = spellings;
    for (int i = 0; i < 3000; i++) {
      std::string e;
      for (uint32_t n = 1 + next() % 5; n > 0; n--) e += pieces[next() % pieces.size()];
      entries.push_back(e);
    }
    for (const std::string& e : entries) {
      if (SameNameIn(e, utf8, NameCode::Utf8) || SameNameIn(e, name, NameCode::ShiftJis)) continue;
      ASSERT_EQ(spelling.Matches(e), expected(e)) << name << " / " << e;
      matched += expected(e);
    }
  }
  EXPECT_GE(matched, 10);
}

// The player's paths are the system's: every component but plain ASCII is
// marked and used as its bytes stand, UTF-8 or not, a backslash in it too.
TEST(FileLayer, PlayersPathsAreUsedAsTheyStand) {
  const std::string show = "\x95\x5C\x8E\xA6";
  const std::string g = "/" + SystemName("g") + "/";
  EXPECT_EQ(PlayerPath("/g/ゲーム/"), g + SystemName("ゲーム") + "/");
  EXPECT_EQ(PlayerPath("/g/café/" + show), g + SystemName("café") + "/" + SystemName(show));
  EXPECT_EQ(PlayerPath("/g/a\\b"), g + SystemName("a\\b"));
  EXPECT_EQ(PlayerPath("./a/../Shot.png"),
            "./" + SystemName("a") + "/../" + SystemName("Shot.png"));
  TempDir dir;
  // Plain ASCII names too are the player's in the case he gives them.
  ASSERT_TRUE(WriteWholeFile(dir.file("shot.png").c_str(), "mine", 4));
  ASSERT_TRUE(WriteWholeFile(PlayerPath(dir.file("Shot.png")).c_str(), "new", 3));
  EXPECT_EQ(ReadFileText(dir.file("shot.png")), "mine");
  EXPECT_TRUE(NamedAsIs(dir.file("Shot.png")));
  EXPECT_FALSE(FileExists(PlayerPath(dir.file("SHOT.PNG")).c_str()));
  EXPECT_TRUE(FileExists(dir.file("SHOT.PNG").c_str())) << "a game name folds";
  for (const std::string& folder : {std::string("ゲーム"), std::string("café"), show}) {
    SCOPED_TRACE(folder);
    ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0755), 0);
    for (const char* name : {"結果.png", "naïve.png"}) {
      std::string path = PlayerPath(dir.file(folder + "/" + name));
      ASSERT_TRUE(WriteWholeFile(path.c_str(), "x", 1));
      EXPECT_TRUE(NamedAsIs(dir.file(folder + "/" + name))) << name;
    }
  }
}

TEST(FileLayer, WritesNeverFollowALinkOutOfTheFolder) {
  TempDir dir, elsewhere;
  const std::string victim = elsewhere.file("victim.txt");
  ASSERT_TRUE(WriteWholeFile(victim.c_str(), "keep", 4));
  ASSERT_EQ(symlink(victim.c_str(), dir.file("ArchCash.Dat").c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.file("new.txt").c_str(), dir.file("env.dat").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.file("save.sav").c_str(), 0644), 0);

  EXPECT_EQ(FileCreateNoFollow(dir.file("archcash.dat").c_str()), -1);
  EXPECT_EQ(FileOpenNoFollow(dir.file("ArchCash.Dat").c_str(), OpenReadWrite), -1);
  EXPECT_EQ(FileCreateNoFollow(dir.file("env.dat").c_str()), -1) << "a dangling link";
  EXPECT_EQ(FileCreateNoFollow(dir.file("save.sav").c_str()), -1) << "not a regular file";
  std::string content;
  ASSERT_TRUE(ReadWholeFile(victim.c_str(), &content));
  EXPECT_EQ(content, "keep");
  EXPECT_FALSE(FileExists(elsewhere.file("new.txt").c_str()));

  // A regular file of the folder is created, and truncated when it exists.
  ASSERT_TRUE(WriteWholeFile(dir.file("own.dat").c_str(), "12345", 5));
  FileHandle f = FileCreateNoFollow(dir.file("OWN.DAT").c_str());
  ASSERT_GE(f, 0);
  EXPECT_EQ(FileSize(f), 0);
  EXPECT_EQ(FileLinks(f), 1);
  FileClose(f);

  // A name that is a hard link to a file elsewhere gets a new file of its
  // own; the file elsewhere keeps its bytes.
  ASSERT_EQ(link(victim.c_str(), dir.file("shot0001.bmp").c_str()), 0);
  f = FileCreateInFolder(dir.path().c_str(), "SHOT0001.BMP");
  ASSERT_GE(f, 0);
  EXPECT_EQ(FileLinks(f), 1);
  EXPECT_EQ(FileWrite(f, "new", 3), 3);
  FileClose(f);
  ASSERT_TRUE(ReadWholeFile(victim.c_str(), &content));
  EXPECT_EQ(content, "keep");
  ASSERT_TRUE(ReadWholeFile(dir.file("shot0001.bmp").c_str(), &content));
  EXPECT_EQ(content, "new");
}

// The box for what is no regular file names it in UTF-8, as the player is
// shown names: one unpacked without conversion from its Shift-JIS, bytes
// that are neither as '?'.
TEST(FileLayer, TheBoxForWhatIsNoRegularFileShowsItsNameInUtf8) {
  HeadlessReset();
  ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
  HeadlessQuietBoxes(true);
  FileForgetRefusals();
  TempDir dir;
  const std::string song = "\x8B\xC8", show = "\x95\x5C\x8E\xA6";  // 曲, 表示
  enum Way { GameName, InFolder, PlayersPath };
  const struct {
    std::string onDisk;
    std::string asked;
    Way way;
    std::string shown;
  } cases[] = {
      {"曲.wav", song + ".wav", GameName, "曲.wav"},
      {show + ".wav", show + ".wav", GameName, "表示.wav"},
      {"表示.mid", show + ".mid", InFolder, "表示.mid"},
      {show + ".mid", show + ".mid", InFolder, "表示.mid"},
      {"café.wav", "café.wav", PlayersPath, "café.wav"},
      {"caf\xE9.wav", "caf\xE9.wav", PlayersPath, "caf?.wav"},
      {"plain.wav", "PLAIN.WAV", GameName, "plain.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    ASSERT_EQ(mkfifo(dir.file(c.onDisk).c_str(), 0644), 0);
    size_t boxes = HeadlessBoxes().size();
    FileHandle f =
        c.way == InFolder      ? FileOpenInFolder(dir.path().c_str(), c.asked.c_str(), OpenRead)
        : c.way == PlayersPath ? FileOpen(PlayerPath(dir.file(c.asked)).c_str(), OpenRead)
                               : FileOpen(dir.file(c.asked).c_str(), OpenRead);
    EXPECT_EQ(f, -1);
    ASSERT_EQ(HeadlessBoxes().size(), boxes + 1);
    EXPECT_EQ(HeadlessBoxes().back().text, "Not A Regular File. [" + c.shown + "]");
    unlink(dir.file(c.onDisk).c_str());
  }
  PlatformStop();
}

TEST(FileLayer, NamesFromGameDataStayInTheFolder) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {
      {"bgm01.wav", true},    {"voice\\v01.ogg", true}, {"a/b/c.dat", true},
      {"..file", true},       {"a..b/c", true},         {"", false},
      {"/etc/passwd", false}, {"\\etc\\x", false},      {"..", false},
      {"..\\..\\x", false},   {"a/../../x", false},     {"a/..", false},
      {"a\\..\\b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeGameName(c.name), c.safe) << c.name;
}

// "ソフト" and "表示" in code page 932: "ソ" and "表" end in 0x5C, the byte of
// a backslash, which inside a character separates nothing.
TEST(FileLayer, ShiftJisNamesKeepTheSecondByte5C) {
  const std::string soft = "\x83\x5C\x83\x74\x83\x67", show = "\x95\x5C\x8E\xA6";
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file(soft).c_str(), 0755), 0);
  struct stat st;
  for (const std::string& name : {soft + "\\" + show + ".txt", soft + "/" + show + ".dat"}) {
    SCOPED_TRACE(name);
    FileHandle f = FileCreateInFolder(dir.path().c_str(), name.c_str());
    EXPECT_GE(f, 0);
    FileClose(f);
    f = FileOpenInFolder(dir.path().c_str(), name.c_str(), OpenRead);
    EXPECT_GE(f, 0);
    FileClose(f);
    // The folder as it stands (Shift-JIS bytes), the new file in UTF-8.
    std::string ext = name.substr(name.size() - 4);
    EXPECT_EQ(stat(dir.file(soft + "/表示" + ext).c_str(), &st), 0);
    EXPECT_EQ(ResolvePath(dir.file(name).c_str()), dir.file(SystemName(soft) + "/" + show + ext));
    EXPECT_TRUE(FileExists(dir.file(name).c_str()));
  }
  FileHandle f = FileCreateNoFollow(dir.file(show + ".bin").c_str());
  EXPECT_GE(f, 0);
  FileClose(f);
  EXPECT_EQ(stat(dir.file("表示.bin").c_str(), &st), 0);
  // No ".." follows "表"; a backslash of its own after it, or a '/' after
  // any lead byte, still separates.
  EXPECT_TRUE(IsSafeGameName((show.substr(0, 2) + "..\\x.txt").c_str()));
  EXPECT_FALSE(IsSafeGameName((show.substr(0, 2) + "\\..\\x.txt").c_str()));
  EXPECT_FALSE(IsSafeGameName("\x95/../x.txt"));
}

// The changes a program makes to the names in a folder reach them as the
// opens do: never through a link on the way; a link at the name itself is
// looked at, renamed or deleted as a link, and what it leads to stays.
TEST(FileLayer, ChangesInAFolderNeverPassALink) {
  TempDir dir, elsewhere;
  ASSERT_TRUE(MakeDirectory(dir.file("Real").c_str()));
  ASSERT_TRUE(WriteWholeFile(dir.file("Real/a.txt").c_str(), "a", 1));
  ASSERT_TRUE(WriteWholeFile(elsewhere.file("e.txt").c_str(), "e", 1));
  ASSERT_EQ(symlink(elsewhere.path().c_str(), dir.file("out").c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.file("e.txt").c_str(), dir.file("Real/link.txt").c_str()), 0);
  const char* folder = dir.path().c_str();
  struct {
    const char* name;
    PathKind kind;
  } kinds[] = {
      {"real\\A.TXT", PathKind::File},      {"REAL", PathKind::Folder},
      {"real/link.txt", PathKind::Other},   {"out", PathKind::Other},
      {"out/e.txt", PathKind::Refused},     {"real/link.txt/x", PathKind::Refused},
      {"missing/x.txt", PathKind::Missing}, {"real/missing.txt", PathKind::Missing},
      {"../x.txt", PathKind::Refused},      {"/etc/passwd", PathKind::Refused},
  };
  for (const auto& k : kinds) EXPECT_EQ(PathKindInFolder(folder, k.name), k.kind) << k.name;

  EXPECT_TRUE(FileRenameInFolder(folder, "real/a.txt", "Real\\b.txt", false));
  EXPECT_FALSE(FileRenameInFolder(folder, "real/b.txt", "out/b.txt", true));
  EXPECT_FALSE(FileRenameInFolder(folder, "out/e.txt", "real/e.txt", true));
  EXPECT_FALSE(FileRenameInFolder(folder, "real/b.txt", "REAL/LINK.TXT", false)) << "taken";
  EXPECT_TRUE(FileRenameInFolder(folder, "real/link.txt", "real/moved.txt", false));
  EXPECT_FALSE(FileDeleteInFolder(folder, "out/e.txt"));
  EXPECT_TRUE(FileDeleteInFolder(folder, "real/moved.txt"));
  EXPECT_FALSE(MakeDirectoryInFolder(folder, "out/new"));
  EXPECT_FALSE(MakeDirectoryInFolder(folder, "real/b.txt")) << "a file stands there";
  EXPECT_TRUE(MakeDirectoryInFolder(folder, "real/new"));
  EXPECT_TRUE(MakeDirectoryInFolder(folder, "real/NEW")) << "a folder stands there";
  EXPECT_FALSE(RemoveEmptyDirectoryInFolder(folder, "out"));
  EXPECT_FALSE(RemoveEmptyDirectoryInFolder(folder, "real")) << "not empty";
  EXPECT_TRUE(RemoveEmptyDirectoryInFolder(folder, "real/new"));

  std::string content;
  EXPECT_TRUE(ReadWholeFile(dir.file("Real/b.txt").c_str(), &content));
  EXPECT_EQ(content, "a");
  EXPECT_EQ(PathKindInFolder(folder, "real/new"), PathKind::Missing);
  std::vector<FolderEntry> left;
  ASSERT_TRUE(ListFolder(elsewhere.path().c_str(), &left));
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(ReadWholeFile(elsewhere.file("e.txt").c_str(), &content));
  EXPECT_EQ(content, "e");
}

// Names from game data are opened component by component inside the folder:
// a link at any depth stops them, a real subfolder in any case takes them.
TEST(FileLayer, NamesInAFolderNeverPassALink) {
  TempDir dir, elsewhere;
  ASSERT_TRUE(MakeDirectory(dir.file("Real").c_str()));
  ASSERT_TRUE(MakeDirectory(dir.file("Real/Inner").c_str()));
  ASSERT_EQ(symlink(elsewhere.path().c_str(), dir.file("Real/out").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("Real").c_str(), dir.file("inside").c_str()), 0);
  struct Case {
    const char* name;
    const char* made;  // the file made in the folder, or null for none
  } cases[] = {
      {"real\\inner\\a.bmp", "Real/Inner/a.bmp"},
      {"REAL//./b.bmp", "Real/b.bmp"},
      {"real/out/c.bmp", nullptr},
      {"inside/d.bmp", nullptr},
      {"real/../e.bmp", nullptr},
      {"/f.bmp", nullptr},
      {"missing/g.bmp", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileHandle f = FileCreateInFolder(dir.path().c_str(), c.name);
    EXPECT_EQ(f >= 0, c.made != nullptr);
    FileClose(f);
    if (c.made) {
      EXPECT_TRUE(FileExists(dir.file(c.made).c_str()));
    }
    f = FileOpenInFolder(dir.path().c_str(), c.name, OpenReadWrite);
    EXPECT_EQ(f >= 0, c.made != nullptr);
    FileClose(f);
  }
  std::vector<FolderEntry> left;
  ASSERT_TRUE(ListFolder(elsewhere.path().c_str(), &left));
  EXPECT_TRUE(left.empty());
}
