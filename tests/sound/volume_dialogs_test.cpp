// The two volume dialogs over the system mixer: driven by scripted dialog
// lines (as a player moves the trackbars) and opened as models directly.
#include "sound/volume_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "sound/channels.h"
#include "sound/mixer.h"
#include "sound/sound.h"
#include "sound/system_mixer.h"
#include "tests/sound/sound_fixture.h"
#include "tools/soundwriters.h"

namespace {

// Fixture for both volume dialogs: each test starts with no dialogs and a started sound system,
// and TearDown clears dialogs again before the base tear-down, so no dialog or queued input
// carries into the next test.
class VolumeDialogTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    DialogReset();
    StartSoundSystem();
  }
  void TearDown() override {
    DialogReset();
    SoundTest::TearDown();
  }
  // Loads lines that the headless platform replays as a player's actions in the dialog; a script
  // that does not load fails the test and prints the loader's error text.
  void Script(const std::string& lines) {
    std::string error;
    ASSERT_TRUE(HeadlessLoadInput(lines, &error)) << error;
  }
  // A looping effect on channel c, as the opcodes leave one.
  void Fill(int c) {
    // 2205 samples at 22,050 Hz is a 0.1 s tone at 440 Hz and half amplitude.
    std::vector<uint8_t> wave =
        WritePcmWave(1, 22050, 16, Pcm16Bytes(ToneSamples16(1, 22050, 2205, 440, 0.5)));
    SoundObject* s = CreateStaticSoundFromImage(wave.data(), wave.size());
    ASSERT_NE(s, nullptr);
    // Stored straight into the channel table, so applying the dialog's levels reaches this buffer
    // the way it reaches one the opcodes left.
    g_channels.channelSounds[c] = s;
  }
};

// A trackbar position is the level divided by -50: -1000 shows 20, -2500 shows 50 and 0 shows 0,
// while -10000 (which would be 200) shows the bottom, 100.
TEST_F(VolumeDialogTest, LevelsShowAsPositionsOfMinusFifty) {
  g_channels.volumes = {-1000, -2500, -10000, 0};  // voice, music, effects, master
  DialogHandle d = DialogOpenModeless(kVolumeDxDialog, VolumeDxDialogProc, nullptr, 0);
  ASSERT_NE(d, 0);
  EXPECT_EQ(DialogFind(d)->caption,
            "\x83\x7b\x83\x8a\x83\x85\x81\x5b\x83\x80\x82\xcc\x92\xb2\x90\xae")
      << "ボリュームの調整";
  EXPECT_EQ(DialogGetValue(d, kVolumeDxMaster), 0);
  EXPECT_EQ(DialogGetValue(d, kVolumeDxMusic), 50);
  EXPECT_EQ(DialogGetValue(d, kVolumeDxVoice), 20);
  EXPECT_EQ(DialogGetValue(d, kVolumeDxEffects), 100) << "below the bottom shows the bottom";
}

TEST_F(VolumeDialogTest, TheBottomIsMinusFiveThousandAndReachesTheBuffers) {
  Fill(1);
  Fill(5);
  // Control 1091 moved to 100 gives the stream -5000 and control 1093 moved to 40 gives effects
  // -2000; pressing 1 ends the dialog.
  Script("dialog scroll 1091 100\ndialog scroll 1093 40\ndialog press 1\n");
  ShowVolumeDxDialog();
  EXPECT_EQ(g_channels.volumes.stream, -5000);
  EXPECT_EQ(g_channels.volumes.effect, -2000);
  EXPECT_EQ(g_channels.volumes.master, 0);
  // Channel 1's buffer is set to -2500 when the dialog ends, while channel 5's keeps 0.
  EXPECT_EQ(SoundBufferVolume(g_channels.channelSounds[1]->buffer), -2500);
  EXPECT_EQ(SoundBufferVolume(g_channels.channelSounds[5]->buffer), 0) << "channel 5 keeps its own";
  EXPECT_FALSE(MixerIsOpen()) << "closed once the dialog is over";
  // The top is full.
  Script("dialog scroll 1091 0\ndialog press 1\n");
  ShowVolumeDxDialog();
  EXPECT_EQ(g_channels.volumes.stream, 0);
}

TEST_F(VolumeDialogTest, EscapeEndsThemToo) {
  // The script runs out after one move, so the loop ends the dialog with command 2, yet position
  // 20 has already set voice to 20 × -50 = -1000.
  Script("dialog scroll 1092 20\n");  // then nothing: the loop gives it command 2
  ShowVolumeDxDialog();
  EXPECT_EQ(g_channels.volumes.voice, -1000) << "what was moved stays";
  EXPECT_FALSE(MixerIsOpen());
  // With nothing scripted this dialog ends the same way and leaves no handle open.
  ShowVolumeDialog();
  EXPECT_TRUE(DialogOpenHandles().empty());
}

