// The settings dialog driven as a player would: scripted dialog lines on the
// headless backend, opened from the menu or directly.
#include "engine/settings_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/pack.h"
#include "engine/menu.h"
#include "engine/window.h"
#include "platform/dialog/dialog.h"
#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/text.h"
#include "screen/text_window.h"
#include "script/env_settings.h"
#include "script/message.h"
#include "script/services.h"
#include "script/sound_ops.h"
#include "script/system_words.h"
#include "script/vars.h"
#include "sound/channels.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/soundwriters.h"

namespace {

class SettingsDialogTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_vars.localVars = locals_;
    ASSERT_TRUE(g_platform->createWindow("t", 640, 480));
    SetBasePath((dir_.path() + "/").c_str());
    CopySoundFolders();
    StartSoundSystem();
    // The engine's start-up values.
    locals_[kWordVoice] = 1;
    locals_[kWordSoundEffects] = 1;
    locals_[kWordMusic] = 1;
    locals_[kWordGraphicEffects] = kGraphicEffectsFull;
    locals_[kWordMusicSource] = kMusicSourceSMid;
  }
  void TearDown() override {
    // The transcript is closed before the dialogs are reset and the base path is cleared, and
    // localVars is nulled before the array it points at goes away.
    TranscriptClose();
    DialogReset();
    g_vars.localVars = nullptr;
    SetBasePath("");
    EngineTest::TearDown();
  }
  // Runs the dialog with these lines (UTF-8), as a player's input.
  void Run(const std::string& lines) {
    std::string error;
    ASSERT_TRUE(HeadlessLoadInput(lines, &error)) << error;
    ShowSystemConfigDialog();
    // The dialog must have closed itself once the lines ran out; a handle left open fails here.
    EXPECT_TRUE(DialogOpenHandles().empty());
  }
  // Everything the dialog may change.
  struct Settings {
    std::vector<int32_t> words;
    int32_t speed;
    std::string face, saveName;
    int skipMode, pendingCall;
    // The defaulted comparison covers every field, so one EXPECT_EQ checks all the words and
    // settings at once.
    bool operator==(const Settings&) const = default;
  };
  Settings Now() {
    // A snapshot: a copy of all kLocalCount words, the auto-mode speed, the face and save name
    // from the settings header, the skip mode and whether the system call is armed.
    EnvHeader h = CurrentEnvHeader();
    return {std::vector<int32_t>(locals_, locals_ + kLocalCount),
            g_messageDisplay.autoModeSpeed,
            h.fontFace,
            h.saveFileName,
            g_window.skipMode,
            g_services.pendingCallArmed};
  }
  // Creates an empty file of this name in the temporary folder.
  void Touch(const char* name) { ASSERT_TRUE(WriteWholeFile(dir_.file(name).c_str(), "", 0)); }
  std::string Transcript() {
    // Closing first makes the file complete before it is read; a test that wants more lines opens
    // the transcript again.
    TranscriptClose();
    std::string text;
    ReadWholeFile(dir_.file("t.txt").c_str(), &text);
    return text;
  }
  int32_t locals_[kLocalCount] = {};
  TempDir dir_;
};

