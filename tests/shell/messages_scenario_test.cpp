// Message windows end to end: the real vantor binary runs
// tests/scenarios/messages/script.vs headless with its scripted clicks and
// keys; the whole transcript (the typed characters' presented rectangles
// over time among it) and the final window must match the files kept there
// (VANTOR_UPDATE_EXPECTED=1 and VANTOR_UPDATE_GOLDEN=1 rewrite them on
// purpose; a mismatch keeps the actual files in the build tree). The text is
// drawn with the fonts the set-up installs.
#include <gtest/gtest.h>

#include "platform/file.h"
#include "tests/shell/shell_support.h"
#include "tests/support/tempdir.h"
#include "tools/game/mkdemo.h"

namespace {

const int kW = 320, kH = 240;
const std::string kHere = std::string(VANTOR_SOURCE_DIR) + "/tests/scenarios/messages/";
const std::string kKeep = std::string(VANTOR_BINARY_DIR) + "/scenario-output/messages-";

std::vector<uint8_t> Background() {
  DemoCanvas c = MakeCanvas(kW, kH, {0, 0, 0});
  VerticalGradient(&c, {70, 120, 200}, {230, 180, 120});
  FillCircle(&c, 250, 70, 30, {255, 240, 170});
  FillCircle(&c, 60, 330, 170, {50, 110, 60});
  return EncodeCanvas(c, 0, 0);
}

// The window's panel: the area the framed window saves, in a dark blue with
// a light edge.
std::vector<uint8_t> Panel() {
  DemoCanvas c = MakeCanvas(304, 62, {200, 210, 240});
  FillDemoRect(&c, 2, 2, 300, 58, {20, 30, 70});
  return EncodeCanvas(c, 8, 160);
}

struct GameResult {
  ScenarioResult result;
  std::string shot;
};

GameResult RunGame(const TempDir& dir, const std::string& prelude, const std::string& input) {
  std::string script, error;
  EXPECT_TRUE(ReadWholeFile((kHere + "script.vs").c_str(), &script));
  EXPECT_TRUE(
      WritePictureGame(dir.path(), kW, kH, prelude + script, {Background(), Panel()}, &error))
      << error;
  ScenarioOptions options;
  options.runMs = 7000;
  options.input = input;
  GameResult run;
  run.shot = dir.file("final.png");
  options.extraArgs = {"--screenshot", run.shot};
  run.result = RunVantorIn(VANTOR_EXE, dir.path(), options);
  return run;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The transcript's lines before the given time.
std::string Before(const std::string& transcript, int64_t time) {
  std::string out;
  size_t start = 0;
  while (start < transcript.size()) {
    size_t end = transcript.find('\n', start);
    if (end == std::string::npos) end = transcript.size();
    std::string line = transcript.substr(start, end - start);
    if (atoll(line.c_str()) < time) out += line + "\n";
    start = end + 1;
  }
  return out;
}

}  // namespace

TEST(MessagesScenario, TypedPagesANumberAChoiceAndTheBacklog) {
  std::string input;
  ASSERT_TRUE(ReadWholeFile((kHere + "input.txt").c_str(), &input));
  TempDir dir;
  GameResult run = RunGame(dir, "", input);
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.output;
  const std::string& t = run.result.transcript;
  EXPECT_TRUE(MatchTranscript(t, kHere + "expected.txt", kKeep + "transcript.txt", true));
  EXPECT_TRUE(MatchGoldenImage(run.shot, kHere + "final.png", kKeep + "final.png"));
  // The three pages waited for their clicks (the replay's page end pushes
  // a fourth wait and unwinds it at once), the choice for its keys; the
  // first line was taken and the script ended.
  EXPECT_EQ(LineTimes(t, "push 6 0").size(), 4u);
  EXPECT_EQ(LineTimes(t, "push 8 0").size(), 1u);
  EXPECT_GT(Count(t, " push 5 "), 40u) << "the pages were typed a character at a time";
  EXPECT_NE(t.find("global[0]=1"), std::string::npos);
  EXPECT_NE(t.find("set 27 0"), std::string::npos);
  // A second run is the same.
  TempDir again;
  GameResult second = RunGame(again, "", input);
  EXPECT_EQ(second.result.transcript, t);
}

TEST(MessagesScenario, InSkipModeOnlyTheChoiceWaits) {
  TempDir dir;
  GameResult run = RunGame(dir, "  L[10] = 1\n  set_skip_permission 1\n",
                           "0 activate\n1000 key down\n1300 key return\n");
  ASSERT_EQ(run.result.exitStatus, 0) << run.result.output;
  const std::string& t = run.result.transcript;
  // Up to the replay of the backlog (the fourth block), which shows its
  // page with skip off.
  std::vector<int64_t> blocks = LineTimes(t, "push 1 0");
  ASSERT_EQ(blocks.size(), 4u);
  const std::string played = Before(t, blocks[3]);
  EXPECT_EQ(Count(played, " push 2 "), 0u) << "nothing typed";
  EXPECT_EQ(Count(played, " push 6 "), 0u) << "no page waits";
  EXPECT_EQ(Count(played, " push 8 "), 1u);
  EXPECT_EQ(LineTime(t, "pop 8"), 1300) << "the choice waited for its keys";
  EXPECT_NE(t.find("global[0]=1"), std::string::npos);
  EXPECT_LT(LineTime(t, "set 27 0"), 1300 + 400);
}
