// The SDL dialog views as tests and benchmarks reach them, without SDL's
// own types.
#pragma once

#include "platform/platform.h"

// Draw one frame of the dialog's view now; false when it has no shown view.
bool SdlDialogDrawFrame(int dialog);
// Clear the view's window and present it, drawing no dialog (the cost of the
// window alone); false when it has no view.
bool SdlDialogClearFrame(int dialog);
// The view's client area on the screen; false when it has no view.
bool SdlDialogClientRect(int dialog, PlatformRect* out);
// Start the SDL backend on SDL's dummy video driver (no display): for
// benchmarks that measure drawing alone.
void SdlUseDummyVideo();
