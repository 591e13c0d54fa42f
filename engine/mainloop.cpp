#include "engine/mainloop.h"

#include <cstdlib>

#include "engine/choice.h"
#include "engine/input.h"
#include "engine/menu.h"
#include "engine/name_entry.h"
#include "engine/window.h"
#include "platform/platform.h"
#include "screen/anim.h"
#include "screen/buttons.h"
#include "screen/frame_movie.h"
#include "screen/icon.h"
#include "screen/layers.h"
#include "screen/mask.h"
#include "screen/palette.h"
#include "screen/particles.h"
#include "screen/screen.h"
#include "screen/text_canvas.h"
#include "screen/text_window.h"
#include "screen/transition.h"
#include "script/machine.h"
#include "script/message.h"
#include "script/services.h"
#include "script/system_words.h"
#include "script/vars.h"
#include "sound/avi.h"
#include "sound/channels.h"

MainLoopState g_loop;

// ---------------------------------------------------------------------------
// Mode handlers built so far; the others wait for their subsystems.

static int32_t TopParam() {
  ModeEntry* top = TopMode();
  return top ? top->param : 0;
}

// What a script that runs without waiting must still answer: the close
// box, the menu's quit, and the end of a headless run or an end signal.
static bool IsEndRequest(const EngineEvent& e) {
  return e.kind == EventKind::Close || e.kind == EventKind::Quit ||
         (e.kind == EventKind::MenuCommand && e.command == kMenuQuit);
}

// 0: the script, one instruction a call; it runs on until an instruction
// pushes a wait or clears the run-again flag to let a frame pass. A damaged
// script may never do either, and then no pass would come to take the end
// of the game: so every so many instructions the end requests alone are
// looked for and answered as the window would answer them, while the
// script's own course (no frame tick, no other message) stays as it is.
static void ModeScript() {
  g_modes.runAgain = 1;
  StepScript();
  if (++g_loop.busySteps % kBusyCheckSteps == 0)
    PlatformAnswerWhileBusy(g_loop.busySteps, IsEndRequest);
}

// 1: the message block goes on; text drawn at once lets it go on in the
// same pass.
static void ModeMessageBlock() {
  if (ExecMessageCommands() == 0) g_modes.runAgain = 1;
}

// 2: one step of the typed text.
static void ModeMessageTyping() { RevealMessageStep(); }

// 5: timed wait until the deadline has passed or a button reports a click.
static void ModeTimedWait() {
  uint32_t deadline = static_cast<uint32_t>(TopParam());
  // Signed difference, so the wait survives the clock's wrap.
  bool due = static_cast<int32_t>(PlatformMilliseconds() - deadline) > 0;
  bool event = !due && PollButtonClick();
  if (!due && !event) return;
  // A button event has already put its system call and the wait for the
  // release in place of this wait: popping would drop that release wait, and
  // the button still held would start the event again at once.
  if (!event) PopMode();
  // A click during automatic mode ends automatic mode.
  if (g_cursor.autoMode && GetClickState() != 0) {
    g_cursor.autoMode = 0;
    g_cursor.cursorBlinking = 0;
  }
}

// The click cursor stops blinking and the arrow returns.
static void ClearClickCursor() {
  g_cursor.cursorFrame = 0;
  g_cursor.cursorBlinking = 0;
  g_cursor.clickCursorArmed = 0;
  UpdateCursorShape();
}

// 6: wait for a click, Return or Space (a button's click runs its event).
static void ModeWaitClick() {
  int button = PollButtonClick();
  int click = (IsKeyDown(kKeySpace) || GetClickState() != 0) && !IsPointerOverButtons();
  if (!g_window.skipMode && !button && !click) return;
  ClearClickCursor();
  if (click) {
    g_message.currentVoice = kNoMessageVoice;
    PopMode();
    PushMode(kModeWaitRelease, 0);
  }
}

// 7: wait until a click is released; the click state after the release is
// the result word.
static void ModeWaitClickRelease() {
  int state = GetClickState();
  int was = g_loop.lastClickState;
  g_loop.lastClickState = state;
  if (was == 0 || state != 0) return;
  int32_t param = TopParam();
  PopMode();
  ClearClickCursor();
  if (g_vars.localVars) g_vars.localVars[kWordResult] = GetClickState();
  if (param != 0) g_screen.presentMode = 0;
}

