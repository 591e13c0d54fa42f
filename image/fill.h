// Solid fills of pixel runs and rectangles, one routine per pixel size.
//
// A fill value is one 32-bit word read by pixel size: the low byte (8-bit), the low 16 bits
// (16-bit), 0x00RRGGBB (24-bit, blue in the low byte), or blue, green, red, alpha from the low
// byte up (32-bit). Bits above the pixel size must be 0 for 8-bit and 16-bit fills.
#pragma once

#include <cstdint>

#include "image/surface.h"

typedef void (*SpanFillRoutine)(uint8_t* pixels, int32_t count, uint32_t value);
typedef void (*RectFillRoutine)(uint8_t* pixels, int32_t left, int32_t top, int32_t right,
                                int32_t bottom, int32_t rowLength, uint32_t value);

// Writes `count` consecutive pixels from `pixels` (count 0 or less writes nothing).
void FillSpan8(uint8_t* pixels, int32_t count, uint32_t value);
void FillSpan16(uint8_t* pixels, int32_t count, uint32_t value);
void FillSpan24(uint8_t* pixels, int32_t count, uint32_t value);
void FillSpan32(uint8_t* pixels, int32_t count, uint32_t value);

// Fills every (x, y) with left <= x < right, top <= y < bottom of top-down rows `rowLength`
// pixels long; an empty rectangle fills nothing and nothing outside it is written.
void FillRect8(uint8_t* pixels, int32_t left, int32_t top, int32_t right, int32_t bottom,
               int32_t rowLength, uint32_t value);
void FillRect16(uint8_t* pixels, int32_t left, int32_t top, int32_t right, int32_t bottom,
                int32_t rowLength, uint32_t value);
void FillRect24(uint8_t* pixels, int32_t left, int32_t top, int32_t right, int32_t bottom,
                int32_t rowLength, uint32_t value);
void FillRect32(uint8_t* pixels, int32_t left, int32_t top, int32_t right, int32_t bottom,
                int32_t rowLength, uint32_t value);

// Indexed by SurfaceType 1-4; cell 0 holds a routine that draws nothing.
extern const SpanFillRoutine g_spanFillTable[5];
extern const RectFillRoutine g_rectFillTable[5];

// Clips (x, y, width, height) to the Surface and fills it. A negative x or y is raised to 0
// before the size is added, so such a rectangle keeps its size and moves right or down instead
// of being cut; callers rely on that. Returns 0, or 2 for a Surface type outside 1-4.
int32_t FillSurfaceRect(Surface* surface, int32_t x, int32_t y, int32_t width, int32_t height,
                        uint32_t value);
