// The install settings file: lookups, integers and writes on the file's
// bytes, and the file itself (found in the Windows folder whatever its case,
// written whole through a temporary file).
#include "updater/install_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"

namespace {

// One lookup case: the settings text, the section and key asked for, whether ProfileFind should
// report them found, and the value expected when it does.
struct FindCase {
  const char* what;
  std::string text;
  const char* section;
  const char* key;
  bool found;
  std::string value;
};

// Each case reads raw text with no file. Together they pin the rules: names match whatever the
// case of their ASCII letters, only the first section of a name is searched, the first key in it
// wins, blanks around names and values are trimmed, and one matching pair of outer quotes is
// stripped. A Shift-JIS trail byte of 0x5C, 0x5D or a letter is never read as a backslash, a ']'
// or a letter of another case.
TEST(InstallSettings, LookupRules) {
  const FindCase cases[] = {
      {"plain", "[Game]\nInstDIR=C:\\Games\\x\n", "Game", "InstDIR", true, "C:\\Games\\x"},
      {"names without case", "[gAmE]\ninstdir=a\n", "GAME", "INSTDIR", true, "a"},
      {"first section wins", "[G]\nk=1\n[g]\nk=2\n", "G", "k", true, "1"},
      {"only the first section", "[G]\na=1\n[G]\nk=2\n", "G", "k", false, ""},
      {"first key wins", "[G]\nk=1\nK=2\n", "G", "k", true, "1"},
      {"blanks trimmed", "  [ G ]  \n\t k  =  v w \t\n", "G", "k", true, "v w"},
      {"double quotes", "[G]\nk= \"a b\" \n", "G", "k", true, "a b"},
      {"single quotes", "[G]\nk='x'\n", "G", "k", true, "x"},
      {"one pair only", "[G]\nk=\"\"q\"\"\n", "G", "k", true, "\"q\""},
      {"unmatched quotes stay", "[G]\nk=\"a'\n", "G", "k", true, "\"a'"},
      {"a lone quote stays", "[G]\nk=\"\n", "G", "k", true, "\""},
      {"no inline comments", "[G]\nk=1 ; note\n", "G", "k", true, "1 ; note"},
      {"CRLF", "[G]\r\nk=v\r\n", "G", "k", true, "v"},
      {"no final line break", "[G]\nk=v", "G", "k", true, "v"},
      {"empty value", "[G]\nk=\n", "G", "k", true, ""},
      {"keys before any section", "k=1\n[G]\nk=2\n", "G", "k", true, "2"},
      {"a line without '='", "[G]\nk\nk=3\n", "G", "k", true, "3"},
      {"a '[' line without ']'", "[G]\n[H\nk=4\n", "G", "k", true, "4"},
      {"the last ']' closes", "[a]b]\nk=5\n", "a]b", "k", true, "5"},
      {"missing section", "[H]\nk=1\n", "G", "k", false, ""},
      {"missing key", "[G]\nj=1\n", "G", "k", false, ""},
      {"Shift-JIS bytes pass", "[G]\nk=\x83\x5C\x95\x5C\n", "G", "k", true, "\x83\x5C\x95\x5C"},
      // ゾ ends in 0x5D, which is not the section's ']'.
      {"a second byte 0x5D", "[\x83\x5D]\nk=6\n", "\x83\x5D", "k", true, "6"},
      // ア (83 41) and チ (83 61) differ only in what would be a letter's case.
      {"second bytes keep their case", "[G]\n\x83\x41=1\n", "G", "\x83\x61", false, ""},
      {"two-byte names match", "[G]\n\x83\x41=1\n", "G", "\x83\x41", true, "1"},
  };
  for (const FindCase& c : cases) {
    // The value is compared only on a hit. Starting from "unset" shows that a hit always
    // overwrites it, even with an empty value. What a miss leaves in it is not checked.
    std::string value = "unset";
    EXPECT_EQ(c.found, ProfileFind(c.text, c.section, c.key, &value)) << c.what;
    if (c.found) {
      EXPECT_EQ(c.value, value) << c.what;
    }
  }
}

// ProfileParseInt is called with a default of 7. Only the empty string gives 7; "abc" and "-" give
// 0. Leading digits are read and the rest is ignored, a leading zero is not octal ("0101" gives
// 101), and out-of-range values clamp to INT_MAX or INT_MIN.
TEST(InstallSettings, Integers) {
  const struct {
    const char* value;
    int want;
  } cases[] = {
      {"", 7},
      {"12", 12},
      {"+7", 7},
      {"-5", -5},
      {"12abc", 12},
      {"abc", 0},
      {"-", 0},
      {"0101", 101},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, ProfileParseInt(c.value, 7)) << c.value;
}

// One write case: the whole text before, the section, key and value written, and the whole text
// expected after.
struct SetCase {
  const char* what;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

// Every successful write is read back through ProfileFind, so each case also proves the new value
// is found. In place, the key's spelling and the blanks before '=' stay, but trailing blanks go:
// "Verson = 100 " becomes "Verson = 101". A new key goes after the section's last non-blank line,
// comments included, and uses the file's own line ending. A file without a final line break gains
// none at its end.
TEST(InstallSettings, WritesChangeOnlyTheirLine) {
  const SetCase cases[] = {
      {"in place", "[A]\nx=1\n[G]\nVerson = 100 \nz=2\n", "G", "Verson", "101",
       "[A]\nx=1\n[G]\nVerson = 101\nz=2\n"},
      {"in place, CRLF", "[G]\r\nVerson=100\r\nz=2", "G", "Verson", "101",
       "[G]\r\nVerson=101\r\nz=2"},
      {"the key's spelling stays", "[g]\nverson=1\n", "G", "Verson", "101", "[g]\nverson=101\n"},
      {"the first of two", "[G]\nk=1\nk=2\n", "G", "k", "3", "[G]\nk=3\nk=2\n"},
      {"added after the section's last line", "[G]\nInstDIR=x\n; note\n\n[H]\na=1\n", "G", "Verson",
       "101", "[G]\nInstDIR=x\n; note\nVerson=101\n\n[H]\na=1\n"},
      {"added, CRLF", "[G]\r\na=1\r\n\r\n[H]\r\n", "G", "Verson", "101",
       "[G]\r\na=1\r\nVerson=101\r\n\r\n[H]\r\n"},
      {"added to an empty section", "[G]\n[H]\n", "G", "k", "v", "[G]\nk=v\n[H]\n"},
      {"added at a file's open end", "[G]\na=1", "G", "k", "v", "[G]\na=1\nk=v"},
      {"added to the first section", "[G]\na=1\n[G]\nk=5\n", "G", "k", "6",
       "[G]\na=1\nk=6\n[G]\nk=5\n"},
      {"a new section", "[H]\na=1\n", "G", "k", "v", "[H]\na=1\n[G]\nk=v\n"},
      {"a new section, CRLF", "[H]\r\na=1\r\n", "G", "k", "v", "[H]\r\na=1\r\n[G]\r\nk=v\r\n"},
      {"a new section at an open end", "[H]\na=1", "G", "k", "v", "[H]\na=1\n[G]\nk=v"},
      {"an empty file", "", "G", "k", "v", "[G]\nk=v\n"},
      {"Shift-JIS value", "[G]\nk=1\n", "G", "k", "\x83\x5C", "[G]\nk=\x83\x5C\n"},
  };
  for (const SetCase& c : cases) {
    std::string text = c.before;
    // ASSERT, not EXPECT: a refused write would make the checks after it meaningless.
    ASSERT_TRUE(ProfileSet(&text, c.section, c.key, c.value)) << c.what;
    EXPECT_EQ(c.after, text) << c.what;
    std::string value;
    EXPECT_TRUE(ProfileFind(text, c.section, c.key, &value)) << c.what;
    EXPECT_EQ(c.value, value) << c.what;
  }
}

// Every refusal must leave the text byte for byte as it was. Refused are an '=' in a key, a line
// break in a value or section, an empty section or key, blanks at either end of a name, and a key
// starting with '['.
TEST(InstallSettings, WhatCannotBeStoredIsRefused) {
  const struct {
    const char *section, *key, *value;
  } cases[] = {
      {"G", "a=b", "1"}, {"G", "k", "x\ny"}, {"G", "k", "x\ry"}, {"", "k", "1"},    {"G", "", "1"},
      {"G", " k", "1"},  {"G ", "k", "1"},   {"G", "[k", "1"},   {"G\n", "k", "1"},
  };
  for (const auto& c : cases) {
    std::string text = "[G]\nk=0\n";
    EXPECT_FALSE(ProfileSet(&text, c.section, c.key, c.value)) << c.section << "/" << c.key;
    EXPECT_EQ("[G]\nk=0\n", text);
  }
}

// The fixture points VANTOR_WINDOWS_DIR at a fresh temporary folder for each test. TearDown
// restores the earlier value, or its absence, so later tests see the environment unchanged.
class InstallSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("VANTOR_WINDOWS_DIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("VANTOR_WINDOWS_DIR", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    if (had_)
      setenv("VANTOR_WINDOWS_DIR", old_.c_str(), 1);
    else
      unsetenv("VANTOR_WINDOWS_DIR");
  }
  void Put(const std::string& name, const std::string& text) {
    ASSERT_TRUE(WriteWholeFile(dir_.file(name).c_str(), text.data(), text.size()));
  }
  // The folder's names, so a test can check that a write left no temporary file beside the
  // settings file.
  std::vector<std::string> Names() {
    std::vector<FolderEntry> entries;
    ListFolder(dir_.path().c_str(), &entries);
    std::vector<std::string> names;
    for (const FolderEntry& e : entries) names.push_back(e.name);
    return names;
  }

