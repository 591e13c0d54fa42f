// Keyframe tracks: editing a layer's keys, starting and finishing its track,
// the frame tick's step of every track along the three curves, and the view
// offset's move.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/clip.h"
#include "platform/platform.h"
#include "render3d/arith.h"
#include "screen/flyers.h"
#include "screen/layers.h"
#include "screen/text_canvas.h"
#include "screen/ui_hooks.h"

namespace {

// System word 9, the graphic effects: at 0 every track and view move lands
// on its final values at once.
enum : int { kEffectsWord = 9 };

bool EffectsOn() { return g_uiHooks->readSystemWord(kEffectsWord) != 0; }

// What a key sets on its layer, in the form the layer keeps it.
struct LayerValues {
  int32_t x, y, priority, opacity, maskLevel;
  float scale;
};

LayerValues ValuesOf(const Layer* l) {
  return {l->x, l->y, l->priority, l->surface->opacity, l->maskLevel, l->scale};
}

bool SameValues(const LayerValues& a, const LayerValues& b) {
  return a.x == b.x && a.y == b.y && a.priority == b.priority && a.opacity == b.opacity &&
         a.maskLevel == b.maskLevel && a.scale == b.scale;
}

void StoreValues(Layer* l, const LayerValues& v) {
  l->x = v.x;
  l->y = v.y;
  l->priority = v.priority;
  l->surface->opacity = v.opacity;
  l->maskLevel = std::clamp(v.maskLevel, 0, int32_t(kMaskLevelFull));
  l->scale = v.scale;
}

int32_t* IntChannel(LayerValues* v, int channel) {
  switch (channel) {
    case kChannelX:
      return &v->x;
    case kChannelY:
      return &v->y;
    case kChannelPriority:
      return &v->priority;
    case kChannelOpacity:
      return &v->opacity;
    case kChannelMaskLevel:
      return &v->maskLevel;
    default:
      return nullptr;
  }
}

float ChannelOf(const LayerValues& v, int channel) {
  if (channel == kChannelScale) return v.scale;
  return float(*IntChannel(const_cast<LayerValues*>(&v), channel));
}

// Channel c of v := value, taken as the layer keeps it.
void SetChannel(LayerValues* v, int channel, float value) {
  if (channel == kChannelScale)
    v->scale = value;
  else
    *IntChannel(v, channel) = FloatToInt32(value);
}

bool ChannelSet(const LayerKey& k, int channel) { return (k.mask >> channel) & 1; }

// The key's start values are the layer's; channels without a target keep them.
void TakeStartValues(LayerKey* k, const LayerValues& v) {
  for (int c = 0; c < kLayerChannels; c++) {
    k->start[c] = ChannelOf(v, c);
    if (!ChannelSet(*k, c)) k->target[c] = k->start[c];
  }
}

// Remove key i: the later keys (the one being edited too) move down.
void RemoveKey(Layer* l, int32_t i) {
  memmove(&l->keys[i], &l->keys[i + 1], sizeof(LayerKey) * size_t(l->keyCount - i));
  l->keyCount--;
  if (l->currentKey > i) l->currentKey--;
}

// Close the key being edited: it joins the track and a zeroed key follows.
bool CloseEditedKey(Layer* l) {
  if (l->currentKey == l->keyCount) {
    LayerKey* keys =
        static_cast<LayerKey*>(realloc(l->keys, sizeof(LayerKey) * size_t(l->keyCount + 2)));
    if (!keys) return false;
    l->keys = keys;
    l->keyCount++;
    l->keys[l->keyCount] = LayerKey{};
  }
  l->editPending = 0;
  return true;
}

void CompleteScroll(Layer* l, LayerKey* k) {
  if (k->scrollDirX || k->scrollDirY) {
    const Surface* image = l->masked ? l->source : l->surface;
    const int64_t w = image->width, h = image->height;
    ScrollLayerPixels(l, k->scrollDirX * std::min(w - k->scrolledX, w - 1),
                      k->scrollDirY * std::min(h - k->scrolledY, h - 1));
  }
  k->scrolledX = k->scrolledY = 0;
}

// The image scroll reached at t of the key's d milliseconds; true when the
// pixels moved.
bool StepScroll(Layer* l, LayerKey* k, uint32_t t) {
  if (!k->scrollDirX && !k->scrollDirY) return false;
  const Surface* image = l->masked ? l->source : l->surface;
  const int64_t d = k->duration;
  const int64_t along = int64_t(t) * (image->width - 1) / d;
  const int64_t down = int64_t(t) * (image->height - 1) / d;
  const int64_t dx = (along - k->scrolledX) * k->scrollDirX;
  const int64_t dy = (down - k->scrolledY) * k->scrollDirY;
  ScrollLayerPixels(l, dx, dy);
  k->scrolledX = int32_t(along);
  k->scrolledY = int32_t(down);
  return dx != 0 || dy != 0;
}

// Start the current key: the layer's values are its start; with any target
// set (or a scroll) the track plays from now and the layer shows.
void StartLayerKey(Layer* l) {
  LayerKey* k = &l->keys[l->currentKey];
  TakeStartValues(k, ValuesOf(l));
  k->scrolledX = k->scrolledY = 0;
  if ((k->mask & kKeyChannelBits) || k->scrollDirX || k->scrollDirY) {
    l->trackPlaying = 1;
    l->trackStart = PlatformMilliseconds();
    l->visible = 1;
  }
}

// Every key from the current one to the last lands at once, in order, so
// the layer ends where playing the track would leave it. Returns whether
// the layer destroys itself.
int RunLayerKeysToEnd(Layer* l) {
  LayerValues v = ValuesOf(l);
  int32_t i = l->currentKey >= 0 && l->currentKey < l->keyCount ? l->currentKey : 0;
  while (i < l->keyCount) {
    LayerKey* k = &l->keys[i];
    TakeStartValues(k, v);
    CompleteScroll(l, k);
    for (int c = 0; c < kLayerChannels; c++)
      if (ChannelSet(*k, c)) SetChannel(&v, c, k->target[c]);
    if (k->mask & kKeyDropAfterPlay)
      RemoveKey(l, i);
    else
      i++;
  }
  StoreValues(l, v);
  if (l->loop && l->keyCount > 0) {
    l->currentKey = l->keyCount - 1;
  } else {
    l->trackPlaying = 0;
    l->currentKey = 0;
  }
  return l->autoDestroy;
}

// Land the tracks of these layers at once, destroy those that destroy
// themselves, and compose the whole screen.
void LandTracks(const std::vector<int32_t>& ids) {
  for (int32_t id : ids)
    if (Layer* l = FindLayer(id); l && RunLayerKeysToEnd(l)) DestroyLayer(id);
  RecomposeWholeScreen();
}

void UnionDrawnRect(const Layer* l, ScreenRect* change) {
  ScreenRect r;
  if (LayerDrawnRect(l, &r)) UnionScreenRect(change, r);
}

// One frame of one playing track: its values along the current key, or the
// key finished and the next one started. Returns whether the layer is gone.
bool StepTrack(Layer* l, uint32_t now, bool effects, ScreenRect* change) {
  if (l->keyCount <= 0) {
    l->trackPlaying = 0;
    return false;
  }
  if (l->currentKey < 0 || l->currentKey >= l->keyCount) l->currentKey = 0;
  LayerKey* k = &l->keys[l->currentKey];
  const uint32_t t = now - l->trackStart;
  const LayerValues before = ValuesOf(l);
  LayerValues v = before;
  bool ended = false, scrolled = false;
  if (effects && k->duration > 0 && int64_t(t) < k->duration) {
    for (int c = 0; c < kLayerChannels; c++) {
      if (c == kChannelScale)
        v.scale = LayerCurveScale(k->start[c], k->target[c], k->curve, t, k->duration);
      else
        *IntChannel(&v, c) = LayerCurveInt(k->start[c], k->target[c], k->curve, t, k->duration);
    }
    scrolled = StepScroll(l, k, t);
  } else {
    for (int c = 0; c < kLayerChannels; c++) SetChannel(&v, c, k->target[c]);
    l->trackStart = now;
    scrolled = k->scrollDirX || k->scrollDirY;
    CompleteScroll(l, k);
    if (k->mask & kKeyDropAfterPlay)
      RemoveKey(l, l->currentKey);
    else
      l->currentKey++;
    if (l->currentKey >= l->keyCount) {
      l->currentKey = 0;
      // A looping track whose keys have all dropped out has nothing to play.
      if (!l->loop || l->keyCount == 0) {
        l->trackPlaying = 0;
        ended = true;
      }
    }
    if (l->trackPlaying) TakeStartValues(&l->keys[l->currentKey], v);
  }
  if (!SameValues(before, v) || ended || scrolled) {
    UnionDrawnRect(l, change);
    StoreValues(l, v);
    UnionDrawnRect(l, change);
  }
  if (ended && l->autoDestroy) {
    DestroyLayer(l->id);
    return true;
  }
  return false;
}

ScreenRect WholeFrame() { return {0, 0, g_screen.frameWidth, g_screen.frameHeight}; }

__extension__ typedef __int128 Wide;

int32_t HoldInt(Wide v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v);
}

}  // namespace

