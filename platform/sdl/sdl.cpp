// The SDL backend: a real window that shows the presented frames, the
// keyboard and mouse, the system clock and real message boxes. The window
// keeps its own image of the client area (top-down blue-green-red, as the
// headless backend does), so presenting writes the same bytes on both
// backends and a run can still save its last frame after the window is gone.
// The menu strip is drawn apart from that image (sdl_menu.cpp): in a window
// it sits above the client area, and the engine never sees it.
#include "platform/sdl/sdl.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/present.h"

#ifdef VANTOR_SANITIZER_BUILD
// The leak checker names the libraries in a leak's stack by the places
// they are mapped at, and SDL unloads libdbus at its end: keep it mapped,
// so that the suppression of its leaks (platform/leak_suppressions.cpp)
// still finds it by name.
static void KeepDbusMapped() { dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_NODELETE); }
#else
static void KeepDbusMapped() {}
#endif

SdlState& Sdl() {
  static SdlState* s = new SdlState();
  return *s;
}

namespace {

// The window systems a windowed run may show itself on, in SDL's own order
// of preference.
const char kSeenDrivers[] = "x11,wayland";

// Starts SDL's video on a driver whose windows someone sees. Left to
// itself, SDL falls back to its offscreen driver where no display can be
// opened (a wrong DISPLAY, a missing XAUTHORITY): the game would run
// unseen, and hold its lock against every later start. A driver the
// player (or a test) names in SDL_VIDEODRIVER is taken as named.
bool StartVideo() {
  const char* named = SDL_getenv("SDL_VIDEODRIVER");
  bool chosen = named && *named;
  if (!chosen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, kSeenDrivers, SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
  const char* display = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  std::string where = chosen ? std::string("SDL_VIDEODRIVER=") + named
                             : std::string("DISPLAY=") + (display ? display : "(unset)") +
                                   ", WAYLAND_DISPLAY=" + (wayland ? wayland : "(unset)");
  fprintf(stderr, "%s: cannot open the display (%s): %s\n", program_invocation_short_name,
          where.c_str(), SDL_GetError());
  return false;
}

bool Init() {
  KeepDbusMapped();
  // The last window's close must reach the engine as a Close, which asks
  // first; SDL would add a quit of its own.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The software renderer draws into the window's own framebuffer. Left to
  // itself, SDL would first open an OpenGL context to see whether a GL
  // texture would be faster: slower to start, and not the same pixels
  // everywhere.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The screen saver is held off only while the game fills the screen
  // (SetFullScreen); SDL would hold it off from the start.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // In full screen in a mode of its own, SDL would minimise the game window
  // as soon as it loses the keys, to its own box or dialog too: the
  // backend minimises it only when they went to another program
  // (SdlSettleFocusLoss).
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (!StartVideo()) return false;
  SdlX11Start();
  Sdl() = SdlState();
  Sdl().mainThread = std::this_thread::get_id();
  // SDL starts with text input on; typed text is ours only when asked for.
  SDL_StopTextInput();
  SdlRebuildKeyScancodes();
  SdlStartPosting();
  return true;
}

void DropWindow() {
  SdlState& s = Sdl();
  SdlDropTextBoxes();
  SdlMenuDropTextures();
  if (s.texture) SDL_DestroyTexture(s.texture);
  if (s.renderer) SDL_DestroyRenderer(s.renderer);
  if (s.window) SDL_DestroyWindow(s.window);
  s.texture = nullptr;
  s.renderer = nullptr;
  s.window = nullptr;
  if (s.fullScreen) SDL_EnableScreenSaver();
  s.fullScreen = false;
  s.screenTaken = false;
}

void Shutdown() {
  SdlCloseAudio();
  SdlDialogDropSpareWindows();
  DropWindow();
  SdlFreeCursors();
  SdlDropPosted();
  Sdl().queue.clear();
  SDL_Quit();
}

// The window's logical size: the client area and, in a window, the strip
// above it. In desktop full screen the window is larger than the image:
// SDL scales it with its proportions kept and maps mouse events back.
void ApplyLayout() {
  SdlState& s = Sdl();
  if (s.renderer) SDL_RenderSetLogicalSize(s.renderer, s.clientW, s.clientH + SdlClientTop());
}

// Copy rect of the kept image into the texture, converting to its format.
void UploadImageRect(const SDL_Rect& rect) {
  SdlState& s = Sdl();
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(s.texture, &rect, &pixels, &pitch) != 0) return;
  for (int y = 0; y < rect.h; y++) {
    const uint8_t* from =
        s.image.data() + (static_cast<size_t>(rect.y + y) * s.clientW + rect.x) * 3;
    uint8_t* to = static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch;
    if (s.textureXrgb)
      BgrRowToXrgb(from, rect.w, reinterpret_cast<uint32_t*>(to));
    else
      memcpy(to, from, static_cast<size_t>(rect.w) * 3);
  }
  SDL_UnlockTexture(s.texture);
}

// A texture of the client size showing the whole kept image. It takes the
// window's own format where that is 32-bit blue-green-red (the usual), so
// the renderer draws it with a plain copy; else the kept image's own.
bool MakeTexture() {
  SdlState& s = Sdl();
  if (s.texture) SDL_DestroyTexture(s.texture);
  uint32_t native = SDL_GetWindowPixelFormat(s.window);
  s.textureXrgb = native == SDL_PIXELFORMAT_RGB888 || native == SDL_PIXELFORMAT_ARGB8888;
  s.texture =
      SDL_CreateTexture(s.renderer, s.textureXrgb ? native : uint32_t{SDL_PIXELFORMAT_BGR24},
                        SDL_TEXTUREACCESS_STREAMING, s.clientW, s.clientH);
  if (!s.texture) {
    fprintf(stderr, "vantor: SDL texture: %s\n", SDL_GetError());
    return false;
  }
  SDL_SetTextureBlendMode(s.texture, SDL_BLENDMODE_NONE);
  SDL_RendererInfo info;
  s.keepsTarget =
      SDL_GetRendererInfo(s.renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  ApplyLayout();
  UploadImageRect(SDL_Rect{0, 0, s.clientW, s.clientH});
  return SdlMenuMakeTextures();
}

bool CreateWindow(const char* caption, int w, int h) {
  SdlState& s = Sdl();
  DropWindow();
  s.clientW = std::max(1, w);
  s.clientH = std::max(1, h);
  s.image.assign(static_cast<size_t>(s.clientW) * s.clientH * 3, 0);
  s.imageMade = true;
  SdlMenuDefaults();
  s.window =
      SDL_CreateWindow(caption ? caption : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                       s.clientW, s.clientH + kSdlStripHeight, SDL_WINDOW_HIDDEN);
  if (!s.window) {
    fprintf(stderr, "vantor: SDL window: %s\n", SDL_GetError());
    return false;
  }
  s.renderer = SdlMakeRenderer(s.window);
  if (!s.renderer || !MakeTexture()) {
    fprintf(stderr, "vantor: SDL renderer: %s\n", SDL_GetError());
    DropWindow();
    return false;
  }
  return true;
}

void DestroyWindow() { DropWindow(); }

bool WindowExists() { return Sdl().window != nullptr; }

void ShowWindow(bool show) {
  SdlState& s = Sdl();
  if (!s.window) return;
  if (show) {
    bool wasHidden = SDL_GetWindowFlags(s.window) & SDL_WINDOW_HIDDEN;
    SDL_ShowWindow(s.window);
    // A window manager frames the window as it maps it. Wait a moment for
    // the frame's size, so that the outer rectangle is right at once: the
    // engine centres the window just after showing it. No frame at all
    // (or a system that cannot tell) ends the wait after 100 ms at most.
    for (int i = 0; wasHidden && i < 20; i++) {
      SDL_PumpEvents();
      int top, left, bottom, right;
      if (SDL_GetWindowBordersSize(s.window, &top, &left, &bottom, &right) != 0 ||
          top + left + bottom + right > 0)
        break;
      SDL_Delay(5);
    }
    SdlRedraw();
  } else {
    SDL_HideWindow(s.window);
  }
}

void SetCaption(const char* caption) {
  if (Sdl().window) SDL_SetWindowTitle(Sdl().window, caption ? caption : "");
}

void SetClientSize(int w, int h) {
  SdlState& s = Sdl();
  w = std::max(1, w);
  h = std::max(1, h);
  if (w == s.clientW && h == s.clientH) return;
  s.clientW = w;
  s.clientH = h;
  s.image.assign(static_cast<size_t>(w) * h * 3, 0);
  if (!s.window) return;
  // A window that covers the screen keeps doing so; the picture is scaled.
  if (!s.screenTaken) SDL_SetWindowSize(s.window, w, h + SdlClientTop());
  if (MakeTexture()) SdlRedraw();
}

void GetClientSize(int* w, int* h) {
  *w = Sdl().clientW;
  *h = Sdl().clientH;
}

void GetWindowRect(PlatformRect* r) {
  SdlState& s = Sdl();
  *r = {0, 0, s.clientW, s.clientH};
  if (!s.window) return;
  SDL_Rect outer = SdlOuterRect(s.window);
  *r = {outer.x, outer.y, outer.w, outer.h};
}

void MoveWindow(int x, int y) {
  if (Sdl().window) SdlMoveFrameTo(Sdl().window, x, y);
}

void ClientOrigin(int* x, int* y) {
  *x = *y = 0;
  if (!Sdl().window) return;
  SDL_GetWindowPosition(Sdl().window, x, y);
  *y += SdlClientTop();
}

// A display mode of exactly w x h on the window's display, if there is one.
bool FindMode(int w, int h, SDL_DisplayMode* out) {
  int display = SDL_GetWindowDisplayIndex(Sdl().window);
  if (display < 0) display = 0;
  int n = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < n; i++) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(display, i, &m) == 0 && m.w == w && m.h == h) {
      *out = m;
      return true;
    }
  }
  return false;
}

