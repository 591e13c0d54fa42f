#include "engine/choice.h"

#include <cstdlib>

#include "core/clip.h"
#include "engine/input.h"
#include "engine/mainloop.h"
#include "platform/platform.h"
#include "screen/buttons.h"
#include "screen/draw.h"
#include "screen/screen.h"
#include "screen/text_canvas.h"
#include "screen/transition.h"
#include "script/services.h"
#include "script/system_words.h"
#include "script/vars.h"

ChoiceState g_choice = {};

// The key-table entries that move the highlight.
enum : int { kKeyUp = 20, kKeyDown = 21, kKeyLeft = 22, kKeyRight = 23 };

// The highlight's colour in 24-bit mode (blue, green, red as the buffers
// store it) and how far each pixel moves toward it.
static const int kHighlightColor[3] = {128, 15, 255};
enum : int { kHighlightPercent = 50 };

static int ClampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The set-up's values come from the script: derived coordinates are kept
// inside the 32-bit range rather than let wrap.
static ChoiceHighlightRect RectOf(int index) {
  const ChoiceRecord& r = g_choice.records[index];
  return {r.left, r.top, SaturateInt32(int64_t{r.right} - r.left),
          SaturateInt32(int64_t{r.bottom} - r.top)};
}

static void MoveCursorToChoice(int index) {
  const ChoiceRecord& r = g_choice.records[index];
  MoveCursorTo(SaturateInt32((int64_t{r.left} + r.right) / 2),
               SaturateInt32((int64_t{r.top} + r.bottom) / 2));
}

static void HighlightIndex(int index) {
  ChoiceHighlightRect r = RectOf(index);
  HighlightChoice(r.x, r.y, r.width, r.height);
}

static bool EnsureSaveBuffer(size_t bytes) {
  if (bytes == 0) return false;
  if (g_choice.saveBuffer && g_choice.saveCapacity >= bytes) return true;
  void* grown = realloc(g_choice.saveBuffer, bytes);
  if (!grown) return false;
  g_choice.saveBuffer = static_cast<uint8_t*>(grown);
  g_choice.saveCapacity = bytes;
  return true;
}

void InitChoiceState() {
  FreeChoiceState();
  g_choice.highlighted = -1;
}

void FreeChoiceState() {
  FreeHighlightBuffer();
  for (ChoiceRecord& r : g_choice.records) r = ChoiceRecord{};
  g_choice.count = 0;
}

void FreeHighlightBuffer() {
  free(g_choice.saveBuffer);
  g_choice.saveBuffer = nullptr;
  g_choice.saveCapacity = 0;
  g_choice.savedBpp = 0;
}

void ResetChoiceState() {
  FreeHighlightBuffer();
  g_choice = ChoiceState{};
  g_choice.highlighted = -1;
}

void LayoutChoices(const ChoiceArea& area) {
  // The lines' save buffer; only the part of a line inside the frame is
  // ever saved, so a line reaching past the frame costs no more than that.
  int saveWidth = ClampInt(area.width, 0, g_screen.frameWidth);
  int saveHeight = ClampInt(SaturateInt32(int64_t{area.lineHeight} + 1), 0, g_screen.frameHeight);
  EnsureSaveBuffer(static_cast<size_t>(saveWidth) * static_cast<size_t>(saveHeight) *
                   static_cast<size_t>(ScreenBpp()));

  // The records hold 32 choices: a set-up asking for more gets the first
  // 32 rather than lines written past the table.
  g_choice.count = ClampInt(area.count, 0, kChoiceLimit);
  for (int i = 0; i < g_choice.count; i++) {
    int64_t top = area.top + int64_t{i} * area.linePitch;
    ChoiceRecord& r = g_choice.records[i];
    r = ChoiceRecord{};
    r.left = area.left;
    r.top = SaturateInt32(top);
    r.right = SaturateInt32(int64_t{area.left} + area.width);
    r.bottom = SaturateInt32(top + area.lineHeight + 1);
  }
  g_choice.cancellable = area.cancelMode != 0;

  bool preselected = area.defaultChoice >= 0 && area.defaultChoice < g_choice.count;
  g_choice.highlighted = preselected ? area.defaultChoice : -1;
  // The flag still tells of the last choice set's highlight, which is no
  // longer on screen. Clear it before the default is highlighted: cleared
  // afterwards, the default's highlight could never be taken away and a
  // second line would light up beside it.
  g_choice.highlightOn = 0;
  if (preselected) HighlightIndex(area.defaultChoice);

  g_choice.cursorBeforeX = GetCursorX();
  g_choice.cursorBeforeY = GetCursorY();
  if (g_choice.count > 0) MoveCursorToChoice(preselected ? area.defaultChoice : 0);
  g_choice.lastPointerX = preselected ? GetCursorX() : -1;
  g_choice.lastPointerY = preselected ? GetCursorY() : -1;
}

// Save the visible part of the rectangle and tint it in the back buffer.
static void DrawHighlight(int x, int y, int width, int height) {
  int skipX, skipY;
  if (!g_screen.backBuffer || !ClipToFrame(&x, &y, &width, &height, &skipX, &skipY)) return;
  int bpp = ScreenBpp();
  if (!EnsureSaveBuffer(static_cast<size_t>(width) * static_cast<size_t>(height) *
                        static_cast<size_t>(bpp)))
    return;
  GetImageRect(g_choice.saveBuffer, g_screen.backBuffer, x, y, width, height);
  g_choice.savedX = x;
  g_choice.savedY = y;
  g_choice.savedWidth = width;
  g_choice.savedHeight = height;
  g_choice.savedBpp = bpp;
  TintHighlight(x, y, width, height);
}

