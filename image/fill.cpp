/*
 * Solid fills in two layers. The span routines write a run of one pixel value with the widest
 * stores the pixel size allows. FillRectWith runs a span routine over each row of a rectangle. The
 * two tables map a SurfaceType to those routines, and FillSurfaceRect checks the type, clips the
 * rectangle to the Surface and dispatches through the rectangle table. Stores go through memcpy,
 * so the pixel pointers need no particular alignment.
 */
#include "image/fill.h"

#include <cstring>

namespace {

void Store16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }
void Store32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
void Store64(uint8_t* p, uint64_t v) { memcpy(p, &v, 8); }

// The cell for a type with no fill routine: draws nothing.
void FillSpanUnsupported(uint8_t*, int32_t, uint32_t) {}
void FillRectUnsupported(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t) {}

}  // namespace

void FillSpan8(uint8_t* pixels, int32_t count, uint32_t value) {
  if (count <= 0) return;
  // Multiplying by 0x01010101 repeats the low byte in all four bytes, so value 0x3C gives
  // 0x3C3C3C3C and each store writes four pixels. The tail loop writes the last 0-3 pixels one at
  // a time.
  uint32_t word = (value & 0xFF) * 0x01010101u;
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) Store32(pixels + i, word);
  for (; i < count; i++) pixels[i] = uint8_t(value);
}

void FillSpan16(uint8_t* pixels, int32_t count, uint32_t value) {
  if (count <= 0) return;
  // Both halves of the word hold the same 16 bits, so value 0x7C00 gives 0x7C007C00, and each
  // 32-bit store writes the same bytes whatever the machine's byte order.
  uint32_t word = (value & 0xFFFF) | (value << 16);
  int32_t i = 0;
  for (; i + 2 <= count; i += 2) Store32(pixels + i * 2, word);
  // An odd count leaves one last pixel for a single 16-bit store.
  if (i < count) Store16(pixels + i * 2, uint16_t(value));
}

void FillSpan24(uint8_t* pixels, int32_t count, uint32_t value) {
  if (count <= 0) return;
  // Eight pixels are 24 bytes: three 64-bit words of the repeating blue-green-red pattern.
  uint8_t pattern[24];
  for (int32_t k = 0; k < 8; k++) {
    pattern[k * 3] = uint8_t(value);
    pattern[k * 3 + 1] = uint8_t(value >> 8);
    pattern[k * 3 + 2] = uint8_t(value >> 16);
  }
  uint64_t w0, w1, w2;
  memcpy(&w0, pattern, 8);
  memcpy(&w1, pattern + 8, 8);
  memcpy(&w2, pattern + 16, 8);
  uint8_t* p = pixels;
  int32_t i = 0;
  // 24 bytes are exactly eight pixels, so every group starts on blue again. The three words always
  // land at offsets 0, 8 and 16 of the group.
  for (; i + 8 <= count; i += 8, p += 24) {
    Store64(p, w0);
    Store64(p + 8, w1);
    Store64(p + 16, w2);
  }
  // The remaining 0-7 pixels take the low 16 bits in one store and bits 16-23 as the third byte.
  // Bits 24-31 of the value are never written.
  for (; i < count; i++, p += 3) {
    Store16(p, uint16_t(value));
    p[2] = uint8_t(value >> 16);
  }
}

void FillSpan32(uint8_t* pixels, int32_t count, uint32_t value) {
  // A count of 0 or less fails the loop test at once, so no separate check is needed.
  for (int32_t i = 0; i < count; i++) Store32(pixels + size_t(i) * 4, value);
}

namespace {

template <int32_t Bytes, void (*Span)(uint8_t*, int32_t, uint32_t)>
void FillRectWith(uint8_t* pixels, int32_t left, int32_t top, int32_t right, int32_t bottom,
                  int32_t rowLength, uint32_t value) {
  // An empty or inverted rectangle returns before any row is touched.
  if (right <= left || bottom <= top) return;
  // Row y starts (y x rowLength + left) x Bytes bytes into the buffer, computed in ptrdiff_t. For
  // y 2, rowLength 640, left 10 and Bytes 3 that is (1280 + 10) x 3 = 3870.
  for (int32_t y = top; y < bottom; y++)
    Span(pixels + (ptrdiff_t(y) * rowLength + left) * Bytes, right - left, value);
}

}  // namespace

void FillRect8(uint8_t* pixels, int32_t left, int32_t top, int32_t right, int32_t bottom,
               int32_t rowLength, uint32_t value) {
  FillRectWith<1, FillSpan8>(pixels, left, top, right, bottom, rowLength, value);
}
void FillRect16(uint8_t* pixels, int32_t left, int32_t top, int32_t right, int32_t bottom,
                int32_t rowLength, uint32_t value) {
  FillRectWith<2, FillSpan16>(pixels, left, top, right, bottom, rowLength, value);
}
void FillRect24(uint8_t* pixels, int32_t left, int32_t top, int32_t right, int32_t bottom,
                int32_t rowLength, uint32_t value) {
  FillRectWith<3, FillSpan24>(pixels, left, top, right, bottom, rowLength, value);
}
void FillRect32(uint8_t* pixels, int32_t left, int32_t top, int32_t right, int32_t bottom,
                int32_t rowLength, uint32_t value) {
  FillRectWith<4, FillSpan32>(pixels, left, top, right, bottom, rowLength, value);
}

// The index is the SurfaceType, which is also the pixel size in bytes.
const SpanFillRoutine g_spanFillTable[5] = {
    FillSpanUnsupported,  // 0: no such type
    FillSpan8,            // Indexed8
    FillSpan16,           // Rgb555
    FillSpan24,           // Bgr24
    FillSpan32,           // Bgra32
};

const RectFillRoutine g_rectFillTable[5] = {
    FillRectUnsupported,  // 0: no such type
    FillRect8,            // Indexed8
    FillRect16,           // Rgb555
    FillRect24,           // Bgr24
    FillRect32,           // Bgra32
};

int32_t FillSurfaceRect(Surface* surface, int32_t x, int32_t y, int32_t width, int32_t height,
                        uint32_t value) {
  // The type word indexes the table; a container or a damaged record has no fill routine.
  if (!surface || surface->type < 1 || surface->type > 4) {
    g_imageError = 2;
    return 2;
  }
  // For x = -5 and width 20 on a 100-wide Surface, left becomes 0 and columns 0-19 are filled.
  int32_t left = x > 0 ? x : 0;
  int32_t top = y > 0 ? y : 0;
  // Widened so a huge width or height cannot wrap past the edge.
  int64_t right = int64_t(left) + width;
  int64_t bottom = int64_t(top) + height;
  // A left at or past the edge gives right = width <= left, and a negative width gives right <
  // left; FillRectWith fills nothing in either case.
  if (right >= surface->width) right = surface->width;
  if (bottom >= surface->height) bottom = surface->height;
  // After clipping, both ends lie between INT32_MIN and the Surface's size, so narrowing back to
  // int32 is exact.
  g_rectFillTable[surface->type](surface->pixels, left, top, int32_t(right), int32_t(bottom),
                                 surface->width, value);
  return 0;
}
