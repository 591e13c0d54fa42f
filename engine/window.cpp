#include "engine/window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/bytes.h"
#include "data/pack.h"
#include "engine/input.h"
#include "engine/mainloop.h"
#include "engine/menu.h"
#include "image/blend.h"
#include "screen/layers.h"
#include "screen/screen.h"
#include "screen/text_canvas.h"
#include "screen/text_window.h"
#include "script/services.h"
#include "script/system_words.h"
#include "script/vars.h"
#include "sound/avi.h"
#include "sound/channels.h"
#include "sound/mci.h"

WindowState g_window;

namespace {

// The window is made before the game's size is known; the start-up then
// gives it the size from the scenario pack's header.
const int kFirstWidth = 640, kFirstHeight = 480;

// The window's creation: the whole start-up, in order. Returns false when
// the screen or the engine could not start; the loop must not run then.
bool StartUp() {
  TranscriptLine("start tone tables");
  BuildToneTables();
  g_window.mainWindow = 1;
  DisableIme();
  EnableMenuItems(0);
  g_platform->setCaption(g_window.windowCaption);
  ReadGameSize();
  TranscriptLine("start game size %d %d", static_cast<int>(g_game.screenWidth),
                 static_cast<int>(g_game.screenHeight));
  g_packs.cacheEnabled = 0;
  g_menu.volumeDialogKind = 1;
  TranscriptLine("start sound");
  StartSoundSystem();
  // Either fails only for damaged or missing data (or memory): the end
  // says which file and what is wrong.
  TranscriptLine("start screen");
  if (!InitScreen()) {
    EndForPackFault();
    return false;
  }
  TranscriptLine("start engine");
  if (!InitEngine()) {
    EndForPackFault();
    return false;
  }

  PlatformDesktop desktop;
  g_platform->getDesktop(&desktop);
  if (desktop.width < g_game.screenWidth || desktop.height < g_game.screenHeight) {
    // The message's two placeholders take the game's width and height.
    char text[160];
    snprintf(text, sizeof text, "最低でも %d × %d 以上の解像度で実行してください。",
             static_cast<int>(g_game.screenWidth), static_cast<int>(g_game.screenHeight));
    PlatformMessageBox("Miravel", text, BoxOk | BoxIconError);
  }
  if (g_game.screenWidth > 0 && g_game.screenHeight > 0)
    g_platform->setClientSize(g_game.screenWidth, g_game.screenHeight);
  TranscriptLine("start show");
  g_platform->showWindow(true);
  ApplyDisplayMode();
  CenterMainWindow();
  if (g_vars.localVars) g_vars.localVars[kWordFrameCounter] = 0;
  // The window shows the frame as the start-up left it before the first pass.
  EngineEvent paint = {};
  paint.kind = EventKind::Paint;
  MainWndProc(paint);
  g_cursor.cursorBlinking = 0;
  g_window.destroying = 0;
  EnableMenuItems(1);
  g_modes.runAgain = 1;
  return true;
}

}  // namespace

bool CheckDesktopDepth() {
  PlatformDesktop desktop;
  g_platform->getDesktop(&desktop);
  if (desktop.bitsPerPixel >= 16) return true;
  PlatformMessageBox("Miravel", "ハイカラーモード以上で起動し直してください。",
                     BoxOk | BoxIconError);
  return false;
}

void DisableIme() { g_platform->setTextInput(false); }

void ReadGameSize() {
  uint32_t length = 0;
  uint8_t* header = LoadPackEntry(0, 0, &length);
  if (!header) return;
  if (length >= 36) {
    g_game.screenWidth = static_cast<int32_t>(LoadLe32(header + 28));
    g_game.screenHeight = static_cast<int32_t>(LoadLe32(header + 32));
  }
  free(header);
}

void ApplyDisplayMode() {
  bool full = g_vars.localVars && g_vars.localVars[kWordFullScreen] != 0;
  g_platform->setFullScreen(full, g_game.screenWidth, g_game.screenHeight);
  if (full) {
    // The client area's top-left at the screen's corner.
    PlatformRect r;
    int ox, oy;
    g_platform->getWindowRect(&r);
    g_platform->clientOrigin(&ox, &oy);
    g_platform->moveWindow(r.x - ox, r.y - oy);
  } else {
    CenterWindowOnScreen();
  }
}

void CenterMainWindow() {
  PlatformDesktop d;
  g_platform->getDesktop(&d);
  if (g_game.screenWidth > 0 && g_game.screenHeight > 0)
    g_platform->setClientSize(g_game.screenWidth, g_game.screenHeight);
  g_platform->moveWindow((d.width - g_game.screenWidth) / 2, (d.height - g_game.screenHeight) / 2);
  CenterWindowOnScreen();
}

// The mode stack could not grow: nothing can wait any more, so the game
// ends at once.
static void EndWhenModeStackFull() {
  ClearDirtyRect();
  DestroyMainWindow();
}

