// SDL's events in the engine's terms, our queue over them, and the live
// keyboard and mouse state.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/instance.h"
#include "platform/platform.h"
#include "platform/sdl/sdl.h"

namespace {

int ButtonBit(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return ButtonLeft;
    case SDL_BUTTON_RIGHT:
      return ButtonRight;
    case SDL_BUTTON_MIDDLE:
      return ButtonMiddle;
    default:
      return 0;
  }
}

// Posted events travel through SDL's own queue, which keeps them in order
// with the window system's events and may be filled from any thread.
Uint32 g_postedType = 0;

// Posted events SDL's queue could not take (it is full, or posting has not
// started), kept in order for the next pump. The sound output's thread posts
// too, so they are kept under a lock.
std::mutex g_overflowLock;
std::vector<EngineEvent> g_overflow;

bool IsMainWindow(Uint32 windowId) {
  SDL_Window* w = Sdl().window;
  return w && SDL_GetWindowID(w) == windowId;
}

bool TranslateWindowEvent(const SDL_WindowEvent& w, EngineEvent* out) {
  if (!IsMainWindow(w.windowID)) return false;
  switch (w.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      *out = SdlMakeEvent(EventKind::Activate);
      return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      *out = SdlMakeEvent(EventKind::Deactivate);
      return true;
    case SDL_WINDOWEVENT_CLOSE:
      *out = SdlMakeEvent(EventKind::Close);
      return true;
    case SDL_WINDOWEVENT_EXPOSED:
      // The whole client area: x and y are its top-left corner; the event
      // record has no size fields, the size is the client size.
      *out = SdlMakeEvent(EventKind::Paint);
      return true;
    default:
      return false;
  }
}

// The pointer as the main window's motion tells it, over the strip and
// whatever else takes the event too: the window system reports each move
// over the window, a program's warp of the pointer included. Asking the
// window system instead would cost a round trip each time the game polls,
// several times a pass.
void TrackPointer(const SDL_Event& in) {
  SdlState& s = Sdl();
  if (in.type == SDL_MOUSEMOTION && IsMainWindow(in.motion.windowID)) {
    s.pointerX = in.motion.x;
    s.pointerY = in.motion.y;
  } else if ((in.type == SDL_MOUSEBUTTONDOWN || in.type == SDL_MOUSEBUTTONUP) &&
             IsMainWindow(in.button.windowID)) {
    s.pointerX = in.button.x;
    s.pointerY = in.button.y;
  }
}

// Whether the pointer lies inside the window's logical area, as its
// motion tells: SDL holds a pointer that left the window to the window's
// edge, so a place on the edge says nothing.
bool PointerOverWindow() {
  const SdlState& s = Sdl();
  int w = s.clientW, h = s.clientH + SdlClientTop();
  return s.window && SDL_GetMouseFocus() == s.window && s.pointerX > 0 && s.pointerY > 0 &&
         s.pointerX < w - 1 && s.pointerY < h - 1;
}

}  // namespace

EngineEvent SdlMakeEvent(EventKind kind) {
  EngineEvent e;
  memset(&e, 0, sizeof e);
  e.kind = kind;
  return e;
}

bool SdlTranslateEvent(const SDL_Event& in, EngineEvent* out) {
  // A posted event: ours again, and its copy is freed here, where it leaves
  // SDL's queue.
  if (g_postedType && in.type == g_postedType) {
    EngineEvent* posted = static_cast<EngineEvent*>(in.user.data1);
    if (!posted) return false;
    *out = *posted;
    delete posted;
    return true;
  }
  switch (in.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int key = SdlTranslateKey(in.key.keysym.sym, in.key.keysym.scancode);
      if (key < 0) return false;
      *out = SdlMakeEvent(in.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp);
      out->key = key;
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int bit = ButtonBit(in.button.button);
      if (!bit) return false;
      *out = SdlMakeEvent(in.type == SDL_MOUSEBUTTONDOWN ? EventKind::ButtonDown
                                                         : EventKind::ButtonUp);
      out->buttons = bit;
      out->x = in.button.x;
      out->y = in.button.y - SdlClientTop();
      return true;
    }
    case SDL_MOUSEMOTION:
      *out = SdlMakeEvent(EventKind::MouseMove);
      out->x = in.motion.x;
      out->y = in.motion.y - SdlClientTop();
      return true;
    case SDL_MOUSEWHEEL: {
      if (in.wheel.y == 0) return false;
      int notches = in.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -in.wheel.y : in.wheel.y;
      *out = SdlMakeEvent(EventKind::Wheel);
      out->wheel = notches * 120;
      return true;
    }
    case SDL_TEXTINPUT:
      if (!Sdl().textInput) return false;
      *out = SdlMakeEvent(EventKind::TextInput);
      static_assert(sizeof out->text >= sizeof in.text.text);
      memcpy(out->text, in.text.text, sizeof in.text.text);
      out->text[sizeof out->text - 1] = 0;
      return true;
    case SDL_WINDOWEVENT:
      return TranslateWindowEvent(in.window, out);
    case SDL_QUIT:
      // With the quit on the last window's close turned off, SDL quits only
      // for a signal (an interrupt or a termination): end without asking.
      *out = SdlMakeEvent(EventKind::Quit);
      return true;
    default:
      return false;
  }
}

