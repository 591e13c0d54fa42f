#include "image/bmp.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/bytes.h"
#include "image/convert.h"
#include "platform/file.h"
#include "platform/platform.h"

bool ReadBmpLayout(const uint8_t* data, size_t size, BmpLayout* layout) {
  if (!data || size < kBmpFileHeaderSize + kBmpInfoHeaderSize) return false;
  layout->headerSize = LoadLe32(data + 14);
  // The header's size comes from the file: it places the colour table, so
  // it must cover the fields read here and lie inside the data.
  if (layout->headerSize < kBmpInfoHeaderSize || layout->headerSize > size - kBmpFileHeaderSize)
    return false;
  layout->pixelOffset = LoadLe32(data + 10);
  layout->width = int32_t(LoadLe32(data + 18));
  layout->height = int32_t(LoadLe32(data + 22));
  layout->bitCount = LoadLe16(data + 28);
  layout->compression = LoadLe32(data + 30);
  layout->colorTableOffset = kBmpFileHeaderSize + layout->headerSize;
  return true;
}

uint64_t BmpRowBytes(uint32_t bitCount, int32_t width) {
  return ((uint64_t(bitCount) * uint64_t(width) + 31) / 32) * 4;
}

// The file's size, bit count and height are checked before any row is read:
// every row must lie inside the data.
bool BmpRowsFit(uint32_t pixelOffset, int32_t width, int32_t height, uint32_t bitCount,
                size_t size) {
  if (width < 0 || height < 0) return false;  // top-down files are not taken
  if (height == 0 || width == 0) return pixelOffset <= size;
  uint64_t row = BmpRowBytes(bitCount, width);
  uint64_t last = uint64_t(pixelOffset) + row * uint64_t(height - 1);
  return last + uint64_t(width) * (bitCount / 8) <= size;
}

Surface* LoadBmp(const uint8_t* data, size_t size) {
  if (!data) return nullptr;
  BmpLayout info;
  if (size < 2 || data[0] != 'B' || data[1] != 'M' || !ReadBmpLayout(data, size, &info) ||
      info.compression != 0) {
    g_imageError = 2;
    return nullptr;
  }
  const int type = info.bitCount / 8;
  if ((info.bitCount != 8 && info.bitCount != 16 && info.bitCount != 24 && info.bitCount != 32) ||
      !BmpRowsFit(info.pixelOffset, info.width, info.height, info.bitCount, size)) {
    g_imageError = 2;
    return nullptr;
  }
  Surface* s = CreateSurface(type, info.width, info.height);
  if (!s) {
    g_imageError = 1;
    return nullptr;
  }
  if (type == Indexed8) {
    // The colour table follows the information header, with 256 entries;
    // entries past the end of a short file are zero.
    memset(s->block, 0, 1024);
    const size_t at = info.colorTableOffset;
    memcpy(s->block, data + at, std::min<size_t>(1024, size - at));
  }
  const size_t rowBytes = size_t(BmpRowBytes(info.bitCount, info.width));
  const size_t line = size_t(info.width) * size_t(type);
  // An empty row needs no copying, however many rows the file claims.
  for (int32_t i = 0; line && i < info.height; i++)
    memcpy(s->pixels + size_t(i) * line,
           data + info.pixelOffset + size_t(info.height - 1 - i) * rowBytes, line);
  if (type == Bgra32) {
    size_t n = size_t(info.width) * size_t(info.height);
    for (size_t i = 0; i < n; i++) s->pixels[i * 4 + 3] = 255;
    Surface* rgb = ConvertBgra32ToRgb24(s);
    FreeSurface(s);
    if (!rgb) {
      g_imageError = 1;
      return nullptr;
    }
    s = rgb;
  }
  g_imageError = 0;
  return s;
}

uint8_t* BuildDib(int bitCount, int32_t width, int32_t height) {
  if (width < 0 || height < 0) return nullptr;
  // A 16-bit file has no colour table: its pixel offset is 54, and a table of
  // 65,536 entries in the block would be written where the rows belong.
  size_t colours = bitCount <= 8 ? (size_t(1) << bitCount) : 0;
  size_t rowBytes = size_t(BmpRowBytes(uint32_t(bitCount), width));
  size_t total = kBmpInfoHeaderSize + colours * 4 + rowBytes * size_t(height);
  uint8_t* block = static_cast<uint8_t*>(calloc(total, 1));
  if (!block) return nullptr;
  StoreLe32(block + 0, 40);
  StoreLe32(block + 4, uint32_t(width));
  StoreLe32(block + 8, uint32_t(height));
  StoreLe16(block + 12, 1);
  StoreLe16(block + 14, uint16_t(bitCount));
  StoreLe32(block + 16, 0);
  StoreLe32(block + 20, uint32_t(rowBytes * size_t(height)));
  return block;
}

int32_t SaveBmp(void*, const char* fileName, const Surface* surface) {
  if (!surface || surface->type < Indexed8 || surface->type > Bgra32) {
    g_imageError = 2;
    return g_imageError;
  }
  FileHandle file = FileCreateNoFollow(fileName);
  int32_t result = WriteBmp(file, surface);
  FileClose(file);
  return result;
}

int32_t WriteBmp(FileHandle file, const Surface* surface) {
  if (!surface || surface->type < Indexed8 || surface->type > Bgra32) {
    g_imageError = 2;
    return g_imageError;
  }
  Surface* copy = surface->type == Bgra32 ? ConvertBgra32ToRgb24(surface) : CloneSurface(surface);
  if (!copy) {
    g_imageError = 1;
    return g_imageError;
  }
  const int type = copy->type;
  const size_t rowBytes = (size_t(type) * size_t(copy->width) + 3) / 4 * 4;
  uint8_t* block = BuildDib(8 * type, copy->width, copy->height);
  if (!block) {
    FreeSurface(copy);
    g_imageError = 1;
    return g_imageError;
  }
  const size_t table = type == Indexed8 ? 1024 : 0;
  const uint32_t pixelOffset = uint32_t(kBmpFileHeaderSize + kBmpInfoHeaderSize + table);
  const size_t fileSize = pixelOffset + rowBytes * size_t(copy->height);
  uint8_t fileHeader[kBmpFileHeaderSize] = {'B', 'M'};
  StoreLe32(fileHeader + 2, uint32_t(fileSize));
  StoreLe32(fileHeader + 10, pixelOffset);
  if (type == Indexed8) {
    StoreLe32(block + 32, 256);
    memcpy(block + kBmpInfoHeaderSize, copy->block, 1024);
  }
  uint8_t* rows = block + kBmpInfoHeaderSize + table;
  const size_t line = size_t(type) * size_t(copy->width);
  for (int32_t i = 0; i < copy->height; i++)
    memcpy(rows + size_t(i) * rowBytes, copy->pixels + size_t(copy->height - 1 - i) * line, line);
  if (file < 0) {
    g_imageError = 4;
  } else {
    // A short write (a full disk) leaves a damaged file: report it as a
    // file that could not be written.
    const uint32_t rest = uint32_t(fileSize - kBmpFileHeaderSize);
    bool ok = WriteFileBytes(file, fileHeader, kBmpFileHeaderSize) == int(kBmpFileHeaderSize) &&
              uint32_t(WriteFileBytes(file, block, rest)) == rest;
    g_imageError = ok ? 0 : 4;
  }
  free(block);
  FreeSurface(copy);
  return g_imageError;
}
