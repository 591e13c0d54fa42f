#include "screen/current_picture.h"

// The picture decoders fill these. The definitions are weak so that the
// decoders' own definitions take their place once they are linked in, and
// the screen still links without them.
__attribute__((weak)) uint8_t* g_picturePixels = nullptr;
__attribute__((weak)) uint8_t* g_picturePalette = nullptr;
__attribute__((weak)) int32_t g_pictureWidth = 0;
__attribute__((weak)) int32_t g_pictureHeight = 0;
__attribute__((weak)) int32_t g_pictureX = 0;
__attribute__((weak)) int32_t g_pictureY = 0;