// 9: wait until the click (or Space) that ended a wait is released.
static void ModeWaitRelease() {
  int state = GetClickState() | (ScanKeys() == kKeySpace ? 1 : 0);
  if (state == 0 || state == 3) {
    SetWheelDelta(0);
    PopMode();
  }
}

// 15: wait for the MCI notification.
static void ModeWaitMci() {
  if (g_loop.mciNotified) PopMode();
}

// 16: wait until the sound of the channel in the param has played through
// once.
static void ModeWaitVoice() {
  if (GetChannelLoops(TopParam()) != 0) PopMode();
}

// The voice cursor goes back to the click cursor once the voice has ended.
static void VoiceCursorCheck() {
  if (!g_cursor.voiceCursor || VoiceChannelPlaying()) return;
  g_cursor.voiceCursor = 0;
  UpdateCursorShape();
}

// 17: wait for a click, then take the saved screen back.
static void ModeClickReload() {
  if (GetClickState() == 0) return;
  g_cursor.cursorFrame = g_cursor.cursorBlinking = g_cursor.clickCursorArmed = 0;
  UpdateCursorShape();
  RestoreScreen();
  g_cursor.cursorBlinking = 1;
  g_cursor.cursorFrame = 1;
  UpdateCursorShape();
  PopMode();
  SetWheelDelta(0);
}

// 18: wait until the screen transition has ended.
static void ModeWaitTransition() {
  if (!g_transition.transitionActive) PopMode();
}

// 19: wait until the palette animations have ended.
static void ModeWaitPalette() {
  if (!PaletteAnimationRunning()) PopMode();
}

// 3: the timed tint ramp; it pops itself past its end value.
static void ModeTintRamp() { StepTintRamp(); }

// 10: the button select loop, or (param 1) the wait for the first icon
// set's choice.
static void ModeIconInput() {
  if (TopParam() == 1 && IsIconDone(g_iconSets.first)) {
    PopMode();
    return;
  }
  PollButtonSelect();
  PollButtonClick();
}

// 11: the buttons' hover hook script at the position its opcode recorded.
static void ModeIconHook() {
  PopMode();
  RunHookScript(g_buttons.hoverHookTarget);
}

// 12: the slider's callback script; mode 13 follows it.
static void ModeSliderCallback() {
  uint32_t position = static_cast<uint32_t>(TopParam());
  PopMode();
  PushMode(kModeSliderReturn, 0);
  RunHookScript(position);
}

// 13: back from the slider's callback script.
static void ModeSliderReturn() {
  PopMode();
  SetIconInputEnabled(1);
}

// 20: a pressed button's face is held until the deadline, then drawn
// normal again.
static void ModeButtonRelease() {
  uint32_t deadline = static_cast<uint32_t>(TopParam());
  if (static_cast<int32_t>(PlatformMilliseconds() - deadline) <= 0) return;
  ReleasePressedButton();
  PopMode();
}

// 21: wait while the frame movie's fade runs.
static void ModeMovieFade() {
  if (!StepFrameMovieFade()) PopMode();
}

// 22: wait until the frame movie stops.
static void ModeWaitMovie() {
  if (!FrameMoviePlaying()) PopMode();
}

// 23: wait until the layer's track has played, or a click ends the wait
// (the click state is the result word).
static void ModeWaitLayerTrack() {
  if (g_vars.localVars) g_vars.localVars[kWordResult] = 0;
  if (!IsLayerTrackPlaying(TopParam())) {
    PopMode();
    return;
  }
  int click = GetClickState();
  if (g_vars.localVars) g_vars.localVars[kWordResult] = click;
  if (click != 0) PopMode();
}

// 24: a hover region's hook in the system script.
static void ModeHoverHook() {
  int32_t key = TopParam();
  PopMode();
  RunRegionHook(key);
  g_loop.hookRunning = 1;
}

// 25: back from a hover hook.
static void ModeHookReturn() {
  ReturnFromHook();
  g_loop.hookRunning = 0;
}

