// Message boxes through SDL, and the menu items' state. The menu strip that
// shows the items (sdl_menu.cpp) is drawn again whenever one changes.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/dialog/dialog.h"
#include "platform/platform.h"
#include "platform/sdl/sdl.h"

namespace {

struct BoxButtons {
  int count;
  int answers[3];
  const char* labels[3];
  int onEscape;  // also the answer when the box is closed without a button
};

BoxButtons ButtonsOf(int flags) {
  switch (flags & BoxButtonsMask) {
    case BoxOkCancel:
      return {2, {AnswerOk, AnswerCancel}, {"OK", "Cancel"}, AnswerCancel};
    case BoxYesNo:
      return {2, {AnswerYes, AnswerNo}, {"Yes", "No"}, AnswerNo};
    case BoxYesNoCancel:
      return {3, {AnswerYes, AnswerNo, AnswerCancel}, {"Yes", "No", "Cancel"}, AnswerCancel};
    default:
      return {1, {AnswerOk}, {"OK"}, AnswerOk};
  }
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

}  // namespace

int SdlMessageBox(const char* caption, const char* text, int flags) {
  BoxButtons b = ButtonsOf(flags);
  int defaultIndex = (flags & BoxDefaultButton2) && b.count > 1 ? 1 : 0;
  SDL_MessageBoxButtonData buttons[3];
  for (int i = 0; i < b.count; i++) {
    Uint32 f = 0;
    if (i == defaultIndex) f |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (b.answers[i] == b.onEscape) f |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons[i] = {f, b.answers[i], b.labels[i]};
  }
  // A box opened while a dialog is up stands over that dialog.
  SDL_Window* parent = SdlDialogWindow(DialogInnermost());
  SDL_MessageBoxData data = {IconOf(flags) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                             parent ? parent : Sdl().window,
                             caption ? caption : "",
                             text ? text : "",
                             b.count,
                             buttons,
                             nullptr};
  int hit = -1;
  if (SDL_ShowMessageBox(&data, &hit) != 0) {
    // No display to show it on: say it where someone may read it and take
    // the first button, as a box nobody can answer would have to.
    DebugTrace("no message box: %s", SDL_GetError());
    fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    return b.answers[0];
  }
  for (int i = 0; i < b.count; i++)
    if (hit == b.answers[i]) return hit;
  return b.onEscape;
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
