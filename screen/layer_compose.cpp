// Layer composition: each layer drawn at its place, the layers composed by
// priority into the presented buffer with the user-interface overlays and
// the text window, and the changed rectangle presented.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/clip.h"
#include "core/modes.h"
#include "image/blit.h"
#include "render3d/arith.h"
#include "screen/buttons.h"
#include "screen/flyers.h"
#include "screen/icon.h"
#include "screen/layers.h"
#include "screen/text_canvas.h"
#include "screen/ui_hooks.h"

namespace {

// The choice highlight is mixed halfway toward this colour.
const uint8_t kHighlightBgr[3] = {0x80, 0x0F, 0xFF};
enum : int { kHighlightWeight = 128 };

ScreenRect WholeFrame() { return {0, 0, g_screen.frameWidth, g_screen.frameHeight}; }

size_t FrameBytes() { return size_t(g_screen.frameWidth) * size_t(g_screen.frameHeight) * 3; }

// Where a layer of this position and scale is drawn: its centre on the
// frame and its drawn size; false when the scaled size is no positive int.
struct LayerPlace {
  int32_t cx, cy, width, height;
  bool unscaled;
};

bool PlaceLayer(const Layer* l, int32_t x, int32_t y, float scale, LayerPlace* p) {
  int64_t px = x, py = y;
  if (l->followView) {
    px += g_layerMode.viewX;
    py += g_layerMode.viewY;
  }
  p->cx = SaturateInt32(px);
  p->cy = SaturateInt32(int64_t{g_screen.frameHeight} - py);
  p->unscaled = FloatToInt32(scale) == kUnscaled;
  if (p->unscaled) {
    p->width = l->surface->width;
    p->height = l->surface->height;
    return true;
  }
  p->width = FloatToInt32(float(l->surface->width) * scale / 100.0f);
  p->height = FloatToInt32(float(l->surface->height) * scale / 100.0f);
  return p->width > 0 && p->height > 0;
}

const Layer* ParentOf(const Layer* l) {
  return l->parentId == kNoParent ? nullptr : FindLayer(l->parentId);
}

// Mix the rectangle of the presented buffer halfway toward the highlight
// colour.
void TintHighlight(int x, int y, int w, int h) {
  ScreenRect r;
  if (!ClipToFrameRect(RectOfSize(x, y, w, h), &r)) return;
  for (int row = r.top; row < r.bottom; row++) {
    uint8_t* p = ScreenRow(g_screen.displayBuffer, row, 3) + size_t(r.left) * 3;
    for (int col = r.left; col < r.right; col++, p += 3)
      for (int c = 0; c < 3; c++)
        p[c] =
            uint8_t((kHighlightBgr[c] * kHighlightWeight + p[c] * (256 - kHighlightWeight)) >> 8);
  }
}

// The overlays over the composed picture: the choice highlight, both icon
// sets and the hot spots at the pointer. Returns the hot spots' area when
// one is under the pointer, else an empty rectangle.
ScreenRect DrawOverlays() {
  ModeEntry* top = TopMode();
  if (top && top->mode == kModeChoiceInput) {
    int x, y, w, h;
    g_uiHooks->choiceHighlight(&x, &y, &w, &h);
    if (w > 0 && h > 0) TintHighlight(x, y, w, h);
  }
  RedrawIconSets();
  const int key = TrackHotspots(g_uiHooks->cursorX(), g_uiHooks->cursorY());
  if (key == 0) return ScreenRect{0, 0, 0, 0};
  return DrawHotspotsComposed(key);
}

// A view of part of another, from (x, y) on.
PixelView SubView(const PixelView& v, int x, int y, int w, int h) {
  return PixelView{ViewPixel(v, x, y), w, h, v.bytesPerPixel, v.stride};
}

// The text window over the picture, within the layer text rectangle: the
// text canvas blended by its alpha (its bottom row on the frame's, as the
// canvas lies on the screen), or else the mask plane's colours at their
// opacity.
void BlendTextWindow(const PixelView& canvas) {
  const LayerModeState& m = g_layerMode;
  ScreenRect r;
  if (!ClipToFrameRect(RectOfSize(m.textRectX, m.textRectY, m.textRectWidth, m.textRectHeight), &r))
    return;
  const int fh = g_screen.frameHeight;
  if (TextCanvasExists() && g_textCanvas.canvas) {
    const Surface* c = g_textCanvas.canvas;
    r.top = std::max(r.top, fh - c->height);
    r.right = std::min(r.right, c->width);
    if (ScreenRectEmpty(r)) return;
    // Screen row y lies on canvas memory row fh - 1 - y: in the canvas's own
    // bottom-up view that is row y - (fh - height).
    const PixelView text = BottomUpView(c->pixels, c->width, c->height, Bgra32);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const BlitSource src = {SubView(text, r.left, r.top - (fh - c->height), w, h), nullptr, 255};
    BlitViews(SubView(canvas, r.left, r.top, w, h), src, w / 2, h / 2, 0);
    return;
  }
  if (!g_screen.maskPlane) return;
  for (int row = r.top; row < r.bottom; row++) {
    const uint16_t* e = MaskRow(row) + r.left;
    uint8_t* p = ScreenRow(g_screen.displayBuffer, row, 3) + size_t(r.left) * 3;
    for (int col = r.left; col < r.right; col++, e++, p += 3) {
      const int index = *e & 0xFF;
      if (index == 255) continue;
      const ColorEntry& colour = g_screen.colorTable[index];
      // Opacities above 100 % would turn the weight of the picture negative.
      const int a = std::min(((*e >> 8) / 2) * 5, 256);
      p[0] = uint8_t((colour.blue * a + p[0] * (256 - a)) >> 8);
      p[1] = uint8_t((colour.green * a + p[1] * (256 - a)) >> 8);
      p[2] = uint8_t((colour.red * a + p[2] * (256 - a)) >> 8);
    }
  }
}

void PresentArea(const ScreenRect& r) {
  ScreenRect inside;
  if (!ClipToFrameRect(r, &inside)) return;
  const ScreenRect& clip = g_layers.clip;
  inside.left = std::max(inside.left, clip.left);
  inside.top = std::max(inside.top, clip.top);
  inside.right = std::min(inside.right, clip.right);
  inside.bottom = std::min(inside.bottom, clip.bottom);
  if (ScreenRectEmpty(inside)) return;
  PresentRect(inside.left, inside.top, inside.right - inside.left, inside.bottom - inside.top,
              inside.left, inside.top);
}

}  // namespace

