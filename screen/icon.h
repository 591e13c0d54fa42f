// Icon sets: script-built panels of named image buttons and sliders with
// normal, hover and pressed images, polled by the pointer, the keyboard and
// the wheel. Two instances live for the whole run: the first, whose sliders
// call the script back (main-loop mode 12), and the second, which answers
// the click polls of the hot spots.
//
// Item positions are screen pixels (y down) of the item's centre; the
// instance's origin is added when drawing and hit-testing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/surface.h"
#include "screen/screen.h"

enum : int {
  kIconOff = 0,       // neither drawn nor polled
  kIconPolling = 1,   // drawn and polled
  kIconPressing = 2,  // a press is being shown
  kIconShown = 3,     // drawn, not polled

  kItemButton = 0,
  kItemSlider = 1,

  kItemNormal = 0,
  kItemHover = 1,
  kItemPressed = 2,

  kIconNameSize = 64,       // item names and lookups: at most 63 bytes
  kIconImageNameSize = 32,  // image names, compared within their 32 bytes
  kIconPressMs = 200,       // how long a press shows before the choice counts
  kWheelUp = 0,
  kWheelDown = 1,
};

struct IconItem {
  char name[kIconNameSize];
  int32_t image;  // index into the image set
  int32_t kind;   // kItemButton or kItemSlider
  int32_t state;  // kItemNormal, kItemHover, kItemPressed
  int32_t enabled;
  int32_t x, y;  // centre
  int32_t width, height;
  ScreenRect hit;  // centred on x, y
  int32_t value;
  int32_t blendMode;
  // Sliders: the track's end points sorted per axis, the callback's value
  // and whether the knob is held.
  int32_t minX, minY, maxX, maxY;
  uint32_t callbackArg;
  int held;
};

struct IconWheelBinding {
  int bound;
  char name[kIconNameSize];
};

class Icon {
 public:
  virtual ~Icon();
  // Called with a slider's callback value while its knob is dragged.
  void (*changeCallback)(uint32_t arg) = nullptr;
  int state = kIconOff;
  int done = 0;
  int rightClickCancels = 0;
  int sliderDragging = 0;
  int inputSuspended = 0;  // the change callback's script runs
  int32_t result = 0;
  int32_t currentItem = -1;
  PartSet* imageSet = nullptr;  // entries: a 32-byte name and the three state images
  std::vector<IconItem> items;
  int32_t originX = 0, originY = 0;
  uint32_t pressTime = 0;
  IconWheelBinding wheelUp = {}, wheelDown = {};
  // What the previous poll saw.
  int lastLeftDown = 0;
  int lastPointerX = 0, lastPointerY = 0;
  int keyboardSelection = 0;
  int navReady = 1;
  // Something visible changed since the last redraw; the area drawn on
  // the back buffer, taken back when the set is no longer shown.
  int changed = 0;
  ScreenRect drawnArea = {0, 0, 0, 0};
};

struct IconSets {
  Icon* first = nullptr;
  Icon* second = nullptr;
};
extern IconSets g_iconSets;

// The engine's two instances.
void CreateIconSet();
void CreateIcon2();
void DeleteIcon();
void DeleteIcon2();

// Operations on one instance; names are 0-terminated Shift-JIS bytes.
// Each returns 1 when done, 0 when refused (a name that is too long, an
// unknown image or item, a bad size or binding).
int LoadIconImages(Icon* icon, const uint8_t* data, size_t size);
int AddIconColorImage(Icon* icon, const char* name, int32_t x, int32_t y, int32_t width,
                      int32_t height, uint32_t color);
int AddIconItem(Icon* icon, const char* name, const char* imageName, int32_t value, int32_t x,
                int32_t y);
int AddIconItemAtImage(Icon* icon, const char* name, const char* imageName, int32_t value);
int AddIconSlider(Icon* icon, const char* name, const char* imageName, uint32_t callbackArg,
                  int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int SetIconSliderPos(Icon* icon, const char* name, int32_t percent);
int32_t IconSliderPos(Icon* icon, const char* name);
int SetIconWheelItem(Icon* icon, const char* name, int32_t direction);
void SetIconOrigin(Icon* icon, int32_t x, int32_t y);
int SetIconItemEnabled(Icon* icon, const char* name, int32_t on);
void ShowIcon(Icon* icon);
void StartIcon(Icon* icon, int rightClickCancels);
void HideIcon(Icon* icon);
int IsIconDone(const Icon* icon);
int32_t IconResult(const Icon* icon);
void ClearIconItems(Icon* icon);
void ResetIcon(Icon* icon);
// The frame tick's step: the press ends or the input is polled. Returns the
// done flag.
int UpdateIcon(Icon* icon);

// The engine's view of the two instances.
int UpdateIcon1();
int UpdateIcon2();
void StartIcon2();
void HideIcon2();
int IsIconActive2();
int IsIconDone2();
int32_t IconResult2();
// The value of the second instance's hovered item, 0 none.
int32_t IconHoveredValue2();
// Mode 13: the first instance takes input again after its callback.
void SetIconInputEnabled(int on);

// Drawing: an instance into a 24-bit buffer (rows bottom-up, frame-sized).
// restoreUnder takes the area under each image from the saved buffer first.
void DrawIcon(Icon* icon, uint8_t* target, bool restoreUnder);
// The presentation pass: whether either set changed, and drawing both.
int IconSetsChanged();
void RedrawIconSets();

// Free both instances and restore the start state.
void ResetIconSets();
