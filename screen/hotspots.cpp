// Hot spots (always-on buttons drawn with face slot 16) and hover regions.
#include <cstdlib>

#include "core/clip.h"
#include "core/modes.h"
#include "platform/platform.h"
#include "screen/buttons.h"
#include "screen/draw.h"
#include "screen/text_canvas.h"
#include "screen/ui_hooks.h"

// How a hot spot without an image face is tinted while hovered or pressed.
enum : int { kHotspotTint = 50 };

namespace {

// The difference is taken in 64 bits so that extreme int32 edges cannot overflow; callers saturate
// it back to int32.
int64_t Width(const ScreenRect& r) { return int64_t{r.right} - r.left; }
int64_t Height(const ScreenRect& r) { return int64_t{r.bottom} - r.top; }

bool HotspotInUse(int i) { return g_buttons.hotspots[i].key != kNoHotspotKey; }

// Draw one hot spot normal, hovered or pressed; in layer mode the
// composition draws it and only its area is marked.
void DrawHotspot(int i, FaceRow look) {
  const Hotspot& h = g_buttons.hotspots[i];
  const ButtonFace& face = g_buttons.faces[kHotspotFaceSlot];
  if (LayerModeOn()) {
    if (face.pixels)
      AddButtonDirt(h.imageX, h.imageY, face.width, face.height);
    else
      AddButtonDirt(h.rect.left, h.rect.top, SaturateInt32(Width(h.rect)),
                    SaturateInt32(Height(h.rect)));
    return;
  }
  if (face.pixels) {
    // The hot spot's row picks a block of kRowsPerState face rows, and the look picks the row
    // within that block.
    DrawFaceRow(kHotspotFaceSlot, int64_t{h.row} * kRowsPerState + look, h.imageX, h.imageY);
    return;
  }
  ScreenRect c;
  // If ClipToFrameRect fails, nothing is drawn.
  if (!ClipToFrameRect(h.rect, &c)) return;
  // A hot spot with no image face fills its clipped rect. The normal look uses colour 255 and 100;
  // hovered or pressed uses the hot spot's row as colour and kHotspotTint.
  int color = look == kFaceNormal ? 255 : h.row;
  FillRectColor(color, look == kFaceNormal ? 100 : kHotspotTint, 0, c.left, c.top, c.right - c.left,
                c.bottom - c.top);
}

// Hot spots are searched in table order, so where they overlap the earliest added one wins. The
// result is -1 when none holds the point.
int FirstHotspotAt(int x, int y) {
  for (int i = 0; i < g_buttons.hotspotCount; i++)
    if (HotspotInUse(i) && RectHolds(g_buttons.hotspots[i].rect, x, y)) return i;
  return -1;
}

}  // namespace

int LoadHotspotFace(const uint8_t* data, size_t size) {
  ButtonFace face;
  if (!ParseFaceEntry(data, size, &face)) {
    DebugTrace("hot-spot face entry of %zu bytes refused", size);
    return 0;
  }
  // The old face is freed only after the new entry parses, so a refused entry leaves the current
  // face in place.
  FreeFace(&g_buttons.faces[kHotspotFaceSlot]);
  g_buttons.faces[kHotspotFaceSlot] = face;
  return 1;
}

void SetHotspotColorFace(int32_t color, int32_t width, int32_t height) {
  FreeFace(&g_buttons.faces[kHotspotFaceSlot]);
  // Width and height are kept as 16-bit values.
  g_buttons.faces[kHotspotFaceSlot] = {1, 0, nullptr, color, uint16_t(width), uint16_t(height), 0};
}

void ResetHotspotFace() { FreeFace(&g_buttons.faces[kHotspotFaceSlot]); }

void ClearHotspotRecords() {
  // Every slot is reset to the unused key, not just the counted ones, and both wheel bindings are
  // unbound.
  for (Hotspot& h : g_buttons.hotspots) h = Hotspot{{0, 0, 0, 0}, kNoHotspotKey, 0, 0, 0};
  g_buttons.hotspotCount = 0;
  g_buttons.wheelUp = g_buttons.wheelDown = kNoHotspotKey;
}

int AddHotspot(int32_t key, int32_t row, int32_t left, int32_t top, int32_t right, int32_t bottom,
               int32_t imageX, int32_t imageY) {
  // Keys are not checked for duplicates; lookups by key act on the first matching slot.
  if (g_buttons.hotspotCount >= kHotspotCapacity) {
    DebugTrace("hot spot %d refused: the table is full", key);
    return 0;
  }
  g_buttons.hotspots[g_buttons.hotspotCount++] = {
      {left, top, right, bottom}, key, row, imageX, imageY};
  return 1;
}

int SetWheelBinding(int32_t which, int32_t key) {
  if (which == 0) {
    g_buttons.wheelUp = key;
  } else if (which == 1) {
    g_buttons.wheelDown = key;
  } else {
    DebugTrace("wheel binding %d refused", which);
    return 0;
  }
  return 1;
}

// 0 means no hot spot lies under the point.
int32_t HotspotKeyAt(int x, int y) {
  int i = FirstHotspotAt(x, y);
  return i >= 0 ? g_buttons.hotspots[i].key : 0;
}