// 4: the movie plays until it ends or a click or key stops it; then the
// whole frame is shown again and the sound system, which the movie took
// down, starts anew.
static void ModeAviMovie() {
  g_modes.runAgain = 1;
  PumpOneMessage();
  // The message may have ended the game or reset it: the movie's entry is
  // then gone, and the teardown or the reset closes the movie.
  ModeEntry* top = TopMode();
  if (!top || top->mode != kModeAviMovie) return;
  if (AviMoviePlaying() && GetClickState() == 0) {
    StepAviMovie();
    return;
  }
  StopAviMovie();
  CloseAviMovie();
  RefreshRect(0, 0, 0, g_screen.frameWidth, g_screen.frameHeight);
  PopMode();
  StartSoundSystem();
}

// 26: reset the game.
static void ModeReset() { ResetGame(); }

// 27: end the script and close the window.
static void ModeEnd() {
  ResetModeStack();
  SetTopMode(kModeLoopEnd, 0);
  ClearDirtyRect();
  DestroyMainWindow();
}

const ModeRow g_modeHandlers[kModeCount] = {
    {"script", ModeScript},
    {"message block", ModeMessageBlock},
    {"message typing", ModeMessageTyping},
    {"tint ramp", ModeTintRamp},
    {"avi movie", ModeAviMovie},
    {"timed wait", ModeTimedWait},
    {"wait click", ModeWaitClick},
    {"wait click release", ModeWaitClickRelease},
    {"choice input", RunChoiceInput},
    {"wait release", ModeWaitRelease},
    {"icon input", ModeIconInput},
    {"icon hook", ModeIconHook},
    {"slider callback", ModeSliderCallback},
    {"slider return", ModeSliderReturn},
    {"name entry", RunNameEntry},
    {"wait mci", ModeWaitMci},
    {"wait voice", ModeWaitVoice},
    {"click reload", ModeClickReload},
    {"wait transition", ModeWaitTransition},
    {"wait palette", ModeWaitPalette},
    {"button release", ModeButtonRelease},
    {"movie fade", ModeMovieFade},
    {"wait movie", ModeWaitMovie},
    {"wait layer track", ModeWaitLayerTrack},
    {"hover hook", ModeHoverHook},
    {"hook return", ModeHookReturn},
    {"reset", ModeReset},
    {"end", ModeEnd},
};

// ---------------------------------------------------------------------------
// The loop.

// How long a waiting mode may sleep: until the next frame tick (every tick
// has work: the frame counter the script reads counts it), the timed wait's
// deadline or the cursor's next blink, whichever comes first. An event ends
// the sleep sooner. While a transition, the raster wave, a pending system
// call or the script's frame timer runs, the loop steps every millisecond.
uint32_t IdleWaitMs() {
  if (g_transition.transitionActive || g_rasterWave.rasterWaveOn || g_services.pendingCallArmed ||
      g_machine.timerArmed)
    return 1;
  uint32_t now = PlatformMilliseconds();
  uint32_t sinceTick = now - g_loop.lastTickTime;
  uint32_t wait = sinceTick > kFrameTickMs ? 0 : kFrameTickMs + 1 - sinceTick;
  if (g_modes.stack[g_modes.top].mode == kModeTimedWait) {
    // Signed, as the wait itself compares: the deadline may lie past the wrap.
    int32_t left = static_cast<int32_t>(static_cast<uint32_t>(TopParam()) - now) + 1;
    if (left < static_cast<int32_t>(wait)) wait = left > 0 ? static_cast<uint32_t>(left) : 0;
  }
  if (g_cursor.cursorBlinking) {
    uint32_t sinceBlink = now - g_cursor.cursorBlinkTime;
    uint32_t blink = sinceBlink > kCursorBlinkMs ? 0 : kCursorBlinkMs + 1 - sinceBlink;
    if (blink < wait) wait = blink;
  }
  return wait < 1 ? 1 : wait;
}

