// The sound, music and CD-track opcodes over the real sound layer (headless
// device): what each plays under the switches of system words 6, 7, 8 and
// 11, the sound availability, skip mode and the kind of music name, and the
// CD's tracks from the game's track files.
#include "script/sound_ops.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "core/modes.h"
#include "engine/window.h"
#include "platform/file.h"
#include "platform/midi/midi.h"
#include "platform/text.h"
#include "screen/text_window.h"
#include "script/system_words.h"
#include "sound/channels.h"
#include "sound/mci.h"
#include "sound/sound.h"
#include "tests/script/fixture.h"
#include "tests/support/cd_tracks.h"
#include "tests/support/tempdir.h"
#include "tools/smfwriter.h"
#include "tools/soundwriters.h"
#include "tools/voicewriter.h"

namespace {

class SoundOpsTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    SetBasePath((dir_.path() + "/").c_str());
    CopySoundFolders();
    StartSoundSystem();
    std::vector<uint8_t> wave =
        WritePcmWave(1, 22050, 16, Pcm16Bytes(ToneSamples16(1, 22050, 22050, 440, 0.3)));
    Write("bgm.wav", wave);
    Write("se.wav", wave);
    Write("titleS.Mid", SmfTune(4));
    Write("titleM.Mid", SmfTune(4));
    VoiceArchiveWriter voices;
    voices.Add(1, wave);
    voices.Add(1, wave);
    std::string error;
    ASSERT_TRUE(voices.Write(dir_.path(), &error)) << error;
    SetName(g_services.musicNames, 0, "BGM.WAV", 1500);
    SetName(g_services.musicNames, 1, "Title", 0);
    SetName(g_services.effectNames, 0, "se", 0);
    Words(1, 1, 1, kMusicSourceSMid);
    ASSERT_TRUE(TranscriptOpen(dir_.file("t.txt").c_str()));
  }
  void TearDown() override {
    TranscriptClose();
    SetBasePath("");
    ScriptTest::TearDown();
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteWholeFile(dir_.file(name).c_str(), bytes.data(), bytes.size()));
  }
  static void SetName(NameRow* table, int row, const char* name, int32_t value) {
    snprintf(table[row].name, sizeof table[row].name, "%s", name);
    table[row].value = value;
  }
  static void Words(int voice, int effects, int music, int source) {
    g_vars.localVars[kWordVoice] = voice;
    g_vars.localVars[kWordSoundEffects] = effects;
    g_vars.localVars[kWordMusic] = music;
    g_vars.localVars[kWordMusicSource] = source;
  }
  // Run a piece of script to its end; the end word leaves mode 27 on top,
  // which the next piece starts from again.
  void RunScript(const std::string& text) {
    ModeEntry* top = TopMode();
    if (top && top->mode == kModeEnd) ResetModeStack();
    Load(text + "\nend");
    Run();
  }
  // Whether loading the song of row says its file cannot be found: a song
  // found may still find no synthesizer.
  bool SongMissing(int row) {
    size_t before = HeadlessBoxes().size();
    RunScript("load_music " + std::to_string(row));
    for (size_t i = before; i < HeadlessBoxes().size(); i++)
      if (HeadlessBoxes()[i].text == "The file cannot be found or read.") return true;
    return false;
  }
  std::string Transcript() {
    TranscriptClose();
    std::string t;
    ReadWholeFile(dir_.file("t.txt").c_str(), &t);
    TranscriptOpen(dir_.file("t.txt").c_str());
    return t;
  }
  // What plays now: the music channel, the MIDI song, a request of the CD.
  std::string Music() {
    std::string out;
    SoundObject* s = g_channels.channelSounds[kMusicChannel];
    if (s && s->playing) out += s->sourceKind == kSourceStatic ? "static " : "stream ";
    if (MidiPlaying()) out += "midi ";
    if (Transcript().find("mci cd play") != std::string::npos) out += "cd ";
    return out.empty() ? "nothing" : out.substr(0, out.size() - 1);
  }

  TempDir dir_;
};