  TempDir dir_;
  bool had_ = false;
  std::string old_;
};

// The file is written as "VANTORINSTALL.INI" and still found. DiskPath gives the spelling that is
// on disk. ProfileGetInt falls back to its default for an empty value, a missing key and a missing
// file alike.
TEST_F(InstallSettingsFile, FoundInTheWindowsFolderWhateverItsCase) {
  Put("VANTORINSTALL.INI", "[GAME]\r\nInstDIR=/games/x\r\nVerson=100\r\nVoice=\r\n");
  std::string path = WindowsFolderFile(kInstallSettingsName);
  EXPECT_EQ(dir_.file("VANTORINSTALL.INI"), DiskPath(path.c_str()));
  EXPECT_EQ("/games/x", ProfileGetString(path, "game", "instdir", "none"));
  EXPECT_EQ("none", ProfileGetString(path, "game", "missing", "none"));
  EXPECT_EQ(100, ProfileGetInt(path, "GAME", "Verson", 0));
  EXPECT_EQ(9, ProfileGetInt(path, "GAME", "Voice", 9)) << "empty gives the default";
  EXPECT_EQ(9, ProfileGetInt(path, "GAME", "VoiceCD", 9)) << "missing gives the default";
  EXPECT_EQ(9, ProfileGetInt(dir_.file("absent.ini"), "GAME", "Verson", 9));
}

// The folder the player names is his, in the case he gives: "Cfg" beside
// "cfg" is another folder, each read and written as named, and a name that
// only another case of stands is no settings folder at all (the file's own
// name is the program's, and found in any case).
TEST_F(InstallSettingsFile, TheSettingsFolderIsTakenInTheCaseItIsNamed) {
  // Made by their exact names: the test's own paths are looked up as the
  // game's names are.
  for (const char* folder : {"cfg", "Cfg"}) ASSERT_EQ(0, mkdir(dir_.file(folder).c_str(), 0755));
  // The two files' own names also differ in case, and both are found. Only the folder's case
  // matters: "CFG", where only "cfg" and "Cfg" stand, finds no file and gives the default 0.
  ASSERT_TRUE(WriteFileNamedAsIs(dir_.file("cfg/VantorInstall.ini"), "[GAME]\r\nVerson=1\r\n"));
  ASSERT_TRUE(WriteFileNamedAsIs(dir_.file("Cfg/vantorinstall.ini"), "[GAME]\r\nVerson=2\r\n"));
  const struct {
    const char* folder;
    int version;
  } cases[] = {{"cfg", 1}, {"Cfg", 2}, {"CFG", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // This overrides the fixture's value within the test. TearDown still restores the value from
    // before SetUp.
    setenv("VANTOR_WINDOWS_DIR", dir_.file(c.folder).c_str(), 1);
    EXPECT_EQ(c.version,
              ProfileGetInt(WindowsFolderFile(kInstallSettingsName), "GAME", "Verson", 0));
  }
  setenv("VANTOR_WINDOWS_DIR", dir_.file("Cfg").c_str(), 1);
  // The write must land in the file under "Cfg" alone. The checks below show that the one under
  // "cfg" keeps its old bytes.
  ASSERT_TRUE(ProfileWriteString(WindowsFolderFile(kInstallSettingsName), "GAME", "Verson", "3"));
  EXPECT_EQ("[GAME]\r\nVerson=3\r\n", ReadFileText(dir_.file("Cfg/vantorinstall.ini")));
  EXPECT_EQ("[GAME]\r\nVerson=1\r\n", ReadFileText(dir_.file("cfg/VantorInstall.ini")));
}

// Two writes in a row: one replaces a value in place, the other adds a key. The comment line, the
// other section's own "Verson", the quotes and the blanks around '=' all survive. VoiceCD lands
// after "Voice=1", the section's last line. A single name left in the folder shows that no
// temporary file remains.
TEST_F(InstallSettingsFile, AWriteKeepsEveryOtherByteAndLeavesNoTemporaryFile) {
  const std::string before =
      "; made by the installer\r\n[OTHER]\r\nVerson=5\r\n\r\n[GAME]\r\nInstDIR=\"C:\\x\"\r\n"
      "Verson = 100\r\nVoice=1\r\n";
  Put("vantorinstall.ini", before);
  std::string path = WindowsFolderFile(kInstallSettingsName);
  ASSERT_TRUE(ProfileWriteString(path, "GAME", "Verson", "101"));
  ASSERT_TRUE(ProfileWriteString(path, "GAME", "VoiceCD", "0"));
  std::string after;
  ASSERT_TRUE(ReadWholeFile(dir_.file("vantorinstall.ini").c_str(), &after));
  EXPECT_EQ(
      "; made by the installer\r\n[OTHER]\r\nVerson=5\r\n\r\n[GAME]\r\nInstDIR=\"C:\\x\"\r\n"
      "Verson = 101\r\nVoice=1\r\nVoiceCD=0\r\n",
      after);
  EXPECT_EQ(std::vector<std::string>{"vantorinstall.ini"}, Names());
}

// A missing file is made with "\n" line ends, since there is no existing ending to copy. A write
// into a missing folder fails, and a refused key leaves the made file exactly as it was.
TEST_F(InstallSettingsFile, AMissingFileIsMadeAndAnUnwritableOneLeftAlone) {
  std::string path = WindowsFolderFile(kInstallSettingsName);
  ASSERT_TRUE(ProfileWriteString(path, "GAME", "Verson", "101"));
  EXPECT_EQ("[GAME]\nVerson=101\n", ReadFileText(dir_.file(kInstallSettingsName)));
  EXPECT_FALSE(ProfileWriteString(dir_.file("no/such/folder.ini"), "GAME", "Verson", "1"));
  EXPECT_FALSE(ProfileWriteString(path, "GAME", "Ver=son", "1"));
  EXPECT_EQ("[GAME]\nVerson=101\n", ReadFileText(dir_.file(kInstallSettingsName)));
  EXPECT_EQ(std::vector<std::string>{kInstallSettingsName}, Names());
}

// Order of lookup: a non-empty VANTOR_WINDOWS_DIR wins. Otherwise an absolute XDG_CONFIG_HOME
// gives its "vantor" subfolder. An empty or relative XDG_CONFIG_HOME, like a missing one, falls
// back to HOME's ".config/vantor".
TEST(InstallSettings, TheWindowsFolder) {
  struct Env {
    const char *windows, *xdg, *home;
    const char* want;
  } cases[] = {
      {"/w", "/x", "/h", "/w"},
      {nullptr, "/x", "/h", "/x/vantor"},
      {"", "/x", "/h", "/x/vantor"},
      {nullptr, "", "/h", "/h/.config/vantor"},
      {nullptr, "relative", "/h", "/h/.config/vantor"},
      {nullptr, nullptr, "/h", "/h/.config/vantor"},
  };
  const char* names[] = {"VANTOR_WINDOWS_DIR", "XDG_CONFIG_HOME", "HOME"};
  // The three variables are saved here and restored after every case. The cases use EXPECT only,
  // so the restore is always reached.
  std::string saved[3];
  bool had[3];
  for (int i = 0; i < 3; i++) {
    const char* v = getenv(names[i]);
    had[i] = v != nullptr;
    if (v) saved[i] = v;
  }
  for (const Env& e : cases) {
    const char* values[] = {e.windows, e.xdg, e.home};
    for (int i = 0; i < 3; i++) {
      if (values[i])
        setenv(names[i], values[i], 1);
      else
        unsetenv(names[i]);
    }
    // The expected folder is passed through PlayerPath before it is compared with WindowsFolder's
    // result.
    EXPECT_EQ(PlayerPath(e.want), WindowsFolder());
  }
  for (int i = 0; i < 3; i++) {
    if (had[i])
      setenv(names[i], saved[i].c_str(), 1);
    else
      unsetenv(names[i]);
  }
}

}  // namespace
