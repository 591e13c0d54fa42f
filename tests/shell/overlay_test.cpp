// Buttons, hot spots, hover regions and icon sets in whole-engine runs of
// the real vantor binary: the transcript and the final window image match
// the files kept in tests/scenarios/<name>/ (VANTOR_UPDATE_EXPECTED=1 and
// VANTOR_UPDATE_GOLDEN=1 rewrite them on purpose; a mismatch leaves the
// actual files in the build tree).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/file.h"
#include "tests/shell/shell_support.h"
#include "tests/support/tempdir.h"
#include "tools/game/vasm.h"
#include "tools/gamewriter.h"
#include "tools/picwriters.h"

namespace {

const std::string kScenarios = std::string(VANTOR_SOURCE_DIR) + "/tests/scenarios/";
const std::string kKeep = std::string(VANTOR_BINARY_DIR) + "/scenario-output/";

std::string ReadText(const std::string& path) {
  std::string text;
  EXPECT_TRUE(ReadWholeFile(path.c_str(), &text)) << path;
  return text;
}

std::vector<uint8_t> Assemble(const std::string& path) {
  std::vector<uint8_t> code;
  std::string error;
  EXPECT_TRUE(AssembleScript(ReadText(path), &code, &error)) << path << ": " << error;
  return code;
}

// The canvas as blue, green, red, alpha rows with the given alpha.
std::vector<uint8_t> Bgra(const DemoCanvas& c, uint8_t alpha) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 2 < c.bgr.size(); i += 3)
    out.insert(out.end(), {c.bgr[i], c.bgr[i + 1], c.bgr[i + 2], alpha});
  return out;
}

// A framed box with a word in it.
DemoCanvas Box(int w, int h, DemoColor fill, DemoColor frame, const char* text) {
  DemoCanvas c = MakeCanvas(w, h, frame);
  FillDemoRect(&c, 2, 2, w - 4, h - 4, fill);
  int tw = BlockTextWidth(text, 2);
  DrawBlockText(&c, (w - tw) / 2, (h - 14) / 2, 2, text, frame);
  return c;
}

DemoCanvas Background() {
  DemoCanvas c = MakeCanvas(320, 240, {0, 0, 0});
  VerticalGradient(&c, {30, 40, 90}, {90, 60, 40});
  // A red top row and a green left column: the picture must stay upright.
  FillDemoRect(&c, 0, 0, 320, 1, {255, 0, 0});
  FillDemoRect(&c, 0, 0, 1, 240, {0, 255, 0});
  return c;
}

struct OverlayRun {
  GameRun run;
  std::string shotPath;
};

// Build the scenario's game (script.vs, system.vs, the entries from 4 on),
// run it with its input and keep the transcript and the final image.
OverlayRun RunOverlayScenario(const TempDir& dir, const std::string& name,
                              const std::vector<std::vector<uint8_t>>& entries, uint32_t runMs) {
  GameSpec spec;
  spec.width = 320;
  spec.height = 240;
  spec.firstScript = Assemble(kScenarios + name + "/script.vs");
  if (std::filesystem::exists(kScenarios + name + "/system.vs"))
    spec.systemScript = Assemble(kScenarios + name + "/system.vs");
  spec.moreEntries = entries;
  EXPECT_TRUE(WriteGame(dir.path(), spec));
  ScenarioOptions options;
  options.runMs = runMs;
  options.input = ReadText(kScenarios + name + "/input.txt");
  options.extraArgs = {"--screenshot", "shot.png"};
  OverlayRun out;
  out.run.result = RunVantorIn(VANTOR_EXE, dir.path(), options);
  out.shotPath = dir.file("shot.png");
  EXPECT_EQ(out.run.result.exitStatus, 0) << out.run.result.output;
  EXPECT_TRUE(ReadWindowImage(out.shotPath, &out.run.image));
  return out;
}

::testing::AssertionResult MatchesGolden(const OverlayRun& r, const std::string& name) {
  const std::string golden = kScenarios + name + "/final.png";
  const char* update = getenv("VANTOR_UPDATE_GOLDEN");
  std::string shot;
  ReadWholeFile(r.shotPath.c_str(), &shot);
  if (update && *update == '1') {
    WriteWholeFile(golden.c_str(), shot.data(), shot.size());
    return ::testing::AssertionSuccess() << "golden image rewritten";
  }
  WindowImage want;
  if (!ReadWindowImage(golden, &want)) return ::testing::AssertionFailure() << "no " << golden;
  const WindowImage& got = r.run.image;
  if (want.width == got.width && want.height == got.height && want.rgb == got.rgb)
    return ::testing::AssertionSuccess();
  const std::string keep = kKeep + name + "-final.png";
  std::error_code ec;
  std::filesystem::create_directories(kKeep, ec);
  WriteWholeFile(keep.c_str(), shot.data(), shot.size());
  return ::testing::AssertionFailure()
         << "the final image differs from " << golden << "; actual image kept in " << keep;
}

