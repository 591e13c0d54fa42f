// The settings file as the engine uses it: made at start-up, its header
// applied to the engine's records, the block written and read by opcodes
// 192 and 193, written at a reset.
#include "script/env_settings.h"

#include <climits>
#include <cstring>
#include <vector>

#include "engine/menu.h"
#include "platform/file.h"
#include "screen/text_window.h"
#include "script/message.h"
#include "script/system_words.h"
#include "sound/channels.h"
#include "sound/mci.h"
#include "tests/script/fixture.h"
#include "tests/support/tempdir.h"

namespace {

const char kGame[] = R"(
.game width=320 height=200 flags=512 globals=16
.keep 3 2
.script 2
  return
.script 3
  end
)";

class EnvSettingsTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    SetBasePath((dir_.path() + "/").c_str());
    std::string error;
    ASSERT_TRUE(BuildGameFromText(kGame, dir_.path(), &error)) << error;
  }
  int Start() {
    FreeVariableStore();
    ResetScriptServices();
    return InitEngine();
  }
  std::string EnvPath() { return dir_.file("env.dat"); }

  TempDir dir_;
};

TEST_F(EnvSettingsTest, StartUpMakesTheFileThenLoadsItsHeader) {
  g_channels.voiceAvailable = g_channels.soundAvailable = 1;
  ASSERT_EQ(Start(), 1);
  EXPECT_TRUE(FileExists(EnvPath().c_str()));
  EXPECT_EQ(g_vars.localVars[kWordFullScreen], 1);
  EXPECT_EQ(g_envFile.rangeCount, 1);
  EXPECT_EQ(g_envFile.persistentTotal, 2);
  // The player changes settings; a reset writes them.
  EnvHeader h = CurrentEnvHeader();
  strcpy(h.fontFace, "Face");
  strcpy(h.saveFileName, "other.sav");
  h.musicVolume = -1500;
  h.voiceOn = 0;
  h.musicOn = 7;
  h.graphicEffects = 1;
  h.autoModeSpeed = 99;
  h.fullScreen = 0;
  ApplyEnvHeader(h);
  EXPECT_EQ(g_vars.localVars[kWordMusic], 1) << "on or off";
  EXPECT_EQ(g_messageDisplay.autoModeSpeed, kAutoModeSpeedMax);
  ResetGame();
  // The next start, without a sound device.
  g_channels.voiceAvailable = g_channels.soundAvailable = 0;
  ASSERT_EQ(Start(), 1);
  EXPECT_STREQ(g_message.fontFace, "Face");
  EXPECT_STREQ(g_envFile.saveFileName, "other.sav");
  EXPECT_EQ(g_channels.volumes.stream, -1500);
  EXPECT_EQ(g_vars.localVars[kWordVoice], kWordNoSoundDevice);
  EXPECT_EQ(g_vars.localVars[kWordMusic], kWordNoSoundDevice);
  EXPECT_EQ(g_vars.localVars[kWordGraphicEffects], 1);
  EXPECT_EQ(g_vars.localVars[kWordFullScreen], 0);
  EXPECT_EQ(g_vars.localVars[kWordEnvWritten], 1);
  EXPECT_EQ(g_messageDisplay.autoModeSpeed, kAutoModeSpeedMax);
}

TEST_F(EnvSettingsTest, OpcodesWriteAndReadTheBlock) {
  ASSERT_EQ(Start(), 1);
  Load(R"(
    G[3] = 30
    G[4] = 40
    G[5] = 50
    F[300] = 1
    write_settings
    G[3] = 0
    G[4] = 0
    G[5] = 0
    F[300] = 0
    read_settings
    end
  )");
  Run();
  EXPECT_EQ(g_vars.globalVars[3], 30);
  EXPECT_EQ(g_vars.globalVars[4], 40);
  EXPECT_EQ(g_vars.globalVars[5], 0) << "not kept";
  EXPECT_EQ(ReadFlag(300), 1);
  EXPECT_EQ(g_vars.localVars[kWordEnvWritten], 1);
}

TEST_F(EnvSettingsTest, StartUpReadsOnlyTheHeader) {
  ASSERT_EQ(Start(), 1);
  g_vars.globalVars[3] = 8;
  SaveEnvSettings();
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(g_vars.globalVars[3], 0);
}

