#include "render3d/texture.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "image/blit.h"
#include "image/convert.h"
#include "image/fill.h"

TextureTable g_textureTable;

namespace {

// The smallest power of two from 8 to 2,048 that holds `side`, or 0 when none does.
int32_t PaddedSide(int32_t side) {
  for (int32_t p = kMinTextureSide; p <= kMaxTextureSide; p *= 2)
    if (side <= p) return p;
  return 0;
}

// The image as a 32-bit Surface of power-of-two sides: `image` itself when it is one already,
// otherwise a new Surface (*made set) the caller frees.
const Surface* PaddedBgra32(const Surface* image, Surface** made) {
  *made = nullptr;
  const Surface* full = image;
  Surface* converted = nullptr;
  if (image->type != Bgra32) {
    converted = g_surfaceConvertTable[Bgra32][image->type](image);
    if (!converted) return nullptr;
    full = converted;
  }
  int32_t width = PaddedSide(full->width), height = PaddedSide(full->height);
  if (width == full->width && height == full->height) {
    *made = converted;
    return full;
  }
  Surface* canvas = CreateSurface(Bgra32, width, height);
  if (canvas) {
    FillSpan32(canvas->pixels, width * height, kPaddingTexel);
    ConvertBlit(canvas, full, width / 2, height / 2);
  }
  FreeSurface(converted);
  *made = canvas;
  return canvas;
}

}  // namespace

void ResetTextureTable() {
  FreeAllTextures();
  g_textureTable.solidColor = 0;
  g_textureTable.solid = TextureEntry{0, 0, 0, 0, 0, 0, &g_textureTable.solidColor};
}

int32_t AddTexture(const Surface* image) {
  // Only the four pixel types convert; sides above 2,048 have no power-of-two size the fillers
  // take, and a side of 0 or less is a damaged record.
  if (!image || image->type < Indexed8 || image->type > Bgra32) return -1;
  if (image->width > kMaxTextureSide || image->height > kMaxTextureSide) return -1;
  if (image->width < 0 || image->height < 0) return -1;
  Surface* made;
  const Surface* texture = PaddedBgra32(image, &made);
  if (!texture) return -1;
  int32_t width = texture->width, height = texture->height;
  size_t bytes = size_t(width) * size_t(height) * 4;
  uint32_t* texels = static_cast<uint32_t*>(malloc(bytes));
  TextureEntry* grown = nullptr;
  if (texels)
    grown = static_cast<TextureEntry*>(
        realloc(g_textureTable.entries, sizeof(TextureEntry) * size_t(g_textureTable.count + 1)));
  if (!grown) {
    free(texels);
    FreeSurface(made);
    return -1;
  }
  memcpy(texels, texture->pixels, bytes);
  FreeSurface(made);
  g_textureTable.entries = grown;
  int32_t index = g_textureTable.count++;
  int32_t log2Width = std::popcount(uint32_t(width - 1));
  grown[index] = TextureEntry{1, height, width, height - 1, width - 1, log2Width, texels};
  return index;
}

TextureEntry* GetTexture(TextureEntry* out, int32_t index) {
  if (index >= 0 && index < g_textureTable.count)
    *out = g_textureTable.entries[index];
  else
    *out = g_textureTable.solid;
  return out;
}

TextureEntry* GetTextureTable() { return g_textureTable.entries; }

void SetSolidColor(uint32_t argb) {
  g_textureTable.solidColor = argb;
  g_textureTable.solid.texels = &g_textureTable.solidColor;
}

void FreeAllTextures() {
  for (int32_t i = 0; i < g_textureTable.count; i++) {
    TextureEntry& e = g_textureTable.entries[i];
    if (e.inUse && e.texels) free(e.texels);
    e.texels = nullptr;
  }
  free(g_textureTable.entries);
  g_textureTable.entries = nullptr;
  g_textureTable.count = 0;
}
