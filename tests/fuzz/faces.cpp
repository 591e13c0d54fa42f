// Button and hot-spot face entries on arbitrary bytes: parsed in each of the
// three layouts and drawn at every row around the frame's edges.
#include <cstdint>
#include <vector>

#include "screen/buttons.h"
#include "screen/screen.h"

namespace {

void DrawEveryRow(int slot) {
  const int rows = g_buttons.faces[slot].rows;
  const int places[][2] = {{-3, -3}, {10, 10}, {60, 44}, {-100000, 5}};
  for (int64_t row : {int64_t{-1}, int64_t{0}, int64_t{rows - 1}, int64_t{rows}})
    for (const auto& p : places) DrawFaceRow(slot, row, p[0], p[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = InitScreenWithSize(64, 48) == 1;
  if (!ready) return 0;
  std::vector<uint8_t> file(data, data + size);
  // The bytes as they are, then behind the 8-bit and the 32-bit sheet tags.
  for (int variant = 0; variant < 3; variant++) {
    std::vector<uint8_t> f = file;
    if (variant > 0 && f.size() >= 4) {
      f[0] = 'C';
      f[1] = 'P';
      f[2] = variant == 2 ? 4 : 1;
      f[3] = 0;
    }
    if (AddButtonFace(f.data(), f.size())) {
      DrawEveryRow(0);
      AddButton(1, 0, 0, 5, 5);
      HighlightButton(0, 0, 1);
      DrawButtonPressed(0, 1, 1);
    }
    if (LoadHotspotFace(f.data(), f.size())) {
      DrawEveryRow(kHotspotFaceSlot);
      AddHotspot(1, 0, 0, 0, 10, 10, 2, 2);
      g_buttons.hotspotsShown = 1;
      TrackHotspots(3, 3);
    }
    FlushButtonDirt();
    ResetButtonState();
    AllocButtonList();
  }
  return 0;
}
