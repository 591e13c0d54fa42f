// The demo game: its headless run is deterministic and ends on the golden
// image kept in tests/scenarios/demo/ (VANTOR_UPDATE_GOLDEN=1 rewrites it
// on purpose; a mismatch leaves the actual image in the build tree).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "data/bytes.h"
#include "data/env_file.h"
#include "engine/program.h"
#include "platform/file.h"
#include "script/env_settings.h"
#include "script/system_words.h"
#include "tests/shell/shell_support.h"
#include "tests/support/tempdir.h"

namespace {

struct DemoRun {
  ScenarioResult result;
  std::string shot;  // the screenshot file's bytes
};

DemoRun RunDemo(const TempDir& dir) {
  ScenarioOptions options;
  options.runMs = 10000;
  options.extraArgs = {"--input", "demo-input.txt", "--screenshot", "final.png"};
  DemoRun run;
  run.result = RunVantorIn(VANTOR_EXE, dir.path(), options);
  ReadWholeFile(dir.file("final.png").c_str(), &run.shot);
  return run;
}

// The settings header of a game folder's env.dat.
bool ReadEnvHeader(const TempDir& dir, EnvHeader* header) {
  std::string bytes;
  if (!ReadWholeFile(dir.file(kEnvFileName).c_str(), &bytes)) return false;
  ByteReader in(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return ReadRecord(in, header);
}

// The header rewritten, whatever follows it kept.
bool WriteEnvHeader(const TempDir& dir, const EnvHeader& header) {
  std::string bytes;
  if (!ReadWholeFile(dir.file(kEnvFileName).c_str(), &bytes)) return false;
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  WriteRecord(w, header);
  out.insert(out.end(), bytes.begin() + kEnvHeaderSize, bytes.end());
  return WriteWholeFile(dir.file(kEnvFileName).c_str(), out.data(), out.size());
}

int PeakOfWave(const std::string& wave) {
  int peak = 0;
  for (size_t i = 44; i + 1 < wave.size(); i += 2) {
    int sample = static_cast<int16_t>(static_cast<uint8_t>(wave[i]) |
                                      (static_cast<uint8_t>(wave[i + 1]) << 8));
    peak = std::max(peak, std::abs(sample));
  }
  return peak;
}

}  // namespace

// The demo ships the settings the engine writes when it makes the file
// itself (sound on, full effects), but in a window.
TEST(DemoGame, StartsWithTheSettingsOfANewGameInAWindow) {
  TempDir shipped, fresh;
  std::string error;
  ASSERT_TRUE(BuildDemoGame(shipped.path(), &error)) << error;
  ASSERT_TRUE(BuildDemoGame(fresh.path(), &error)) << error;
  ASSERT_TRUE(FileDelete(fresh.file(kEnvFileName).c_str()));
  ScenarioOptions options;
  options.runMs = 100;
  ScenarioResult run = RunVantorIn(VANTOR_EXE, fresh.path(), options);
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EnvHeader demo, made;
  ASSERT_TRUE(ReadEnvHeader(shipped, &demo));
  ASSERT_TRUE(ReadEnvHeader(fresh, &made));
  EXPECT_EQ(demo.fullScreen, 0);
  EXPECT_EQ(made.fullScreen, 1);
  EXPECT_EQ(demo.voiceOn, 1);
  EXPECT_EQ(demo.musicOn, 1);
  EXPECT_EQ(demo.soundEffectsOn, 1);
  EXPECT_EQ(demo.graphicEffects, kGraphicEffectsFull);
  // Word 5 tells whether the game has written the file since.
  made.fullScreen = demo.fullScreen;
  made.envWritten = demo.envWritten;
  std::vector<uint8_t> demoBytes, madeBytes;
  ByteWriter demoOut(&demoBytes), madeOut(&madeBytes);
  WriteRecord(demoOut, demo);
  WriteRecord(madeOut, made);
  EXPECT_EQ(demoBytes, madeBytes);
}

// The music is heard from the start with the settings as shipped, and
// with every MIDI music source a settings file can hold.
TEST(DemoGame, ItsMusicIsHeardFromEveryMidiSource) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(BuildDemoGame(dir.path(), &error)) << error;
  EnvHeader shipped;
  ASSERT_TRUE(ReadEnvHeader(dir, &shipped));
  for (int32_t source :
       {shipped.musicSource, int32_t{kMusicSourceMMid}, int32_t{kMusicSourceXMid}}) {
    SCOPED_TRACE(source);
    EnvHeader header = shipped;
    header.musicSource = source;
    ASSERT_TRUE(WriteEnvHeader(dir, header));
    ScenarioOptions options;
    options.runMs = 1000;
    options.extraArgs = {"--audio", "run.wav"};
    ScenarioResult result = RunVantorIn(VANTOR_EXE, dir.path(), options);
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    std::string wave;
    ASSERT_TRUE(ReadWholeFile(dir.file("run.wav").c_str(), &wave));
    EXPECT_GT(PeakOfWave(wave), 0);
    EXPECT_EQ(result.transcript.find("Midi Open"), std::string::npos) << result.transcript;
  }
}

