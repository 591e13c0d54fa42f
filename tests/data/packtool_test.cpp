/*
 * Builds the scenario and archive packs from a manifest, both through the library call and through
 * the packtool program, and loads every entry back through the game's loader. The manifest lists
 * scn entries, arch entries with their groups, group offsets and the index offset. Each entry may
 * name how it is stored. CheckPacks holds the checks both routes share, and the error cases check
 * that each failure names its manifest line.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/data/pack_fixture.h"
#include "tests/support/run.h"
#include "tools/lzpack.h"

namespace {

class PacktoolTest : public PackTest {
 protected:
  void SetUp() override {
    PackTest::SetUp();
    big.assign(3000, 0);
    for (size_t i = 0; i < big.size(); i++)
      big[i] = static_cast<uint8_t>("opcode "[i % 7] + i / 500);
    Put("header.bin", std::vector<uint8_t>(40, 1));
    Put("ranges.bin", {0, 0, 0, 0, 0, 0, 0, 0});
    Put("system.scr", big);
    Put("first.scr", Bytes("first scenario"));
    Put("extra.txt", Bytes("extra extra extra extra"));
    Put("pic0.bin", Bytes("picture zero"));
    Put("pic1.bin", big);
    Put("sound.bin", Bytes("sound sound sound"));
  }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteBytesToFile(Path(name), bytes));
  }
  void CheckPacks() {
    EXPECT_EQ(Load(0, 0), std::vector<uint8_t>(40, 1));
    EXPECT_EQ(Load(0, 1), std::vector<uint8_t>(8, 0));
    for (int e : {2, 3}) {
      // lz entries come back still packed and are unpacked here. The zlib entry at 4 comes back as
      // plain text.
      std::vector<uint8_t> packed = Load(0, e), script;
      ASSERT_TRUE(LzUnpack(packed.data(), packed.size(), &script));
      EXPECT_EQ(script, e == 2 ? big : Bytes("first scenario"));
    }
    EXPECT_EQ(Load(0, 4), Bytes("extra extra extra extra"));
    // No entry 6 was listed, so it loads as missing.
    EXPECT_TRUE(Missing(0, 6));
    // The offset must match the manifest's index line, 4096.
    ASSERT_EQ(LoadArchiveIndex(4096), 1);
    ASSERT_EQ(g_packs.archiveEntryCount, 3);
    // The build report lists sound.bin as archive entry 0, and its offset is the start of group 1,
    // 8192.
    EXPECT_EQ(Load(1, 0), Bytes("sound sound sound"));
    EXPECT_EQ(Load(1, 1), Bytes("picture zero"));
    EXPECT_EQ(Load(1, 2), big);
    EXPECT_EQ(g_packs.archiveIndex[0].offset, 8192);
    EXPECT_TRUE(HeadlessBoxes().empty());
  }
  // Blank lines and # comments, whole-line or trailing, are allowed in the manifest.
  const char* kManifest =
      "# a small game\n"
      "scn 0 header.bin\n"
      "scn 1 ranges.bin stored\n"
      "scn 2 system.scr lz\n"
      "scn 3 first.scr lz\n"
      "scn 4 extra.txt zlib\n"
      "\n"
      "arch 0 pic0.bin\n"
      "arch 0 pic1.bin zlib   # packed\n"
      "arch 1 sound.bin\n"
      "group 1 8192\n"
      "index 4096\n";
  std::vector<uint8_t> big;
};

TEST_F(PacktoolTest, BuildsBothPacksThatReadBack) {
  std::string report, error;
  ASSERT_TRUE(BuildPacksFromManifest(kManifest, dir.path(), dir.path(), &report, &error)) << error;
  EXPECT_NE(report.find("arch entry 0: group 1 #0 sound.bin"), std::string::npos) << report;
  EXPECT_NE(report.find("index at 4096"), std::string::npos) << report;
  CheckPacks();
}

TEST_F(PacktoolTest, ManifestErrorsNameTheirLine) {
  struct Case {
    const char* manifest;
    const char* error;
  };
  const Case cases[] = {
      {"scn 0 nothere.bin\n", "manifest line 1: cannot read nothere.bin"},
      {"\narch 64 pic0.bin\n", "manifest line 2: bad group number"},
      {"scn 0 pic0.bin bzip\n", "manifest line 1: unknown storage 'bzip'"},
      {"arch 0 pic0.bin lz\n", "manifest line 1: unknown storage 'lz'"},
      {"index -4\n", "manifest line 1: bad index offset"},
      {"picture 0 pic0.bin\n", "manifest line 1: cannot read 'picture 0 pic0.bin'"},
      {"# nothing\n", "the manifest names no entries"},
      {"arch 0 pic0.bin\narch 1 sound.bin\ngroup 0 0\ngroup 1 4\n",
       "group 1 overlaps another group or the index"},
  };
  for (const Case& c : cases) {
    std::string report, error;
    EXPECT_FALSE(BuildPacksFromManifest(c.manifest, dir.path(), dir.path(), &report, &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(PacktoolTest, CommandLineProgram) {
  std::string exe = std::string(VANTOR_BINARY_DIR) + "/packtool";
  // The program is tested only when the build produced it.
  if (!FileExists(exe.c_str())) GTEST_SKIP() << "packtool not built";
  ASSERT_TRUE(WriteWholeFile(Path("game.manifest").c_str(), kManifest, strlen(kManifest)));
  std::string out;
  ASSERT_EQ(RunIn(dir.path(), ShellQuote(exe) + " build game.manifest", &out), 0) << out;
  CheckPacks();
  EXPECT_EQ(RunIn(dir.path(), ShellQuote(exe) + " --help", &out), 0);
  EXPECT_NE(out.find("arch GROUP FILE"), std::string::npos);
  // Packs pic1.bin and unpacks it again. cmp exits nonzero if the bytes differ.
  ASSERT_EQ(RunIn(dir.path(),
                  ShellQuote(exe) + " lz pic1.bin p.lz && " + ShellQuote(exe) +
                      " unlz p.lz p.out && cmp pic1.bin p.out",
                  &out),
            0)
      << out;
  // A manifest that does not exist must give a nonzero exit.
  EXPECT_NE(RunIn(dir.path(), ShellQuote(exe) + " build missing.manifest", &out), 0);
}

}  // namespace