TEST_F(VolumeDialogTest, MusicLinesShowTheirRunningHalfwayLevel) {
  // 32768 reads back as level 32 on the 0 to 64 scale; the synthesizer line stays at 64.
  MixerSetVolumeControl(kMixerLineCompactDisc, 32768);  // level 32
  int lineIn = MixerAddSource(kComponentLineIn, true, 0);
  MixerAddSource(kComponentMicrophone, true, 0);  // a fourth music line: left out
  ASSERT_GT(lineIn, 0);
  EXPECT_EQ(GetMixerVolume(kMixerLineSynthesizer), 64);
  EXPECT_EQ(GetMixerVolume(kMixerLineCompactDisc), 32);
  DialogHandle d = DialogOpenModeless(kVolumeDialog, VolumeDialogProc, nullptr, 0);
  ASSERT_NE(d, 0);
  // The music position starts from the running halfway level: (64 + 32) / 2 = 48, then (48 + 0) /
  // 2 = 24 with line-in at 0, and 64 - 24 = 40.
  EXPECT_EQ(DialogGetValue(d, kVolumeMusic), 40) << "64 - ((64 + 32) / 2 + 0) / 2";
  EXPECT_EQ(DialogGetValue(d, kVolumeMain), 0);
  EXPECT_EQ(DialogGetValue(d, kVolumeWave), 0);
  // A move writes 64 - position to every line of its set.
  DialogQueueInput({d, DialogInputKind::Scroll, kVolumeMusic, 48});
  while (DialogPumpOne()) {
  }
  for (int line : {int{kMixerLineSynthesizer}, int{kMixerLineCompactDisc}, lineIn})
    EXPECT_EQ(GetMixerVolume(line), 15) << line << ": 65535 x 16 >> 6 reads back as 15";
  EXPECT_EQ(GetMixerVolume(kMixerLineWave), 64);
}

TEST_F(VolumeDialogTest, MixerLevelsScaleTheOutput) {
  std::vector<uint8_t> wave =
      WritePcmWave(2, 44100, 16, Pcm16Bytes(std::vector<int16_t>(8820, 20000)));
  SoundObject* s = CreateStaticSoundFromImage(wave.data(), wave.size());
  ASSERT_NE(s, nullptr);
  SetSoundLoop(s, 1);
  PlaySoundObject(s);
  // The looped constant 20000 comes out unchanged at full levels.
  EXPECT_EQ(Render(10)[0], 20000);
  SetMixerVolume(kMixerLineWave, 32);  // 32767: just under half
  // Level 32 is a gain of 32767, so the output is (20000 × 32767) >> 16 = 9999.
  EXPECT_EQ(Render(10)[0], (20000 * 32767) >> 16);
  SetMixerVolume(kMixerLineWave, 64);
  SetMixerVolume(kMixerLineSpeakers, 0);
  EXPECT_EQ(Render(10)[0], 0);
  SetMixerVolume(kMixerLineSpeakers, 64);
  SetMixerVolume(kMixerLineCompactDisc, 0);  // the disc's line scales only the CD tracks
  EXPECT_EQ(Render(10)[0], 20000);
}

// Two "no device" boxes come from the two dialogs and a third from the failed open; none of the
// three calls leaves a dialog.
TEST_F(VolumeDialogTest, WithoutAMixerABoxAndNoDialog) {
  g_systemMixer.noDevice = true;
  ShowVolumeDxDialog();
  ShowVolumeDialog();
  g_systemMixer.noDevice = false;
  g_systemMixer.openFails = true;
  ShowVolumeDxDialog();
  ASSERT_EQ(HeadlessBoxes().size(), 3u);
  EXPECT_EQ(HeadlessBoxes()[0].text, "ミキサーデバイスが見つかりません。");
  EXPECT_EQ(HeadlessBoxes()[1].text, "ミキサーデバイスが見つかりません。");
  EXPECT_EQ(HeadlessBoxes()[2].text, "ミキサーデバイスのオープンに失敗しました。");
  EXPECT_TRUE(DialogOpenHandles().empty());
  // A mixer held open already (a dialog shown): nothing at all.
  g_systemMixer.openFails = false;
  ASSERT_TRUE(MixerOpen());
  ShowVolumeDxDialog();
  EXPECT_EQ(HeadlessBoxes().size(), 3u);
}

}  // namespace
