// The text canvas: a screen-sized transparent 32-bit image on which the
// message display draws its characters with the glyph renderer; layer
// composition blends it over the composed picture, and outside layer mode
// it is blended onto the back buffer on request. Its rows are stored
// bottom-up like the frame buffers' (memory row 0 is the bottom screen row),
// so the glyph renderer stores its coverage bottom-up while it exists.
//
// Also the switches that begin and end layer mode and turn layer display
// on and off.
#pragma once

#include <cstdint>

#include "image/surface.h"

struct TextCanvasState {
  Surface* canvas;    // null while there is none
  Surface* snapshot;  // the copy SaveTextCanvas keeps
  int exists;         // exists and on are set and cleared together
  int on;
};
extern TextCanvasState g_textCanvas;

// The layer mode's switches and what its first start sets up.
struct LayerModeState {
  int layerModeOn;     // composition replaces direct drawing
  int setUp;           // the first start has set the composition up
  int layerDisplayOn;  // composition results reach the window
  int viewX, viewY;    // the view offset
  // The layer area in which the text window is blended.
  int textRectX, textRectY, textRectWidth, textRectHeight;
};
extern LayerModeState g_layerMode;

// Every canvas operation below does nothing while the canvas is off.
void BeginTextCanvas();
void EndTextCanvas();
inline bool TextCanvasExists() { return g_textCanvas.exists != 0; }
// Draws a character whose cell has its left at x and its top at canvas row
// y (rows counted up from the bottom of the screen), and refreshes the
// screen area it covers.
void DrawCanvasChar(uint16_t code, int x, int y);
// Blends the canvas over the 24-bit back buffer, their bottom rows together.
void ComposeTextCanvas();
// Fills a rectangle of the canvas (rows counted up from the bottom) with an
// ARGB colour.
void FillCanvasRect(uint32_t argb, int x, int y, int width, int height);
// Moves the text of an area up one line: y is the canvas row of the area's
// top (the screen height minus its top on screen), the area runs height rows
// down from it; its lowest linePitch rows are cleared.
void ScrollTextCanvas(int x, int y, int width, int height, int linePitch);
// width -1 takes the current cell width for both sides and keeps the
// spacings.
void SetCanvasFont(const char* faceSjis, int width, int height, int spacingA, int spacingB);
// Colours are 0x00RRGGBB words; they are stored opaque.
void SetCanvasTextStyle(int backgroundOn, int shadowOn, int outlineWidth, uint32_t textColor,
                        uint32_t backgroundColor, uint32_t outlineColor, uint32_t shadowColor);
// Whether the message text goes to the canvas (while it exists).
void SetTextCanvasInUse(int on);
void SaveTextCanvas();
// Copies the snapshot back; keep 0 then frees it.
void RestoreTextCanvas(int keep);

void BeginLayerMode();
void EndLayerMode();
void SetLayerDisplay(int on);
inline bool LayerModeOn() { return g_layerMode.layerModeOn != 0; }
inline bool LayerDisplayOn() { return g_layerMode.layerDisplayOn != 0; }

// The canvas, the layer mode's switches, the glyph renderer, the message
// windows, the direct text drawing and the text input boxes back to their
// start (the screen layer's reset).
void ResetTextLayerRecords();