void TintHighlight(int x, int y, int width, int height) {
  const int bpp = ScreenBpp();
  const int8_t* table = OpacityTable(kHighlightPercent);
  for (int row = 0; row < height; row++) {
    uint8_t* p = ScreenRow(g_screen.backBuffer, y + row, bpp) + static_cast<size_t>(x) * bpp;
    if (bpp == 1) {
      for (int i = 0; i < width; i++) p[i] |= 1;
    } else {
      for (int i = 0; i < width * 3; i++) p[i] = BlendToward(table, p[i], kHighlightColor[i % 3]);
    }
  }
}

void HighlightChoice(int x, int y, int width, int height) {
  if (g_choice.highlightOn) return;
  g_choice.highlightOn = 1;
  g_choice.savedBpp = 0;
  // In layer mode the composition pass tints the highlight itself.
  if (!LayerModeOn()) DrawHighlight(x, y, width, height);
  g_choice.highlightRect = {x, y, width, height};
  RefreshRect(0, x, y, width, height);
}

void UnhighlightChoice() {
  if (!g_choice.highlightOn) return;
  // A copy taken in the other colour mode would be read with the wrong
  // pixel size; such a highlight is left to the next redraw of the screen.
  if (!LayerModeOn() && g_choice.saveBuffer && g_screen.backBuffer &&
      g_choice.savedBpp == ScreenBpp())
    PutImageRect(g_screen.backBuffer, g_choice.saveBuffer, g_choice.savedX, g_choice.savedY,
                 g_choice.savedWidth, g_choice.savedHeight);
  g_choice.savedBpp = 0;
  const ChoiceHighlightRect& r = g_choice.highlightRect;
  RefreshRect(0, r.x, r.y, r.width, r.height);
  g_choice.highlightOn = 0;
}

int ChoiceAtPoint(int x, int y) {
  for (int i = 0; i < g_choice.count; i++) {
    const ChoiceRecord& r = g_choice.records[i];
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

void NavigateChoices(int current) {
  int last = g_choice.count - 1;
  if (last < 0) return;
  int key = ScanKeys();
  int next;
  if (key == kKeyUp || key == kKeyLeft) {
    next = current <= 0 ? last : current - 1;
  } else if (key == kKeyDown || key == kKeyRight) {
    next = current < 0 || current >= last ? 0 : current + 1;
  } else {
    return;
  }
  UnhighlightChoice();
  MoveCursorToChoice(next);
  HighlightIndex(next);
  g_choice.highlighted = next;
  // One step per press, however long the key is held.
  while (ScanKeys() == key && g_platform->windowExists()) PumpOneMessage();
}

// The choice wait is over: the pointer goes back to where it was.
static void EndChoices() {
  FreeHighlightBuffer();
  MoveCursorTo(g_choice.cursorBeforeX, g_choice.cursorBeforeY);
  if (g_cursor.autoMode) {
    g_cursor.cursorFrame = 1;
    g_cursor.cursorBlinking = 1;
  }
}

// The choice's result goes to system word 0; the wait for the release of
// the click or key that gave it follows.
static void FinishWith(int32_t result) {
  WriteLocal(kWordResult, result);
  PopMode();
  PushMode(kModeWaitRelease, 0);
}

// Follow the keys and the pointer while nothing is chosen.
static void TrackChoices() {
  NavigateChoices(g_choice.highlighted);
  int x = GetCursorX();
  int y = GetCursorY();
  int g = ChoiceAtPoint(x, y);
  bool moved = x != g_choice.lastPointerX || y != g_choice.lastPointerY;
  if (g != g_choice.highlighted && moved) {
    UnhighlightChoice();
    if (g != -1) HighlightIndex(g);
    g_choice.highlighted = g;
  }
  g_choice.lastPointerX = x;
  g_choice.lastPointerY = y;
}

void RunChoiceInput() {
  int hotspots = g_buttons.hotspotsShown;
  int a = hotspots ? PollButtonClick() : 0;
  if (IsPointerOverButtons() && a == 0) return;
  int b = HotspotShortcut();
  int c = GetClickState();
  switch ((b != 0 ? 1 : 0) | c | a) {
    case 1:
    case 3:
      if (!a) {
        if (g_choice.highlighted == -1) return;
        // Choices count from 1 for the script.
        FinishWith(g_choice.highlighted + 1);
      }
      EndChoices();
      return;
    case 2:
      if (!g_choice.cancellable) return;
      FinishWith(-1);
      if (hotspots) PollButtonClick();
      EndChoices();
      return;
    default:
      TrackChoices();
      return;
  }
}

void GetChoiceHighlightRect(ChoiceHighlightRect* rect) {
  *rect = g_choice.highlightOn ? g_choice.highlightRect : ChoiceHighlightRect{0, 0, 0, 0};
  for (int i = 0; i < g_choice.count; i++) {
    ChoiceHighlightRect r = RectOf(i);
    UnionDirtyRect(r.x, r.y, r.width, r.height);
  }
}
