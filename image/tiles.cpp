#include "image/tiles.h"

#include <cstring>

#include "data/bytes.h"

Surface* LoadTileSheet(const uint8_t* data, size_t size) {
  if (!data || size < 2 || data[0] != 'C' || data[1] != 'P' || size < kTileSheetHeaderSize) {
    g_imageError = 2;
    return nullptr;
  }
  const uint16_t bpp = LoadLe16(data + 2);
  int32_t across = int32_t(LoadLe32(data + 4));
  int32_t down = int32_t(LoadLe32(data + 8));
  const int32_t tileW = int32_t(LoadLe32(data + 12));
  const int32_t tileH = int32_t(LoadLe32(data + 16));
  // A sheet of another pixel size is refused as bad data rather than
  // returning nothing with the error word saying all is well.
  if (bpp != 1 && bpp != 4) {
    g_imageError = 2;
    return nullptr;
  }
  // Counts and sizes come from the file: the picture's size must be a
  // Surface size and the tiles (and the palette) must lie inside the data.
  if (across < 0 || down < 0 || tileW < 0 || tileH < 0) {
    g_imageError = 2;
    return nullptr;
  }
  const uint64_t width = uint64_t(across) * uint64_t(tileW);
  const uint64_t height = uint64_t(down) * uint64_t(tileH);
  const uint64_t tileBytes = uint64_t(tileW) * uint64_t(tileH) * bpp;
  const uint64_t tilesBytes = width * height * bpp;
  const uint64_t need = kTileSheetHeaderSize + tilesBytes + (bpp == 1 ? 1024 : 0);
  if (width > INT32_MAX || height > INT32_MAX || need > size) {
    g_imageError = 2;
    return nullptr;
  }
  Surface* s = CreateSurface(bpp == 1 ? Indexed8 : Bgra32, int32_t(width), int32_t(height));
  if (!s) {
    g_imageError = 1;
    return nullptr;
  }
  if (bpp == 1) {
    memcpy(s->block, data + kTileSheetHeaderSize + tilesBytes, 1024);
    for (int i = 0; i < 256; i++) s->block[i * 4 + 3] = 255;
    s->block[255 * 4 + 3] = 0;
  }
  // With empty tiles the counts alone could ask for billions of passes
  // over nothing: an empty picture has no tiles to copy.
  if (tileBytes == 0) across = down = 0;
  const size_t pitch = size_t(width) * bpp;
  const size_t tileLine = size_t(tileW) * bpp;
  for (int32_t r = 0; r < down; r++) {
    for (int32_t c = 0; c < across; c++) {
      const uint8_t* tile = data + kTileSheetHeaderSize + (uint64_t(r) * across + c) * tileBytes;
      for (int32_t k = 0; k < tileH; k++) {
        // 8-bit sheets are stored bottom-up as a whole picture, 32-bit ones
        // top-down.
        int64_t y =
            bpp == 1 ? int64_t(down - 1 - r) * tileH + (tileH - 1 - k) : int64_t(r) * tileH + k;
        memcpy(s->pixels + size_t(y) * pitch + size_t(c) * tileLine, tile + size_t(k) * tileLine,
               tileLine);
      }
    }
  }
  g_imageError = 0;
  return s;
}