// ---------------------------------------------------------------------------
// Curves. The products of the decelerating and accelerating curves reach
// past 32 bits for ordinary moves (800 pixels over 3 s): they are taken
// wide, with the same truncation.

int32_t LayerCurveInt(float s, float e, int32_t curve, uint32_t t, int32_t d) {
  const float diff = e - s;
  const int64_t span = int64_t(d) * (int64_t(d) + 1);
  if (curve == kCurveDecelerate) {
    const int64_t left = int64_t(d) - t;
    const float p = diff * float(left * (left + 1)) / float(span);
    return SaturatedSub(FloatToInt32(e), FloatToInt32(p));
  }
  if (curve == kCurveAccelerate) {
    const float p = diff * float(int64_t(t) * (int64_t(t) + 1)) / float(span);
    return SaturatedAdd(FloatToInt32(s), FloatToInt32(p));
  }
  return FloatToInt32(s + diff * float(t) / float(d));
}

float LayerCurveScale(float s, float e, int32_t curve, uint32_t t, int32_t d) {
  const float diff = e - s;
  const int64_t span = int64_t(d) * (int64_t(d) + 1);
  if (curve == kCurveDecelerate) {
    const int64_t left = int64_t(d) - t;
    return e - diff * float(left * (left + 1)) / float(span);
  }
  if (curve == kCurveAccelerate)
    return s + diff * float(int64_t(t) * (int64_t(t) + 1)) / float(span);
  return s + diff * float(t) / float(d);
}

