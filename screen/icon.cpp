// Icon sets: images, items, sliders, polling and drawing.
#include "screen/icon.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/clip.h"
#include "core/modes.h"
#include "image/blit.h"
#include "image/decode.h"
#include "image/view.h"
#include "platform/platform.h"
#include "screen/buttons.h"
#include "screen/draw.h"
#include "screen/text_canvas.h"
#include "screen/ui_hooks.h"

IconSets g_iconSets;

// The key-table entries that move between items.
enum : int { kNavUp = 20, kNavDown = 21, kNavLeft = 22, kNavRight = 23 };
// Alpha of a colour image in each state.
static const uint8_t kColorImageAlpha[3] = {0x00, 0x80, 0xA0};

Icon::~Icon() { FreeSurface(reinterpret_cast<Surface*>(imageSet)); }

namespace {

// The area of the images drawn on the back buffer, per instance: taken
// back from the saved buffer before the set is drawn again or hidden.
struct IconDrawnAreas {
  std::vector<ScreenRect> first, second;
};
IconDrawnAreas g_drawnAreas;

std::vector<ScreenRect>& DrawnAreas(const Icon* icon) {
  return icon == g_iconSets.second ? g_drawnAreas.second : g_drawnAreas.first;
}

bool NameFits(const char* name, size_t size) { return name && strnlen(name, size) < size; }

int FindItem(const Icon* icon, const char* name) {
  if (!NameFits(name, kIconNameSize)) return -1;
  for (size_t i = 0; i < icon->items.size(); i++)
    if (strncmp(icon->items[i].name, name, kIconNameSize) == 0) return int(i);
  return -1;
}

// Image names are compared within their 32 bytes: a stored name of 32 bytes
// has no terminator, and a longer name can match none.
int FindImage(const Icon* icon, const char* name) {
  if (!icon->imageSet || !name || strnlen(name, kIconNameSize) > kIconImageNameSize) return -1;
  for (int32_t i = 0; i < icon->imageSet->count; i++)
    if (strncmp(reinterpret_cast<const char*>(icon->imageSet->entries[i].header), name,
                kIconImageNameSize) == 0)
      return i;
  return -1;
}

const PartSetEntry* ImageOf(const Icon* icon, const IconItem& item) {
  if (!icon->imageSet || item.image < 0 || item.image >= icon->imageSet->count) return nullptr;
  return &icon->imageSet->entries[item.image];
}

// A new entry at the end of the image set, zeroed; null when memory runs out.
PartSetEntry* AppendImage(Icon* icon) {
  if (!icon->imageSet) {
    icon->imageSet = static_cast<PartSet*>(calloc(1, sizeof(PartSet)));
    if (!icon->imageSet) return nullptr;
    icon->imageSet->type = KindPartSet;
  }
  PartSet* set = icon->imageSet;
  void* grown = realloc(set->entries, sizeof(PartSetEntry) * (size_t(set->count) + 1));
  if (!grown) return nullptr;
  set->entries = static_cast<PartSetEntry*>(grown);
  PartSetEntry* e = &set->entries[set->count++];
  memset(e, 0, sizeof *e);
  return e;
}

void CentreHit(IconItem* item) {
  item->hit = RectOfSize(int64_t{item->x} - item->width / 2, int64_t{item->y} - item->height / 2,
                         item->width, item->height);
}

IconItem NewItem(const Icon* icon, const char* name, int image, int32_t value) {
  IconItem item = {};
  strncpy(item.name, name, kIconNameSize - 1);
  item.image = image;
  item.kind = kItemButton;
  item.state = kItemNormal;
  item.enabled = 1;
  const PartSetPart& normal = icon->imageSet->entries[image].parts[kItemNormal];
  item.width = normal.width;
  item.height = normal.height;
  item.value = value;
  return item;
}

bool ValidItem(const Icon* icon, int index) {
  return index >= 0 && size_t(index) < icon->items.size();
}

void SetItemState(Icon* icon, IconItem* item, int state) {
  if (item->state == state) return;
  item->state = state;
  icon->changed = 1;
}

void StartPress(Icon* icon, int index) {
  icon->currentItem = index;
  SetItemState(icon, &icon->items[size_t(index)], kItemPressed);
  icon->state = kIconPressing;
  icon->pressTime = PlatformMilliseconds();
  icon->changed = 1;
}

// The next button item from `from` (-1: from the start or the end),
// wrapping and skipping sliders; -1 after a full cycle without one.
int NextButtonItem(const Icon* icon, int from, int step) {
  int n = int(icon->items.size());
  int i = from;
  for (int tries = 0; tries < n; tries++) {
    if (i < 0 || i >= n)
      i = step > 0 ? 0 : n - 1;
    else
      i = (i + step + n) % n;
    if (icon->items[size_t(i)].kind != kItemSlider) return i;
  }
  return -1;
}

// The knob follows the point along the track's longer axis, the other
// coordinate in proportion.
void DragKnob(IconItem* item, int64_t px, int64_t py) {
  int64_t dx = int64_t{item->maxX} - item->minX, dy = int64_t{item->maxY} - item->minY;
  if (dy < dx) {
    int64_t c = std::clamp<int64_t>(px, item->minX, item->maxX);
    item->x = SaturateInt32(c);
    item->y = SaturateInt32(item->minY + dy * (c - item->minX) / dx);
  } else if (dy > 0) {
    int64_t c = std::clamp<int64_t>(py, item->minY, item->maxY);
    item->y = SaturateInt32(c);
    item->x = SaturateInt32(item->minX + dx * (c - item->minY) / dy);
  }
  // A track of no length leaves the knob where it is.
  CentreHit(item);
}

void PollSlider(Icon* icon, int index, int64_t qx, int64_t qy, int leftDown) {
  IconItem& item = icon->items[size_t(index)];
  if (!item.held) {
    if (icon->sliderDragging) return;
    if (!RectHolds(item.hit, SaturateInt32(qx), SaturateInt32(qy))) {
      SetItemState(icon, &item, kItemNormal);
      return;
    }
    icon->currentItem = index;
    if (leftDown) {
      item.held = 1;
      icon->sliderDragging = 1;
      SetItemState(icon, &item, kItemPressed);
    } else {
      SetItemState(icon, &item, kItemHover);
    }
    return;
  }
  icon->currentItem = index;
  if (!leftDown) {
    item.held = 0;
    icon->sliderDragging = 0;
    SetItemState(icon, &item, kItemHover);
    return;
  }
  int32_t oldX = item.x, oldY = item.y;
  DragKnob(&item, qx, qy);
  if (item.x != oldX || item.y != oldY) icon->changed = 1;
  // Polling waits for the callback's script; without a callback there is
  // nothing to wait for.
  if (icon->changeCallback) {
    icon->inputSuspended = 1;
    icon->changeCallback(item.callbackArg);
  }
}

// The wheel presses the item bound to its direction; true when it did.
bool PollWheel(Icon* icon) {
  int wheel = g_uiHooks->wheelDelta();
  const IconWheelBinding* b = wheel > 0 ? &icon->wheelUp : wheel < 0 ? &icon->wheelDown : nullptr;
  if (!b || !b->bound) return false;
  int index = FindItem(icon, b->name);
  if (index < 0) return false;
  // The turn is used up, so it does not press the item again next time.
  g_uiHooks->setWheelDelta(0);
  StartPress(icon, index);
  return true;
}

// Up/Left and Down/Right move to the previous or next button item, once per
// key press; the point becomes its centre.
void PollKeys(Icon* icon, int64_t* px, int64_t* py) {
  int key = g_uiHooks->scanKeys();
  if (key == -1) {
    icon->navReady = 1;
    return;
  }
  int step = key == kNavUp || key == kNavLeft ? -1 : key == kNavDown || key == kNavRight ? 1 : 0;
  if (!icon->navReady || step == 0) return;
  icon->navReady = 0;
  int to = NextButtonItem(icon, icon->currentItem, step);
  if (to < 0) return;
  icon->currentItem = to;
  const IconItem& item = icon->items[size_t(to)];
  *px = int64_t{item.x} + icon->originX;
  *py = int64_t{item.y} + icon->originY;
  g_uiHooks->moveCursorTo(SaturateInt32(*px), SaturateInt32(*py));
  icon->keyboardSelection = 1;
}

void PollIcon(Icon* icon) {
  int click = g_uiHooks->clickState();
  int leftDown = click & 1;
  if ((click & 2) && icon->rightClickCancels) {
    icon->done = 1;
    icon->result = -1;
    icon->state = kIconShown;
    if (ValidItem(icon, icon->currentItem))
      SetItemState(icon, &icon->items[size_t(icon->currentItem)], kItemNormal);
    icon->changed = 1;
    return;
  }
  int x = g_uiHooks->cursorX(), y = g_uiHooks->cursorY();
  bool still = x == icon->lastPointerX && y == icon->lastPointerY;
  int64_t px = x, py = y;
  if (still && icon->keyboardSelection && ValidItem(icon, icon->currentItem)) {
    const IconItem& item = icon->items[size_t(icon->currentItem)];
    px = int64_t{item.x} + icon->originX;
    py = int64_t{item.y} + icon->originY;
  } else {
    icon->currentItem = -1;
    icon->keyboardSelection = 0;
  }
  if (PollWheel(icon)) return;
  PollKeys(icon, &px, &py);
  const int64_t qx = px - icon->originX, qy = py - icon->originY;
  const bool released = icon->lastLeftDown && !leftDown;
  for (size_t i = 0; i < icon->items.size(); i++) {
    IconItem& item = icon->items[i];
    if (!item.enabled) continue;
    if (item.kind == kItemSlider) {
      PollSlider(icon, int(i), qx, qy, leftDown);
      continue;
    }
    if (!RectHolds(item.hit, SaturateInt32(qx), SaturateInt32(qy))) {
      SetItemState(icon, &item, kItemNormal);
      continue;
    }
    if (released && icon->state == kIconPolling) {
      StartPress(icon, int(i));
    } else {
      SetItemState(icon, &item, icon->state == kIconPressing ? kItemNormal : kItemHover);
      if (icon->state == kIconPolling) icon->currentItem = int(i);
    }
  }
  icon->lastLeftDown = leftDown;
  // Where the pointer is now, after a move to a key's choice.
  icon->lastPointerX = g_uiHooks->cursorX();
  icon->lastPointerY = g_uiHooks->cursorY();
}

void SliderCallback(uint32_t arg) { PushMode(kModeSliderCallback, static_cast<int32_t>(arg)); }

// Back to the state of a new instance; the callback stays.
void ClearIconFields(Icon* icon) {
  FreeSurface(reinterpret_cast<Surface*>(icon->imageSet));
  icon->imageSet = nullptr;
  icon->items.clear();
  icon->state = kIconOff;
  icon->done = icon->rightClickCancels = icon->sliderDragging = icon->inputSuspended = 0;
  icon->result = 0;
  icon->currentItem = -1;
  icon->originX = icon->originY = 0;
  icon->pressTime = 0;
  icon->wheelUp = icon->wheelDown = IconWheelBinding{};
  icon->lastLeftDown = icon->keyboardSelection = 0;
  icon->lastPointerX = icon->lastPointerY = 0;
  icon->navReady = 1;
  icon->changed = 1;
}

// The screen area an item's images cover (the three state images centred on
// the item) inside the frame.
ScreenRect ItemArea(const Icon* icon, const IconItem& item, const PartSetEntry& image) {
  int64_t cx = int64_t{item.x} + icon->originX, cy = int64_t{item.y} + icon->originY;
  int32_t w = 0, h = 0;
  for (const PartSetPart& p : image.parts) {
    w = std::max(w, p.width);
    h = std::max(h, p.height);
  }
  ScreenRect inside;
  ClipToFrameRect(RectOfSize(cx - w / 2, cy - h / 2, w, h), &inside);
  return inside;
}

void RestoreAreas(std::vector<ScreenRect>* areas, bool refresh) {
  for (const ScreenRect& r : *areas) {
    CopyScreenRect(0, r.left, r.top, r.right - r.left, r.bottom - r.top, r.left, r.top);
    if (refresh) RefreshRect(0, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  areas->clear();
}

// A set no longer shown, or without its items, gives back at once the areas
// its images covered on the back buffer: done later, at the next redraw, it
// would lay the saved picture over whatever the script has drawn since.
void TakeBackAreas(Icon* icon) {
  if (!LayerModeOn()) RestoreAreas(&DrawnAreas(icon), true);
}

}  // namespace

// ---------------------------------------------------------------------------
// Instances.

void CreateIconSet() {
  DeleteIcon();
  g_iconSets.first = new Icon();
  g_iconSets.first->changeCallback = SliderCallback;
}

void CreateIcon2() {
  DeleteIcon2();
  g_iconSets.second = new Icon();
}

void DeleteIcon() {
  delete g_iconSets.first;
  g_iconSets.first = nullptr;
  g_drawnAreas.first.clear();
}

void DeleteIcon2() {
  delete g_iconSets.second;
  g_iconSets.second = nullptr;
  g_drawnAreas.second.clear();
}

void ResetIconSets() {
  DeleteIcon();
  DeleteIcon2();
  g_drawnAreas = IconDrawnAreas{};
}

// ---------------------------------------------------------------------------
// Images and items.

int LoadIconImages(Icon* icon, const uint8_t* data, size_t size) {
  if (!icon) return 0;
  Surface* decoded = DecodeImage(data, size);
  if (!decoded) return 0;
  if (decoded->type != KindPartSet) {
    DebugTrace("icon image set is not a part set");
    FreeSurface(decoded);
    return 0;
  }
  PartSet* set = reinterpret_cast<PartSet*>(decoded);
  for (int32_t i = 0; i < set->count; i++) {
    PartSetEntry* e = AppendImage(icon);
    if (!e) break;
    // The images move into the set; the decoded container gives them up.
    *e = set->entries[i];
    for (PartSetPart& p : set->entries[i].parts) p.surface = nullptr;
  }
  FreeSurface(decoded);
  icon->changed = 1;
  return 1;
}

int AddIconColorImage(Icon* icon, const char* name, int32_t x, int32_t y, int32_t width,
                      int32_t height, uint32_t color) {
  // The name must keep its terminator in the 32-byte field; the sizes come
  // from the script.
  if (!icon || !NameFits(name, kIconImageNameSize) || width <= 0 || height <= 0 ||
      width > kMaxFrameSide || height > kMaxFrameSide) {
    DebugTrace("icon colour image refused");
    return 0;
  }
  Surface* parts[3] = {};
  for (int s = 0; s < 3; s++) {
    parts[s] = CreateSurface(Bgra32, width, height);
    if (!parts[s]) {
      for (Surface* p : parts) FreeSurface(p);
      return 0;
    }
    uint8_t bgra[4] = {uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16),
                       kColorImageAlpha[s]};
    for (size_t i = 0; i < size_t(width) * size_t(height); i++)
      memcpy(parts[s]->pixels + i * 4, bgra, 4);
  }
  PartSetEntry* e = AppendImage(icon);
  if (!e) {
    for (Surface* p : parts) FreeSurface(p);
    return 0;
  }
  // The name fits with its terminator (checked above).
  memcpy(e->header, name, strlen(name) + 1);
  for (int s = 0; s < 3; s++) e->parts[s] = {x, y, width, height, parts[s]};
  return 1;
}

int AddIconItem(Icon* icon, const char* name, const char* imageName, int32_t value, int32_t x,
                int32_t y) {
  if (!icon || !NameFits(name, kIconNameSize)) return 0;
  int image = FindImage(icon, imageName);
  if (image < 0) {
    DebugTrace("icon item \"%s\" names an unknown image", name);
    return 0;
  }
  IconItem item = NewItem(icon, name, image, value);
  item.x = x;
  item.y = y;
  CentreHit(&item);
  icon->items.push_back(item);
  icon->changed = 1;
  return 1;
}

int AddIconItemAtImage(Icon* icon, const char* name, const char* imageName, int32_t value) {
  if (!icon) return 0;
  int image = FindImage(icon, imageName);
  if (image < 0) {
    DebugTrace("icon item \"%s\" names an unknown image", name ? name : "");
    return 0;
  }
  // The item lies where its image lies: its centre is the image's centre.
  const PartSetPart& p = icon->imageSet->entries[image].parts[kItemNormal];
  return AddIconItem(icon, name, imageName, value, SaturateInt32(int64_t{p.x} + p.width / 2),
                     SaturateInt32(int64_t{p.y} + p.height / 2));
}

int AddIconSlider(Icon* icon, const char* name, const char* imageName, uint32_t callbackArg,
                  int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!AddIconItem(icon, name, imageName, 0, 0, 0)) return 0;
  IconItem& item = icon->items.back();
  item.kind = kItemSlider;
  item.callbackArg = callbackArg;
  item.minX = std::min(x1, x2);
  item.maxX = std::max(x1, x2);
  item.minY = std::min(y1, y2);
  item.maxY = std::max(y1, y2);
  item.x = SaturateInt32((int64_t{item.minX} + item.maxX) / 2);
  item.y = SaturateInt32((int64_t{item.minY} + item.maxY) / 2);
  CentreHit(&item);
  return 1;
}

