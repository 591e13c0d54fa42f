// Button faces, the button list, the hit map, highlight and pressed faces
// and the select loop, driven directly.
#include "tests/buttons/fixture.h"
#include "tools/picwriters.h"

namespace {

using ButtonFaces = WidgetTest;
using ButtonList = WidgetTest;

// Three rows of 4 x 2 pixels; row r's pixels are all r + 1 (8-bit) or a
// colour with blue r + 1 (32-bit).
std::vector<uint8_t> Sheet(FaceLayout layout) {
  // Each pixel is one byte r + 1, or four bytes starting with r + 1, so the first byte of each
  // row's pixels reads r + 1 in either layout.
  std::vector<uint8_t> px;
  for (int r = 0; r < 3; r++)
    for (int i = 0; i < 8; i++) {
      if (layout == FaceLayout::Sheet32) {
        px.insert(px.end(), {uint8_t(r + 1), 20, 30, 255});
      } else {
        px.push_back(uint8_t(r + 1));
      }
    }
  return WriteFaceSheet(layout, 4, 2, 3, px.data(), nullptr);
}

TEST_F(ButtonFaces, TheThreeLayoutsGiveTheirSizesRowsAndPixels) {
  struct Case {
    FaceLayout layout;
    int image;
    size_t pixelBytes;
  } cases[] = {{FaceLayout::Plain8, 0, 1}, {FaceLayout::Sheet8, 0, 1}, {FaceLayout::Sheet32, 1, 4}};
  for (const Case& c : cases) {
    std::vector<uint8_t> entry = Sheet(c.layout);
    ButtonFace f;
    ASSERT_EQ(ParseFaceEntry(entry.data(), entry.size(), &f), 1);
    EXPECT_EQ(f.image, c.image);
    EXPECT_EQ(f.width, 4);
    EXPECT_EQ(f.height, 2);
    EXPECT_EQ(f.rows, 3);
    // Row 2 starts after two rows of 4 x 2 pixels.
    EXPECT_EQ(f.pixels[2 * 8 * c.pixelBytes], 3);
    FreeFace(&f);
    // A partial row at the end is not a row.
    entry.push_back(0);
    ASSERT_EQ(ParseFaceEntry(entry.data(), entry.size(), &f), 1);
    EXPECT_EQ(f.rows, 3);
    FreeFace(&f);
  }
}

TEST_F(ButtonFaces, ShortOrEmptyEntriesAddNoFace) {
  std::vector<uint8_t> plain = Sheet(FaceLayout::Plain8);
  std::vector<uint8_t> sheet8 = Sheet(FaceLayout::Sheet8);
  std::vector<uint8_t> sheet32 = Sheet(FaceLayout::Sheet32);
  std::vector<uint8_t> zeroWide = plain;
  // Zeroing the first two bytes gives the face no width, as the case name says.
  zeroWide[0] = zeroWide[1] = 0;
  // Each short case stops one byte early: 11 bytes are the 4-byte plain header plus 7 of a row's 8
  // pixel bytes, and 55 are the 24-byte 32-bit header plus 31 of 32.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"three bytes", {4, 0, 2}},
      {"plain header alone", std::vector<uint8_t>(plain.begin(), plain.begin() + 4)},
      {"plain, less than a row", std::vector<uint8_t>(plain.begin(), plain.begin() + 11)},
      {"32-bit header alone", std::vector<uint8_t>(sheet32.begin(), sheet32.begin() + 24)},
      {"32-bit, less than a row", std::vector<uint8_t>(sheet32.begin(), sheet32.begin() + 55)},
      {"8-bit sheet without its palette",
       std::vector<uint8_t>(sheet8.begin(), sheet8.begin() + 100)},
      {"no width", zeroWide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused entry returns 0 and leaves the face count at 0.
    EXPECT_EQ(AddButtonFace(c.bytes.data(), c.bytes.size()), 0);
    EXPECT_EQ(g_buttons.faceCount, 0);
  }
}

TEST_F(ButtonFaces, FacesPastSixteenAreRefused) {
  std::vector<uint8_t> entry = Sheet(FaceLayout::Plain8);
  for (int i = 0; i < kScriptFaceSlots; i++)
    ASSERT_EQ(AddButtonFace(entry.data(), entry.size()), 1);
  // Once all kScriptFaceSlots are used, image and colour faces alike are refused, and the hotspot
  // slot is not taken as a spare.
  EXPECT_EQ(AddButtonFace(entry.data(), entry.size()), 0);
  EXPECT_EQ(AddColorButtonFace(3, 10, 10), 0);
  EXPECT_EQ(g_buttons.faceCount, kScriptFaceSlots);
  EXPECT_EQ(g_buttons.faces[kHotspotFaceSlot].used, 0);
  // Here FreeButtonFaces(0) frees one face and FreeButtonFaces(1) the rest.
  FreeButtonFaces(0);
  EXPECT_EQ(g_buttons.faceCount, kScriptFaceSlots - 1);
  FreeButtonFaces(1);
  EXPECT_EQ(g_buttons.faceCount, 0);
}

TEST_F(ButtonFaces, AnAlphaFaceBlendsOverTheSavedBufferAndARedrawDoesNotAccumulate) {
  // Alpha blends over the saved buffer; the back buffer's 7s show only where nothing is drawn.
  Fill(g_screen.savedBuffer, {100, 100, 100});
  Fill(g_screen.backBuffer, {7, 7, 7});
  // Row 0 blue 200 at alpha 128, row 1 opaque white, row 2 see-through.
  std::vector<uint8_t> px = SolidRows(2, 2, {0x800000C8u, 0xFFFFFFFFu, 0x00FFFFFFu});
  std::vector<uint8_t> entry = WriteFaceSheet(FaceLayout::Sheet32, 2, 2, 3, px.data(), nullptr);
  ASSERT_EQ(AddButtonFace(entry.data(), entry.size()), 1);
  // Both passes give the same pixels, so a blend reads the saved buffer and not what the first
  // pass drew.
  for (int pass = 0; pass < 2; pass++) {
    DrawFaceRow(0, 0, 10, 20);
    // (100 x 127 + 200 x 128) >> 8 and (100 x 127) >> 8.
    EXPECT_EQ(Pixel(g_screen.backBuffer, 10, 20), (Bgr{149, 49, 49}));
    EXPECT_EQ(Pixel(g_screen.backBuffer, 11, 21), (Bgr{149, 49, 49}));
  }
  // x 12 is past the face's two columns.
  EXPECT_EQ(Pixel(g_screen.backBuffer, 12, 20), (Bgr{7, 7, 7}));
  DrawFaceRow(0, 1, 10, 20);
  EXPECT_EQ(Pixel(g_screen.backBuffer, 10, 20), (Bgr{254, 254, 254})) << "255 x 255 >> 8";
  DrawFaceRow(0, 2, 10, 20);
  EXPECT_EQ(Pixel(g_screen.backBuffer, 10, 20), (Bgr{99, 99, 99})) << "100 x 255 >> 8";
  // Rows the face does not hold draw nothing.
  Fill(g_screen.backBuffer, {7, 7, 7});
  for (int64_t row : {-1, 3, 1000000}) DrawFaceRow(0, row, 10, 20);
  EXPECT_EQ(Pixel(g_screen.backBuffer, 10, 20), (Bgr{7, 7, 7}));
  // Clipped at the frame's edges, the visible part is drawn from the right
  // pixels.
  DrawFaceRow(0, 1, -1, kH - 1);
  // Drawn at x = -1, the face's second column lands on x 0.
  EXPECT_EQ(Pixel(g_screen.backBuffer, 0, kH - 1), (Bgr{254, 254, 254}));
}

TEST_F(ButtonFaces, EightBitFacesGoIntoTheMaskPlanesIndexBytes) {
  std::vector<uint8_t> entry = Sheet(FaceLayout::Plain8);
  ASSERT_EQ(AddButtonFace(entry.data(), entry.size()), 1);
  uint16_t before = Mask(30, 40);
  DrawFaceRow(0, 1, 30, 40);
  // The low byte takes row 1's index 2 and the high byte is kept, over the face's 4 x 2 pixels at
  // x 30..33, y 40..41.
  EXPECT_EQ(Mask(30, 40), (before & 0xFF00) | 2);
  EXPECT_EQ(Mask(33, 41), (before & 0xFF00) | 2);
  // One past the right and bottom edges nothing changes.
  EXPECT_EQ(Mask(34, 41), before);
  EXPECT_EQ(Mask(30, 42), before);
}

// A face sheet with a red top row and a green left column on blue, as a
// button of state 0 at (20, 30): it must appear upright on the screen.
TEST_F(ButtonFaces, FaceSheetsAppearUpright) {
  const int w = 5, h = 4;
  std::vector<uint8_t> px;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // Bytes go in blue, green, red, alpha order, so 0xFFFF0000 is red.
      uint32_t c = y == 0 ? 0xFFFF0000u : x == 0 ? 0xFF00FF00u : 0xFF0000FFu;
      px.insert(px.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 255});
    }
  // Doubling, then adding a third copy, gives the three rows of the sheet.
  px.insert(px.end(), px.begin(), px.end());
  px.insert(px.end(), px.begin(), px.begin() + w * h * 4);
  std::vector<uint8_t> entry = WriteFaceSheet(FaceLayout::Sheet32, w, h, 3, px.data(), nullptr);
  ASSERT_EQ(AddButtonFace(entry.data(), entry.size()), 1);
  ASSERT_EQ(AddButton(1, 0, 0, 20, 30), 1);
  // Drawn and presented.
  PresentPass();
  const uint8_t* image;
  int iw, ih;
  ASSERT_TRUE(g_platform->windowImage(&image, &iw, &ih));
  auto window = [&](int x, int y) {
    const uint8_t* p = image + (size_t(y) * iw + x) * 3;
    return Bgr{p[0], p[1], p[2]};
  };
  // 254 is 255 × 255 >> 8, the opaque blend.
  EXPECT_EQ(window(22, 30), (Bgr{0, 0, 254}));  // red top row
  EXPECT_EQ(window(20, 32), (Bgr{0, 254, 0}));  // green left column
  EXPECT_EQ(window(23, 33), (Bgr{254, 0, 0}));  // blue
  EXPECT_EQ(window(22, 29), (Bgr{0, 0, 0}));    // nothing above
}

