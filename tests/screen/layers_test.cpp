// Layers: the creators put their pictures upright at the place the layer
// names (y counted up from the bottom), the curves and key editing of the
// tracks, the drawing rules (scale, parent, masks) and the composition's
// order, overlays, text window and presentation.
#include <gtest/gtest.h>

#include <cstring>

#include "core/modes.h"
#include "image/surface.h"
#include "platform/platform.h"
#include "tests/screen/layer_fixture.h"

namespace {

// Scenario entries.
enum : int {
  kEntryMarked = 4,  // 6 x 4, library side: red top row, green left column, blue
  kEntryBig,         // 12 x 8 of the same
  kEntryMask,        // 6 x 4 8-bit: column c holds 40 c
};
const int kPicW = 6, kPicH = 4;

class Layers : public LayerScreenTest {
 protected:
  void SetUp() override {
    LayerScreenTest::SetUp();
    Surface* mask = CreateSurface(Indexed8, kPicW, kPicH);
    for (int i = 0; i < 256; i++) mask->block[i * 4 + 3] = 255;
    for (int y = 0; y < kPicH; y++)
      for (int x = 0; x < kPicW; x++) mask->pixels[y * kPicW + x] = uint8_t(40 * x);
    std::vector<uint8_t> maskEntry =
        EncodeSurfacePacked(mask, PackedKind::CB, PackedSide::Library, 0, 0, false);
    FreeSurface(mask);
    WriteScenario({PackedPixels(kPicW, kPicH, MarkedPixels(kPicW, kPicH), PackedSide::Library),
                   PackedPixels(12, 8, MarkedPixels(12, 8), PackedSide::Library), maskEntry});
    LayerModeOnScreen();
  }
  // A blank 24-bit layer of one colour at (x, y), shown.
  void Solid(int32_t id, uint32_t rgb, int w, int h, int x, int y, int priority = 0) {
    ASSERT_EQ(CreateBlankLayer(id, 0, w, h), id);
    FillLayer(id, rgb);
    SetLayerPosition(id, x, y, kAnchorCentre);
    SetLayerPriority(id, priority);
    SetLayerVisible(id, 1);
  }
  void Compose() {
    ClearDisplayBuffer();
    ComposeLayers(WholeScreen());
  }
  // The layer's image top-left on screen for a w x h image at (x, y).
  static int Left(int x, int w) { return x - w / 2; }
  static int Top(int y, int h) { return kH - y - h / 2; }
};

TEST_F(Layers, EveryCreatorPutsItsPictureUprightWhereTheLayerNamesIt) {
  // The picture shown once, for the capture to take.
  ASSERT_EQ(CreateImageLayer(1, 0, kEntryMarked), 1);
  EXPECT_EQ(FindLayer(1)->visible, 0);
  EXPECT_EQ(FindLayer(1)->x, kW / 2);
  EXPECT_EQ(FindLayer(1)->y, kH / 2);
  EXPECT_EQ(FindLayer(1)->followView, 1);
  EXPECT_EQ(CreateImageLayer(1, 0, kEntryMarked), -1) << "an id in use";
  EXPECT_EQ(CreateImageLayer(9, 0, 99), -1) << "no such entry";
  SetLayerPosition(1, 20, 15, kAnchorCentre);
  SetLayerVisible(1, 1);
  Compose();
  ASSERT_TRUE(ShowsMarked(Left(20, kPicW), Top(15, kPicH), kPicW, kPicH));
  ASSERT_EQ(CaptureScreenLayer(2), 2);
  SetLayerVisible(1, 0);

  ASSERT_EQ(CreateBlankLayer(3, 0, kPicW, kPicH), 3);
  DrawImageOnLayer(3, 0, kEntryMarked, 0, 0, 0, 0);  // top-left at the image's corner
  ASSERT_EQ(CopyLayer(4, 1), 4);
  ASSERT_EQ(CreateImageLayer(5, 0, kEntryMarked), 5);
  ResizeLayer(5, 12, 8);
  ASSERT_EQ(CreateImageLayer(6, 0, kEntryBig), 6);
  ResizeLayer(6, 5, -1);  // the size of layer 5: unchanged
  struct Case {
    int32_t id;
    int x, y;            // where the layer goes
    int w, h;            // its image
    int shiftX, shiftY;  // where the marked picture starts in it
  };
  const Case cases[] = {
      {2, kW / 2 - 7, kH / 2 + 3, kW, kH, 0, 0},  // the capture, moved
      {3, 40, 30, kPicW, kPicH, 0, 0},
      {4, 10, 40, kPicW, kPicH, 0, 0},
      {5, 30, 12, 12, 8, 0, 0},
      {6, 50, 10, 12, 8, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SetLayerPosition(c.id, c.x, c.y, kAnchorCentre);
    SetLayerVisible(c.id, 1);
    Compose();
    const int left = Left(c.x, c.w), top = Top(c.y, c.h);
    if (c.id == 2) {
      // The whole screen taken: the picture lies where it was, moved with it.
      EXPECT_TRUE(ShowsMarked(left + Left(20, kPicW), top + Top(15, kPicH), kPicW, kPicH));
    } else if (c.id == 5) {
      // Stretched to twice the size: two red rows, two green columns.
      EXPECT_EQ(Shown(left, top + 1), kRed);
      EXPECT_EQ(Shown(left + 11, top + 1), kRed);
      EXPECT_EQ(Shown(left + 1, top + 2), kGreen);
      EXPECT_EQ(Shown(left + 1, top + 7), kGreen);
      EXPECT_EQ(Shown(left + 2, top + 2), kBlue);
    } else {
      EXPECT_TRUE(ShowsMarked(left, top, c.w, c.h));
    }
    SetLayerVisible(c.id, 0);
  }
}

TEST_F(Layers, AnchorsAndDrawingFlagsPlaceByCornerOrCentre) {
  ASSERT_EQ(CreateBlankLayer(1, 0, 20, 10), 1);
  SetLayerPosition(1, 30, 20, kAnchorBack);
  EXPECT_EQ(FindLayer(1)->x, 20);
  EXPECT_EQ(FindLayer(1)->y, 15);
  SetLayerPosition(1, 30, 20, kAnchorForward);
  EXPECT_EQ(FindLayer(1)->x, 40);
  EXPECT_EQ(FindLayer(1)->y, 25);
  // The default flags centre the picture at (0, 0): only its lower-right
  // quarter lands on the layer.
  DrawImageOnLayer(1, 0, kEntryMarked, 0, 0, 0, kDrawDefaultFlags);
  SetLayerPosition(1, 10, kH - 5, kAnchorCentre);
  SetLayerVisible(1, 1);
  Compose();
  EXPECT_EQ(Shown(0, 0), kBlue);
  EXPECT_EQ(Shown(2, 1), kBlue);
  EXPECT_EQ(Shown(3, 0), kBlack);
  // A copy keeps 32-bit alpha: onto a 32-bit layer it is drawn opaque.
  ASSERT_EQ(CreateBlankLayer(2, 1, kPicW, kPicH), 2);
  DrawImageOnLayer(2, 0, kEntryMarked, 0, 0, 0, kDrawCopy);
  SetLayerPosition(2, 40, 30, kAnchorCentre);
  SetLayerVisible(2, 1);
  Compose();
  EXPECT_TRUE(
      ShowsMarked(Left(40, kPicW), Top(30, kPicH), kPicW, kPicH, kBlue32, kRed32, kGreen32));
}

TEST_F(Layers, ScaleDrawsStretchedUnlessItsIntegerIs100AndNothingWithoutASize) {
  struct Case {
    float scale;
    int drawnW;  // 0: nothing drawn
  };
  const Case cases[] = {{100.4f, 4}, {100.0f, 4},  {200.0f, 8}, {50.0f, 2},
                        {0.1f, 0},   {-100.0f, 0}, {1e30f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    Solid(1, kRed, 4, 4, 32, 24);
    SetLayerScale(1, c.scale);
    Compose();
    int drawn = 0;
    for (int x = 0; x < kW; x++) drawn += Shown(x, kH - 24) == kRed;
    EXPECT_EQ(drawn, c.drawnW);
    ScreenRect r;
    EXPECT_EQ(LayerDrawnRect(FindLayer(1), &r), c.drawnW > 0);
    DestroyLayer(1);
  }
}

TEST_F(Layers, AParentLendsItsPlaceAndScaleAndAMissingOneIsStoredAsNone) {
  Solid(1, kRed, 4, 4, 10, 10);
  Solid(2, kGreen, 2, 2, 50, 40, 1);
  SetLayerParent(2, 7);
  EXPECT_EQ(FindLayer(2)->parentId, kNoParent);
  SetLayerParent(2, 1);
  EXPECT_EQ(FindLayer(2)->parentId, 1);
  SetLayerScale(1, 200.0f);
  Compose();
  EXPECT_EQ(FindLayer(2)->x, 10);
  EXPECT_EQ(FindLayer(2)->scale, 200.0f);
  EXPECT_EQ(Shown(10, kH - 10), kGreen) << "drawn over its parent, newer";
  EXPECT_EQ(Shown(50, kH - 40), kBlack);
  DestroyLayer(1);
  Compose();
  EXPECT_EQ(Shown(10, kH - 10), kGreen) << "keeps the place it took";
}

TEST_F(Layers, TheViewOffsetMovesLayersThatFollowIt) {
  Solid(1, kRed, 2, 2, 10, 10);
  SetLayerFollowView(1, 1);
  Solid(2, kGreen, 2, 2, 30, 10);
  SetViewOffset(5, -3);
  Compose();
  EXPECT_EQ(Shown(15, kH - 7), kRed);
  EXPECT_EQ(Shown(30, kH - 10), kGreen);
  MoveViewOffset(15, 7, 1000, kCurveLinear);
  Advance(500);
  EXPECT_TRUE(UpdateViewOffset());
  EXPECT_EQ(g_layerMode.viewX, 10);
  EXPECT_EQ(g_layerMode.viewY, 2);
  Advance(500);
  UpdateViewOffset();
  EXPECT_EQ(g_layerMode.viewX, 15);
  EXPECT_EQ(g_layers.viewMove.running, 0);
  // With the graphic effects off the move lands at once.
  g_testHooks.effects = 0;
  MoveViewOffset(-4, 0, 1000, kCurveDecelerate);
  Advance(1);
  UpdateViewOffset();
  EXPECT_EQ(g_layerMode.viewX, -4);
}

TEST_F(Layers, CompositionDrawsByPriorityWithAnExchangeSortThatIsNotStable) {
  // Created A, B, C, D: the list holds D, C, B, A.
  Solid(10, kRed, 8, 8, 20, 20, 0);      // A
  Solid(11, kGreen, 8, 8, 40, 20, 1);    // B
  Solid(12, kBlue, 8, 8, 20, 20, 0);     // C
  Solid(13, 0xFFFF00, 8, 8, 40, 20, 1);  // D
  Compose();
  // The sort gives C, A, B, D: A over C among the equals of priority 0, but
  // D over B, against their order in the list.
  EXPECT_EQ(Shown(20, kH - 20), kRed);
  EXPECT_EQ(Shown(40, kH - 20), 0xFFFF00u);
  SetLayerPriority(12, 5);
  Compose();
  EXPECT_EQ(Shown(20, kH - 20), kBlue) << "the highest priority is drawn last";
}

TEST_F(Layers, LayersOfPriorityMinusOneAreDrawnOverTheTextWindow) {
  Solid(1, kBlue, kW, kH, kW / 2, kH / 2, 0);
  Solid(2, kRed, 4, 4, 10, kH - 10, kPriorityOverText);
  BeginTextCanvas();
  ASSERT_TRUE(TextCanvasExists());
  // Canvas memory row r is screen row kH - 1 - r: text over (8..11, 8..11)
  // at alpha 128 and one opaque pixel at (30, 30).
  Surface* c = g_textCanvas.canvas;
  auto put = [&](int x, int y, uint8_t a) {
    uint8_t* p = c->pixels + (size_t(kH - 1 - y) * c->width + x) * 4;
    p[0] = 0;
    p[1] = 255;
    p[2] = 0;
    p[3] = a;
  };
  for (int y = 8; y < 12; y++)
    for (int x = 8; x < 16; x++) put(x, y, 128);
  put(30, 30, 255);
  Compose();
  EXPECT_EQ(Shown(9, 9), kRed) << "over the text";
  // (255 * 128 + 0 * 128) >> 8 green, blue (255 * 128) >> 8.
  EXPECT_EQ(Shown(13, 9), 0x007F7Fu);
  EXPECT_EQ(Shown(30, 30), 0x00FE00u) << "alpha 255 falls one short";
  // Outside the layer text rectangle the canvas is not laid.
  SetLayerTextRect(0, 0, 20, 20);
  Compose();
  EXPECT_EQ(Shown(30, 30), kBlue);
  // Without a canvas the mask plane's colours show at their opacity.
  EndTextCanvas();
  g_screen.colorTable[3] = ColorEntry{0, 0, 200, 0};
  MaskRow(5)[5] = uint16_t((100 << 8) | 3);
  MaskRow(5)[6] = uint16_t((50 << 8) | 3);
  Compose();
  EXPECT_EQ(Shown(5, 5), uint32_t((200 * 250) >> 8) << 16 | ((255 * 6) >> 8));
  EXPECT_EQ(Shown(6, 5), uint32_t((200 * 125) >> 8) << 16 | ((255 * 131) >> 8));
  g_screen.maskPlaneEnabled = 0;
  Compose();
  EXPECT_EQ(Shown(5, 5), kBlue);
}

TEST_F(Layers, TheChoiceHighlightIsMixedHalfwayTowardItsColourInModeEight) {
  Solid(1, 0x202020, kW, kH, kW / 2, kH / 2);
  g_testHooks.highlight[0] = 4;
  g_testHooks.highlight[1] = 6;
  g_testHooks.highlight[2] = 10;
  g_testHooks.highlight[3] = 2;
  Compose();
  EXPECT_EQ(Shown(5, 6), 0x202020u) << "only while the choice waits";
  PushMode(kModeChoiceInput, 0);
  Compose();
  EXPECT_EQ(Shown(5, 6), uint32_t(((255 + 32) / 2) << 16 | ((15 + 32) / 2) << 8 | (128 + 32) / 2));
  EXPECT_EQ(Shown(5, 8), 0x202020u);
  PopMode();
}

TEST_F(Layers, MasksRebuildTheSurfaceAndDissolveByLevel) {
  ASSERT_EQ(CreateImageLayer(1, 0, kEntryMarked), 1);
  LoadLayerMask(1, 0, kEntryMask);
  Layer* l = FindLayer(1);
  ASSERT_EQ(l->masked, 1);
  EXPECT_EQ(l->surface->type, Bgra32) << "a 24-bit surface becomes 32-bit";
  EXPECT_EQ(l->maskLevel, 255);
  EXPECT_EQ(l->mask[3], 120);
  // The rebuild: alpha (source alpha x clamp(m + 2 level - 256)) >> 8.
  SetLayerMaskLevel(1, 100);
  ApplyLayerMask(l);
  for (int x = 0; x < kPicW; x++) {
    int weight = std::min(std::max(40 * x + 200 - 256, 0), 255);
    EXPECT_EQ(l->surface->pixels[(kPicW + x) * 4 + 3], (255 * weight) >> 8) << x;
  }
  SetLayerMaskLevel(1, 0);
  ApplyLayerMask(l);
  EXPECT_EQ(l->surface->pixels[3], 0) << "level 0 leaves the surface as it was";
  SetLayerMaskLevel(1, 255);
  ApplyLayerMask(l);
  EXPECT_EQ(l->surface->pixels[3], 255) << "level 255 copies the source";
  SetLayerMaskLevel(1, 999);
  EXPECT_EQ(l->maskLevel, 255);
  // Unscaled, the source is drawn through the mask: at level 0 only the
  // column of mask byte 255 would show, and none holds it.
  SetLayerMaskLevel(1, 0);
  SetLayerVisible(1, 1);
  Compose();
  EXPECT_EQ(Shown(kW / 2, kH / 2), kBlack);
  SetLayerMaskLevel(1, 255);
  Compose();
  // Weight (255 x 256) >> 8 of the mask, then (alpha 255 x 255) >> 8.
  EXPECT_EQ(Shown(kW / 2 + 1, kH / 2), uint32_t((255 * 254) >> 8));
  ClearLayerMask(1);
  EXPECT_EQ(FindLayer(1)->masked, 0);
  EXPECT_EQ(FindLayer(1)->source, nullptr);
}

TEST_F(Layers, PatternMasksTileTheirThresholds) {
  ASSERT_EQ(CreateBlankLayer(1, 1, 9, 5), 1);
  SetLayerPatternMask(1, kPatternSmallTile);
  const uint8_t* m = FindLayer(1)->mask;
  const uint8_t small[2][2] = {{32, 0}, {16, 48}};
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 9; x++) EXPECT_EQ(m[y * 9 + x], small[y % 2][x % 2]) << x << "," << y;
  SetLayerPatternMask(1, 1);
  m = FindLayer(1)->mask;
  const uint8_t large[4][4] = {
      {160, 32, 128, 0}, {96, 224, 64, 192}, {144, 16, 176, 48}, {80, 208, 96, 240}};
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 9; x++) EXPECT_EQ(m[y * 9 + x], large[y % 4][x % 4]) << x << "," << y;
}

TEST_F(Layers, ResizingByAMissingLayerChangesNothingAndMasksFollowTheSize) {
  ASSERT_EQ(CreateImageLayer(1, 0, kEntryMarked), 1);
  ResizeLayer(1, 42, -1);
  EXPECT_EQ(FindLayer(1)->surface->width, kPicW);
  ResizeLayer(1, 0, 5);
  EXPECT_EQ(FindLayer(1)->surface->width, kPicW);
  SetLayerPatternMask(1, 1);
  ResizeLayer(1, 13, 7);
  const Layer* l = FindLayer(1);
  EXPECT_EQ(l->surface->width, 13);
  EXPECT_EQ(l->source->width, 13);
  EXPECT_EQ(l->source->height, 7);
  SetLayerScale(1, 300.0f);
  SetLayerVisible(1, 1);
  Compose();  // the rebuild reads source and mask of the new size
  EXPECT_EQ(Shown(kW / 2, kH / 2 - 10), kRed32);
}

// A size from the script beyond the pixels of the largest screen is refused:
// such a layer would take gigabytes and seconds to make or stretch.
TEST_F(Layers, ALayerLargerThanAnyScreenIsRefused) {
  const int32_t kHuge = 300000000;
  EXPECT_EQ(CreateBlankLayer(1, 1, kHuge, 1), -1);
  EXPECT_EQ(CreateBlankLayer(1, 1, kMaxFrameSide, kMaxFrameSide + 1), -1);
  EXPECT_EQ(FindLayer(1), nullptr);
  ASSERT_EQ(CreateBlankLayer(2, 0, 4, 3), 2);
  for (int32_t w : {kHuge, 1}) {
    ResizeLayer(2, w, w == 1 ? kHuge : 1);
    EXPECT_EQ(FindLayer(2)->surface->width, 4);
    EXPECT_EQ(FindLayer(2)->surface->height, 3);
  }
  ResizeLayer(2, kMaxFrameSide, 2);
  EXPECT_EQ(FindLayer(2)->surface->width, kMaxFrameSide);
}

TEST_F(Layers, FillTakesTheLowBytesOnA24BitLayerAndDrawingALayerOntoItselfIsSafe) {
  Solid(1, 0xAB123456, 4, 4, 10, 10);
  Compose();
  EXPECT_EQ(Shown(10, kH - 10), 0x123456u);
  ASSERT_EQ(CreateImageLayer(2, 0, kEntryMarked), 2);
  DrawLayerOnLayer(2, 2, 1, 0, 0);
  DrawLayerOnLayer(2, 1, 0, 0, kDrawCopy);
  SetLayerPosition(2, 40, 30, kAnchorCentre);
  SetLayerVisible(2, 1);
  Compose();
  EXPECT_EQ(Shown(Left(40, kPicW), Top(30, kPicH)), 0x123456u);
  EXPECT_EQ(Shown(Left(40, kPicW) + 5, Top(30, kPicH) + 3), kBlue);
}

TEST_F(Layers, PresentationIsClippedAndAFullRedrawComposesWithoutAChange) {
  Solid(1, kRed, kW, kH, kW / 2, kH / 2);
  SetClipRect(0, 0, 10, 10);
  g_layerMode.layerDisplayOn = 1;
  PresentLayers(1);
  EXPECT_EQ(WindowPixel(5, 5), kRed);
  EXPECT_EQ(WindowPixel(20, 20), kBlack);
  EXPECT_TRUE(ScreenRectEmpty(g_layers.dirty));
  FillLayer(1, kGreen);
  SetClipRect(0, 0, kW, kH);
  PresentLayers(0);
  EXPECT_EQ(WindowPixel(20, 20), kBlack) << "nothing asked for";
  RequestFullLayerRedraw();
  PresentLayers(0);
  EXPECT_EQ(WindowPixel(20, 20), kGreen);
  // The pass takes the frame's dirty rectangle too.
  FillLayer(1, kBlue);
  UnionDirtyRect(30, 30, 2, 2);
  PresentPass();
  EXPECT_EQ(WindowPixel(30, 30), kBlue);
  EXPECT_EQ(WindowPixel(20, 20), kGreen);
  EXPECT_EQ(g_screen.dirtyPending, 0);
}

TEST_F(Layers, ShowLayerMarksItsRectangleAndTheCopyToBack) {
  Solid(1, kRed, 4, 4, 10, 10);
  SetLayerVisible(1, 0);
  ShowLayer(1);
  EXPECT_EQ(g_layers.dirty.left, 8);
  EXPECT_EQ(g_layers.dirty.top, kH - 12);
  EXPECT_EQ(g_layers.dirty.right, 12);
  EXPECT_EQ(g_layers.copyToBack, 1);
  memset(g_screen.backBuffer, 0, size_t(kW) * kH * 3);
  ComposeLayers(WholeScreen());
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 10, kH - 10), kRed);
  EXPECT_EQ(g_layers.copyToBack, 0);
  // The backdrop starts the composition from the saved buffer.
  SetPixel(g_screen.savedBuffer, 40, 40, kGreen);
  SetLayerBackdrop(1);
  ComposeLayers(WholeScreen());
  EXPECT_EQ(Shown(40, 40), kGreen);
}

TEST_F(Layers, EndingLayerModeKeepsThePictureAndFreesEveryLayer) {
  Solid(1, kRed, kW, kH, kW / 2, kH / 2);
  SetLayerDisplay(1);
  EXPECT_EQ(WindowPixel(3, 3), kRed);
  EndLayerMode();
  EXPECT_EQ(g_layers.count, 0);
  EXPECT_EQ(FindLayer(1), nullptr);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 3, 3), kRed);
  EXPECT_FALSE(LayerModeOn());
}

}  // namespace