int SetIconSliderPos(Icon* icon, const char* name, int32_t percent) {
  int index = icon ? FindItem(icon, name) : -1;
  if (index < 0 || icon->items[size_t(index)].kind != kItemSlider) return 0;
  IconItem& item = icon->items[size_t(index)];
  item.x = SaturateInt32(item.minX + (int64_t{item.maxX} - item.minX) * percent / 100);
  item.y = SaturateInt32(item.minY + (int64_t{item.maxY} - item.minY) * percent / 100);
  CentreHit(&item);
  icon->changed = 1;
  return 1;
}

int32_t IconSliderPos(Icon* icon, const char* name) {
  int index = icon ? FindItem(icon, name) : -1;
  if (index < 0) return 0;
  const IconItem& item = icon->items[size_t(index)];
  int64_t dx = int64_t{item.maxX} - item.minX, dy = int64_t{item.maxY} - item.minY;
  if (dy < dx) return SaturateInt32((int64_t{item.x} - item.minX) * 100 / dx);
  // A track of no length has no position along it.
  if (dy == 0) return 0;
  return SaturateInt32((int64_t{item.y} - item.minY) * 100 / dy);
}

int SetIconWheelItem(Icon* icon, const char* name, int32_t direction) {
  if (!icon || !NameFits(name, kIconNameSize) || (direction != kWheelUp && direction != kWheelDown))
    return 0;
  IconWheelBinding& b = direction == kWheelUp ? icon->wheelUp : icon->wheelDown;
  b.bound = 1;
  strncpy(b.name, name, kIconNameSize - 1);
  b.name[kIconNameSize - 1] = 0;
  return 1;
}