TEST_F(ButtonList, ButtonsTakeTheirFaceSizeAndRefuseBadFacesAndAFullList) {
  ASSERT_EQ(AddColorButtonFace(5, 30, 10), 1);
  EXPECT_EQ(AddButton(1, 0, 1, 0, 0), 0) << "face 1 is not loaded";
  EXPECT_EQ(AddButton(1, 0, -1, 0, 0), 0);
  // Id 7, state 2, face 0 at (10, 20); the 30 x 10 colour face sets the rectangle, whose right and
  // bottom are one past the box.
  ASSERT_EQ(AddButton(7, 2, 0, 10, 20), 1);
  const Button& b = g_buttons.buttons[0];
  // The row is three times the state.
  EXPECT_EQ(b.row, 6);
  EXPECT_EQ(b.rect.left, 10);
  EXPECT_EQ(b.rect.top, 20);
  EXPECT_EQ(b.rect.right, 40);
  EXPECT_EQ(b.rect.bottom, 30);
  // Far positions saturate instead of wrapping.
  ASSERT_EQ(AddButton(8, 0, 0, INT32_MAX - 5, 0), 1);
  EXPECT_EQ(g_buttons.buttons[1].rect.right, INT32_MAX);
  for (int i = 2; i < kButtonCapacity; i++) ASSERT_EQ(AddButton(i, 0, 0, 0, 0), 1);
  // A list holding kButtonCapacity buttons refuses one more.
  EXPECT_EQ(AddButton(99, 0, 0, 0, 0), 0);
  EXPECT_EQ(g_buttons.buttonCount, kButtonCapacity);
  ClearButtons(0);
  EXPECT_EQ(g_buttons.buttonCount, 0);
}

