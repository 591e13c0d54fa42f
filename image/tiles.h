// "CP" tile sheets: a grid of equal tiles stored one after another, read as
// one Surface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/surface.h"

enum : size_t { kTileSheetHeaderSize = 24 };

// A Surface of tilesAcross x tileWidth by tilesDown x tileHeight pixels
// (8-bit indexed or 32-bit), or null with g_imageError 2 (not a tile sheet,
// or its sizes do not fit the data) or 1 (memory).
Surface* LoadTileSheet(const uint8_t* data, size_t size);
