// Layers: in layer mode the screen is composed on every change from a list
// of layers, each one image with a position, priority, opacity, blend mode,
// scale, an optional dissolve mask, an optional parent and a keyframe track
// that animates six of its values over time. The frame tick advances the
// tracks (UpdateLayers); the presentation pass composes the layers, the
// user-interface overlays and the text window into the presented buffer and
// shows what changed (PresentLayerPass).
//
// Layer positions count y upward from the bottom of the frame: a layer at
// (x, y) has its image centred at column x and screen row H - y, H being the
// frame height. Layer images are ordinary top-down Surfaces; they reach the
// bottom-up presented buffer upright through a bottom-up view of it. Inside
// a layer's own image (drawing into a layer) coordinates are the image's,
// y downward from its top row.
#pragma once

#include <cstdint>

#include "image/surface.h"
#include "image/view.h"
#include "screen/screen.h"

// The six values a key animates, in channel order.
enum : int {
  kChannelX = 0,
  kChannelY = 1,
  kChannelPriority = 2,
  kChannelOpacity = 3,
  kChannelScale = 4,
  kChannelMaskLevel = 5,
  kLayerChannels = 6,
};

enum : uint32_t {
  kKeyChannelBits = 0x3F,    // bits 0-5: the channels whose target is set
  kKeyDropAfterPlay = 0x80,  // the key is removed once it has played
};

// The most pixels a layer whose size the script gives (a blank layer, a
// resize) may hold: those of the largest screen. A script's size of
// hundreds of millions of pixels would take gigabytes and seconds to fill.
inline constexpr int64_t kMaxScriptLayerPixels = int64_t(kMaxFrameSide) * kMaxFrameSide;

// Keyframe curves; any other value moves linearly.
enum : int32_t { kCurveLinear = 0, kCurveDecelerate = 1, kCurveAccelerate = 2 };

enum : int32_t {
  kNoParent = -1,
  kAllLayers = -1,         // the id that names every layer
  kPriorityOverText = -1,  // drawn after the text window
  kUnscaled = 100,         // percent
  kMaskLevelFull = 255,
  kTrackPause = 0,
  kTrackPlay = 1,
  kTrackApplyNow = 2,  // plays, and the current key's targets apply at once
};

// SetLayerPosition anchors: the position names the image's centre (0), or
// is moved by half the image back (1) or forward (2).
enum : int32_t { kAnchorCentre = 0, kAnchorBack = 1, kAnchorForward = 2 };

// DrawImageOnLayer and DrawLayerOnLayer: bit 0 centres the picture on x,
// bit 1 on y (else x, y name its left and top), bit 2 copies it without
// blending.
enum : int32_t {
  kDrawCentreX = 1,
  kDrawCentreY = 2,
  kDrawCopy = 4,
  kDrawDefaultFlags = kDrawCentreX | kDrawCentreY,
};

// SetLayerKeyScroll's flags: the image scrolls right, down, left or up.
enum : int32_t { kScrollRight = 1, kScrollDown = 2, kScrollLeft = 4, kScrollUp = 8 };

// SetLayerPatternMask: this pattern is the 2 x 2 tile, any other the 4 x 4.
enum : int32_t { kPatternSmallTile = 23 };

// One key of a track. The six values are floats (scale moves smoothly; the
// others are taken as integers where they land on the layer).
struct LayerKey {
  uint32_t mask;  // kKeyChannelBits, kKeyDropAfterPlay
  int32_t curve;
  float start[kLayerChannels];
  float target[kLayerChannels];
  int32_t scrolledX, scrolledY;    // image scroll reached so far, pixels
  int32_t scrollDirX, scrollDirY;  // 1, -1 or 0
  int32_t duration;                // milliseconds
};

struct Layer {
  int32_t id;
  int visible;
  int followView;    // the view offset is added to the position when drawn
  int32_t parentId;  // kNoParent, or the layer whose x, y and scale this one takes
  int32_t blendMode;
  int32_t x, y;  // the image centre, y upward
  int32_t priority;
  float scale;       // percent; 100 as an integer draws unscaled
  Surface* surface;  // 24- or 32-bit; its opacity is the layer's opacity
  int masked;
  int32_t maskLevel;  // 0-255
  uint8_t* mask;      // one byte per surface pixel, top-down
  Surface* source;    // the 32-bit image a masked surface is rebuilt from
  int trackPlaying;
  int editPending;  // the current key was edited since it became current
  int loop;
  int autoDestroy;
  int32_t currentKey;
  int32_t keyCount;  // closed keys
  LayerKey* keys;    // keyCount + 1: the last is the key being edited
  uint32_t trackStart;
  Layer* prev;
  Layer* next;
};

// A move of the view offset.
struct ViewMove {
  int32_t startX, startY, targetX, targetY;
  uint32_t startTime;
  int32_t duration, curve;
  int running;
};

// The layer list and what composition keeps between passes. The view
// offset, the layer text rectangle and the mode switches are the layer
// mode's (g_layerMode, screen/text_canvas.h).
struct LayerState {
  Layer* head;  // newest first
  int32_t count;
  ScreenRect dirty;  // the layer dirty rectangle; empty when right <= left
  int fullRedraw;    // the next presentation composes the whole screen
  int backdrop;      // composition starts from a copy of the saved buffer
  int copyToBack;    // the next composition is also copied into the back buffer
  int trackUpdate;   // a track update waits for its presentation
  int updatesPaused;
  ViewMove viewMove;
  ScreenRect clip;  // presentation is clipped to it
  int presenting;   // the per-pass presentation runs
};
extern LayerState g_layers;

