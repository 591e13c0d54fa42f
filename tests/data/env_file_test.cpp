// The settings file: its header, the masked variable block with its check
// byte, and how damaged files are met.
#include "data/env_file.h"

#include <unistd.h>

#include <cstring>

#include "data/bytes.h"
#include "platform/text.h"
#include "tests/data/pack_fixture.h"

namespace {

// The mask and check written out again from the format's description, so a
// slip in the engine's helpers cannot hide in both.
std::vector<uint8_t> MaskedBlockWithCheck(const std::vector<uint8_t>& plain) {
  std::vector<uint8_t> out;
  unsigned sum = 0;
  for (size_t i = 0; i < plain.size(); i++) {
    unsigned mask = (i & 1) ? i : i * 106;
    out.push_back(static_cast<uint8_t>(plain[i] ^ (mask & 0xff)));
    sum += plain[i];
  }
  out.push_back(static_cast<uint8_t>((sum & 0xff) ^ 0x69));
  return out;
}

class EnvFileTest : public PackTest {
 public:
  // 512 flag bits (32 kept bytes) and 8 globals, globals 2-4 and 6 kept.
  void SetUp() override {
    PackTest::SetUp();
    ranges = {{2, 3}, {6, 1}};
    Use(512, 8, 4);
  }
  void Use(int flagBits, int globalCount, int total) {
    flags.assign(size_t(flagBits / 8), 0);
    globals.assign(size_t(globalCount), 0);
    vars = EnvVariables{flags.data(),  int32_t(flags.size()),  globals.data(), globalCount,
                        ranges.data(), int32_t(ranges.size()), total};
  }
  EnvHeader Settings() {
    EnvHeader h{};
    strcpy(h.fontFace, "face");
    strcpy(h.saveFileName, "mine.sav");
    h.masterVolume = -100;
    h.musicVolume = -200;
    h.voiceVolume = -300;
    h.effectVolume = -400;
    h.envWritten = 1;
    h.fullScreen = 0;
    h.voiceOn = 1;
    h.musicOn = 0;
    h.soundEffectsOn = 1;
    h.graphicEffects = 2;
    h.scenarioSkip = 1;
    h.musicSource = 3;
    h.textDisplay = 1;
    h.mouseFollow = 1;
    h.autoModeSpeed = 7;
    return h;
  }
  std::vector<uint8_t> File() { return ReadFile(kEnvFileName); }
  std::vector<uint8_t> Block() {
    std::vector<uint8_t> f = File();
    return std::vector<uint8_t>(f.begin() + kEnvHeaderSize, f.end());
  }
  // A file of settings and a block made by the test's own helper.
  void WriteWithBlock(const std::vector<uint8_t>& plain) {
    std::vector<uint8_t> bytes;
    ByteWriter out(&bytes);
    WriteRecord(out, Settings());
    std::vector<uint8_t> masked = MaskedBlockWithCheck(plain);
    bytes.insert(bytes.end(), masked.begin(), masked.end());
    WriteFile(kEnvFileName, bytes);
  }

  std::vector<PersistentRange> ranges;
  std::vector<uint8_t> flags;
  std::vector<int32_t> globals;
  EnvVariables vars;
};

TEST_F(EnvFileTest, ANewFileHoldsTheDefaultsAndAZeroBlock) {
  EnvHeader settings = Settings();
  ASSERT_EQ(InitEnvFile(&settings, vars), kEnvCreated);
  EXPECT_EQ(settings.fullScreen, 1);
  EXPECT_STREQ(settings.fontFace, "face") << "memory keeps its values but the screen mode";
  std::vector<uint8_t> f = File();
  ASSERT_EQ(f.size(), size_t(kEnvHeaderSize) + 32 + 16 + 1);
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + kEnvHeaderSize, f.end()),
            MaskedBlockWithCheck(std::vector<uint8_t>(48, 0)));
  EXPECT_EQ(f.back(), 0x69);
  ByteReader in(f.data(), f.size());
  EnvHeader h;
  ASSERT_TRUE(ReadRecord(in, &h));
  EXPECT_EQ(std::string(h.fontFace), Utf8ToCp932("ＭＳゴシック"));
  EXPECT_STREQ(h.saveFileName, "save.sav");
  EXPECT_EQ(h.masterVolume, 0);
  EXPECT_EQ(h.effectVolume, 0);
  EXPECT_EQ(h.envWritten, 0);
  EXPECT_EQ(h.fullScreen, 1);
  EXPECT_EQ(h.musicSource, 3) << "other words as they are";
  EXPECT_EQ(h.autoModeSpeed, 7);
  for (int i = 144; i < 152; i++) EXPECT_EQ(f[size_t(i)], 0) << "reserved byte " << i;
  // Reading the new block sets every kept global to 0 and leaves the flags.
  globals.assign(8, 5);
  flags[40] = 0x81;
  EXPECT_EQ(ReadEnvFile(vars), 1);
  EXPECT_EQ(globals, (std::vector<int32_t>{5, 5, 0, 0, 0, 5, 0, 5}));
  EXPECT_EQ(flags[40], 0x81);
}