// Icon images: each state a framed box, normal in dark colours, hover
// brighter, pressed yellow.
IconImageSource PanelImage(const char* name, int x, int y, std::vector<DemoCanvas>* keep,
                           std::vector<std::vector<uint8_t>>* pixels) {
  const DemoColor fills[3] = {{20, 60, 30}, {60, 160, 80}, {230, 210, 40}};
  IconImageSource image;
  image.name = name;
  for (int s = 0; s < 3; s++) {
    keep->push_back(Box(80, 28, fills[s], {240, 240, 240}, name));
    pixels->push_back(Bgra(keep->back(), s == 0 ? 200 : 255));
    image.parts[s] = {x, y, 80, 28, nullptr};
  }
  return image;
}

}  // namespace

TEST(OverlayScenario, IconPanelHotSpotAndHoverRegion) {
  TempDir dir;
  std::vector<std::vector<uint8_t>> entries;
  entries.push_back(EncodeCanvas(Background(), 0, 0));
  std::vector<DemoCanvas> canvases;
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<IconImageSource> images = {PanelImage("start", 60, 180, &canvases, &pixels),
                                         PanelImage("quit", 180, 180, &canvases, &pixels)};
  for (size_t i = 0; i < images.size(); i++)
    for (int s = 0; s < 3; s++) images[i].parts[s].bgra = pixels[i * 3 + size_t(s)].data();
  entries.push_back(WriteIconImageSet(images));
  // The hot spot's face: normal blue, hover cyan, pressed white, each with a
  // red top row and a green left column.
  std::vector<uint8_t> face;
  const DemoColor faceColors[3] = {{40, 40, 220}, {40, 220, 220}, {250, 250, 250}};
  for (const DemoColor& color : faceColors) {
    DemoCanvas c = MakeCanvas(24, 24, color);
    FillDemoRect(&c, 0, 0, 24, 1, {255, 0, 0});
    FillDemoRect(&c, 0, 0, 1, 24, {0, 255, 0});
    std::vector<uint8_t> row = Bgra(c, 255);
    face.insert(face.end(), row.begin(), row.end());
  }
  entries.push_back(WriteFaceSheet(FaceLayout::Sheet32, 24, 24, 3, face.data(), nullptr));
  OverlayRun r = RunOverlayScenario(dir, "icon_panel", entries, 6000);
  const std::string& t = r.run.result.transcript;
  EXPECT_TRUE(
      MatchTranscript(t, kScenarios + "icon_panel/expected.txt", kKeep + "icon_panel.txt", false));
  EXPECT_TRUE(MatchesGolden(r, "icon_panel"));
  // "start" was chosen; the hook ran on enter and on leave; the hot spot's
  // key and then the shortcut reached the system script.
  EXPECT_NE(t.find(" global[0]=1\n"), std::string::npos) << t;
  EXPECT_NE(t.find(" global[2]=2\n"), std::string::npos) << t;
  EXPECT_NE(t.find(" global[3]=10\n"), std::string::npos) << t;
  EXPECT_NE(t.find(" global[4]=79\n"), std::string::npos) << t;
  EXPECT_NE(t.find(" global[5]=1\n"), std::string::npos) << t;
  // The press shows for just over 200 ms before the wait for the choice ends.
  std::vector<int64_t> releaseWaits = LineTimes(t, "push 9 0");
  ASSERT_GE(releaseWaits.size(), 2u) << t;
  int64_t press = releaseWaits[1];
  int64_t done = LineTime(t, "pop 10");
  EXPECT_GT(done - press, 200) << t;
  EXPECT_LT(done - press, 260) << t;
}

TEST(OverlayScenario, ButtonSelectHoldsThePressedFaceAndBranchesOnTheId) {
  TempDir dir;
  std::vector<std::vector<uint8_t>> entries;
  entries.push_back(EncodeCanvas(Background(), 0, 0));
  std::vector<uint8_t> face;
  const DemoColor fills[3] = {{120, 120, 140}, {70, 110, 200}, {230, 120, 40}};
  for (const DemoColor& fill : fills) {
    std::vector<uint8_t> row = Bgra(Box(64, 24, fill, {255, 0, 0}, "OK"), 255);
    face.insert(face.end(), row.begin(), row.end());
  }
  entries.push_back(WriteFaceSheet(FaceLayout::Sheet32, 64, 24, 3, face.data(), nullptr));
  OverlayRun r = RunOverlayScenario(dir, "button_select", entries, 2000);
  const std::string& t = r.run.result.transcript;
  EXPECT_TRUE(MatchTranscript(t, kScenarios + "button_select/expected.txt",
                              kKeep + "button_select.txt", false));
  EXPECT_TRUE(MatchesGolden(r, "button_select"));
  EXPECT_NE(t.find(" global[0]=10\n"), std::string::npos) << t;
  EXPECT_NE(t.find(" global[1]=100\n"), std::string::npos) << t;
  // The pressed face is held for 500 ms in mode 20.
  std::vector<int64_t> pushed, popped;
  std::istringstream in(t);
  for (std::string line; std::getline(in, line);) {
    if (line.find(" push 20 ") != std::string::npos) pushed.push_back(atoll(line.c_str()));
    if (line.find(" pop 20") != std::string::npos) popped.push_back(atoll(line.c_str()));
  }
  ASSERT_EQ(pushed.size(), 1u) << t;
  ASSERT_EQ(popped.size(), 1u) << t;
  EXPECT_GT(popped[0] - pushed[0], 500) << t;
  EXPECT_LT(popped[0] - pushed[0], 505) << t;
}
