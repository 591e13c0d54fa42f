#include <cstdlib>
#include <cstring>

#include "platform/file.h"
#include "platform/midi/midi.h"
#include "tests/support/cd_tracks.h"
#include "tests/support/scenario.h"
#include "tests/support/tempdir.h"
#include "tools/aviwriter.h"
#include "tools/smfwriter.h"
#include "tools/soundwriters.h"
#include "tools/voicewriter.h"

TEST(Scenarios, ScriptBasics) { EXPECT_TRUE(RunScenario(DefaultScenarioPaths(), "script_basics")); }

TEST(Scenarios, FrameTimerAndClickInterrupt) {
  EXPECT_TRUE(RunScenario(DefaultScenarioPaths(), "hooks"));
}

TEST(Scenarios, MenuRestartAndQuit) {
  EXPECT_TRUE(RunScenario(DefaultScenarioPaths(), "menu_restart"));
}

// Opcode 183 with the real binary: the music stops, mode 4 runs the movie
// until a click, then the movie stops and closes, the whole frame is shown
// again and mode 4 pops; a restart during the second movie ends it the same
// way. The movie is our writer's: 2 s of 64 x 48 frames with sound.
TEST(Scenarios, MovieEndsAtAClickAndAtARestart) {
  ScenarioPaths paths = DefaultScenarioPaths();
  ScenarioOptions options;
  options.runMs = 5000;
  options.prepare = [](const std::string& dir, std::string* error) {
    // The music the movie stops: music row 0 is empty, so the file is the
    // default source's "S.Mid".
    std::vector<uint8_t> song = SmfTune(4);
    if (WriteAviFile(dir + "/clip.avi", SimpleAvi(30, 15, 64, 48, 2000)) &&
        WriteWholeFile((dir + "/S.Mid").c_str(), song.data(), song.size()))
      return true;
    *error = "cannot write the movie or its music";
    return false;
  };
  std::string keep;
  EXPECT_TRUE(RunScenario(paths, "movie", options, &keep));
  // The steps in order, with what the mode lines do not show.
  const char* steps[] = {"mci midi play",
                         "mci midi stop",
                         "movie open clip.avi",
                         "movie start",
                         "push 4 0",
                         "present 0 0 160 120",
                         "movie stop",
                         "movie close",
                         "pop 4",
                         "movie open clip.avi",
                         "push 4 0",
                         "set 26 0",
                         "movie stop",
                         "movie close",
                         "present 0 0 160 120",
                         "end"};
  size_t at = 0;
  for (const char* step : steps) {
    size_t found = keep.find(step, at);
    ASSERT_NE(found, std::string::npos) << step << " missing or out of order in:\n" << keep;
    at = found + 1;
  }
}

namespace {

std::vector<uint8_t> Tone(int channels, int rate, double seconds, double hz) {
  int frames = static_cast<int>(rate * seconds);
  return WritePcmWave(channels, static_cast<uint32_t>(rate), 16,
                      Pcm16Bytes(ToneSamples16(channels, rate, frames, hz, 0.3)));
}

// The sound scenario's files: the song, the effect, the wave music and the
// voice archives its script names.
bool WriteSoundFiles(const std::string& dir, std::string* error) {
  std::vector<uint8_t> song = SmfTune(4), se = Tone(1, 22050, 0.3, 880),
                       bgm = Tone(2, 44100, 2.0, 220);
  if (!WriteWholeFile((dir + "/songS.Mid").c_str(), song.data(), song.size()) ||
      !WriteWholeFile((dir + "/se.wav").c_str(), se.data(), se.size()) ||
      !WriteWholeFile((dir + "/bgm.wav").c_str(), bgm.data(), bgm.size())) {
    *error = "cannot write the sound files";
    return false;
  }
  VoiceArchiveWriter voices;
  voices.Add(10, EncodeOggVorbis(ToneSamples(1, 22050, 11025, 330, 0.3), 1, 22050));
  voices.Add(1, Tone(1, 22050, 1.5, 440));
  return voices.Write(dir, error);
}

ScenarioOptions SoundOptions() {
  ScenarioOptions o;
  o.prepare = WriteSoundFiles;
  o.keptLines = {"channel ", "mci ", "dialog "};
  return o;
}

// The 16-bit samples of a WAVE file the program wrote (its data chunk
// follows the 44-byte header).
std::vector<int16_t> MixSamples(const std::string& bytes) {
  std::vector<int16_t> s;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
    int16_t v;
    memcpy(&v, bytes.data() + i, 2);
    s.push_back(v);
  }
  return s;
}