TEST_F(EnvFileTest, HeaderFieldsRoundTripAndTheBlockFollowsTheRanges) {
  EnvHeader settings = Settings();
  ASSERT_EQ(InitEnvFile(&settings, vars), kEnvCreated);
  for (int i = 0; i < 8; i++) globals[size_t(i)] = 100 + i;
  flags[0] = 0xff;  // below flag 256: not kept
  flags[33] = 0x24;
  ASSERT_TRUE(WriteEnvFile(Settings(), vars));
  std::vector<uint8_t> plain(48, 0);
  plain[1] = 0x24;
  for (int k = 0; k < 4; k++)
    StoreLe32(&plain[32 + 4 * size_t(k)], uint32_t(100 + (k < 3 ? 2 + k : 6)));
  EXPECT_EQ(Block(), MaskedBlockWithCheck(plain));
  EnvHeader loaded{};
  ASSERT_EQ(InitEnvFile(&loaded, vars), kEnvLoaded);
  EnvHeader expected = Settings();
  EXPECT_EQ(memcmp(&loaded, &expected, sizeof loaded), 0);
  // Into a fresh store.
  Use(512, 8, 4);
  ASSERT_EQ(ReadEnvFile(vars), 1);
  EXPECT_EQ(globals, (std::vector<int32_t>{0, 0, 102, 103, 104, 0, 106, 0}));
  EXPECT_EQ(flags[33], 0x24);
  EXPECT_EQ(flags[0], 0);
}

TEST_F(EnvFileTest, PersistentFlagsOnlyAccumulate) {
  EnvHeader settings = Settings();
  ASSERT_EQ(InitEnvFile(&settings, vars), kEnvCreated);
  flags[32] = 0x01;
  ASSERT_TRUE(WriteEnvFile(settings, vars));
  flags[32] = 0x02;  // the script cleared flag 256 and set 257
  ASSERT_TRUE(WriteEnvFile(settings, vars));
  Use(512, 8, 4);
  ASSERT_EQ(ReadEnvFile(vars), 1);
  EXPECT_EQ(flags[32], 0x03);
  // A damaged check byte keeps ReadEnvFile out, but not the flags a write
  // carries on.
  std::vector<uint8_t> f = File();
  f.back() ^= 1;
  WriteFile(kEnvFileName, f);
  Use(512, 8, 4);
  EXPECT_EQ(ReadEnvFile(vars), 0);
  EXPECT_EQ(flags[32], 0);
  ASSERT_TRUE(WriteEnvFile(settings, vars));
  ASSERT_EQ(ReadEnvFile(vars), 1);
  EXPECT_EQ(flags[32], 0x03);
}

TEST_F(EnvFileTest, FlagCountsUpTo256KeepNoFlagBytes) {
  for (int bits : {256, 64, 0}) {
    SCOPED_TRACE(bits);
    FileDelete(Path(kEnvFileName).c_str());
    Use(bits, 8, 4);
    EnvHeader settings = Settings();
    ASSERT_EQ(InitEnvFile(&settings, vars), kEnvCreated);
    globals[2] = -7;
    ASSERT_TRUE(WriteEnvFile(settings, vars));
    EXPECT_EQ(File().size(), size_t(kEnvHeaderSize) + 16 + 1);
    Use(bits, 8, 4);
    ASSERT_EQ(ReadEnvFile(vars), 1);
    EXPECT_EQ(globals[2], -7);
  }
}