TEST_F(ButtonList, ColorFacesInvertAndTintAndAStyleAboveTwoSwapsTheTint) {
  ASSERT_EQ(AddColorButtonFace(9, 4, 3), 1);
  ASSERT_EQ(AddColorButtonFace(0, 4, 3), 1);
  ASSERT_EQ(AddButton(1, 2, 0, 10, 10), 1);   // row 6: tint colour 3
  ASSERT_EQ(AddButton(2, 85, 0, 30, 10), 1);  // row 255: never lit
  ASSERT_EQ(AddButton(3, 2, 1, 50, 10), 1);   // colour 0: tinted, not inverted
  Fill(g_screen.backBuffer, {10, 20, 30});
  // What FillMaskPlane(255, 100, ...) writes, high byte 100 and low byte 255; it resets the mask
  // after each case.
  const uint16_t clear = (100 << 8) | 255;
  struct Case {
    int index, style;
    uint16_t lit, normal;  // the mask at the box highlighted, then normal
    bool inverts;
  } cases[] = {
      {0, 0, (50 << 8) | 3, (50 << 8) | 255, true},
      {0, 3, (50 << 8) | 255, (50 << 8) | 3, true},
      {1, 0, clear, clear, false},
      {2, 0, (50 << 8) | 3, (50 << 8) | 255, false},
  };
  // Style 3 swaps the lit and normal mask values; the state-85 button (row 255) changes neither
  // pixels nor mask; the colour-0 face sets the mask but leaves pixels.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index * 10 + c.style);
    const ScreenRect& r = g_buttons.buttons[c.index].rect;
    HighlightButton(c.index, 0, c.style);
    // Inverting takes each channel from 255: 10, 20, 30 become 245, 235, 225.
    Bgr inverted = c.inverts ? Bgr{245, 235, 225} : Bgr{10, 20, 30};
    EXPECT_EQ(Pixel(g_screen.backBuffer, r.left, r.top), inverted);
    EXPECT_EQ(Pixel(g_screen.backBuffer, r.right - 1, r.bottom - 1), inverted);
    // r.right is one past the box and stays untouched.
    EXPECT_EQ(Pixel(g_screen.backBuffer, r.right, r.top), (Bgr{10, 20, 30}));
    EXPECT_EQ(Mask(r.left, r.top), c.lit);
    // Asked again, a lit button is not inverted back.
    HighlightButton(c.index, 0, c.style);
    EXPECT_EQ(Pixel(g_screen.backBuffer, r.left, r.top), inverted);
    HighlightButton(c.index, 1, c.style);
    EXPECT_EQ(Pixel(g_screen.backBuffer, r.left, r.top), (Bgr{10, 20, 30}));
    EXPECT_EQ(Mask(r.left, r.top), c.normal);
    FillMaskPlane(255, 100, 0, 0, kW, kH);
  }
}

