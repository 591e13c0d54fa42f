#include "script/system_ops.h"

#include <algorithm>
#include <cstdlib>

#include "core/clip.h"
#include "data/pack.h"
#include "engine/input.h"
#include "engine/mainloop.h"
#include "engine/menu.h"
#include "engine/window.h"
#include "platform/platform.h"
#include "screen/layers.h"
#include "screen/particles.h"
#include "screen/screen.h"
#include "screen/text_canvas.h"
#include "screen/text_window.h"
#include "script/machine.h"
#include "script/message.h"
#include "script/services.h"
#include "script/system_words.h"
#include "script/vars.h"

SystemOpState g_systemOps;

namespace {

// Most memory the script's data buffers may hold together: far above what a
// game's tables need, low enough that damaged counts cannot exhaust memory.
constexpr uint64_t kDataBufferBudget = 64u << 20;

// Bytes held by the data buffers other than slot.
uint64_t DataBytesBesides(uint32_t slot) {
  uint64_t total = 0;
  for (uint32_t i = 0; i < static_cast<uint32_t>(kDataBufferSlots); i++)
    if (i != slot) total += g_services.dataBuffers[i].length;
  return total;
}

void FlushWholeFrame(int transition) {
  RefreshRect(transition, 0, 0, g_screen.frameWidth, g_screen.frameHeight);
}

}  // namespace

void SetCursorState(int on) {
  g_cursor.cursorFrame = on ? 1 : 0;
  g_cursor.cursorBlinking = on ? 1 : 0;
  UpdateCursorShape();
}

int OpSetScreenSize() {
  int32_t w = EvalExpr();
  int32_t h = EvalExpr();
  if (!SetScreenSize(w, h)) ShowMemoryError();
  return 0;
}

int OpApplyDisplayMode() {
  ApplyDisplayMode();
  return 0;
}

int OpSetColorMode() {
  int mode = FetchScriptByte();
  FreeParticleEffect();
  // Without frame buffers there is nothing to convert: as failed as a
  // conversion that could not get its memory.
  if (!g_screen.frameInfo || !g_screen.displayBuffer || !SetColorMode(mode)) ShowMemoryError();
  return 0;
}

int OpSetSkipPermission() {
  int read = FetchScriptByte();
  g_menu.messageAlreadyRead = read;
  g_window.skipMode = (ReadLocal(kWordScenarioSkip) == kScenarioSkipAll && read != 0) ? 1 : 0;
  if (ReadLocal(kWordScenarioSkip) != kScenarioSkipNone) SetSkipMenuLabel(g_window.skipMode);
  return 0;
}

int OpToggleSkip() {
  ToggleSkip();
  return 0;
}

int OpAutoMode() {
  int on = FetchScriptByte();
  g_cursor.autoMode = on;
  if (on) ClearAutoWait();
  SetCursorState(on != 0);
  return 0;
}

int OpRefreshControl() {
  int32_t presentMode = EvalExpr();
  int32_t effect = 0;
  ScreenRect& rect = g_screen.deferredRect;
  if (FetchScriptByte() != 0xFF) {
    effect = EvalExpr();
    if (FetchScriptByte() != 0xFF) {
      rect.left = EvalExpr();
      rect.top = EvalExpr();
      rect.right = EvalExpr();
      rect.bottom = EvalExpr();
    }
  }
  g_screen.presentMode = presentMode;
  if (g_services.deferredRefresh) {
    g_screen.presentMode = 0;
    return 0;
  }
  if (g_screen.presentMode == 1) {
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, g_screen.frameWidth);
    rect.bottom = std::min(rect.bottom, g_screen.frameHeight);
    if (effect != 0 || rect.top != g_game.screenHeight) {
      if (g_window.skipMode || ReadLocal(kWordGraphicEffects) == kGraphicEffectsOff) effect = 0;
      // The edges may come from the script: a right edge far left of the
      // left one is an empty rectangle, not a wrapped width.
      const ScreenRect r = rect;
      RefreshRect(effect, r.left, r.top, SaturatedSub(r.right, r.left),
                  SaturatedSub(r.bottom, r.top));
    } else {
      // Nothing collected: the window shows the presented frame again.
      PresentRect(0, 0, g_screen.frameWidth, g_screen.frameHeight, 0, 0);
    }
  } else {
    rect = {g_game.screenWidth, g_game.screenHeight, 0, 0};
    ClearDirtyRect();
  }
  return 0;
}

int OpSetMessageMode() {
  g_systemOps.messageMode = FetchScriptByte();
  return 0;
}

int OpRecordResumePoint() {
  g_services.buttonResumePc = g_machine.pc;
  g_services.buttonResumeSet = 1;
  return 0;
}

int OpDeferredJump() {
  uint32_t target = FetchScriptDword();
  if (g_services.deferredRefresh) g_machine.pc = target;
  g_services.messageResumePc = g_machine.pc;
  return 0;
}

