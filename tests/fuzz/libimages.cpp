// PNG, JPEG and GIF through libpng, libjpeg and giflib on arbitrary bytes:
// every library error must come back as a refusal, never end the process.
#include <cstdint>
#include <vector>

#include "image/loaders.h"
#include "tests/fuzz/fuzz_pictures.h"

namespace {

uint32_t Be32At(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Declared sizes past the filter: the PNG header, the GIF screen, any JPEG
// frame header.
bool TooLarge(const uint8_t* d, size_t n) {
  if (n >= 24 && FuzzPictureTooLarge(Be32At(d + 16), Be32At(d + 20))) return true;
  if (n >= 10 && FuzzPictureTooLarge(d[6] | (d[7] << 8), d[8] | (d[9] << 8), 8)) return true;
  for (size_t i = 0; i + 9 <= n; i++)
    if (d[i] == 0xFF && d[i + 1] >= 0xC0 && d[i + 1] <= 0xCF && d[i + 1] != 0xC4 &&
        d[i + 1] != 0xC8 && d[i + 1] != 0xCC &&
        FuzzPictureTooLarge((d[i + 5] << 8) | d[i + 6], (d[i + 7] << 8) | d[i + 8], 3))
      return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (TooLarge(data, size)) return 0;
  std::vector<uint8_t> file(data, data + size);
  FreeSurface(LoadPng(file.data(), file.size()));
  FreeSurface(LoadJpeg(file.data(), file.size()));
  FreeSurface(LoadGif(file.data(), file.size()));
  return 0;
}
