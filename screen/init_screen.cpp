// The screen's start-up from the game header of the scenario pack. Kept
// apart so that programs and tests that size the screen themselves do not
// need the pack layer.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/pack.h"
#include "screen/screen.h"

int InitScreen() {
  uint32_t length = 0;
  uint8_t* header = LoadPackEntry(0, 0, &length);
  if (!header) return 0;
  if (length < 36) {
    free(header);
    NotePackDamage("the game header is %u bytes long, not 40", length);
    return 0;
  }
  uint32_t width, height;
  memcpy(&width, header + 28, 4);
  memcpy(&height, header + 32, 4);
  free(header);
  // InitScreenWithSize refuses sizes outside 1..kMaxFrameSide.
  if (width < 1 || height < 1 || width > static_cast<uint32_t>(kMaxFrameSide) ||
      height > static_cast<uint32_t>(kMaxFrameSide)) {
    NotePackDamage("the game header's screen of %u x %u lies outside 1 x 1 to %d x %d", width,
                   height, kMaxFrameSide, kMaxFrameSide);
    return 0;
  }
  if (InitScreenWithSize(static_cast<int>(width), static_cast<int>(height))) return 1;
  // The size is sound: only the buffers' memory can have failed.
  ShowMemoryError();
  return 0;
}
