/*
 * Runs the window's menu: greys or enables its items through the platform, toggles skip mode with
 * its label, asks before a restart, dispatches menu commands and shows or hides the full-screen
 * strip by pointer height. Each dialog and the restart box is bracketed by EnableMenuItems(0) and
 * EnableMenuItems(1), so no item can be chosen while one is open. Restart happens elsewhere: Yes
 * only sets g_loop.restartRequested for the main loop.
 */
#include "engine/menu.h"

#include "engine/input.h"
#include "engine/mainloop.h"
#include "engine/settings_dialog.h"
#include "engine/window.h"
#include "platform/platform.h"
#include "script/system_words.h"
#include "script/vars.h"
#include "sound/volume_dialogs.h"

MenuState g_menu;

namespace {

const char kSkipLabel[] = "スキップ";
const char kStopLabel[] = "ストップ";

// Before the local variables exist every word reads 0, so skip stays greyed and cannot be switched
// on.
int SystemWord(int i) { return g_vars.localVars ? g_vars.localVars[i] : 0; }

}  // namespace

void EnableMenuItems(int on) {
  g_platform->setMenuItemEnabled(kMenuRestart, on != 0);
  g_platform->setMenuItemEnabled(kMenuQuit, on != 0);
  g_platform->setMenuItemEnabled(kMenuVolume, on && g_menu.menuItemsAllowed);
  g_platform->setMenuItemEnabled(kMenuSettings, on && g_menu.menuItemsAllowed);
  g_platform->setMenuItemEnabled(kMenuSkip, on && SystemWord(kWordScenarioSkip));
}

void SetSkipMenuLabel(int on) {
  g_platform->setMenuItemLabel(kMenuSkip, on ? kStopLabel : kSkipLabel);
}

void ToggleSkip() {
  // Turning skip off needs no permission.
  if (g_window.skipMode == 1) {
    g_window.skipMode = 0;
    SetSkipMenuLabel(0);
    return;
  }
  // Skipping is allowed only when the settings let it and the text on
  // screen has been read before.
  if (SystemWord(kWordScenarioSkip) && g_menu.messageAlreadyRead) {
    g_window.skipMode = 1;
    SetSkipMenuLabel(1);
  } else {
    g_window.skipMode = 0;
  }
  TranscriptLine("skip %d", g_window.skipMode);
}

void ConfirmRestart() {
  // confirmOpen keeps a second box from opening and freezes the strip until this one is answered.
  if (g_window.confirmOpen) return;
  EnableMenuItems(0);
  g_window.confirmOpen = 1;
  int answer = PlatformMessageBox(g_window.windowCaption, "ゲームを再起動しますか？",
                                  BoxYesNo | BoxIconQuestion | BoxDefaultButton2);
  if (answer == AnswerYes) g_loop.restartRequested = 1;
  g_window.confirmOpen = 0;
  EnableMenuItems(1);
}

void RunMenuCommand(int id) {
  switch (id) {
    case kMenuQuit:
      ConfirmQuit();
      break;
    case kMenuSettings:
      EnableMenuItems(0);
      ShowSystemConfigDialog();
      // The dialog may change skipMode, so the label is set again from it.
      SetSkipMenuLabel(g_window.skipMode == 1);
      EnableMenuItems(1);
      break;
    case kMenuSkip:
      ToggleSkip();
      break;
    case kMenuVolume:
      EnableMenuItems(0);
      if (g_menu.volumeDialogKind)
        ShowVolumeDxDialog();
      else
        ShowVolumeDialog();
      EnableMenuItems(1);
      break;
    case kMenuRestart:
      ConfirmRestart();
      break;
    default:
      break;
  }
}

void ShowMenuWindow(int screenY) {
  if (g_window.confirmOpen) return;
  // Showing needs row 0 or 1 but hiding needs more than 16, so a pointer at rows 2 to 16 keeps the
  // strip as it is.
  if (g_window.menuWindowShown && screenY > 16) {
    PlatformShowMenuStrip(false);
    g_window.menuWindowShown = 0;
  } else if (!g_window.menuWindowShown && screenY <= 1) {
    g_window.menuWindowShown = 1;
    PlatformShowMenuStrip(true);
    EnableMenuItems(1);
    if (g_window.skipMode) SetSkipMenuLabel(1);
  }
}

void ResetMenuState() { g_menu = MenuState{}; }