// A window manager acts on full screen's changes in its own time, and the
// engine places the window right after them: take in the window system's
// events until the window's frame is as thick as given and the window of
// the size given, or a while has passed (a manager that never says).
void AwaitFrame(const int borders[4], int w, int h) {
  SdlState& s = Sdl();
  const Uint32 kSettleMs = 500;
  for (Uint32 start = SDL_GetTicks();;) {
    SDL_PumpEvents();
    int now[4], nowW, nowH;
    SdlBorders(s.window, &now[0], &now[1], &now[2], &now[3]);
    SDL_GetWindowSize(s.window, &nowW, &nowH);
    if (std::equal(now, now + 4, borders) && nowW == w && nowH == h) return;
    if (SDL_GetTicks() - start >= kSettleMs) return;
    SDL_Delay(2);
  }
}

// Full screen where no window manager runs: nobody would act on SDL's
// request for it (the window would keep its size while the picture is
// scaled for the screen), so the window covers the display itself, without
// a frame, and the picture is scaled into it.
bool TakeScreen(const SDL_Rect& bounds) {
  SdlState& s = Sdl();
  SDL_SetWindowBordered(s.window, SDL_FALSE);
  SDL_SetWindowPosition(s.window, bounds.x, bounds.y);
  SDL_SetWindowSize(s.window, bounds.w, bounds.h);
  SDL_RaiseWindow(s.window);
  s.screenTaken = true;
  return true;
}

