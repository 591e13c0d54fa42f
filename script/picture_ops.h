// Handlers of the picture, rectangle, fill, data-buffer, transition-wait and
// palette-entry opcodes (101-112, 118, 119).
#pragma once

#include <cstdint>

// A rectangle the script gives as four expressions: x, y, width, height.
struct ScriptRect {
  int32_t x, y, w, h;
};
ScriptRect ReadScriptRect();
// The byte 255 stands for the fallback rectangle; any other byte is
// followed by four expressions.
ScriptRect ReadScriptRectOr(const ScriptRect& fallback);
ScriptRect WholeFrameRect();

int OpShowPicture();
int OpShowBmp();
int OpRefreshPictureArea();
int OpGrabArea();
int OpPutGrabbed();
int OpFreeGrabbed();
int OpFillRect();
int OpLoadPictureSet();
int OpShowSetPicture();
int OpFillRectTransition();
int OpPopDataBuffer();
int OpWaitTransition();
int OpLoadPalette();
int OpSetPalette();
