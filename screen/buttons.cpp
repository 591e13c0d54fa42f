// Button faces, the button list, the hit map, highlight and pressed faces
// and the select loop.
#include "screen/buttons.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/clip.h"
#include "core/modes.h"
#include "data/bytes.h"
#include "platform/platform.h"
#include "screen/draw.h"
#include "screen/text_canvas.h"
#include "screen/ui_hooks.h"

ButtonState g_buttons;

// The key-table entries that move between buttons and icon items.
enum : int { kNavUp = 20, kNavDown = 21, kNavLeft = 22, kNavRight = 23 };
// The system words the select loop reads and writes.
enum : int { kResultWord = 0 };
// Tint of a lit colour face, in percent.
enum : int { kColorFaceTint = 50 };

// ---------------------------------------------------------------------------
// Saturating rectangles.

ScreenRect RectOfSize(int64_t x, int64_t y, int64_t w, int64_t h) {
  return {SaturateInt32(x), SaturateInt32(y), SaturateInt32(x + w), SaturateInt32(y + h)};
}

bool RectHolds(const ScreenRect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool ClipToFrameRect(const ScreenRect& r, ScreenRect* inside) {
  const ClippedSpan x = ClipSpanTo(r.left, int64_t{r.right} - r.left, g_screen.frameWidth);
  const ClippedSpan y = ClipSpanTo(r.top, int64_t{r.bottom} - r.top, g_screen.frameHeight);
  if (x.length <= 0 || y.length <= 0) {
    *inside = {0, 0, 0, 0};
    return false;
  }
  *inside = {int(x.position), int(y.position), int(x.position + x.length),
             int(y.position + y.length)};
  return true;
}

namespace {

// The part of a rectangle inside a limitW x limitH area, with the columns
// and rows a negative position cut off; false when nothing is left. The
// skips are only read for faces and pictures, whose sides are 16-bit.
struct FrameClip {
  int x, y, w, h;
  int64_t skipX, skipY;
};

bool ClipRect(int64_t x, int64_t y, int64_t w, int64_t h, int limitW, int limitH, FrameClip* c) {
  const ClippedSpan cx = ClipSpanTo(x, w, limitW), cy = ClipSpanTo(y, h, limitH);
  if (cx.length <= 0 || cy.length <= 0) return false;
  *c = {int(cx.position), int(cy.position), int(cx.length), int(cy.length), cx.skip, cy.skip};
  return true;
}

int64_t RectWidth(const ScreenRect& r) { return int64_t{r.right} - r.left; }
int64_t RectHeight(const ScreenRect& r) { return int64_t{r.bottom} - r.top; }

bool ValidButton(int index) { return index >= 0 && index < g_buttons.buttonCount; }

// The face over the background by its alpha, per channel:
// (under x (255 - a) + face x a) >> 8. In layer mode under is dst itself.
void Blend32Row(const uint8_t* face, const uint8_t* under, uint8_t* dst, int count) {
  for (int i = 0; i < count; i++, face += 4, under += 3, dst += 3) {
    int a = face[3];
    for (int k = 0; k < 3; k++)
      dst[k] = static_cast<uint8_t>((under[k] * (255 - a) + face[k] * a) >> 8);
  }
}

// Complement every byte of a rectangle of the back buffer.
void InvertBackRect(const ScreenRect& r) {
  FrameClip c;
  if (!g_screen.backBuffer || !ClipRect(r.left, r.top, RectWidth(r), RectHeight(r),
                                        g_screen.frameWidth, g_screen.frameHeight, &c))
    return;
  int bpp = ScreenBpp();
  for (int row = 0; row < c.h; row++) {
    uint8_t* p = ScreenRow(g_screen.backBuffer, c.y + row, bpp) + static_cast<size_t>(c.x) * bpp;
    for (int i = 0; i < c.w * bpp; i++) p[i] = static_cast<uint8_t>(~p[i]);
  }
}

void FillFaceRect(int color, int opacity, const ScreenRect& r) {
  ScreenRect c;
  if (ClipToFrameRect(r, &c))
    FillRectColor(color, opacity, 0, c.left, c.top, c.right - c.left, c.bottom - c.top);
}

int Centre(int a, int b) { return SaturateInt32((int64_t{a} + b) / 2); }

void MoveCursorToButton(int index) {
  const ScreenRect& r = g_buttons.buttons[index].rect;
  g_uiHooks->moveCursorTo(Centre(r.left, r.right), Centre(r.top, r.bottom));
}

// The next enabled button from `from` one way or the other, wrapping; -1
// once a full cycle finds none (every button disabled).
int NextEnabledButton(int from, int step) {
  int n = g_buttons.buttonCount;
  if (n <= 0) return -1;
  int i = from;
  for (int tries = 0; tries < n; tries++) {
    if (i < 0)
      i = step > 0 ? 0 : n - 1;
    else
      i = (i + step + n) % n;
    if (g_buttons.buttons[i].id != kNoButton) return i;
  }
  return -1;
}

void MoveSelection(int to) {
  if (to == g_buttons.current) return;
  if (ValidButton(g_buttons.current)) HighlightButton(g_buttons.current, 1, g_buttons.style);
  g_buttons.current = to;
  if (ValidButton(to)) HighlightButton(to, 0, g_buttons.style);
}

// Up/Left and Down/Right move to the previous or next enabled button; the
// next move waits until every key is released.
void NavigateButtons() {
  int key = g_uiHooks->scanKeys();
  if (key == -1) {
    g_buttons.navReady = 1;
    return;
  }
  if (!g_buttons.navReady) return;
  int step = key == kNavUp || key == kNavLeft ? -1 : key == kNavDown || key == kNavRight ? 1 : 0;
  if (step == 0) return;
  g_buttons.navReady = 0;
  int to = NextEnabledButton(g_buttons.current, step);
  if (to < 0) return;
  MoveSelection(to);
  MoveCursorToButton(to);
}

// The pointer's button; with the hover hook on, the hook learns of each new
// button under the pointer.
void TrackButtonHover() {
  int x = g_uiHooks->cursorX(), y = g_uiHooks->cursorY();
  bool moved = x != g_buttons.lastPointerX || y != g_buttons.lastPointerY;
  g_buttons.lastPointerX = x;
  g_buttons.lastPointerY = y;
  int under = ButtonAtPoint(x, y);
  // A hit map may name indices no button has.
  if (!ValidButton(under)) under = -1;
  if (under == g_buttons.current || !moved) return;
  MoveSelection(under);
  if (g_buttons.hoverHookOn) {
    int32_t id = under >= 0 ? g_buttons.buttons[under].id : kNoButton;
    g_uiHooks->writeSystemWord(kResultWord, id);
    PushMode(kModeIconHook, id);
  }
}

// The loop ends on a chosen value: the wait for the release follows and,
// with the press effect, the pressed face is held for a while first.
void EndSelect(int pressIndex) {
  PopMode();
  PushMode(kModeWaitRelease, 0);
  if (!g_buttons.pressEffect || !ValidButton(pressIndex)) return;
  DrawButtonPressed(pressIndex, g_buttons.style, 1);
  g_buttons.pressedButton = pressIndex;
  g_buttons.pressedStyle = g_buttons.style;
  PushMode(kModeButtonRelease, static_cast<int32_t>(PlatformMilliseconds() + kButtonPressMs));
}

int ButtonWithId(int32_t id) {
  for (int i = 0; i < g_buttons.buttonCount; i++)
    if (g_buttons.buttons[i].id == id) return i;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Faces.

int ParseFaceEntry(const uint8_t* data, size_t size, ButtonFace* face) {
  *face = ButtonFace{};
  if (!data || size < kFacePlainHeaderSize) return 0;
  int32_t width, height, bpp;
  size_t offset;
  if (LoadLe16(data) != kFaceSheetTag) {
    width = LoadLe16(data);
    height = LoadLe16(data + 2);
    bpp = 1;
    offset = kFacePlainHeaderSize;
  } else {
    bpp = LoadLe16(data + 2) == kFaceSheet32 ? 4 : 1;
    offset = kFaceSheetHeaderSize + (bpp == 1 ? size_t{kFacePaletteSize} : size_t{0});
    if (size < offset) return 0;
    width = LoadLe16(data + kFaceSheetWidthAt);
    height = LoadLe16(data + kFaceSheetHeightAt);
  }
  // The sizes come from the entry: the face holds only the whole rows the
  // entry really has, and at least one.
  uint64_t rowBytes = uint64_t(width) * uint64_t(height) * uint64_t(bpp);
  if (rowBytes == 0) return 0;
  uint64_t rows = (size - offset) / rowBytes;
  if (rows == 0 || rows > uint64_t{INT32_MAX}) return 0;
  size_t bytes = size_t(rows * rowBytes);
  uint8_t* pixels = static_cast<uint8_t*>(malloc(bytes));
  if (!pixels) return 0;
  memcpy(pixels, data + offset, bytes);
  *face = {1, bpp == 4 ? 1 : 0, pixels, 0, width, height, int32_t(rows)};
  return 1;
}

void FreeFace(ButtonFace* face) {
  free(face->pixels);
  *face = ButtonFace{};
}

int AddButtonFace(const uint8_t* data, size_t size) {
  if (g_buttons.faceCount >= kScriptFaceSlots) {
    DebugTrace("button face %d refused: the face table is full", g_buttons.faceCount);
    return 0;
  }
  ButtonFace face;
  if (!ParseFaceEntry(data, size, &face)) {
    DebugTrace("button face entry of %zu bytes refused", size);
    return 0;
  }
  g_buttons.faces[g_buttons.faceCount++] = face;
  return 1;
}

int AddColorButtonFace(int32_t color, int32_t width, int32_t height) {
  if (g_buttons.faceCount >= kScriptFaceSlots) {
    DebugTrace("colour face refused: the face table is full");
    return 0;
  }
  // The record keeps 16-bit sizes.
  g_buttons.faces[g_buttons.faceCount++] = {1, 0, nullptr, color, uint16_t(width), uint16_t(height),
                                            0};
  return 1;
}

void FreeButtonFaces(int all) {
  if (!all) {
    if (g_buttons.faceCount > 0) FreeFace(&g_buttons.faces[--g_buttons.faceCount]);
    return;
  }
  for (int i = 0; i < kScriptFaceSlots; i++) FreeFace(&g_buttons.faces[i]);
  g_buttons.faceCount = 0;
  g_buttons.buttonCount = 0;
  g_buttons.current = -1;
  g_buttons.wheelUp = g_buttons.wheelDown = kNoHotspotKey;
}

void AddButtonDirt(int x, int y, int w, int h) {
  FrameClip c;
  if (!ClipRect(x, y, w, h, g_screen.frameWidth, g_screen.frameHeight, &c)) return;
  ScreenRect& d = g_buttons.dirty;
  if (!g_buttons.dirtyPending) {
    d = {c.x, c.y, c.x + c.w, c.y + c.h};
  } else {
    d.left = std::min(d.left, c.x);
    d.top = std::min(d.top, c.y);
    d.right = std::max(d.right, c.x + c.w);
    d.bottom = std::max(d.bottom, c.y + c.h);
  }
  g_buttons.dirtyPending = 1;
}

ScreenRect TakeButtonDirt() {
  ScreenRect d = g_buttons.dirtyPending ? g_buttons.dirty : ScreenRect{0, 0, 0, 0};
  g_buttons.dirtyPending = 0;
  g_buttons.dirty = {0, 0, 0, 0};
  return d;
}

void FlushButtonDirt() {
  if (!g_buttons.dirtyPending) return;
  ScreenRect d = TakeButtonDirt();
  RefreshRect(0, d.left, d.top, d.right - d.left, d.bottom - d.top);
}

void DrawFaceRow(int slot, int64_t row, int x, int y) {
  if (slot < 0 || slot >= kFaceSlots) return;
  const ButtonFace& f = g_buttons.faces[slot];
  // The row comes from the script's state: one the face does not hold
  // would be read past its pixels.
  if (!f.pixels || row < 0 || row >= f.rows) return;
  FrameClip c;
  if (!ClipRect(x, y, f.width, f.height, g_screen.frameWidth, g_screen.frameHeight, &c)) return;
  const size_t rowPixels = size_t(f.width) * size_t(f.height);
  if (f.image) {
    // Alpha faces blend in colour; in 8-bit mode there is nothing to blend with.
    if (!g_screen.trueColor) return;
    bool layers = LayerModeOn();
    const uint8_t* under = layers ? g_screen.displayBuffer : g_screen.savedBuffer;
    uint8_t* dst = layers ? g_screen.displayBuffer : g_screen.backBuffer;
    if (!under || !dst) return;
    const uint8_t* first = f.pixels + size_t(row) * rowPixels * 4;
    for (int r = 0; r < c.h; r++) {
      const uint8_t* src = first + (size_t(c.skipY + r) * f.width + c.skipX) * 4;
      size_t at = size_t(c.x) * 3;
      Blend32Row(src, ScreenRow(const_cast<uint8_t*>(under), c.y + r, 3) + at,
                 ScreenRow(dst, c.y + r, 3) + at, c.w);
    }
  } else {
    if (!g_screen.maskPlane) return;
    const uint8_t* first = f.pixels + size_t(row) * rowPixels;
    for (int r = 0; r < c.h; r++) {
      const uint8_t* src = first + size_t(c.skipY + r) * f.width + c.skipX;
      uint16_t* m = MaskRow(c.y + r) + c.x;
      for (int i = 0; i < c.w; i++) m[i] = static_cast<uint16_t>((m[i] & 0xFF00) | src[i]);
    }
  }
  AddButtonDirt(c.x, c.y, c.w, c.h);
}

// ---------------------------------------------------------------------------
// Buttons.

void AllocButtonList() {
  g_buttons.buttonCount = 0;
  g_buttons.current = -1;
  g_buttons.listReady = 1;
  g_buttons.wheelUp = g_buttons.wheelDown = kNoHotspotKey;
}

void FreeButtonList() {
  g_buttons.buttonCount = 0;
  g_buttons.current = -1;
  g_buttons.listReady = 0;
}

int AddButton(int32_t id, int32_t state, int32_t face, int32_t x, int32_t y) {
  if (!g_buttons.listReady || g_buttons.buttonCount >= kButtonCapacity) {
    DebugTrace("button %d refused: the list is full", id);
    return 0;
  }
  if (face < 0 || face >= g_buttons.faceCount) {
    DebugTrace("button %d refused: face %d is not loaded", id, face);
    return 0;
  }
  const ButtonFace& f = g_buttons.faces[face];
  Button& b = g_buttons.buttons[g_buttons.buttonCount++];
  b.face = static_cast<uint8_t>(face);
  // The record keeps the row in 16 bits; it wraps as it does there.
  b.row = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(state) * 3u));
  b.id = id;
  b.rect = RectOfSize(x, y, f.width, f.height);
  b.lit = 0;
  if (f.pixels) DrawFaceRow(face, b.row, x, y);
  FlushButtonDirt();
  return 1;
}

void ClearButtons(int erase) {
  for (int i = 0; erase && i < g_buttons.buttonCount; i++)
    FillFaceRect(255, 100, g_buttons.buttons[i].rect);
  g_buttons.buttonCount = 0;
  g_buttons.current = -1;
  g_buttons.wheelUp = g_buttons.wheelDown = kNoHotspotKey;
}

int ButtonAtPoint(int x, int y) {
  if (g_buttons.hitMap) {
    // The map keeps screen rows top-down, so the entry read is the
    // pointer's own pixel. Points on the first row and column are not
    // looked up.
    if (x <= 0 || y <= 0 || x >= g_buttons.hitMapWidth || y >= g_buttons.hitMapHeight) return -1;
    return static_cast<int8_t>(g_buttons.hitMap[size_t(y) * g_buttons.hitMapWidth + size_t(x)]);
  }
  for (int i = 0; i < g_buttons.buttonCount; i++)
    if (RectHolds(g_buttons.buttons[i].rect, x, y)) return i;
  return -1;
}

void SetButtonHitMap(const uint8_t* bottomUpRows, int width, int height, int x, int y) {
  if (!g_buttons.hitMap) {
    int w = g_screen.frameWidth, h = g_screen.frameHeight;
    if (w <= 0 || h <= 0) return;
    g_buttons.hitMap = static_cast<uint8_t*>(malloc(size_t(w) * size_t(h)));
    if (!g_buttons.hitMap) return;
    memset(g_buttons.hitMap, 0xFF, size_t(w) * size_t(h));
    g_buttons.hitMapWidth = w;
    g_buttons.hitMapHeight = h;
  }
  // The picture's place comes from the script or the entry: only its part
  // inside the map is drawn.
  FrameClip c;
  if (!bottomUpRows || width <= 0 || height <= 0 ||
      !ClipRect(x, y, width, height, g_buttons.hitMapWidth, g_buttons.hitMapHeight, &c))
    return;
  for (int r = 0; r < c.h; r++) {
    const uint8_t* src = bottomUpRows + size_t(height - 1 - (c.skipY + r)) * width + c.skipX;
    memcpy(g_buttons.hitMap + size_t(c.y + r) * g_buttons.hitMapWidth + c.x, src, size_t(c.w));
  }
}

void FreeButtonHitMap() {
  free(g_buttons.hitMap);
  g_buttons.hitMap = nullptr;
  g_buttons.hitMapWidth = g_buttons.hitMapHeight = 0;
}

void HighlightButton(int index, int normal, int style) {
  if (!ValidButton(index)) return;
  Button& b = g_buttons.buttons[index];
  const ButtonFace& f = g_buttons.faces[b.face];
  if (f.pixels) {
    if (style & 1)
      DrawFaceRow(b.face, int64_t{b.row} + (normal ? kFaceNormal : kFaceHighlight), b.rect.left,
                  b.rect.top);
  } else if (b.row != kRowNoColorFace) {
    // The inversion is undone by drawing the button normal again; a button
    // asked twice for the same look is inverted only once.
    int lit = normal ? 0 : 1;
    if (f.color != 0 && lit != b.lit) InvertBackRect(b.rect);
    b.lit = lit;
    bool tint = (normal == 0) != (style > 2);
    FillFaceRect(tint ? b.row / 2 : 255, kColorFaceTint, b.rect);
  }
  FlushButtonDirt();
}

void DrawButtonPressed(int index, int style, int pressed) {
  if (!ValidButton(index)) return;
  Button& b = g_buttons.buttons[index];
  if (g_buttons.faces[b.face].pixels) {
    DrawFaceRow(b.face, int64_t{b.row} + (pressed ? kFacePressed : kFaceNormal), b.rect.left,
                b.rect.top);
    FlushButtonDirt();
  } else if (!pressed) {
    // A colour face shows its press as its highlight; released, it is
    // drawn normal.
    HighlightButton(index, 1, style);
  }
}

void ReleasePressedButton() {
  DrawButtonPressed(g_buttons.pressedButton, g_buttons.pressedStyle, 0);
  g_buttons.pressedButton = -1;
}

void BeginButtonSelect(int32_t style, int32_t pressEffect, int32_t initialId) {
  g_buttons.style = style;
  g_buttons.pressEffect = pressEffect;
  g_buttons.current = -1;
  int first = initialId != kNoButton ? ButtonWithId(initialId) : -1;
  if (first >= 0) {
    HighlightButton(first, 0, style);
    g_buttons.current = first;
  }
  g_buttons.lastPointerX = g_uiHooks->cursorX();
  g_buttons.lastPointerY = g_uiHooks->cursorY();
  // A key still held from before the select does not move the selection.
  g_buttons.navReady = 0;
  // Without buttons there is nowhere to move the pointer.
  if (g_buttons.buttonCount > 0) MoveCursorToButton(first >= 0 ? first : 0);
}

void PollButtonSelect() {
  int click = g_uiHooks->clickState();
  if (click & 1) {
    if (!ValidButton(g_buttons.current)) {
      PushMode(kModeWaitRelease, 0);
      return;
    }
    g_uiHooks->writeSystemWord(kResultWord, g_buttons.buttons[g_buttons.current].id);
    EndSelect(g_buttons.current);
    return;
  }
  if (click & 2) {
    g_uiHooks->writeSystemWord(kResultWord, -1);
    EndSelect(-1);
    return;
  }
  int wheel = g_uiHooks->wheelDelta();
  int32_t bound = wheel > 0 ? g_buttons.wheelUp : wheel < 0 ? g_buttons.wheelDown : kNoHotspotKey;
  if (bound != kNoHotspotKey) {
    g_uiHooks->writeSystemWord(kResultWord, bound);
    EndSelect(ButtonWithId(bound));
    return;
  }
  NavigateButtons();
  TrackButtonHover();
}

void ResetButtonState() {
  FreeButtonHitMap();
  for (ButtonFace& f : g_buttons.faces) FreeFace(&f);
  RemoveHoverRegions(-1);
  g_buttons = ButtonState{};
  g_buttons.current = -1;
  g_buttons.pressedButton = -1;
  g_buttons.wheelUp = g_buttons.wheelDown = kNoHotspotKey;
  for (Hotspot& h : g_buttons.hotspots) h.key = kNoHotspotKey;
}
