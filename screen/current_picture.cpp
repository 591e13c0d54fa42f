// The current picture: the show-picture side of the packed picture format
// and of BMP files, which unpack into plain buffers the screen draws from,
// with message boxes for the user and the screen palette set as they go.
#include "screen/current_picture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/bytes.h"
#include "data/pack.h"
#include "image/bmp.h"
#include "image/packed.h"
#include "image/packed_stream.h"
#include "platform/platform.h"
#include "screen/palette.h"
#include "screen/screen.h"

CurrentPicture g_picture;

void ResetPicture() {
  free(g_picture.picturePixels);
  free(g_picture.picturePalette);
  g_picture = CurrentPicture{};
}

void FreePictureBuffers() {
  free(g_picture.picturePixels);
  free(g_picture.picturePalette);
  g_picture.picturePixels = nullptr;
  g_picture.picturePalette = nullptr;
}

void UnpackRle8() {
  UnpackStream(&g_picture.pictureUnpackState, g_picture.pictureUnpackState.inEnd, 1, kBlockRow4);
}
void UnpackRle24() {
  UnpackStream(&g_picture.pictureUnpackState, g_picture.pictureUnpackState.inEnd, 3, 0);
}
void UnpackRle32() {
  UnpackStream(&g_picture.pictureUnpackState, g_picture.pictureUnpackState.inEnd, 4, 0);
}

namespace {

const char kCaption[] = "Miravel";

void ShowPictureError(const char* text) {
  PlatformMessageBox(kCaption, text, BoxOk | BoxIconError);
}

// One buffer of width x (height + 1) units, zeroed: the spare row is the
// slack the drawing routines may read after the last pixel.
uint8_t* AllocPictureBuffer(const PackedImageHeader& h, size_t bytesPerPixel) {
  size_t n = size_t(h.width) * (size_t(h.height) + 1) * bytesPerPixel;
  return static_cast<uint8_t*>(calloc(n ? n : 1, 1));
}

// Allocation failed: the buffers of this picture are freed and the globals
// say "no picture", rather than keeping the old size beside a new buffer.
int FailOutOfMemory(uint8_t* partial) {
  free(partial);
  g_picture.picturePixels = nullptr;
  g_picture.picturePalette = nullptr;
  g_picture.pictureWidth = g_picture.pictureHeight = 0;
  g_picture.pictureX = g_picture.pictureY = 0;
  ShowPictureError("Error: Not enough memory for file buffer.");
  return 0;
}

void UnpackShowStream(uint8_t* out, const PackedImageHeader& h, int bpp, const uint8_t* base,
                      size_t start, size_t end) {
  BeginUnpack(&g_picture.pictureUnpackState, base, start, end, out, h.width, h.height);
  if (bpp == 1)
    UnpackRle8();
  else if (bpp == 3)
    UnpackRle24();
  else
    UnpackRle32();
}

// The end of a stream that starts at offset and claims length bytes: the
// lengths come from the entry and are cut to what the entry holds.
size_t StreamEnd(size_t size, size_t offset, uint64_t length) {
  if (offset >= size) return 0;
  return size_t(std::min<uint64_t>(length, size - offset));
}

// The alpha stream after a first stream of packedLength bytes at 16: its
// u32 length, cut to the entry; none when the length word is missing.
void AlphaStream(const uint8_t* data, size_t size, const PackedImageHeader& h, const uint8_t** base,
                 size_t* end) {
  const uint64_t at = uint64_t(kPackedHeaderSize) + h.packedLength;
  *base = data;
  *end = 0;
  if (at + 4 > size) return;
  *base = data + at + 4;
  *end = StreamEnd(size, size_t(at) + 4, LoadLe32(data + at));
}

void SetPictureGlobals(const PackedImageHeader& h) {
  g_picture.pictureX = h.x;
  g_picture.pictureY = h.y;
  g_picture.pictureWidth = h.width;
  g_picture.pictureHeight = h.height;
}

// The palette of a CB or CC picture goes to the screen: 256 entries of red,
// green, blue and the flag byte 1, the first count from the file. The count
// is a 16-bit file value: the screen's table holds 256 entries, so no more
// are handed over, and colours the entry does not hold stay zero.
void HandOverPalette(const uint8_t* data, size_t size, const PackedImageHeader& h, int startIndex) {
  uint8_t entries[1024];
  for (int i = 0; i < 256; i++) {
    entries[i * 4 + 0] = entries[i * 4 + 1] = entries[i * 4 + 2] = 0;
    entries[i * 4 + 3] = 1;
  }
  const size_t count = std::min<size_t>(h.paletteCount, 256);
  const size_t present = std::min(count, (size - kPackedHeaderSize) / 3);
  const uint8_t* p = data + kPackedHeaderSize;
  for (size_t i = 0; i < present; i++) memcpy(entries + i * 4, p + i * 3, 3);
  SetPaletteRemap(entries, g_screen.trueColor == 1 ? 0 : startIndex, int(count));
}

// One picture: the main stream at bpp bytes per pixel (after the palette of
// an indexed picture, bpp 1) and, withAlpha, the alpha stream.
int UnpackShowPicture(const uint8_t* data, size_t size, int startIndex, int bpp, bool withAlpha) {
  PackedImageHeader h;
  ReadPackedHeader(data, size, &h);
  uint8_t* pixels = AllocPictureBuffer(h, size_t(bpp));
  if (!pixels) return FailOutOfMemory(nullptr);
  uint8_t* alpha = nullptr;
  if (withAlpha) {
    alpha = AllocPictureBuffer(h, 1);
    if (!alpha) return FailOutOfMemory(pixels);
  }
  g_picture.picturePixels = pixels;
  if (withAlpha) g_picture.picturePalette = alpha;
  const bool indexed = bpp == 1;
  // The index stream starts after every palette entry the file claims.
  const size_t start = indexed ? 3 * size_t(h.paletteCount) : 0;
  UnpackShowStream(pixels, h, bpp, data + kPackedHeaderSize, start,
                   StreamEnd(size, kPackedHeaderSize, h.packedLength));
  if (withAlpha) {
    const uint8_t* base;
    size_t end;
    AlphaStream(data, size, h, &base, &end);
    UnpackShowStream(alpha, h, 1, base, 0, end);
  }
  // The palette's remap reads the current picture, so its size is set first.
  SetPictureGlobals(h);
  if (indexed) HandOverPalette(data, size, h, startIndex);
  return 1;
}

}  // namespace