// Back from full screen, the window takes the place and size it had before
// it: its client area where it was, exactly. A window manager puts the
// frame back in its own time, and may not put it where it was.
bool LeaveFullScreen() {
  SdlState& s = Sdl();
  bool wasFull = s.fullScreen;
  if (s.screenTaken) {
    s.screenTaken = false;
    SDL_SetWindowBordered(s.window, SDL_TRUE);
  } else if (SDL_SetWindowFullscreen(s.window, 0) != 0) {
    return false;
  }
  s.fullScreen = false;
  SDL_EnableScreenSaver();
  SDL_SetWindowSize(s.window, s.clientW, s.clientH + SdlClientTop());
  if (wasFull) {
    AwaitFrame(s.windowedBorders, s.clientW, s.clientH + SdlClientTop());
    SDL_Rect at = SdlOuterRect(s.window);
    if (at.x != s.windowedX || at.y != s.windowedY)
      SdlMoveFrameTo(s.window, s.windowedX, s.windowedY);
  }
  ApplyLayout();
  SdlMenuMakeTextures();
  SdlRedraw();
  return true;
}

bool SetFullScreen(bool on, int w, int h) {
  SdlState& s = Sdl();
  if (!s.window) return false;
  // The list hangs from the strip, which moves: close it.
  SdlCloseMenuList();
  if (!on) return LeaveFullScreen();
  if (!s.fullScreen) {
    SDL_Rect at = SdlOuterRect(s.window);
    s.windowedX = at.x;
    s.windowedY = at.y;
    int* b = s.windowedBorders;
    SdlBorders(s.window, &b[0], &b[1], &b[2], &b[3]);
  }
  int display = SDL_GetWindowDisplayIndex(s.window);
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) return false;
  bool done;
  if (SdlX11WindowManagerRuns(s.window)) {
    SDL_DisplayMode mode;
    done = FindMode(w, h, &mode) && SDL_SetWindowDisplayMode(s.window, &mode) == 0 &&
           SDL_SetWindowFullscreen(s.window, SDL_WINDOW_FULLSCREEN) == 0;
    if (done) bounds.w = mode.w, bounds.h = mode.h;
    // No mode of the game's size: fill the desktop and scale the image.
    if (!done) done = SDL_SetWindowFullscreen(s.window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
  } else {
    done = s.screenTaken || TakeScreen(bounds);
  }
  if (!done) return false;
  s.fullScreen = true;
  SDL_DisableScreenSaver();
  const int noFrame[4] = {};
  AwaitFrame(noFrame, bounds.w, bounds.h);
  ApplyLayout();
  // The strip is a pop-up of another height now.
  SdlMenuMakeTextures();
  SdlRedraw();
  return true;
}