TEST_F(SettingsDialogTest, InitShowsTheWords) {
  struct Case {
    int word;
    int32_t value;
    int ticked;  // the control that shows it
  } cases[] = {
      {kWordGraphicEffects, 0, kConfigEffectsOff},  {kWordGraphicEffects, 1, kConfigEffectsHalf},
      {kWordGraphicEffects, 2, kConfigEffectsFull}, {kWordGraphicEffects, 7, kConfigEffectsFull},
      {kWordScenarioSkip, 0, kConfigSkipNone},      {kWordScenarioSkip, 1, kConfigSkipAll},
      {kWordScenarioSkip, 2, kConfigSkipAsk},       {kWordScenarioSkip, -3, kConfigSkipAsk},
      {kWordFullScreen, 0, kConfigWindowed},        {kWordFullScreen, 5, kConfigFullScreen},
      {kWordTextDisplay, 0, kConfigTextTyped},      {kWordTextDisplay, 1, kConfigTextNoWait},
      {kWordTextDisplay, 2, kConfigTextNoWait},
  };
  // Each case opens the dialog with one word set and checks which control is ticked. Effects 0 and
  // 1 map to off and half, and 2 or more to full. Skip 0 is none, 1 is all, and any other value is
  // ask. Full screen and text display tick their second control for any non-zero value.
  for (const Case& c : cases) {
    locals_[c.word] = c.value;
    DialogHandle d = DialogOpenModeless(kSystemConfigDialog, SystemConfigDialogProc, nullptr, 0);
    ASSERT_NE(d, 0);
    EXPECT_EQ(DialogGetValue(d, c.ticked), 1) << "word " << c.word << " = " << c.value;
    // Opening the dialog sets confirmOpen, the flag the menu checks before it shows a box.
    EXPECT_EQ(g_window.confirmOpen, 1);
    DialogDestroy(d);
  }
  // Boxes: on, off, and -1 (no device) clear.
  locals_[kWordVoice] = -1;
  locals_[kWordSoundEffects] = 0;
  locals_[kWordMouseFollow] = 1;
  g_messageDisplay.autoModeSpeed = 11;
  DialogHandle d = DialogOpenModeless(kSystemConfigDialog, SystemConfigDialogProc, nullptr, 0);
  EXPECT_EQ(DialogGetValue(d, kConfigVoice), 0);
  EXPECT_EQ(DialogGetValue(d, kConfigSoundEffects), 0);
  EXPECT_EQ(DialogGetValue(d, kConfigMusic), 1);
  EXPECT_EQ(DialogGetValue(d, kConfigMouseFollow), 1);
  EXPECT_EQ(DialogGetValue(d, kConfigAutoSpeed), 5) << "a speed outside 1-10 shows as 5";
  char text[16];
  DialogGetText(d, kConfigAutoSpeedText, text, sizeof text);
  EXPECT_STREQ(text, "5");
  // The wait-off control is hidden, the volume button is enabled, focus starts on OK, and the save
  // name shows without its .sav.
  EXPECT_FALSE(DialogIsVisible(d, kConfigWaitOff));
  EXPECT_TRUE(DialogIsEnabled(d, kConfigVolume));
  EXPECT_EQ(DialogFind(d)->focusId, DialogCommandOk);
  DialogGetText(d, kConfigSaveName, text, sizeof text);
  EXPECT_STREQ(text, "save");
  DialogDestroy(d);
  // A switch is on whatever non-zero value it holds (but -1).
  locals_[kWordSoundEffects] = 2;
  locals_[kWordMouseFollow] = 2;
  d = DialogOpenModeless(kSystemConfigDialog, SystemConfigDialogProc, nullptr, 0);
  EXPECT_EQ(DialogGetValue(d, kConfigSoundEffects), 1);
  EXPECT_EQ(DialogGetValue(d, kConfigMouseFollow), 1);
  DialogDestroy(d);
}

TEST_F(SettingsDialogTest, WithoutASoundDeviceOkStoresMinusOne) {
  // With no sound or voice device, voice and music are greyed out while effects stay enabled.
  g_channels.soundAvailable = 0;
  g_channels.voiceAvailable = 0;
  locals_[kWordVoice] = locals_[kWordMusic] = kWordNoSoundDevice;
  DialogHandle d = DialogOpenModeless(kSystemConfigDialog, SystemConfigDialogProc, nullptr, 0);
  EXPECT_FALSE(DialogIsEnabled(d, kConfigVoice));
  EXPECT_FALSE(DialogIsEnabled(d, kConfigMusic));
  EXPECT_TRUE(DialogIsEnabled(d, kConfigSoundEffects));
  DialogDestroy(d);
  // A player cannot tick them; OK keeps -1.
  Run("dialog press 1003\ndialog press 1005\ndialog press 1004\ndialog press 1\n");
  EXPECT_EQ(locals_[kWordVoice], kWordNoSoundDevice);
  EXPECT_EQ(locals_[kWordMusic], kWordNoSoundDevice);
  EXPECT_EQ(locals_[kWordSoundEffects], 0);
  // OK clears confirmOpen as the dialog closes.
  EXPECT_EQ(g_window.confirmOpen, 0);
}

