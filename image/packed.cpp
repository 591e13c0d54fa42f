// The image-library side of the packed picture format: pictures into Surfaces.
#include "image/packed.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/bytes.h"
#include "image/convert.h"
#include "image/packed_stream.h"

bool ReadPackedHeader(const uint8_t* data, size_t size, PackedImageHeader* header) {
  if (!data || size < kPackedHeaderSize) return false;
  header->tag[0] = char(data[0]);
  header->tag[1] = char(data[1]);
  header->paletteCount = LoadLe16(data + 2);
  header->x = LoadLe16(data + 4);
  header->y = LoadLe16(data + 6);
  header->width = LoadLe16(data + 8);
  header->height = LoadLe16(data + 10);
  header->packedLength = LoadLe32(data + 12);
  return true;
}

namespace {

bool TagIs(const PackedImageHeader& h, const char* tag) {
  return h.tag[0] == tag[0] && h.tag[1] == tag[1];
}

// The palette count is a 16-bit file value; more than 256 entries cannot be
// held, so only the first 256 are read. The index stream still starts after
// all the entries the file claims.
size_t PaletteCount(const PackedImageHeader& h) { return std::min<size_t>(h.paletteCount, 256); }
size_t StreamStart(const PackedImageHeader& h) { return 3 * size_t(h.paletteCount); }

// The u32 at offset, or false when it is not inside the data.
bool ReadU32At(const uint8_t* data, size_t size, size_t offset, uint32_t* value) {
  if (offset > size || size - offset < 4) return false;
  *value = LoadLe32(data + offset);
  return true;
}

void FailBadData() { g_imageError = 2; }

// Unpack one library-side stream into out (zeroed first, so pixels the
// stream does not reach are transparent black).
void UnpackInto(uint8_t* out, int32_t width, int32_t height, int bpp, const uint8_t* base,
                size_t start, size_t end) {
  memset(out, 0, size_t(width) * size_t(height) * size_t(bpp));
  BeginUnpack(&g_unpackState, base, start, end, out, width, height);
  switch (bpp) {
    case 1:
      SurfaceUnpackRle8(end);
      break;
    case 3:
      SurfaceUnpackRle24(end);
      break;
    default:
      SurfaceUnpackRle32(end);
      break;
  }
}

// A 256-entry palette of blue, green, red, 255 from the file's red, green,
// blue triples at offset 16; entries past the count are zero.
void ReadPalette(const uint8_t* data, size_t count, uint8_t* palette) {
  memset(palette, 0, 1024);
  const uint8_t* p = data + kPackedHeaderSize;
  for (size_t i = 0; i < count; i++) {
    palette[i * 4 + 0] = p[i * 3 + 2];
    palette[i * 4 + 1] = p[i * 3 + 1];
    palette[i * 4 + 2] = p[i * 3 + 0];
    palette[i * 4 + 3] = 255;
  }
}

// The end of the two-stream kinds: the temporary block goes, the merged
// Surface (or error 1) stays. Unlike the one-stream kinds, a merged picture
// does not clear the error word: callers read it only after a null result.
Surface* FinishMerged(Surface* merged, uint8_t* temp) {
  free(temp);
  if (!merged) g_imageError = 1;
  return merged;
}

Surface* RefusePacked(const uint8_t*, size_t) {
  FailBadData();
  return nullptr;
}

}  // namespace

void SurfaceUnpackRle8(size_t end) { UnpackStream(&g_unpackState, end, 1, kBlockRow4); }
void SurfaceUnpackRle24(size_t end) {
  UnpackStream(&g_unpackState, end, 3, kBlockRow2 | kBlockRow4);
}
void SurfaceUnpackRle32(size_t end) { UnpackStream(&g_unpackState, end, 4, 0); }

int PackedImageKind(const uint8_t* data, size_t size) {
  PackedImageHeader h;
  if (!ReadPackedHeader(data, size, &h)) return 0;
  const size_t body = size - kPackedHeaderSize;
  if (TagIs(h, "CC")) {
    // The alpha section follows the palette and index stream, whose joint
    // length is packedLength: {u32 alphaLength, alpha stream} must end the
    // entry exactly.
    uint32_t alphaLength;
    if (h.packedLength > body) return 0;
    if (!ReadU32At(data, size, kPackedHeaderSize + size_t(h.packedLength), &alphaLength)) return 0;
    return size_t(h.packedLength) + 4 + size_t(alphaLength) == body ? 2 : 0;
  }
  if (h.packedLength != body) return 0;
  if (TagIs(h, "CB")) return 1;
  if (TagIs(h, "CF")) return 3;
  if (TagIs(h, "CT")) return 4;
  if (TagIs(h, "CX")) return 5;
  return 0;
}

const PackedUnpacker g_packedImageLoaderTable[6] = {
    RefusePacked,    // 0: not a packed picture
    UnpackPackedCB,  // 1
    UnpackPackedCC,  // 2
    UnpackPackedCF,  // 3
    UnpackPackedCT,  // 4
    UnpackPackedCX,  // 5
};

