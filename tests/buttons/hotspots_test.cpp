// Hot spots and hover regions, driven directly and through the click poll.
#include "script/services.h"
#include "tests/buttons/fixture.h"
#include "tools/picwriters.h"

namespace {

// Two colour hot spots are set up with hot spots shown. A hovered mask cell holds 50 in its high
// byte and the spot's row in its low byte. A cleared cell reads (100 << 8) | 255.
class HotspotTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    g_buttons.hotspotsShown = 1;
    // Keys 5 and 6 side by side; their tint colours (rows) 7 and 8.
    ASSERT_EQ(AddHotspot(5, 7, 10, 10, 30, 20, 10, 10), 1);
    // Rectangles run from (left, top) up to but not including (right, bottom), so key 6 covers x
    // 40 to 59 and x 60 is already outside it.
    ASSERT_EQ(AddHotspot(6, 8, 40, 10, 60, 20, 40, 10), 1);
  }
};

// Key 6 with row 8 gives 12800 + 8 = 12808, and a cleared cell reads 25600 + 255 = 25855.
// TrackHotspots returns the key under the point, or 0 over none.
TEST_F(HotspotTest, ColourHotSpotsAreTintedWhileHoveredAndClearedOtherwise) {
  const uint16_t clear = (100 << 8) | 255;
  EXPECT_EQ(TrackHotspots(45, 15), 6);
  EXPECT_EQ(Mask(45, 15), (50 << 8) | 8);
  EXPECT_EQ(Mask(15, 15), clear);
  EXPECT_EQ(Mask(60, 15), clear) << "right edge excluded";
  EXPECT_EQ(TrackHotspots(15, 12), 5);
  EXPECT_EQ(Mask(15, 12), (50 << 8) | 7);
  // Hovering key 5 clears the tint that key 6 left behind, so only one spot is tinted at a time.
  EXPECT_EQ(Mask(45, 15), clear);
  EXPECT_EQ(TrackHotspots(100, 100), 0);
  EXPECT_EQ(Mask(15, 12), clear);
  // Off, or while a system script runs, nothing is tracked or drawn.
  g_buttons.hotspotsShown = 0;
  EXPECT_EQ(TrackHotspots(15, 12), 0);
  EXPECT_EQ(Mask(15, 12), clear);
  g_buttons.hotspotsShown = 1;
  g_machine.systemDepth = 1;
  EXPECT_EQ(TrackHotspots(15, 12), 0);
  g_machine.systemDepth = 0;
}

// The sheet holds six 4 x 4 rows. A hot spot's row field picks a state of three rows: offset 0 is
// drawn normally, 1 while hovered and 2 when pressed. So spot 0 in state 0 draws row 1 (0x11) when
// hovered, and spot 1 in state 1 draws rows 3, 4 and 5.
TEST_F(HotspotTest, ImageHotSpotsDrawTheirSheetRows) {
  Fill(g_screen.savedBuffer, {0, 0, 0});
  // Rows 0-2 (state 0) and 3-5 (state 1) in blues 0x10-0x15.
  std::vector<uint8_t> px = SolidRows(
      4, 4, {0xFF000010u, 0xFF000011u, 0xFF000012u, 0xFF000013u, 0xFF000014u, 0xFF000015u});
  std::vector<uint8_t> entry = WriteFaceSheet(FaceLayout::Sheet32, 4, 4, 6, px.data(), nullptr);
  ASSERT_EQ(LoadHotspotFace(entry.data(), entry.size()), 1);
  g_buttons.hotspots[0].row = 0;
  g_buttons.hotspots[1].row = 1;
  // Opaque over black: each blue comes out as b x 255 >> 8.
  auto blue = [&](int x) { return Pixel(g_screen.backBuffer, x, 11).b; };
  // For 0x11 this gives 17 x 255 = 4335, and shifted right by 8 that is 16.
  auto row = [](int b) { return b * 255 >> 8; };
  EXPECT_EQ(TrackHotspots(11, 11), 5);
  EXPECT_EQ(blue(11), row(0x11));
  EXPECT_EQ(blue(41), row(0x13));
  EXPECT_EQ(TrackHotspots(41, 11), 6);
  EXPECT_EQ(blue(11), row(0x10));
  EXPECT_EQ(blue(41), row(0x14));
  // Draws the second spot, key 6, with its pressed row, offset 2 of state 1.
  DrawHotspotPressed(1, 6);
  EXPECT_EQ(blue(41), row(0x15));
  // Redrawing puts the second spot back at its normal row 0x13, though it was last tracked as
  // hovered with 0x14.
  RedrawHotspots();
  EXPECT_EQ(blue(41), row(0x13));
  // A state whose rows the sheet does not hold draws nothing.
  g_buttons.hotspots[1].row = 2;
  Fill(g_screen.backBuffer, {1, 1, 1});
  RedrawHotspots();
  EXPECT_EQ(Pixel(g_screen.backBuffer, 41, 11), (Bgr{1, 1, 1}));
  ResetHotspotFace();
  EXPECT_EQ(g_buttons.faces[kHotspotFaceSlot].pixels, nullptr);
}

