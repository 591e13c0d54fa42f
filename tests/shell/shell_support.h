// Helpers of the picture, wait and demo tests: a game folder with generated
// pictures run by the real vantor binary, its window image read back, and
// transcript lines with their times.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/scenario.h"
#include "tools/game/mkdemo.h"

struct WindowImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // top-down rows of red, green, blue
  DemoColor At(int x, int y) const;
};

// Read a PNG file (a vantor screenshot); false when it cannot be read.
bool ReadWindowImage(const std::string& path, WindowImage* image);
// A screenshot against its golden image; with VANTOR_UPDATE_GOLDEN=1 the
// golden image is rewritten instead (on purpose only). On a mismatch the
// screenshot is kept at keepPath.
::testing::AssertionResult MatchGoldenImage(const std::string& shotPath,
                                            const std::string& goldenPath,
                                            const std::string& keepPath);

struct GameRun {
  ScenarioResult result;
  WindowImage image;  // the window at the end of the run
};

// Build a game of width x height from the script text and the picture
// entries (4 on) in a fresh folder, run vantor headless there for runMs
// with the scripted input, and read its transcript and window image. The
// run must end with exitStatus (1: the game ends by a fatal condition).
GameRun RunPictureGame(const std::string& script, const std::vector<std::vector<uint8_t>>& entries,
                       const std::string& input, uint32_t runMs, int width = 320, int height = 240,
                       int exitStatus = 0);

// The time of the first transcript line that reads `what` after its time
// stamp, or -1.
int64_t LineTime(const std::string& transcript, const std::string& what);
// The times of every such line.
std::vector<int64_t> LineTimes(const std::string& transcript, const std::string& what);
// The value of local[n] in the variable dump (0 when not listed).
int32_t DumpedLocal(const std::string& transcript, int n);
