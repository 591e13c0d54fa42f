// The picture, wait and click opcodes in whole-engine runs of the real
// vantor binary on games with generated pictures.
#include <gtest/gtest.h>

#include <cstring>

#include "image/bmp.h"
#include "image/surface.h"
#include "platform/file.h"
#include "tests/shell/shell_support.h"
#include "tests/support/tempdir.h"

namespace {

const std::string kScenarios = std::string(VANTOR_SOURCE_DIR) + "/tests/scenarios/";
const std::string kKeep = std::string(VANTOR_BINARY_DIR) + "/scenario-output/";

std::string Script(const std::string& name) {
  std::string text;
  EXPECT_TRUE(ReadWholeFile((kScenarios + name + "/script.vs").c_str(), &text)) << name;
  return text;
}

std::string Input(const std::string& name) {
  std::string text;
  ReadWholeFile((kScenarios + name + "/input.txt").c_str(), &text);
  return text;
}

::testing::AssertionResult MatchesExpected(const GameRun& run, const std::string& name) {
  return MatchTranscript(run.result.transcript, kScenarios + name + "/expected.txt",
                         kKeep + name + ".txt", false);
}

// A picture with a red top row, a green left column and blue elsewhere, so a
// picture drawn upside down or mirrored shows at once.
DemoCanvas Marked(int w, int h) {
  DemoCanvas c = MakeCanvas(w, h, {0, 0, 255});
  FillDemoRect(&c, 0, 0, 1, h, {0, 255, 0});
  FillDemoRect(&c, 0, 0, w, 1, {255, 0, 0});
  return c;
}

void ExpectColor(const WindowImage& image, int x, int y, DemoColor want) {
  DemoColor got = image.At(x, y);
  EXPECT_TRUE(got.red == want.red && got.green == want.green && got.blue == want.blue)
      << "at (" << x << ", " << y << "): " << int(got.red) << "," << int(got.green) << ","
      << int(got.blue);
}

const DemoColor kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255},
    kYellow{255, 255, 0}, kWhite{255, 255, 255};

}  // namespace

TEST(ShowPicture, PlacesThePictureCentredAtItsOwnPlaceOrWhereAsked) {
  std::vector<std::vector<uint8_t>> entries = {
      EncodeCanvas(Marked(40, 20), 0, 0),
      EncodeCanvas(MakeCanvas(20, 10, kYellow), 250, 200),
      EncodeCanvas(MakeCanvas(10, 10, kWhite), 0, 0),
      EncodeCanvas(MakeCanvas(30, 30, kWhite), 0, 0),
  };
  GameRun run = RunPictureGame(Script("picture_place"), entries, "", 5000);
  ASSERT_EQ(run.image.width, 320);
  const WindowImage& im = run.image;
  // Centred: (320 - 40) / 2, (240 - 20) / 2, upright.
  ExpectColor(im, 141, 110, kRed);
  ExpectColor(im, 140, 129, kGreen);
  ExpectColor(im, 150, 120, kBlue);
  ExpectColor(im, 179, 129, kBlue);
  ExpectColor(im, 139, 115, kBlack);
  ExpectColor(im, 150, 130, kBlack);
  ExpectColor(im, 180, 115, kBlack);
  // The entry's own position.
  ExpectColor(im, 250, 200, kYellow);
  ExpectColor(im, 269, 209, kYellow);
  ExpectColor(im, 270, 209, kBlack);
  // x given, y centred: (5, 115).
  ExpectColor(im, 5, 115, kWhite);
  ExpectColor(im, 14, 124, kWhite);
  ExpectColor(im, 5, 114, kBlack);
  // Target 1 draws into the saved buffer: nothing shows.
  ExpectColor(im, 25, 25, kBlack);
  // Without effects the transition is dropped; with them it runs to its end.
  ExpectColor(im, 60, 20, kWhite);
  ExpectColor(im, 89, 29, kWhite);
  EXPECT_NE(run.result.transcript.find("picture 60 20 10 10 kind 2 target 0 transition 0"),
            std::string::npos);
  EXPECT_NE(run.result.transcript.find("picture 80 20 10 10 kind 2 target 0 transition 30"),
            std::string::npos);
  EXPECT_EQ(LineTimes(run.result.transcript, "push 18 0").size(), 2u);
}

