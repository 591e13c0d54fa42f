// DecompressLz on arbitrary bytes into a fixed buffer: it must neither read
// past the source nor write past the capacity (ASan catches both).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/pack.h"

// Compiled here rather than taken from the data library, so that the
// fuzzer's coverage instrumentation (given to this target only) reaches the
// decoder.
#include "data/unpack.cpp"  // NOLINT(bugprone-suspicious-include)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy so a read past the end is a heap overflow.
  std::vector<uint8_t> source(data, data + size);
  size_t capacity = size > 0 ? data[0] * 64u : 0;
  uint8_t* out = static_cast<uint8_t*>(malloc(capacity ? capacity : 1));
  int64_t n = DecompressLz(source.data(), source.size(), out, capacity);
  if (n > static_cast<int64_t>(capacity)) abort();
  free(out);
  return 0;
}