void RunModeHandler() {
  g_modes.runAgain = 0;
  if (g_loop.restartRequested) {
    g_loop.restartRequested = 0;
    ResetModeStack();
    SetTopMode(kModeReset, 0);
  }
  if (!ModeStackLive()) return;
  int32_t mode = g_modes.stack[g_modes.top].mode;
  if (mode == kModeLoopEnd) return;
  // A mode number outside the table cannot come from our pushes; should one
  // be written over the top entry, end the loop rather than call through it.
  if (mode < 0 || mode >= kModeCount) {
    DebugTrace("mode %d outside the table ends the loop", mode);
    SetTopMode(kModeLoopEnd, 0);
    return;
  }
  g_loop.hookRunning = 0;
  g_modeHandlers[mode].handler();
  if (ModeStackLive() && g_modes.stack[g_modes.top].mode >= kFirstSleepingMode)
    g_platform->waitEvent(IdleWaitMs());
}

int MainLoop() {
  g_loop.loopBusy = 0;
  ResetModeStack();
  g_loop.lastTickTime = PlatformMilliseconds();
  while (ModeStackLive() && g_modes.stack[g_modes.top].mode != kModeLoopEnd &&
         !g_window.endRequested) {
    g_loop.loopBusy = 1;
    g_loop.busySteps = 0;
    g_modes.runAgain = 1;
    UpdateInputGate();
    while (g_modes.runAgain) RunModeHandler();
    if (ModeStackLive()) {
      FrameTick();
      PresentPass();
    }
    g_loop.loopBusy = 0;
    PumpOneMessage();
  }
  return 1;
}

void UpdateInputGate() {
  if (g_loop.activeState == 0) {
    SetInputEnabled(0);
  } else if (g_loop.activeState == 2) {
    g_loop.activeState = 1;
    SetInputEnabled(1);
    int click = GetClickState();
    // The click poll dispatches one message: a deactivation (or another
    // activation) it carried has set the gate already and must stand, or
    // an inactive window would pass for one waiting for release.
    if (g_loop.activeState != 1) return;
    if (click != 0 || GetPressedKey() != -1) {
      SetInputEnabled(0);
      g_loop.activeState = 2;
    }
  }
}

void SetActiveState(int state) {
  g_loop.activeState = state;
  UpdateInputGate();
}

static bool PointerInClient() {
  int x, y, w, h;
  g_platform->pointerPosition(&x, &y);
  g_platform->getClientSize(&w, &h);
  return x >= 0 && y >= 0 && x < w && y < h;
}

void FrameTick() {
  if (g_services.pendingCallArmed) RunPendingSystemCall();
  CheckClickInterrupt();
  if (g_machine.timerArmed) CheckFrameTimer();

  uint32_t now = PlatformMilliseconds();
  // The difference, not now > last + 10, so the step survives the wrap of
  // the 32-bit clock after 49.7 days.
  if (now - g_loop.lastTickTime > kFrameTickMs) {
    if (g_vars.localVars) g_vars.localVars[kWordFrameCounter]++;
    AnimatePaletteStep();
    TickAnimSlots();
    UpdateParticles();
    VoiceCursorCheck();
    g_loop.lastTickTime = now;
  }

  TrackHoverRegions();
  UpdateIcon1();
  UpdateIcon2();
  if (LayerModeOn() && !g_layers.updatesPaused) UpdateLayers();
  TickFrameMovie();
  StepTransition();

  if (ScanKeys() == kKeyF1) {
    ToggleSkip();
    // One toggle per press, however long F1 is held.
    while (ScanKeys() == kKeyF1 && g_platform->windowExists()) PumpOneMessage();
  }

  if (g_rasterWave.rasterWaveOn) RasterWave();

  if (g_cursor.cursorBlinking && now - g_cursor.cursorBlinkTime > kCursorBlinkMs &&
      !g_window.menuWindowShown) {
    if (!g_window.confirmOpen && !IsPointerOverButtons() && PointerInClient()) {
      g_cursor.cursorFrame = g_cursor.cursorFrame == 1 ? 2 : 1;
      UpdateCursorShape();
    }
    g_cursor.cursorBlinkTime = now;
  }
}

void ResetMainLoopState() {
  ResetModeStackState();
  g_loop = MainLoopState{};
  g_cursor.cursorBlinkTime = 0;
}