int32_t ViewCurveValue(int32_t s, int32_t e, int32_t curve, uint32_t t, int32_t d) {
  const Wide diff = Wide(e) - s, span = Wide(d) * (Wide(d) + 1);
  if (curve == kCurveDecelerate) {
    const Wide left = Wide(d) - t;
    return HoldInt(e - diff * left * (left + 1) / span);
  }
  if (curve == kCurveAccelerate) return HoldInt(s + diff * Wide(t) * (Wide(t) + 1) / span);
  return HoldInt(s + diff * Wide(t) / d);
}

bool UpdateViewOffset() {
  ViewMove& m = g_layers.viewMove;
  if (!m.running) return false;
  const uint32_t t = PlatformMilliseconds() - m.startTime;
  int32_t x = m.targetX, y = m.targetY;
  if (EffectsOn() && m.duration > 0 && int64_t(t) < m.duration) {
    x = ViewCurveValue(m.startX, m.targetX, m.curve, t, m.duration);
    y = ViewCurveValue(m.startY, m.targetY, m.curve, t, m.duration);
  } else {
    m.running = 0;
  }
  const bool changed = x != g_layerMode.viewX || y != g_layerMode.viewY;
  g_layerMode.viewX = x;
  g_layerMode.viewY = y;
  return changed;
}

// ---------------------------------------------------------------------------
// Editing.

void ClearLayerKeys(int32_t id) {
  Layer* l = FindLayer(id);
  if (!l) return;
  l->keys[0] = LayerKey{};
  l->keyCount = 0;
  l->currentKey = 0;
  l->editPending = 0;
  l->trackPlaying = 0;
}

void NextLayerKey(int32_t id, int dropAfterPlay) {
  Layer* l = FindLayer(id);
  if (!l) return;
  if (!l->editPending) {
    if (l->currentKey < l->keyCount) l->currentKey++;
    return;
  }
  if (dropAfterPlay) l->keys[l->currentKey].mask |= kKeyDropAfterPlay;
  if (!CloseEditedKey(l)) return;
  l->currentKey++;
  l->keys[l->currentKey] = LayerKey{};
}

void SelectLayerKey(int32_t id, int32_t index) {
  Layer* l = FindLayer(id);
  if (!l || index < 0 || index > l->keyCount) return;
  if (l->editPending && !CloseEditedKey(l)) return;
  l->currentKey = index;
}

void SetLayerTrackState(int32_t id, int32_t state) {
  Layer* l = FindLayer(id);
  if (!l) return;
  if (state == kTrackPause) {
    l->trackPlaying = 0;
  } else if (state == kTrackPlay) {
    l->trackPlaying = 1;
  } else if (state == kTrackApplyNow) {
    l->trackPlaying = 1;
    LayerKey* k = &l->keys[l->currentKey];
    LayerValues v = ValuesOf(l);
    for (int c : {kChannelX, kChannelY, kChannelPriority, kChannelOpacity, kChannelScale}) {
      SetChannel(&v, c, k->target[c]);
      k->start[c] = k->target[c];
    }
    StoreValues(l, v);
  }
}

