// "CP3X" part sets: entries of a 32-byte header and three 32-bit parts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/surface.h"

enum : size_t { kPartSetHeaderSize = 12, kPartSetEntryHeaderSize = 32, kPartHeaderSize = 16 };

// A PartSet container (kind 6), or null with g_imageError 2 (not a part
// set, or its sizes do not fit the data) or 1 (memory).
Surface* LoadPartSet(const uint8_t* data, size_t size);