TEST_F(SettingsDialogTest, OkStoresEveryControl) {
  // One press or entry per control, then OK (1); each expectation below is the stored form of one
  // of them, with the typed font face kept as Shift-JIS.
  Run("dialog press 1000\ndialog press 1007\ndialog press 1013\ndialog press 1003\n"
      "dialog press 1011\ndialog press 1101\ndialog scroll 1104 9\n"
      "dialog set 1100 IPA明朝\ndialog set 1103 mydata\ndialog press 1\n");
  EXPECT_EQ(locals_[kWordFullScreen], 1);
  EXPECT_EQ(locals_[kWordGraphicEffects], kGraphicEffectsHalf);
  EXPECT_EQ(g_services.pendingCallArmed, 1) << "a new effects level calls the system script";
  EXPECT_EQ(locals_[kWordScenarioSkip], kScenarioSkipAsk);
  EXPECT_EQ(locals_[kWordVoice], 0);
  EXPECT_EQ(locals_[kWordTextDisplay], kTextDisplayNoWait);
  EXPECT_EQ(locals_[kWordMouseFollow], 1);
  EXPECT_EQ(g_messageDisplay.autoModeSpeed, 9);
  EXPECT_EQ(Cp932ToUtf8(g_message.fontFace), "IPA明朝");
  // The save name is stored with .sav added.
  EXPECT_STREQ(CurrentEnvHeader().saveFileName, "mydata.sav");
  EXPECT_TRUE(HeadlessFullScreen());
}

TEST_F(SettingsDialogTest, TextsAreCutToTheHeaderAtACharacterBoundary) {
  const std::string kanji20 = "漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢漢";
  const std::string kanji40 = kanji20 + kanji20;  // 80 bytes in Shift-JIS
  struct Case {
    std::string typed;
    size_t faceBytes, saveBytes;  // as stored, the save name with ".sav"
  } cases[] = {
      {kanji40, 62, 58 + 4},        // 63 and 59 would split a character
      {"a" + kanji40, 63, 59 + 4},  // the boundary falls on the limits
      {"short", 5, 5 + 4},
  };
  // The face and the save name are cut to 63 and 59 bytes, before .sav is added, and step back one
  // byte when the limit would fall inside a two-byte character. 40 kanji keep 62 and 58 bytes;
  // with a leading a, 1 + 62 = 63 and 1 + 58 = 59 fit exactly.
  for (const Case& c : cases) {
    Run("dialog set 1100 " + c.typed + "\ndialog set 1103 " + c.typed + "\ndialog press 1\n");
    EnvHeader h = CurrentEnvHeader();
    EXPECT_EQ(strlen(h.fontFace), c.faceBytes) << c.typed;
    EXPECT_EQ(strlen(h.saveFileName), c.saveBytes) << c.typed;
    std::string saved = h.saveFileName;
    EXPECT_EQ(saved.substr(saved.size() - 4), ".sav");
    // What is kept is a prefix of the typed text's Shift-JIS form.
    EXPECT_EQ(Utf8ToCp932(c.typed).compare(0, c.faceBytes, h.fontFace), 0);
  }
}

