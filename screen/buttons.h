// Three small clickable-area systems of the script: buttons (boxes with image
// or colour faces, chosen in the select loop of main-loop mode 10), hot spots
// (always-on buttons drawn with face slot 16, polled with every click wait)
// and hover regions (rectangles that start a hook script when the pointer
// enters or leaves them, main-loop mode 24).
//
// Faces are vertical strips of rows, each face width x height pixels: a
// button or hot spot of state s shows row 3s (normal), 3s + 1 (highlight) or
// 3s + 2 (pressed). A 32-bit face is blended with its alpha over the saved
// buffer into the back buffer (over the presented buffer in layer mode); an
// 8-bit face writes its bytes into the colour-index bytes of the mask plane.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/screen.h"

enum : int {
  kFaceSlots = 17,
  kScriptFaceSlots = 16,  // slots 0-15: the script's faces, filled in order
  kHotspotFaceSlot = 16,
  kButtonCapacity = 64,
  kHotspotCapacity = 16,
  kRowsPerState = 3,
  kButtonPressMs = 500,  // how long mode 20 shows a pressed button
  kNoButton = -1,
  kNoHotspotKey = -1,     // an empty hot-spot slot; also "no wheel binding"
  kRowNoColorFace = 255,  // a colour-face button with this row value is never lit
};

// The faces of a button or hot spot in its states.
enum FaceRow : int { kFaceNormal = 0, kFaceHighlight = 1, kFacePressed = 2 };

// The three layouts of a face entry.
enum : uint16_t {
  kFaceSheetTag = 0x5043,  // "CP" read as a little-endian word
  kFaceSheet32 = 4,        // the word after "CP" of a 32-bit sheet
};
enum : size_t {
  kFacePlainHeaderSize = 4,  // width u16, height u16, then 8-bit pixels
  kFaceSheetHeaderSize = 24,
  kFaceSheetWidthAt = 12,
  kFaceSheetHeightAt = 16,
  kFacePaletteSize = 1024,  // 8-bit sheets: a palette after the header
};

struct ButtonFace {
  int used;
  int image;        // 1: 32-bit pixels with alpha; 0: 8-bit pixels or a colour face
  uint8_t* pixels;  // owned; null for a colour face
  int32_t color;    // colour faces
  int32_t width, height;
  int32_t rows;  // rows the pixels hold
};

struct Button {
  uint8_t face;
  int16_t row;  // state x 3
  int32_t id;   // kNoButton: skipped by key navigation, still hit by the pointer
  ScreenRect rect;
  int lit;  // a colour face is shown inverted (highlighted)
};

struct Hotspot {
  ScreenRect rect;
  int32_t key;  // kNoHotspotKey: empty
  int32_t row;  // state row of the face sheet, or the tint colour of a colour face
  int32_t imageX, imageY;
};

struct HoverRegion {
  int32_t key;
  int inside;
  ScreenRect rect;
  uint32_t target;  // script position of the hook
  HoverRegion* prev;
  HoverRegion* next;
};

struct ButtonState {
  ButtonFace faces[kFaceSlots];
  int32_t faceCount;  // script faces in use
  Button buttons[kButtonCapacity];
  int32_t buttonCount;
  int listReady;  // the button list exists (start-up to teardown)
  // The hit map: one byte per screen pixel, top-down; 0xFF no button.
  uint8_t* hitMap;
  int32_t hitMapWidth, hitMapHeight;
  ScreenRect dirty;  // what drawing changed since the last flush
  int dirtyPending;
  // The select loop.
  int32_t style, pressEffect;
  int32_t current;  // index of the highlighted button, -1 none
  int32_t lastPointerX, lastPointerY;
  int navReady;                         // every key was released since the last key move
  int32_t pressedButton, pressedStyle;  // what mode 20 draws normal again
  int hoverHookOn;
  uint32_t hoverHookTarget;
  // Wheel bindings: the value a wheel turn reports (a button id in the
  // select loop, a hot-spot key otherwise); kNoHotspotKey none.
  int32_t wheelUp, wheelDown;
  // Hot spots.
  Hotspot hotspots[kHotspotCapacity];
  int32_t hotspotCount;
  int hotspotsShown;
  // Hover regions, newest first.
  HoverRegion* hoverRegions;
};
extern ButtonState g_buttons;