TEST(DemoGame, RunsDeterministicallyToTheGoldenImage) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(BuildDemoGame(dir.path(), &error)) << error;
  DemoRun first = RunDemo(dir);
  DemoRun second = RunDemo(dir);
  ASSERT_EQ(first.result.exitStatus, 0) << first.result.output;
  EXPECT_EQ(first.result.transcript, second.result.transcript);
  // The script ran to its end, through every scene.
  EXPECT_NE(first.result.transcript.find("set 27 0"), std::string::npos);
  EXPECT_EQ(LineTimes(first.result.transcript, "push 18 0").size(), 3u);
  // The message window waited at its two pages, the choice took the second
  // line from the keys.
  EXPECT_EQ(LineTimes(first.result.transcript, "push 6 0").size(), 2u);
  EXPECT_EQ(LineTimes(first.result.transcript, "push 8 0").size(), 1u);
  EXPECT_EQ(DumpedLocal(first.result.transcript, 0), 2);

  const std::string golden = std::string(VANTOR_SOURCE_DIR) + "/tests/scenarios/demo/final.png";
  const char* update = getenv("VANTOR_UPDATE_GOLDEN");
  if (update && *update == '1') {
    ASSERT_TRUE(WriteWholeFile(golden.c_str(), first.shot.data(), first.shot.size()));
    GTEST_SKIP() << "golden image rewritten";
  }
  WindowImage want, got;
  ASSERT_TRUE(ReadWindowImage(golden, &want)) << "no golden image " << golden;
  ASSERT_TRUE(ReadWindowImage(dir.file("final.png"), &got));
  bool same = want.width == got.width && want.height == got.height && want.rgb == got.rgb;
  if (!same) {
    const std::string keep = std::string(VANTOR_BINARY_DIR) + "/scenario-output/demo-final.png";
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(keep).parent_path(), ec);
    WriteWholeFile(keep.c_str(), first.shot.data(), first.shot.size());
    ADD_FAILURE() << "the demo's final image differs from " << golden << "; actual image kept in "
                  << keep;
  }
  // The golden image itself: the night scene, upright (its dark ground
  // strip at the bottom, the lighter sky above).
  DemoColor ground = got.At(320, 470), sky = got.At(20, 380);
  EXPECT_EQ(ground.red, 15);
  EXPECT_EQ(ground.blue, 30);
  EXPECT_GT(sky.blue, 60);
}

// Two whole games in one process: the first is cut off in the middle (a
// transition running, pictures held, modes stacked), and the second still
// starts from the state a fresh process starts from.
TEST(DemoGame, ASecondGameInTheSameProcessStartsAfresh) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(BuildDemoGame(dir.path(), &error)) << error;
  DemoRun fresh = RunDemo(dir);
  ASSERT_EQ(fresh.result.exitStatus, 0) << fresh.result.output;

  const std::string home = CurrentDirectory();
  ASSERT_TRUE(SetCurrentDirectory(dir.path().c_str()));
  const char* cut[] = {"1500", "10000"};
  for (const char* runMs : cut) {
    std::vector<std::string> args = {"vantor",       "--headless",     "--run-ms",     runMs,
                                     "--input",      "demo-input.txt", "--screenshot", "again.png",
                                     "--transcript", "again.txt",      "demo",         "Demo"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    EXPECT_EQ(RunProgram(static_cast<int>(argv.size()), argv.data()), 0) << runMs;
  }
  std::string transcript, shot;
  ReadWholeFile("again.txt", &transcript);
  ReadWholeFile("again.png", &shot);
  SetCurrentDirectory(home.c_str());
  EXPECT_EQ(transcript, fresh.result.transcript);
  EXPECT_TRUE(shot == fresh.shot) << "the final frames differ";
}

TEST(DemoGame, AudioOptionWritesTheRunsSoundAsAWave) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(BuildDemoGame(dir.path(), &error)) << error;
  for (bool device : {true, false}) {
    ScenarioOptions options;
    options.runMs = 300;
    options.extraArgs = {"--audio", "run.wav"};
    if (!device) options.extraArgs.push_back("--no-audio");
    ScenarioResult result = RunVantorIn(VANTOR_EXE, dir.path(), options);
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    std::string wave;
    ASSERT_TRUE(ReadWholeFile(dir.file("run.wav").c_str(), &wave));
    ASSERT_GE(wave.size(), 44u);
    EXPECT_EQ(wave.substr(0, 4), "RIFF");
    EXPECT_EQ(wave.substr(8, 8), "WAVEfmt ");
    // 44,100 Hz, 176,400 bytes a second, 4-byte frames of 16 bits.
    EXPECT_EQ(wave.substr(24, 12),
              std::string("\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00", 12));
    EXPECT_EQ((wave.size() - 44) % 4, 0u);
  }
}