// The time stamp of the first transcript line that reads what.
int64_t TimeOf(const std::string& transcript, const std::string& what) {
  size_t at = transcript.find(" " + what + "\n");
  if (at == std::string::npos) return -1;
  size_t start = transcript.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  return strtoll(transcript.c_str() + start, nullptr, 10);
}

bool Silent(const std::vector<int16_t>& s, size_t fromMs, size_t toMs) {
  for (size_t i = fromMs * 88; i < toMs * 88 && i < s.size(); i++)
    if (s[i] != 0) return false;
  return true;
}

}  // namespace

TEST(Scenarios, SoundChannelsMusicAndVoices) {
  if (!MidiSoundFontPath()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  EXPECT_TRUE(RunScenario(DefaultScenarioPaths(), "sound", SoundOptions()));
}

// The mix of the same run twice: byte for byte the same; silent while the
// script waits before the music, heard while the song plays.
TEST(Scenarios, TheSoundMixIsTheSameEveryRun) {
  if (!MidiSoundFontPath()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  ScenarioPaths paths = DefaultScenarioPaths();
  std::string script, input, error;
  ASSERT_TRUE(ReadWholeFile((paths.scenarioDir + "/sound/script.vs").c_str(), &script));
  ASSERT_TRUE(ReadWholeFile((paths.scenarioDir + "/sound/input.txt").c_str(), &input));
  std::string mixes[2], transcripts[2];
  for (int run = 0; run < 2; run++) {
    TempDir dir;
    ASSERT_TRUE(BuildScenarioGame(".script 2\nend\n.script 3\n" + script, dir.path(), &error))
        << error;
    ASSERT_TRUE(WriteSoundFiles(dir.path(), &error)) << error;
    ScenarioOptions o;
    o.input = input;
    o.extraArgs = {"--audio", "mix.wav"};
    ScenarioResult r = RunVantorIn(paths.exe, dir.path(), o);
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    ASSERT_TRUE(ReadWholeFile(dir.file("mix.wav").c_str(), &mixes[run]));
    transcripts[run] = r.transcript;
  }
  EXPECT_EQ(transcripts[0], transcripts[1]);
  // The wait for the 1.5 s voice ends once floor(1.5) + 1 s have passed.
  int64_t voice = TimeOf(transcripts[0], "channel 0 play loop 0");
  int64_t waitEnd = TimeOf(transcripts[0], "pop 16");
  ASSERT_GT(voice, 0) << transcripts[0];
  EXPECT_GE(waitEnd - voice, 2000) << transcripts[0];
  EXPECT_LT(waitEnd - voice, 2010) << transcripts[0];
  ASSERT_EQ(mixes[0].size(), mixes[1].size());
  EXPECT_TRUE(mixes[0] == mixes[1]) << "two runs mix the same bytes";
  std::vector<int16_t> mix = MixSamples(mixes[0]);
  // The start-up and the script's first wait: the silent stream alone.
  EXPECT_TRUE(Silent(mix, 0, 550));
  // The song: from about 0.6 s to 2.6 s.
  EXPECT_FALSE(Silent(mix, 700, 1000));
  EXPECT_FALSE(Silent(mix, 2000, 2400));
}

// Music named by opcode 164 while system word 8 is 0 plays at opcode 165
// once the word is 1: the wave music is loaded and heard, then the song.
TEST(Scenarios, MusicRecordedWhileOffPlaysWhenSwitchedOn) {
  if (!MidiSoundFontPath()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  TempDir out;
  ScenarioOptions o = SoundOptions();
  o.extraArgs = {"--audio", out.file("mix.wav")};
  std::string transcript, mixBytes;
  EXPECT_TRUE(RunScenario(DefaultScenarioPaths(), "music_switch", o, &transcript));
  ASSERT_TRUE(ReadWholeFile(out.file("mix.wav").c_str(), &mixBytes));
  std::vector<int16_t> mix = MixSamples(mixBytes);
  for (const char* play : {"channel 1 play loop 0", "mci midi play"}) {
    int64_t at = TimeOf(transcript, play);
    ASSERT_GE(at, 0) << play << " missing in:\n" << transcript;
    EXPECT_FALSE(Silent(mix, static_cast<size_t>(at) + 200, static_cast<size_t>(at) + 800)) << play;
  }
}

// Music source 3 plays the game's CD track files: track 2 once (opcode 168
// does not wait for it), its end setting the music-ended flag; then track 1
// looping, heard twice, until opcodes 166 and 167 stop and close the CD.
TEST(Scenarios, CdMusicFromTheGamesTrackFiles) {
  TempDir out;
  ScenarioOptions o;
  o.prepare = [](const std::string& dir, std::string* error) {
    if (WriteCdTrackFiles(dir, 3)) return true;
    *error = "cannot write the track files";
    return false;
  };
  o.keptLines = {"channel ", "mci "};
  o.extraArgs = {"--audio", out.file("mix.wav")};
  std::string transcript, mixBytes;
  EXPECT_TRUE(RunScenario(DefaultScenarioPaths(), "cd_music", o, &transcript));
  ASSERT_TRUE(ReadWholeFile(out.file("mix.wav").c_str(), &mixBytes));
  std::vector<int16_t> mix = MixSamples(mixBytes);
  EXPECT_EQ(CdTracksHeard(mix), (std::vector<int>{2, 1}));
  // Track 1 is heard again after its end, from its second start on.
  int64_t again = TimeOf(transcript, "mci cd play track 1");
  ASSERT_GE(again, 0) << transcript;
  size_t second = transcript.find(
      "mci cd play track 1", transcript.find("mci cd end\n", transcript.find("mci cd track 1")));
  ASSERT_NE(second, std::string::npos) << transcript;
  size_t lineStart = transcript.rfind('\n', second) + 1;
  size_t at = static_cast<size_t>(strtoll(transcript.c_str() + lineStart, nullptr, 10));
  EXPECT_EQ(
      CdTracksHeard(std::vector<int16_t>(mix.begin() + static_cast<ptrdiff_t>(at * 88), mix.end())),
      std::vector<int>{1});
}

// On a machine without a sound device, start-up says so and the voice and
// music switches read "no device".
TEST(Scenarios, WithoutASoundDeviceVoiceAndMusicAreOff) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(BuildScenarioGame(".script 2\nend\n.script 3\nend\n", dir.path(), &error)) << error;
  ScenarioOptions o;
  o.extraArgs = {"--no-audio"};
  ScenarioResult r = RunVantorIn(DefaultScenarioPaths().exe, dir.path(), o);
  ASSERT_EQ(r.exitStatus, 0) << r.output;
  const std::string& t = r.transcript;
  EXPECT_NE(t.find("box \"DirectX\" \"DirectSoundの初期化に失敗しました\""), std::string::npos)
      << t;
  EXPECT_NE(t.find(" local[6]=-1\n"), std::string::npos) << t;
  EXPECT_NE(t.find(" local[8]=-1\n"), std::string::npos) << t;
  EXPECT_NE(t.find(" local[7]=1\n"), std::string::npos) << t;
}

// Saves and settings outlive a run: two runs of one game in one folder. The
// first saves slot 3, changes the skip, text and pointer settings in the
// settings dialog and writes the settings file; the second loads them and
// ends with the same flags, globals, local words (the settings among them)
// and strings.
TEST(Scenarios, SavesAndSettingsOutliveARun) {
  ScenarioPaths paths = DefaultScenarioPaths();
  std::string game, error;
  ASSERT_TRUE(ReadWholeFile((paths.scenarioDir + "/saves/game.vg").c_str(), &game));
  TempDir dir;
  ASSERT_TRUE(BuildScenarioGame(game, dir.path(), &error)) << error;
  const std::vector<std::string> strings = {"string["};
  std::vector<std::string> runs[2];
  for (int run = 0; run < 2; run++) {
    ScenarioOptions options;
    if (run == 0)
      options.input = "dialog press 1013\ndialog press 1011\ndialog press 1101\ndialog press 1\n";
    ScenarioResult r = RunVantorIn(paths.exe, dir.path(), options);
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    if (run == 0) {
      EXPECT_TRUE(MatchTranscript(r.transcript, paths.scenarioDir + "/saves/expected.txt",
                                  paths.keepDir + "/saves.txt", false, strings));
    }
    // The variables only: the first run's wait for the dialog adds mode
    // lines and frames (word 3) that the second has not.
    for (const std::string& line : ComparableLines(r.transcript, false, strings)) {
      bool variable = line.rfind("flag[", 0) == 0 || line.rfind("global[", 0) == 0 ||
                      line.rfind("local[", 0) == 0 || line.rfind("string[", 0) == 0;
      if (variable && line.rfind("local[3]=", 0) != 0) runs[run].push_back(line);
    }
    EXPECT_TRUE(FileExists(dir.file("save.sav").c_str()));
    EXPECT_TRUE(FileExists(dir.file("env.dat").c_str()));
  }
  EXPECT_EQ(runs[0], runs[1]);
}
