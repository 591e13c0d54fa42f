// The MCI devices on the headless backend: the MIDI sequencer rendering a
// song written by the SMF writer, the wave device, CD audio from track
// files, and the notification each play posts at its end.
#include "sound/mci.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/pack.h"
#include "platform/file.h"
#include "platform/midi/midi.h"
#include "sound/channels.h"
#include "sound/sound.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/cd_tracks.h"
#include "tests/support/tempdir.h"
#include "tools/smfwriter.h"
#include "tools/soundwriters.h"

namespace {

int32_t g_musicSource = 0;
int32_t MusicSource() { return g_musicSource; }

// Notifications waiting in the main window's queue (taken out).
std::vector<EngineEvent> TakeNotifications() {
  std::vector<EngineEvent> out;
  EngineEvent e;
  while (g_platform->peekEvent(&e, true))
    if (e.kind == EventKind::MciNotify) out.push_back(e);
  return out;
}

int64_t Energy(const std::vector<int16_t>& frames) {
  int64_t sum = 0;
  for (int16_t s : frames) sum += s < 0 ? -s : s;
  return sum;
}

class MciTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    if (!MidiSoundFontPath()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    SetBasePath((dir_.path() + "/").c_str());
    CopySoundFolders();
    g_musicSource = 0;
    g_soundEngineCalls.musicSource = MusicSource;
    StartSoundSystem();
  }
  void TearDown() override {
    SetBasePath("");
    SoundTest::TearDown();
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteWholeFile(dir_.file(name).c_str(), bytes.data(), bytes.size()));
  }
  // A two-note song (1 s) named Title for the music source's suffix.
  void OpenTitle() {
    Write("TitleM.Mid", SmfTune(2));
    snprintf(g_mci.midiName, sizeof g_mci.midiName, "title");
    OpenMidi();
    ASSERT_EQ(g_mci.devices[kMciMidi].open, 1);
  }
  TempDir dir_;
};

TEST(MidiSuffix, ByMusicSource) {
  EXPECT_STREQ(MidiSuffix(1), "X.Mid");
  EXPECT_STREQ(MidiSuffix(2), "S.Mid");
  for (int source : {0, 3, -1, 4}) EXPECT_STREQ(MidiSuffix(source), "M.Mid") << source;
}

TEST_F(MciTest, TheMusicSourceChoosesTheFile) {
  Write("TitleX.Mid", SmfTune(1));
  Write("TitleS.Mid", SmfTune(1));
  Write("TitleM.Mid", SmfTune(1));
  snprintf(g_mci.midiName, sizeof g_mci.midiName, "Title");
  for (int32_t source : {1, 2, 0, 3}) {
    g_musicSource = source;
    OpenMidi();
    EXPECT_EQ(g_mci.devices[kMciMidi].open, 1) << source;
    CloseMidi();
    EXPECT_EQ(g_mci.devices[kMciMidi].open, 0);
  }
  EXPECT_TRUE(HeadlessBoxes().empty());
}

TEST_F(MciTest, ASongOpensInAGameFolderWithALongPath) {
  std::string folder = dir_.path() + "/" + std::string(200, 'a') + "/" + std::string(200, 'b');
  ASSERT_TRUE(MakeDirectory(folder.substr(0, folder.rfind('/')).c_str()));
  ASSERT_TRUE(MakeDirectory(folder.c_str()));
  std::vector<uint8_t> song = SmfTune(1);
  ASSERT_TRUE(WriteWholeFile((folder + "/TitleM.Mid").c_str(), song.data(), song.size()));
  SetBasePath((folder + "/").c_str());
  snprintf(g_mci.midiName, sizeof g_mci.midiName, "Title");
  OpenMidi();
  EXPECT_EQ(g_mci.devices[kMciMidi].open, 1);
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
}

