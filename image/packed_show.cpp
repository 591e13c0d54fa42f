// The show-picture side of the packed picture format: pictures into the
// current picture's plain buffers, with message boxes for the user.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/bytes.h"
#include "image/packed.h"
#include "image/packed_stream.h"
#include "platform/platform.h"

uint8_t* g_picturePixels = nullptr;
uint8_t* g_picturePalette = nullptr;
int32_t g_pictureWidth = 0, g_pictureHeight = 0;
int32_t g_pictureX = 0, g_pictureY = 0;

PaletteRemapRecordNotBuilt g_paletteRemapNotBuilt;
int g_trueColorNotBuilt = 1;

void SetPaletteRemapNotBuilt(const uint8_t* colours, int first, int count) {
  g_paletteRemapNotBuilt.calls++;
  g_paletteRemapNotBuilt.first = first;
  g_paletteRemapNotBuilt.count = count;
  memcpy(g_paletteRemapNotBuilt.colours, colours, 1024);
}

int TrueColorNotBuilt() { return g_trueColorNotBuilt; }

void ResetPicture() {
  free(g_picturePixels);
  free(g_picturePalette);
  g_picturePixels = nullptr;
  g_picturePalette = nullptr;
  g_pictureWidth = g_pictureHeight = 0;
  g_pictureX = g_pictureY = 0;
  memset(&g_pictureUnpackState, 0, sizeof g_pictureUnpackState);
  memset(&g_paletteRemapNotBuilt, 0, sizeof g_paletteRemapNotBuilt);
  g_trueColorNotBuilt = 1;
}

void UnpackRle8() {
  UnpackStream(&g_pictureUnpackState, g_pictureUnpackState.inEnd, 1, kBlockRow4);
}
void UnpackRle24() { UnpackStream(&g_pictureUnpackState, g_pictureUnpackState.inEnd, 3, 0); }
void UnpackRle32() { UnpackStream(&g_pictureUnpackState, g_pictureUnpackState.inEnd, 4, 0); }

int ImageTagType(const uint8_t* data, size_t size) {
  // A header that does not fit is not a picture, whatever its first bytes.
  if (!data || size < kPackedHeaderSize) return 0;
  const char a = char(data[0]), b = char(data[1]);
  if (a != 'C') return 0;
  switch (b) {
    case 'B':
      return PictureCB;
    case 'F':
      return PictureCF;
    case 'T':
      return PictureCT;
    case 'C':
      return PictureCC;
    case 'X':
      return PictureCX;
    default:
      return 0;
  }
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
  g_picturePixels = nullptr;
  g_picturePalette = nullptr;
  g_pictureWidth = g_pictureHeight = 0;
  g_pictureX = g_pictureY = 0;
  ShowPictureError("Error: Not enough memory for file buffer.");
  return 0;
}

void UnpackShowStream(uint8_t* out, const PackedImageHeader& h, int bpp, const uint8_t* base,
                      size_t start, size_t end) {
  BeginUnpack(&g_pictureUnpackState, base, start, end, out, h.width, h.height);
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
  g_pictureX = h.x;
  g_pictureY = h.y;
  g_pictureWidth = h.width;
  g_pictureHeight = h.height;
}

// The palette of a CB or CC picture goes to the screen: 256 entries of red,
// green, blue and the flag byte 1, the first count from the file.
void HandOverPalette(const uint8_t* data, size_t count, int startIndex) {
  uint8_t entries[1024];
  for (int i = 0; i < 256; i++) {
    entries[i * 4 + 0] = entries[i * 4 + 1] = entries[i * 4 + 2] = 0;
    entries[i * 4 + 3] = 1;
  }
  const uint8_t* p = data + kPackedHeaderSize;
  for (size_t i = 0; i < count; i++) memcpy(entries + i * 4, p + i * 3, 3);
  SetPaletteRemapNotBuilt(entries, TrueColorNotBuilt() == 1 ? 0 : startIndex, int(count));
}

// The palette count is a 16-bit file value: clamped to 256 entries and to
// the palette bytes the entry holds.
size_t ShowPaletteCount(const PackedImageHeader& h, size_t size) {
  return std::min<size_t>({h.paletteCount, 256, (size - kPackedHeaderSize) / 3});
}

int UnpackShowIndexed(const uint8_t* data, size_t size, int startIndex, bool withAlpha) {
  PackedImageHeader h;
  ReadPackedHeader(data, size, &h);
  uint8_t* pixels = AllocPictureBuffer(h, 1);
  if (!pixels) return FailOutOfMemory(nullptr);
  uint8_t* alpha = nullptr;
  if (withAlpha) {
    alpha = AllocPictureBuffer(h, 1);
    if (!alpha) return FailOutOfMemory(pixels);
  }
  g_picturePixels = pixels;
  if (withAlpha) g_picturePalette = alpha;
  const size_t count = ShowPaletteCount(h, size);
  UnpackShowStream(pixels, h, 1, data + kPackedHeaderSize, 3 * count,
                   StreamEnd(size, kPackedHeaderSize, h.packedLength));
  if (withAlpha) {
    const uint8_t* base;
    size_t end;
    AlphaStream(data, size, h, &base, &end);
    UnpackShowStream(alpha, h, 1, base, 0, end);
  }
  // The remap reads the current picture, so its size is set first.
  SetPictureGlobals(h);
  HandOverPalette(data, count, startIndex);
  return 1;
}

int UnpackShowColour(const uint8_t* data, size_t size, int bpp, bool withAlpha) {
  PackedImageHeader h;
  ReadPackedHeader(data, size, &h);
  uint8_t* pixels = AllocPictureBuffer(h, size_t(bpp));
  if (!pixels) return FailOutOfMemory(nullptr);
  uint8_t* alpha = nullptr;
  if (withAlpha) {
    alpha = AllocPictureBuffer(h, 1);
    if (!alpha) return FailOutOfMemory(pixels);
  }
  g_picturePixels = pixels;
  if (withAlpha) g_picturePalette = alpha;
  UnpackShowStream(pixels, h, bpp, data + kPackedHeaderSize, 0,
                   StreamEnd(size, kPackedHeaderSize, h.packedLength));
  if (withAlpha) {
    const uint8_t* base;
    size_t end;
    AlphaStream(data, size, h, &base, &end);
    UnpackShowStream(alpha, h, 1, base, 0, end);
  }
  SetPictureGlobals(h);
  return 1;
}

}  // namespace

int UnpackImage(int startIndex, const uint8_t* data, size_t size) {
  if (size == 0 || !data) return 0;
  g_pictureUnpackState.inEnd = size;
  const int type = ImageTagType(data, size);
  int ok = 0;
  switch (type) {
    case PictureCB:
      ok = UnpackShowIndexed(data, size, startIndex, false);
      break;
    case PictureCF:
      ok = UnpackShowColour(data, size, 3, false);
      break;
    case PictureCT:
      ok = UnpackShowColour(data, size, 3, true);
      break;
    case PictureCC:
      ok = UnpackShowIndexed(data, size, startIndex, true);
      break;
    case PictureCX:
      ok = UnpackShowColour(data, size, 4, false);
      break;
    default:
      ShowPictureError("Error: Unsupported type.");
      return 0;
  }
  return ok ? type : 0;
}
