// The PSD loader (header, layer records, channels, PackBits, layer tree) on
// arbitrary bytes.
#include "image/psd.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  FreeSurface(LoadPsd(file.data(), file.size()));
  return 0;
}
