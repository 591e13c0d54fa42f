// Handlers of the picture, rectangle, fill, data-buffer, transition-wait and
// palette-entry opcodes (101-112, 118, 119).
#pragma once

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
