// Every transition type in both colour modes runs to its end on a small
// frame and leaves the window showing the new picture.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/platform.h"
#include "screen/screen.h"
#include "screen/transition.h"
#include "tests/support/screen_pixels.h"

namespace {

const int kW = 100, kH = 60;

struct TypeCase {
  int type;
  int steps;  // step count on a 100 x 60 frame (whole-frame rectangle)
};

// Steps: 1: w/2; 2: h/2; combs: len/16 + 16; 11 and 12: until the last
// band's right sweep passes 0 ((100 + 40) / 8 + 1); 13: the spiral's blocks;
// 14, 15: the radar and wiper walks; 20, 21: 8; 22: 16; 23: 4; 24-28 by
// their limits and band steps; 29: 64..1; 30: 16.
const TypeCase kCases[] = {
    {1, 50},  {2, 30},  {3, 22},  {4, 19},  {5, 22},  {6, 19},  {7, 22}, {8, 22},  {9, 19},
    {10, 19}, {11, 18}, {12, 18}, {13, 7},  {14, 38}, {15, 11}, {20, 8}, {21, 8},  {22, 16},
    {23, 4},  {24, 15}, {25, 15}, {26, 15}, {27, 12}, {28, 12}, {29, 7}, {30, 16},
};

class Transitions : public ::testing::TestWithParam<std::tuple<bool, TypeCase>> {
 protected:
  void SetUp() override { SetupScreen(kW, kH, std::get<0>(GetParam())); }
  void TearDown() override { TeardownScreen(); }
};

TEST_P(Transitions, RunsToTheNewPicture) {
  const TypeCase& c = std::get<1>(GetParam());
  FillPattern(g_screen.backBuffer, 1);
  RefreshRect(0, 0, 0, kW, kH);
  PresentPass();
  FillPattern(g_screen.backBuffer, 2);
  RefreshRect(c.type, 0, 0, kW, kH);
  bool exists = TransitionTypeExists(c.type);
  if (!exists) {
    // The 8-bit mode lacks 13, 14, 15 and 29: shown at once.
    EXPECT_FALSE(g_screen.trueColor);
    EXPECT_EQ(g_transition.transitionActive, 0);
  }
  int steps = 0;
  while (g_transition.transitionActive && steps < 10000) {
    PlatformSleep(1);
    StepTransition();
    steps++;
    PresentPass();
  }
  PresentPass();
  if (exists) {
    EXPECT_EQ(steps, c.steps) << "type " << c.type;
  }
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      ASSERT_EQ(GetPixel(g_screen.displayBuffer, x, y), PatternValue(x, y, 2))
          << "type " << c.type << " at " << x << "," << y;
      ASSERT_EQ(WindowPixel(x, y), ShownColor(PatternValue(x, y, 2)))
          << "type " << c.type << " at " << x << "," << y;
    }
  EXPECT_EQ(g_transition.transitionData, nullptr);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, Transitions,
                         ::testing::Combine(::testing::Values(true, false),
                                            ::testing::ValuesIn(kCases)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, TypeCase>>& i) {
                           return std::string(std::get<0>(i.param) ? "Bits24_" : "Bits8_") +
                                  "Type" + std::to_string(std::get<1>(i.param).type);
                         });

TEST(TransitionTiming, StepsWaitForTheirInterval) {
  SetupScreen(40, 20, true);
  g_screen.transitionSpeed = 2;
  g_screen.transitionDelay = 5;
  FillPattern(g_screen.backBuffer, 3);
  RefreshRect(20, 0, 0, 40, 20);
  PlatformSleep(1);
  StepTransition();
  EXPECT_EQ(g_transition.transitionStep, 1);
  // One step every 5 + 2 * 10 ms.
  PlatformSleep(25);
  StepTransition();
  EXPECT_EQ(g_transition.transitionStep, 1);
  PlatformSleep(1);
  StepTransition();
  EXPECT_EQ(g_transition.transitionStep, 2);
  TeardownScreen();
}

// The interval after a step is delay + speed * the type's factor: 10 for the
// presenting and dissolving types, 50 for the soft wipes, 20 for the mosaic
// and the crossfade, and the 4x4 dissolve's 10 for the 8-bit crossfade,
// which runs as that dissolve.
TEST(TransitionTiming, EachTypeStepsAtItsPace) {
  struct Case {
    bool trueColor;
    int type, factor;
  };
  const Case cases[] = {{true, 3, 10},  {true, 20, 10}, {true, 24, 50}, {false, 27, 50},
                        {true, 29, 20}, {true, 30, 20}, {false, 30, 10}};
  for (const Case& c : cases) {
    SetupScreen(64, 48, c.trueColor);
    g_screen.transitionSpeed = 1;
    g_screen.transitionDelay = 3;
    FillPattern(g_screen.backBuffer, 6);
    RefreshRect(c.type, 0, 0, 64, 48);
    int start = g_transition.transitionStep, startAux = g_transition.transitionAux;
    PlatformSleep(1);
    StepTransition();
    int first = g_transition.transitionStep, firstAux = g_transition.transitionAux;
    EXPECT_TRUE(first != start || firstAux != startAux) << c.type;
    PlatformSleep(3 + c.factor);
    StepTransition();
    EXPECT_EQ(g_transition.transitionStep, first) << c.trueColor << " type " << c.type;
    EXPECT_EQ(g_transition.transitionAux, firstAux) << c.trueColor << " type " << c.type;
    PlatformSleep(1);
    StepTransition();
    EXPECT_TRUE(g_transition.transitionStep != first || g_transition.transitionAux != firstAux)
        << c.trueColor << " type " << c.type;
    TeardownScreen();
  }
}

