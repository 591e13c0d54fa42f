// The decoder chain: every file image that becomes a Surface (or a
// container) goes through DecodeImage, which tries the loaders in order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/surface.h"

typedef Surface* (*ImageLoader)(const uint8_t* data, size_t size);

struct ImageLoaderEntry {
  const char* name;
  ImageLoader load;
};

// The loaders in the order they are tried; the last one accepts nothing and
// sets g_imageError 5.
enum : int { kImageLoaderCount = 10 };
extern const ImageLoaderEntry g_imageLoaderTable[kImageLoaderCount];

// The first result of the loaders in table order, or null (g_imageError 5
// when no loader accepted the data). An 8-bit result gets opaque palette
// entries 0-254; entry 255 keeps its alpha.
Surface* DecodeImage(const uint8_t* data, size_t size);
// Pack entry grp of pack scn through the chain, for a load the game can do
// without (a layer's picture, a mesh texture): an entry that cannot be read
// or that no loader takes is reported in the damaged-data box (data/pack.h)
// and null returned.
Surface* DecodePackEntry(int scn, int grp);
Surface* EndOfLoaders(const uint8_t* data, size_t size);