TEST_F(SettingsDialogTest, SaveFilesOfTheFolderAreListed) {
  // Only names ending in .sav, in any case, with a non-empty stem count, and the stem runs up to
  // the first dot, so two.parts.Sav lists as two. notes.txt, .sav, save.sav.bak and the folder
  // folder.sav are left out.
  Touch("old.sav");
  Touch("x.SAV");
  Touch("two.parts.Sav");
  Touch("notes.txt");
  Touch(".sav");
  Touch("save.sav.bak");
  ASSERT_TRUE(MakeDirectory(dir_.file("folder.sav").c_str()));
  // Japanese names come back in Shift-JIS, from UTF-8 or as the bytes
  // they are.
  const std::string show = "\x95\x5C\x8E\xA6", a = "\x83\x41";
  // One name is written in UTF-8 and one as raw Shift-JIS bytes; both are listed as Shift-JIS, the
  // UTF-8 one as the bytes held in show.
  ASSERT_TRUE(WriteFileNamedAsIs(dir_.file("表示.sav"), ""));
  ASSERT_TRUE(WriteFileNamedAsIs(dir_.file(a + ".sav"), ""));
  std::vector<std::string> stems = ListSaveFileStems();
  std::sort(stems.begin(), stems.end());
  EXPECT_EQ(stems, (std::vector<std::string>{"old", "two", "x", a, show}));
  DialogHandle d = DialogOpenModeless(kSystemConfigDialog, SystemConfigDialogProc, nullptr, 0);
  // The dialog builds every declared control, and the save-name control offers the five stems as
  // its items.
  EXPECT_EQ(DialogFind(d)->controls.size(), size_t(kSystemConfigDialog.controlCount));
  for (const DialogControl& c : DialogFind(d)->controls)
    if (c.id == kConfigSaveName) {
      EXPECT_EQ(c.items.size(), 5u);
    }
  DialogDestroy(d);
  // Choosing one of them; the settings keep the name's Shift-JIS bytes.
  Run("dialog set 1103 old\ndialog press 1\n");
  EXPECT_STREQ(CurrentEnvHeader().saveFileName, "old.sav");
  Run("dialog set 1103 表示\ndialog press 1\n");
  EXPECT_EQ(std::string(CurrentEnvHeader().saveFileName), show + ".sav");
  // A name that would leave the folder is not taken.
  Run("dialog set 1103 ../old\ndialog press 1\n");
  EXPECT_STREQ(CurrentEnvHeader().saveFileName, "save.sav");
}

// The list shows its names as Shift-JIS. A name the system keeps in UTF-8
// that Shift-JIS cannot hold, or bytes that are neither, would show as other
// characters: it is left out, beside names that show as themselves.
TEST_F(SettingsDialogTest, SaveNamesTheListCannotShowAreLeftOut) {
  const std::string wave = "\x94\x67\x81\x60", cafe = "caf\xE9";  // 波～; Latin-1
  for (const std::string& name :
       {std::string("café"), std::string("〜波"), std::string("😀"), cafe, std::string("cafe"),
        std::string("波～"), wave + "2", std::string("ﾃｽ")})
    ASSERT_TRUE(WriteFileNamedAsIs(dir_.file(name + ".sav"), ""));
  // Four of the eight names remain: the plain ASCII one, the UTF-8 波～ listed as the bytes in wave,
  // the raw wave bytes with 2, and the half-width katakana listed as tesu.
  std::vector<std::string> stems = ListSaveFileStems();
  std::sort(stems.begin(), stems.end());
  const std::string tesu = "\xC3\xBD";  // ﾃｽ
  EXPECT_EQ(stems, (std::vector<std::string>{"cafe", wave, wave + "2", tesu}));
  DialogHandle d = DialogOpenModeless(kSystemConfigDialog, SystemConfigDialogProc, nullptr, 0);
  for (const DialogControl& c : DialogFind(d)->controls)
    if (c.id == kConfigSaveName) {
      std::vector<std::string> shown;
      // Each item converted back to UTF-8 gives the name as written, so no item shows as other
      // characters.
      for (const std::string& item : c.items) shown.push_back(Cp932ToUtf8(item));
      std::sort(shown.begin(), shown.end());
      EXPECT_EQ(shown, (std::vector<std::string>{"cafe", "波～", "波～2", "ﾃｽ"}));
    }
  DialogDestroy(d);
}

TEST_F(SettingsDialogTest, TheTrackbarChangesOnlyTheSpeed) {
  g_messageDisplay.autoModeSpeed = 3;
  Settings before = Now();
  Run("dialog scroll 1104 8\ndialog press 1\n");
  Settings after = Now();
  EXPECT_EQ(after.speed, 8);
  // Copying the old speed back leaves any other difference for the comparison to catch.
  after.speed = before.speed;
  EXPECT_EQ(after, before);
  // OK with full screen unchanged does not switch the display.
  EXPECT_FALSE(HeadlessFullScreen());
}