int OpEndDeferredRefresh() {
  int how = FetchScriptByte();
  if (g_services.deferredRefresh) {
    SetLayerDisplay(1);
    g_screen.presentMode = 1;
    if (how != 0xFF) {
      FlushWholeFrame(0);
    } else if (LayerModeOn() && g_services.trackRequest) {
      PlayLayerTrack(kAllLayers, 0);
    } else {
      FlushWholeFrame(7);
    }
  }
  g_services.deferredRefresh = 0;
  g_services.buttonEvent = 0;
  g_services.trackRequest = 0;
  AllowPictureRefresh();
  return 0;
}

int OpLoadTransitionPattern() {
  ReadResourceRef();
  uint32_t length = 0;
  uint8_t* data = LoadPackEntryOrReport(g_machine.currentScn, g_machine.currentGrp, &length);
  free(g_systemOps.transitionPattern);
  g_systemOps.transitionPattern = data;
  g_systemOps.transitionPatternLength = data ? length : 0;
  return 0;
}

int OpAllocDataBuffer() {
  uint16_t slot = FetchScriptWord();
  uint16_t unit = FetchScriptWord();
  int32_t count = EvalExpr();
  // The size comes from the script: a negative one, or one past what the
  // buffers may hold together, is refused and the slot keeps what it held.
  uint64_t size = static_cast<uint64_t>(unit) * static_cast<uint64_t>(std::max(count, 0));
  if (count < 0 || size + DataBytesBesides(slot) > kDataBufferBudget) {
    DebugTrace("data buffer of %d x %d refused", unit, count);
    return 0;
  }
  uint8_t* data = static_cast<uint8_t*>(calloc(size ? size : 1, 1));
  if (!data) {
    ShowMemoryError();
    return 0;
  }
  SetDataBuffer(slot, data, static_cast<uint32_t>(size));
  return 0;
}

int OpLoadDataBuffer() {
  ReadResourceRef();
  uint16_t slot = FetchScriptWord();
  FetchScriptWord();
  uint32_t length = 0;
  uint8_t* data = LoadPackEntryOrReport(g_machine.currentScn, g_machine.currentGrp, &length);
  SetDataBuffer(slot, data, length);
  return 0;
}

int OpTransitionTiming() {
  int32_t interval = EvalExpr();
  int delayFollows = FetchScriptByte() == 0;
  int32_t delay = delayFollows ? EvalExpr() : 0;
  // Negative times would only make every step due at once.
  g_screen.transitionSpeed = std::max(interval, 0);
  if (delayFollows) g_screen.transitionDelay = std::max(delay, 0);
  return 0;
}

int OpCursorSwitch() {
  SetCursorState(EvalExpr() != 0);
  return 0;
}

int OpAddMessageWindow() {
  int32_t v[6];
  for (int32_t& x : v) x = EvalExpr();
  // The message-window word counts the windows; the records stop at the
  // table's end.
  int32_t window = ReadLocal(kWordMessageWindow) + 1;
  if (window < 1 || window >= kTextWindowCount) {
    DebugTrace("message window %d refused", window);
    return 0;
  }
  WriteLocal(kWordMessageWindow, window);
  DefineTextWindow(window, v[0], v[1], v[2], v[3], v[4], v[5]);
  return 0;
}

int OpSetWindowOffset() {
  int32_t window = EvalExpr();
  int32_t marginX = EvalExpr();
  int32_t marginY = EvalExpr();
  if (window < 0 || window >= kTextWindowCount) return 0;
  SetTextWindowMargins(window, marginX, marginY);
  SetTextWindowMargins(0, marginX, marginY);
  return 0;
}

int OpSelectMessageWindow() {
  int32_t a = EvalExpr();
  if (FetchScriptByte() != 0) {
    if (a >= 0 && a < kTextWindowCount) SelectTextWindow(a);
  } else {
    // A window over the whole screen from (a, y) in 16-pixel cells.
    int32_t y = EvalExpr();
    DefineTextWindow(0, a, y, g_screen.frameWidth / 16 - a / 16, g_screen.frameHeight / 16 - y / 16,
                     16, 16);
  }
  TextPositionFromWindow();
  return 0;
}

int OpWaitClickRelease() {
  SetCursorState(1);
  // Mode 9 runs first: the wait for the click's release starts once nothing
  // is held.
  PushMode(kModeWaitClickRelease, 0);
  PushMode(kModeWaitRelease, 0);
  return 0;
}

int OpWaitRelease() {
  if (!g_services.deferredRefresh) PushMode(kModeWaitRelease, 0);
  return 0;
}

void ResetSystemOps() {
  free(g_systemOps.transitionPattern);
  g_systemOps = SystemOpState{};
}