TEST_F(EnvFileTest, ABlockOfOtherCountsIsIgnoredWhileItsHeaderLoads) {
  EnvHeader settings = Settings();
  ASSERT_EQ(InitEnvFile(&settings, vars), kEnvCreated);
  globals[2] = 9;
  flags[32] = 1;
  ASSERT_TRUE(WriteEnvFile(Settings(), vars));
  struct Case {
    int flagBits, total;
  } cases[] = {{1024, 4}, {512, 5}, {512, 3}, {256, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flagBits * 100 + c.total);
    Use(c.flagBits, 8, c.total);
    EXPECT_EQ(ReadEnvFile(vars), 0);
    EXPECT_EQ(globals[2], 0);
    EnvHeader loaded{};
    EXPECT_EQ(InitEnvFile(&loaded, vars), kEnvLoaded);
    EXPECT_EQ(loaded.autoModeSpeed, 7);
  }
}

TEST_F(EnvFileTest, RangesAreHeldToTheBlockAndTheGlobals) {
  // Ranges reaching past the globals or beyond the total: the block keeps
  // its total of slots and nothing outside the store is touched.
  ranges = {{-1, 2}, {7, 3}, {0, 10}};
  Use(256, 8, 4);
  std::vector<uint8_t> plain(16, 0);
  StoreLe32(&plain[0], 11);   // global -1: not a global
  StoreLe32(&plain[4], 22);   // global 0
  StoreLe32(&plain[8], 33);   // global 7
  StoreLe32(&plain[12], 44);  // global 8: not a global
  WriteWithBlock(plain);
  ASSERT_EQ(ReadEnvFile(vars), 1);
  EXPECT_EQ(globals, (std::vector<int32_t>{22, 0, 0, 0, 0, 0, 0, 33}));
  globals[0] = 5;
  ASSERT_TRUE(WriteEnvFile(Settings(), vars));
  plain[4] = 5;
  memset(&plain[0], 0, 4);
  memset(&plain[12], 0, 4);
  EXPECT_EQ(Block(), MaskedBlockWithCheck(plain));
}

