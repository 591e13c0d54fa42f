// Icon sets: items, presses, cancels, sliders, keys and the wheel, driven
// through the frame tick's update.
#include <cstring>
#include <string>

#include "image/view.h"
#include "tests/buttons/fixture.h"
#include "tools/picwriters.h"

namespace {

// Each test starts with the first icon set and two colour images placed at (0, 0): "btn", 20 x 10
// in green, and "knob", 6 x 6 in blue.
class IconTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    icon_ = g_iconSets.first;
    ASSERT_EQ(AddIconColorImage(icon_, "btn", 0, 0, 20, 10, 0x00FF00), 1);
    ASSERT_EQ(AddIconColorImage(icon_, "knob", 0, 0, 6, 6, 0x0000FF), 1);
  }
  // One poll at the present time after the clock moved to ms.
  int UpdateAt(uint32_t ms) {
    HeadlessSetClock(ms);
    return UpdateIcon(icon_);
  }
  // A full click presses and releases over (x, y) with one update for each. The release is the
  // step that presses an item.
  void Click(int x, int y) {
    Point(x, y);
    Buttons(ButtonLeft);
    UpdateIcon(icon_);
    Buttons(0);
    UpdateIcon(icon_);
  }
  // Reads the platform's pointer, returning x and writing y through the argument.
  int Pointer(int* y) {
    int x;
    g_platform->pointerPosition(&x, y);
    return x;
  }
  Icon* icon_ = nullptr;
};

// After the click the set stays kIconPressing with the item drawn pressed. UpdateIcon returns 0 at
// pressTime + kIconPressMs and only returns 1 one millisecond later. The result then becomes the
// item's value 41 and the item goes back to normal.
TEST_F(IconTest, APressIsShownForJustOverTwoHundredMilliseconds) {
  ASSERT_EQ(AddIconItem(icon_, "a", "btn", 41, 50, 50), 1);
  StartIcon(icon_, 0);
  HeadlessSetClock(1000);
  Click(45, 52);
  ASSERT_EQ(icon_->state, kIconPressing);
  EXPECT_EQ(icon_->items[0].state, kItemPressed);
  uint32_t pressed = icon_->pressTime;
  EXPECT_EQ(UpdateAt(pressed + kIconPressMs), 0);
  EXPECT_EQ(icon_->state, kIconPressing);
  EXPECT_EQ(UpdateAt(pressed + kIconPressMs + 1), 1);
  EXPECT_EQ(icon_->state, kIconShown);
  EXPECT_EQ(IconResult(icon_), 41);
  EXPECT_EQ(icon_->items[0].state, kItemNormal);
}

// A press counts where the button is released. A press and release outside followed by a move only
// hovers item 0, while a press outside released over the item presses it.
TEST_F(IconTest, PressingOutsideAndMovingInDoesNotPress) {
  ASSERT_EQ(AddIconItem(icon_, "a", "btn", 41, 50, 50), 1);
  StartIcon(icon_, 0);
  Click(5, 5);
  Point(50, 50);
  UpdateIcon(icon_);
  EXPECT_EQ(icon_->state, kIconPolling);
  EXPECT_EQ(icon_->items[0].state, kItemHover);
  EXPECT_EQ(icon_->currentItem, 0);
  // Held outside and released over the item: that is a press.
  Point(5, 5);
  Buttons(ButtonLeft);
  UpdateIcon(icon_);
  Point(50, 50);
  Buttons(0);
  UpdateIcon(icon_);
  EXPECT_EQ(icon_->state, kIconPressing);
}

// StartIcon's second argument decides whether the right button cancels. With 0 it is ignored; with
// 1 the next update returns 1, the result is -1 and the set is shown again.
TEST_F(IconTest, ARightClickCancelsOnlyWhenAsked) {
  ASSERT_EQ(AddIconItem(icon_, "a", "btn", 41, 50, 50), 1);
  StartIcon(icon_, 0);
  Point(50, 50);
  Buttons(ButtonRight);
  EXPECT_EQ(UpdateIcon(icon_), 0);
  EXPECT_EQ(icon_->state, kIconPolling);
  StartIcon(icon_, 1);
  EXPECT_EQ(UpdateIcon(icon_), 1);
  EXPECT_EQ(IconResult(icon_), -1);
  EXPECT_EQ(icon_->state, kIconShown);
}

