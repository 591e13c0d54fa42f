// DecompressLz on arbitrary bytes into a fixed buffer: it must neither read
// past the source nor write past the capacity (ASan catches both), and it
// must agree with a plain byte-at-a-time decoder on the result and on every
// byte it produced.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/bytes.h"
#include "data/pack.h"

// Compiled here rather than taken from the data library, so that the
// fuzzer's coverage instrumentation (given to this target only) reaches the
// decoder.
#include "data/unpack.cpp"  // NOLINT(bugprone-suspicious-include)

namespace {

int64_t PlainDecompressLz(const uint8_t* source, size_t size, uint8_t* out, size_t capacity) {
  if (size < 4) return -1;
  size_t unpacked = LoadLe32(source), pos = 4, produced = 0;
  while (produced < unpacked && produced < capacity) {
    if (pos >= size) return -1;
    uint8_t token = source[pos++];
    if (token < 0x80) {
      size_t run = token + 1u;
      if (run > size - pos) return -1;
      for (size_t i = 0; i < run && produced < capacity; i++) out[produced++] = source[pos + i];
      pos += run;
    } else {
      if (pos >= size) return -1;
      uint8_t next = source[pos++];
      size_t count = (next & 0x1Fu) + 1, distance = (((token & 0x7Fu) << 3) | (next >> 5)) + 1;
      if (distance > produced) return -1;
      for (size_t i = 0; i < count && produced < capacity; i++, produced++)
        out[produced] = out[produced - distance];
    }
  }
  return static_cast<int64_t>(produced);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy so a read past the end is a heap overflow.
  std::vector<uint8_t> source(data, data + size);
  size_t capacity = size > 0 ? data[0] * 64u : 0;
  uint8_t* out = static_cast<uint8_t*>(malloc(capacity ? capacity : 1));
  int64_t n = DecompressLz(source.data(), source.size(), out, capacity);
  if (n > static_cast<int64_t>(capacity)) abort();
  uint8_t* plain = static_cast<uint8_t*>(malloc(capacity ? capacity : 1));
  int64_t m = PlainDecompressLz(source.data(), source.size(), plain, capacity);
  if (m != n || (n > 0 && memcmp(out, plain, static_cast<size_t>(n)) != 0)) abort();
  free(plain);
  free(out);
  return 0;
}