PixelView LayerCanvas() {
  return BottomUpView(g_screen.displayBuffer, g_screen.frameWidth, g_screen.frameHeight, Bgr24);
}

void DrawLayer(Layer* l, const PixelView& target) {
  if (const Layer* parent = ParentOf(l)) {
    l->x = parent->x;
    l->y = parent->y;
    l->scale = parent->scale;
  }
  LayerPlace p;
  if (!PlaceLayer(l, l->x, l->y, l->scale, &p)) return;
  if (!p.unscaled) {
    ApplyLayerMask(l);
    StretchBlitViews(target, SurfaceSource(l->surface), p.width, p.height, p.cx, p.cy,
                     l->blendMode);
  } else if (l->masked && l->source && l->mask) {
    const int32_t level = std::clamp(l->maskLevel, 0, int32_t(kMaskLevelFull));
    BlitViewsMasked(target, SurfaceSource(l->source), l->mask, p.cx, p.cy, l->blendMode, 2 * level);
  } else {
    BlitViews(target, SurfaceSource(l->surface), p.cx, p.cy, l->blendMode);
  }
}

bool LayerDrawnRect(const Layer* l, ScreenRect* rect) {
  const Layer* parent = ParentOf(l);
  LayerPlace p;
  if (!PlaceLayer(l, parent ? parent->x : l->x, parent ? parent->y : l->y,
                  parent ? parent->scale : l->scale, &p))
    return false;
  return ClipToFrameRect(
      RectOfSize(int64_t{p.cx} - p.width / 2, int64_t{p.cy} - p.height / 2, p.width, p.height),
      rect);
}

