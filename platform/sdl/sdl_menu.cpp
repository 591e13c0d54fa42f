// The window's menu strip, drawn by us: an SDL window has no menu bar of its
// own. In a window the strip lies above the client area (the window is that
// much taller, and everything the engine calls "client" stays below it); in
// full screen it is a pop-up over the top of the screen while the engine
// shows it. Clicks on the strip and on an open drop-down list become menu
// commands and never reach the engine as clicks, as with a native menu.
#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/font/menu_strip.h"
#include "platform/platform.h"
#include "platform/sdl/sdl.h"

namespace {

// The items the engine knows by id, with the labels they start with. The
// engine relabels the skip item and greys items as it runs.
struct DefaultItem {
  int id;
  const char* label;
};

const DefaultItem kDefaultItems[] = {
    {40048, "最初に戻る"}, {40001, "終了"},     {40005, "コンフィグ"},
    {40030, "音量調節"},   {40006, "スキップ"},
};

// One entry of the strip: a drop-down list of items, or an item of its own.
struct StripEntry {
  const char* label;  // a list's own label; an item shows the item's label
  int id;             // the item; 0 for a list
  int listItems[2];
  int listCount;
};

const StripEntry kStripEntries[kSdlStripEntryCount] = {
    {"メニュー", 0, {40048, 40001}, 2},
    {"環境設定", 0, {40005, 40030}, 2},
    {nullptr, 40006, {0, 0}, 0},
};

// Where (x, y) lies on the strip: an entry's index, kOnStripBlank on the
// strip past the entries, kOffStrip elsewhere (or while it is hidden).
enum : int { kOnStripBlank = -1, kOffStrip = -2 };

SdlMenuItem ItemOf(int id) {
  auto it = Sdl().menu.find(id);
  return it == Sdl().menu.end() ? SdlMenuItem{} : it->second;
}

int StripEntryAt(int x, int y) {
  const SdlState& s = Sdl();
  if (!SdlMenuStripVisible() || y < 0 || y >= SdlStripHeight() || x < 0 || x >= s.clientW)
    return kOffStrip;
  int entry = MenuStripHitTest(s.stripHits, kSdlStripEntryCount, x);
  return entry >= 0 ? entry : kOnStripBlank;
}

bool InList(int x, int y) {
  const SdlState& s = Sdl();
  SDL_Point p = {x, y};
  return s.openList >= 0 && SDL_PointInRect(&p, &s.listRect);
}

// The open list's item under (x, y), as an index into its entry's items.
int ListItemAt(int x, int y) {
  const SdlState& s = Sdl();
  if (!InList(x, y)) return -1;
  return MenuPopupHitTest(s.listHits.data(), static_cast<int>(s.listHits.size()), x - s.listRect.x,
                          y - s.listRect.y);
}

void DrawList() {
  SdlState& s = Sdl();
  if (s.openList < 0) return;
  const StripEntry& entry = kStripEntries[s.openList];
  std::string labels[2];
  MenuPopupItem items[2];
  for (int i = 0; i < entry.listCount; i++) {
    SdlMenuItem item = ItemOf(entry.listItems[i]);
    labels[i] = item.label;
    items[i].label = labels[i].c_str();
    items[i].id = entry.listItems[i];
    items[i].enabled = item.enabled;
    items[i].highlighted = item.enabled && i == s.listHover;
  }
  int w, h;
  const int rowHeight = SdlStripHeight();
  MeasureMenuPopup(items, entry.listCount, rowHeight, &w, &h);
  // Under its strip entry, moved left where it would leave the window.
  int x = std::max(0, std::min(s.stripHits[s.openList].x0, s.clientW - w));
  if (!s.listTexture || s.listRect.w != w || s.listRect.h != h) {
    if (s.listTexture) SDL_DestroyTexture(s.listTexture);
    s.listTexture = s.renderer ? SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_BGR24,
                                                   SDL_TEXTUREACCESS_STREAMING, w, h)
                               : nullptr;
  }
  s.listRect = {x, rowHeight, w, h};
  s.listImage.assign(static_cast<size_t>(w) * h * 3, 0);
  s.listHits.assign(entry.listCount, MenuPopupHit{});
  RenderMenuPopup(items, entry.listCount, rowHeight, w, h, s.listImage.data(), s.listHits.data());
  if (s.listTexture) SDL_UpdateTexture(s.listTexture, nullptr, s.listImage.data(), w * 3);
}