TEST_F(ButtonList, ImageFacesHighlightOnlyWithStyleBitZero) {
  Fill(g_screen.savedBuffer, {0, 0, 0});
  // Six rows with blues 0x10..0x12, then 0x20..0x22; state 1 uses rows 3, 4 and 5 for its normal,
  // highlighted and pressed faces.
  std::vector<uint8_t> px = SolidRows(
      3, 3, {0xFF000010u, 0xFF000011u, 0xFF000012u, 0xFF000020u, 0xFF000021u, 0xFF000022u});
  std::vector<uint8_t> entry = WriteFaceSheet(FaceLayout::Sheet32, 3, 3, 6, px.data(), nullptr);
  ASSERT_EQ(AddButtonFace(entry.data(), entry.size()), 1);
  ASSERT_EQ(AddButton(4, 1, 0, 5, 5), 1);
  auto blue = [&] { return Pixel(g_screen.backBuffer, 6, 6).b; };
  // Opaque over the black saved buffer, a blue b shows as b × 255 >> 8.
  EXPECT_EQ(blue(), 0x20 * 255 >> 8) << "state 1 shows row 3";
  HighlightButton(0, 0, 2);
  EXPECT_EQ(blue(), 0x20 * 255 >> 8) << "style bit 0 clear";
  HighlightButton(0, 0, 1);
  EXPECT_EQ(blue(), 0x21 * 255 >> 8);
  HighlightButton(0, 1, 1);
  EXPECT_EQ(blue(), 0x20 * 255 >> 8);
  // With last argument 1, DrawButtonPressed shows row 5; with 0, row 3 again.
  DrawButtonPressed(0, 1, 1);
  EXPECT_EQ(blue(), 0x22 * 255 >> 8);
  DrawButtonPressed(0, 1, 0);
  EXPECT_EQ(blue(), 0x20 * 255 >> 8);
  // Indices past the list do nothing.
  HighlightButton(1, 0, 1);
  HighlightButton(-1, 0, 1);
  DrawButtonPressed(64, 1, 1);
}