// Each word of the header is read as the engine reads it wherever it is
// used: a value that means something comes back as the file holds it (a
// flag is on when non-zero; a music source other than 1, 2 or 3 plays
// "M.Mid"; the volumes are held to the mixer's range). Only a value that
// means nothing takes its default: a graphic-effects level or an
// automatic-mode speed outside its range, a face that is no Shift-JIS.
TEST_F(EnvSettingsTest, HeaderWordsAreReadAsTheEngineReadsThem) {
  g_channels.voiceAvailable = g_channels.soundAvailable = 1;
  // Each start as the program's own: the settings start from their
  // start-up values.
  auto freshStart = [this]() {
    ResetMessageDisplay();
    return Start();
  };
  // What a first start with no file holds is every field's default.
  ASSERT_EQ(freshStart(), 1);
  const EnvHeader defaults = CurrentEnvHeader();
  constexpr int32_t kDefault = INT32_MIN + 1;  // the field's default
  struct Case {
    const char* name;
    int32_t EnvHeader::*field;
    int32_t stored, read;
  } cases[] = {
      {"master volume", &EnvHeader::masterVolume, -2500, -2500},
      {"master volume", &EnvHeader::masterVolume, -20000, -10000},
      {"music volume", &EnvHeader::musicVolume, 10000, 0},
      {"word 5", &EnvHeader::envWritten, 2, 2},
      {"full screen", &EnvHeader::fullScreen, 2130706433, 2130706433},
      {"voice", &EnvHeader::voiceOn, 2, 1},
      {"music", &EnvHeader::musicOn, -7, 1},
      {"music", &EnvHeader::musicOn, 0, 0},
      {"sound effects", &EnvHeader::soundEffectsOn, 2, 2},
      {"scenario skip", &EnvHeader::scenarioSkip, 3, 3},
      {"music source", &EnvHeader::musicSource, 3, 3},
      {"music source", &EnvHeader::musicSource, 4, 4},
      {"music source", &EnvHeader::musicSource, -1, -1},
      {"text display", &EnvHeader::textDisplay, 1, 1},
      {"text display", &EnvHeader::textDisplay, 2, 2},
      {"mouse follow", &EnvHeader::mouseFollow, 2, 2},
      {"graphic effects", &EnvHeader::graphicEffects, 0, 0},
      {"graphic effects", &EnvHeader::graphicEffects, 2, 2},
      {"graphic effects", &EnvHeader::graphicEffects, 3, kDefault},
      {"graphic effects", &EnvHeader::graphicEffects, -1, kDefault},
      {"automatic-mode speed", &EnvHeader::autoModeSpeed, 1, 1},
      {"automatic-mode speed", &EnvHeader::autoModeSpeed, 10, 10},
      {"automatic-mode speed", &EnvHeader::autoModeSpeed, 0, kDefault},
      {"automatic-mode speed", &EnvHeader::autoModeSpeed, 11, kDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.stored);
    EnvHeader h = defaults;
    h.*c.field = c.stored;
    ASSERT_TRUE(WriteEnvFile(h, CurrentEnvVariables()));
    ASSERT_EQ(freshStart(), 1);
    EXPECT_EQ(CurrentEnvHeader().*c.field, c.read == kDefault ? defaults.*c.field : c.read);
  }
  // Music source 4 and -1 play the "M.Mid" variant.
  for (int32_t source : {4, -1}) {
    EnvHeader h = defaults;
    h.musicSource = source;
    ASSERT_TRUE(WriteEnvFile(h, CurrentEnvVariables()));
    ASSERT_EQ(freshStart(), 1);
    EXPECT_STREQ(MidiSuffix(g_vars.localVars[kWordMusicSource]), "M.Mid") << source;
  }
  // A face that is no Shift-JIS text takes the default face.
  EnvHeader h = defaults;
  strcpy(h.fontFace, "Face\x81");
  ASSERT_TRUE(WriteEnvFile(h, CurrentEnvVariables()));
  ASSERT_EQ(freshStart(), 1);
  EXPECT_STREQ(CurrentEnvHeader().fontFace, defaults.fontFace);
}

}  // namespace
