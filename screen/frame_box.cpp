// Framed window boxes drawn from the window skin, and the stack of screen
// areas saved under opened windows.
#include <cstdlib>
#include <cstring>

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
void PutSkinPixel(int x, int y, uint8_t index) {
  if (index == 255 || x < 0 || y < 0 || x >= g_screen.frameWidth || y >= g_screen.frameHeight)
    return;
  if (g_screen.trueColor) {
    uint8_t* p = ScreenRow(g_screen.backBuffer, y, 3) + static_cast<size_t>(x) * 3;
    const ColorEntry& c = g_screen.colorTable[index];
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
  } else {
    ScreenRow(g_screen.backBuffer, y, 1)[x] = index;
  }
}

// Draw a w x h block of the skin (rows of w) at (x, y).
void PutSkinBlock(int x, int y, int offset, int w, int h) {
  for (int r = 0; r < h; r++)
    for (int c = 0; c < w; c++)
      PutSkinPixel(x + c, y + r, g_frameBoxes.windowSkin[offset + r * w + c]);
}

}  // namespace

void DrawFrameBoxAt(int x, int y, int innerWidth, int innerHeight) {
  if (!g_screen.backBuffer) return;
  int left = x - 16, top = y - 8, w = innerWidth, h = innerHeight;
  FillMaskPlane(255, 100, left, top, w + 32, h + 18);
  int edgeTiles = (w - 1) / 8 + 1;
  int fillRows = (w + 15) / 8 + 1;
  // Top band.
  PutSkinBlock(left, top, kSkinTopLeft, 16, 8);
  for (int t = 0; t < edgeTiles; t++) PutSkinBlock(left + 16 + 8 * t, top, kSkinTopEdge, 8, 8);
  PutSkinBlock(left + 16 + 8 * edgeTiles, top, kSkinTopRight, 16, 8);
  // Middle rows.
  for (int r = 0; r < h + 2; r++) {
    int row = top + 8 + r;
    PutSkinBlock(left, row, kSkinLeftEdge, 8, 1);
    for (int t = 0; t < fillRows; t++) PutSkinBlock(left + 8 + 8 * t, row, kSkinFill, 8, 1);
    PutSkinBlock(left + 8 + 8 * fillRows, row, kSkinRightEdge, 8, 1);
  }
  // Bottom band.
  int bottom = top + 8 + h + 2;
  PutSkinBlock(left, bottom, kSkinBottomLeft, 16, 8);
  for (int t = 0; t < edgeTiles; t++)
    PutSkinBlock(left + 16 + 8 * t, bottom, kSkinBottomEdge, 8, 8);
  PutSkinBlock(left + 16 + 8 * edgeTiles, bottom, kSkinBottomRight, 16, 8);
  RefreshRect(0, left, top, w + 32, h + 18);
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
  save.x = x - 16;
  save.y = y - 8;
  save.width = innerWidth + 32;
  save.height = innerHeight + 18;
  save.bpp = ScreenBpp();
  save.pixels = nullptr;
  if (save.width <= 0 || save.height <= 0 || !g_screen.backBuffer) return;
  size_t bytes = static_cast<size_t>(save.width) * save.height * save.bpp;
  save.pixels = static_cast<uint8_t*>(calloc(bytes + 4, 1));
  if (save.pixels)
    GetImageRect(save.pixels, g_screen.backBuffer, save.x, save.y, save.width, save.height);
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

void RestoreUnderWindow(int) {
  if (g_frameBoxes.textWindowSaveCount <= 0) return;
  WindowSave& save = g_frameBoxes.textWindowSaves[--g_frameBoxes.textWindowSaveCount];
  // A failed save, or one taken in the other colour mode, has nothing that
  // fits: skip the put but still pop the entry.
  if (save.pixels && save.bpp == ScreenBpp())
    PutImageRect(g_screen.backBuffer, save.pixels, save.x, save.y, save.width, save.height);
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
