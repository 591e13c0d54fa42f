// The mask plane's own operations, whole-buffer scrolls and the raster wave.
#pragma once

#include <cstdint>

enum : int { kWaveTableSize = 360 };
extern int16_t g_waveTable[kWaveTableSize];
extern int g_wavePhase;
extern int g_rasterWaveOn;

void SetMaskPlaneOpacity(int opacity, int x, int y, int w, int h);
void PutPictureToMaskPlane(int refreshType, int width, int height, int x, int y, int kind);
void ScrollMaskPlane(int mode, int dx, int dy);
void ScrollBackBuffer(int which, int dx, int dy);
// One frame of the wave: every row of the back buffer shifted sideways by
// its table value into the display buffer, the mask laid over it unshifted.
void RasterWave();
void ResetMaskState();