// With no items StartIcon leaves the set off. Image names take up to 31 bytes and item names up to
// 63. A width of 100000 or 0 is refused, and an item naming an unknown image is not added.
TEST_F(IconTest, StartWithoutItemsStaysOffAndNamesAreChecked) {
  StartIcon(icon_, 0);
  EXPECT_EQ(icon_->state, kIconOff);
  EXPECT_EQ(AddIconItem(icon_, "a", "nothing", 1, 0, 0), 0) << "an unknown image";
  std::string long32(32, 'n'), long31(31, 'n'), long63(63, 'i'), long64(64, 'i');
  EXPECT_EQ(AddIconColorImage(icon_, long32.c_str(), 0, 0, 4, 4, 0), 0);
  EXPECT_EQ(AddIconColorImage(icon_, long31.c_str(), 0, 0, 4, 4, 0), 1);
  EXPECT_EQ(AddIconColorImage(icon_, "big", 0, 0, 100000, 4, 0), 0);
  EXPECT_EQ(AddIconColorImage(icon_, "none", 0, 0, 0, 4, 0), 0);
  EXPECT_EQ(AddIconItem(icon_, long63.c_str(), long31.c_str(), 1, 0, 0), 1);
  EXPECT_EQ(AddIconItem(icon_, long64.c_str(), long31.c_str(), 1, 0, 0), 0);
  EXPECT_EQ(SetIconItemEnabled(icon_, long63.c_str(), 0), 1);
  EXPECT_EQ(icon_->items.size(), 1u);
  StartIcon(icon_, 0);
  EXPECT_EQ(icon_->state, kIconPolling);
  // The colour image's three states: alpha 0, 0x80 and 0xA0.
  const PartSetEntry& e = icon_->imageSet->entries[0];
  const uint8_t alpha[3] = {0x00, 0x80, 0xA0};
  for (int s = 0; s < 3; s++) {
    // entries[0] is "btn", whose green 0x00FF00 lands in byte 1 of each BGRA pixel.
    const uint8_t* p = e.parts[s].surface->pixels;
    EXPECT_EQ(p[1], 0xFF);
    EXPECT_EQ(p[3], alpha[s]);
  }
}

// Each axis of the track runs from its smaller end to its larger end whatever the argument order.
// The knob starts at the middle (60, 105), position 50. Dragging to x 85 gives (85 - 10) x 100 /
// 100 = 75, y follows to 107, and the 6-wide knob's left edge is 85 - 3 = 82.
TEST_F(IconTest, ASliderFollowsThePointerAlongItsLongerAxisAndCallsBack) {
  // x runs 10..110, y 100..110: x is the longer axis.
  ASSERT_EQ(AddIconSlider(icon_, "s", "knob", 0x1234, 110, 100, 10, 110), 1);
  IconItem& s = icon_->items[0];
  EXPECT_EQ(s.x, 60);
  EXPECT_EQ(s.y, 105);
  EXPECT_EQ(IconSliderPos(icon_, "s"), 50);
  ASSERT_EQ(AddIconItem(icon_, "a", "btn", 1, 60, 20), 1);
  StartIcon(icon_, 0);
  // Pushing the script mode, value 0, gives the stack {0, 0} that each change's mode 12 is pushed
  // onto.
  PushMode(kModeScript, 0);
  Point(60, 105);
  // The press lands on the knob's centre, which makes the slider held.
  Buttons(ButtonLeft);
  UpdateIcon(icon_);
  EXPECT_EQ(icon_->items[0].held, 1);
  Point(85, 0);
  UpdateIcon(icon_);
  EXPECT_EQ(icon_->items[0].x, 85);
  EXPECT_EQ(icon_->items[0].y, 107);  // 100 + 10 x 75 / 100
  EXPECT_EQ(icon_->items[0].hit.left, 82);
  EXPECT_EQ(IconSliderPos(icon_, "s"), 75);
  // Each knob move pushes mode 12 with the change callback's value 0x1234 as its param.
  ASSERT_EQ(Modes(), (std::vector<int>{0, 0, 12}));
  EXPECT_EQ(g_modes.stack[2].param, 0x1234);
  // Polling waits for the callback's script.
  Point(150, 0);
  UpdateIcon(icon_);
  EXPECT_EQ(icon_->items[0].x, 85);
  RunModeHandler();  // 12: mode 13 and the script at the callback value
  EXPECT_EQ(Modes(), (std::vector<int>{0, 0, 13, 0}));
  EXPECT_EQ(g_machine.pc, 0x1234u);
  EndHookScript();
  RunModeHandler();  // 13
  EXPECT_EQ(Modes(), (std::vector<int>{0, 0}));
  // Once mode 13 pops, input is no longer suspended and the drag goes on.
  EXPECT_EQ(icon_->inputSuspended, 0);
  Point(150, 0);
  UpdateIcon(icon_);
  EXPECT_EQ(icon_->items[0].x, 110) << "clamped to the track";
  RunModeHandler();
  EndHookScript();
  RunModeHandler();
  // Releasing the button ends the drag and clears both held and sliderDragging.
  Buttons(0);
  UpdateIcon(icon_);
  EXPECT_EQ(icon_->items[0].held, 0);
  EXPECT_EQ(icon_->sliderDragging, 0);
}

