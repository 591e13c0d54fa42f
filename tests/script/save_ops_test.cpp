// The save opcodes over a real game folder: slots with thumbnails and
// greyscale pictures, the query, refusals, and the opcodes beside them
// (string variables, hexagon chart, raster wave, screenshots).
#include "script/save_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "data/bytes.h"
#include "data/env_file.h"
#include "engine/menu.h"
#include "image/bmp.h"
#include "image/surface.h"
#include "platform/file.h"
#include "screen/draw.h"
#include "screen/mask.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "script/system_words.h"
#include "sound/channels.h"
#include "tests/script/fixture.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/tempdir.h"

namespace {

class SaveOpsTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    SetBasePath((dir_.path() + "/").c_str());
  }
  // Build a game of w x h (flags, globals, greyscale switch), start the
  // engine on it with a 24-bit screen.
  void Start(int w, int h, int grey = 0, int flags = 512, int globals = 40) {
    char game[256];
    snprintf(game, sizeof game,
             ".game width=%d height=%d flags=%d globals=%d query=20 grey=%d\n"
             ".script 2\n  return\n.script 3\n  end\n",
             w, h, flags, globals, grey);
    std::string error;
    ASSERT_TRUE(BuildGameFromText(game, dir_.path(), &error)) << error;
    ASSERT_TRUE(g_platform->createWindow("saves", w, h));
    ASSERT_EQ(InitScreenWithSize(w, h), 1);
    ASSERT_EQ(SetColorMode(1), 1);
    FreeVariableStore();
    ResetScriptServices();
    ASSERT_EQ(InitEngine(), 1);
  }
  void RunScript(const std::string& text) {
    Load(text);
    ResetModeStack();
    Run();
  }
  std::u16string Str(int slot) { return std::u16string(g_stringVars.slots[slot]); }
  std::vector<uint8_t> SaveBytes() {
    std::string s;
    ReadWholeFile(dir_.file("save.sav").c_str(), &s);
    return std::vector<uint8_t>(s.begin(), s.end());
  }
  // Every pixel of the display buffer by a pattern, as presented.
  void PatternOnDisplay(int seed) {
    FillPattern(g_screen.backBuffer, seed);
    RefreshRect(0, 0, 0, g_screen.frameWidth, g_screen.frameHeight);
  }

  TempDir dir_;
};

TEST_F(SaveOpsTest, ASlotBringsBackVariablesStringsScenesAndPictures) {
  Start(40, 30, 1);
  PatternOnDisplay(3);
  g_services.sceneDepth = 2;
  g_services.sceneStack[1] = SceneRecord{0, 7, 77};
  g_services.scriptGrp = 5;
  g_vars.localVars[40] = 123;
  RunScript(R"(
    G[0] = -5
    G[39] = 99
    F[511] = 1
    set_string 0, "ゆうしゃ"
    set_string 23, "z"
    capture_thumbnail
    make_greyscale
    write_save 64
    end
  )");
  // Everything changes, then the slot comes back.
  g_vars.globalVars[0] = g_vars.globalVars[39] = 0;
  WriteFlag(511, 0);
  memset(g_stringVars.slots, 0, sizeof g_stringVars.slots);
  g_services.sceneDepth = 0;
  g_services.scriptGrp = 3;
  g_vars.localVars[40] = 0;
  FillPattern(g_screen.backBuffer, 9);
  RunScript("read_save 64\nshow_thumbnail 64, 0, 0\nend");
  EXPECT_EQ(g_vars.globalVars[0], -5);
  EXPECT_EQ(g_vars.globalVars[39], 99);
  EXPECT_EQ(ReadFlag(511), 1);
  EXPECT_EQ(Str(0), u"ゆうしゃ");
  EXPECT_EQ(Str(23), u"z");
  EXPECT_EQ(g_services.sceneDepth, 2);
  EXPECT_EQ(g_services.sceneStack[1].position, 77u);
  EXPECT_EQ(g_services.scriptGrp, 5);
  EXPECT_EQ(g_vars.localVars[40], 123);
  EXPECT_EQ(g_vars.localVars[kWordResult], 1);
  // The thumbnail is an 8 x 6 picture, grey since the greyscale was made.
  uint32_t p = GetPixel(g_screen.backBuffer, 3, 2);
  EXPECT_EQ(p & 0xff, (p >> 8) & 0xff);
  EXPECT_EQ(p & 0xff, (p >> 16) & 0xff);
  EXPECT_NE(GetPixel(g_screen.backBuffer, 8, 6), p) << "nothing past 8 x 6";
  // The greyscale picture: the palette's greys, drawn over the frame.
  RunScript("show_greyscale 64\nend");
  for (int y = 0; y < 30; y += 7)
    for (int x = 0; x < 40; x += 9) {
      uint32_t v = GetPixel(g_screen.backBuffer, x, y);
      EXPECT_EQ(v & 0xff, (v >> 16) & 0xff);
      EXPECT_EQ((v & 0xff) % 2, 0u);
    }
  EXPECT_EQ(g_palettes.palette[127].red, 254);
}