void SetIconOrigin(Icon* icon, int32_t x, int32_t y) {
  if (!icon) return;
  icon->originX = x;
  icon->originY = y;
  icon->changed = 1;
}

int SetIconItemEnabled(Icon* icon, const char* name, int32_t on) {
  int index = icon ? FindItem(icon, name) : -1;
  if (index < 0) return 0;
  icon->items[size_t(index)].enabled = on != 0;
  return 1;
}

void ShowIcon(Icon* icon) {
  if (!icon) return;
  icon->state = kIconShown;
  icon->changed = 1;
}

void StartIcon(Icon* icon, int rightClickCancels) {
  if (!icon || icon->items.empty()) return;
  icon->state = kIconPolling;
  icon->done = 0;
  icon->rightClickCancels = rightClickCancels;
  // A button already held when polling starts is not a press, and a key
  // held then does not move the selection.
  icon->lastLeftDown = 0;
  icon->navReady = 0;
  icon->keyboardSelection = 0;
  icon->changed = 1;
}

void HideIcon(Icon* icon) {
  if (!icon) return;
  TakeBackAreas(icon);
  icon->state = kIconOff;
  icon->changed = 1;
}

int IsIconDone(const Icon* icon) { return icon ? icon->done : 0; }
int32_t IconResult(const Icon* icon) { return icon ? icon->result : 0; }