// Faces. A face entry is refused (no face added) when it is short, empty or
// its layout's header does not fit; 0 then, else 1.
int ParseFaceEntry(const uint8_t* data, size_t size, ButtonFace* face);
int AddButtonFace(const uint8_t* data, size_t size);
int AddColorButtonFace(int32_t color, int32_t width, int32_t height);
// all: every script face, the button list and the wheel bindings; else the
// last face only.
void FreeButtonFaces(int all);
void FreeFace(ButtonFace* face);
// Draw row `row` of a face with its top-left corner at (x, y); a row the
// face does not hold draws nothing.
void DrawFaceRow(int slot, int64_t row, int x, int y);
// Hand the dirty rectangle to RefreshRect and empty it.
void FlushButtonDirt();
void AddButtonDirt(int x, int y, int w, int h);
// The dirty rectangle, emptied (an empty rectangle when nothing is dirty).
ScreenRect TakeButtonDirt();

// Buttons.
void AllocButtonList();
void FreeButtonList();
int AddButton(int32_t id, int32_t state, int32_t face, int32_t x, int32_t y);
void ClearButtons(int erase);
int ButtonAtPoint(int x, int y);
// Draw an 8-bit picture (rows bottom-up, as the current picture holds them)
// into the hit map with its top-left corner at (x, y), clipped to the map.
void SetButtonHitMap(const uint8_t* bottomUpRows, int width, int height, int x, int y);
void FreeButtonHitMap();
void HighlightButton(int index, int normal, int style);
void DrawButtonPressed(int index, int style, int pressed);
void BeginButtonSelect(int32_t style, int32_t pressEffect, int32_t initialId);
// One step of the select loop (main-loop mode 10).
void PollButtonSelect();
// Mode 20's deadline has passed: the pressed button is drawn normal again.
void ReleasePressedButton();

// Hot spots.
int LoadHotspotFace(const uint8_t* data, size_t size);
void SetHotspotColorFace(int32_t color, int32_t width, int32_t height);
void ResetHotspotFace();
void ClearHotspotRecords();
int AddHotspot(int32_t key, int32_t row, int32_t left, int32_t top, int32_t right, int32_t bottom,
               int32_t imageX, int32_t imageY);
// which 0 wheel up, 1 wheel down; anything else is refused (0).
int SetWheelBinding(int32_t which, int32_t key);
// Redraw every hot spot at the point (hovered or normal) and report the
// shortcut held or the key under the point, 0 for none.
int TrackHotspots(int x, int y);
void RedrawHotspots();
// Layer composition: every hot spot drawn onto the composed picture, hovered
// when its key is hoveredKey; the area drawn is returned (and not flushed).
ScreenRect DrawHotspotsComposed(int32_t hoveredKey);
void DrawHotspotPressed(int pressed, int32_t key);
int HotspotShortcut();
// The key of the first hot spot holding the point, 0 none.
int32_t HotspotKeyAt(int x, int y);

// Hover regions.
void AddHoverRegion(int32_t key, int32_t x, int32_t y, int32_t width, int32_t height,
                    uint32_t target);
uint32_t HoverRegionTarget(int32_t key);
int HoverRegionInside(int32_t key);
void TrackHoverRegions();
void RemoveHoverRegions(int32_t key);

// A rectangle from a script's place and size, its sides held to the 32-bit
// range.
ScreenRect RectOfSize(int64_t x, int64_t y, int64_t w, int64_t h);
bool RectHolds(const ScreenRect& r, int x, int y);
// The part of a rectangle inside the frame; false (and an empty rectangle)
// when none is. The screen's primitives are handed only such parts.
bool ClipToFrameRect(const ScreenRect& r, ScreenRect* inside);

// Free everything and restore the start state.
void ResetButtonState();