TEST_F(SoundOpsTest, MusicPlaysByTheSwitchesAndTheKindOfName) {
  if (!MidiSoundFontPath()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  struct Case {
    const char* what;
    int music, available, source, skip, row;
    const char* plays;
  } cases[] = {
      {"wave music", 1, 1, kMusicSourceSMid, 0, 0, "stream"},
      {"wave music from memory", 1, 1, kMusicSourceXMid, 0, 0, "stream"},
      {"music off", 0, 1, kMusicSourceSMid, 0, 0, "nothing"},
      {"no device", -1, 1, kMusicSourceSMid, 0, 0, "nothing"},
      {"not available", 1, 0, kMusicSourceSMid, 0, 0, "nothing"},
      {"midi music", 1, 1, kMusicSourceSMid, 0, 1, "midi"},
      {"midi through M", 1, 1, 0, 0, 1, "midi"},
      {"midi, skipping", 1, 1, kMusicSourceSMid, 1, 1, "midi"},
      {"cd for a wave name", 1, 1, kMusicSourceCd, 0, 0, "cd"},
      {"cd for a midi name", 1, 1, kMusicSourceCd, 0, 1, "cd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunScript("stop_music\nfree_music");
    Transcript();
    TranscriptClose();
    FileDelete(dir_.file("t.txt").c_str());
    TranscriptOpen(dir_.file("t.txt").c_str());
    Words(1, 1, c.music, c.source);
    g_channels.soundAvailable = c.available;
    g_window.skipMode = c.skip;
    RunScript("load_music " + std::to_string(c.row) + "\nplay_music 1");
    EXPECT_EQ(Music(), c.plays);
    g_channels.soundAvailable = 1;
    g_window.skipMode = 0;
  }
}

TEST_F(SoundOpsTest, LoadMusicRecordsTheNameWhateverTheSwitch) {
  Words(1, 1, 0, kMusicSourceSMid);
  RunScript("load_music 0");
  EXPECT_EQ(g_soundOps.musicIndex, 0);
  EXPECT_STREQ(g_soundOps.musicName, "bgm.wav");
  EXPECT_EQ(Music(), "nothing");
  // Switched on later, the music recorded plays, its loop point from the
  // name table's value.
  Words(1, 1, 1, kMusicSourceSMid);
  RunScript("load_music 0\nplay_music 1");
  EXPECT_EQ(Music(), "stream");
  // 1500 ms of 22,050 Hz mono 16-bit.
  EXPECT_EQ(g_channels.channelSounds[kMusicChannel]->loopPoint, 1500u * 44100 / 2000 * 2);
  // Rows outside the table are refused; the operands are still read.
  RunScript("load_music 128\nload_music -1\nL[30] = 7");
  EXPECT_STREQ(g_soundOps.musicName, "bgm.wav");
  EXPECT_EQ(g_vars.localVars[30], 7);
}

// Music source 3 plays the track files from track F to track L: F the
// track of opcode 59, one further with the offset flag; L the next track,
// or the disc's end with the play-to-the-end flag. The tracks are heard one
// after another, and the end of the last reaches the music-ended flag
// through the main window.
TEST_F(SoundOpsTest, TheCdPlaysFromTrackFToTrackL) {
  struct Case {
    int tracks, track, offset, toEnd;
    std::vector<int> heard;
  } cases[] = {
      {3, 1, 0, 0, {1}}, {3, 1, 1, 0, {2}}, {3, 1, 0, 1, {1, 2, 3}},
      {3, 2, 1, 1, {3}}, {3, 3, 0, 0, {3}}, {3, 4, 0, 0, {}},
      {3, 0, 0, 0, {}},  {5, 5, 1, 0, {}},  // past the disc's last track: nothing plays
  };
  PlatformSetWindowProc(MainWndProc);
  HeadlessKeepAudio(true);
  Words(1, 1, 1, kMusicSourceCd);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tracks << " tracks, track " << c.track << " offset "
                                    << c.offset << " to the end " << c.toEnd);
    RunScript("stop_music\nfree_music");
    ASSERT_TRUE(WriteCdTrackFiles(dir_.path(), c.tracks));
    g_mci.cdTrackOffset = c.offset;
    g_mci.cdPlayToEnd = c.toEnd;
    HeadlessClearAudio();
    RunScript("set_cd_track " + std::to_string(c.track) + "\nload_music 1\nplay_music 0");
    std::vector<int16_t> heard;
    int result;
    for (int ms = 0; ms < 2500 && !g_loop.mciNotified; ms += 10) {
      PlatformSleep(10);
      std::vector<int16_t> out = HeadlessAudio();
      heard.insert(heard.end(), out.begin(), out.end());
      HeadlessClearAudio();
      while (PumpOnePending(&result)) {
      }
    }
    EXPECT_EQ(CdTracksHeard(heard), c.heard);
    EXPECT_EQ(g_loop.mciNotified, c.heard.empty() ? 0 : 1);
    EXPECT_FALSE(CdAudioPlaying());
    EXPECT_TRUE(HeadlessBoxes().empty());
  }
  PlatformSetWindowProc(nullptr);
}

