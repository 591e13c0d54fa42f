#include "screen/text_canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/game.h"
#include "image/blit.h"
#include "image/fill.h"
#include "image/view.h"
#include "platform/platform.h"
#include "screen/flyers.h"
#include "screen/glyph.h"
#include "screen/kanji.h"
#include "screen/layers.h"
#include "screen/screen.h"
#include "screen/text_input.h"
#include "screen/text_window.h"

TextCanvasState g_textCanvas;
LayerModeState g_layerMode;

namespace {

const uint32_t kOpaque = 0xFF000000u;

bool CanvasOn() { return g_textCanvas.on && g_textCanvas.canvas; }

uint8_t* CanvasRow(int row) {
  const Surface* c = g_textCanvas.canvas;
  return c->pixels + size_t(row) * size_t(c->width) * 4;
}

// The canvas as its rows lie on screen: memory row 0 at the bottom.
BlitSource CanvasSource() {
  const Surface* c = g_textCanvas.canvas;
  return BlitSource{BottomUpView(c->pixels, c->width, c->height, Bgra32), nullptr, 255};
}

}  // namespace

void BeginTextCanvas() {
  if (g_textCanvas.exists) return;
  InitTextRenderer();
  int w = g_game.screenWidth, h = g_game.screenHeight;
  Surface* canvas = w > 0 && h > 0 ? CreateSurface(Bgra32, w, h) : nullptr;
  if (!canvas) {
    DebugTrace("text canvas of %d x %d not made", w, h);
    // Nothing exists yet for EndTextCanvas to end but the renderer.
    ShutdownTextRenderer();
    return;
  }
  memset(canvas->pixels, 0, size_t(w) * size_t(h) * 4);
  g_textCanvas.canvas = canvas;
  g_textCanvas.exists = g_textCanvas.on = 1;
  g_textRender.bottomUp = 1;
}

void EndTextCanvas() {
  if (!g_textCanvas.exists) return;
  g_textCanvas.exists = g_textCanvas.on = 0;
  FreeSurface(g_textCanvas.snapshot);
  FreeSurface(g_textCanvas.canvas);
  g_textCanvas.snapshot = g_textCanvas.canvas = nullptr;
  ShutdownTextRenderer();
}

void DrawCanvasChar(uint16_t code, int x, int y) {
  if (!CanvasOn()) return;
  const TextRenderState& s = g_textRender;
  int cw = s.cellWidth, ch = s.cellHeight;
  int64_t gx = int64_t(x) + cw / 2, gy = int64_t(y) - ch / 2;
  if (gx < INT32_MIN || gx > INT32_MAX || gy < INT32_MIN || gy > INT32_MAX) return;
  DrawGlyph(g_textCanvas.canvas, int(gx), int(gy), code);
  // The cell's rows in the canvas, as rows of the frame (the canvas lies on
  // the frame's bottom rows), widened by what the outline and the shadow
  // reach beyond the cell.
  int64_t left = gx - cw / 2, firstRow = gy - ch / 2;
  int64_t top = int64_t(g_screen.frameHeight) - firstRow - ch;
  int64_t reach = s.outlineWidth ? s.outlineWidth + 1 : 0;
  if (s.shadowOn) reach = std::max<int64_t>(reach, (cw - 1) / 16 + 1);
  int64_t rx = std::max<int64_t>(left - reach, INT32_MIN / 2);
  int64_t ry = std::max<int64_t>(top - reach, INT32_MIN / 2);
  if (rx > g_screen.frameWidth || ry > g_screen.frameHeight) return;
  RefreshRect(0, int(rx), int(ry), int(cw + 2 * reach), int(ch + 2 * reach));
}

void ComposeTextCanvas() {
  if (!CanvasOn() || !g_screen.backBuffer || !g_screen.trueColor) return;
  const Surface* c = g_textCanvas.canvas;
  int fw = g_screen.frameWidth, fh = g_screen.frameHeight;
  PixelView back = BottomUpView(g_screen.backBuffer, fw, fh, Bgr24);
  // Centred on a screen-sized picture of the back buffer: the canvas's
  // bottom row on the frame's, its left column on the frame's left.
  BlitViews(back, CanvasSource(), c->width / 2, fh - c->height + c->height / 2, 0);
}

void FillCanvasRect(uint32_t argb, int x, int y, int width, int height) {
  if (!CanvasOn()) return;
  FillSurfaceRect(g_textCanvas.canvas, x, y, width, height, argb);
}