void ClearIconItems(Icon* icon) {
  if (!icon) return;
  TakeBackAreas(icon);
  icon->items.clear();
  icon->currentItem = -1;
  icon->sliderDragging = 0;
  icon->wheelUp = icon->wheelDown = IconWheelBinding{};
  icon->changed = 1;
}

void ResetIcon(Icon* icon) {
  if (!icon) return;
  TakeBackAreas(icon);
  ClearIconFields(icon);
}

int UpdateIcon(Icon* icon) {
  if (!icon) return 0;
  if (icon->state == kIconPressing) {
    uint32_t now = PlatformMilliseconds();
    if (static_cast<int32_t>(now - icon->pressTime) > kIconPressMs) {
      icon->state = kIconShown;
      icon->done = 1;
      if (ValidItem(icon, icon->currentItem)) {
        IconItem& item = icon->items[size_t(icon->currentItem)];
        SetItemState(icon, &item, kItemNormal);
        icon->result = item.value;
      }
      icon->changed = 1;
    }
  } else if (icon->state == kIconPolling && !icon->inputSuspended) {
    PollIcon(icon);
  }
  return icon->done;
}

int UpdateIcon1() { return UpdateIcon(g_iconSets.first); }
int UpdateIcon2() { return UpdateIcon(g_iconSets.second); }
void StartIcon2() { StartIcon(g_iconSets.second, 0); }
void HideIcon2() { HideIcon(g_iconSets.second); }
int IsIconActive2() { return g_iconSets.second && g_iconSets.second->state != kIconOff; }
int IsIconDone2() { return IsIconDone(g_iconSets.second); }
int32_t IconResult2() { return IconResult(g_iconSets.second); }

