// The window's menu: its items, the skip toggle, the restart confirmation
// and the strip that shows at the top of the screen in full screen.
#pragma once

struct MenuState {
  int menuItemsAllowed = 1;    // 0: settings and volume stay greyed (set by the script)
  int messageAlreadyRead = 0;  // the message on screen was read in an earlier play
  int volumeDialogKind = 1;
};
extern MenuState g_menu;

// Enable or grey the items: quit and restart follow on; settings and volume
// also need the script's permission; skip needs the scenario-skip setting.
void EnableMenuItems(int on);
void SetSkipMenuLabel(int on);
void ToggleSkip();
// Ask "ゲームを再起動しますか？"; Yes asks the main loop for the reset mode.
void ConfirmRestart();
// Run a menu command as the window's command message does.
void RunMenuCommand(int id);
// The full-screen menu strip follows the pointer: shown at the top row of
// the screen, hidden once the pointer is more than 16 pixels down.
void ShowMenuWindow(int screenY);
void ResetMenuState();