TEST_F(SaveOpsTest, TheQueryFillsFourteenWordsAndThePreview) {
  Start(40, 30);
  for (int i = 32; i < 56; i++) g_vars.localVars[i] = i * 10;
  RunScript(R"(
    set_string 7, "seven"
    set_string 8, "eight"
    write_save 3
    end
  )");
  for (int i = 20; i < 34; i++) g_vars.localVars[i] = -1;
  RunScript("query_save 3\nend");
  const int expected[14] = {1, 2001, 2, 3, 4, 5, 320, 330, 340, 350, 360, 370, 380, 390};
  for (int i = 0; i < 14; i++) EXPECT_EQ(g_vars.localVars[20 + i], expected[i]) << i;
  EXPECT_EQ(g_vars.localVars[34], 340) << "only fourteen words";
  EXPECT_EQ(Str(31), u"seven");
  // Refused slots leave every word as it was; the operands are consumed.
  for (int i = 20; i < 34; i++) g_vars.localVars[i] = -1;
  RunScript(R"(
    query_save 65
    query_save -1
    read_save 65
    write_save 99
    L[50] = 1
    end
  )");
  for (int i = 20; i < 34; i++) EXPECT_EQ(g_vars.localVars[i], -1);
  EXPECT_EQ(g_vars.localVars[50], 1);
}

TEST_F(SaveOpsTest, ThumbnailSizesFollowTheDivisors) {
  Start(640, 480);
  RunScript("thumbnail_divisors 4, 4\ncapture_thumbnail\nend");
  EXPECT_EQ(g_services.thumbnailSize, 57600);
  EXPECT_EQ(ThumbnailBytes(), 57600u);
  RunScript("thumbnail_divisors 0, 4\nthumbnail_divisors 3, -1\nend");
  EXPECT_EQ(g_saveOps.thumbnailXDiv, 4) << "divisors below 1 refused";
  EXPECT_EQ(g_saveOps.thumbnailYDiv, 4);
}

// Divisors set at save time change the slot size for later writes; that
// is never damage, in the run that makes the file or in the next one.
TEST_F(SaveOpsTest, DivisorsSetAtSaveTimeAreNoDamage) {
  Start(640, 480);
  for (int run = 0; run < 2; run++) {
    SCOPED_TRACE(run);
    // A run starts with the default divisors.
    ResetSaveOps();
    ResetSaveFile();
    FreeVariableStore();
    ResetScriptServices();
    ASSERT_EQ(InitEngine(), 1);
    PatternOnDisplay(run + 1);
    g_vars.globalVars[3] = 40 + run;
    RunScript(
        "query_save 0\nthumbnail_divisors 4, 4\ncapture_thumbnail\nwrite_save 0\n"
        "G[3] = 0\nread_save 0\nend");
    EXPECT_EQ(g_vars.globalVars[3], 40 + run);
  }
  EXPECT_TRUE(HeadlessBoxes().empty());
  EXPECT_FALSE(PathTaken(dir_.file("save.sav.damaged").c_str()));
}

TEST_F(SaveOpsTest, AnInexactThumbnailStaysInsideItsSlot) {
  // 1024 / 5 = 204 columns, padded to 208 by the shrink: the slot stores
  // 204 x 153 pixels, which fits T.
  Start(1024, 768);
  PatternOnDisplay(1);
  RunScript("write_save 0\nend");
  std::vector<uint8_t> f = SaveBytes();
  uint64_t s = SaveSlotBytes(CurrentSaveLayout());
  for (size_t i = 0; i < f.size(); i++) f[i] = uint8_t(i * 7 + 1);
  WriteWholeFile(dir_.file("save.sav").c_str(), f.data(), f.size());
  RunScript("capture_thumbnail\nwrite_save 1\nend");
  std::vector<uint8_t> after = SaveBytes();
  ASSERT_EQ(after.size(), f.size());
  for (size_t i = 0; i < f.size(); i++)
    if (i < s || i >= 2 * s) {
      ASSERT_EQ(after[i], f[i]) << "byte " << i;
    }
  EXPECT_LE(ThumbnailBytes(), size_t(g_services.thumbnailSize));
}