ScreenRect ComposeLayers(ScreenRect rect) {
  if (!g_screen.displayBuffer) return rect;
  const PixelView canvas = LayerCanvas();
  if (g_layers.backdrop && g_screen.savedBuffer)
    memcpy(g_screen.displayBuffer, g_screen.savedBuffer, FrameBytes());
  // The layers in list order (newest first), exchanged into priority order:
  // each place takes every later layer of a lower priority in turn, so
  // layers of equal priority may swap between compositions.
  const size_t n = size_t(std::max(g_layers.count, 0));
  Layer** order = static_cast<Layer**>(malloc((n ? n : 1) * sizeof(Layer*)));
  if (!order) return rect;
  size_t count = 0;
  for (Layer* l = g_layers.head; l && count < n; l = l->next) order[count++] = l;
  for (size_t i = 0; i < count; i++)
    for (size_t j = i + 1; j < count; j++)
      if (order[j]->priority < order[i]->priority) std::swap(order[i], order[j]);
  for (size_t i = 0; i < count; i++)
    if (order[i]->visible && order[i]->priority != kPriorityOverText) DrawLayer(order[i], canvas);
  if (g_meshEffect.drawn) DrawMeshFlyers();
  if (g_layers.copyToBack && g_screen.backBuffer && g_screen.backBuffer != g_screen.displayBuffer)
    memcpy(g_screen.backBuffer, g_screen.displayBuffer, FrameBytes());
  UnionScreenRect(&rect, DrawOverlays());
  if (g_screen.maskPlaneEnabled) BlendTextWindow(canvas);
  for (size_t i = 0; i < count; i++)
    if (order[i]->visible && order[i]->priority == kPriorityOverText) DrawLayer(order[i], canvas);
  free(order);
  g_layers.copyToBack = 0;
  return rect;
}

void PresentLayers(int force) {
  if (!LayerModeOn()) return;
  if (force) {
    g_layers.copyToBack = 1;
    UnionScreenRect(&g_layers.dirty, WholeFrame());
  }
  // A full redraw asked for (the window lost its pixels) is a reason to
  // compose by itself.
  if (g_layers.fullRedraw) {
    g_layers.fullRedraw = 0;
    UnionScreenRect(&g_layers.dirty, WholeFrame());
  }
  if (ScreenRectEmpty(g_layers.dirty)) return;
  ScreenRect rect = g_layers.dirty;
  g_layers.dirty = {0, 0, 0, 0};
  PresentArea(ComposeLayers(rect));
  g_layers.trackUpdate = 0;
}

void PresentLayerPass() {
  if (g_layers.presenting) return;
  g_layers.presenting = 1;
  if (g_screen.dirtyPending) {
    UnionScreenRect(&g_layers.dirty, g_screen.dirtyRect);
    ClearDirtyRect();
  }
  // An icon set that changed is drawn again over a whole new composition.
  if (IconSetsChanged()) UnionScreenRect(&g_layers.dirty, WholeFrame());
  if (LayerDisplayOn()) {
    PresentLayers(0);
  } else if (!ScreenRectEmpty(g_layers.dirty)) {
    PresentArea(g_layers.dirty);
    g_layers.dirty = {0, 0, 0, 0};
  }
  g_layers.presenting = 0;
}

void AddLayerDirtyRect(const Layer* l) {
  ScreenRect r;
  if (LayerDrawnRect(l, &r)) UnionScreenRect(&g_layers.dirty, r);
}

void AddLayerDirtyArea(ScreenRect rect) { UnionScreenRect(&g_layers.dirty, rect); }

void SetLayerTextRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  g_layerMode.textRectX = x;
  g_layerMode.textRectY = y;
  g_layerMode.textRectWidth = width;
  g_layerMode.textRectHeight = height;
}

void SetLayerBackdrop(int32_t on) { g_layers.backdrop = on; }

void RequestFullLayerRedraw() { g_layers.fullRedraw = 1; }

void SetClipRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  g_layers.clip = RectOfSize(x, y, width, height);
}

void ClearDisplayBuffer() {
  if (g_screen.displayBuffer) memset(g_screen.displayBuffer, 0, FrameBytes());
}

void RecomposeWholeScreen() {
  g_layers.copyToBack = 1;
  ComposeLayers(WholeFrame());
  RefreshRect(0, 0, 0, g_screen.frameWidth, g_screen.frameHeight);
}