static int SkipModeOn() { return g_window.skipMode; }

bool CreateMainWindow() {
  PlatformSetWindowProc(MainWndProc);
  // The core's mode stack calls up into the engine through this hook.
  g_modeStackFullHook = EndWhenModeStackFull;
  // The text code scrolls a window at once while the player clicks both
  // buttons or skips.
  g_textHooks = TextHooks{GetClickState, SkipModeOn};
  if (!g_platform->createWindow("Miravel", kFirstWidth, kFirstHeight)) return false;
  g_window.startingUp = 1;
  bool started = StartUp();
  g_window.startingUp = 0;
  if (started) return true;
  // Start-up failed after its messages: end without entering the script.
  DestroyMainWindow();
  return false;
}

void DestroyMainWindow() {
  if (!g_window.mainWindow) return;
  SetTopMode(kModeLoopEnd, 0);
  g_window.destroying = 1;
  TeardownScene();
  FreeAllChannels();
  FreeScreenBuffers();
  FreeModeStack();
  g_platform->destroyWindow();
  g_window.mainWindow = 0;
  TranscriptLine("window destroyed");
}

int ConfirmQuit() {
  if (g_window.confirmOpen) return 0;
  g_window.confirmOpen = 1;
  // The strip's items must not start a second command inside the box.
  if (g_window.menuWindowShown) EnableMenuItems(0);
  int answer = PlatformMessageBox(g_window.windowCaption, "ゲームを終了しますか？",
                                  BoxYesNo | BoxIconQuestion | BoxDefaultButton2);
  int yes = answer == AnswerYes;
  if (yes) {
    // Sticky: a handler that runs inside a nested pump below cannot write
    // over the end.
    g_window.endRequested = 1;
    if (g_modes.stack && g_modes.top >= 0) {
      g_modes.top = 0;
      SetTopMode(kModeLoopEnd, 0);
    }
    while (GetClickState() != 0 && g_platform->windowExists()) PumpOneMessage();
  }
  g_window.confirmOpen = 0;
  if (g_window.menuWindowShown) EnableMenuItems(1);
  return yes;
}

void EndWithoutAsking() {
  // Start-up dispatches messages of its own (the sound's set-up does): the
  // window cannot go while it is being set up, so the end waits for the
  // loop, which then does not start.
  if (g_window.startingUp) {
    g_window.endRequested = 1;
    return;
  }
  ClearDirtyRect();
  if (g_loop.loopBusy && TopMode())
    SetTopMode(kModeEnd, 0);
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
      // The palette needs no selecting here: every present carries it.
      if (LayerModeOn()) RefreshRect(0, 0, 0, g_screen.frameWidth, g_screen.frameHeight);
      SetActiveState(2);
      return 0;
    case EventKind::Deactivate:
      SetActiveState(0);
      return 0;
    case EventKind::Wheel:
      SetWheelDelta(e.wheel);
      return 0;
    case EventKind::WaveOutDone:
      OnWaveOutDone(e);
      return 0;
    case EventKind::Raise:
      TranscriptLine("raise");
      g_platform->raiseWindow();
      return 0;
    case EventKind::MouseMove: {
      if (g_window.confirmOpen || IsPointerOverButtons()) {
        g_platform->setCursorShape(CursorArrow);
        return 0;
      }
      if (g_cursor.clickCursorArmed == 1) g_cursor.cursorBlinking = 1;
      UpdateCursorShape();
      int ox, oy;
      g_platform->clientOrigin(&ox, &oy);
      ShowMenuWindow(oy + e.y);
      return 0;
    }
    case EventKind::Paint:
      if (LayerModeOn() && !g_window.confirmOpen)
        RequestFullLayerRedraw();
      else {
        // The paint that follows the end of a deferral (name entry posts
        // one) shows what was drawn while presentation was held back.
        ComposeDeferredRect();
        PresentRect(0, 0, g_screen.frameWidth, g_screen.frameHeight, 0, 0);
      }
      return 0;
    case EventKind::MciNotify: {
      // The device that finished plays again or stops; the end of the
      // music is what the music wait and the script's flag look for.
      int device = HandleMciNotify(e.x, e.y);
      if (device == kMciMidi || device == kMciCd) g_loop.mciNotified = 1;
      return 0;
    }
    case EventKind::MenuCommand:
      // While presentation is held back the command waits its turn: post it
      // again rather than lose it.
      if (g_screen.presentMode == 0) {
        g_platform->postEvent(e);
        return 0;
      }
      RunMenuCommand(e.command);
      // The click that chose the item must not reach the game.
      while (GetClickState() != 0 && g_platform->windowExists()) PumpOneMessage();
      return 0;
    default:
      return 0;
  }
}

void ResetWindowState() {
  g_window = WindowState{};
  ResetGameFacts();
}