// HotspotShortcut checks a held shortcut key and a wheel turn. TrackHotspots returns their key
// even while the pointer lies over another spot or over none.
TEST_F(HotspotTest, KeyAndWheelShortcutsComeBeforeThePointer) {
  RegisterShortcut(28, 6);  // F2
  Key(KeyF1 + 1, true);
  EXPECT_EQ(HotspotShortcut(), 6);
  EXPECT_EQ(TrackHotspots(15, 15), 6);
  Key(KeyF1 + 1, false);
  // Only bindings 0 and 1 exist; 2 and -1 are refused.
  EXPECT_EQ(SetWheelBinding(0, 5), 1);
  EXPECT_EQ(SetWheelBinding(1, 6), 1);
  EXPECT_EQ(SetWheelBinding(2, 9), 0);
  EXPECT_EQ(SetWheelBinding(-1, 9), 0);
  // A positive delta picks binding 0 (key 5) and a negative one picks binding 1 (key 6); a zero
  // delta picks neither.
  SetWheelDelta(120);
  EXPECT_EQ(HotspotShortcut(), 5);
  SetWheelDelta(-120);
  EXPECT_EQ(TrackHotspots(100, 100), 6);
  SetWheelDelta(0);
  EXPECT_EQ(HotspotShortcut(), 0);
}

// SetUp already added two spots, so the loop fills indices 2 to kHotspotCapacity - 1. The next add
// then returns 0 and the count stays at capacity.
TEST_F(HotspotTest, TheTableHoldsSixteen) {
  for (int i = 2; i < kHotspotCapacity; i++) ASSERT_EQ(AddHotspot(i + 10, 0, 0, 0, 1, 1, 0, 0), 1);
  EXPECT_EQ(AddHotspot(99, 0, 0, 0, 1, 1, 0, 0), 0);
  EXPECT_EQ(g_buttons.hotspotCount, kHotspotCapacity);
}

// A click over key 6 during a click wait enters the system script at pc 0 and saves buttonResumePc
// 7 as the return address. It also sets buttonEvent and leaves the mode stack at {0, 9}.
TEST_F(HotspotTest, AClickReachesTheSystemScriptWithTheKeyInWordZero) {
  // The second icon set answers the click polls while it is on.
  ASSERT_EQ(AddIconColorImage(g_iconSets.second, "b", 0, 0, 4, 4, 0x123456), 1);
  // A started set without items stays off, so the set gets one item, placed near the corner away
  // from both hot spots.
  ASSERT_EQ(AddIconItem(g_iconSets.second, "i", "b", 3, 150, 110), 1);
  StartIcon2();
  Load("L[20] = 1\nend");
  g_services.buttonResumePc = 7;
  PushMode(kModeWaitClick, 0);
  Point(45, 15);
  Buttons(ButtonLeft);
  ASSERT_EQ(PollButtonClick(), 1);
  EXPECT_EQ(ReadLocal(kWordResult), 6);
  EXPECT_EQ(g_machine.systemDepth, 1);
  EXPECT_EQ(g_machine.pc, 0u) << "the system script's entry";
  EXPECT_EQ(g_machine.callFrames[0].returnPc, 7u);
  EXPECT_EQ(g_services.buttonEvent, 1);
  EXPECT_EQ(Modes(), (std::vector<int>{0, 9}));
  EXPECT_EQ(Mask(45, 15), (50 << 8) | 8) << "drawn pressed";
  // While the system script runs no second event starts.
  EXPECT_EQ(PollButtonClick(), 0);
}

// A click during a timed wait whose deadline is 100 seconds away starts one event with key 5.
// Holding the button through more handler runs neither starts a second call nor ends the first.
TEST_F(HotspotTest, OneClickDuringATimedWaitIsOneEvent) {
  ASSERT_EQ(AddIconColorImage(g_iconSets.second, "b", 0, 0, 4, 4, 0), 1);
  ASSERT_EQ(AddIconItem(g_iconSets.second, "i", "b", 3, 150, 110), 1);
  StartIcon2();
  Load("end");
  LoadSystem("end");
  PushMode(kModeTimedWait, static_cast<int32_t>(PlatformMilliseconds() + 100000));
  Point(15, 15);
  Buttons(ButtonLeft);
  RunModeHandler();
  // The event's wait for the release stays while the button is held.
  EXPECT_EQ(Modes(), (std::vector<int>{0, 9}));
  EXPECT_EQ(ReadLocal(kWordResult), 5);
  RunModeHandler();
  RunModeHandler();
  EXPECT_EQ(Modes(), (std::vector<int>{0, 9}));
  EXPECT_EQ(g_machine.callDepth, 1);
  Buttons(0);
  // Only the release lets the handler pop the event's mode and leave {0}.
  RunModeHandler();
  EXPECT_EQ(Modes(), (std::vector<int>{0}));
}

