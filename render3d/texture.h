// The texture table: textures made from decoded images, each a copy of the texels as 32-bit
// pixels (blue, green, red, alpha) whose sides are powers of two from 8 to 2,048, so the span
// fillers wrap coordinates with masks and address rows with a shift. Beside the table stands the
// solid-colour record, one texel holding the colour of the batch being drawn.
#pragma once

#include <cstdint>

#include "image/surface.h"

struct TextureEntry {
  int32_t inUse;  // 1 for a stored texture
  int32_t height;
  int32_t width;
  int32_t rowMask;     // height - 1
  int32_t columnMask;  // width - 1
  int32_t log2Width;   // the row shift
  uint32_t* texels;    // width * height, rows top-down, texel (column, row) at row * width + column
};

enum : int32_t {
  kSolidTextureIndex = -1,
  kMinTextureSide = 8,
  kMaxTextureSide = 2048,
  kPaddingTexel = 0x00808080,  // grey with alpha 0
};

struct TextureTable {
  TextureEntry* entries;  // owned, grown by one entry per AddTexture
  int32_t count;
  uint32_t solidColor;
  TextureEntry solid;  // masks and shift 0, texels -> solidColor
};
extern TextureTable g_textureTable;

// Frees every texture and the table, and gives the solid record its start values.
void ResetTextureTable();

// The index of a new texture made from the image (the caller keeps its image), or -1 when the
// image is not of type 1-4, has a side above 2,048, or cannot be converted or copied.
int32_t AddTexture(const Surface* image);
// Copies the entry of `index` into out; -1, and any index that is not a texture of the table,
// gives the solid-colour record.
TextureEntry* GetTexture(TextureEntry* out, int32_t index);
TextureEntry* GetTextureTable();
void SetSolidColor(uint32_t argb);
void FreeAllTextures();