TEST(ShowPicture, MissingEntryAndNonPictureReportInBoxes) {
  std::string junk = "this is not a packed picture at all";
  GameRun run = RunPictureGame(Script("picture_errors"), {{junk.begin(), junk.end()}}, "", 5000);
  const std::string& t = run.result.transcript;
  EXPECT_NE(t.find("box \"Miravel\" \"DummyFiles Error Scn[0] Grp[9]\""), std::string::npos) << t;
  EXPECT_NE(t.find("box \"Miravel\" \"Graphics No Error Scn[0] Grp[4]\""), std::string::npos) << t;
  EXPECT_EQ(DumpedLocal(t, 20), 1) << "the script goes on";
  ExpectColor(run.image, 0, 0, kBlack);
  EXPECT_TRUE(MatchesExpected(run, "picture_errors"));
}

TEST(TimedWaits, EndAtTheirDeadlineNotOnAClickWithoutButtons) {
  GameRun run = RunPictureGame(Script("timed_waits"), {}, Input("timed_waits"), 5000);
  const std::string& t = run.result.transcript;
  std::vector<int64_t> pops = LineTimes(t, "pop 5");
  ASSERT_EQ(pops.size(), 4u) << t;
  // The script starts once the start-up (the sound's among it) is done.
  int64_t start = LineTime(t, "push 0 0");
  ASSERT_GE(start, 0) << t;
  ASSERT_EQ(LineTime(t, "push 5 " + std::to_string(start + 500)), start) << t;
  // Due strictly after the deadline, within a pass or two.
  EXPECT_GT(pops[0], start + 500) << t;
  EXPECT_LT(pops[0], start + 510) << t;
  // The wait from the noted time ends at once, reporting how late it is.
  int32_t late = DumpedLocal(t, 20);
  EXPECT_GE(late, 50) << t;
  EXPECT_LT(late, 60) << t;
  EXPECT_LE(pops[2] - pops[1], 3) << t;
}

