#include "image/partset.h"

#include <cstdlib>
#include <cstring>

#include "data/bytes.h"

namespace {

Surface* FailPartSet(PartSet* set, int32_t error) {
  FreeSurface(reinterpret_cast<Surface*>(set));
  g_imageError = error;
  return nullptr;
}

}  // namespace

Surface* LoadPartSet(const uint8_t* data, size_t size) {
  if (!data || size < kPartSetHeaderSize || memcmp(data, "CP3X", 4) != 0) {
    g_imageError = 2;
    return nullptr;
  }
  // The entry count comes from the file: every entry needs at least its
  // header and three part headers, so a count the data cannot hold is bad
  // data, not an allocation to try.
  const uint32_t count = LoadLe32(data + 8);
  const size_t minEntry = kPartSetEntryHeaderSize + 3 * kPartHeaderSize;
  if (count > (size - kPartSetHeaderSize) / minEntry) {
    g_imageError = 2;
    return nullptr;
  }
  PartSet* set = static_cast<PartSet*>(calloc(1, sizeof(PartSet)));
  if (!set) {
    g_imageError = 1;
    return nullptr;
  }
  // The container's kind word is always 6: the file's type word is not
  // trusted, since FreeSurface dispatches on it.
  set->type = KindPartSet;
  set->entries = static_cast<PartSetEntry*>(calloc(count ? count : 1, sizeof(PartSetEntry)));
  if (!set->entries) return FailPartSet(set, 1);
  set->count = int32_t(count);
  ByteReader in(data, size);
  in.Seek(kPartSetHeaderSize);
  for (uint32_t i = 0; i < count; i++) {
    PartSetEntry& entry = set->entries[i];
    in.Bytes(entry.header, kPartSetEntryHeaderSize);
    for (PartSetPart& part : entry.parts) {
      part.x = in.I32();
      part.y = in.I32();
      uint32_t w = in.U32(), h = in.U32();
      if (in.Failed() || w > INT32_MAX || h > INT32_MAX) return FailPartSet(set, 2);
      part.width = int32_t(w);
      part.height = int32_t(h);
      const uint64_t bytes = uint64_t(w) * h * 4;
      if (bytes > in.Remaining()) return FailPartSet(set, 2);
      part.surface = CreateSurface(Bgra32, part.width, part.height);
      if (!part.surface) return FailPartSet(set, 1);
      in.Bytes(part.surface->pixels, size_t(bytes));
    }
  }
  if (in.Failed()) return FailPartSet(set, 2);
  // A part set that loads reports success: leaving the error word as the
  // loaders tried before it left it (2) would report a refusal beside a
  // result.
  g_imageError = 0;
  return reinterpret_cast<Surface*>(set);
}
