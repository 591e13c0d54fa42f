// Where the engine meets the sound layer: the menu's volume dialog, the
// main window's MCI notification, the voice wait (mode 16) and the voice
// cursor of the frame tick, and the voice as the screen's calls up see it.
#include <gtest/gtest.h>

#include "data/pack.h"
#include "engine/input.h"
#include "engine/mainloop.h"
#include "engine/menu.h"
#include "engine/window.h"
#include "platform/dialog/dialog.h"
#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/midi/midi.h"
#include "screen/ui_hooks.h"
#include "script/vars.h"
#include "sound/channels.h"
#include "sound/mci.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/smfwriter.h"
#include "tools/soundwriters.h"
#include "tools/voicewriter.h"

namespace {

class SoundEngineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_vars.localVars = locals_;
    ASSERT_TRUE(g_platform->createWindow("t", 640, 480));
    SetBasePath((dir_.path() + "/").c_str());
    CopySoundFolders();
    StartSoundSystem();
  }
  void TearDown() override {
    g_vars.localVars = nullptr;
    SetBasePath("");
    EngineTest::TearDown();
  }
  int32_t locals_[kLocalCount] = {};
  TempDir dir_;
};

TEST_F(SoundEngineTest, TheMenuOpensTheLevelsDialog) {
  std::string error;
  ASSERT_TRUE(
      HeadlessLoadInput("dialog scroll 1090 100\ndialog scroll 1092 30\ndialog press 1\n", &error));
  RunMenuCommand(kMenuVolume);
  EXPECT_EQ(g_channels.volumes.master, -5000);
  EXPECT_EQ(g_channels.volumes.voice, -1500);
  EXPECT_TRUE(DialogOpenHandles().empty());
}

TEST_F(SoundEngineTest, TheEndOfTheMusicReachesTheWindowAndItsFlag) {
  if (!MidiSoundFontPath()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  std::vector<uint8_t> song = SmfTune(1);
  ASSERT_TRUE(WriteWholeFile(dir_.file("aM.Mid").c_str(), song.data(), song.size()));
  snprintf(g_mci.midiName, sizeof g_mci.midiName, "a");
  OpenMidi();
  g_mci.devices[kMciMidi].loop = 1;
  PlayMidi();
  // Another device's id is nobody's.
  EngineEvent e = {};
  e.kind = EventKind::MciNotify;
  e.x = g_mci.devices[kMciMidi].id + 1;
  e.y = g_mci.devices[kMciMidi].playSerial;
  MainWndProc(e);
  EXPECT_EQ(g_loop.mciNotified, 0);
  // The song's own end, as the pump delivers it: played again, flag set.
  PlatformSetWindowProc(MainWndProc);
  PlatformSleep(600);
  int result;
  while (PumpOnePending(&result)) {
  }
  EXPECT_EQ(g_loop.mciNotified, 1);
  EXPECT_TRUE(MidiPlaying()) << "looping";
  PlatformSetWindowProc(nullptr);
}

TEST_F(SoundEngineTest, TheVoiceWaitAndTheVoiceCursorLastAsLongAsTheVoice) {
  VoiceArchiveWriter voices;
  voices.Add(1, WritePcmWave(1, 22050, 16, Pcm16Bytes(ToneSamples16(1, 22050, 11025, 440, 0.3))));
  std::string error;
  ASSERT_TRUE(voices.Write(dir_.path(), &error)) << error;
  EXPECT_EQ(g_uiHooks->voicePlaying(), 0);
  ASSERT_EQ(PlayVoice(0, 1), 1);
  EXPECT_EQ(g_cursor.voiceCursor, 1);
  // The cel animations' check asks the same channel.
  EXPECT_EQ(g_uiHooks->voicePlaying(), 1);
  PushMode(kModeScript, 0);
  PushMode(kModeWaitVoice, kVoiceChannel);
  g_loop.lastTickTime = PlatformMilliseconds();
  PlatformSleep(990);
  RunModeHandler();
  FrameTick();
  EXPECT_EQ(TopMode()->mode, kModeWaitVoice);
  EXPECT_EQ(g_cursor.voiceCursor, 1);
  // Half a second of sound counts a whole second (its length + 1).
  PlatformSleep(15);
  RunModeHandler();
  FrameTick();
  EXPECT_EQ(TopMode()->mode, kModeScript);
  EXPECT_EQ(g_cursor.voiceCursor, 0);
  EXPECT_EQ(g_uiHooks->voicePlaying(), 0);
  // A channel with nothing on it, or none at all, ends the wait at once.
  PushMode(kModeWaitVoice, 7);
  RunModeHandler();
  PushMode(kModeWaitVoice, 99);
  RunModeHandler();
  EXPECT_EQ(TopMode()->mode, kModeScript);
}

}  // namespace