// A transition started while another runs ends the old one first; the new
// one's first step then waits out the interval of the old one's last step.
// A due time left from long ago does not hold the first step back.
TEST(TransitionTiming, ANewTransitionWaitsOutTheOldOnesLastStep) {
  SetupScreen(40, 20, true);
  g_screen.transitionSpeed = 2;
  g_screen.transitionDelay = 5;
  FillPattern(g_screen.backBuffer, 7);
  RefreshRect(20, 0, 0, 40, 20);
  PlatformSleep(1);
  StepTransition();
  RefreshRect(21, 0, 0, 40, 20);  // the old one ends now: next step due in 25 ms
  ASSERT_EQ(g_transition.transitionType, 21);
  PlatformSleep(25);
  StepTransition();
  EXPECT_EQ(g_transition.transitionStep, 0);
  PlatformSleep(1);
  StepTransition();
  EXPECT_EQ(g_transition.transitionStep, 1);

  FinishTransition();
  g_transition.transitionDue = PlatformMilliseconds() + 0x40000000u;
  RefreshRect(22, 0, 0, 40, 20);
  PlatformSleep(1);
  StepTransition();
  EXPECT_EQ(g_transition.transitionStep, 1);
  TeardownScreen();
}

// The speed and delay come from a script: the largest values still give a
// due time (wrapping as the clock does) and a transition that ends.
TEST(TransitionTiming, LargestScriptTimesWrap) {
  SetupScreen(40, 20, true);
  g_screen.transitionSpeed = INT32_MAX;
  g_screen.transitionDelay = INT32_MAX;
  FillPattern(g_screen.backBuffer, 8);
  for (int type : {1, 24, 30}) {
    RefreshRect(type, 0, 0, 40, 20);
    PlatformSleep(1);
    StepTransition();
    FinishTransition();
    EXPECT_EQ(g_transition.transitionActive, 0) << type;
  }
  TeardownScreen();
}

TEST(TransitionGeometry, ShortAndTallFramesClampTheBandIndex) {
  for (int h : {20, 2400}) {
    SetupScreen(32, h, true);
    FillPattern(g_screen.backBuffer, 4);
    for (int type : {11, 12}) {
      RefreshRect(type, 0, 0, 32, h);
      EXPECT_EQ(g_transition.transitionActive, 1);
      FinishTransition();
      EXPECT_EQ(WindowPixel(31, h - 1), PatternValue(31, h - 1, 4)) << type << " " << h;
    }
    TeardownScreen();
  }
}

TEST(TransitionGeometry, OddWidthRectangleAtTheEdge) {
  SetupScreen(41, 21, true);
  FillPattern(g_screen.backBuffer, 5);
  for (int type : {1, 2, 13, 24, 29, 30}) {
    RefreshRect(type, 30, 10, 25, 25);
    FinishTransition();
    PresentPass();
    EXPECT_EQ(WindowPixel(40, 20), PatternValue(40, 20, 5)) << type;
    EXPECT_EQ(WindowPixel(31, 11), PatternValue(31, 11, 5)) << type;
  }
  TeardownScreen();
}

TEST(OpacityTables, ValuesAndClamping) {
  BuildOpacityTables();
  EXPECT_EQ(OpacityTable(50)[255 + 255], 127);
  EXPECT_EQ(OpacityTable(50)[255 - 255], -127);
  EXPECT_EQ(OpacityTable(33)[255 + 10], 3);
  EXPECT_EQ(OpacityTable(33)[255 - 10], -3);
  EXPECT_EQ(OpacityTable(100)[255 + 200], static_cast<int8_t>(200));
  EXPECT_EQ(OpacityTable(250), OpacityTable(100));
  EXPECT_EQ(OpacityTable(-5), OpacityTable(0));
  EXPECT_EQ(BlendToward(OpacityTable(100), 10, 240), 240);
  EXPECT_EQ(BlendToward(OpacityTable(0), 10, 240), 10);
  FreeOpacityTables();
}

}  // namespace
