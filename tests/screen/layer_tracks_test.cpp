// Keyframe tracks: the three curves with their integer forms, editing keys,
// playing a track through the frame tick (dirty rectangles, dropped keys,
// loops, auto-destroy) and landing every track at once.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "tests/screen/layer_fixture.h"

namespace {

TEST(LayerCurves, ValuesAtStartMiddleAndAlongEachCurveWithTheIntegerForms) {
  struct Case {
    int32_t curve;
    float s, e;
    uint32_t t;
    int32_t d;
    int32_t whole;  // an integer channel
    float scale;
  };
  const Case cases[] = {
      {kCurveLinear, 0, 100, 0, 1000, 0, 0.0f},
      {kCurveLinear, 0, 100, 500, 1000, 50, 50.0f},
      {kCurveLinear, 100, 0, 333, 1000, 66, 66.7f},
      // (d - t)(d - t + 1) / d(d + 1) = 250500 / 1001000: 25.02 of 100 left.
      {kCurveDecelerate, 0, 100, 0, 1000, 0, 0.0f},
      {kCurveDecelerate, 0, 100, 500, 1000, 75, 74.975f},
      {kCurveDecelerate, 100, 0, 500, 1000, 25, 25.025f},
      // t(t + 1) / d(d + 1): the same 25.02 made so far.
      {kCurveAccelerate, 0, 100, 0, 1000, 0, 0.0f},
      {kCurveAccelerate, 0, 100, 500, 1000, 25, 25.025f},
      {kCurveAccelerate, 100, 0, 500, 1000, 75, 74.975f},
      // Any other curve is linear.
      {7, 0, 100, 500, 1000, 50, 50.0f},
      {-1, 0, 100, 250, 1000, 25, 25.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "curve " << c.curve << " t " << c.t << " from " << c.s);
    EXPECT_EQ(LayerCurveInt(c.s, c.e, c.curve, c.t, c.d), c.whole);
    EXPECT_NEAR(LayerCurveScale(c.s, c.e, c.curve, c.t, c.d), c.scale, 0.01);
  }
}

TEST(LayerCurves, TheViewOffsetsIntegerCurvesDoNotOverflowOnLongMoves) {
  // 800 pixels over 3 s: (e - s)(d - t)(d - t + 1) is 3.2e9 at t = 1000.
  EXPECT_EQ(ViewCurveValue(0, 800, kCurveDecelerate, 1000, 3000), 800 - 355);
  EXPECT_EQ(ViewCurveValue(0, 800, kCurveAccelerate, 2500, 3000), 555);
  EXPECT_EQ(ViewCurveValue(0, 800, kCurveLinear, 1500, 3000), 400);
  EXPECT_EQ(ViewCurveValue(800, 0, kCurveDecelerate, 1000, 3000), 355);
  EXPECT_EQ(ViewCurveValue(0, 800, kCurveDecelerate, 0, 3000), 0);
  EXPECT_EQ(ViewCurveValue(INT32_MIN, INT32_MAX, kCurveAccelerate, 1, 2000000000), INT32_MIN);
}

class Tracks : public LayerScreenTest {
 protected:
  void SetUp() override {
    LayerScreenTest::SetUp();
    LayerModeOnScreen();
    ASSERT_EQ(CreateBlankLayer(1, 0, 4, 4), 1);
    FillLayer(1, kRed);
    SetLayerPosition(1, 10, 10, kAnchorCentre);
    SetLayerVisible(1, 1);
    l_ = FindLayer(1);
  }
  // A key moving x to the value over d ms, closed.
  void KeyX(float x, int32_t d, bool drop = false) {
    SetLayerTrackValue(1, kChannelX, x);
    SetLayerKeyTiming(1, d, kCurveLinear);
    NextLayerKey(1, drop);
  }
  void Tick(uint32_t ms) {
    Advance(ms);
    UpdateLayers();
  }
  Layer* l_ = nullptr;
};

TEST_F(Tracks, EditingKeysClosesSelectsAndOffsets) {
  SetLayerKey(1, 20, 30, 1, 200, 150, 255, 100, kCurveDecelerate);
  EXPECT_EQ(l_->keys[0].mask, kKeyChannelBits);
  EXPECT_EQ(l_->editPending, 1);
  NextLayerKey(1, 0);
  EXPECT_EQ(l_->keyCount, 1);
  EXPECT_EQ(l_->currentKey, 1);
  EXPECT_EQ(l_->editPending, 0);
  EXPECT_EQ(l_->keys[1].mask, 0u) << "the next key starts zeroed";
  NextLayerKey(1, 0);
  EXPECT_EQ(l_->currentKey, 1) << "without an edit it moves only to a key that exists";
  SetLayerTrackValue(1, kChannelOpacity, 64);
  SetLayerTrackValue(1, 9, 1);  // no such channel
  NextLayerKey(1, 1);
  EXPECT_EQ(l_->keyCount, 2);
  EXPECT_EQ(l_->keys[1].mask, (1u << kChannelOpacity) | kKeyDropAfterPlay);
  SelectLayerKey(1, 0);
  EXPECT_EQ(l_->currentKey, 0);
  SelectLayerKey(1, 3);
  SelectLayerKey(1, -1);
  EXPECT_EQ(l_->currentKey, 0) << "an index outside the keys is ignored";
  NextLayerKey(1, 0);
  EXPECT_EQ(l_->currentKey, 1);
  // Selecting closes a pending edit of the last key first.
  SelectLayerKey(1, 2);
  SetLayerTrackValue(1, kChannelY, 5);
  SelectLayerKey(1, 0);
  EXPECT_EQ(l_->keyCount, 3);
  // Offsets: key 0 from the layer's place, each later one from the one before.
  ClearLayerKeys(1);
  EXPECT_EQ(l_->keyCount, 0);
  SetLayerTrackValue(1, kChannelX, 5);
  SetLayerTrackValue(1, kChannelY, -2);
  NextLayerKey(1, 0);
  SetLayerTrackValue(1, kChannelX, 7);
  SetLayerTrackValue(1, kChannelY, 1);
  OffsetLayerKeys(1);
  EXPECT_EQ(l_->keys[0].target[kChannelX], 15.0f);
  EXPECT_EQ(l_->keys[0].target[kChannelY], 8.0f);
  EXPECT_EQ(l_->keys[1].target[kChannelX], 22.0f);
  EXPECT_EQ(l_->keys[1].target[kChannelY], 9.0f);
  // State 2: the current key's targets at once, and they become its start.
  SetLayerTrackState(1, kTrackApplyNow);
  EXPECT_EQ(l_->x, 22);
  EXPECT_EQ(l_->y, 9);
  EXPECT_EQ(l_->keys[1].start[kChannelX], 22.0f);
  EXPECT_EQ(l_->trackPlaying, 1);
  SetLayerTrackState(1, kTrackPause);
  EXPECT_EQ(l_->trackPlaying, 0);
}

TEST_F(Tracks, APlayingKeyMovesTheLayerAndMarksWhereItWasAndIs) {
  KeyX(30, 100);
  PlayLayerTrack(1, 0);
  EXPECT_TRUE(IsLayerTrackPlaying(1));
  ClearDirtyRect();
  Tick(50);
  EXPECT_EQ(l_->x, 20);
  // The layer was at columns 8-11 and is at 18-21, rows kH - 12 .. kH - 9.
  EXPECT_EQ(g_screen.dirtyRect.left, 8);
  EXPECT_EQ(g_screen.dirtyRect.right, 22);
  EXPECT_EQ(g_screen.dirtyRect.top, kH - 12);
  EXPECT_EQ(g_screen.dirtyRect.bottom, kH - 8);
  EXPECT_EQ(g_layers.trackUpdate, 1);
  Tick(50);
  EXPECT_EQ(l_->x, 30) << "at its duration the key lands on its target";
  EXPECT_FALSE(IsLayerTrackPlaying(1));
  // Nothing left to play: nothing marked, and the next composition is
  // copied to the back buffer.
  ClearDirtyRect();
  g_layers.copyToBack = 0;
  Tick(20);
  EXPECT_EQ(g_screen.dirtyPending, 0);
  EXPECT_EQ(g_layers.copyToBack, 1);
}

TEST_F(Tracks, AKeyMarkedToDropPlaysOnceAndALoopingTrackGoesOnWithoutIt) {
  KeyX(20, 100, true);
  KeyX(40, 100);
  SetLayerTrackLoop(1, 1);
  PlayLayerTrack(kAllLayers, 5);
  Tick(100);
  EXPECT_EQ(l_->x, 20);
  EXPECT_EQ(l_->keyCount, 1) << "the dropped key is gone";
  EXPECT_EQ(l_->currentKey, 0);
  EXPECT_EQ(l_->keys[0].target[kChannelX], 40.0f);
  Tick(100);
  EXPECT_EQ(l_->x, 40);
  Tick(50);
  EXPECT_EQ(l_->x, 40) << "round again: key 0 is the one that stayed";
  EXPECT_TRUE(IsLayerTrackPlaying(1));
  // A start key outside the track starts from key 0.
  SetLayerTrackLoop(1, 0);
  PlayLayerTrack(1, 7);
  EXPECT_EQ(l_->currentKey, 0);
}

TEST_F(Tracks, ALayerThatDestroysItselfGoesAtItsTracksEnd) {
  KeyX(30, 100);
  SetLayerAutoDestroy(1, 1);
  PlayLayerTrack(1, 0);
  ClearDirtyRect();
  Tick(100);
  EXPECT_EQ(FindLayer(1), nullptr);
  EXPECT_EQ(g_screen.dirtyRect.left, 8) << "where it was is drawn again";
}

TEST_F(Tracks, WithGraphicEffectsOffEveryTrackLandsAtOnce) {
  ASSERT_EQ(CreateBlankLayer(2, 0, 4, 4), 2);
  SetLayerTrackValue(2, kChannelOpacity, 90);
  SetLayerTrackValue(2, kChannelScale, 150);
  SetLayerKeyTiming(2, 1000, kCurveAccelerate);
  NextLayerKey(2, 0);
  SetLayerAutoDestroy(2, 1);
  KeyX(30, 1000);
  SetLayerTrackValue(1, kChannelPriority, 4);
  NextLayerKey(1, 1);
  g_testHooks.effects = 0;
  PlayLayerTrack(kAllLayers, 0);
  EXPECT_EQ(l_->x, 30) << "each key lands in turn";
  EXPECT_EQ(l_->priority, 4);
  EXPECT_EQ(l_->keyCount, 1) << "the second key dropped";
  EXPECT_FALSE(IsLayerTrackPlaying(1));
  EXPECT_EQ(FindLayer(2), nullptr);
  EXPECT_EQ(Shown(30, kH - 10), kRed) << "the screen is composed again";
  // Tracks already under way land in one frame.
  g_testHooks.effects = 2;
  ClearLayerKeys(1);
  KeyX(50, 1000);
  PlayLayerTrack(1, 0);
  g_testHooks.effects = 0;
  Tick(1);
  EXPECT_EQ(l_->x, 50);
}

TEST_F(Tracks, FinishingATrackLandsItAndAnUnknownIdChangesNothing) {
  KeyX(30, 1000);
  KeyX(35, 1000);
  PlayLayerTrack(1, 0);
  FinishLayerTrack(9);
  EXPECT_TRUE(IsLayerTrackPlaying(1));
  FinishLayerTrack(kAllLayers);
  EXPECT_EQ(l_->x, 35);
  EXPECT_FALSE(IsLayerTrackPlaying(1));
  EXPECT_FALSE(IsLayerTrackPlaying(9));
}

TEST_F(Tracks, AnImageScrollRotatesThePixelsAlongTheKey) {
  // Column 0 green, the rest red: after half of a 4-wide scroll right the
  // green column is at 1 (t (w - 1) / d = 1.5 → 1).
  ASSERT_EQ(CreateBlankLayer(2, 1, 4, 1), 2);
  Layer* l = FindLayer(2);
  for (int x = 0; x < 4; x++) {
    uint8_t* p = l->surface->pixels + x * 4;
    p[0] = 0;
    p[1] = x == 0 ? 255 : 0;
    p[2] = x == 0 ? 0 : 255;
    p[3] = 255;
  }
  SetLayerVisible(2, 1);
  SetLayerKeyScroll(2, kScrollRight);
  SetLayerKeyTiming(2, 100, kCurveLinear);
  NextLayerKey(2, 0);
  PlayLayerTrack(2, 0);
  ClearDirtyRect();
  Tick(50);
  EXPECT_EQ(l->surface->pixels[1 * 4 + 1], 255);
  EXPECT_EQ(g_screen.dirtyPending, 1) << "a scroll is drawn again";
  Tick(50);
  // The key's end completes the scroll by min(w - reached, w - 1) = 3
  // columns: a whole turn brings the image back.
  EXPECT_EQ(l->surface->pixels[0 * 4 + 1], 255);
  EXPECT_FALSE(IsLayerTrackPlaying(2));
}

TEST_F(Tracks, EndingLayerModeEndsEveryTrackWithItsLayer) {
  KeyX(30, 100);
  PlayLayerTrack(1, 0);
  EndLayerMode();
  Tick(100);
  EXPECT_EQ(FindLayer(1), nullptr) << "ending layer mode freed the layers";
}

}  // namespace