TEST_F(SettingsDialogTest, CancelKeepsAll) {
  g_messageDisplay.autoModeSpeed = 3;
  Settings before = Now();
  Run("dialog press 1000\ndialog press 1008\ndialog press 1014\ndialog press 1004\n"
      "dialog press 1005\ndialog press 1101\ndialog scroll 1104 10\n"
      "dialog set 1100 IPA明朝\ndialog set 1103 other\ndialog press 2\n");
  // Cancel (2) drops every change made in the dialog, so the snapshot matches the one taken
  // before.
  EXPECT_EQ(Now(), before);
  EXPECT_EQ(g_window.confirmOpen, 0);
  // Escape (no line left) is Cancel too.
  Run("dialog press 1000\n");
  EXPECT_EQ(Now(), before);
}

TEST_F(SettingsDialogTest, SkipAllOnReadTextTurnsSkipOnThroughTheMenu) {
  std::string error;
  struct Case {
    int read;
    int skipMode;
    const char* label;
  } cases[] = {{0, 0, "スキップ"}, {1, 1, "ストップ"}};
  for (const Case& c : cases) {
    // With unread text, choosing skip-all leaves skipping off and the label as it was; with read
    // text it turns skipping on through the menu's toggle.
    g_menu.messageAlreadyRead = c.read;
    // 1014 picks skip-all and 1 is OK; the menu command opens the dialog itself.
    ASSERT_TRUE(HeadlessLoadInput("dialog press 1014\ndialog press 1\n", &error));
    RunMenuCommand(kMenuSettings);
    EXPECT_EQ(locals_[kWordScenarioSkip], kScenarioSkipAll);
    EXPECT_EQ(g_window.skipMode, c.skipMode);
    HeadlessMenuItem item;
    ASSERT_TRUE(HeadlessMenuItemState(kMenuSkip, &item));
    EXPECT_EQ(item.label, c.label);
    EXPECT_TRUE(item.enabled) << "the menu comes back with skip allowed";
    ASSERT_TRUE(HeadlessMenuItemState(kMenuSettings, &item));
    EXPECT_TRUE(item.enabled);
  }
  // Back to none: skipping stops.
  ASSERT_TRUE(HeadlessLoadInput("dialog press 1012\ndialog press 1\n", &error));
  RunMenuCommand(kMenuSettings);
  EXPECT_EQ(g_window.skipMode, 0);
}

TEST_F(SettingsDialogTest, FullScreenAppliesOnceAtOk) {
  // 1000 ticks full screen, and OK switches the backend.
  Run("dialog press 1000\ndialog press 1\n");
  EXPECT_TRUE(HeadlessFullScreen());
  // Unchanged, OK does not switch again (the backend is put back to show it).
  g_platform->setFullScreen(false, 640, 480);
  Run("dialog press 1\n");
  EXPECT_FALSE(HeadlessFullScreen());
  // 1001 chooses windowed: the word becomes 0 and the backend stays windowed.
  Run("dialog press 1001\ndialog press 1\n");
  EXPECT_EQ(locals_[kWordFullScreen], 0);
  EXPECT_FALSE(HeadlessFullScreen());
}

TEST_F(SettingsDialogTest, TheEffectsLevelArmsTheSystemCallOnlyWhenItChanges) {
  // A press that leaves the effects level as it was arms no system call; changing the level to off
  // arms it.
  Run("dialog press 1006\ndialog press 1\n");
  EXPECT_EQ(g_services.pendingCallArmed, 0);
  Run("dialog press 1008\ndialog press 1\n");
  EXPECT_EQ(locals_[kWordGraphicEffects], kGraphicEffectsOff);
  EXPECT_EQ(g_services.pendingCallArmed, 1);
}

