// Palette effects of the 8-bit colour mode: setting entries from decoded
// pictures, applying the palette to the screen, tints of entry ranges and
// the sixteen timed palette animations stepped by the frame tick.
#pragma once

#include <cstdint>

// One entry of g_palettes.palette and g_palettes.shownPalette: red, green, blue, flags.
struct PaletteEntry {
  uint8_t red, green, blue, flags;
};

enum : int { kPaletteAnimCount = 16 };

struct PaletteAnim {
  uint8_t active;
  uint8_t endMode;  // 1 reverse at an end, 2 stop at an end
  uint32_t lastTime;
  uint8_t interval;  // milliseconds, kept in 8 bits
  int32_t level;     // percent 0-100
  int32_t step;
  uint8_t red, green, blue;
  int32_t first;
  int32_t count;
};

// The palettes of the 8-bit mode and their animations; the blocks are
// allocated with the frame buffers and freed with them.
struct PaletteState {
  PaletteEntry* palette = nullptr;       // 256 entries (block of 1,200 bytes)
  PaletteEntry* shownPalette = nullptr;  // 256 entries (block of 1,200 bytes)
  PaletteAnim* paletteAnims = nullptr;   // 16 records (the 512-byte block)
  int paletteAnimList[kPaletteAnimCount] = {};
  int paletteAnimCount = 0;
};
extern PaletteState g_palettes;
// Free the palette blocks and restore the start state.
void ResetPaletteState();

// Copy count entries of colours (each red, green, blue, flags) into
// g_palettes.palette from entry first, copy the palette into g_palettes.shownPalette and,
// unless count is 256, remap the current picture: a pixel value v below
// count becomes first + v, any other value 255. The range is clamped to
// the palette.
void SetPaletteRemap(const uint8_t* colours, int first, int count);
// Make g_palettes.palette the colours the screen shows (8-bit mode only).
void ApplyPalette();
// Tint entries first..first+count-1 toward the colour at opacity percent.
void TintPalette(int opacity, int first, int count, int red, int green, int blue);
void SetPaletteAnimation(int index, int mode, int first, int count, int red, int green, int blue,
                         int interval, int step);
void StartPaletteAnimation(int index);
void StopPaletteAnimation(int index, int keep);
// One step of every running animation; called by the frame tick.
void AnimatePaletteStep();
// Non-zero while any palette animation runs (main-loop mode 19 waits on it).
int PaletteAnimationRunning();