// GetButtonEvent and IsPointerOverButtons still see the spot under the pointer. Only
// PollButtonClick needs the second icon set on to turn the click into an event.
TEST_F(HotspotTest, WithoutTheSecondIconSetOnClicksAreNotEvents) {
  Point(45, 15);
  Buttons(ButtonLeft);
  EXPECT_EQ(GetButtonEvent(), 6);
  EXPECT_EQ(PollButtonClick(), 0);
  EXPECT_EQ(IsPointerOverButtons(), 1);
  Point(100, 100);
  EXPECT_EQ(IsPointerOverButtons(), 0);
}

// ---------------------------------------------------------------------------
// Hover regions.

using HoverRegions = WidgetTest;

// Adding a key that already has a region keeps the first region, so key 1 keeps target 100. The
// list holds the newest region at its head.
TEST_F(HoverRegions, AnExistingKeyIsKeptAndRemovalTakesOneOrAll) {
  AddHoverRegion(1, 0, 0, 10, 10, 100);
  AddHoverRegion(1, 50, 50, 10, 10, 200);
  AddHoverRegion(2, 20, 0, 10, 10, 300);
  EXPECT_EQ(HoverRegionTarget(1), 100u);
  EXPECT_EQ(g_buttons.hoverRegions->key, 2) << "newest first";
  // Removing a key that has no region does nothing; -1 below removes every region.
  RemoveHoverRegions(9);
  EXPECT_EQ(HoverRegionTarget(2), 300u);
  RemoveHoverRegions(2);
  EXPECT_EQ(HoverRegionTarget(2), 0u);
  EXPECT_EQ(HoverRegionTarget(1), 100u);
  AddHoverRegion(3, 0, 0, 1, 1, 400);
  RemoveHoverRegions(-1);
  EXPECT_EQ(g_buttons.hoverRegions, nullptr);
}

// The region covers x and y from 10 to 29. Each crossing of its edge pushes modes 25 and 24, with
// the region key 4 as mode 24's param. Mode 24 enters the system script at the hook target, and
// mode 25 returns to the script afterwards. The hook finds 1 on entering and 0 on leaving in
// L[15], copies it to G[0], and counts its runs in L[20].
TEST_F(HoverRegions, EachEnterAndLeaveRunsTheHookOnceWithItsTargetAndValue) {
  Load("L[21] = 5\nend");
  LoadSystem(
      "end\n"
      "hook: L[20] += 1\n"
      "  G[0] = L[15]\n"
      "  pop_hook_or_return\n");
  // The test takes the hook label's offset in the system code to be 2.
  const uint32_t hook = 2;
  AddHoverRegion(4, 10, 10, 20, 20, hook);
  // A first tick with the pointer outside starts no hook.
  Point(100, 100);
  FrameTick();
  EXPECT_EQ(Modes(), (std::vector<int>{0}));
  struct Step {
    int x, y;
    int32_t value;
  } steps[] = {{15, 15, 1}, {16, 16, -1}, {50, 50, 0}, {12, 12, 1}};
  // The steps enter, move inside, leave and re-enter, so three hooks run; a value of -1 marks the
  // step where none should.
  int hooks = 0;
  for (const Step& s : steps) {
    Point(s.x, s.y);
    FrameTick();
    if (s.value < 0) {
      EXPECT_EQ(Modes(), (std::vector<int>{0})) << "moving inside starts no hook";
      continue;
    }
    ASSERT_EQ(Modes(), (std::vector<int>{0, 25, 24}));
    EXPECT_EQ(g_modes.stack[2].param, 4);
    FrameTick();
    EXPECT_EQ(Modes(), (std::vector<int>{0, 25, 24})) << "one hook at a time";
    RunModeHandler();  // 24: the hook starts in the system script
    EXPECT_EQ(g_machine.pc, hook);
    Run();
    hooks++;
    EXPECT_EQ(ReadLocal(20), hooks);
    EXPECT_EQ(ReadGlobal(0), s.value);
    EXPECT_EQ(Modes(), (std::vector<int>{0, 25}));
    RunModeHandler();  // 25: back to the script
    EXPECT_EQ(Modes(), (std::vector<int>{0}));
    // After mode 25 the machine runs the script's own buffer again and hoverHookRunning is back to
    // 0, so the next crossing can start a hook.
    EXPECT_EQ(g_machine.scriptCode, g_machine.scriptBuffer);
    EXPECT_EQ(g_services.hoverHookRunning, 0);
  }
  EXPECT_EQ(hooks, 3);
}

// Outside a hover hook pop_hook_or_return returns from sub, so the line after the call runs and
// sets L[20] to 2.
TEST_F(HoverRegions, OutsideAHookTheReturnOpcodeIsTheHotSpotReturn) {
  Load("call sub, []\nL[20] = 2\nend\nsub: pop_hook_or_return\n");
  Run();
  EXPECT_EQ(ReadLocal(20), 2);
}

}  // namespace