TEST_F(SettingsDialogTest, MusicFollowsItsSwitchWithThePlayOpcodesLoopFlag) {
  // A 0.1 s mono wave: 2205 samples at 22050 Hz.
  std::vector<uint8_t> wave =
      WritePcmWave(1, 22050, 16, Pcm16Bytes(ToneSamples16(1, 22050, 2205, 440, 0.5)));
  ASSERT_TRUE(WriteWholeFile(dir_.file("bgm.wav").c_str(), wave.data(), wave.size()));
  // When the switch comes back on, the restart plays the file named here.
  snprintf(g_soundOps.musicName, sizeof g_soundOps.musicName, "bgm.wav");
  g_channels.volumes.stream = -1200;  // a volume is no loop flag
  struct Case {
    int loop;
  } cases[] = {{1}, {0}};
  // In each case, switching off stops the music and empties its channel; switching on plays it
  // again with the loop flag from musicLoop, and the transcript logs that flag.
  for (const Case& c : cases) {
    g_soundOps.musicLoop = c.loop;
    Run("dialog press 1005\ndialog press 1\n");  // off
    EXPECT_EQ(locals_[kWordMusic], 0);
    EXPECT_EQ(g_channels.channelSounds[kMusicChannel], nullptr);
    // The transcript is opened only for the switch-on, so its text holds just that run's play.
    ASSERT_TRUE(TranscriptOpen(dir_.file("t.txt").c_str()));
    Run("dialog press 1005\ndialog press 1\n");  // on again
    EXPECT_EQ(locals_[kWordMusic], 1);
    ASSERT_NE(g_channels.channelSounds[kMusicChannel], nullptr);
    EXPECT_EQ(g_channels.soundChannels[kMusicChannel].loop, c.loop);
    EXPECT_NE(Transcript().find("channel 1 play loop " + std::to_string(c.loop)),
              std::string::npos);
  }
  // Unchanged, the music is left alone.
  SoundObject* playing = g_channels.channelSounds[kMusicChannel];
  Run("dialog press 1\n");
  EXPECT_EQ(g_channels.channelSounds[kMusicChannel], playing);
}

TEST_F(SettingsDialogTest, EffectChannelsStopAndPlayAgain) {
  std::vector<uint8_t> wave =
      WritePcmWave(1, 22050, 16, Pcm16Bytes(ToneSamples16(1, 22050, 2205, 440, 0.5)));
  ASSERT_TRUE(WriteWholeFile(dir_.file("se.wav").c_str(), wave.data(), wave.size()));
  // Channel 2 plays se.wav; the replay checked below comes with loop 1.
  PlayChannelSound("se.wav", 2, 1);
  ASSERT_NE(g_channels.channelSounds[2], nullptr);
  ASSERT_TRUE(TranscriptOpen(dir_.file("t.txt").c_str()));
  Run("dialog press 1004\ndialog press 1\n");
  EXPECT_EQ(locals_[kWordSoundEffects], 0);
  // Turning the effects off stops the playing effect channel.
  EXPECT_NE(Transcript().find("channel 2 stop"), std::string::npos);
  ASSERT_TRUE(TranscriptOpen(dir_.file("t.txt").c_str()));
  // Turning them back on replays channel 2 with its loop flag and leaves channel 3, never played,
  // alone.
  Run("dialog press 1004\ndialog press 1\n");
  std::string t = Transcript();
  EXPECT_NE(t.find("channel 2 play loop 1"), std::string::npos) << t;
  EXPECT_EQ(t.find("channel 3 play"), std::string::npos) << "an empty channel stays empty";
}

TEST_F(SettingsDialogTest, TheVolumeButtonOpensTheLevelsDialogOverIt) {
  ASSERT_TRUE(TranscriptOpen(dir_.file("t.txt").c_str()));
  // Each line fires at a pump of the dialog innermost then.
  Run("dialog press 40030\npump 2 dialog scroll 1091 100\npump 3 dialog press 1\n"
      "pump 3 dialog press 1\n");
  // 40030 opens the levels dialog, whose control 1091 is moved to 100; the two presses of 1 close
  // the levels dialog first and then the settings dialog.
  std::string t = Transcript();
  EXPECT_NE(t.find("dialog VOLUMEDX_DLG end"), std::string::npos) << t;
  // The control at 100 ends as -5000, both in the stream volume and in the settings header's music
  // volume.
  EXPECT_EQ(g_channels.volumes.stream, -5000);
  EXPECT_EQ(CurrentEnvHeader().musicVolume, -5000);
}

}  // namespace
