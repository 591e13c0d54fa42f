// Message boxes, drawn with the dialog toolkit as the game's other dialogs
// are, and the menu items' state. The menu strip that shows the items
// (sdl_menu.cpp) is drawn again whenever one changes.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/dialog/dialog.h"
#include "platform/platform.h"
#include "platform/sdl/sdl.h"

namespace {

// SDL's dummy and offscreen drivers make windows that nobody sees, so
// nobody could answer a box shown in one.
bool WindowsAreSeen() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && strcmp(driver, "dummy") != 0 && strcmp(driver, "offscreen") != 0;
}

// A box nobody can answer: it is said where someone may read it and takes
// the first button.
int UnansweredBox(const char* caption, const char* text, int flags) {
  fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  return DialogBoxButtonsOf(flags).answers[0];
}

Uint32 IconOf(int flags) {
  switch (flags & BoxIconMask) {
    case BoxIconError:
      return SDL_MESSAGEBOX_ERROR;
    case BoxIconWarning:
      return SDL_MESSAGEBOX_WARNING;
    // SDL has no question mark; a question is information asking back.
    case BoxIconQuestion:
    case BoxIconInfo:
      return SDL_MESSAGEBOX_INFORMATION;
    default:
      return 0;
  }
}

// SDL's own box, where the toolkit cannot show one: on a thread other than
// the main one (the toolkit is the main thread's) or without a view.
int SystemBox(const char* caption, const char* text, int flags) {
  DialogBoxButtons b = DialogBoxButtonsOf(flags);
  int defaultIndex = DialogBoxDefaultIndex(flags);
  SDL_MessageBoxButtonData buttons[3];
  for (int i = 0; i < b.count; i++) {
    Uint32 f = 0;
    if (i == defaultIndex) f |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (b.answers[i] == b.onEscape) f |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons[i] = {f, b.answers[i], b.labels[i]};
  }
  SDL_MessageBoxData data = {IconOf(flags) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                             Sdl().window,
                             caption ? caption : "",
                             text ? text : "",
                             b.count,
                             buttons,
                             nullptr};
  int hit = -1;
  if (SDL_ShowMessageBox(&data, &hit) != 0) {
    DebugTrace("no message box: %s", SDL_GetError());
    return UnansweredBox(caption, text, flags);
  }
  // A box shown and closed without a button (the window's close box, or a
  // helper program's box that ended without an answer) answers as Escape
  // does, as the toolkit's boxes do.
  for (int i = 0; i < b.count; i++)
    if (hit == b.answers[i]) return hit;
  return b.onEscape;
}

}  // namespace

int SdlMessageBox(const char* caption, const char* text, int flags) {
  // Where windows are not seen SDL's own box is not asked either: it would
  // open on whatever display the environment names, or run a helper
  // program that fails there and reports a box closed without an answer.
  if (!WindowsAreSeen()) return UnansweredBox(caption, text, flags);
  // The box's loop pumps the main window's messages, so the game window
  // keeps painting and the run's end time still ends the run. A box opened
  // while a dialog is up stands over that dialog.
  if (std::this_thread::get_id() == Sdl().mainThread) {
    int answer = DialogMessageBox(caption, text, flags, DialogInnermost());
    if (answer >= 0) return answer;
  }
  return SystemBox(caption, text, flags);
}

void SdlSetMenuItemEnabled(int id, bool enabled) {
  SdlMenuItem& item = Sdl().menu[id];
  if (item.enabled == enabled) return;
  item.enabled = enabled;
  SdlMenuChanged();
}

void SdlSetMenuItemLabel(int id, const char* label) {
  SdlMenuItem& item = Sdl().menu[id];
  std::string text = label ? label : "";
  if (item.label == text) return;
  item.label = text;
  SdlMenuChanged();
}

// Only full screen has a pop-up strip; in a window the strip is always there.
void SdlShowMenuStrip(bool show) {
  SdlState& s = Sdl();
  if (s.menuStripShown == show) return;
  s.menuStripShown = show;
  if (!s.fullScreen) return;
  if (!show) SdlCloseMenuList();
  SdlRedraw();
}

bool SdlMenuItemState(int id, SdlMenuItem* out) {
  auto it = Sdl().menu.find(id);
  if (it == Sdl().menu.end()) return false;
  *out = it->second;
  return true;
}