void ScrollTextCanvas(int x, int y, int width, int height, int linePitch) {
  if (!CanvasOn() || linePitch <= 0 || height <= 0) return;
  const Surface* c = g_textCanvas.canvas;
  // The area is memory rows y - height + 1 .. y, columns x .. x + width - 1,
  // clipped to the canvas. Each row takes the row linePitch below it in
  // memory (one line lower on screen); the rows whose source lies below the
  // area are the vacated ones and are cleared, over the area's own width.
  int64_t bottom = int64_t(y) - height + 1;
  int64_t x0 = std::clamp<int64_t>(x, 0, c->width);
  int64_t x1 = std::clamp<int64_t>(int64_t(x) + width, 0, c->width);
  int64_t rowTop = std::min<int64_t>(y, c->height - 1);
  int64_t rowBottom = std::max<int64_t>(bottom, 0);
  if (x0 >= x1) return;
  size_t offset = size_t(x0) * 4, bytes = size_t(x1 - x0) * 4;
  for (int64_t row = rowTop; row >= rowBottom; row--) {
    int64_t src = row - linePitch;
    uint8_t* dst = CanvasRow(int(row)) + offset;
    if (src >= bottom && src >= 0)
      memcpy(dst, CanvasRow(int(src)) + offset, bytes);
    else
      memset(dst, 0, bytes);
  }
}

void SetCanvasFont(const char* faceSjis, int width, int height, int spacingA, int spacingB) {
  if (!CanvasOn()) return;
  TextRenderState& s = g_textRender;
  bool keepSpacing = width == -1;
  if (keepSpacing) width = height = s.cellWidth;
  SelectTextFont(faceSjis, width, height);
  if (keepSpacing) return;
  s.spacingA = spacingA;
  s.spacingB = spacingB;
}

void SetCanvasTextStyle(int backgroundOn, int shadowOn, int outlineWidth, uint32_t textColor,
                        uint32_t backgroundColor, uint32_t outlineColor, uint32_t shadowColor) {
  if (!CanvasOn()) return;
  TextRenderState& s = g_textRender;
  s.backgroundOn = backgroundOn;
  s.shadowOn = shadowOn;
  if (outlineWidth != s.outlineWidth) AllocateOutlineBuffer(outlineWidth);
  SetGlyphColor(kGlyphText, textColor | kOpaque);
  SetGlyphColor(kGlyphBackground, backgroundColor | kOpaque);
  SetGlyphColor(kGlyphOutline, outlineColor | kOpaque);
  SetGlyphColor(kGlyphShadow, shadowColor | kOpaque);
}

void SetTextCanvasInUse(int on) {
  if (g_textCanvas.exists) g_textCanvas.on = on != 0;
}

void SaveTextCanvas() {
  if (!CanvasOn()) return;
  if (g_textCanvas.snapshot)
    ConvertBlit(g_textCanvas.snapshot, g_textCanvas.canvas, g_textCanvas.canvas->width / 2,
                g_textCanvas.canvas->height / 2);
  else
    g_textCanvas.snapshot = CloneSurface(g_textCanvas.canvas);
}

void RestoreTextCanvas(int keep) {
  if (!CanvasOn() || !g_textCanvas.snapshot) return;
  ConvertBlit(g_textCanvas.canvas, g_textCanvas.snapshot, g_textCanvas.snapshot->width / 2,
              g_textCanvas.snapshot->height / 2);
  if (keep) return;
  FreeSurface(g_textCanvas.snapshot);
  g_textCanvas.snapshot = nullptr;
}

void BeginLayerMode() {
  LayerModeState& l = g_layerMode;
  if (!l.setUp) {
    // Composition draws into the presented buffer, seen as a picture of the
    // frame's size whenever it is drawn, so no view of it outlives a resize.
    l.viewX = l.viewY = 0;
    l.textRectX = l.textRectY = 0;
    l.textRectWidth = g_game.screenWidth;
    l.textRectHeight = g_game.screenHeight;
    FreeAllLayers();
    l.setUp = 1;
  }
  l.layerModeOn = 1;
}

void EndLayerMode() {
  LayerModeState& l = g_layerMode;
  if (l.setUp) {
    // The frame's size, which the buffers have, not the game's: a resized
    // frame would otherwise be read or written past its end.
    if (g_screen.backBuffer && g_screen.displayBuffer &&
        g_screen.backBuffer != g_screen.displayBuffer)
      memcpy(g_screen.backBuffer, g_screen.displayBuffer,
             size_t(g_screen.frameWidth) * size_t(g_screen.frameHeight) * 3);
    FreeAllLayers();
  }
  EndTextCanvas();
  Shutdown3DScene();
  l.layerDisplayOn = l.layerModeOn = l.setUp = 0;
}

void SetLayerDisplay(int on) {
  if (!g_layerMode.setUp) return;
  g_layerMode.layerDisplayOn = on;
  if (on) PresentLayers(1);
}

void ResetTextLayerRecords() {
  EndTextCanvas();
  g_textCanvas = TextCanvasState{};
  g_layerMode = LayerModeState{};
  ResetTextRenderer();
  ResetTextWindows();
  ResetKanjiState();
  ResetTextInput();
}
