#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/text.h"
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
  // By the kernel's no-replace flag, and by a link and an unlink where the
  // kernel lacks it.
  for (bool linkRename : {false, true}) {
    SCOPED_TRACE(linkRename ? "link and unlink" : "renameat2");
    TempDir dir;
    FileUseLinkRename(linkRename);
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
    FileResetFaults();
  }
}

TEST(FileLayer, AReplacingRenameOverASecondLinkLeavesOneName) {
  // What a link-and-unlink rename cut short leaves: two names, one file.
  TempDir dir;
  ASSERT_TRUE(WriteWholeFile(dir.file("a").c_str(), "1", 1));
  ASSERT_EQ(0, link(dir.file("a").c_str(), dir.file("b").c_str()));
  EXPECT_TRUE(FileRename(dir.file("a").c_str(), dir.file("b").c_str(), true));
  EXPECT_FALSE(PathTaken(dir.file("a").c_str()));
  EXPECT_TRUE(FileExists(dir.file("b").c_str()));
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

TEST(FileLayer, LimitedWritesComeUpShort) {
  TempDir dir;
  FileHandle f = FileCreate(dir.file("x").c_str());
  ASSERT_GE(f, 0);
  FileLimitWrites(5);
  EXPECT_EQ(FileWrite(f, "abcdefgh", 8), 5);
  EXPECT_EQ(WriteFileBytes(f, "ij", 2), 0);
  FileLimitWrites(-1);
  EXPECT_EQ(WriteFileBytes(f, "kl", 2), 2);
  EXPECT_EQ(FileSize(f), 7);
  FileClose(f);
  EXPECT_GT(FreeDiskSpace(dir.path().c_str()), 0u);
  // Every free block, also those kept back for the superuser.
  EXPECT_GE(FreeDiskSpaceTotal(dir.path().c_str()), FreeDiskSpace(dir.path().c_str()));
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
    std::string made = dir.file(soft + "/" + show + name.substr(name.size() - 4));
    EXPECT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_EQ(ResolvePath(dir.file(name).c_str()), made);
    EXPECT_TRUE(FileExists(dir.file(name).c_str()));
  }
  FileHandle f = FileCreateNoFollow(dir.file(show + ".bin").c_str());
  EXPECT_GE(f, 0);
  FileClose(f);
  EXPECT_EQ(stat(dir.file(show + ".bin").c_str(), &st), 0);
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