int UnpackImage(int startIndex, const uint8_t* data, size_t size) {
  if (size == 0 || !data) return 0;
  g_picture.pictureUnpackState.inEnd = size;
  const int type = ImageTagType(data, size);
  int ok = 0;
  switch (type) {
    case PictureCB:
      ok = UnpackShowPicture(data, size, startIndex, 1, false);
      break;
    case PictureCF:
      ok = UnpackShowPicture(data, size, startIndex, 3, false);
      break;
    case PictureCT:
      ok = UnpackShowPicture(data, size, startIndex, 3, true);
      break;
    case PictureCC:
      ok = UnpackShowPicture(data, size, startIndex, 1, true);
      break;
    case PictureCX:
      ok = UnpackShowPicture(data, size, startIndex, 4, false);
      break;
    default:
      ShowPictureError("Error: Unsupported type.");
      return 0;
  }
  return ok ? type : 0;
}

int LoadPictureFromBmp(const uint8_t* data, size_t size) {
  g_picture.picturePixels = nullptr;
  g_picture.picturePalette = nullptr;
  g_picture.pictureX = g_picture.pictureY = 0;
  g_picture.pictureWidth = g_picture.pictureHeight = 0;
  // The file image is checked before it is trusted: its bit count must be
  // the one of the screen mode and every row must lie inside the data.
  // The colour table follows the information header, whatever its size.
  const bool trueColor = g_screen.trueColor == 1;
  BmpLayout layout;
  if (!ReadBmpLayout(data, size, &layout)) return 0;
  const uint32_t pixelOffset = layout.pixelOffset;
  const int32_t width = layout.width;
  const int32_t height = layout.height;
  const uint16_t bitCount = layout.bitCount;
  if (bitCount != (trueColor ? 24 : 8) || !BmpRowsFit(pixelOffset, width, height, bitCount, size))
    return 0;
  if (!trueColor && size - layout.colorTableOffset < 1024) return 0;
  const size_t bpp = bitCount / 8;
  const size_t line = size_t(width) * bpp;
  const size_t rowBytes = size_t(BmpRowBytes(bitCount, width));
  uint8_t* pixels = static_cast<uint8_t*>(malloc(line * size_t(height) + 4));
  if (!pixels) {
    ShowMemoryError();
    return 0;
  }
  if (!trueColor && g_palettes.palette) {
    // The screen palette takes red, green, blue from each colour-table entry;
    // its flag bytes stay as they are.
    const uint8_t* table = data + layout.colorTableOffset;
    for (int i = 0; i < 256; i++) {
      g_palettes.palette[i].red = table[i * 4 + 2];
      g_palettes.palette[i].green = table[i * 4 + 1];
      g_palettes.palette[i].blue = table[i * 4 + 0];
    }
  }
  // Rows stay bottom-up, as the screen reads the current picture, but lose
  // their padding: the current picture's rows are packed.
  for (int32_t i = 0; line && i < height; i++)
    memcpy(pixels + size_t(i) * line, data + pixelOffset + size_t(i) * rowBytes, line);
  g_picture.picturePixels = pixels;
  g_picture.pictureWidth = width;
  g_picture.pictureHeight = height;
  return 1;
}