// On the vertical track "v", y runs from 10 to 210 and a position maps to y and back. For example
// 99 gives y 10 + 200 x 99 / 100 = 208, which reads back as 99. The zero-length track "z" accepts
// a set of 70 but reads 0.
TEST_F(IconTest, SliderPositionsRoundTripAndATrackOfNoLengthStaysPut) {
  ASSERT_EQ(AddIconSlider(icon_, "v", "knob", 0, 20, 10, 20, 210), 1);  // y longer
  ASSERT_EQ(AddIconSlider(icon_, "z", "knob", 0, 30, 30, 30, 30), 1);
  for (int p : {0, 25, 50, 99, 100}) {
    EXPECT_EQ(SetIconSliderPos(icon_, "v", p), 1);
    EXPECT_EQ(IconSliderPos(icon_, "v"), p);
  }
  EXPECT_EQ(icon_->items[0].y, 210);
  EXPECT_EQ(SetIconSliderPos(icon_, "z", 70), 1);
  EXPECT_EQ(IconSliderPos(icon_, "z"), 0);
  StartIcon(icon_, 0);
  PushMode(kModeScript, 0);
  Point(30, 30);
  Buttons(ButtonLeft);
  UpdateIcon(icon_);
  Point(60, 90);
  // The callback is removed before the drag, and the knob on the zero-length track stays at (30,
  // 30).
  icon_->changeCallback = nullptr;
  UpdateIcon(icon_);
  EXPECT_EQ(icon_->items[1].x, 30);
  EXPECT_EQ(icon_->items[1].y, 30);
  EXPECT_EQ(SetIconSliderPos(icon_, "nothing", 5), 0);
}