// Full screen in a display mode of the game's own (not the desktop's,
// scaled), shown: the desktop's mode comes back while the game is
// minimised.
bool InGamesMode() {
  SdlState& s = Sdl();
  if (!s.window || !s.fullScreen || s.screenTaken) return false;
  Uint32 flags = SDL_GetWindowFlags(s.window);
  return (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN &&
         !(flags & SDL_WINDOW_MINIMIZED);
}

void GetDesktop(PlatformDesktop* d) {
  SDL_DisplayMode m;
  if (SDL_GetDesktopDisplayMode(0, &m) != 0) {
    *d = {0, 0, 0};
    return;
  }
  *d = {m.w, m.h, static_cast<int>(SDL_BITSPERPIXEL(m.format))};
}

void RaiseWindow() {
  SDL_Window* window = Sdl().window;
  if (!window) return;
  // Hidden by the program itself (not yet shown at start-up) it stays so.
  if (SdlShownByProgram(window)) SdlBringToFront(window);
  // Its dialogs stay over it.
  SdlDialogsForward(true);
}

// One pass over the rectangle's rows: each row is converted into the kept
// image and from there, while it is still in the cache, into the texture.
void Present(const PlatformFrame& f, const PlatformRect& rect, int dstX, int dstY) {
  SdlState& s = Sdl();
  PresentSpan span;
  if (!s.window || !ClipPresent(f, rect, dstX, dstY, s.clientW, s.clientH, &span)) return;
  SDL_Rect changed = {dstX + span.x0, dstY + span.y0, span.x1 - span.x0, span.y1 - span.y0};
  void* pixels = nullptr;
  int pitch = 0;
  bool locked = SDL_LockTexture(s.texture, &changed, &pixels, &pitch) == 0;
  for (int y = 0; y < changed.h; y++) {
    uint8_t* kept =
        s.image.data() + (static_cast<size_t>(changed.y + y) * s.clientW + changed.x) * 3;
    FrameRowToBgr(f, FrameRowAt(f, rect.y + span.y0 + y, rect.x + span.x0), changed.w, kept);
    if (!locked) continue;
    uint8_t* to = static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch;
    if (s.textureXrgb)
      BgrRowToXrgb(kept, changed.w, reinterpret_cast<uint32_t*>(to));
    else
      memcpy(to, kept, static_cast<size_t>(changed.w) * 3);
  }
  if (locked) SDL_UnlockTexture(s.texture);
  SdlRedrawArea(changed);
}

bool WindowImage(const uint8_t** pixels, int* w, int* h) {
  SdlState& s = Sdl();
  if (!s.imageMade) return false;
  *pixels = s.image.data();
  *w = s.clientW;
  *h = s.clientH;
  return true;
}

uint32_t Milliseconds() { return SDL_GetTicks(); }
void Sleep(uint32_t ms) { SDL_Delay(ms); }

void LocalTime(PlatformLocalTime* out) {
  time_t now = time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  *out = PlatformLocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min};
}