void SetLayerKey(int32_t id, float x, float y, float priority, float opacity, float scale,
                 float maskLevel, int32_t duration, int32_t curve) {
  Layer* l = FindLayer(id);
  if (!l) return;
  LayerKey* k = &l->keys[l->currentKey];
  const float values[kLayerChannels] = {x, y, priority, opacity, scale, maskLevel};
  memcpy(k->target, values, sizeof values);
  k->duration = duration;
  k->curve = curve;
  // Every channel is set; whether the key drops out after playing is the
  // closing's choice, so that bit is left as it is.
  k->mask = kKeyChannelBits | (k->mask & kKeyDropAfterPlay);
  l->editPending = 1;
}

void SetLayerKeyTiming(int32_t id, int32_t duration, int32_t curve) {
  Layer* l = FindLayer(id);
  if (!l) return;
  l->keys[l->currentKey].duration = duration;
  l->keys[l->currentKey].curve = curve;
  l->editPending = 1;
}

void SetLayerAutoDestroy(int32_t id, int32_t on) {
  if (Layer* l = FindLayer(id)) l->autoDestroy = on;
}

void SetLayerTrackLoop(int32_t id, int32_t on) {
  if (Layer* l = FindLayer(id)) l->loop = on;
}

void SetLayerTrackValue(int32_t id, int channel, float value) {
  Layer* l = FindLayer(id);
  if (!l || channel < 0 || channel >= kLayerChannels) return;
  LayerKey* k = &l->keys[l->currentKey];
  k->target[channel] = value;
  k->mask |= 1u << channel;
  l->editPending = 1;
}

void OffsetLayerKeys(int32_t id) {
  Layer* l = FindLayer(id);
  if (!l) return;
  // Moves given relative to where the previous key ends: key 0 from the
  // layer's position, each later one from its predecessor's target.
  float baseX = float(l->x), baseY = float(l->y);
  for (int32_t i = 0; i <= l->currentKey; i++) {
    LayerKey* k = &l->keys[i];
    k->target[kChannelX] += baseX;
    k->target[kChannelY] += baseY;
    baseX = k->target[kChannelX];
    baseY = k->target[kChannelY];
  }
}

void SetLayerKeyScroll(int32_t id, int32_t flags) {
  Layer* l = FindLayer(id);
  if (!l) return;
  LayerKey* k = &l->keys[l->currentKey];
  k->scrollDirX = flags & kScrollRight ? 1 : flags & kScrollLeft ? -1 : 0;
  k->scrollDirY = flags & kScrollDown ? 1 : flags & kScrollUp ? -1 : 0;
  l->editPending = 1;
}

// ---------------------------------------------------------------------------
// Playing.

void PlayLayerTrack(int32_t id, int32_t startKey) {
  std::vector<int32_t> started;
  for (Layer* l = g_layers.head; l; l = l->next) {
    if (id != kAllLayers && l->id != id) continue;
    if (l->keyCount <= 0) continue;
    // A start key the track does not hold starts it from its first key.
    const bool inTrack = id != kAllLayers && startKey >= 0 && startKey < l->keyCount;
    l->currentKey = inTrack ? startKey : 0;
    StartLayerKey(l);
    if (l->trackPlaying) started.push_back(l->id);
  }
  if (!EffectsOn() && !started.empty()) LandTracks(started);
}

int IsLayerTrackPlaying(int32_t id) {
  const Layer* l = FindLayer(id);
  return l && l->trackPlaying;
}

void FinishLayerTrack(int32_t id) {
  std::vector<int32_t> ids;
  for (Layer* l = g_layers.head; l; l = l->next)
    if (id == kAllLayers ? l->trackPlaying != 0 : l->id == id) ids.push_back(l->id);
  if (!ids.empty()) LandTracks(ids);
}

void UpdateLayers() {
  if (!LayerModeOn()) return;
  const uint32_t now = PlatformMilliseconds();
  const bool effects = EffectsOn();
  ScreenRect change = {0, 0, 0, 0};
  // Every layer that follows the view moves with it.
  if (UpdateViewOffset()) change = WholeFrame();
  int onceThrough = 0;  // tracks without a loop still playing
  Layer* next;
  for (Layer* l = g_layers.head; l; l = next) {
    next = l->next;
    if (!l->visible || !l->trackPlaying) continue;
    if (StepTrack(l, now, effects, &change)) continue;
    if (l->trackPlaying && !l->loop) onceThrough++;
  }
  if (MeshFlyersRunning()) {
    UpdateMeshFlyers();
    change = WholeFrame();
  } else if (ScreenRectEmpty(change)) {
    if (!onceThrough) g_layers.copyToBack = 1;
    return;
  }
  RefreshRect(0, change.left, change.top, change.right - change.left, change.bottom - change.top);
  g_layers.trackUpdate = 1;
}
