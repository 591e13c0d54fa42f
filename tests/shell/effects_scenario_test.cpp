// The screen effects end to end: the real vantor binary runs
// tests/scenarios/effects/script.vs headless on entries made here, and its
// transcript and its window at chosen virtual times must match the golden
// files there (VANTOR_UPDATE_GOLDEN=1 rewrites the images on purpose,
// VANTOR_UPDATE_EXPECTED=1 the transcript; a mismatch keeps the actual
// files in the build tree). The random source starts from its fixed seed,
// so every run draws the same particles.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/file.h"
#include "screen/tone.h"
#include "tests/shell/shell_support.h"
#include "tests/support/packed_entries.h"
#include "tests/support/tempdir.h"
#include "tools/effectwriters.h"
#include "tools/game/mkdemo.h"

namespace {

const int kW = 320, kH = 240;
const std::string kHere = std::string(VANTOR_SOURCE_DIR) + "/tests/scenarios/effects/";
const std::string kKeep = std::string(VANTOR_BINARY_DIR) + "/scenario-output/effects-";

// Palette indexes of the effects.
enum : uint8_t { kWhite = 1, kCyan = 2, kOrange = 3, kYellow = 4, kClear = 255 };

std::vector<uint8_t> Palette() {
  std::vector<uint8_t> p(256 * 4, 0);
  auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
    p[i * 4] = b;
    p[i * 4 + 1] = g;
    p[i * 4 + 2] = r;
  };
  set(kWhite, 255, 255, 255);
  set(kCyan, 80, 230, 255);
  set(kOrange, 255, 150, 40);
  set(kYellow, 255, 230, 0);
  return p;
}

std::vector<uint8_t> Background() {
  DemoCanvas c = MakeCanvas(kW, kH, {0, 0, 0});
  VerticalGradient(&c, {20, 30, 90}, {20, 140, 130});
  Checker(&c, 20, 120, 120, 80, 10, {200, 200, 210}, {90, 90, 110});
  DrawBlockText(&c, 160, 200, 3, "EFFECTS", {250, 240, 200});
  return EncodeCanvas(c, 0, 0);
}

// Ten 6 x 8 cells of blocky digits in index kWhite, see-through around.
std::vector<uint8_t> Digits() {
  const int cw = 6, h = 8;
  std::vector<uint8_t> cells(size_t(cw) * 10 * h, kClear);
  for (int d = 0; d < 10; d++) {
    DemoCanvas c = MakeCanvas(cw, h, {0, 0, 0});
    char text[2] = {char('0' + d), 0};
    DrawBlockText(&c, 0, 0, 1, text, {255, 255, 255});
    for (int y = 0; y < h; y++)
      for (int x = 0; x < cw; x++)
        if (c.bgr[(size_t(y) * cw + x) * 3]) cells[size_t(y) * cw * 10 + d * cw + x] = kWhite;
  }
  return WriteDigitSheet(DigitSheetLayout::Plain, cw, h, cells.data(), nullptr);
}

// A 24 x 24 frame: a square of the colour with magenta corners.
std::vector<uint8_t> Frame(DemoColor color) {
  DemoCanvas c = MakeCanvas(24, 24, color);
  for (int y : {0, 20})
    for (int x : {0, 20}) FillDemoRect(&c, x, y, 4, 4, {255, 0, 255});
  FillCircle(&c, 12, 12, 5, {255, 255, 255});
  return EncodeCanvas(c, 0, 0);
}

std::vector<uint8_t> AnimBlock() {
  std::vector<uint8_t> p;
  AnimLoopPoint(&p);
  AnimDrawFrame(&p, 0, 0, 0);
  AnimWaitSteps(&p, 30, 0);
  AnimDrawFrame(&p, 1, 0, 0);
  AnimWaitSteps(&p, 30, 0);
  AnimEndByte(&p);
  return WriteAnimBlock({{0, 0, 8, 0, 0}, {0, 0, 9, 0, 0}}, p);
}