// Opcode 168 waits for MIDI only, never for the CD; 166 stops the CD and
// 167 closes it.
TEST_F(SoundOpsTest, TheCdIsStoppedAndClosedButNotWaitedFor) {
  ASSERT_TRUE(WriteCdTrackFiles(dir_.path(), 2));
  Words(1, 1, 1, kMusicSourceCd);
  RunScript("set_cd_track 2\nload_music 0\nplay_music 1\nwait_midi");
  EXPECT_EQ(TopModeNumber(), kModeEnd) << "ran on while the CD plays";
  EXPECT_TRUE(CdAudioPlaying());
  ResetModeStack();
  RunScript("stop_music");
  EXPECT_FALSE(CdAudioPlaying());
  EXPECT_EQ(g_mci.devices[kMciCd].open, 1);
  RunScript("wait_midi\nfree_music");
  EXPECT_EQ(TopModeNumber(), kModeEnd) << "nothing to wait for";
  EXPECT_EQ(g_mci.devices[kMciCd].opened, 0);
  std::string t = Transcript();
  for (const char* line : {"mci cd open 2 tracks", "mci cd play track 2", "mci cd track 2",
                           "mci cd stop", "mci cd close"})
    EXPECT_NE(t.find(line), std::string::npos) << line << " in:\n" << t;
}

TEST_F(SoundOpsTest, StopFreeAndTheEndedFlag) {
  Words(1, 1, 1, kMusicSourceSMid);
  g_loop.mciNotified = 1;
  RunScript("load_music 0\nplay_music 0\nmusic_ended");
  EXPECT_EQ(g_vars.localVars[kWordResult], 0) << "play clears it";
  EXPECT_EQ(g_channels.soundChannels[kMusicChannel].loop, 0);
  g_loop.mciNotified = 1;
  RunScript("music_ended");
  EXPECT_EQ(g_vars.localVars[kWordResult], 1);
  RunScript("stop_music");
  EXPECT_EQ(g_loop.mciNotified, 0);
  EXPECT_EQ(Music(), "nothing");
  ASSERT_NE(g_channels.channelSounds[kMusicChannel], nullptr);
  RunScript("free_music");
  EXPECT_EQ(g_channels.channelSounds[kMusicChannel], nullptr);
}

