// Layers and frame movies end to end: the real vantor binary runs
// tests/scenarios/layer_track/script.vs and tests/scenarios/frame_movie/
// script.vs headless on entries made here, and its transcript and its window
// at chosen virtual times must match the golden files there
// (VANTOR_UPDATE_GOLDEN=1 rewrites the images on purpose,
// VANTOR_UPDATE_EXPECTED=1 the transcripts; a mismatch keeps the actual
// files in the build tree).
#include <gtest/gtest.h>

#include "platform/file.h"
#include "tests/shell/shell_support.h"
#include "tests/support/tempdir.h"
#include "tools/framemoviewriter.h"
#include "tools/game/mkdemo.h"
#include "tools/packwriter.h"
#include "tools/picenc.h"

namespace {

const int kW = 320, kH = 240;
const std::string kScenarios = std::string(VANTOR_SOURCE_DIR) + "/tests/scenarios/";
const std::string kKeep = std::string(VANTOR_BINARY_DIR) + "/scenario-output/";

// The canvas as a packed picture of the side, with alpha for CX.
std::vector<uint8_t> Packed(const DemoCanvas& c, PackedSide side, PackedKind kind = PackedKind::CF,
                            uint8_t alpha = 255) {
  std::vector<uint8_t> bgra;
  for (size_t i = 0; i + 2 < c.bgr.size(); i += 3)
    bgra.insert(bgra.end(), {c.bgr[i], c.bgr[i + 1], c.bgr[i + 2], alpha});
  PackedPictureSource s;
  s.kind = kind;
  s.width = c.width;
  s.height = c.height;
  s.pixels = kind == PackedKind::CX ? bgra.data() : c.bgr.data();
  return EncodePackedPicture(s, side, false);
}

DemoCanvas Background() {
  DemoCanvas c = MakeCanvas(kW, kH, {0, 0, 0});
  VerticalGradient(&c, {30, 50, 110}, {20, 120, 90});
  Checker(&c, 100, 80, 120, 80, 10, {200, 200, 210}, {90, 90, 110});
  DrawBlockText(&c, 100, 200, 3, "LAYERS", {250, 240, 200});
  return c;
}

DemoCanvas Box() {
  DemoCanvas c = MakeCanvas(48, 48, {240, 200, 40});
  FillDemoRect(&c, 0, 0, 48, 1, {255, 0, 0});
  FillDemoRect(&c, 0, 1, 1, 47, {0, 255, 0});
  FillCircle(&c, 24, 24, 12, {40, 40, 160});
  return c;
}

DemoCanvas Badge() {
  DemoCanvas c = MakeCanvas(40, 24, {20, 20, 20});
  DrawBlockText(&c, 4, 5, 2, "TOP", {255, 255, 255});
  return c;
}

// Frame k of the movie: a gradient whose colour turns with k, the frame's
// number drawn large, a bar growing along the bottom.
DemoCanvas MovieFrame(int k) {
  DemoCanvas c = MakeCanvas(kW, kH, {0, 0, 0});
  VerticalGradient(&c, {uint8_t(20 * k), 60, uint8_t(200 - 15 * k)}, {10, uint8_t(20 * k), 40});
  char number[3] = {char('0' + k % 10), 0, 0};
  DrawBlockText(&c, 130, 80, 8, number, {255, 255, 255});
  FillDemoRect(&c, 0, 220, 32 * (k + 1), 20, {255, 200, 0});
  return c;
}

DemoCanvas Overlay() {
  DemoCanvas c = MakeCanvas(120, 30, {10, 10, 60});
  DrawBlockText(&c, 6, 8, 2, "OVERLAY", {255, 255, 0});
  return c;
}

// Pixels of the window image in the texture's margin grey.
int GreyPixels(const std::string& path) {
  WindowImage image;
  EXPECT_TRUE(ReadWindowImage(path, &image)) << path;
  int n = 0;
  for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
    n += image.rgb[i] == 0x80 && image.rgb[i + 1] == 0x80 && image.rgb[i + 2] == 0x80;
  return n;
}

std::string ReadText(const std::string& path) {
  std::string text;
  EXPECT_TRUE(ReadWholeFile(path.c_str(), &text)) << path;
  return text;
}

ScenarioResult RunUntil(const TempDir& dir, uint32_t ms, const std::string& shot) {
  ScenarioOptions options;
  options.runMs = ms;
  options.extraArgs = {"--screenshot", shot};
  return RunVantorIn(VANTOR_EXE, dir.path(), options);
}

// Run the scenario to each time, matching the window there; the last run's
// transcript must match the expected one.
ScenarioResult RunAtTimes(const std::string& scenario, const TempDir& dir,
                          std::initializer_list<uint32_t> times) {
  ScenarioResult last;
  for (uint32_t ms : times) {
    SCOPED_TRACE(ms);
    std::string name = "at_" + std::to_string(ms) + ".png";
    last = RunUntil(dir, ms, dir.file(name));
    EXPECT_EQ(last.exitStatus, 0) << last.output;
    EXPECT_TRUE(MatchGoldenImage(dir.file(name), kScenarios + scenario + "/" + name,
                                 kKeep + scenario + "-" + name));
  }
  EXPECT_TRUE(MatchTranscript(last.transcript, kScenarios + scenario + "/expected.txt",
                              kKeep + scenario + "-transcript.txt", false));
  return last;
}

}  // namespace