// Items a, slider s and b sit at indices 0, 1 and 2. Down, down, right, up, left give 0, 2, 0, 2,
// 0, so sliders are skipped and moves wrap at both ends. With kWordMouseFollow set the pointer
// ends on item a at (20, 20); without it the pointer stays where it was put.
TEST_F(IconTest, KeysSkipSlidersAndMoveThePointerOnlyWithMouseFollow) {
  ASSERT_EQ(AddIconItem(icon_, "a", "btn", 1, 20, 20), 1);
  ASSERT_EQ(AddIconSlider(icon_, "s", "knob", 0, 10, 60, 100, 60), 1);
  ASSERT_EQ(AddIconItem(icon_, "b", "btn", 2, 100, 20), 1);
  for (int follow : {0, 1}) {
    SCOPED_TRACE(follow);
    WriteLocal(kWordMouseFollow, follow);
    Point(150, 100);
    StartIcon(icon_, 0);
    // Keys held when polling starts count only once released.
    Key(KeyDown, true);
    UpdateIcon(icon_);
    EXPECT_EQ(icon_->currentItem, -1);
    Key(KeyDown, false);
    UpdateIcon(icon_);
    std::vector<int> seen;
    for (int key : {KeyDown, KeyDown, KeyRight, KeyUp, KeyLeft}) {
      Key(key, true);
      UpdateIcon(icon_);
      UpdateIcon(icon_);  // held: one move per press
      seen.push_back(icon_->currentItem);
      Key(key, false);
      UpdateIcon(icon_);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 0, 2, 0}));
    int y, x = Pointer(&y);
    if (follow) {
      EXPECT_EQ(x, 20);
      EXPECT_EQ(y, 20);
    } else {
      EXPECT_EQ(x, 150);
      EXPECT_EQ(y, 100);
    }
    // Return presses the item chosen with the keys.
    Key(KeyReturn, true);
    UpdateIcon(icon_);
    Key(KeyReturn, false);
    UpdateIcon(icon_);
    EXPECT_EQ(icon_->state, kIconPressing);
    EXPECT_EQ(icon_->currentItem, 0);
  }
}

// After the Down held at start is released, a fresh Down still selects nothing, since the only
// item is a slider.
TEST_F(IconTest, EverySliderStopsKeyNavigationAfterOneCycle) {
  ASSERT_EQ(AddIconSlider(icon_, "s", "knob", 0, 10, 60, 100, 60), 1);
  StartIcon(icon_, 0);
  Point(150, 100);
  Key(KeyDown, true);
  UpdateIcon(icon_);
  Key(KeyDown, false);
  UpdateIcon(icon_);
  Key(KeyDown, true);
  UpdateIcon(icon_);
  EXPECT_EQ(icon_->currentItem, -1);
}

// Direction 1 binds the downward turn, a negative delta, and direction 2 is refused. A down turn
// presses "b" and consumes the delta, and 300 ms later the press is over with result 2.
TEST_F(IconTest, TheWheelPressesItsBoundItemOnce) {
  ASSERT_EQ(AddIconItem(icon_, "a", "btn", 1, 20, 20), 1);
  ASSERT_EQ(AddIconItem(icon_, "b", "btn", 2, 100, 20), 1);
  EXPECT_EQ(SetIconWheelItem(icon_, "b", 1), 1);
  EXPECT_EQ(SetIconWheelItem(icon_, "a", 2), 0);
  StartIcon(icon_, 0);
  Point(150, 100);
  SetWheelDelta(120);
  UpdateIcon(icon_);
  EXPECT_EQ(icon_->state, kIconPolling) << "nothing bound upward";
  SetWheelDelta(-120);
  HeadlessSetClock(5000);
  UpdateIcon(icon_);
  EXPECT_EQ(icon_->state, kIconPressing);
  EXPECT_EQ(icon_->currentItem, 1);
  EXPECT_EQ(GetWheelDelta(), 0);
  EXPECT_EQ(UpdateAt(5300), 1);
  EXPECT_EQ(IconResult(icon_), 2);
  // Clearing the items also drops the wheel binding but keeps both images in the set.
  ClearIconItems(icon_);
  EXPECT_EQ(icon_->wheelDown.bound, 0);
  EXPECT_EQ(icon_->imageSet->count, 2) << "images stay";
}

// AddIconItemAtImage uses the image's own (30, 40), with right and bottom at left + width and top
// + height. AddIconItem centres the image on the point, so the corner is 30 - 10 / 2 = 25 and 40 -
// 6 / 2 = 37.
TEST_F(IconTest, ItemsSitWhereAskedOrWhereTheirImageLies) {
  ASSERT_EQ(AddIconColorImage(icon_, "placed", 30, 40, 10, 6, 0), 1);
  ASSERT_EQ(AddIconItemAtImage(icon_, "p", "placed", 1), 1);
  ASSERT_EQ(AddIconItem(icon_, "q", "placed", 2, 30, 40), 1);
  const ScreenRect& p = icon_->items[0].hit;
  EXPECT_EQ(p.left, 30);
  EXPECT_EQ(p.top, 40);
  EXPECT_EQ(p.right, 40);
  EXPECT_EQ(p.bottom, 46);
  const ScreenRect& q = icon_->items[1].hit;
  EXPECT_EQ(q.left, 25);
  EXPECT_EQ(q.top, 37);
}

