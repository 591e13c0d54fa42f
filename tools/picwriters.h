// Writers for the picture containers: "CP" tile sheets, "CP3X" part sets,
// "MC" motion clips and small Photoshop files, for tests and the demo game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A tile sheet of across x down tiles of tileW x tileH pixels cut from
// picture (top-down rows of across x tileW pixels, 1 or 4 bytes each). An
// 8-bit sheet is stored bottom-up with its 256-entry palette (blue, green,
// red, fourth byte) after the tiles.
std::vector<uint8_t> WriteTileSheet(int bytesPerPixel, int32_t across, int32_t down, int32_t tileW,
                                    int32_t tileH, const uint8_t* picture, const uint8_t* palette);

struct PartSource {
  int32_t x = 0, y = 0, width = 0, height = 0;
  const uint8_t* bgra = nullptr;  // width x height pixels, top-down
};
struct PartSetEntrySource {
  uint8_t header[32] = {};
  PartSource parts[3];
};
std::vector<uint8_t> WritePartSet(const std::vector<PartSetEntrySource>& entries);

// Button and hot-spot face sheets: `rows` rows of width x height pixels
// stacked top to bottom (a button of state s shows rows 3s, 3s + 1, 3s + 2).
// pixels holds the whole strip, top-down, 1 byte per pixel for the 8-bit
// layouts and blue, green, red, alpha for Sheet32. Plain8: width u16, height
// u16, pixels. Sheet8 and Sheet32: "CP", the pixel size word (1 or 4), one
// tile across, rows down, width, height, 4 zero bytes; Sheet8 then holds a
// 1024-byte palette (zeros when null) before its pixels.
enum class FaceLayout { Plain8, Sheet8, Sheet32 };
std::vector<uint8_t> WriteFaceSheet(FaceLayout layout, int32_t width, int32_t height, int32_t rows,
                                    const uint8_t* pixels, const uint8_t* palette);
bool ParseFaceLayout(const std::string& word, FaceLayout* layout);

// An icon image set: a part set whose entry headers hold the images' names
// (at most 32 bytes, zero-padded), each with its normal, hover and pressed
// images.
struct IconImageSource {
  std::string name;
  PartSource parts[3];
};
std::vector<uint8_t> WriteIconImageSet(const std::vector<IconImageSource>& images);

// A clip whose frame data are each frame as {u32 size, bytes}.
std::vector<uint8_t> WriteMotionClip(uint32_t clip,
                                     const std::vector<std::vector<uint8_t>>& frames);

struct PsdLayerSource {
  std::string name;
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  int32_t section = -1;                      // -1 none, else the "lsct" section type
  std::vector<int16_t> ids;                  // channel ids, e.g. -1, 0, 1, 2
  std::vector<std::vector<uint8_t>> planes;  // one plane per id, (right-left) x (bottom-top)
};
struct PsdSource {
  int mode = 3;  // 1 grayscale, 3 RGB
  int32_t width = 0, height = 0;
  std::vector<std::vector<uint8_t>> planes;  // composite channels in file order
  bool packBits = false;
  std::vector<PsdLayerSource> layers;  // bottom-most first
};
std::vector<uint8_t> WritePsd(const PsdSource& source);

// One row in PackBits.
std::vector<uint8_t> PackBitsRow(const uint8_t* row, size_t n);
