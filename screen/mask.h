// The mask plane's own operations, whole-buffer scrolls and the raster wave.
#pragma once

#include <cstdint>
#include <vector>

enum : int { kWaveTableSize = 360 };
// The raster wave: a table of sideways shifts, the phase it has reached and
// the row shifts of the frame being drawn.
struct RasterWaveState {
  int16_t waveTable[kWaveTableSize] = {};
  int wavePhase = 0;
  int rasterWaveOn = 0;
  std::vector<int16_t> waveRowShift;
};
extern RasterWaveState g_rasterWave;

void SetMaskPlaneOpacity(int opacity, int x, int y, int w, int h);
void PutPictureToMaskPlane(int refreshType, int width, int height, int x, int y, int kind);
void ScrollMaskPlane(int mode, int dx, int dy);
void ScrollBackBuffer(int which, int dx, int dy);
// One frame of the wave: every row of the back buffer shifted sideways by
// its table value into the display buffer, the mask laid over it unshifted.
void RasterWave();
void ResetMaskState();
