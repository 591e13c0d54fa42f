// "CP" tile sheets, "CP3X" part sets and "MC" motion clips on arbitrary bytes.
#include "image/tiles.h"

#include <cstdint>
#include <vector>

#include "data/bytes.h"
#include "image/motion.h"
#include "image/partset.h"
#include "tests/fuzz/fuzz_pictures.h"

namespace {

// The first frame of a clip is a packed picture: skip huge ones.
bool ClipFrameTooLarge(const uint8_t* data, size_t size) {
  if (size < 16) return false;
  uint64_t offset = LoadLe32(data + 8);
  if (offset + 4 > size) return false;
  return FuzzPackedTooLarge(data + offset + 4, size - size_t(offset) - 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  FreeSurface(LoadTileSheet(file.data(), file.size()));
  FreeSurface(LoadPartSet(file.data(), file.size()));
  if (!ClipFrameTooLarge(file.data(), file.size()))
    FreeSurface(LoadMotionClip(file.data(), file.size()));
  // The same bytes behind each signature, so every loader sees deep input.
  for (const char* sig : {"CP", "CP3X", "MC"}) {
    std::vector<uint8_t> f = file;
    for (size_t i = 0; sig[i] && i < f.size(); i++) f[i] = uint8_t(sig[i]);
    if (sig[0] == 'M' && ClipFrameTooLarge(f.data(), f.size())) continue;
    FreeSurface(sig[1] == 'P' && !sig[2] ? LoadTileSheet(f.data(), f.size())
                : sig[0] == 'M'          ? LoadMotionClip(f.data(), f.size())
                                         : LoadPartSet(f.data(), f.size()));
  }
  return 0;
}