TEST_F(MciTest, AMissingSongShowsBothBoxesWhateverTheErrorSetting) {
  ASSERT_EQ(g_mci.showErrors, 0);
  snprintf(g_mci.midiName, sizeof g_mci.midiName, "gone");
  OpenMidi();
  ASSERT_EQ(HeadlessBoxes().size(), 2u);
  EXPECT_EQ(HeadlessBoxes()[0].caption, "Midi Open Error");
  EXPECT_EQ(HeadlessBoxes()[1].caption, "Midi Open");
  EXPECT_EQ(HeadlessBoxes()[1].text, dir_.path() + "/goneM.Mid");
  EXPECT_EQ(g_mci.devices[kMciMidi].opened, 0);
  // Not a song, and a name that leaves the folder: the same.
  Write("junkM.Mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96});
  snprintf(g_mci.midiName, sizeof g_mci.midiName, "junk");
  OpenMidi();
  snprintf(g_mci.midiName, sizeof g_mci.midiName, "../title");
  OpenMidi();
  EXPECT_EQ(HeadlessBoxes().size(), 6u);
  EXPECT_EQ(g_mci.devices[kMciMidi].opened, 0);
}

TEST_F(MciTest, ASongRendersAndPostsOneNotificationAtItsEnd) {
  OpenTitle();
  PlayMidi();
  EXPECT_TRUE(MidiPlaying());
  EXPECT_GT(Energy(Render(900)), 0) << "the song is heard";
  EXPECT_TRUE(TakeNotifications().empty());
  Render(300);  // past the last note's end at 1 s
  std::vector<EngineEvent> ends = TakeNotifications();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].x, g_mci.devices[kMciMidi].id);
  Render(2000);
  EXPECT_TRUE(TakeNotifications().empty()) << "one notification a play";

  // Without the loop flag the end stops the device; with it the song
  // plays again and ends again.
  EXPECT_EQ(HandleMciNotify(ends[0].x, ends[0].y), kMciMidi);
  EXPECT_FALSE(MidiPlaying());
  PlayMidi();
  g_mci.devices[kMciMidi].loop = 1;
  Render(1200);
  ends = TakeNotifications();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(HandleMciNotify(ends[0].x, ends[0].y), kMciMidi);
  EXPECT_TRUE(MidiPlaying());
  EXPECT_GT(Energy(Render(500)), 0) << "played again";
  Render(700);
  EXPECT_EQ(TakeNotifications().size(), 1u);
  // A notification of an earlier play, or for another device, is nobody's.
  EXPECT_EQ(HandleMciNotify(ends[0].x, ends[0].y), -1);
  EXPECT_EQ(HandleMciNotify(ends[0].x + 5, ends[0].y + 1), -1);
}

// The four-note tune (2 s) with one event a sequencer skips, a quarter note
// in: the notes after it sound and the song ends at its own end.
TEST_F(MciTest, SongsWithEventsNoFileHoldsPlayToTheirEnd) {
  struct Case {
    const char* what;
    std::vector<uint8_t> event;
  } cases[] = {
      {"time code", {0xF1, 0x10}},
      {"song position", {0xF2, 0x01, 0x02}},
      {"song select", {0xF3, 0x05}},
      {"tune request", {0xF6}},
      {"clock", {0xF8}},
      {"start", {0xFA}},
      {"continue", {0xFB}},
      {"stop", {0xFC}},
      {"active sensing", {0xFE}},
  };
  std::vector<std::pair<std::string, std::vector<uint8_t>>> songs;
  for (const Case& c : cases) {
    SmfTrack t = SmfTuneTrack(4);
    t.events.push_back({kSmfTuneDivision / 2, c.event});
    songs.push_back({c.what, WriteSmf({t}, kSmfTuneDivision, 0)});
  }
  // Every note after the first by running status, a text event between:
  // the running status goes on after it.
  SmfTrack running;
  const uint8_t keys[] = {60, 62, 64, 65};
  for (uint32_t i = 0; i < 4; i++) {
    uint32_t at = i * kSmfTuneDivision;
    running.events.push_back({at, i == 0 ? std::vector<uint8_t>{0x90, keys[i], 100}
                                         : std::vector<uint8_t>{keys[i], 100}});
    if (i == 0) running.events.push_back({at + 1, {0xFF, 0x01, 2, 'h', 'i'}});
    running.events.push_back({at + kSmfTuneDivision - 1, {keys[i], 0}});
  }
  songs.push_back({"meta under running status", WriteSmf({running}, kSmfTuneDivision, 0)});

  for (const auto& [what, song] : songs) {
    SCOPED_TRACE(what);
    CloseMidi();
    Write("oddM.Mid", song);
    snprintf(g_mci.midiName, sizeof g_mci.midiName, "odd");
    OpenMidi();
    ASSERT_EQ(g_mci.devices[kMciMidi].open, 1);
    PlayMidi();
    for (int note = 0; note < 4; note++)
      EXPECT_GT(Energy(Render(note < 3 ? 500 : 450)), 0) << "note " << note;
    EXPECT_TRUE(TakeNotifications().empty()) << "ended early";
    Render(150);
    EXPECT_EQ(TakeNotifications().size(), 1u) << "ends at 2 s";
  }
  EXPECT_TRUE(HeadlessBoxes().empty());
}

