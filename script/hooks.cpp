// Hooks, button events, the frame timer, the pending system call, the click
// interrupt, the tint ramp and the text backlog.
#include <cstdlib>
#include <cstring>

#include "engine/input.h"
#include "engine/mainloop.h"
#include "engine/shortcut.h"
#include "platform/platform.h"
#include "screen/buttons.h"
#include "screen/draw.h"
#include "screen/icon.h"
#include "screen/screen.h"
#include "script/machine.h"
#include "script/message.h"
#include "script/services.h"
#include "script/system_words.h"
#include "script/vars.h"

void RunHookScript(uint32_t position) {
  if (!PushCallFrame(g_machine.systemDepth != 0 ? 1 : 0, position)) return;
  PushMode(kModeScript, 0);
  g_services.hookScriptRunning = 1;
}

void EndHookScript() {
  if (!g_services.hookScriptRunning) return;
  PopMode();
  g_services.hookScriptRunning = 0;
}

int EnterHoverHook() {
  if (g_services.hoverHookRunning || g_machine.systemDepth != 0) return 0;
  PushMode(kModeHookReturn, static_cast<int32_t>(g_machine.pc));
  g_services.hoverHookRunning = 1;
  return 1;
}

void RunRegionHook(int32_t key) {
  // The region's value tells the hook whether the pointer came in (1) or
  // went out (0).
  uint32_t target = HoverRegionTarget(key);
  int32_t value = HoverRegionInside(key);
  SetScriptCode(g_machine.systemBlock, g_machine.systemLength);
  g_machine.pc = target;
  WriteLocal(kWordHoverRegion, value);
  PushMode(kModeScript, 0);
}

void ReturnFromHook() {
  ModeEntry* top = TopMode();
  SetScriptCode(g_machine.scriptBuffer, g_machine.scriptLength);
  g_machine.pc = top ? static_cast<uint32_t>(top->param) : 0;
  PopMode();
  g_services.hoverHookRunning = 0;
}

int IsPointerOverButtons() {
  if (!g_buttons.hotspotsShown) return 0;
  return TrackHotspots(GetCursorX(), GetCursorY()) != 0 || IconHoveredValue2() != 0;
}

int GetButtonEvent() {
  int click = GetClickState();
  if (!g_buttons.hotspotsShown) return click == 2 ? -1 : 0;
  if (click & 1) return HotspotKeyAt(GetCursorX(), GetCursorY());
  if (IsIconDone2()) return IconResult2();
  if (click == 2) return -1;
  return FindPressedShortcut();
}

// Start the system script's entry for a button event or timer call.
static void CallSystemEntry(int32_t resultWord) {
  WriteLocal(kWordResult, resultWord);
  g_services.buttonEvent = 1;
  g_machine.pc = g_services.buttonResumePc;
  PushCallFrame(1, 0);
  ResetModeStack();
  g_services.backlogRecording = 0;
}

int PollButtonClick() {
  if (g_machine.systemDepth != 0) return 0;
  int event = GetButtonEvent();
  if (event == 0 || IsIconActive2() == 0) return 0;
  SetWheelDelta(0);
  CallSystemEntry(event);
  if (event != -1) DrawHotspotPressed(1, event);
  PushMode(kModeWaitRelease, 0);
  return 1;
}

void RunPendingSystemCall() {
  if (!g_services.pendingCallArmed || g_machine.systemDepth != 0) return;
  CallSystemEntry(-2);
  g_services.pendingCallArmed = 0;
}

void CheckFrameTimer() {
  if (!g_machine.timerArmed || ReadLocal(kWordFrameCounter) < g_machine.timerThreshold) return;
  g_machine.timerArmed = 0;
  g_machine.pc = g_machine.timerResumePc;
  if (PushCallFrame(1, g_machine.timerTarget)) PushMode(kModeScript, 0);
}

void CheckClickInterrupt() {
  if (!g_machine.interruptible || g_machine.systemDepth != 0 || GetClickState() == 0) return;
  g_machine.interruptPending = 1;
  ResetModeStack();
}

void StepTintRamp() {
  TintRamp& t = g_services.tint;
  uint32_t now = PlatformMilliseconds();
  if (static_cast<int32_t>(now - t.nextTime) < 0) return;
  t.nextTime = now + t.interval;
  TintRange(t.level, t.first, t.count, t.color);
  t.level += t.step;
  // A step of 0 never reaches the end value and mode 3 never sleeps: apply
  // the level once and end the ramp instead of spinning for ever.
  if (t.step == 0 || (t.step < 0 && t.level < t.endLevel) || (t.step > 0 && t.level > t.endLevel))
    PopMode();
}

// ---------------------------------------------------------------------------
// The backlog.

void RecordBacklogEntry() {
  if (g_machine.systemDepth != 0 || !g_services.backlogRecording) return;
  BacklogEntry* log = g_services.backlog;
  BacklogEntry& newest = log[kBacklogEntries - 1];
  if (static_cast<uint32_t>(newest.position) == g_machine.pc) return;
  if (g_services.backlogComplete)
    memmove(log, log + 1, sizeof(BacklogEntry) * (kBacklogEntries - 1));
  newest.position = static_cast<int32_t>(g_machine.pc);
  newest.tag = g_services.backlogTag;
  g_services.backlogComplete = 0;
}

void ClearScriptWork() {
  memset(g_services.backlog, 0, sizeof g_services.backlog);
  g_services.backlogComplete = 1;
}

void ResetScriptServices() {
  TeardownScene();
  memset(&g_services, 0, sizeof g_services);
  g_services.backlogRecording = 1;
  g_services.backlogComplete = 1;
}

void RestoreScreen() {
  // The areas under open windows are taken again from the screen as it is,
  // so closing them later shows what lies under them now.
  for (int i = 0; i < g_frameBoxes.textWindowSaveCount; i++) {
    WindowSave& w = g_frameBoxes.textWindowSaves[i];
    if (w.pixels && w.bpp == ScreenBpp())
      GetImageRect(w.pixels, g_screen.backBuffer, w.keptX, w.keptY, w.keptWidth, w.keptHeight);
  }
  size_t frameBytes =
      size_t(g_screen.frameWidth) * size_t(g_screen.frameHeight) * size_t(ScreenBpp());
  // The copy is only taken back when it is a whole frame of this mode; one
  // from another size or colour mode would be read past its end.
  if (g_services.screenCopy && g_screen.backBuffer && g_services.screenCopyBytes == frameBytes)
    memcpy(g_screen.backBuffer, g_services.screenCopy, frameBytes);
  free(g_services.screenCopy);
  g_services.screenCopy = nullptr;
  g_services.screenCopyBytes = 0;
  RestoreTextSetting();
  RefreshRect(0, 0, 0, g_screen.frameWidth, g_screen.frameHeight);
}