TEST(LayersScenario, ALayerMovesAndFadesOnItsCurveWhileTheScriptWaitsForIt) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(
      WritePictureGame(dir.path(), kW, kH, ReadText(kScenarios + "layer_track/script.vs"),
                       {Packed(Background(), PackedSide::Library),
                        Packed(Box(), PackedSide::Library), Packed(Badge(), PackedSide::Library)},
                       &error))
      << error;
  ScenarioResult last = RunAtTimes("layer_track", dir, {401, 801, 1600});
  // The wait ended with the track: local 30 is set after it.
  EXPECT_EQ(DumpedLocal(last.transcript, 30), 1);
  // Facts of the images, so the golden files are known to be right: the box
  // starts at (60, 60) counted up from the bottom and lands at (260, 180),
  // faded to a quarter, upright (red along its top, green down its left).
  WindowImage end;
  ASSERT_TRUE(ReadWindowImage(dir.file("at_1600.png"), &end));
  const int left = 260 - 24, top = kH - 180 - 24;
  DemoColor red = end.At(left + 10, top), green = end.At(left, top + 10);
  EXPECT_GT(red.red, red.green + 20);
  EXPECT_GT(green.green, green.red + 20);
  DemoColor start = end.At(60, kH - 60);
  EXPECT_LT(start.red, 150) << "gone from where it started";
  // The badge of priority -1 stays drawn over the background.
  DemoColor badge = end.At(300 - 20 + 1, kH - 220 - 12 + 1);
  EXPECT_LT(badge.red, 40);
}

TEST(LayersScenario, AMovieWithAnOverlayFadesInPlaysOnceAndFadesToWhite) {
  TempDir dir;
  std::string error;
  FrameMovieSource movie;
  for (int k = 0; k < 10; k++) movie.frames.push_back(Packed(MovieFrame(k), PackedSide::Show));
  ArchivePackWriter arch;
  int g = arch.AddGroup();
  arch.Add(g, WriteFrameMovie(movie));
  arch.Add(g, Packed(Overlay(), PackedSide::Show, PackedKind::CX, 200));
  ArchivePackImage image;
  ASSERT_TRUE(arch.Build(&image));
  std::string script = ReadText(kScenarios + "frame_movie/script.vs");
  const std::string token = "load_pack_index INDEX";
  script.replace(script.find(token), token.size(),
                 "load_pack_index " + std::to_string(image.indexOffset));
  ASSERT_TRUE(WritePictureGame(dir.path(), kW, kH, script, {}, &error)) << error;
  ASSERT_TRUE(WriteBytesToFile(dir.file("ArchPac.Dat"), image.bytes));
  ScenarioResult last = RunAtTimes("frame_movie", dir, {251, 521, 900});
  EXPECT_EQ(DumpedLocal(last.transcript, 30), 1);
  // At the end the movie has stopped on its last frame and faded to white.
  WindowImage end;
  ASSERT_TRUE(ReadWindowImage(dir.file("at_900.png"), &end));
  DemoColor white = end.At(kW / 2, kH / 2);
  EXPECT_GE(white.red, 250);
  EXPECT_GE(white.blue, 250);
  // Midway the movie runs under its overlay.
  WindowImage mid;
  ASSERT_TRUE(ReadWindowImage(dir.file("at_521.png"), &mid));
  EXPECT_NE(mid.At(20, 20).blue, mid.At(200, 20).blue);
}

TEST(LayersScenario, MeshesFlyOverAPictureLayerUntilTheScriptEndsTheEffect) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WritePictureGame(dir.path(), kW, kH, ReadText(kScenarios + "flyers/script.vs"),
                               {Packed(Background(), PackedSide::Library), DemoKiteMesh(),
                                Packed(DemoKiteTexture(), PackedSide::Library)},
                               &error))
      << error;
  ScenarioResult last = RunAtTimes("flyers", dir, {501, 1001, 1401, 1901});
  EXPECT_EQ(DumpedLocal(last.transcript, 30), 1);
  EXPECT_EQ(DumpedLocal(last.transcript, 31), 1);
  // Facts of the images: while they fly, the texture's grey margin (grey
  // 128 with alpha 0, which Replace draws as it is) shows on the meshes;
  // once stopped (1,401) and after the scene's end, only the layer shows.
  const int greys[] = {GreyPixels(dir.file("at_1001.png")), GreyPixels(dir.file("at_1401.png")),
                       GreyPixels(dir.file("at_1901.png"))};
  EXPECT_GT(greys[0], 0);
  EXPECT_EQ(greys[1], 0);
  EXPECT_EQ(greys[2], 0);
}
