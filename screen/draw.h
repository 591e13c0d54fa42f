// The screen's drawing primitives. Each exists once per colour mode; the
// selector named here calls the member of the mode g_screen.trueColor names.
// Coordinates are screen pixels (y down); rectangles are clipped to the
// frame, a negative position skipping the source's first pixels.
#pragma once

#include <cstdint>

// A plain image handed to PutImageRect / GetImageRect: w x h pixels of the
// current mode's size, rows bottom-up like the frame buffers.
void PutImageRect(uint8_t* dst, const uint8_t* src, int x, int y, int w, int h);
void GetImageRect(uint8_t* dst, const uint8_t* src, int x, int y, int w, int h);
// kind 0: saved -> back; 1: back -> saved; 2: particle background -> display.
void CopyScreenRect(int kind, int srcX, int srcY, int w, int h, int dstX, int dstY);
void MoveBackRect(int srcX, int srcY, int w, int h, int dstX, int dstY);
void PutPicture(uint8_t* dst, int x, int y, int opaque);
void ComposeMaskPlane(uint8_t* dst, int x, int y, int w, int h);
// The same from any source buffer (which may be dst) with the given way of
// laying the mask (the values of g_screen.maskPlaneEnabled).
void ComposeMaskPlaneFrom(const uint8_t* src, uint8_t* dst, int x, int y, int w, int h, int mode);
void RefreshParticleRect(int x, int y, int w, int h);
void FillBufferRect(uint8_t* buffer, int colorIndex, int x, int y, int w, int h);
void FillRectIndex(int refreshType, int colorIndex, int x, int y, int w, int h, int resetMask);
void FillRectColor(int colorIndex, int opacity, int refreshType, int x, int y, int w, int h);
void FillMaskPlane(int index, int opacity, int x, int y, int w, int h);
void TintRange(int opacity, int first, int count, uint32_t color);
void ShrinkDisplayBuffer(uint8_t* dst, int xDiv, int yDiv);

// 24-bit operations on the current picture and on rectangles. Their
// targets: 0 the back buffer, 1 the saved buffer, kBlendIntoPicture the
// current picture itself (the blend's result replaces its pixels).
enum : int { kBlendIntoPicture = 3 };
void BlendPicture8(int underSaved, int target, int percent);
void BlendPicture24(int underSaved, int target, int percent, int noKey);
void ComposePictureAlpha(int underSaved, int target, int scale, int type);
void BlendPicture8Alpha(int underSaved, int target, int fade);
void BlendImage32(const uint8_t* bgraPixels, uint8_t* dst24, int opacity);
void TintBufferRect(int useSaved, int x, int y, int w, int h, int percent, int r, int g, int b);
void CrossfadeSavedRect(int x, int y, int w, int h, int percent);

// The window frame skin and the save stack of the areas under windows.
enum : int { kWindowSkinSize = 664, kWindowSaveLimit = 128 };
struct WindowSave {
  int x, y, width, height;  // the framed box
  uint8_t* pixels;          // null when the save could not be allocated
  int bpp;                  // pixel size of the colour mode the save was taken in
  // The part of the box that lay on the frame, which pixels hold: a box from
  // a script may be far larger than anything shown.
  int keptX, keptY, keptWidth, keptHeight;
  int window;  // the number of the message window the save belongs to
};
struct FrameBoxState {
  uint8_t windowSkin[kWindowSkinSize];  // all 255 until a skin is loaded
  WindowSave textWindowSaves[kWindowSaveLimit];
  int textWindowSaveCount;
};
extern FrameBoxState g_frameBoxes;

// The framed box of a window whose inner area starts at (x, y) and is
// innerWidth x innerHeight pixels.
void DrawFrameBoxAt(int x, int y, int innerWidth, int innerHeight);
void DrawFrameBox(int window);
void SaveUnderWindowAt(int x, int y, int innerWidth, int innerHeight);
void SaveUnderWindow(int window, int mode);
void RestoreUnderWindow(int ignored);
// SaveUnderWindow(record, mode) kept as the save of window `number`; false
// when the stack is full.
bool SaveUnderWindowAs(int number, int record, int mode);
// The stack index of a window's save, newest first, or -1.
int FindWindowSave(int number);
// The save at index moves to the top of the stack; the others keep their
// order.
void RaiseWindowSave(int index);
void ResetWindowSaves();

// Clip a rectangle to the frame; false when nothing is left. The source
// offsets say how many columns and rows a negative position cut off.
bool ClipToFrame(int* x, int* y, int* w, int* h, int* skipX, int* skipY);