TEST_F(SaveOpsTest, TheGreyscaleSizeFollowsTheGameHeaderAllRun) {
  Start(40, 30, 0);
  uint64_t before = SaveSlotBytes(CurrentSaveLayout());
  RunScript("make_greyscale\nend");
  EXPECT_EQ(SaveSlotBytes(CurrentSaveLayout()), before);
  EXPECT_EQ(g_services.greyscaleSize, 0);
  RunScript("free_greyscale\nfree_greyscale\nend");
  EXPECT_EQ(g_saveOps.greyscale, nullptr);
}

TEST_F(SaveOpsTest, StringVariablesAreHeldToTheirSlots) {
  Start(40, 30);
  RunScript(R"(
    set_string 1, "abcdefghij"
    append_text 1, "klmnopqrstuvwxyz"
    set_string 2, "AB"
    append_string 2, 2
    copy_string 3, 2
    set_string 32, "refused"
    set_string -1, "refused"
    copy_string 4, 40
    append_string 40, 1
    L[50] = 7
    end
  )");
  EXPECT_EQ(Str(1), u"abcdefghijklmnop");
  EXPECT_EQ(Str(2), u"ABAB");
  EXPECT_EQ(Str(3), u"ABAB");
  EXPECT_EQ(Str(4), u"");
  EXPECT_EQ(g_vars.localVars[50], 7);
}

TEST_F(SaveOpsTest, SystemOpcodesBesideTheSaves) {
  Start(40, 30);
  g_channels.voiceAvailable = 1;
  g_channels.soundAvailable = 0;
  RunScript("sound_availability\nmenu_permission 255\nend");
  EXPECT_EQ(g_vars.localVars[kWordResult], 2);
  EXPECT_EQ(g_menu.menuItemsAllowed, 0);
  RunScript("menu_permission 0\nend");
  EXPECT_EQ(g_menu.menuItemsAllowed, 1);
}

TEST_F(SaveOpsTest, TheRasterWave) {
  Start(40, 30);
  RunScript("raster_wave 255\nend");  // off while off
  EXPECT_EQ(g_rasterWave.rasterWaveOn, 0);
  RunScript("raster_wave 1, 10\nend");
  EXPECT_EQ(g_rasterWave.rasterWaveOn, 1);
  ASSERT_EQ(g_rasterWave.waveRowShift.size(), 30u);
  for (int k : {0, 45, 90, 300})
    EXPECT_EQ(g_rasterWave.waveTable[k], int16_t(std::cos(((2 * k) % 360) * (3.14 / 180)) * 10))
        << k;
  EXPECT_EQ(g_rasterWave.waveTable[0], 10);
  EXPECT_EQ(g_rasterWave.waveRowShift[29], g_rasterWave.waveTable[29]);
  RunScript("raster_amplitude -40\nend");
  EXPECT_EQ(g_rasterWave.waveTable[0], -40);
  EXPECT_EQ(g_rasterWave.waveRowShift[0], 10) << "the row table stays";
  RunScript("raster_wave 255\nraster_wave 255\nend");
  EXPECT_EQ(g_rasterWave.rasterWaveOn, 0);
  EXPECT_TRUE(g_rasterWave.waveRowShift.empty());
}

TEST_F(SaveOpsTest, TheHexagonChartIsRefreshedWhole) {
  Start(640, 480);
  FillPattern(g_screen.backBuffer, 4);
  RefreshRect(0, 0, 0, 640, 480);
  std::vector<uint8_t> before(g_screen.backBuffer, g_screen.backBuffer + 640 * 480 * 3);
  ClearDirtyRect();
  RunScript("hexagon_chart 80, 80, 80, 80, 80, 80, 0x0000ff, 0x00ff00\nend");
  const ScreenRect& d = g_screen.dirtyRect;
  EXPECT_EQ(d.left, 240);
  EXPECT_EQ(d.top, 200);
  EXPECT_EQ(d.right, 401);
  EXPECT_EQ(d.bottom, 342);
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      bool changed = GetPixel(g_screen.backBuffer, x, y) != GetPixel(before.data(), x, y);
      if (!changed) continue;
      ASSERT_TRUE(x >= 240 && x < 401 && y >= 200 && y < 342) << x << "," << y;
      ASSERT_EQ(GetPixel(g_screen.displayBuffer, x, y), GetPixel(g_screen.backBuffer, x, y));
    }
}