TEST_F(ButtonList, ButtonAtPointWithAndWithoutAHitMap) {
  ASSERT_EQ(AddColorButtonFace(1, 20, 20), 1);
  ASSERT_EQ(AddButton(1, 0, 0, 10, 10), 1);
  ASSERT_EQ(AddButton(2, 0, 0, 20, 20), 1);
  struct Case {
    int x, y, want;
  } rects[] = {{10, 10, 0}, {29, 29, 0}, {30, 30, 1}, {39, 39, 1}, {40, 40, -1}, {9, 15, -1}};
  for (const Case& c : rects) EXPECT_EQ(ButtonAtPoint(c.x, c.y), c.want) << c.x << "," << c.y;

  // A 4 x 3 map picture, rows bottom-up as the current picture holds them:
  // top row 0 0 1 1, then 2 2 255 255, bottom 5 5 5 5.
  const uint8_t picture[] = {5, 5, 5, 5, 2, 2, 255, 255, 0, 0, 1, 1};
  // All three placements stay in effect; map values come back as indices, so (1, 52) gives 5
  // though only two buttons exist, and 255 means none.
  SetButtonHitMap(picture, 4, 3, 0, 0);
  SetButtonHitMap(picture, 4, 3, kW - 2, kH - 1);  // clipped to the map
  SetButtonHitMap(picture, 4, 3, -2, 50);          // clipped on the left
  struct Case map[] = {
      {0, 0, -1},          {0, 1, -1}, {1, 0, -1},  // the first row and column are not looked up
      {2, 0, -1},          {1, 1, 2},  {2, 1, -1},  {3, 2, 5},  {4, 1, -1},  {kW - 1, kH - 1, 0},
      {kW - 2, kH - 1, 0}, {1, 50, 1}, {1, 51, -1}, {1, 52, 5}, {kW, 5, -1}, {5, kH, -1},
  };
  for (const Case& c : map) EXPECT_EQ(ButtonAtPoint(c.x, c.y), c.want) << c.x << "," << c.y;
  FreeButtonHitMap();
  // Without the map the rectangles answer again.
  EXPECT_EQ(ButtonAtPoint(30, 30), 1);
}

// Rectangles from the script reach the 32-bit limits: they are clipped to
// the frame without wrapping.
TEST_F(ButtonList, FarRectanglesAreClippedWithoutWrapping) {
  ASSERT_EQ(AddColorButtonFace(1, 20, 20), 1);
  ASSERT_EQ(AddButton(1, 3, 0, INT32_MIN, INT32_MIN), 1);
  HighlightButton(0, 0, 0);
  ClearButtons(1);
  g_buttons.hotspotsShown = 1;
  ASSERT_EQ(AddHotspot(3, 1, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0), 1);
  // The hotspot spans the whole 32-bit range and so covers (5, 5) and both corners of the mask.
  EXPECT_EQ(TrackHotspots(5, 5), 3);
  EXPECT_EQ(Mask(0, 0), (50 << 8) | 1);
  EXPECT_EQ(Mask(kW - 1, kH - 1), (50 << 8) | 1);
  Icon* icon = g_iconSets.first;
  ASSERT_EQ(AddIconColorImage(icon, "c", 0, 0, 8, 8, 0), 1);
  ASSERT_EQ(AddIconItem(icon, "far", "c", 1, INT32_MIN, INT32_MAX), 1);
  ASSERT_EQ(AddIconItem(icon, "near", "c", 1, 4, 4), 1);
  // The icon calls carry no expectations: they show that an origin of INT32_MIN with items at both
  // limits can be drawn and presented.
  SetIconOrigin(icon, INT32_MIN, 0);
  ShowIcon(icon);
  PresentPass();
  SetIconOrigin(icon, 0, 0);
  PresentPass();
  HideIcon(icon);
}

// ---------------------------------------------------------------------------
// The select loop.

class SelectLoopTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    WriteLocal(kWordMouseFollow, 1);
    // A 20 x 10 colour face, so the buttons span x 0..19, 40..59 and 80..99 over y 50..59.
    ASSERT_EQ(AddColorButtonFace(1, 20, 10), 1);
    // Ids 10, -1 (disabled), 30 side by side on one line.
    ASSERT_EQ(AddButton(10, 0, 0, 0, 50), 1);
    ASSERT_EQ(AddButton(-1, 0, 0, 40, 50), 1);
    ASSERT_EQ(AddButton(30, 0, 0, 80, 50), 1);
  }
  void Enter(int32_t initialId, int pressEffect = 0) {
    PushMode(kModeIconInput, 0);
    BeginButtonSelect(0, pressEffect, initialId);
  }
  // The release and second handler run let the next press count, since a held key moves only once.
  void PressKey(int key) {
    Key(key, true);
    RunModeHandler();
    Key(key, false);
    RunModeHandler();
  }
};

