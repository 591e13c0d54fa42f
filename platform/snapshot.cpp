/*
 * Writes a packed blue-green-red pixel buffer to disk as BMP or PNG, picking the format from the
 * path's extension. BMP output is built whole in memory and written at once, while PNG rows are
 * streamed through libpng. SaveWindowImage takes the pixels from the platform backend and passes
 * them on.
 */
#include "platform/snapshot.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/file.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace {

// Appends x in little-endian order, low byte first, as the BMP header needs.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; i++) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

bool WriteBmp(const char* path, const uint8_t* bgr, int w, int h) {
  // Rows are padded to a multiple of four bytes: w=5 gives 15 bytes, padded to 16.
  uint32_t pitch = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  std::vector<uint8_t> f;
  f.push_back('B');
  f.push_back('M');
  // 54 is the 14-byte file header plus the 40-byte info header.
  Put32(f, 54 + pitch * static_cast<uint32_t>(h));
  Put32(f, 0);
  Put32(f, 54);
  Put32(f, 40);
  Put32(f, static_cast<uint32_t>(w));
  Put32(f, static_cast<uint32_t>(h));
  f.push_back(1);
  f.push_back(0);
  f.push_back(24);
  f.push_back(0);
  for (int i = 0; i < 6; i++) Put32(f, 0);
  // A positive height means a bottom-up image, so the last source row goes first.
  for (int y = h - 1; y >= 0; y--) {
    const uint8_t* row = bgr + static_cast<size_t>(y) * w * 3;
    f.insert(f.end(), row, row + static_cast<size_t>(w) * 3);
    for (uint32_t p = static_cast<uint32_t>(w) * 3; p < pitch; p++) f.push_back(0);
  }
  return WriteWholeFile(path, f.data(), f.size());
}

bool WritePng(const char* path, const uint8_t* bgr, int w, int h) {
  FILE* fp = fopen(DiskPath(path).c_str(), "wb");
  if (!fp) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng jumps back here on any later error, and the cleanup also handles a missing info struct.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(fp);
    return false;
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The header says RGB, and this makes libpng swap each pixel from the buffer's BGR order.
  png_set_bgr(png);
  for (int y = 0; y < h; y++)
    png_write_row(png, const_cast<png_bytep>(bgr + static_cast<size_t>(y) * w * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return fclose(fp) == 0;
}

}  // namespace

bool WriteImageFile(const char* path, const uint8_t* bgr, int width, int height) {
  if (NameEndsWith(path, ".bmp")) return WriteBmp(path, bgr, width, height);
  return WritePng(path, bgr, width, height);
}

bool SaveWindowImage(const char* path) {
  const uint8_t* pixels;
  int w, h;
  if (!g_platform || !g_platform->windowImage(&pixels, &w, &h)) return false;
  return WriteImageFile(path, pixels, w, h);
}
