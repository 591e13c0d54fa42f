// Both decoders of the packed picture format on arbitrary bytes: no read
// past the entry, no write past the picture (ASan catches both).
#include "image/packed.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/current_picture.h"
#include "screen/screen.h"
#include "tests/fuzz/fuzz_pictures.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (FuzzPackedTooLarge(data, size)) return 0;
  // An exact-size copy so a read past the end is a heap overflow.
  std::vector<uint8_t> entry(data, data + size);
  FreeSurface(LoadPackedImage(entry.data(), entry.size()));
  // The show side boxes unknown tags; those inputs are left to the library
  // side so the run does not fill the box record.
  if (ImageTagType(entry.data(), entry.size()) != 0) {
    g_screen.trueColor = size & 1;
    UnpackImage(int(size & 0xFF), entry.data(), entry.size());
    ResetPicture();
  }
  return 0;
}