// Icon parts with a red top row and a green left column on blue, drawn at
// their screen positions upright, over the saved buffer's picture; the
// origin moves them.
TEST_F(IconTest, IconPartsAppearUprightAtTheirPlaces) {
  // The pixels are BGRA, all opaque: the top row red, the rest of the left column green and all
  // others blue.
  const int w = 6, h = 4;
  std::vector<uint8_t> px;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      px.insert(px.end(), y == 0   ? std::initializer_list<uint8_t>{0, 0, 255, 255}
                          : x == 0 ? std::initializer_list<uint8_t>{0, 255, 0, 255}
                                   : std::initializer_list<uint8_t>{255, 0, 0, 255});
  IconImageSource image;
  image.name = "marked";
  // Every part gets the same pixels, so the item looks the same in every state.
  for (PartSource& part : image.parts) part = {0, 0, w, h, px.data()};
  std::vector<uint8_t> set = WriteIconImageSet({image});
  ASSERT_EQ(LoadIconImages(icon_, set.data(), set.size()), 1);
  ASSERT_EQ(AddIconItem(icon_, "m", "marked", 1, 50, 30), 1);
  // The origin offsets the item's point (50, 30) to (60, 35).
  SetIconOrigin(icon_, 10, 5);
  Fill(g_screen.savedBuffer, {9, 9, 9});
  Fill(g_screen.backBuffer, {9, 9, 9});
  ShowIcon(icon_);
  // Showing marks the icon sets as changed until the present pass draws them.
  ASSERT_TRUE(IconSetsChanged());
  PresentPass();
  EXPECT_FALSE(IconSetsChanged());
  // Centred at (60, 35): columns 57..62, rows 33..36.
  const uint8_t* image_;
  int iw, ih;
  // The window image is 24-bit BGR with rows from the top, so pixel (x, y) sits at (y x iw + x) x
  // 3.
  ASSERT_TRUE(g_platform->windowImage(&image_, &iw, &ih));
  auto window = [&](int x, int y) {
    const uint8_t* p = image_ + (size_t(y) * iw + x) * 3;
    return Bgr{p[0], p[1], p[2]};
  };
  // Opaque pixels come out of the alpha blend as 255 x 255 >> 8.
  EXPECT_EQ(window(60, 33), (Bgr{0, 0, 254}));
  EXPECT_EQ(window(57, 35), (Bgr{0, 254, 0}));
  EXPECT_EQ(window(62, 36), (Bgr{254, 0, 0}));
  // Row 32, just above the icon, keeps the saved picture's (9, 9, 9).
  EXPECT_EQ(window(60, 32), (Bgr{9, 9, 9}));
  // Hidden, the set gives its area back.
  HideIcon(icon_);
  PresentPass();
  // After hiding, the back buffer shows the saved picture's colour at that spot again.
  EXPECT_EQ(Pixel(g_screen.backBuffer, 60, 33), (Bgr{9, 9, 9}));
}

// The second set's wrappers start it, poll it, report the hovered item's value and hide it.
// ResetIcon then frees its image set and its items.
TEST_F(IconTest, ASecondSetAnswersTheEngine) {
  Icon* second = g_iconSets.second;
  ASSERT_EQ(AddIconColorImage(second, "b", 0, 0, 10, 10, 0), 1);
  ASSERT_EQ(AddIconItem(second, "i", "b", 9, 30, 30), 1);
  EXPECT_EQ(IsIconActive2(), 0);
  StartIcon2();
  EXPECT_EQ(IsIconActive2(), 1);
  Point(30, 30);
  UpdateIcon2();
  EXPECT_EQ(IconHoveredValue2(), 9);
  HideIcon2();
  EXPECT_EQ(IsIconActive2(), 0);
  ResetIcon(second);
  EXPECT_EQ(second->imageSet, nullptr);
  EXPECT_TRUE(second->items.empty());
}

}  // namespace