const PlatformBackend kSdl = {
    .name = "sdl",
    .init = Init,
    .shutdown = Shutdown,
    .createWindow = CreateWindow,
    .destroyWindow = DestroyWindow,
    .windowExists = WindowExists,
    .showWindow = ShowWindow,
    .setCaption = SetCaption,
    .setClientSize = SetClientSize,
    .getClientSize = GetClientSize,
    .getWindowRect = GetWindowRect,
    .moveWindow = MoveWindow,
    .clientOrigin = ClientOrigin,
    .setFullScreen = SetFullScreen,
    .getDesktop = GetDesktop,
    .raiseWindow = RaiseWindow,
    .present = Present,
    .windowImage = WindowImage,
    .peekEvent = SdlPeekEvent,
    .postEvent = SdlPostEvent,
    .isKeyDown = SdlIsKeyDown,
    .mouseButtons = SdlMouseButtons,
    .pointerPosition = SdlPointerPosition,
    .setPointerPosition = SdlSetPointerPosition,
    .setCursorShape = SdlSetCursorShape,
    .setTextInput = SdlSetTextInput,
    .textBoxOpen = SdlTextBoxOpen,
    .textBoxText = SdlTextBoxText,
    .textBoxClose = SdlTextBoxClose,
    .milliseconds = Milliseconds,
    .sleep = Sleep,
    .waitEvent = SdlWaitEvent,
    .messageBox = SdlMessageBox,
    .setMenuItemEnabled = SdlSetMenuItemEnabled,
    .setMenuItemLabel = SdlSetMenuItemLabel,
    .showMenuStrip = SdlShowMenuStrip,
    .dialogOpen = SdlDialogOpen,
    .dialogShow = SdlDialogShow,
    .dialogChanged = SdlDialogChanged,
    .dialogClose = SdlDialogClose,
    .dialogPump = SdlDialogPump,
    .openAudio = SdlOpenAudio,
    .busy = SdlBusy,
    .takeEvent = SdlTakeEvent,
    .localTime = LocalTime,
    .setRunEnd = SdlSetEndTime,
};

}  // namespace

void SdlRedraw() {
  SdlState& s = Sdl();
  if (!s.renderer || !s.texture) return;
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);
  SDL_Rect client = {0, SdlClientTop(), s.clientW, s.clientH};
  SDL_RenderCopy(s.renderer, s.texture, nullptr, &client);
  SdlComposeTextBoxes();
  SdlComposeMenu();
  SDL_RenderPresent(s.renderer);
}

// The software renderer draws into the window's own surface, which keeps
// what was drawn: only the changed part of the client area is drawn again,
// with the boxes and the strip over it (all opaque, so drawing them again
// leaves the same pixels). Other renderers start each frame afresh.
void SdlRedrawArea(const SDL_Rect& changed) {
  SdlState& s = Sdl();
  if (!s.renderer || !s.texture) return;
  if (!s.keepsTarget) return SdlRedraw();
  SDL_Rect area = {changed.x, changed.y + SdlClientTop(), changed.w, changed.h};
  SDL_RenderSetClipRect(s.renderer, &area);
  SDL_Rect client = {0, SdlClientTop(), s.clientW, s.clientH};
  SDL_RenderCopy(s.renderer, s.texture, nullptr, &client);
  SdlComposeTextBoxes();
  SdlComposeMenu();
  SDL_RenderSetClipRect(s.renderer, nullptr);
  SDL_RenderPresent(s.renderer);
}