int HotspotShortcut() {
  int shortcut = g_uiHooks->pressedShortcut();
  // A pressed shortcut outranks the wheel, and a wheel turn with no bound key gives 0.
  if (shortcut != 0) return shortcut;
  int wheel = g_uiHooks->wheelDelta();
  int32_t key = wheel > 0 ? g_buttons.wheelUp : wheel < 0 ? g_buttons.wheelDown : kNoHotspotKey;
  return key == kNoHotspotKey ? 0 : key;
}

int TrackHotspots(int x, int y) {
  ModeEntry* top = TopMode();
  // Hot spots are neither tracked nor redrawn while hidden, while a system script runs, or while
  // an AVI movie mode is on top.
  if (!g_buttons.hotspotsShown || g_uiHooks->systemScriptRuns() ||
      (top && top->mode == kModeAviMovie))
    return 0;
  int hovered = FirstHotspotAt(x, y);
  // Each call redraws every hot spot in use, with the hovered one highlighted, then flushes the
  // marked areas once.
  for (int i = 0; i < g_buttons.hotspotCount; i++)
    if (HotspotInUse(i)) DrawHotspot(i, i == hovered ? kFaceHighlight : kFaceNormal);
  FlushButtonDirt();
  int shortcut = HotspotShortcut();
  // A shortcut or wheel key takes precedence over the key under the pointer.
  if (shortcut != 0) return shortcut;
  return hovered >= 0 ? g_buttons.hotspots[hovered].key : 0;
}

void RedrawHotspots() {
  for (int i = 0; i < g_buttons.hotspotCount; i++)
    if (HotspotInUse(i)) DrawHotspot(i, kFaceNormal);
  FlushButtonDirt();
}

ScreenRect DrawHotspotsComposed(int32_t hoveredKey) {
  const ButtonFace& face = g_buttons.faces[kHotspotFaceSlot];
  for (int i = 0; i < g_buttons.hotspotCount; i++) {
    if (!HotspotInUse(i)) continue;
    const Hotspot& h = g_buttons.hotspots[i];
    // This matches by key, so every hot spot sharing the hovered key is highlighted.
    FaceRow look = h.key == hoveredKey ? kFaceHighlight : kFaceNormal;
    // In layer mode a face row is drawn over the presented buffer; a colour
    // face has nothing to draw there, only its area to show.
    if (face.pixels)
      DrawFaceRow(kHotspotFaceSlot, int64_t{h.row} * kRowsPerState + look, h.imageX, h.imageY);
    else
      AddButtonDirt(h.rect.left, h.rect.top, SaturateInt32(Width(h.rect)),
                    SaturateInt32(Height(h.rect)));
  }
  return TakeButtonDirt();
}

void DrawHotspotPressed(int pressed, int32_t key) {
  if (key == kNoHotspotKey) return;
  // Only the first hot spot with the key is drawn, and the marked areas are flushed even when none
  // matches.
  for (int i = 0; i < g_buttons.hotspotCount; i++) {
    if (g_buttons.hotspots[i].key != key) continue;
    DrawHotspot(i, pressed ? kFacePressed : kFaceNormal);
    break;
  }
  FlushButtonDirt();
}

// ---------------------------------------------------------------------------
// Hover regions.

namespace {

HoverRegion* FindHoverRegion(int32_t key) {
  for (HoverRegion* r = g_buttons.hoverRegions; r; r = r->next)
    if (r->key == key) return r;
  return nullptr;
}

// The neighbours and the list head are relinked before the node is freed, so r must not be used
// afterward.
void Unlink(HoverRegion* r) {
  if (r->prev) r->prev->next = r->next;
  if (r->next) r->next->prev = r->prev;
  if (g_buttons.hoverRegions == r) g_buttons.hoverRegions = r->next;
  free(r);
}

}  // namespace

void AddHoverRegion(int32_t key, int32_t x, int32_t y, int32_t width, int32_t height,
                    uint32_t target) {
  // A key already present keeps its existing region, and the new values are dropped.
  if (FindHoverRegion(key)) return;
  // calloc leaves inside at 0 and prev null, which is right for the new head.
  HoverRegion* r = static_cast<HoverRegion*>(calloc(1, sizeof(HoverRegion)));
  if (!r) return;
  r->key = key;
  r->rect = RectOfSize(x, y, width, height);
  r->target = target;
  r->next = g_buttons.hoverRegions;
  if (r->next) r->next->prev = r;
  g_buttons.hoverRegions = r;
}

uint32_t HoverRegionTarget(int32_t key) {
  HoverRegion* r = FindHoverRegion(key);
  return r ? r->target : 0;
}

int HoverRegionInside(int32_t key) {
  HoverRegion* r = FindHoverRegion(key);
  return r ? r->inside : 0;
}

void TrackHoverRegions() {
  if (!g_buttons.hoverRegions) return;
  int x = g_uiHooks->cursorX(), y = g_uiHooks->cursorY();
  for (HoverRegion* r = g_buttons.hoverRegions; r; r = r->next) {
    int inside = RectHolds(r->rect, x, y) ? 1 : 0;
    // If the hook refuses, inside is left unchanged, so the same crossing is seen again on the
    // next call.
    if (inside == r->inside || !g_uiHooks->enterHoverHook()) continue;
    PushMode(kModeHoverHook, r->key);
    r->inside = inside;
  }
}

void RemoveHoverRegions(int32_t key) {
  // Key -1 removes every region; any other key removes only its one region.
  if (key == -1) {
    while (g_buttons.hoverRegions) Unlink(g_buttons.hoverRegions);
    return;
  }
  if (HoverRegion* r = FindHoverRegion(key)) Unlink(r);
}
