// Test helpers for the screen: pixels by screen coordinates (y down) in any
// frame buffer, hiding the bottom-up storage, and a headless screen set-up.
#pragma once

#include <cstdint>

// Start the headless backend with a window of the frame size and set the
// screen up at w x h in the given colour mode (24-bit when trueColor).
void SetupScreen(int w, int h, bool trueColor);
void TeardownScreen();

// A pixel of a frame buffer: 0xRRGGBB in 24-bit mode, the index in 8-bit.
uint32_t GetPixel(const uint8_t* buffer, int x, int y);
void SetPixel(uint8_t* buffer, int x, int y, uint32_t value);
// A distinct value for every (x, y) and seed, valid in the current mode
// (never the colour key).
uint32_t PatternValue(int x, int y, int seed);
void FillPattern(uint8_t* buffer, int seed);
// Pixel of the headless window image as 0xRRGGBB.
uint32_t WindowPixel(int x, int y);
// The colour a frame-buffer value shows: itself in 24-bit mode, the colour
// slot of the index in 8-bit mode.
uint32_t ShownColor(uint32_t value);
uint16_t GetMask(int x, int y);
