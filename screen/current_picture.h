// The current picture: the last unpacked packed picture that the drawing
// primitives put on screen. 1 byte per pixel (palette indexes) in 8-bit mode
// or 3 (blue, green, red) in 24-bit mode, rows bottom-up; the second buffer
// holds an alpha or opacity plane when the picture carries one.
#pragma once

#include <cstdint>

extern uint8_t* g_picturePixels;
extern uint8_t* g_picturePalette;
extern int32_t g_pictureWidth, g_pictureHeight;
extern int32_t g_pictureX, g_pictureY;