TEST_F(SelectLoopTest, BeginHighlightsTheInitialButtonAndMovesThePointerOntoIt) {
  Enter(30);
  EXPECT_EQ(g_buttons.current, 2);
  EXPECT_EQ(g_buttons.buttons[2].lit, 1);
  int x, y;
  g_platform->pointerPosition(&x, &y);
  // The centre of button 2: (80 + 10, 50 + 5).
  EXPECT_EQ(x, 90);
  EXPECT_EQ(y, 55);
  // No such id: nothing is current, and the pointer goes to button 0.
  ResetModeStack();
  Enter(77);
  EXPECT_EQ(g_buttons.current, -1);
  g_platform->pointerPosition(&x, &y);
  // x 10 is the centre of button 0.
  EXPECT_EQ(x, 10);
}

TEST_F(SelectLoopTest, KeysSkipDisabledButtonsAndWrap) {
  // (150, 5) is on no button.
  Point(150, 5);
  Enter(-1);
  std::vector<int> seen;
  for (int key : {KeyDown, KeyDown, KeyDown, KeyRight, KeyUp, KeyLeft, KeyUp}) {
    PressKey(key);
    seen.push_back(g_buttons.current);
  }
  // Down and right go forward, up and left go back, skipping index 1 (id -1) and wrapping past
  // either end.
  EXPECT_EQ(seen, (std::vector<int>{0, 2, 0, 2, 0, 2, 0}));
  // A held key moves once.
  Key(KeyDown, true);
  RunModeHandler();
  RunModeHandler();
  RunModeHandler();
  EXPECT_EQ(g_buttons.current, 2);
  Key(KeyDown, false);
}

TEST_F(SelectLoopTest, EveryButtonDisabledStopsAfterOneCycleAndNoButtonsKeepThePointer) {
  g_buttons.buttons[0].id = g_buttons.buttons[2].id = -1;
  // The pointer stays where it is, on no button.
  WriteLocal(kWordMouseFollow, 0);
  Point(150, 5);
  Enter(-1);
  PressKey(KeyDown);
  PressKey(KeyDown);
  EXPECT_EQ(g_buttons.current, -1);
  ClearButtons(0);
  WriteLocal(kWordMouseFollow, 1);
  Point(150, 5);
  ResetModeStack();
  Enter(-1);
  int x, y;
  g_platform->pointerPosition(&x, &y);
  EXPECT_EQ(x, 150);
  EXPECT_EQ(y, 5);
  PressKey(KeyDown);
  // Mode 10 is the select loop here; a key with no buttons leaves it in place.
  EXPECT_EQ(Modes(), (std::vector<int>{0, 10}));
}