TEST(ClickWaits, ClickReturnRightClickAndEscapeEndTheWaitSpaceDoesNot) {
  struct Case {
    const char* input;
    bool ends;
  } cases[] = {
      {"click 160 120", true}, {"key return", true}, {"rclick 160 120", true},
      {"key escape", true},    {"key space", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::string input = "0 activate\n0 move 160 120\n200 " + std::string(c.input) + "\n";
    GameRun run = RunPictureGame(Script("click_waits"), {}, input, 1000);
    const std::string& t = run.result.transcript;
    int64_t pop = LineTime(t, "pop 7");
    if (c.ends) {
      // Ends on the release (30 ms after the press); the result word is
      // the click state after the release: none.
      EXPECT_GE(pop, 230) << t;
      EXPECT_LT(pop, 240) << t;
      EXPECT_EQ(DumpedLocal(t, 20), 1) << t;
    } else {
      EXPECT_EQ(pop, -1) << t;
      EXPECT_EQ(DumpedLocal(t, 0), 99) << t;
    }
  }
}

TEST(ScreenRects, GrabPutFreeAndTheSlotTakenTwice) {
  GameRun run = RunPictureGame(Script("screen_rects"), {EncodeCanvas(Marked(40, 20), 0, 0)}, "",
                               5000, 320, 240, 1);
  const WindowImage& im = run.image;
  // The grab kept only the part on the frame: 20 x 10 from the top-left,
  // which lay 10 columns and 5 rows into the rectangle asked for; put at
  // (100, 100) it lands there, at (110, 105), and the part never taken is
  // not drawn.
  ExpectColor(im, 111, 105, kRed);
  ExpectColor(im, 110, 110, kGreen);
  ExpectColor(im, 120, 110, kBlue);
  ExpectColor(im, 129, 114, kBlue);
  ExpectColor(im, 130, 110, kBlack);
  ExpectColor(im, 120, 115, kBlack);
  ExpectColor(im, 105, 102, kBlack);
  // Put back at its own place over the black fill, which shows beside it.
  ExpectColor(im, 1, 0, kRed);
  ExpectColor(im, 10, 5, kBlue);
  ExpectColor(im, 25, 5, kBlack);
  // Freed and never-taken slots put nothing.
  ExpectColor(im, 205, 105, kBlack);
  ExpectColor(im, 155, 155, kBlack);
  const std::string& t = run.result.transcript;
  EXPECT_NE(t.find("box \"Error\" \"その番号は、すでにゲットされています\""), std::string::npos)
      << t;
  EXPECT_NE(t.find("set 27 0"), std::string::npos);
  EXPECT_EQ(DumpedLocal(t, 20), 0) << "the game ended at the second grab";
}

TEST(ScreenRects, AGrabOffTheFrameStillTakesItsSlot) {
  GameRun run = RunPictureGame(Script("screen_rect_offframe"), {}, "", 5000, 320, 240, 1);
  ExpectColor(run.image, 10, 10, kBlack);
  const std::string& t = run.result.transcript;
  EXPECT_NE(t.find("box \"Error\" \"その番号は、すでにゲットされています\""), std::string::npos)
      << t;
  EXPECT_NE(t.find("set 27 0"), std::string::npos);
  EXPECT_EQ(DumpedLocal(t, 20), 0) << "the game ended at the second grab";
}

// Rectangles and places at the limits of the 32-bit range in every picture
// and rectangle opcode: the sanitizer build runs to the end, and what lies on
// the frame is drawn where it belongs.
TEST(ScreenRects, LimitsOfTheRangeClipAndNeverWrap) {
  GameRun run =
      RunPictureGame(Script("screen_rect_limits"), {EncodeCanvas(Marked(40, 20), 0, 0)}, "", 5000);
  EXPECT_EQ(run.result.exitStatus, 0) << run.result.output;
  EXPECT_EQ(DumpedLocal(run.result.transcript, 20), 1) << run.result.output;
  const WindowImage& im = run.image;
  ExpectColor(im, 1, 0, kRed);
  ExpectColor(im, 0, 5, kGreen);
  ExpectColor(im, 30, 15, kBlue);
  // The grab that ended at x 47, put back at its own place in the range.
  ExpectColor(im, 1, 100, kRed);
  ExpectColor(im, 0, 105, kGreen);
  ExpectColor(im, 39, 109, kBlue);
  ExpectColor(im, 20, 110, kBlack);
  ExpectColor(im, 201, 0, kRed);
  ExpectColor(im, 100, 50, kBlack);
  ExpectColor(im, 319, 239, kBlack);
}

TEST(PictureSets, ShowByIndexAndRefuseAnIndexPastTheSet) {
  GameRun run = RunPictureGame(Script("picture_sets"),
                               {EncodeCanvas(MakeCanvas(20, 10, kYellow), 0, 0),
                                EncodeCanvas(MakeCanvas(10, 10, kWhite), 0, 0)},
                               "", 5000, 320, 240, 1);
  const WindowImage& im = run.image;
  ExpectColor(im, 30, 40, kWhite);
  ExpectColor(im, 79, 49, kYellow);
  ExpectColor(im, 90, 40, kBlack);
  const std::string& t = run.result.transcript;
  EXPECT_NE(t.find("box \"Error\" \"グラフィック読んでない\""), std::string::npos) << t;
  EXPECT_EQ(DumpedLocal(t, 20), 1);
  EXPECT_EQ(DumpedLocal(t, 21), 0);
}

// The stack holds 64 pictures: the 65th push is refused with a trace, and
// the game goes on with those it holds.
TEST(PictureSets, AFullSetRefusesTheNextPictureAndTheGameGoesOn) {
  GameRun run = RunPictureGame(
      "more:\n"
      "  load_picture_set 0:4\n"
      "  L[30] = L[30] + 1\n"
      "  if L[30] == 65, more                       ; jumps when false\n"
      "  show_set_picture 63, 0, 0, 0, 0, 1, 30, 40\n"
      "  L[20] = 1\n"
      "  end\n",
      {EncodeCanvas(MakeCanvas(20, 10, kYellow), 0, 0)}, "", 5000);
  const std::string& t = run.result.transcript;
  EXPECT_EQ(t.find("box "), std::string::npos) << t;
  EXPECT_NE(t.find("picture set 65 refused: the stack holds 64"), std::string::npos) << t;
  EXPECT_EQ(DumpedLocal(t, 20), 1);
  ExpectColor(run.image, 30, 40, kYellow);
}

TEST(PresentControl, HeldBackRectangleIsFlushedAndSkipDropsTransitions) {
  GameRun run = RunPictureGame(Script("present_control"),
                               {EncodeCanvas(MakeCanvas(20, 10, kYellow), 0, 0)}, "", 5000);
  const std::string& t = run.result.transcript;
  std::vector<int64_t> shown = LineTimes(t, "present 10 10 20 10");
  ASSERT_EQ(shown.size(), 1u) << t;
  EXPECT_GE(shown[0], 100) << "held back until the flush";
  EXPECT_NE(t.find("picture 50 10 20 10 kind 2 target 0 transition 0"), std::string::npos) << t;
  EXPECT_EQ(LineTimes(t, "push 18 0").size(), 0u);
  ExpectColor(run.image, 10, 10, kYellow);
  ExpectColor(run.image, 69, 19, kYellow);
}

TEST(SavedBufferAndBmp, RefreshFromTheSavedBufferAndACentredBmp) {
  DemoCanvas marked = Marked(40, 20);
  Surface* s = CreateSurface(3, 40, 20);
  ASSERT_NE(s, nullptr);
  memcpy(s->pixels, marked.bgr.data(), marked.bgr.size());
  TempDir tmp;
  ASSERT_EQ(SaveBmp(nullptr, tmp.file("m.bmp").c_str(), s), 0);
  FreeSurface(s);
  std::string bmp;
  ASSERT_TRUE(ReadWholeFile(tmp.file("m.bmp").c_str(), &bmp));
  GameRun run = RunPictureGame(Script("saved_and_bmp"),
                               {EncodeCanvas(MakeCanvas(20, 10, kYellow), 0, 0),
                                std::vector<uint8_t>(bmp.begin(), bmp.end())},
                               "", 5000);
  const WindowImage& im = run.image;
  ExpectColor(im, 30, 30, kYellow);
  ExpectColor(im, 49, 39, kYellow);
  ExpectColor(im, 141, 110, kRed);
  ExpectColor(im, 140, 129, kGreen);
  ExpectColor(im, 160, 120, kBlue);
  ExpectColor(im, 170, 120, kBlack);
  ExpectColor(im, 179, 129, kBlack);
}

// An uncompressed 8-bit BMP file image: every pixel index 1; palette entry 0
// black, entry 1 the colour given (file order blue, green, red, 0).
std::vector<uint8_t> Bmp8(int w, int h, DemoColor one) {
  const int row = (w + 3) / 4 * 4;
  const uint32_t offset = 14 + 40 + 1024, size = offset + row * h;
  std::vector<uint8_t> b(size, 0);
  auto le = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; i++) b[at + i] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  le(2, size, 4);
  le(10, offset, 4);
  le(14, 40, 4);
  le(18, w, 4);
  le(22, h, 4);
  le(26, 1, 2);
  le(28, 8, 2);
  le(46, 256, 4);
  b[54 + 4] = one.blue;
  b[54 + 5] = one.green;
  b[54 + 6] = one.red;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) b[offset + y * row + x] = 1;
  return b;
}