void OpenList(int entry) {
  SdlState& s = Sdl();
  s.openList = entry;
  s.listHover = -1;
  DrawList();
  SdlDrawMenuStrip();
  SdlRedraw();
}

// Post the item's command, unless it is greyed.
void Choose(int id) {
  if (!ItemOf(id).enabled) return;
  EngineEvent e = SdlMakeEvent(EventKind::MenuCommand);
  e.command = id;
  Sdl().queue.push_back(e);
}

// A press on the strip or while a list is open belongs to the menu, as does
// its release.
bool Press(int x, int y, Uint32 mask) {
  SdlState& s = Sdl();
  bool wasOpen = s.openList >= 0;
  if (wasOpen && InList(x, y)) {
    // The item is chosen on release, so a press can slide to another.
  } else if (int entry = StripEntryAt(x, y); entry >= 0) {
    const StripEntry& e = kStripEntries[entry];
    if (e.id) {
      SdlCloseMenuList();
      Choose(e.id);
    } else if (entry == s.openList) {
      SdlCloseMenuList();
    } else {
      OpenList(entry);
    }
  } else if (entry == kOnStripBlank || wasOpen) {
    // A click beside the list closes it; it is not the game's click.
    SdlCloseMenuList();
  } else {
    return false;
  }
  s.menuButtons |= mask;
  return true;
}

bool Release(int x, int y, Uint32 mask) {
  SdlState& s = Sdl();
  bool owned = (s.menuButtons & mask) != 0;
  s.menuButtons &= ~mask;
  if (s.openList < 0) return owned;
  int i = ListItemAt(x, y);
  if (i >= 0) {
    int id = kStripEntries[s.openList].listItems[i];
    // A greyed item cannot be chosen: the list stays open.
    if (ItemOf(id).enabled) {
      SdlCloseMenuList();
      Choose(id);
    }
  }
  return true;
}

void SetStripHover(int entry) {
  SdlState& s = Sdl();
  if (entry >= 0 && kStripEntries[entry].id && !ItemOf(kStripEntries[entry].id).enabled) entry = -1;
  if (entry == s.stripHover) return;
  s.stripHover = entry;
  SdlDrawMenuStrip();
  SdlRedraw();
}

// Motion over an open list highlights its items and sliding along the strip
// opens the neighbour's list; while a list is open the engine sees none of
// it. In a window the strip's motion is not the engine's either; in full
// screen it is, since the engine hides the strip as the pointer leaves it.
bool Motion(int x, int y) {
  SdlState& s = Sdl();
  int entry = StripEntryAt(x, y);
  if (s.openList >= 0) {
    int hover = ListItemAt(x, y);
    if (hover != s.listHover) {
      s.listHover = hover;
      DrawList();
      SdlRedraw();
    }
    if (entry >= 0 && entry != s.openList && !kStripEntries[entry].id) OpenList(entry);
    return true;
  }
  SetStripHover(entry >= 0 ? entry : -1);
  return entry != kOffStrip && !s.fullScreen;
}

// Keys while a list is open are the menu's; Escape closes it.
bool Key(const SDL_KeyboardEvent& k) {
  SdlState& s = Sdl();
  if (k.keysym.sym == SDLK_ESCAPE && k.type == SDL_KEYUP && s.menuEscapeHeld) {
    s.menuEscapeHeld = false;
    return true;
  }
  if (s.openList < 0) return false;
  if (k.keysym.sym == SDLK_ESCAPE && k.type == SDL_KEYDOWN) {
    s.menuEscapeHeld = true;
    SdlCloseMenuList();
  }
  return true;
}

bool OurWindow(Uint32 windowId) {
  SDL_Window* w = Sdl().window;
  return w && SDL_GetWindowID(w) == windowId;
}

}  // namespace

int SdlClientTop() { return Sdl().fullScreen ? 0 : kSdlStripHeight; }

int SdlStripHeight() { return Sdl().fullScreen ? kSdlPopupStripHeight : kSdlStripHeight; }

bool SdlMenuStripVisible() {
  const SdlState& s = Sdl();
  return s.window && (!s.fullScreen || s.menuStripShown);
}

