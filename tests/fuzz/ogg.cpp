// The Ogg Vorbis reader (open, decode, seek) on arbitrary bytes, and on a
// real image damaged by them: the first byte chooses.
#include "sound/ogg.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/soundwriters.h"

namespace {

// The encoded tone is made on the first call and then shared by every run; Damaged works on its
// own copy.
const std::vector<uint8_t>& RealImage() {
  static const std::vector<uint8_t> image =
      EncodeOggVorbis(ToneSamples(2, 22050, 30000, 440, 0.5), 2, 22050, 0.1f);
  return image;
}

// Byte patches (offset, value) from the input, and a length to cut to.
std::vector<uint8_t> Damaged(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image = RealImage();
  size_t i = 0;
  if (size >= 2) {
    // The first two bytes, read big-endian, pick the cut as a fraction of 65535 of the length:
    // 0x8000 on a 10,000-byte image gives 5,000. A cut of 64 or less keeps the whole image.
    size_t cut = (static_cast<size_t>(data[0]) << 8 | data[1]) * image.size() / 65535;
    if (cut > 64) image.resize(cut);
    i = 2;
  }
  for (; i + 3 <= size && !image.empty(); i += 3) {
    // Each later three-byte group sets one byte, at its 16-bit value times 7 wrapped to the image
    // length.
    size_t at = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) * 7 % image.size();
    image[at] = data[i + 2];
  }
  return image;
}

void Exercise(const std::vector<uint8_t>& image, bool fromFile) {
  uint8_t* copy = new uint8_t[image.size() + 1];
  if (!image.empty()) memcpy(copy, image.data(), image.size());
  OggMemReader* r = OpenOggMemory(copy, image.size(), fromFile);
  if (!r) return;
  if (fromFile) {
    std::vector<uint8_t> piece(static_cast<size_t>(r->chunk));
    // The seek targets are the start, a third of the way in, just before the end and past the end.
    for (int64_t target : {int64_t{0}, r->dataLength / 3, r->dataLength - 4, r->dataLength + 400}) {
      if (!SeekOgg(r, target, true)) continue;
      for (int i = 0; i < 3; i++) {
        TakeOggPcm(r, piece.data(), r->chunk);
        if (BufferOggPcm(r, true, 0) == 0) break;
      }
    }
  } else {
    // Buffering goes on until it adds nothing, then seeks to the middle and back to the start.
    while (BufferOggPcm(r, false, r->fill) > 0) {
    }
    SeekOgg(r, r->dataLength / 2, false);
    SeekOgg(r, 0, false);
  }
  CloseOggMemory(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Bit 0 of the first byte picks the damaged real image over the raw bytes; bit 1 picks the file
  // mode.
  std::vector<uint8_t> image =
      data[0] & 1 ? Damaged(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
  Exercise(image, (data[0] & 2) != 0);
  return 0;
}