// ---------------------------------------------------------------------------
// The list and the creators. A creator returns the id, or -1 when the id is
// in use, the picture cannot be had or memory runs out.
Layer* FindLayer(int32_t id);
Layer* CreateLayer(int32_t id);
void DestroyLayer(int32_t id);
void FreeAllLayers();
int32_t CreateImageLayer(int32_t id, int scn, int grp);
int32_t CreateBlankLayer(int32_t id, int32_t withAlpha, int32_t width, int32_t height);
int32_t CopyLayer(int32_t newId, int32_t srcId);
// height -1: the size of the layer whose id is given as width.
void ResizeLayer(int32_t id, int32_t width, int32_t height);
int32_t CaptureScreenLayer(int32_t id);

// Masks. SetLayerMask takes an 8-bit image (the caller keeps it).
void SetLayerMask(int32_t id, const Surface* mask);
void LoadLayerMask(int32_t id, int scn, int grp);
void SetLayerPatternMask(int32_t id, int32_t pattern);
void ClearLayerMask(int32_t id);
// Rebuild a masked layer's surface from its source at its mask level.
void ApplyLayerMask(Layer* layer);
// Rotate the layer's image (its source when masked), with wrap-around, by
// dx columns and dy rows.
void ScrollLayerPixels(Layer* layer, int64_t dx, int64_t dy);

// Drawing into a layer's image (its source when masked).
void DrawImageOnLayer(int32_t id, int scn, int grp, int32_t x, int32_t y, int32_t mode,
                      int32_t flags);
void DrawLayerOnLayer(int32_t dstId, int32_t srcId, int32_t x, int32_t y, int32_t flags);
// argb: alpha in the top byte; a 24-bit image takes the low 24 bits.
void FillLayer(int32_t id, uint32_t argb);

// Setters by id; an id not in the list changes nothing. Only ShowLayer
// marks the screen for redrawing.
void SetLayerVisible(int32_t id, int32_t visible);
void ShowLayer(int32_t id);
void SetLayerBlendMode(int32_t id, int32_t mode);
void SetLayerOpacity(int32_t id, int32_t opacity);
void SetLayerPriority(int32_t id, int32_t priority);
void SetLayerScale(int32_t id, float scale);
void SetLayerMaskLevel(int32_t id, int32_t level);
void SetLayerPosition(int32_t id, int32_t x, int32_t y, int32_t anchor);
void SetLayerFollowView(int32_t id, int32_t on);
void SetLayerParent(int32_t id, int32_t parentId);

// The view offset.
void SetViewOffset(int32_t x, int32_t y);
void MoveViewOffset(int32_t x, int32_t y, int32_t duration, int32_t curve);
// Advance a running move; true when the offset changed.
bool UpdateViewOffset();

// ---------------------------------------------------------------------------
// Keyframe tracks (screen/layer_tracks.cpp).
void ClearLayerKeys(int32_t id);
void NextLayerKey(int32_t id, int dropAfterPlay);
void SelectLayerKey(int32_t id, int32_t index);
void SetLayerTrackState(int32_t id, int32_t state);
void SetLayerKey(int32_t id, float x, float y, float priority, float opacity, float scale,
                 float maskLevel, int32_t duration, int32_t curve);
void SetLayerKeyTiming(int32_t id, int32_t duration, int32_t curve);
void SetLayerAutoDestroy(int32_t id, int32_t on);
void SetLayerTrackLoop(int32_t id, int32_t on);
void SetLayerTrackValue(int32_t id, int channel, float value);
void OffsetLayerKeys(int32_t id);
void SetLayerKeyScroll(int32_t id, int32_t flags);
// id kAllLayers: every layer with keys, from key 0.
void PlayLayerTrack(int32_t id, int32_t startKey);
int IsLayerTrackPlaying(int32_t id);
// id kAllLayers: every layer whose track plays.
void FinishLayerTrack(int32_t id);
// The frame tick's step of every track (layer mode only).
void UpdateLayers();
// A key's value at t of d milliseconds (0 <= t < d) along its curve: the
// integer channels (x, y, priority, opacity, mask level) as they land on the
// layer, and the scale, which stays a float.
int32_t LayerCurveInt(float start, float target, int32_t curve, uint32_t t, int32_t d);
float LayerCurveScale(float start, float target, int32_t curve, uint32_t t, int32_t d);
// The view offset's integer form of the same curves.
int32_t ViewCurveValue(int32_t start, int32_t target, int32_t curve, uint32_t t, int32_t d);

// ---------------------------------------------------------------------------
// Composition (screen/layer_compose.cpp).
// The presented buffer as a picture of the frame, top row first.
PixelView LayerCanvas();
void DrawLayer(Layer* layer, const PixelView& target);
// The screen rectangle a layer covers as it is drawn now (parent, view
// offset and scale taken in), clipped to the frame; false when none.
bool LayerDrawnRect(const Layer* layer, ScreenRect* rect);
ScreenRect ComposeLayers(ScreenRect rect);
void PresentLayers(int force);
// The presentation pass's step while the layer display is on.
void PresentLayerPass();
void AddLayerDirtyRect(const Layer* layer);
void AddLayerDirtyArea(ScreenRect rect);
void SetLayerTextRect(int32_t x, int32_t y, int32_t width, int32_t height);
void SetLayerBackdrop(int32_t on);
void RequestFullLayerRedraw();
void SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height);
void ClearDisplayBuffer();
// The whole frame composed now and shown (the copy-to-back switch set).
void RecomposeWholeScreen();

// Frame movies and layers freed and both layers ended (scene teardown and
// game reset).
void FreeLayersAndFrameMovies();
// Free every layer and restore the start state.
void ResetLayerState();