void SdlMenuDefaults() {
  SdlState& s = Sdl();
  s.menu.clear();
  for (const DefaultItem& d : kDefaultItems) s.menu[d.id] = {true, d.label};
}

void SdlDrawMenuStrip() {
  SdlState& s = Sdl();
  std::string labels[kSdlStripEntryCount];
  MenuStripItem items[kSdlStripEntryCount];
  for (int i = 0; i < kSdlStripEntryCount; i++) {
    const StripEntry& e = kStripEntries[i];
    SdlMenuItem item = e.id ? ItemOf(e.id) : SdlMenuItem{true, e.label};
    labels[i] = item.label;
    items[i].label = labels[i].c_str();
    items[i].id = e.id;
    items[i].enabled = item.enabled;
    items[i].highlighted = s.openList >= 0 ? i == s.openList : i == s.stripHover;
  }
  s.stripImage.assign(static_cast<size_t>(s.clientW) * SdlStripHeight() * 3, 0);
  RenderMenuStrip(items, kSdlStripEntryCount, s.clientW, SdlStripHeight(), s.stripImage.data(),
                  s.stripHits);
  if (s.stripTexture)
    SDL_UpdateTexture(s.stripTexture, nullptr, s.stripImage.data(), s.clientW * 3);
}

bool SdlMenuMakeTextures() {
  SdlState& s = Sdl();
  SdlCloseMenuList();
  if (s.stripTexture) SDL_DestroyTexture(s.stripTexture);
  s.stripTexture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING,
                                     s.clientW, SdlStripHeight());
  SdlDrawMenuStrip();
  return s.stripTexture != nullptr;
}

void SdlMenuDropTextures() {
  SdlState& s = Sdl();
  if (s.stripTexture) SDL_DestroyTexture(s.stripTexture);
  if (s.listTexture) SDL_DestroyTexture(s.listTexture);
  s.stripTexture = s.listTexture = nullptr;
  s.openList = s.listHover = s.stripHover = -1;
  s.menuButtons = 0;
}

void SdlComposeMenu() {
  SdlState& s = Sdl();
  if (!SdlMenuStripVisible()) return;
  SDL_Rect strip = {0, 0, s.clientW, SdlStripHeight()};
  if (s.stripTexture) SDL_RenderCopy(s.renderer, s.stripTexture, nullptr, &strip);
  if (s.openList >= 0 && s.listTexture)
    SDL_RenderCopy(s.renderer, s.listTexture, nullptr, &s.listRect);
}

void SdlCloseMenuList() {
  SdlState& s = Sdl();
  if (s.openList < 0) return;
  s.openList = s.listHover = -1;
  if (s.listTexture) SDL_DestroyTexture(s.listTexture);
  s.listTexture = nullptr;
  s.listRect = {};
  // The client image under the list shows again with the next redraw.
  SdlDrawMenuStrip();
  SdlRedraw();
}

void SdlMenuChanged() {
  if (!Sdl().window) return;
  SdlDrawMenuStrip();
  DrawList();
  SdlRedraw();
}

bool SdlMenuTakeEvent(const SDL_Event& in) {
  switch (in.type) {
    case SDL_MOUSEBUTTONDOWN:
      return OurWindow(in.button.windowID) &&
             Press(in.button.x, in.button.y, SDL_BUTTON(in.button.button));
    case SDL_MOUSEBUTTONUP:
      return OurWindow(in.button.windowID) &&
             Release(in.button.x, in.button.y, SDL_BUTTON(in.button.button));
    case SDL_MOUSEMOTION:
      return OurWindow(in.motion.windowID) && Motion(in.motion.x, in.motion.y);
    case SDL_MOUSEWHEEL:
      return Sdl().openList >= 0;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return Key(in.key);
    case SDL_TEXTINPUT:
      return Sdl().openList >= 0;
    case SDL_WINDOWEVENT:
      if (!OurWindow(in.window.windowID)) return false;
      // A list stays open only while the window is active, as native menus do.
      if (in.window.event == SDL_WINDOWEVENT_FOCUS_LOST) SdlCloseMenuList();
      if (in.window.event == SDL_WINDOWEVENT_LEAVE) SetStripHover(-1);
      return false;
    default:
      return false;
  }
}