TEST_F(EnvFileTest, DamagedHeadersAreMetSafely) {
  // A file shorter than the header: settings kept, nothing made anew.
  WriteFile(kEnvFileName, std::vector<uint8_t>(195, 'x'));
  EnvHeader settings = Settings();
  EXPECT_EQ(InitEnvFile(&settings, vars), kEnvHeaderIgnored);
  EXPECT_STREQ(settings.saveFileName, "mine.sav");
  EXPECT_EQ(File().size(), 195u);
  EXPECT_EQ(ReadEnvFile(vars), 0);
  // Strings without their terminator end within their fields. A save name
  // that is no plain "*.sav" name (it could name the game's own files)
  // becomes "save.sav"; Shift-JIS names whose trail byte is '\\' stay.
  const std::string longest = std::string(59, 'A') + ".sav";
  const std::string hyoji = Utf8ToCp932("表示.sav");
  ASSERT_EQ(hyoji[1], '\\');
  struct Case {
    std::string name;
    const char* expected;  // null: kept
  } cases[] = {{"", "save.sav"},
               {"a/b.sav", "save.sav"},
               {"..\\up.sav", "save.sav"},
               {"..", "save.sav"},
               {"/abs.sav", "save.sav"},
               {"scnpac.dat", "save.sav"},
               {"env.dat", "save.sav"},
               {".vantor.lock", "save.sav"},
               {"save.sav.damaged", "save.sav"},
               // The mark of the system's names, which no game name holds:
               // every save under it would be refused.
               {std::string(1, kSystemNameMark) + "x.sav", "save.sav"},
               {"x" + std::string(1, kSystemNameMark) + ".sav", nullptr},
               {"sav", "save.sav"},
               {std::string(64, 'A'), "save.sav"},  // no terminator: cut to 63
               {std::string(60, 'A') + ".sav", "save.sav"},
               {"game1.sav", nullptr},
               {"GAME2.SAV", nullptr},
               {".sav", nullptr},
               {longest, nullptr},
               {hyoji, nullptr},
               {Utf8ToCp932("表.sav"), nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes(kEnvHeaderSize, 'A');
    memset(&bytes[64], 0, 64);
    memcpy(&bytes[64], c.name.data(), c.name.size());
    WriteFile(kEnvFileName, bytes);
    EnvHeader h{};
    ASSERT_EQ(InitEnvFile(&h, vars), kEnvLoaded);
    EXPECT_EQ(strlen(h.fontFace), 63u);
    EXPECT_EQ(std::string(h.saveFileName), c.expected ? c.expected : c.name);
  }
  SetSaveFileName("ScnPac.Dat");
  EXPECT_STREQ(g_envFile.saveFileName, "save.sav");
  SetSaveFileName(hyoji.c_str());
  EXPECT_EQ(std::string(g_envFile.saveFileName), hyoji);
}

TEST_F(EnvFileTest, ASaveNameMayEndACharacterInTheByteOfABackslash) {
  // "表示.sav": "表" is 95 5C, and no separator; a backslash of its own after
  // it is one.
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {{"\x95\x5C\x8E\xA6.sav", "\x95\x5C\x8E\xA6.sav"}, {"\x95\x5C\\x.sav", "save.sav"}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(kEnvHeaderSize, 'A');
    memset(&bytes[64], 0, 64);
    memcpy(&bytes[64], c.name, strlen(c.name));
    WriteFile(kEnvFileName, bytes);
    EnvHeader h{};
    ASSERT_EQ(InitEnvFile(&h, vars), kEnvLoaded);
    EXPECT_STREQ(h.saveFileName, c.expected);
  }
}

TEST_F(EnvFileTest, WritesNeedTheFileAndReplaceItWhole) {
  // No file: nothing is written, nothing read.
  EXPECT_FALSE(WriteEnvFile(Settings(), vars));
  EXPECT_FALSE(FileExists(Path(kEnvFileName).c_str()));
  EXPECT_EQ(ReadEnvFile(vars), -1);
  // A longer file ends at the new length.
  WriteFile(kEnvFileName, std::vector<uint8_t>(4000, 0xee));
  ASSERT_TRUE(WriteEnvFile(Settings(), vars));
  EXPECT_EQ(File().size(), size_t(kEnvHeaderSize) + 49);
  EXPECT_FALSE(FileExists(Path("env.dat.tmp").c_str()));
  // A disk that fills keeps the old file whole.
  std::vector<uint8_t> before = File();
  FileLimitWrites(100);
  globals[2] = 1;
  EXPECT_FALSE(WriteEnvFile(Settings(), vars));
  FileLimitWrites(-1);
  EXPECT_EQ(File(), before);
  EXPECT_FALSE(FileExists(Path("env.dat.tmp").c_str()));
  // A link in the file's place is not written through.
  FileDelete(Path(kEnvFileName).c_str());
  WriteFile("elsewhere", std::vector<uint8_t>(300, 1));
  ASSERT_EQ(symlink(Path("elsewhere").c_str(), Path(kEnvFileName).c_str()), 0);
  EXPECT_FALSE(WriteEnvFile(Settings(), vars));
  EXPECT_EQ(ReadFile("elsewhere"), std::vector<uint8_t>(300, 1));
}

// A hard link at the temporary file's name or at env.dat itself carries
// nothing out of the folder: the file elsewhere keeps its bytes, and the
// settings are written all the same.
TEST_F(EnvFileTest, HardLinksAreNeverWrittenThrough) {
  TempDir elsewhere;
  const std::string other = elsewhere.file("other.bin");
  for (const char* name : {"env.dat.tmp", kEnvFileName}) {
    SCOPED_TRACE(name);
    FileDelete(Path("env.dat.tmp").c_str());
    FileDelete(other.c_str());
    WriteFile(kEnvFileName, std::vector<uint8_t>(kEnvHeaderSize, 0));
    ASSERT_TRUE(WriteWholeFile(other.c_str(), "foreign", 7));
    if (strcmp(name, kEnvFileName) == 0) FileDelete(Path(name).c_str());
    ASSERT_EQ(link(other.c_str(), Path(name).c_str()), 0);
    EXPECT_TRUE(WriteEnvFile(Settings(), vars));
    std::string outside;
    ASSERT_TRUE(ReadWholeFile(other.c_str(), &outside));
    EXPECT_EQ(outside, "foreign");
    EXPECT_EQ(File().size(), size_t(kEnvHeaderSize) + 49);
  }
}

}  // namespace
