// BMP files: the loader of the decoder chain, the writer used for
// screenshots, and the show-picture side's reader into the current picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/surface.h"
#include "platform/file.h"

enum : size_t { kBmpFileHeaderSize = 14, kBmpInfoHeaderSize = 40 };

// Where the parts of a BMP file image lie. The information header may be
// longer than the 40 bytes written here (108 and 124 bytes from most current
// tools, 64 for the OS/2 version-2 form); its first 40 bytes are the same in
// all of them, the colour table follows the header at 14 + its own size, and
// the rows start at the file header's pixel offset.
struct BmpLayout {
  uint32_t headerSize;
  int32_t width, height;
  uint16_t bitCount;
  uint32_t compression;
  size_t colorTableOffset;
  uint32_t pixelOffset;
};
// Read the two headers (the signature is not checked). False when the data
// is too short for them, or the information header's size is below 40 or
// reaches past the data: a shorter header (the 12-byte core form) keeps its
// fields elsewhere and a longer one than the file would place the colour
// table outside it.
bool ReadBmpLayout(const uint8_t* data, size_t size, BmpLayout* layout);

// An uncompressed 8-, 16-, 24- or 32-bit "BM" bitmap as a Surface (32-bit
// files become 24-bit Surfaces), or null with g_imageError 2 (not a BMP this
// loader takes, or damaged) or 1 (memory).
Surface* LoadBmp(const uint8_t* data, size_t size);

// Write surface to fileName as an uncompressed bottom-up BMP (32-bit
// surfaces are written as 24-bit). Returns g_imageError: 0, 1 (memory),
// 2 (no surface) or 4 (the file could not be created or fully written).
// The file is created without following a link in its place (a path's last
// component).
int32_t SaveBmp(void* unused, const char* fileName, const Surface* surface);
// The same into a file the caller opened for writing, empty (-1 gives 4);
// the file stays open.
int32_t WriteBmp(FileHandle file, const Surface* surface);

// Padded bytes of one row of a file of this bit count and width.
uint64_t BmpRowBytes(uint32_t bitCount, int32_t width);
// Whether every row of such a file lies inside size bytes (false for
// negative sizes: top-down files are not taken).
bool BmpRowsFit(uint32_t pixelOffset, int32_t width, int32_t height, uint32_t bitCount,
                size_t size);

// One block holding the 40-byte information header, the colour table (256
// entries for 8 bits, none above) and the rows; null when memory runs out.
uint8_t* BuildDib(int bitCount, int32_t width, int32_t height);