int32_t IconHoveredValue2() {
  const Icon* icon = g_iconSets.second;
  if (!icon || !ValidItem(icon, icon->currentItem)) return 0;
  return icon->items[size_t(icon->currentItem)].value;
}

void SetIconInputEnabled(int on) {
  if (g_iconSets.first) g_iconSets.first->inputSuspended = on ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Drawing.

void DrawIcon(Icon* icon, uint8_t* target, bool restoreUnder) {
  if (!icon || !target || !g_screen.trueColor) return;
  std::vector<ScreenRect>& areas = DrawnAreas(icon);
  PixelView view = BottomUpView(target, g_screen.frameWidth, g_screen.frameHeight, 3);
  for (const IconItem& item : icon->items) {
    const PartSetEntry* image = ImageOf(icon, item);
    if (!image) continue;
    const Surface* surface = image->parts[std::clamp(item.state, 0, 2)].surface;
    if (!surface) continue;
    ScreenRect area = ItemArea(icon, item, *image);
    if (restoreUnder && area.right > area.left) {
      CopyScreenRect(0, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     area.left, area.top);
      areas.push_back(area);
    }
    BlitSurfaceToView(view, surface, SaturateInt32(int64_t{item.x} + icon->originX),
                      SaturateInt32(int64_t{item.y} + icon->originY), item.blendMode);
  }
}

int IconSetsChanged() {
  return (g_iconSets.first && g_iconSets.first->changed) ||
         (g_iconSets.second && g_iconSets.second->changed);
}

void RedrawIconSets() {
  bool layers = LayerModeOn();
  Icon* sets[2] = {g_iconSets.first, g_iconSets.second};
  // What both sets drew before is given back first (items moved), so one
  // set is not wiped by the other.
  for (Icon* icon : sets)
    if (icon && !layers) RestoreAreas(&DrawnAreas(icon), false);
  for (Icon* icon : sets) {
    if (!icon) continue;
    if (icon->state != kIconOff)
      DrawIcon(icon, layers ? g_screen.displayBuffer : g_screen.backBuffer, !layers);
    icon->changed = 0;
  }
}