TEST(SavedBufferAndBmp, Bmp8ForTargetTwoGoesToTheSavedBuffer) {
  const DemoColor colour{30, 200, 10};
  GameRun run = RunPictureGame(Script("bmp_saved_8"), {Bmp8(6, 4, colour)}, "", 5000);
  ExpectColor(run.image, 10, 10, colour);
  ExpectColor(run.image, 15, 13, colour);
  ExpectColor(run.image, 16, 13, kBlack);
  EXPECT_EQ(run.result.transcript.find("box "), std::string::npos) << run.result.transcript;
}

TEST(PaletteLoad, EntriesBecomeFillColoursWithinThePalette) {
  // Four entries of blue, green, red and a fourth byte.
  std::vector<uint8_t> entries = {1, 2, 3, 0, 0, 255, 0, 0, 50, 100, 200, 0, 10, 220, 30, 0};
  GameRun run = RunPictureGame(Script("palette_load"), {entries}, "", 5000);
  ExpectColor(run.image, 10, 10, {200, 100, 50});
  ExpectColor(run.image, 40, 10, {30, 220, 10});
  ExpectColor(run.image, 70, 10, kGreen);
  EXPECT_EQ(run.result.transcript.find("box "), std::string::npos);
}

TEST(ColorMode8, PaletteEntriesColourTheFills) {
  GameRun run = RunPictureGame(Script("color_mode_8"), {}, "", 5000);
  ExpectColor(run.image, 10, 10, {200, 100, 50});
  ExpectColor(run.image, 59, 29, {1, 2, 3});
  ExpectColor(run.image, 35, 15, kBlack);
  EXPECT_EQ(run.result.transcript.find("box "), std::string::npos) << run.result.transcript;
}
