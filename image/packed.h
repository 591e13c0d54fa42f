// The game's packed picture format: a 16-byte header with a two-letter tag
// ("CB", "CC", "CF", "CT", "CX"), a palette and one or two byte streams in a
// run-length / row-reference / back-reference code at 1, 3 or 4 bytes per
// pixel.
//
// Two decoders read it. The image-library side (LoadPackedImage) makes a
// Surface and reports through g_imageError. The show-picture side
// (UnpackImage, screen/current_picture.h) fills the current picture's plain
// buffers and reports in message boxes. Both decode a stream's rows into memory in stream order:
// Surfaces are top-down, so a library-side stream starts with the top row;
// the current picture is read bottom-up by the screen, so a show-side stream
// starts with the bottom row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/surface.h"

enum : size_t { kPackedHeaderSize = 16 };

struct PackedImageHeader {
  char tag[2];
  uint16_t paletteCount;
  uint16_t x, y;
  uint16_t width, height;
  uint32_t packedLength;
};

// Read the 16-byte header; false when fewer than 16 bytes are there.
bool ReadPackedHeader(const uint8_t* data, size_t size, PackedImageHeader* header);

// One unpacker's state: where it reads, where it writes, and the picture's
// size. An unpacker continues from these positions and leaves them where it
// stopped; outPos is -1 after an error code (0xF0-0xFF).
struct UnpackState {
  const uint8_t* inBase;
  size_t inPos;
  size_t inEnd;
  uint8_t* out;
  int64_t outPos;
  int32_t width;
  int32_t height;
};

extern UnpackState g_unpackState;  // the image-library side

// Set a state record up for one stream.
void BeginUnpack(UnpackState* state, const uint8_t* base, size_t inPos, size_t inEnd, uint8_t* out,
                 int32_t width, int32_t height);

// ---------------------------------------------------------------------------
// Image-library side.

// 1 CB, 2 CC, 3 CF, 4 CT, 5 CX when the tag is known and the lengths agree
// with size, else 0.
int PackedImageKind(const uint8_t* data, size_t size);
// A Surface (type 1 for CB, 3 for CF, 4 for the rest), or null with
// g_imageError 2 (not a packed picture, or damaged lengths) or 1 (memory).
Surface* LoadPackedImage(const uint8_t* data, size_t size);

Surface* UnpackPackedCB(const uint8_t* data, size_t size);
Surface* UnpackPackedCC(const uint8_t* data, size_t size);
Surface* UnpackPackedCF(const uint8_t* data, size_t size);
Surface* UnpackPackedCT(const uint8_t* data, size_t size);
Surface* UnpackPackedCX(const uint8_t* data, size_t size);

typedef Surface* (*PackedUnpacker)(const uint8_t* data, size_t size);
// Indexed by PackedImageKind; row 0 refuses.
extern const PackedUnpacker g_packedImageLoaderTable[6];

// The library side's stream unpackers over g_unpackState, reading up to end.
void SurfaceUnpackRle8(size_t end);
void SurfaceUnpackRle24(size_t end);
void SurfaceUnpackRle32(size_t end);

enum : int { PictureCB = 1, PictureCF = 2, PictureCT = 3, PictureCC = 4, PictureCX = 5 };
// The kinds whose pixels are one palette index each (CC adds an alpha plane).
inline bool PictureIsIndexed(int kind) { return kind == PictureCB || kind == PictureCC; }

// 1 CB, 2 CF, 3 CT, 4 CC, 5 CX by the tag, else 0.
int ImageTagType(const uint8_t* data, size_t size);
