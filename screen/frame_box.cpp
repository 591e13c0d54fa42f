// Framed window boxes drawn from the window skin, and the stack of screen
// areas saved under opened windows.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/clip.h"
#include "screen/draw.h"
#include "screen/screen.h"
#include "screen/text_window.h"

FrameBoxState g_frameBoxes;

namespace {

enum : int {
  kSkinTopLeft = 0,
  kSkinTopRight = 128,
  kSkinBottomLeft = 256,
  kSkinBottomRight = 384,
  kSkinTopEdge = 512,
  kSkinBottomEdge = 576,
  kSkinLeftEdge = 640,
  kSkinRightEdge = 648,
  kSkinFill = 656,
};

// Put one skin pixel. The box is drawn wider than it declares when its width
// is not a multiple of 8, and windows may sit near an edge: every pixel is
// clipped to the frame so none lands outside the back buffer.
void PutSkinPixel(int64_t x, int64_t y, uint8_t index) {
  if (index == 255 || x < 0 || y < 0 || x >= g_screen.frameWidth || y >= g_screen.frameHeight)
    return;
  if (g_screen.trueColor) {
    uint8_t* p =
        ScreenRow(g_screen.backBuffer, static_cast<int>(y), 3) + static_cast<size_t>(x) * 3;
    const ColorEntry& c = g_screen.colorTable[index];
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
  } else {
    ScreenRow(g_screen.backBuffer, static_cast<int>(y), 1)[x] = index;
  }
}

// Draw a w x h block of the skin (rows of w) at (x, y).
void PutSkinBlock(int64_t x, int64_t y, int offset, int w, int h) {
  for (int r = 0; r < h; r++)
    for (int c = 0; c < w; c++)
      PutSkinPixel(x + c, y + r, g_frameBoxes.windowSkin[offset + r * w + c]);
}

// The first and the end index of a run of count items `pitch` pixels apart
// from `start` that can touch [0, limit) with their `size` pixels: a huge
// box from a script then costs only what the frame shows.
void VisibleRun(int64_t start, int64_t pitch, int64_t size, int64_t count, int64_t limit,
                int64_t* first, int64_t* end) {
  *first = start + size > 0 ? 0 : (-(start + size)) / pitch + 1;
  *end = start >= limit ? 0 : std::min(count, (limit - start + pitch - 1) / pitch);
}

// The framed box of a window; worked out in 64 bits, since a window's place
// and size may come from a script.
void DrawFrameBoxAt64(int64_t x, int64_t y, int64_t w, int64_t h) {
  const int64_t left = x - 16, top = y - 8;
  const HeldSpan boxX = HoldSpanFarOff(left, w + 32), boxY = HoldSpanFarOff(top, h + 18);
  FillMaskPlane(255, 100, boxX.position, boxY.position, boxX.length, boxY.length);
  const int64_t edgeTiles = (w - 1) / 8 + 1;
  const int64_t fillRows = (w + 15) / 8 + 1;
  const int64_t fw = g_screen.frameWidth, fh = g_screen.frameHeight;
  int64_t first, end;
  // Top band.
  PutSkinBlock(left, top, kSkinTopLeft, 16, 8);
  VisibleRun(left + 16, 8, 8, edgeTiles, fw, &first, &end);
  for (int64_t t = first; t < end; t++) PutSkinBlock(left + 16 + 8 * t, top, kSkinTopEdge, 8, 8);
  PutSkinBlock(left + 16 + 8 * edgeTiles, top, kSkinTopRight, 16, 8);
  // Middle rows.
  int64_t firstRow, endRow;
  VisibleRun(top + 8, 1, 1, h + 2, fh, &firstRow, &endRow);
  VisibleRun(left + 8, 8, 8, fillRows, fw, &first, &end);
  for (int64_t r = firstRow; r < endRow; r++) {
    int64_t row = top + 8 + r;
    PutSkinBlock(left, row, kSkinLeftEdge, 8, 1);
    for (int64_t t = first; t < end; t++) PutSkinBlock(left + 8 + 8 * t, row, kSkinFill, 8, 1);
    PutSkinBlock(left + 8 + 8 * fillRows, row, kSkinRightEdge, 8, 1);
  }
  // Bottom band.
  int64_t bottom = top + 8 + h + 2;
  PutSkinBlock(left, bottom, kSkinBottomLeft, 16, 8);
  VisibleRun(left + 16, 8, 8, edgeTiles, fw, &first, &end);
  for (int64_t t = first; t < end; t++)
    PutSkinBlock(left + 16 + 8 * t, bottom, kSkinBottomEdge, 8, 8);
  PutSkinBlock(left + 16 + 8 * edgeTiles, bottom, kSkinBottomRight, 16, 8);
  RefreshRect(0, boxX.position, boxY.position, boxX.length, boxY.length);
}

}  // namespace