Surface* LoadPackedImage(const uint8_t* data, size_t size) {
  if (!data) return nullptr;
  int kind = PackedImageKind(data, size);
  if (kind == 0) {
    FailBadData();
    return nullptr;
  }
  // The unpackers set the error word themselves: 2 for lengths that do not
  // fit the entry, 1 when memory runs out.
  return g_packedImageLoaderTable[kind](data, size);
}

Surface* UnpackPackedCB(const uint8_t* data, size_t size) {
  PackedImageHeader h;
  if (!ReadPackedHeader(data, size, &h)) return RefusePacked(data, size);
  const size_t count = PaletteCount(h);
  // The palette must lie inside the entry (its stream counts it in).
  if (3 * count > size - kPackedHeaderSize || 3 * count > h.packedLength)
    return RefusePacked(data, size);
  Surface* s = CreateSurface(Indexed8, h.width, h.height);
  if (!s) {
    g_imageError = 1;
    return nullptr;
  }
  ReadPalette(data, count, s->block);
  size_t end = std::min<size_t>(h.packedLength, size - kPackedHeaderSize);
  UnpackInto(s->pixels, h.width, h.height, 1, data + kPackedHeaderSize, StreamStart(h), end);
  g_imageError = 0;
  return s;
}

namespace {

Surface* UnpackSingleStream(const uint8_t* data, size_t size, int32_t type) {
  PackedImageHeader h;
  if (!ReadPackedHeader(data, size, &h)) return RefusePacked(data, size);
  Surface* s = CreateSurface(type, h.width, h.height);
  if (!s) {
    g_imageError = 1;
    return nullptr;
  }
  size_t end = std::min<size_t>(h.packedLength, size - kPackedHeaderSize);
  UnpackInto(s->pixels, h.width, h.height, type, data + kPackedHeaderSize, 0, end);
  g_imageError = 0;
  return s;
}

}  // namespace

Surface* UnpackPackedCF(const uint8_t* data, size_t size) {
  return UnpackSingleStream(data, size, Bgr24);
}

Surface* UnpackPackedCX(const uint8_t* data, size_t size) {
  return UnpackSingleStream(data, size, Bgra32);
}

Surface* UnpackPackedCT(const uint8_t* data, size_t size) {
  PackedImageHeader h;
  if (!ReadPackedHeader(data, size, &h)) return RefusePacked(data, size);
  // u32 colourLength at 16, the colour stream, u32 alphaLength, the alpha
  // stream: both lengths are checked against the entry before use.
  uint32_t colourLength, alphaLength;
  if (!ReadU32At(data, size, 16, &colourLength)) return RefusePacked(data, size);
  const size_t colourStart = 20;
  if (colourLength > size - colourStart) return RefusePacked(data, size);
  const size_t alphaAt = colourStart + colourLength;
  if (!ReadU32At(data, size, alphaAt, &alphaLength) || alphaLength > size - alphaAt - 4)
    return RefusePacked(data, size);
  const size_t pixels = size_t(h.width) * size_t(h.height);
  uint8_t* temp = static_cast<uint8_t*>(malloc(pixels * 4 + 4));
  if (!temp) {
    g_imageError = 1;
    return nullptr;
  }
  UnpackInto(temp, h.width, h.height, 3, data + colourStart, 0, colourLength);
  UnpackInto(temp + pixels * 3, h.width, h.height, 1, data + alphaAt + 4, 0, alphaLength);
  return FinishMerged(MergeRgbAlpha(temp, temp + pixels * 3, h.width, h.height), temp);
}

Surface* UnpackPackedCC(const uint8_t* data, size_t size) {
  PackedImageHeader h;
  if (!ReadPackedHeader(data, size, &h)) return RefusePacked(data, size);
  // This side reads the layout the show-picture side reads: palette and
  // index stream (packedLength bytes together), then u32 alphaLength and the
  // alpha stream. Reading the alpha length past packedLength, as an older
  // layout did, lands outside every entry that passes the length check.
  const size_t count = PaletteCount(h);
  const size_t body = size - kPackedHeaderSize;
  uint32_t alphaLength;
  if (h.packedLength > body || 3 * count > h.packedLength) return RefusePacked(data, size);
  const size_t alphaAt = kPackedHeaderSize + size_t(h.packedLength);
  if (!ReadU32At(data, size, alphaAt, &alphaLength) || alphaLength > size - alphaAt - 4)
    return RefusePacked(data, size);
  const size_t pixels = size_t(h.width) * size_t(h.height);
  uint8_t* temp = static_cast<uint8_t*>(malloc(pixels * 2 + 1024));
  if (!temp) {
    g_imageError = 1;
    return nullptr;
  }
  uint8_t* palette = temp + pixels * 2;
  ReadPalette(data, count, palette);
  UnpackInto(temp, h.width, h.height, 1, data + kPackedHeaderSize, StreamStart(h), h.packedLength);
  UnpackInto(temp + pixels, h.width, h.height, 1, data + alphaAt + 4, 0, alphaLength);
  return FinishMerged(MergeIndexedAlpha(temp, palette, temp + pixels, h.width, h.height), temp);
}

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
