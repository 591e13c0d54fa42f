// The frame buffers, the colour mode and presentation: the one picture of
// the game screen that drawing writes and that reaches the window.
//
// Buffers store rows bottom-up: screen row y (counted down from the top) is
// buffer row frame height - 1 - y. In 24-bit mode a pixel is blue, green,
// red; in 8-bit mode one palette index, using the first w * h bytes of the
// same w * h * 3 block.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScreenRect {
  int left, top, right, bottom;
};

struct ColorEntry {
  uint8_t blue, green, red, extra;
};

// The header handed to the window with the pixels: size, bit count and the
// 256 colour slots {blue, green, red, 0} of the 8-bit mode.
struct FrameInfo {
  int32_t width, height;
  int32_t bitCount;
  ColorEntry colors[256];
};

// The frame buffers and what presentation keeps between passes.
struct ScreenState {
  int32_t frameWidth = 0, frameHeight = 0;
  int trueColor = 1;  // 1: 24-bit buffers; 0: 8-bit palettised
  uint8_t* backBuffer = nullptr;
  uint8_t* savedBuffer = nullptr;
  uint8_t* displayBuffer = nullptr;
  uint16_t* maskPlane = nullptr;  // low byte colour index (255 see-through), high byte opacity %
  int maskPlaneEnabled = 1;
  FrameInfo* frameInfo = nullptr;
  ColorEntry colorTable[256] = {};
  ScreenRect dirtyRect = {0, 0, 0, 0};
  int dirtyPending = 0;
  int presentMode = 1;  // 1 present, 2 drop, other: collect into deferredRect
  ScreenRect deferredRect = {0, 0, 0, 0};
  int presentOffsetX = 0, presentOffsetY = 0;
  int transitionSpeed = 0, transitionDelay = 0;
  int waitForTransition = 0;
  int displayIsPalettized = 0;
};
extern ScreenState g_screen;

// Largest frame side a pack or a script may ask for.
enum : int { kMaxFrameSide = 4096 };

// The cursor shapes of the platform, in the order it keeps the engine's own
// cursor images; 0 is the arrow.
enum : int {
  kCursorArrow = 0,
  kCursorPush2 = 1,
  kCursorPush1 = 2,
  kCursorVoice1 = 3,
  kCursorVoice3 = 4,
  kCursorVoice2 = 5,
  kCursorAuto2 = 6,
  kCursorAuto1 = 7,
};

// Bytes per pixel of the current colour mode (3 or 1).
inline int ScreenBpp() { return g_screen.trueColor ? 3 : 1; }
// Start of screen row y of a frame buffer with bpp bytes per pixel.
inline uint8_t* ScreenRow(uint8_t* buffer, int y, int bpp) {
  return buffer + (static_cast<size_t>(g_screen.frameHeight - 1 - y) *
                   static_cast<size_t>(g_screen.frameWidth)) *
                      static_cast<size_t>(bpp);
}
inline uint16_t* MaskRow(int y) {
  return g_screen.maskPlane + static_cast<size_t>(g_screen.frameHeight - 1 - y) *
                                  static_cast<size_t>(g_screen.frameWidth);
}

// Set-up and teardown.
int InitScreen();
// The set-up once the game's size is known (InitScreen reads it from the
// scenario pack); 0 for a size outside 1..kMaxFrameSide or no memory.
int InitScreenWithSize(int width, int height);
int AllocScreenBuffers();
int FreeScreenBuffers();
int SetScreenSize(int width, int height);
int SetColorMode(int trueColor);
// Restore every screen global to its start state, freeing what is held.
void ResetScreenState();
// Every record of the screen (buffers, palettes, transition, raster wave,
// frame boxes, the current picture, text and its windows, buttons and icon
// sets, cel animations, particles, digit sheets and tone maps) and those of
// the layers below.
void ResetScreenLayer();

// A rectangle is empty when right <= left or bottom <= top; a union with an
// empty one is the other.
bool ScreenRectEmpty(const ScreenRect& r);
void UnionScreenRect(ScreenRect* into, const ScreenRect& add);

// Presentation.
int ClipSpan(int length, int limit, int position);
void UnionDirtyRect(int x, int y, int width, int height);
void ClearDirtyRect();
void RefreshRect(int type, int x, int y, int width, int height);
// Presentation held back and then let go leaves what was drawn meanwhile in
// the deferred rectangle, not yet in the display buffer: compose it there
// (type 0) and empty it. Nothing while presentation is still held back or
// dropped.
void ComposeDeferredRect();
void PresentPass();
void PresentRect(int x, int y, int width, int height, int dstX, int dstY);
void PresentFrame(int srcX, int srcY, int srcWidth, int srcHeight, int dstX, int dstY, int dstWidth,
                  int dstHeight);
void PresentWithOffset(int dx, int dy);
void ShakeScreen(int amplitudeX, int amplitudeY);
void ScrollScreen(int dx, int dy);
// Copy a rectangle of what the window shows to another place of it.
void CopyWindowArea(int srcX, int srcY, int width, int height, int dstX, int dstY);
// The presented buffer of RefreshRect: the particle background while
// particle sprites exist, else the display buffer.
uint8_t* PresentTarget();
// A whole-frame buffer of w * h * 3 bytes plus slack, zeroed; null when the
// size is 0 or memory runs out.
uint8_t* AllocFrameBuffer();