void DrawFrameBoxAt(int x, int y, int innerWidth, int innerHeight) {
  if (!g_screen.backBuffer) return;
  DrawFrameBoxAt64(x, y, innerWidth, innerHeight);
}

void DrawFrameBox(int window) {
  int x, y, w, h;
  if (!GetTextWindowBox(window, &x, &y, &w, &h)) return;
  DrawFrameBoxAt(x, y, w, h);
  SetTextCursor(x, y);
}

void SaveUnderWindowAt(int x, int y, int innerWidth, int innerHeight) {
  // The stack holds 128 entries; a further push is refused rather than
  // written past the table.
  if (g_frameBoxes.textWindowSaveCount >= kWindowSaveLimit) return;
  WindowSave& save = g_frameBoxes.textWindowSaves[g_frameBoxes.textWindowSaveCount++];
  const HeldSpan boxX = HoldSpanFarOff(int64_t{x} - 16, int64_t{innerWidth} + 32);
  const HeldSpan boxY = HoldSpanFarOff(int64_t{y} - 8, int64_t{innerHeight} + 18);
  save.x = boxX.position;
  save.y = boxY.position;
  save.width = boxX.length;
  save.height = boxY.length;
  save.bpp = ScreenBpp();
  save.pixels = nullptr;
  int x0 = save.x, y0 = save.y, w = save.width, h = save.height, skipX, skipY;
  if (!g_screen.backBuffer || !ClipToFrame(&x0, &y0, &w, &h, &skipX, &skipY)) {
    save.keptX = save.keptY = save.keptWidth = save.keptHeight = 0;
    return;
  }
  save.keptX = x0;
  save.keptY = y0;
  save.keptWidth = w;
  save.keptHeight = h;
  size_t bytes = static_cast<size_t>(w) * h * save.bpp;
  save.pixels = static_cast<uint8_t*>(calloc(bytes + 4, 1));
  if (save.pixels) GetImageRect(save.pixels, g_screen.backBuffer, x0, y0, w, h);
}

void SaveUnderWindow(int window, int mode) {
  int x, y, w, h;
  if (!GetTextWindowBox(window, &x, &y, &w, &h)) return;
  if (mode == 2 && g_frameBoxes.textWindowSaveCount < kWindowSaveLimit) {
    // Mode 2 keeps the size the slot last held, when it held one.
    const WindowSave& old = g_frameBoxes.textWindowSaves[g_frameBoxes.textWindowSaveCount];
    if (old.width > 32 && old.height > 18) {
      w = old.width - 32;
      h = old.height - 18;
    }
  }
  SaveUnderWindowAt(x, y, w, h);
}

bool SaveUnderWindowAs(int number, int record, int mode) {
  int before = g_frameBoxes.textWindowSaveCount;
  SaveUnderWindow(record, mode);
  if (g_frameBoxes.textWindowSaveCount == before) return false;
  g_frameBoxes.textWindowSaves[before].window = number;
  return true;
}

int FindWindowSave(int number) {
  for (int i = g_frameBoxes.textWindowSaveCount - 1; i >= 0; i--)
    if (g_frameBoxes.textWindowSaves[i].window == number) return i;
  return -1;
}

void RaiseWindowSave(int index) {
  int top = g_frameBoxes.textWindowSaveCount - 1;
  if (index < 0 || index >= top) return;
  WindowSave raised = g_frameBoxes.textWindowSaves[index];
  memmove(&g_frameBoxes.textWindowSaves[index], &g_frameBoxes.textWindowSaves[index + 1],
          sizeof(WindowSave) * size_t(top - index));
  g_frameBoxes.textWindowSaves[top] = raised;
}

void RestoreUnderWindow(int) {
  if (g_frameBoxes.textWindowSaveCount <= 0) return;
  WindowSave& save = g_frameBoxes.textWindowSaves[--g_frameBoxes.textWindowSaveCount];
  // A failed save, or one taken in the other colour mode, has nothing that
  // fits: skip the put but still pop the entry.
  if (save.pixels && save.bpp == ScreenBpp())
    PutImageRect(g_screen.backBuffer, save.pixels, save.keptX, save.keptY, save.keptWidth,
                 save.keptHeight);
  free(save.pixels);
  save.pixels = nullptr;
  RefreshRect(0, save.x, save.y, save.width, save.height);
}

void ResetWindowSaves() {
  for (int i = 0; i < g_frameBoxes.textWindowSaveCount; i++)
    free(g_frameBoxes.textWindowSaves[i].pixels);
  memset(g_frameBoxes.textWindowSaves, 0, sizeof(g_frameBoxes.textWindowSaves));
  g_frameBoxes.textWindowSaveCount = 0;
  memset(g_frameBoxes.windowSkin, 255, sizeof(g_frameBoxes.windowSkin));
}
