// The packed picture encoder: streams in the picture code (a compressor and
// a literal-only mode), an emitter that writes chosen codes, and the entry
// builder for the five kinds on either side of the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/surface.h"

enum class PackedKind { CB, CC, CF, CT, CX };
// The library side reads Surfaces (rows top-down: the stream starts with the
// top row); the show side fills the current picture, which the screen reads
// bottom-up (the stream starts with the bottom row). CT entries also differ
// in layout between the sides.
enum class PackedSide { Library, Show };

const char* PackedKindTag(PackedKind kind);
// CB/CC 1, CF/CT 3, CX 4: the bytes per pixel of the main stream.
int PackedKindBpp(PackedKind kind);
bool ParsePackedKind(const std::string& tag, PackedKind* kind);

// ---------------------------------------------------------------------------
// The emitter. Each call appends one code with its operands; counts and
// distances are the decoded ones (not the stored count - 1).
struct PackedStream {
  int bpp = 1;
  std::vector<uint8_t> bytes;
};

void EmitLiteral(PackedStream* s, const uint8_t* bytes, size_t count);  // 0x00: 1-64 bytes
void EmitShortRun(PackedStream* s, uint8_t value, size_t count);        // 0x40: 2-65 times
void EmitLongRun(PackedStream* s, uint8_t value, size_t count);         // 0x80: 2-4097 times
void EmitRowCopy(PackedStream* s, int rows, size_t count);  // 0x90/0xA0/0xB0: rows 1, 2, 4; 1-4096
// 0xC0-0xDF of 1-byte streams: a pattern of 2, 4, 8 or 16 bytes, 2-2049 times.
void EmitPatternRun(PackedStream* s, const uint8_t* pattern, size_t patternBytes, size_t times);
// 0xC0 / 0xC8 of 3- and 4-byte streams: one pixel, or a pair, 2-2049 times.
void EmitPixelRun(PackedStream* s, const uint8_t* pixel, size_t times);
void EmitPairRun(PackedStream* s, const uint8_t* pair, size_t times);
// 0xD0 of 3- and 4-byte streams: 1-256 pixels from 1-4096 pixels back.
void EmitPixelBackCopy(PackedStream* s, size_t distancePixels, size_t countPixels);
// 0xE0: 1-256 bytes from 1-4096 bytes back.
void EmitByteBackCopy(PackedStream* s, size_t distance, size_t count);

// Pack width x height pixels of bpp bytes (rows in stream order). The
// compressor picks runs, row copies, patterns and back-references greedily;
// every row copy it writes is no longer than its distance, so both sides'
// row-copy rules give the same picture.
void PackImageStream(PackedStream* s, const uint8_t* image, int32_t width, int32_t height,
                     bool literalOnly);

// How many codes of each family a stream holds: index code >> 4 (0x0-0xF),
// with 0x00-0x3F counted in [0].
struct PackedCodeCounts {
  size_t family[16];
};
PackedCodeCounts CountPackedCodes(const std::vector<uint8_t>& stream, int bpp);

// ---------------------------------------------------------------------------
// Entries.

struct PackedPictureSource {
  PackedKind kind = PackedKind::CF;
  int32_t x = 0, y = 0, width = 0, height = 0;
  const uint8_t* pixels = nullptr;      // top-down rows: indices (CB, CC), BGR (CF, CT), BGRA (CX)
  const uint8_t* alpha = nullptr;       // CT and CC: one byte per pixel, top-down
  const uint8_t* paletteRgb = nullptr;  // CB and CC: red, green, blue triples
  int paletteCount = 0;
};

// The whole entry (header, palette, streams) for one side.
std::vector<uint8_t> EncodePackedPicture(const PackedPictureSource& source, PackedSide side,
                                         bool literalOnly);

// An entry around streams the caller made (already in stream order).
std::vector<uint8_t> BuildPackedEntry(PackedKind kind, PackedSide side, int32_t x, int32_t y,
                                      int32_t width, int32_t height, const uint8_t* paletteRgb,
                                      int paletteCount, const std::vector<uint8_t>& stream,
                                      const std::vector<uint8_t>* alphaStream);

// A Surface as an entry: CB from an 8-bit Surface, CC from an 8-bit one with
// each pixel's alpha from its palette entry, CF from 24-bit, CT and CX from
// 32-bit (a 24-bit source for them gets alpha 255). Empty when the Surface's
// type does not fit the kind.
std::vector<uint8_t> EncodeSurfacePacked(const Surface* surface, PackedKind kind, PackedSide side,
                                         int32_t x, int32_t y, bool literalOnly);

// A picture file (PNG, BMP, or anything the decoder chain reads) as a packed
// entry. kindTag names the kind ("CF", ...); empty picks CB for 8-bit
// pictures, CX for pictures with transparency and CF otherwise. False with
// *error set (empty for an unknown kind tag) when it cannot be done.
bool PictureFileToPacked(const std::string& fileBytes, const std::string& kindTag, PackedSide side,
                         int32_t x, int32_t y, bool literalOnly, std::vector<uint8_t>* entry,
                         std::string* error);
