// The name-entry keyboard end to end: the real vantor binary runs
// tests/scenarios/name_entry/script.vs headless with its scripted pointer,
// and its window must match the golden images there at three moments: the
// keyboard open before the pointer moves, one cell lit under the pointer,
// and the screen once the name is finished (VANTOR_UPDATE_GOLDEN=1
// rewrites them on purpose; a mismatch keeps the actual files in the build
// tree). The glyphs come from the fonts the set-up installs.
#include <gtest/gtest.h>

#include "engine/name_entry.h"
#include "platform/file.h"
#include "tests/shell/shell_support.h"
#include "tests/support/tempdir.h"
#include "tools/game/mkdemo.h"

namespace {

const int kW = 640, kH = 480;
const int kPanelX = (kW - kNamePanelWidth) / 2, kPanelY = (kH - kNamePanelHeight) / 2;
// Where the name is written: eight 20-pixel characters.
const int kPenX = (kW - 120) / 2, kPenY = kH - 80, kPenW = kNameLimit * 20, kPenH = 20;
const DemoColor kPaper = {236, 226, 200};
const std::string kHere = std::string(VANTOR_SOURCE_DIR) + "/tests/scenarios/name_entry/";
const std::string kKeep = std::string(VANTOR_BINARY_DIR) + "/scenario-output/name_entry-";

bool Same(DemoColor a, DemoColor b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Pixels inside the rectangle where the two images differ, and outside it.
struct Difference {
  int inside = 0, outside = 0;
};
Difference Compare(const WindowImage& a, const WindowImage& b, int x0, int y0, int w, int h) {
  Difference d;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      if (Same(a.At(x, y), b.At(x, y))) continue;
      bool in = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
      (in ? d.inside : d.outside)++;
    }
  return d;
}

}  // namespace

TEST(NameEntryScenario, TheKeyboardShowsAtOnceACellLightsAndTheNameEndsClean) {
  std::string script, input, error;
  ASSERT_TRUE(ReadWholeFile((kHere + "script.vs").c_str(), &script));
  ASSERT_TRUE(ReadWholeFile((kHere + "input.txt").c_str(), &input));
  TempDir dir;
  ASSERT_TRUE(WritePictureGame(dir.path(), kW, kH, script,
                               {EncodeCanvas(MakeCanvas(kW, kH, kPaper), 0, 0)}, &error))
      << error;
  const char* names[] = {"open.png", "highlight.png", "finished.png"};
  const uint32_t times[] = {600, 1000, 4000};
  WindowImage shots[3];
  ScenarioResult last;
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(names[i]);
    ScenarioOptions options;
    options.runMs = times[i];
    options.input = input;
    options.extraArgs = {"--screenshot", dir.file(names[i])};
    last = RunVantorIn(VANTOR_EXE, dir.path(), options);
    ASSERT_EQ(last.exitStatus, 0) << last.output;
    EXPECT_TRUE(MatchGoldenImage(dir.file(names[i]), kHere + names[i], kKeep + names[i]));
    ASSERT_TRUE(ReadWindowImage(dir.file(names[i]), &shots[i]));
  }
  EXPECT_NE(last.transcript.find("global[0]=1"), std::string::npos) << "the name was ended";
  // What the golden images must show. Open: every cell with a character
  // has ink before the pointer has been near it (the delete and end keys
  // are blank).
  const WindowImage& open = shots[0];
  int inked = 0, cells = 0;
  for (int row = 0; row < kNameGridRows; row++)
    for (int column = 0; column < kNameGridColumns; column++) {
      if (kNameGrid[row][column] == u'\u3000') continue;
      cells++;
      bool ink = false;
      for (int y = 0; y < kNameCellActive && !ink; y++)
        for (int x = 0; x < kNameCellActive && !ink; x++)
          ink = !Same(
              open.At(kPanelX + column * kNameCellPitch + x, kPanelY + row * kNameCellPitch + y),
              kPaper);
      inked += ink;
    }
  EXPECT_EQ(cells, 118);
  EXPECT_EQ(inked, cells);
  // Lit: the cell under the pointer (あ) and nothing else.
  Difference lit = Compare(open, shots[1], kPanelX, kPanelY, kNameCellActive, kNameCellActive);
  EXPECT_GT(lit.inside, 200);
  EXPECT_EQ(lit.outside, 0);
  // Finished: the name written and no cell left lit.
  Difference finished = Compare(open, shots[2], kPenX, kPenY, kPenW, kPenH);
  EXPECT_GT(finished.inside, 20);
  EXPECT_EQ(finished.outside, 0);
}