// Two 6 x 6 frames: a diamond in cyan, then in orange.
std::vector<uint8_t> Sprites() {
  std::vector<std::vector<uint8_t>> frames;
  for (uint8_t colour : {kCyan, kOrange}) {
    std::vector<uint8_t> f(36, kClear);
    for (int y = 0; y < 6; y++)
      for (int x = 0; x < 6; x++)
        if (abs(2 * x - 5) + abs(2 * y - 5) <= 6) f[y * 6 + x] = colour;
    frames.push_back(f);
  }
  return WriteSpriteSheet(6, 6, frames);
}

// Darkening by the map byte: c (255 - m) / 255.
std::vector<uint8_t> ToneTable() {
  std::vector<uint8_t> t(kToneTableSize);
  for (int m = 0; m < 256; m++)
    for (int c = 0; c < 256; c++) t[m * 256 + c] = uint8_t(c * (255 - m) / 255);
  return t;
}

// More darkening to the right.
std::vector<uint8_t> ToneMap() {
  std::vector<uint8_t> pixels(size_t(kW) * kH);
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) pixels[size_t(y) * kW + x] = uint8_t(x * 200 / (kW - 1));
  return ShowPictureEntry(PackedKind::CB, 0, 0, kW, kH, pixels.data());
}

ScenarioResult RunUntil(const TempDir& dir, uint32_t ms, const std::string& shot) {
  ScenarioOptions options;
  options.runMs = ms;
  options.extraArgs = {"--screenshot", shot};
  return RunVantorIn(VANTOR_EXE, dir.path(), options);
}

::testing::AssertionResult MatchesGolden(const std::string& shot, const std::string& name) {
  return MatchGoldenImage(shot, kHere + name, kKeep + name);
}

}  // namespace

TEST(EffectsScenario, PictureNumbersAnimationParticlesAndToneAtChosenTimes) {
  std::string script;
  ASSERT_TRUE(ReadWholeFile((kHere + "script.vs").c_str(), &script));
  TempDir dir;
  std::string error;
  std::vector<uint8_t> table = ToneTable();
  ASSERT_TRUE(
      WritePictureGame(dir.path(), kW, kH, script,
                       {Background(), Palette(), Digits(), AnimBlock(), Frame({200, 40, 40}),
                        Frame({40, 60, 200}), Sprites(), table, ToneMap()},
                       &error))
      << error;
  ScenarioResult last;
  for (uint32_t ms : {500u, 1500u, 3000u}) {
    SCOPED_TRACE(ms);
    std::string name = "at_" + std::to_string(ms) + ".png";
    last = RunUntil(dir, ms, dir.file(name));
    ASSERT_EQ(last.exitStatus, 0) << last.output;
    EXPECT_TRUE(MatchesGolden(dir.file(name), name));
  }
  EXPECT_TRUE(
      MatchTranscript(last.transcript, kHere + "expected.txt", kKeep + "transcript.txt", false));
  // The same run again gives the same transcript.
  ScenarioResult again = RunUntil(dir, 3000, dir.file("again.png"));
  EXPECT_EQ(again.transcript, last.transcript);
  WindowImage a, b;
  ASSERT_TRUE(ReadWindowImage(dir.file("again.png"), &a));
  ASSERT_TRUE(ReadWindowImage(dir.file("at_3000.png"), &b));
  EXPECT_EQ(a.rgb, b.rgb);
  // A few facts of the images, so the golden files are known to be right:
  // the numbers in white and yellow over the darkened picture.
  ASSERT_TRUE(ReadWindowImage(dir.file("at_500.png"), &a));
  auto count = [&](int x0, int x1, int y0, DemoColor want) {
    int n = 0;
    for (int y = y0; y < y0 + 8; y++)
      for (int x = x0; x < x1; x++) {
        DemoColor c = a.At(x, y);
        n += c.red == want.red && c.green == want.green && c.blue == want.blue;
      }
    return n;
  };
  // 002024 from x 8, six cells of 6 pixels.
  EXPECT_GT(count(8, 8 + 36, 8, {255, 255, 255}), 20);
  // 77 right-aligned in the six cells: the first four stay empty.
  EXPECT_EQ(count(8, 8 + 24, 20, {255, 230, 0}), 0);
  EXPECT_GT(count(8 + 24, 8 + 36, 20, {255, 230, 0}), 8);
}
