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

// A header field outside what the dialogs and the opcodes can set is damage
// and takes its default (what a new file holds); every value they can set
// comes back from the file as it was written.
TEST_F(EnvSettingsTest, HeaderFieldsAreHeldToWhatCanBeSet) {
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
  struct Field {
    const char* name;
    int32_t EnvHeader::*field;
    std::vector<int32_t> valid, damaged;
  } fields[] = {
      {"masterVolume", &EnvHeader::masterVolume, {-10000, -2500, 0}, {1, -10001, INT32_MIN}},
      {"musicVolume", &EnvHeader::musicVolume, {-10000, -1, 0}, {10000}},
      {"voiceVolume", &EnvHeader::voiceVolume, {-10000, 0}, {INT32_MAX}},
      {"effectVolume", &EnvHeader::effectVolume, {-10000, 0}, {-20000}},
      {"envWritten", &EnvHeader::envWritten, {0, 1}, {2, -1}},
      {"fullScreen", &EnvHeader::fullScreen, {0, 1}, {2130706433, -1}},
      // -1 (no device) comes back as on or off while a device plays.
      {"voiceOn", &EnvHeader::voiceOn, {0, 1}, {2, -2}},
      {"musicOn", &EnvHeader::musicOn, {0, 1}, {7}},
      {"soundEffectsOn", &EnvHeader::soundEffectsOn, {0, 1}, {-1, 2}},
      {"graphicEffects", &EnvHeader::graphicEffects, {0, 1, 2}, {3, -1}},
      {"scenarioSkip", &EnvHeader::scenarioSkip, {0, 1, 2}, {3, INT32_MIN}},
      {"musicSource", &EnvHeader::musicSource, {0, 1, 2, 3}, {4, -1}},
      {"textDisplay", &EnvHeader::textDisplay, {0, 1}, {2}},
      {"mouseFollow", &EnvHeader::mouseFollow, {0, 1}, {2, -1}},
      {"autoModeSpeed", &EnvHeader::autoModeSpeed, {1, 5, 10}, {0, 11, -5}},
  };
  for (const Field& f : fields) {
    for (bool damage : {false, true}) {
      for (int32_t value : damage ? f.damaged : f.valid) {
        SCOPED_TRACE(testing::Message() << f.name << (damage ? " damaged " : " valid ") << value);
        EnvHeader h = defaults;
        h.*f.field = value;
        ASSERT_TRUE(WriteEnvFile(h, CurrentEnvVariables()));
        ASSERT_EQ(freshStart(), 1);
        EXPECT_EQ(CurrentEnvHeader().*f.field, damage ? defaults.*f.field : value);
      }
    }
  }
  // A face that is no Shift-JIS text takes the default face.
  EnvHeader h = defaults;
  strcpy(h.fontFace, "Face\x81");
  ASSERT_TRUE(WriteEnvFile(h, CurrentEnvVariables()));
  ASSERT_EQ(freshStart(), 1);
  EXPECT_STREQ(CurrentEnvHeader().fontFace, defaults.fontFace);
}

}  // namespace
