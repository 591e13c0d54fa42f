#include "engine/window.h"

#include <cstring>

#include "engine/input.h"
#include "engine/mainloop.h"
#include "engine/menu.h"
#include "engine/notbuilt.h"

int g_mainWindow = 0;
char g_windowCaption[256] = "";
char g_installStem[32] = "";
int g_confirmOpen = 0;
int g_menuWindowShown = 0;
int g_skipMode = 0;
int g_destroying = 0;
int32_t g_screenWidth = 0, g_screenHeight = 0;

namespace {
const int kDefaultWidth = 640, kDefaultHeight = 480;
}

bool CreateMainWindow() {
  int w = g_screenWidth > 0 ? g_screenWidth : kDefaultWidth;
  int h = g_screenHeight > 0 ? g_screenHeight : kDefaultHeight;
  PlatformSetWindowProc(MainWndProc);
  if (!g_platform->createWindow(g_windowCaption[0] ? g_windowCaption : "Miravel", w, h))
    return false;
  g_mainWindow = 1;
  g_platform->showWindow(true);
  CenterWindowOnScreen();
  g_runAgain = 1;
  return true;
}

void DestroyMainWindow() {
  if (!g_mainWindow) return;
  SetTopMode(kModeEnd, 0);
  g_destroying = 1;
  TeardownSceneNotBuilt();
  FreeAllChannelsNotBuilt();
  FreeScreenBuffersNotBuilt();
  FreeModeStack();
  g_platform->destroyWindow();
  g_mainWindow = 0;
  TranscriptLine("window destroyed");
}

int ConfirmQuit() {
  if (g_confirmOpen) return 0;
  g_confirmOpen = 1;
  int answer = PlatformMessageBox(g_windowCaption, "ゲームを終了しますか？",
                                  BoxYesNo | BoxIconQuestion | BoxDefaultButton2);
  int yes = answer == AnswerYes;
  if (yes) {
    if (g_modeStack && g_modeStackTop >= 0) {
      g_modeStackTop = 0;
      SetTopMode(kModeEnd, 0);
    }
    while (GetClickState() != 0 && g_platform->windowExists()) PumpOneMessage();
  }
  g_confirmOpen = 0;
  return yes;
}

void EndWithoutAsking() {
  DropDirtyRectNotBuilt();
  if (g_loopBusy && TopMode())
    SetTopMode(27, 0);
  else
    DestroyMainWindow();
}

int MainWndProc(const EngineEvent& e) {
  switch (e.kind) {
    case EventKind::Close:
      if (ConfirmQuit()) EndWithoutAsking();
      return 0;
    case EventKind::Quit:
      EndWithoutAsking();
      return 0;
    case EventKind::Activate:
      SetActiveState(2);
      return 0;
    case EventKind::Deactivate:
      SetActiveState(0);
      return 0;
    case EventKind::Wheel:
      SetWheelDelta(e.wheel);
      return 0;
    case EventKind::Raise:
      g_platform->raiseWindow();
      return 0;
    case EventKind::MouseMove: {
      if (g_confirmOpen || IsPointerOverButtonsNotBuilt()) {
        g_platform->setCursorShape(CursorArrow);
        return 0;
      }
      if (g_clickCursorArmed == 1) g_cursorBlinking = 1;
      UpdateCursorShape();
      int ox, oy;
      g_platform->clientOrigin(&ox, &oy);
      ShowMenuWindow(oy + e.y);
      return 0;
    }
    case EventKind::MenuCommand:
      RunMenuCommand(e.command);
      // The click that chose the item must not reach the game.
      while (GetClickState() != 0 && g_platform->windowExists()) PumpOneMessage();
      return 0;
    default:
      return 0;
  }
}

void ResetWindowState() {
  g_mainWindow = 0;
  g_windowCaption[0] = 0;
  g_installStem[0] = 0;
  g_confirmOpen = 0;
  g_menuWindowShown = 0;
  g_skipMode = 0;
  g_destroying = 0;
  g_screenWidth = g_screenHeight = 0;
}