TEST_F(SoundOpsTest, WaitMidiWaitsOnlyWhileASongPlays) {
  RunScript("wait_midi");
  EXPECT_EQ(TopModeNumber(), kModeEnd) << "ran on to the end";
  if (!MidiSoundFontPath()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  ResetModeStack();
  RunScript("load_music 1\nplay_music 0\nwait_midi");
  EXPECT_EQ(TopModeNumber(), kModeWaitMci);
  // A song still playing is waited for whatever the source says now.
  ResetModeStack();
  Words(1, 1, 1, kMusicSourceCd);
  RunScript("wait_midi");
  EXPECT_EQ(TopModeNumber(), kModeWaitMci);
}

// A song that cannot be opened is reported once, by the opcode that opens
// it: the load, or the play of music named while it was switched off. Later
// plays find the device closed and do nothing, as after freeing the music.
TEST_F(SoundOpsTest, AMissingSongIsReportedOnceAndAClosedDevicePlaysNothing) {
  SetName(g_services.musicNames, 2, "Gone", 0);
  struct Case {
    const char* what;
    std::string script;
  } cases[] = {
      {"named with music on", "load_music 2\nplay_music 1\nplay_music 1"},
      {"named with music off", "L[8] = 0\nload_music 2\nL[8] = 1\nplay_music 1\nplay_music 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t before = HeadlessBoxes().size();
    RunScript(c.script);
    std::vector<std::string> captions;
    for (size_t i = before; i < HeadlessBoxes().size(); i++)
      captions.push_back(HeadlessBoxes()[i].caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"Midi Open Error", "Midi Open"}));
    EXPECT_EQ(g_mci.devices[kMciMidi].opened, 0);
  }
  if (!MidiSoundFontPath()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  RunScript("load_music 1\nfree_music\nplay_music 1");
  EXPECT_EQ(Music(), "nothing");
  EXPECT_EQ(g_mci.devices[kMciMidi].opened, 0);
}

// A game copied to Linux holds its Japanese names in UTF-8, one unpacked
// without conversion as Shift-JIS bytes: songs, wave files and effects are
// found under either. "ア" (83 41) and "ヂ" (83 61) are two names; another
// case of a name's ASCII letters is the same name.
TEST_F(SoundOpsTest, JapaneseNamesAreFoundInUtf8AndAsBytes) {
  const std::string show = "\x95\x5C\x8E\xA6", a = "\x83\x41", di = "\x83\x61";
  std::string song, wave;
  ASSERT_TRUE(ReadWholeFile(dir_.file("titleS.Mid").c_str(), &song));
  ASSERT_TRUE(ReadWholeFile(dir_.file("se.wav").c_str(), &wave));
  SetName(g_services.musicNames, 2, show.c_str(), 0);
  SetName(g_services.musicNames, 3, a.c_str(), 0);
  SetName(g_services.musicNames, 4, di.c_str(), 0);
  SetName(g_services.effectNames, 1, show.c_str(), 0);
  SetName(g_services.effectNames, 2, di.c_str(), 0);
  for (bool bytes : {false, true}) {
    SCOPED_TRACE(bytes ? "Shift-JIS bytes" : "UTF-8");
    std::vector<std::string> placed;
    for (const auto& [name, content] : {std::pair{show + "S.Mid", song},
                                        {a + "s.MID", song},
                                        {show + ".wav", wave},
                                        {a + ".WAV", wave}}) {
      placed.push_back(dir_.file(bytes ? name : Cp932ToUtf8(name)));
      ASSERT_TRUE(WriteFileNamedAsIs(placed.back(), content));
    }
    for (const auto& [row, found] : {std::pair{2, true}, {3, true}, {4, false}}) {
      EXPECT_EQ(SongMissing(row), !found) << row;
    }
    for (const auto& [name, found] :
         {std::pair{std::string("表示.wav"), true}, {"ア.wav", true}, {"ヂ.wav", false}}) {
      RunScript("play_wave_file \"" + name + "\"");
      EXPECT_EQ(g_mci.devices[kMciWave].playing, found ? 1 : 0) << name;
      RunScript("stop_wave_file");
    }
    for (const auto& [row, found] : {std::pair{1, true}, {2, false}}) {
      RunScript("free_channel 4\nplay_effect " + std::to_string(row) + ", 4, 0");
      EXPECT_EQ(g_channels.channelSounds[4] != nullptr, found) << row;
    }
    for (const std::string& path : placed) unlink(path.c_str());
  }
}

// The transcript is UTF-8: a Japanese name a script gives in Shift-JIS is
// written as the player is shown it, beside a name of plain ASCII.
TEST_F(SoundOpsTest, TheTranscriptNamesSoundsInUtf8) {
  const std::string show = "\x95\x5C\x8E\xA6";  // 表示
  std::string song, wave;
  ASSERT_TRUE(ReadWholeFile(dir_.file("titleS.Mid").c_str(), &song));
  ASSERT_TRUE(ReadWholeFile(dir_.file("se.wav").c_str(), &wave));
  ASSERT_TRUE(WriteFileNamedAsIs(dir_.file("表示S.Mid"), song));
  ASSERT_TRUE(WriteFileNamedAsIs(dir_.file("表示.wav"), wave));
  SetName(g_services.musicNames, 2, show.c_str(), 0);
  SetName(g_services.effectNames, 1, show.c_str(), 0);
  for (int row : {0, 1}) RunScript("free_channel 4\nplay_effect " + std::to_string(row) + ", 4, 0");
  std::string t = Transcript();
  EXPECT_NE(t.find("channel 4 load se.wav static loop 0\n"), std::string::npos) << t;
  EXPECT_NE(t.find("channel 4 load 表示.wav static loop 0\n"), std::string::npos) << t;
  if (!MidiSoundFontPath()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  for (int row : {1, 2}) RunScript("load_music " + std::to_string(row));
  t = Transcript();
  EXPECT_NE(t.find("mci midi open titleS.Mid\n"), std::string::npos) << t;
  EXPECT_NE(t.find("mci midi open 表示S.Mid\n"), std::string::npos) << t;
}

// A game unpacked with a JIS table names the song "波～" (81 60 in code page
// 932) "波〜" (U+301C), and one copied from a Mac names "ガム" with a separate
// sound mark: each is found; "カム" is another song.
TEST_F(SoundOpsTest, SongsAreFoundUnderAnotherSpellingOfTheirCharacters) {
  std::string song;
  ASSERT_TRUE(ReadWholeFile(dir_.file("titleS.Mid").c_str(), &song));
  SetName(g_services.musicNames, 2, "\x94\x67\x81\x60", 0);
  SetName(g_services.musicNames, 3, "\x83\x4B\x83\x80", 0);
  SetName(g_services.musicNames, 4, "\x83\x4A\x83\x80", 0);
  ASSERT_TRUE(WriteFileNamedAsIs(dir_.file("波〜S.Mid"), song));
  ASSERT_TRUE(WriteFileNamedAsIs(dir_.file("カ\u3099ムS.Mid"), song));
  for (const auto& [row, found] : {std::pair{2, true}, {3, true}, {4, false}}) {
    EXPECT_EQ(SongMissing(row), !found) << row;
  }
}

TEST_F(SoundOpsTest, EffectsByTheirSwitchAndTheirTable) {
  struct Case {
    const char* what;
    std::string script;
    int effects, skip, channel;
    bool plays;
  } cases[] = {
      {"effect", "play_effect 0, 4, 0", 1, 0, 4, true},
      {"effects off", "play_effect 0, 4, 0", 0, 0, 4, false},
      {"effect while skipping", "play_effect 0, 4, 0", 1, 1, 4, true},
      {"row outside the table", "play_effect 200, 4, 0", 1, 0, 4, false},
      {"channel outside the table", "play_effect 0, 16, 0", 1, 0, 4, false},
      {"looping sound", "play_looping_sound 0", 1, 0, 1, true},
      {"looping sound, effects off", "play_looping_sound 0", 0, 0, 1, false},
      {"looping sound while skipping", "play_looping_sound 0", 1, 1, 1, false},
      {"looping sound outside the table", "play_looping_sound -1", 1, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunScript("free_channel 4\nfree_music_channel");
    Words(1, c.effects, 1, kMusicSourceSMid);
    g_window.skipMode = c.skip;
    RunScript(c.script + "\nL[30] = 9");
    SoundObject* s = g_channels.channelSounds[c.channel];
    EXPECT_EQ(s != nullptr && s->playing, c.plays);
    EXPECT_EQ(g_vars.localVars[30], 9) << "the operands are read whatever is refused";
    g_vars.localVars[30] = 0;
    g_window.skipMode = 0;
  }
  RunScript("play_looping_sound 0");
  EXPECT_EQ(g_channels.soundChannels[kMusicChannel].loop, 1);
  EXPECT_EQ(g_channels.soundChannels[kMusicChannel].isStream, 1);
  RunScript("free_channel 99\nfree_channel -4\nfree_music_channel");
  EXPECT_EQ(g_channels.channelSounds[kMusicChannel], nullptr);
}

TEST_F(SoundOpsTest, VoicesByTheirSwitchAndMode) {
  struct Case {
    const char* what;
    std::string script;
    int voice, skip, available;
    bool plays;
    int topMode;
    int32_t messageVoice = kNoMessageVoice;  // what the message display last voiced
  } cases[] = {
      {"voice", "play_voice 0, 0, 1", 1, 0, 1, true, kModeEnd},
      {"voice and wait", "play_voice 1, 0, 1", 1, 0, 1, true, kModeWaitVoice},
      {"voice of opcode 34", "set_voice_number 1, 255\nplay_voice 0, 255", 1, 0, 1, true, kModeEnd},
      {"the message's voice (none)", "play_voice -1, 0, 1", 1, 0, 1, false, kModeEnd},
      {"the message's voice", "play_voice -1, 0, 7", 1, 0, 1, true, kModeEnd, 1},
      {"voice off", "play_voice 0, 0, 1", 0, 0, 1, false, kModeEnd},
      {"no device", "play_voice 0, 0, 1", -1, 0, 1, false, kModeEnd},
      {"skipping", "play_voice 0, 0, 1", 1, 1, 1, false, kModeEnd},
      {"not available", "play_voice 0, 0, 1", 1, 0, 0, false, kModeEnd},
      {"negative voice", "play_voice 0, 0, -1", 1, 0, 1, false, kModeEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetModeStack();
    FreeChannel(kVoiceChannel);
    g_message.currentVoice = c.messageVoice;
    Words(c.voice, 1, 1, kMusicSourceSMid);
    g_window.skipMode = c.skip;
    g_channels.voiceAvailable = c.available;
    RunScript(c.script);
    EXPECT_EQ(g_channels.channelSounds[kVoiceChannel] != nullptr, c.plays);
    EXPECT_EQ(TopModeNumber(), c.topMode);
    g_window.skipMode = 0;
    g_channels.voiceAvailable = 1;
  }
  ResetModeStack();
  RunScript("wait_voice");
  EXPECT_EQ(TopModeNumber(), kModeWaitVoice);
  EXPECT_EQ(TopMode()->param, kVoiceChannel);
}

TEST_F(SoundOpsTest, VolumesReadBackNegatedAsTheyWereSet) {
  struct Case {
    int kind, value, read;
  } cases[] = {
      {0, 1000, 1000}, {1, 2500, 2500}, {-1, 0, 0},        {2, 10000, 10000},
      {7, 300, 300},   {0, -50, 0},     {1, 20000, 10000}, {-1, INT32_MIN, 0},
  };
  for (const Case& c : cases) {
    RunScript("set_volume " + std::to_string(c.kind) + ", " + std::to_string(c.value) +
              "\nread_volume " + std::to_string(c.kind));
    EXPECT_EQ(g_vars.localVars[kWordResult], c.read) << c.kind << " " << c.value;
  }
  EXPECT_EQ(g_channels.volumes.effect, -300) << "kinds other than -1, 0, 1 are the effects";
  EXPECT_EQ(g_sound.masterVolume, 0) << "applied at once";
}

TEST_F(SoundOpsTest, WaveFilesThroughTheMciDevice) {
  RunScript("play_wave_file \"se.wav\"");
  EXPECT_EQ(g_mci.devices[kMciWave].playing, 1);
  RunScript("stop_wave_file");
  EXPECT_EQ(g_mci.devices[kMciWave].opened, 0);
  // A name that leaves the folder, or is longer than its buffer, opens
  // nothing; the script goes on after it.
  RunScript("play_wave_file \"../se.wav\"\nplay_wave_file \"" + std::string(300, 'a') +
            "\"\nL[30] = 5");
  EXPECT_EQ(g_mci.devices[kMciWave].opened, 0);
  EXPECT_EQ(g_vars.localVars[30], 5);
  RunScript("skip_expr 3 + 4\nL[31] = 6");
  EXPECT_EQ(g_vars.localVars[31], 6);
}

}  // namespace
