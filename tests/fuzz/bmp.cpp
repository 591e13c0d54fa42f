// The BMP loader and the show-picture BMP reader on arbitrary bytes.
#include "image/bmp.h"

#include <cstdint>
#include <vector>

#include "image/packed.h"
#include "screen/current_picture.h"
#include "screen/screen.h"
#include "tests/fuzz/fuzz_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 26) {
    // The BMP header's width and height sit at bytes 18 and 22 as little-endian signed 32-bit
    // values; only positive pairs are checked.
    int64_t w = int32_t(data[18] | (data[19] << 8) | (data[20] << 16) | (uint32_t(data[21]) << 24));
    int64_t h = int32_t(data[22] | (data[23] << 8) | (data[24] << 16) | (uint32_t(data[25]) << 24));
    // Sizes the fuzzer's memory could not hold are skipped rather than loaded.
    if (w > 0 && h > 0 && FuzzPictureTooLarge(uint64_t(w), uint64_t(h))) return 0;
  }
  // An exactly sized copy, so any read past the input is caught.
  std::vector<uint8_t> file(data, data + size);
  FreeSurface(LoadBmp(file.data(), file.size()));
  // The show-picture reader runs once per colour mode, each from a freshly reset picture.
  for (int mode : {0, 1}) {
    ResetPicture();
    g_screen.trueColor = mode;
    LoadPictureFromBmp(file.data(), file.size());
  }
  ResetPicture();
  return 0;
}
