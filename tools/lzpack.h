// The packer for the program's LZ format (what DecompressLz in data/pack.h
// reads): a 4-byte unpacked size, then tokens: a byte t < 0x80 followed by
// t + 1 literal bytes, or two bytes 0x80 | (d - 1) >> 3, ((d - 1) & 7) << 5 |
// (n - 1) copying n bytes (1-32) from d bytes back (1-1024).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/packformat.h"

// Pack size bytes of data (at most 4 GiB). Lazy matching over hash chains:
// the output always unpacks to exactly the input.
std::vector<uint8_t> LzPack(const uint8_t* data, size_t size);
inline std::vector<uint8_t> LzPack(const std::vector<uint8_t>& data) {
  return LzPack(data.data(), data.size());
}
inline std::vector<uint8_t> LzPack(const std::string& data) {
  return LzPack(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

// Unpack a whole LZ block (its header names the size); false when damaged.
bool LzUnpack(const uint8_t* packed, size_t size, std::vector<uint8_t>* out);
