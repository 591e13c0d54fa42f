/*
 * Tones 24-bit pixels: each colour byte is looked up in the 256-byte row of the tone table that
 * the tone map's byte under that pixel selects. SetToneTable and LoadToneMap fill g_tone and take
 * over and free the buffers they are given. ApplyToneRect tones a clipped rectangle of the back or
 * saved buffer, and ApplyToneToAnimSlots tones animation frames at the spot where each is drawn.
 * Both do nothing until a table and a map of exactly the current frame size are present, so after
 * the frame size changes toning stays off until a matching map is loaded.
 */
#include "screen/tone.h"

#include <cstdlib>
#include <cstring>

#include "core/game.h"
#include "image/packed.h"
#include "platform/platform.h"
#include "screen/anim.h"
#include "screen/clip64.h"
#include "screen/current_picture.h"
#include "screen/screen.h"

ToneState g_tone;

namespace {

// The map and table to tone with: both present, the map of this frame.
bool ToneReady() {
  return g_tone.table && g_tone.map && g_tone.mapWidth == g_screen.frameWidth &&
         g_tone.mapHeight == g_screen.frameHeight;
}

// The map is stored bottom-up like the frame buffers, so screen row y is stored row frameHeight -
// 1 - y. On a 480-row frame, screen row 0 is stored row 479.
const uint8_t* MapRow(int y) {
  return g_tone.map + size_t(g_screen.frameHeight - 1 - y) * size_t(g_screen.frameWidth);
}

inline void TonePixel(uint8_t* p, int m) {
  // Each map value selects one 256-byte table row. Map byte 3 selects bytes 768..1023, and a
  // colour byte of 200 there becomes table[968]. The index stays below 65,536, which is the size
  // SetToneTable requires.
  const uint8_t* row = g_tone.table + size_t(m) * 256;
  p[0] = row[p[0]];
  p[1] = row[p[1]];
  p[2] = row[p[2]];
}

void ToneFrame(AnimFrame* f, int64_t x, int64_t y) {
  VisibleRect v;
  // Only the part on the screen has a map byte under it.
  if (!f || f->kind != kAnimFrame24 ||
      !ClipRect64(x, y, f->width, f->height, 0, 0, g_screen.frameWidth, g_screen.frameHeight, &v))
    return;
  for (int r = 0; r < v.h; r++) {
    // Frame pixels are bottom-up too. skipX and skipY are the columns and rows clipped off the
    // frame's left and top.
    uint8_t* p = f->pixels + (size_t(f->height - 1 - (v.skipY + r)) * f->width + v.skipX) * 3;
    const uint8_t* m = MapRow(v.y + r) + v.x;
    // Pure magenta (255, 0, 255) pixels are left as they are, so the frame's key colour survives
    // toning.
    for (int c = 0; c < v.w; c++, p += 3)
      if (!(p[0] == 255 && p[1] == 0 && p[2] == 255)) TonePixel(p, m[c]);
  }
}

void ToneSlot(int slot) {
  if (slot < 0 || slot >= kAnimSlotCount) return;
  const AnimSlot& s = g_anim.slots[slot];
  for (int i = 0; i < s.frameCount; i++) {
    if (!s.frames[i]) continue;
    int64_t x, y;
    // With offsets 0, 0 the result is the frame's own screen position, which is where its map
    // bytes come from.
    AnimFramePosition(s, *s.frames[i], 0, 0, &x, &y);
    ToneFrame(s.frames[i], x, y);
  }
}

}  // namespace

int SetToneTable(uint8_t* data, uint32_t length) {
  // Every map byte and colour byte pair is looked up: a shorter table would
  // be read past its end.
  if (!data || length < kToneTableSize) {
    DebugTrace("tone table refused: %u bytes", length);
    free(data);
    return 0;
  }
  // The old table is freed only after the new one has passed the size check.
  free(g_tone.table);
  g_tone.table = data;
  return 1;
}

void FreeToneTable() {
  free(g_tone.table);
  g_tone.table = nullptr;
}

void LoadToneMap(uint8_t* data, uint32_t length) {
  // Unpacking goes into the current picture, so its buffers are freed before and after, and
  // whatever picture was current is lost.
  FreePictureBuffers();
  int type = data ? UnpackImage(0, data, length) : 0;
  free(data);
  const int32_t w = g_picture.pictureWidth, h = g_picture.pictureHeight;
  bool fits = PictureIsIndexed(type) && g_picture.picturePixels && w == g_screen.frameWidth &&
              h == g_screen.frameHeight && w > 0 && h > 0;
  if (fits) {
    // The map is made at the frame's size by the first map that fits it.
    size_t bytes = size_t(w) * size_t(h);
    // A map of the same size is reused. Otherwise the old one is freed, which zeroes its size, and
    // a new one is allocated. If that allocation fails the map stays null and toning stays off.
    if (!g_tone.map || g_tone.mapWidth != w || g_tone.mapHeight != h) {
      FreeToneMap();
      g_tone.map = static_cast<uint8_t*>(malloc(bytes));
    }
    if (g_tone.map) {
      memcpy(g_tone.map, g_picture.picturePixels, bytes);
      g_tone.mapWidth = w;
      g_tone.mapHeight = h;
    }
  } else if (type) {
    // Type 0 means that no data came or nothing was unpacked, and it is ignored without a trace.
    DebugTrace("tone map ignored: kind %d, %d x %d", type, w, h);
  }
  FreePictureBuffers();
}

void FreeToneMap() {
  free(g_tone.map);
  g_tone.map = nullptr;
  g_tone.mapWidth = g_tone.mapHeight = 0;
}

void ApplyToneRect(int target, int x, int y, int w, int h) {
  // Toning only exists on the 24-bit screen, because in 8-bit mode the pixels are palette indices.
  if (target == kToneTargetNone || !g_screen.trueColor || !ToneReady()) return;
  uint8_t* buffer = target == kToneTargetBack ? g_screen.backBuffer : g_screen.savedBuffer;
  VisibleRect v;
  if (!buffer || !ClipRect64(x, y, w, h, 0, 0, g_screen.frameWidth, g_screen.frameHeight, &v))
    return;
  for (int r = 0; r < v.h; r++) {
    uint8_t* p = ScreenRow(buffer, v.y + r, 3) + size_t(v.x) * 3;
    const uint8_t* m = MapRow(v.y + r) + v.x;
    for (int c = 0; c < v.w; c++, p += 3) TonePixel(p, m[c]);
  }
}

void ApplyToneToAnimSlots(int slot) {
  if (!ToneReady()) return;
  if (slot != -1) {
    ToneSlot(slot);
    return;
  }
  for (int i = 0; i < g_anim.activeCount; i++) ToneSlot(g_anim.activeList[i]);
}

void PresentWholeScreen() { PresentRect(0, 0, g_game.screenWidth, g_game.screenHeight, 0, 0); }

void ResetToneState() {
  FreeToneTable();
  FreeToneMap();
  g_tone = ToneState{};
}
