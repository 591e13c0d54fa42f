// Icon image sets on arbitrary bytes behind the part-set signature: loaded,
// every image made an item (by its name, at its own place), drawn and
// polled.
#include <cstdint>
#include <cstring>
#include <vector>

#include "screen/icon.h"
#include "screen/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = InitScreenWithSize(64, 48) == 1;
  if (!ready) return 0;
  if (!g_iconSets.first) CreateIconSet();
  Icon* icon = g_iconSets.first;
  std::vector<uint8_t> file(data, data + size);
  // Only the part-set loader may take it: other decoders could be handed
  // pictures far larger than the input.
  const char kSig[] = "CP3X";
  for (size_t i = 0; i < 4 && i < file.size(); i++) file[i] = uint8_t(kSig[i]);
  if (LoadIconImages(icon, file.data(), file.size()) && icon->imageSet) {
    for (int32_t i = 0; i < icon->imageSet->count && i < 64; i++) {
      char name[kIconImageNameSize + 1] = {};
      memcpy(name, icon->imageSet->entries[i].header, kIconImageNameSize);
      AddIconItemAtImage(icon, name, name, i);
      AddIconSlider(icon, name, name, 0, 0, 0, 40, 40);
    }
    StartIcon(icon, 1);
    UpdateIcon(icon);
    DrawIcon(icon, g_screen.backBuffer, true);
    RedrawIconSets();
  }
  ResetIcon(icon);
  return 0;
}
