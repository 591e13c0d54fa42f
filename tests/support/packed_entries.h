// Show-side packed picture entries for tests and fuzz targets, made by the
// project's encoder (link `tools`).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/picenc.h"

// An entry of the kind at (x, y) from top-down pixels (and, for CT and CC,
// alpha), with a palette of 256 red, green, blue triples (zeros when null),
// so 8-bit pictures keep their indexes as they are.
inline std::vector<uint8_t> ShowPictureEntry(PackedKind kind, int x, int y, int w, int h,
                                             const uint8_t* pixels, const uint8_t* alpha = nullptr,
                                             const uint8_t* paletteRgb = nullptr) {
  std::vector<uint8_t> zeros(256 * 3, 0);
  PackedPictureSource s;
  s.kind = kind;
  s.x = x;
  s.y = y;
  s.width = w;
  s.height = h;
  s.pixels = pixels;
  s.alpha = alpha;
  s.paletteRgb = paletteRgb ? paletteRgb : zeros.data();
  s.paletteCount = 256;
  return EncodePackedPicture(s, PackedSide::Show, false);
}