TEST_F(SaveOpsTest, ScreenshotsAreUprightBmpsInBothColourModes) {
  Start(16, 8);
  for (int trueColor : {1, 0}) {
    SCOPED_TRACE(trueColor);
    ASSERT_EQ(SetColorMode(trueColor), 1);
    g_screen.frameInfo->colors[1] = ColorEntry{0, 0, 255, 0};  // red
    g_screen.frameInfo->colors[2] = ColorEntry{0, 255, 0, 0};  // green
    uint32_t red = trueColor ? 0xff0000 : 1, green = trueColor ? 0x00ff00 : 2;
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 16; x++)
        SetPixel(g_screen.backBuffer, x, y, y == 0 ? red : x == 0 ? green : 0);
    RefreshRect(0, 0, 0, 16, 8);
    RunScript("screenshot \"shot\", 7\nscreenshot \"shot\", 12345\nend");
    for (const char* name : {"shot0007.bmp", "shot12345.bmp"}) {
      std::string bytes;
      ASSERT_TRUE(ReadWholeFile(dir_.file(name).c_str(), &bytes)) << name;
      Surface* s = LoadBmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ASSERT_NE(s, nullptr);
      ASSERT_EQ(s->type, Bgr24);
      auto at = [&](int x, int y) {
        const uint8_t* p = s->pixels + (size_t(y) * 16 + size_t(x)) * 3;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      };
      EXPECT_EQ(at(5, 0), 0xff0000u);
      EXPECT_EQ(at(0, 5), 0x00ff00u);
      EXPECT_EQ(at(5, 5), 0u);
      FreeSurface(s);
      FileDelete(dir_.file(name).c_str());
    }
  }
  // A prefix that would leave the folder writes nothing.
  RunScript("screenshot \"../up\", 1\nend");
  EXPECT_FALSE(FileExists((dir_.path() + "/../up0001.bmp").c_str()));
}

// A screenshot's Japanese name is made in UTF-8, as the system keeps such
// names. "表" is 95 5C in code page 932: no separator; a backslash of its own
// after it still is one, into a folder found in UTF-8 or as Shift-JIS bytes.
// The script's name is Shift-JIS whatever its bytes: "ﾃｽ" (C3 BD) reads as
// UTF-8 too ("ý"), "ﾃｽﾄ" (C3 BD C4) does not.
TEST_F(SaveOpsTest, ScreenshotsWithJapaneseNamesAreMadeInUtf8) {
  Start(16, 8);
  const std::string hyo = "\x95\x5C", ji = "\x8E\xA6";
  ASSERT_EQ(mkdir(dir_.file("表").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir_.file(ji).c_str(), 0755), 0);
  RunScript(
      "screenshot \"表示\", 1\nscreenshot \"表\\\\示\", 2\nscreenshot \"示\\\\表\", 3\n"
      "screenshot \"shot\", 4\nscreenshot \"ﾃｽ\", 5\nscreenshot \"ﾃｽﾄ\", 6\nend");
  for (const char* made :
       {"表示0001.bmp", "表/示0002.bmp", "shot0004.bmp", "ﾃｽ0005.bmp", "ﾃｽﾄ0006.bmp"})
    EXPECT_TRUE(NamedAsIs(dir_.file(made))) << made;
  EXPECT_TRUE(NamedAsIs(dir_.file(ji + "/表0003.bmp")));
  EXPECT_FALSE(NamedAsIs(dir_.file(hyo + ji + "0001.bmp")));
}

// A screenshot name that is a hard link to a file elsewhere gets a file of
// its own; the file elsewhere keeps its bytes.
TEST_F(SaveOpsTest, AScreenshotNeverWritesThroughAHardLink) {
  Start(16, 8);
  TempDir elsewhere;
  const std::string other = elsewhere.file("other.bin");
  ASSERT_TRUE(WriteWholeFile(other.c_str(), "foreign", 7));
  ASSERT_EQ(link(other.c_str(), dir_.file("shot0003.bmp").c_str()), 0);
  RunScript("screenshot \"shot\", 3\nend");
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(other.c_str(), &bytes));
  EXPECT_EQ(bytes, "foreign");
  ASSERT_TRUE(ReadWholeFile(dir_.file("shot0003.bmp").c_str(), &bytes));
  Surface* s = LoadBmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ASSERT_NE(s, nullptr);
  FreeSurface(s);
}

}  // namespace