void SdlPumpEvents() {
  SdlState& s = Sdl();
  SDL_Event in;
  while (SDL_PollEvent(&in)) {
    if (in.type == SDL_SYSWMEVENT) {
      SdlX11HearEvent(in);
      continue;
    }
    SdlX11FileKey(&in);
    if (in.type == SDL_KEYMAPCHANGED) SdlRebuildKeyScancodes();
    // The window system forgot our pixels: draw the kept image again.
    if (in.type == SDL_WINDOWEVENT && IsMainWindow(in.window.windowID) &&
        (in.window.event == SDL_WINDOWEVENT_EXPOSED ||
         in.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
      SdlRedraw();
    if (in.type == SDL_RENDER_TARGETS_RESET || in.type == SDL_RENDER_DEVICE_RESET) SdlRedraw();
    TrackPointer(in);
    if (in.type == SDL_WINDOWEVENT && IsMainWindow(in.window.windowID) &&
        (in.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
         in.window.event == SDL_WINDOWEVENT_FOCUS_LOST))
      SdlMainFocusChanged(in.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
    SdlClickGivesKeys(in);
    if (SdlDialogBringForward(in)) continue;
    // The dialogs' windows have their own views.
    if (SdlDialogTakeEvent(in)) continue;
    // The strip's clicks are menu commands, not the engine's clicks.
    if (SdlMenuTakeEvent(in)) continue;
    // Typing into an open text box.
    if (SdlTextBoxTakeEvent(in)) continue;
    EngineEvent e;
    if (!SdlTranslateEvent(in, &e)) continue;
    if (in.type == SDL_MOUSEBUTTONDOWN) {
      s.heldPresses |= SDL_BUTTON(in.button.button);
      s.heldPressesRead = false;
    }
    s.queue.push_back(e);
  }
  SdlSettleFocusLoss();
  {
    std::lock_guard<std::mutex> hold(g_overflowLock);
    for (const EngineEvent& e : g_overflow) s.queue.push_back(e);
    g_overflow.clear();
  }
  if (TakeRaiseRequest()) s.queue.push_back(SdlMakeEvent(EventKind::Raise));
  if (s.endTimeSet && SDL_TICKS_PASSED(SDL_GetTicks(), s.endTime)) {
    // Past the end a modal loop (a box the ending game raises) gets a Quit
    // of its own, which ends it: nobody is there to answer it.
    bool quitQueued = std::any_of(s.queue.begin(), s.queue.end(),
                                  [](const EngineEvent& e) { return e.kind == EventKind::Quit; });
    if (!s.endPosted || (DialogModalOpen() && !DialogQuitPending() && !quitQueued)) {
      s.endPosted = true;
      s.queue.push_back(SdlMakeEvent(EventKind::Quit));
    }
  }
}

void SdlSetEndTime(uint32_t ms) {
  SdlState& s = Sdl();
  s.endTimeSet = ms != 0;
  s.endPosted = false;
  s.endTime = SDL_GetTicks() + ms;
}

bool SdlPeekEvent(EngineEvent* event, bool remove) {
  SdlState& s = Sdl();
  SdlPumpEvents();
  if (s.queue.empty()) return false;
  *event = s.queue.front();
  if (remove) s.queue.pop_front();
  return true;
}

bool SdlBusy(uint32_t) {
  SdlState& s = Sdl();
  // Taking the events in costs a trip to the window system; a tenth of the
  // time the close box may take to answer is soon enough.
  const Uint32 kBusyPumpMs = 10;
  Uint32 now = SDL_GetTicks();
  if (now - s.busyPumpTime < kBusyPumpMs) return false;
  s.busyPumpTime = now;
  SdlPumpEvents();
  return !s.queue.empty();
}

bool SdlTakeEvent(bool (*match)(const EngineEvent& event), EngineEvent* out) {
  std::deque<EngineEvent>& queue = Sdl().queue;
  for (auto it = queue.begin(); it != queue.end(); ++it)
    if (match(*it)) {
      *out = *it;
      queue.erase(it);
      return true;
    }
  return false;
}

void SdlStartPosting() {
  if (!g_postedType) g_postedType = SDL_RegisterEvents(1);
  if (g_postedType == static_cast<Uint32>(-1)) g_postedType = 0;
}

void SdlDropPosted() {
  {
    std::lock_guard<std::mutex> hold(g_overflowLock);
    g_overflow.clear();
  }
  if (!g_postedType) return;
  SDL_Event in;
  while (SDL_PeepEvents(&in, 1, SDL_GETEVENT, g_postedType, g_postedType) == 1)
    delete static_cast<EngineEvent*>(in.user.data1);
}

void SdlWaitEvent(uint32_t ms) {
  SdlState& s = Sdl();
  if (!s.queue.empty()) return;
  {
    std::lock_guard<std::mutex> hold(g_overflowLock);
    if (!g_overflow.empty()) return;
  }
  if (s.endTimeSet && !s.endPosted) {
    // Signed: the end may lie past the clock's wrap.
    int32_t left = static_cast<int32_t>(s.endTime - SDL_GetTicks());
    if (left <= 0) return;
    ms = std::min(ms, static_cast<uint32_t>(left));
  }
  // A focus loss is settled at a pump.
  ms = std::min(ms, SdlFocusLossDueIn());
  // Events posted from the sound thread go through SDL's queue and end the
  // wait as input does.
  SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
}

void SdlPostEvent(const EngineEvent& event) {
  if (g_postedType) {
    SDL_Event in;
    memset(&in, 0, sizeof in);
    in.type = g_postedType;
    in.user.data1 = new EngineEvent(event);
    if (SDL_PushEvent(&in) == 1) return;
    delete static_cast<EngineEvent*>(in.user.data1);
  }
  // SDL's queue is full or gone: keep it for the next pump.
  std::lock_guard<std::mutex> hold(g_overflowLock);
  g_overflow.push_back(event);
}

bool SdlIsKeyDown(int key) {
  if (key < 0 || key >= KeyCount) return false;
  // While a list is open the keyboard is the menu's; so is the Escape that
  // closed one until it is released.
  if (Sdl().openList >= 0 || (key == KeyEscape && Sdl().menuEscapeHeld)) return false;
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  for (SDL_Scancode sc : Sdl().keyScancodes[key])
    if (sc < count && state[sc]) return true;
  return false;
}

int SdlMouseButtons() {
  // A button pressed on the menu is not held for the engine, nor is any
  // while a list is open: the game polls the buttons and would take a click
  // on the list (which lies over the client area) as its own.
  SdlState& s = Sdl();
  if (s.openList >= 0) return 0;
  Uint32 b = (SDL_GetMouseState(nullptr, nullptr) & ~s.menuButtons) | s.heldPresses;
  // The game polls the buttons, often in several places a pass: a click
  // released before the polls came (a quick one, or one made by a tool)
  // would be lost. A press reads as held from its first poll until a poll
  // at least a scripted click's hold later, that poll included.
  const Uint32 kPressHoldMs = 30;
  Uint32 now = SDL_GetTicks();
  if (s.heldPresses && !s.heldPressesRead) {
    s.heldPressesRead = true;
    s.heldPressesReadAt = now;
  } else if (s.heldPresses && now - s.heldPressesReadAt >= kPressHoldMs) {
    s.heldPresses = 0;
  }
  return (b & SDL_BUTTON_LMASK ? ButtonLeft : 0) | (b & SDL_BUTTON_RMASK ? ButtonRight : 0) |
         (b & SDL_BUTTON_MMASK ? ButtonMiddle : 0);
}

void SdlPointerPosition(int* x, int* y) {
  SdlState& s = Sdl();
  if (PointerOverWindow()) {
    *x = s.pointerX;
    *y = s.pointerY - SdlClientTop();
    return;
  }
  // Off the window (or over a dialog on it) the window system is asked
  // where the pointer is, at most once a frame tick: a round trip.
  const Uint32 kPointerAskMs = 10;
  Uint32 now = SDL_GetTicks();
  if (!s.pointerAsked || now - s.pointerAskedAt >= kPointerAskMs) {
    int wx, wy;
    s.pointerAsked = true;
    s.pointerAskedAt = now;
    s.pointerOffX = s.pointerX;
    s.pointerOffY = s.pointerY;
    if (s.renderer && SdlX11PointerInWindow(s.window, &wx, &wy)) {
      // In full screen the image is scaled into the window; elsewhere 1:1.
      float lx, ly;
      SDL_RenderWindowToLogical(s.renderer, wx, wy, &lx, &ly);
      s.pointerOffX = static_cast<int>(std::floor(lx));
      s.pointerOffY = static_cast<int>(std::floor(ly));
    }
  }
  *x = s.pointerOffX;
  *y = s.pointerOffY - SdlClientTop();
}

void SdlSetPointerPosition(int x, int y) {
  SdlState& s = Sdl();
  if (!s.window) return;
  // The warp's motion comes at a later pump; the game reads the new place
  // at once.
  s.pointerX = x;
  s.pointerY = y + SdlClientTop();
  int wx = x, wy = y;
  if (s.renderer)
    SDL_RenderLogicalToWindow(s.renderer, x + 0.5f, y + SdlClientTop() + 0.5f, &wx, &wy);
  SDL_WarpMouseInWindow(s.window, wx, wy);
}

void SdlSetTextInput(bool on) {
  Sdl().textInput = on;
  // An open text box keeps the input method on.
  if (on || !Sdl().textBoxes.empty())
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}
