// Handlers of the tint, palette-animation and crossfade opcodes (113-117,
// 120-123) and of the screen and buffer opcodes (156-163).
#pragma once

int OpTintToColor();
int OpTintFromColor();
int OpTintRect();
int OpTintPaletteRamp();
int OpTintPalette();
int OpStartPaletteAnim();
int OpWaitPaletteAnim();
int OpStopPaletteAnim();
int OpCrossfadeSaved();
int OpScrollWindow();
int OpShakeScreen();
int OpPresentStretched();
int OpCopyWholeBuffer();
int OpCopyWindowArea();
int OpClearSavedBuffer();
int OpCopyRect();
int OpCopyBuffer();
