// Input filters shared by the picture fuzz targets. A picture whose declared
// size is large is legal (allocations up to 2 GiB are allowed) but would only
// exhaust the fuzzer's memory limit, so such inputs are skipped.
#pragma once

#include <cstddef>
#include <cstdint>

inline bool FuzzPictureTooLarge(uint64_t width, uint64_t height, uint64_t bytesPerPixel = 4) {
  return width * height * bytesPerPixel > (uint64_t(16) << 20);
}

// A packed picture entry's header at data (16 bytes or more).
inline bool FuzzPackedTooLarge(const uint8_t* data, size_t size) {
  if (size < 16) return false;
  uint64_t w = data[8] | (data[9] << 8), h = data[10] | (data[11] << 8);
  return FuzzPictureTooLarge(w, h + 1);
}