TEST_F(SelectLoopTest, ClicksKeysAndTheWheelEndTheLoopWithTheirValue) {
  struct Case {
    const char* name;
    int buttons, key, wheel;
    int32_t word;
    std::vector<int> modes;
  } cases[] = {
      {"left click", ButtonLeft, -1, 0, 30, {0, 9}},
      {"return", 0, KeyReturn, 0, 30, {0, 9}},
      {"right click", ButtonRight, -1, 0, -1, {0, 9}},
      {"escape", 0, KeyEscape, 0, -1, {0, 9}},
      {"wheel up", 0, -1, 120, 77, {0, 9}},
      {"wheel down", 0, -1, -120, 88, {0, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetModeStack();
    SetWheelBinding(0, 77);
    SetWheelBinding(1, 88);
    // 12345 shows whether the result word was written.
    WriteLocal(kWordResult, 12345);
    Enter(30);
    Buttons(c.buttons);
    if (c.key >= 0) Key(c.key, true);
    SetWheelDelta(c.wheel);
    RunModeHandler();
    EXPECT_EQ(ReadLocal(kWordResult), c.word);
    EXPECT_EQ(Modes(), c.modes);
    ReleaseAll();
    SetWheelDelta(0);
  }
}

TEST_F(SelectLoopTest, AClickWithoutACurrentButtonOnlyWaitsForTheRelease) {
  WriteLocal(kWordMouseFollow, 0);
  Point(150, 5);
  Enter(-1);
  WriteLocal(kWordResult, 5);
  Buttons(ButtonLeft);
  RunModeHandler();
  // Mode 9 is pushed above the loop until the release, and the result word stays 5.
  EXPECT_EQ(Modes(), (std::vector<int>{0, 10, 9}));
  EXPECT_EQ(ReadLocal(kWordResult), 5);
  // A wheel turn without a binding goes on too.
  ReleaseAll();
  RunModeHandler();
  EXPECT_EQ(Modes(), (std::vector<int>{0, 10}));
  SetWheelDelta(120);
  RunModeHandler();
  EXPECT_EQ(Modes(), (std::vector<int>{0, 10}));
}

TEST_F(SelectLoopTest, ThePressEffectHoldsThePressedFaceFiveHundredMilliseconds) {
  // An image face instead, so the pressed row shows.
  ClearButtons(0);
  // FreeButtonFaces(1) clears the colour face, so the image face takes index 0.
  FreeButtonFaces(1);
  Fill(g_screen.savedBuffer, {0, 0, 0});
  // Rows 0, 1 and 2 have blues 0x10, 0x11 and 0x12; state 0 shows row 0 normally and row 2
  // pressed.
  std::vector<uint8_t> px = SolidRows(4, 4, {0xFF000010u, 0xFF000011u, 0xFF000012u});
  std::vector<uint8_t> entry = WriteFaceSheet(FaceLayout::Sheet32, 4, 4, 3, px.data(), nullptr);
  ASSERT_EQ(AddButtonFace(entry.data(), entry.size()), 1);
  ASSERT_EQ(AddButton(42, 0, 0, 60, 60), 1);
  HeadlessSetClock(1000);
  Enter(42, 1);
  Buttons(ButtonLeft);
  uint32_t pressed = PlatformMilliseconds();
  RunModeHandler();
  // Mode 20 holds the pressed face; its param is the deadline in milliseconds.
  ASSERT_EQ(Modes(), (std::vector<int>{0, 9, 20}));
  uint32_t deadline = static_cast<uint32_t>(g_modes.stack[2].param);
  EXPECT_GE(deadline, pressed + kButtonPressMs);
  EXPECT_LE(deadline, pressed + kButtonPressMs + 2);
  EXPECT_EQ(ReadLocal(kWordResult), 42);
  EXPECT_EQ(Pixel(g_screen.backBuffer, 61, 61).b, 0x12 * 255 >> 8);
  HeadlessSetClock(deadline);
  RunModeHandler();
  // At the deadline itself the face is still held; one millisecond later mode 20 pops and row 0
  // shows again.
  EXPECT_EQ(Modes(), (std::vector<int>{0, 9, 20}));
  HeadlessSetClock(deadline + 1);
  RunModeHandler();
  EXPECT_EQ(Modes(), (std::vector<int>{0, 9}));
  EXPECT_EQ(Pixel(g_screen.backBuffer, 61, 61).b, 0x10 * 255 >> 8);
}

TEST_F(SelectLoopTest, PointerMovesHighlightAndTheHoverHookLearnsEachButton) {
  Point(150, 5);
  Enter(-1);
  g_buttons.hoverHookOn = 1;
  g_buttons.hoverHookTarget = 0x40;
  // (85, 52) is inside button 2, the one with id 30.
  Point(85, 52);
  RunModeHandler();
  EXPECT_EQ(g_buttons.current, 2);
  EXPECT_EQ(ReadLocal(kWordResult), 30);
  // Mode 11 is pushed with the hovered id as its param.
  ASSERT_EQ(Modes(), (std::vector<int>{0, 10, 11}));
  EXPECT_EQ(g_modes.stack[2].param, 30);
  // Mode 11 starts the hook at its target above the loop.
  RunModeHandler();
  EXPECT_EQ(Modes(), (std::vector<int>{0, 10, 0}));
  EXPECT_EQ(g_machine.pc, 0x40u);
  EXPECT_EQ(g_services.hookScriptRunning, 1);
  EndHookScript();
  // Not moving the pointer changes nothing; the disabled button is still
  // hit by the pointer.
  RunModeHandler();
  EXPECT_EQ(Modes(), (std::vector<int>{0, 10}));
  // (45, 52) is on button 1, whose id -1 goes to the result word, and the highlight moves there
  // from button 2.
  Point(45, 52);
  RunModeHandler();
  EXPECT_EQ(g_buttons.current, 1);
  EXPECT_EQ(ReadLocal(kWordResult), -1);
  EXPECT_EQ(g_buttons.buttons[2].lit, 0);
  EXPECT_EQ(g_buttons.buttons[1].lit, 1);
}

}  // namespace