// Songs that read but hold no note play as silence for their length (1 s
// at 120 beats a minute, a division of 480) and end as any song does; an
// empty song ends at once. A song with notes beside them is heard.
TEST_F(MciTest, SongsWithoutNotesPlaySilenceForTheirLength) {
  const uint32_t second = 2 * kSmfTuneDivision;
  auto song = [](std::vector<SmfEvent> events) {
    SmfTrack t;
    t.events.push_back(SmfTempo(0, 500000));
    t.events.insert(t.events.end(), events.begin(), events.end());
    return WriteSmf({t}, kSmfTuneDivision, 0);
  };
  const std::vector<uint8_t> volume = {0xB0, 7, 100}, sysex = {0xF0, 5, 0x7E, 0x7F, 9, 1, 0xF7};
  SmfTrack empty;  // nothing but its end
  struct Case {
    const char* what;
    std::vector<uint8_t> song;
    int lengthMs;
    bool heard;
  } cases[] = {
      {"silence", song({SmfProgram(0, 0, 4), SmfNoteOn(second, 0, 60, 0)}), 1000, false},
      {"controllers only", song({{0, volume}, {second, volume}}), 1000, false},
      {"sysex only", song({{0, sysex}, {second, sysex}}), 1000, false},
      {"an empty track", WriteSmf({empty}, kSmfTuneDivision, 0), 0, false},
      {"two empty tracks", WriteSmf({empty, empty}, kSmfTuneDivision, 1), 0, false},
      {"notes", SmfTune(2), 1000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloseMidi();
    TakeNotifications();
    Write("quietM.Mid", c.song);
    snprintf(g_mci.midiName, sizeof g_mci.midiName, "quiet");
    OpenMidi();
    ASSERT_EQ(g_mci.devices[kMciMidi].open, 1);
    PlayMidi();
    ASSERT_TRUE(MidiPlaying());
    if (c.lengthMs > 0) {
      EXPECT_EQ(Energy(Render(c.lengthMs - 100)) > 0, c.heard);
      EXPECT_TRUE(TakeNotifications().empty()) << "ended early";
    }
    Render(150);
    std::vector<EngineEvent> ends = TakeNotifications();
    ASSERT_EQ(ends.size(), 1u) << "ends at " << c.lengthMs << " ms";
    EXPECT_EQ(HandleMciNotify(ends[0].x, ends[0].y), kMciMidi);
    EXPECT_FALSE(MidiPlaying());
  }
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
}

TEST_F(MciTest, StopAndClosePostNothingAndSilenceTheSong) {
  OpenTitle();
  PlayMidi();
  int64_t playing = Energy(Render(200));
  StopMidi();
  EXPECT_FALSE(MidiPlaying());
  // The released notes fade away.
  Render(1500);
  EXPECT_LT(Energy(Render(200)) * 20, playing);
  EXPECT_TRUE(TakeNotifications().empty());
  PlayMidi();
  Render(200);
  CloseMidi();
  EXPECT_EQ(Energy(Render(1500)), 0);
  EXPECT_TRUE(TakeNotifications().empty());
}

TEST_F(MciTest, OperationsInTheWrongStateDoNothing) {
  PlayMidi();
  StopMidi();
  CloseMidi();
  PlayWaveMci();
  StopWaveMci();
  CloseWaveMci();
  PlayCdTrack();
  StopCdAudio();
  CloseCdAudio();
  EXPECT_FALSE(MidiPlaying());
  for (const MciDeviceState& d : g_mci.devices) EXPECT_EQ(d.opened, 0);
  OpenTitle();
  int id = g_mci.devices[kMciMidi].id;
  OpenMidi();  // open already
  EXPECT_EQ(g_mci.devices[kMciMidi].id, id);
  EXPECT_TRUE(HeadlessBoxes().empty());
  EXPECT_TRUE(TakeNotifications().empty());
}

TEST_F(MciTest, TheWaveDevicePlaysAFileOnceAndNotifiesAtItsEnd) {
  Write("jingle.wav",
        WritePcmWave(1, 22050, 16, Pcm16Bytes(ToneSamples16(1, 22050, 11025, 440, 0.5))));
  OpenWaveMci(dir_.file("jingle.wav").c_str());
  ASSERT_EQ(g_mci.devices[kMciWave].open, 1);
  PlayWaveMci();
  EXPECT_GT(Energy(Render(400)), 0);
  EXPECT_TRUE(TakeNotifications().empty());
  Render(200);
  std::vector<EngineEvent> ends = TakeNotifications();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(HandleMciNotify(ends[0].x, ends[0].y), kMciWave);
  EXPECT_EQ(g_mci.devices[kMciWave].playing, 0) << "no loop: stopped";
  PlayWaveMci();
  Render(100);
  StopWaveMci();
  EXPECT_EQ(Energy(Render(800)), 0);
  EXPECT_TRUE(TakeNotifications().empty());
  CloseWaveMci();
  EXPECT_EQ(g_mci.waveBuffer, nullptr);
  // Files it cannot play leave it closed, silently with errors off.
  Write("not.wav", {'R', 'I', 'F', 'F', 1, 2});
  OpenWaveMci(dir_.file("not.wav").c_str());
  OpenWaveMci(dir_.file("none.wav").c_str());
  EXPECT_EQ(g_mci.devices[kMciWave].opened, 0);
  EXPECT_TRUE(HeadlessBoxes().empty());
  g_mci.showErrors = 1;
  OpenWaveMci(dir_.file("none.wav").c_str());
  ASSERT_EQ(HeadlessBoxes().size(), 1u);
  EXPECT_EQ(HeadlessBoxes()[0].caption, "Wave Open Error");
}

TEST_F(MciTest, WithoutTrackFilesTheCdDoesNotOpenAndLeavesTheOtherDevicesAlone) {
  Write("jingle.wav",
        WritePcmWave(1, 22050, 16, Pcm16Bytes(ToneSamples16(1, 22050, 100, 440, 0.5))));
  // Names that are no track's.
  for (const char* name : {"Track1.ogg", "track00.wav", "Track07.mid", "track100.ogg"})
    Write(name, {'O', 'g', 'g', 'S'});
  ASSERT_TRUE(MakeDirectory(dir_.file("Track08.ogg").c_str()));
  OpenWaveMci(dir_.file("jingle.wav").c_str());
  OpenCdAudio();
  EXPECT_EQ(g_mci.devices[kMciCd].opened, 0);
  EXPECT_EQ(g_mci.devices[kMciWave].open, 1);
  EXPECT_TRUE(HeadlessBoxes().empty());
  g_mci.showErrors = 1;
  OpenCdAudio();
  ASSERT_EQ(HeadlessBoxes().size(), 1u);
  EXPECT_EQ(HeadlessBoxes()[0].caption, "CD Open Error");
}

// The disc: as many tracks as the highest number found, in the game folder
// and its "cd" folder; a track without a file, or with one that does not
// play, fails to play, and the device closes.
TEST_F(MciTest, TheTrackFilesAreTheDisc) {
  ASSERT_TRUE(WriteCdTrackFiles(dir_.path(), 3));
  Write("CD/TRACK06.wav", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
  OpenCdAudio();
  ASSERT_EQ(g_mci.devices[kMciCd].open, 1);
  EXPECT_EQ(g_mci.cdTrackCount, 6);
  g_mci.showErrors = 1;
  for (int track : {5, 6}) {
    SCOPED_TRACE(track);
    size_t boxes = HeadlessBoxes().size();
    g_mci.cdTrack = track;
    PlayCdTrack();
    EXPECT_FALSE(CdAudioPlaying());
    EXPECT_EQ(g_mci.devices[kMciCd].opened, 0);
    ASSERT_EQ(HeadlessBoxes().size(), boxes + 1);
    EXPECT_EQ(HeadlessBoxes().back().caption, "CD Play Error");
    OpenCdAudio();
  }
  // Track 3 plays to the disc's end: the missing tracks after it are
  // passed over, and its end is the play's.
  g_mci.cdTrack = 3;
  g_mci.cdPlayToEnd = 1;
  PlayCdTrack();
  ASSERT_TRUE(CdAudioPlaying());
  EXPECT_EQ(CdTracksHeard(Render(600)), std::vector<int>{3});
  std::vector<EngineEvent> ends = TakeNotifications();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(HandleMciNotify(ends[0].x, ends[0].y), kMciCd);
  EXPECT_FALSE(CdAudioPlaying());
  EXPECT_EQ(HeadlessBoxes().size(), 2u);
}

TEST(CdPlayRange, FromTheTrackToTheNextOrTheDiscsEnd) {
  struct Case {
    int track, count, offset, toEnd;
    bool plays;
    int from, to;
  } cases[] = {
      {2, 5, 0, 0, true, 2, 3},          {2, 5, 1, 0, true, 3, 4},  {4, 5, 0, 0, true, 4, 5},
      {5, 5, 0, 0, true, 5, 0},          {5, 5, 1, 0, false, 0, 0}, {2, 5, 0, 1, true, 2, 0},
      {6, 5, 0, 0, false, 0, 0},         {0, 5, 0, 0, false, 0, 0}, {-3, 5, 0, 0, false, 0, 0},
      {INT32_MAX, 5, 1, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    int from = 0, to = 0;
    EXPECT_EQ(CdPlayRange(c.track, c.count, c.offset, c.toEnd, &from, &to), c.plays) << c.track;
    if (!c.plays) continue;
    EXPECT_EQ(from, c.from) << c.track;
    EXPECT_EQ(to, c.to) << c.track;
  }
}

}  // namespace