SDL_Window* SdlMainWindow() { return Sdl().window; }

bool SdlShownByProgram(SDL_Window* window) {
  // One the window system took off the screen is marked minimised too.
  Uint32 flags = SDL_GetWindowFlags(window);
  return !(flags & SDL_WINDOW_HIDDEN) || (flags & SDL_WINDOW_MINIMIZED);
}

namespace {

// Where the keys went is looked at a while from now, unless it is already.
void AwaitFocusLoss() {
  SdlState& s = Sdl();
  if (s.focusLossPending || !InGamesMode()) return;
  s.focusLossPending = true;
  s.focusLostAt = SDL_GetTicks();
}

}  // namespace

void SdlMainFocusChanged(bool gained) {
  DebugTrace("game window: %s the keys", gained ? "has" : "lost");
  if (!gained) AwaitFocusLoss();
}

uint32_t SdlFocusLossDueIn() {
  const SdlState& s = Sdl();
  if (!s.focusLossPending) return UINT32_MAX;
  Uint32 passed = SDL_GetTicks() - s.focusLostAt;
  return passed >= kSdlFocusSettleMs ? 0 : kSdlFocusSettleMs - passed;
}

void SdlSettleFocusLoss() {
  SdlState& s = Sdl();
  if (!InGamesMode()) {
    s.focusLossPending = false;
    return;
  }
  // One of our windows (a box, a dialog, the game window again) took them.
  if (SDL_GetKeyboardFocus()) {
    if (s.focusLossPending) DebugTrace("full screen: the keys went to our own window");
    s.focusLossPending = false;
    return;
  }
  // None of ours has them as SDL knows. SDL may not have heard yet that one
  // of ours took them: a while after a change of display mode it holds the
  // window system's word back, and may miss it.
  AwaitFocusLoss();
  if (SdlFocusLossDueIn() > 0) return;
  switch (SdlX11KeysHolder(SdlOurWindows(), nullptr)) {
    case SdlKeysHolder::Ours:
    case SdlKeysHolder::Nobody:
      // Asked again a while later.
      s.focusLostAt = SDL_GetTicks();
      return;
    default:
      s.focusLossPending = false;
      DebugTrace("full screen: the keys went to another program; minimised");
      SDL_MinimizeWindow(s.window);
  }
}

SDL_Renderer* SdlMakeRenderer(SDL_Window* window) {
  // The software renderer gives the same pixels everywhere. It draws into
  // the window's own framebuffer, which some window systems (Wayland) do
  // not give while the framebuffer hint above is off: there, and on a
  // machine without it, the window gets whatever SDL has.
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  return renderer ? renderer : SDL_CreateRenderer(window, -1, 0);
}

void SdlBorders(SDL_Window* window, int* top, int* left, int* bottom, int* right) {
  *top = *left = *bottom = *right = 0;
  if (window && SDL_GetWindowBordersSize(window, top, left, bottom, right) != 0)
    *top = *left = *bottom = *right = 0;
}

SDL_Rect SdlOuterRect(SDL_Window* window) {
  int x, y, w, h, top, left, bottom, right;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  SdlBorders(window, &top, &left, &bottom, &right);
  return {x - left, y - top, w + left + right, h + top + bottom};
}

void SdlMoveFrameTo(SDL_Window* window, int x, int y) {
  int top, left, bottom, right;
  SdlBorders(window, &top, &left, &bottom, &right);
  // SDL places the window inside the frame as far as it knows the frame
  // (not at all before a window manager has framed it, when the manager
  // puts the frame's corner where the window was asked to go).
  SDL_SetWindowPosition(window, x + left, y + top);
}

void SdlBringToFront(SDL_Window* window) {
  SdlX11Activate(window);
  SDL_RaiseWindow(window);
}

const PlatformBackend* PlatformSdlBackend() { return &kSdl; }
