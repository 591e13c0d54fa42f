// What only the X server can tell or be told: whether a window manager runs,
// where the pointer is while it is not over our window (SDL's events tell
// only where it left the window, held to the window's edge), what a dialog's
// window is to the window manager and the frame it will draw around it,
// which window has the keys and whether a window can take them; and the X
// errors, which end neither program.
// Apart from the other files: the X headers define macros (None, Bool,
// Status) that clash with ours.
#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/sdl.h"

// Last, for those macros.
#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#endif

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// The window's X connection; false when the window is not on X.
bool X11Of(SDL_Window* window, SDL_SysWMinfo* info) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!window || !driver || strcmp(driver, "x11") != 0) return false;
  SDL_VERSION(&info->version);
  return SDL_GetWindowWMInfo(window, info) && info->subsystem == SDL_SYSWM_X11;
}

// The 32-bit items of a window property of the given type, at most max of
// them; empty when it has none of that type. (Xlib hands 32-bit items over
// as longs.)
std::vector<long> Property32(Display* dpy, ::Window on, Atom property, Atom type, long max) {
  Atom got;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::vector<long> items;
  if (XGetWindowProperty(dpy, on, property, 0, max, False, type, &got, &format, &count, &after,
                         &data) == Success &&
      data && got == type && format == 32) {
    const long* at = reinterpret_cast<const long*>(data);
    items.assign(at, at + count);
  }
  if (data) XFree(data);
  return items;
}

// The window a window property names; 0 when it has none.
::Window WindowProperty(Display* dpy, ::Window on, Atom property) {
  std::vector<long> named = Property32(dpy, on, property, XA_WINDOW, 1);
  return named.size() == 1 ? static_cast<::Window>(named[0]) : 0;
}

int IgnoreError(Display*, XErrorEvent*) { return 0; }

// An error the server reports for one of our requests (a window gone since,
// one not yet viewable, a window manager's quirk) harms nothing but that
// request: it is told, and the program goes on. Xlib's own handler, which
// SDL's falls back on, would end the program. The first few are told on
// stderr too, so that a flood of them cannot fill it.
int ReportError(Display* dpy, XErrorEvent* e) {
  const int kShownOnStderr = 20;
  static int shown = 0;
  char text[160] = "", number[16], request[80] = "";
  XGetErrorText(dpy, e->error_code, text, sizeof text);
  snprintf(number, sizeof number, "%d", e->request_code);
  XGetErrorDatabaseText(dpy, "XRequest", number, number, request, sizeof request);
  DebugTrace("X error: %s, request %s (%d.%d), resource 0x%lx", text, request, e->request_code,
             e->minor_code, e->resourceid);
  if (shown < kShownOnStderr) {
    shown++;
    fprintf(stderr, "%s: X error: %s, request %s (%d.%d), resource 0x%lx\n",
            program_invocation_short_name, text, request, e->request_code, e->minor_code,
            e->resourceid);
  }
  return 0;
}

// Whether the window manager's list of what it supports names this.
bool Supported(Display* dpy, Atom what) {
  std::vector<long> atoms = Property32(dpy, DefaultRootWindow(dpy),
                                       XInternAtom(dpy, "_NET_SUPPORTED", False), XA_ATOM, 4096);
  return std::find(atoms.begin(), atoms.end(), static_cast<long>(what)) != atoms.end();
}

// The four widths of a frame property (left, right, top, bottom); false
// while the window has none.
bool FrameProperty(Display* dpy, ::Window on, Atom property, long out[4]) {
  std::vector<long> widths = Property32(dpy, on, property, XA_CARDINAL, 4);
  if (widths.size() != 4) return false;
  std::copy(widths.begin(), widths.end(), out);
  return true;
}

// A request about a window to the window manager, as a client message to
// the root with the words given.
void AskManager(Display* dpy, ::Window about, Atom request, long word0 = 0, long word1 = 0) {
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = about;
  e.xclient.message_type = request;
  e.xclient.format = 32;
  e.xclient.data.l[0] = word0;
  e.xclient.data.l[1] = word1;
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &e);
}

// The window a running window manager names on the root as its own; 0
// where none runs. That window names itself; a name left behind by one that
// has gone names a window that no longer exists (an error, ignored here) or
// another one.
::Window ManagerWindow(Display* dpy) {
  Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  ::Window named = WindowProperty(dpy, DefaultRootWindow(dpy), check);
  if (!named) return 0;
  XSync(dpy, False);
  XErrorHandler previous = XSetErrorHandler(IgnoreError);
  bool runs = WindowProperty(dpy, named, check) == named;
  XSync(dpy, False);
  XSetErrorHandler(previous);
  return runs ? named : 0;
}

// The running window manager's name as it gives it; empty where none
// runs or says.
std::string ManagerName(Display* dpy) {
  ::Window check = ManagerWindow(dpy);
  if (!check) return "";
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string name;
  XSync(dpy, False);
  XErrorHandler previous = XSetErrorHandler(IgnoreError);
  if (XGetWindowProperty(dpy, check, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 64, False,
                         XInternAtom(dpy, "UTF8_STRING", False), &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 8)
    name.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  XSync(dpy, False);
  XSetErrorHandler(previous);
  return name;
}

// Whether the event is the notice of a change to this window's property.
struct PropertyNotice {
  ::Window window;
  Atom property;
};
Bool IsPropertyNotice(Display*, XEvent* e, XPointer arg) {
  const PropertyNotice* want = reinterpret_cast<const PropertyNotice*>(arg);
  return e->type == PropertyNotify && e->xproperty.window == want->window &&
         e->xproperty.atom == want->property;
}

// Whether a window manager keeps the window minimised: hidden, as it says
// of a window it would not show on its desktop either (some mark a window
// on another desktop iconic too).
bool Minimised(Display* dpy, ::Window w) {
  std::vector<long> state =
      Property32(dpy, w, XInternAtom(dpy, "_NET_WM_STATE", False), XA_ATOM, 64);
  long hidden = static_cast<long>(XInternAtom(dpy, "_NET_WM_STATE_HIDDEN", False));
  return std::find(state.begin(), state.end(), hidden) != state.end();
}

// Whether a window manager keeps the window on the desktop it shows, or on
// all of them; true where it does not tell.
bool OnDesktopShown(Display* dpy, ::Window w) {
  const uint32_t kAllDesktops = 0xffffffff;
  std::vector<long> shown = Property32(
      dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, 1);
  std::vector<long> on =
      Property32(dpy, w, XInternAtom(dpy, "_NET_WM_DESKTOP", False), XA_CARDINAL, 1);
  if (shown.size() != 1 || on.size() != 1) return true;
  uint32_t desktop = static_cast<uint32_t>(on[0]);
  return desktop == kAllDesktops || desktop == static_cast<uint32_t>(shown[0]);
}

// The X server's time now (a round trip): a change to a property of the
// window (which SDL asks to hear of) comes back with it. CurrentTime where
// no notice came.
Time ServerTime(Display* dpy, ::Window w) {
  PropertyNotice want = {w, XInternAtom(dpy, "_VANTOR_TIME_STAMP", False)};
  unsigned char nothing = 0;
  XChangeProperty(dpy, w, want.property, XA_STRING, 8, PropModeAppend, &nothing, 0);
  // The server sends the notice before it answers the sync.
  XSync(dpy, False);
  XEvent e;
  if (XCheckIfEvent(dpy, &e, IsPropertyNotice, reinterpret_cast<XPointer>(&want)))
    return e.xproperty.time;
  return CurrentTime;
}

// The window's motif hints: which of the window manager's functions and
// decorations it has.
const long kMotifFunctions = 1, kMotifDecorations = 2;
const long kMotifMove = 4, kMotifClose = 32;
const long kMotifBorder = 2, kMotifTitle = 8, kMotifMenu = 16;
#endif

}  // namespace

bool SdlX11WindowManagerRuns(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11Of(window, &info)) return true;
  return ManagerWindow(info.info.x11.display) != 0;
#else
  return true;
#endif
}

bool SdlX11PointerInWindow(SDL_Window* window, int* x, int* y) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11Of(window, &info)) return false;
  ::Window root, child;
  int rootX, rootY, windowX, windowY;
  unsigned mask;
  // False when the pointer is on another screen of the display.
  if (!XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY,
                     &windowX, &windowY, &mask))
    return false;
  *x = windowX;
  *y = windowY;
  return true;
#else
  return false;
#endif
}

void SdlX11MarkDialog(SDL_Window* window, bool modal, bool closeBox) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11Of(window, &info)) return;
  Display* dpy = info.info.x11.display;
  ::Window w = info.info.x11.window;
  Atom atom = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&atom), 1);
  // The state a window starts in is its own to set until it is shown.
  if (modal) {
    atom = XInternAtom(dpy, "_NET_WM_STATE_MODAL", False);
    XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<unsigned char*>(&atom), 1);
  }
  // Moved and closed (when it has a close box), never minimised or
  // maximised: a dialog goes when it is answered.
  long motif[5] = {kMotifFunctions | kMotifDecorations, kMotifMove | (closeBox ? kMotifClose : 0),
                   kMotifBorder | kMotifTitle | (closeBox ? kMotifMenu : 0), 0, 0};
  Atom hints = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
  XChangeProperty(dpy, w, hints, hints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motif), 5);
  XFlush(dpy);
#endif
}

bool SdlX11Activate(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11Of(window, &info)) return false;
  Display* dpy = info.info.x11.display;
  ::Window w = info.info.x11.window;
  if (!SdlX11WindowManagerRuns(window)) {
    XMapRaised(dpy, w);
    XFlush(dpy);
    return true;
  }
  // Asked as a taskbar asks, for the player, with the time of the asking
  // as a taskbar gives its click's: a manager that keeps windows from
  // taking the focus on their own still honours it.
  const long kSourcePager = 2;
  Time now = ServerTime(dpy, w);
  AskManager(dpy, w, XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False), kSourcePager,
             static_cast<long>(now));
  XFlush(dpy);
  return true;
#else
  return false;
#endif
}

void SdlX11MinimisedWith(SDL_Window* window, SDL_Window* owner) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info, ownerInfo;
  if (!X11Of(window, &info) || !X11Of(owner, &ownerInfo)) return;
  Display* dpy = info.info.x11.display;
  if (!Minimised(dpy, ownerInfo.info.x11.window)) return;
  XWMHints* hints = XGetWMHints(dpy, info.info.x11.window);
  XWMHints none = {};
  XWMHints changed = hints ? *hints : none;
  if (hints) XFree(hints);
  changed.flags |= StateHint;
  changed.initial_state = IconicState;
  XSetWMHints(dpy, info.info.x11.window, &changed);
#else
  (void)window;
  (void)owner;
#endif
}

bool SdlX11Map(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11Of(window, &info)) return false;
  XMapRaised(info.info.x11.display, info.info.x11.window);
  XFlush(info.info.x11.display);
  return true;
#else
  return false;
#endif
}

void SdlX11ShowOverFullScreen(SDL_Window* fullScreen) {
#if defined(SDL_VIDEO_DRIVER_X11)
  // KDE's window manager, as it names itself.
  const char kKdeManager[] = "KWin";
  SDL_SysWMinfo info;
  const char* wayland = getenv("WAYLAND_DISPLAY");
  if (!wayland || !*wayland || !X11Of(fullScreen, &info)) return;
  Display* dpy = info.info.x11.display;
  ::Window w = info.info.x11.window;
  Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
  Atom full = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
  std::vector<long> states = Property32(dpy, w, state, XA_ATOM, 64);
  if (std::find(states.begin(), states.end(), static_cast<long>(full)) == states.end() ||
      ManagerName(dpy) != kKdeManager)
    return;
  const long kRemove = 0, kAdd = 1;
  AskManager(dpy, w, state, kRemove, static_cast<long>(full));
  AskManager(dpy, w, state, kAdd, static_cast<long>(full));
  XFlush(dpy);
#else
  (void)fullScreen;
#endif
}

bool SdlX11FrameToCome(SDL_Window* window, int* top, int* left, int* bottom, int* right) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11Of(window, &info) || !SdlX11WindowManagerRuns(window)) return false;
  Display* dpy = info.info.x11.display;
  ::Window w = info.info.x11.window;
  Atom request = XInternAtom(dpy, "_NET_REQUEST_FRAME_EXTENTS", False);
  if (!Supported(dpy, request)) return false;
  AskManager(dpy, w, request);
  // The manager answers by setting the property; a busy one may take a
  // moment. One that never does leaves the caller to guess.
  const Uint32 kAnswerMs = 500;
  Atom extents = XInternAtom(dpy, "_NET_FRAME_EXTENTS", False);
  long frame[4];
  for (Uint32 start = SDL_GetTicks();;) {
    XSync(dpy, False);
    if (FrameProperty(dpy, w, extents, frame)) break;
    if (SDL_GetTicks() - start >= kAnswerMs) return false;
    SDL_Delay(2);
  }
  *left = static_cast<int>(frame[0]);
  *right = static_cast<int>(frame[1]);
  *top = static_cast<int>(frame[2]);
  *bottom = static_cast<int>(frame[3]);
  return true;
#else
  return false;
#endif
}

bool SdlX11ScaledArea(SDL_Window* window, SDL_Rect* shown) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11Of(window, &info) || SDL_GetNumVideoDisplays() != 1) return false;
  Display* dpy = info.info.x11.display;
  ::Window w = info.info.x11.window;
  // The server names the emulated display (x, y, width, height) on the
  // program's windows while it emulates a mode for it, and scales a window
  // that covers it exactly.
  std::vector<long> mode = Property32(
      dpy, w, XInternAtom(dpy, "_XWAYLAND_RANDR_EMU_MONITOR_RECTS", False), XA_CARDINAL, 4);
  if (mode.size() != 4) return false;
  XWindowAttributes attr;
  int x, y, unused;
  ::Window child, root;
  unsigned screenW, screenH, border, depth;
  if (!XGetWindowAttributes(dpy, w, &attr) ||
      !XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child) ||
      !XGetGeometry(dpy, DefaultRootWindow(dpy), &root, &unused, &unused, &screenW, &screenH,
                    &border, &depth))
    return false;
  if (x != mode[0] || y != mode[1] || attr.width != mode[2] || attr.height != mode[3]) return false;
  // The output starts where the emulated display does and, alone, reaches
  // the screen's far edges.
  int outW = static_cast<int>(screenW) - x, outH = static_cast<int>(screenH) - y;
  if (x < 0 || y < 0 || outW < attr.width || outH < attr.height) return false;
  *shown = {x, y, outW, outH};
  return true;
#else
  (void)window;
  (void)shown;
  return false;
#endif
}

void SdlX11Start() {
#if defined(SDL_VIDEO_DRIVER_X11)
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || strcmp(driver, "x11") != 0) return;
  XSetErrorHandler(ReportError);
  // The server's own events come ahead of what SDL makes of them: a key's
  // tells the window it was typed in (SdlX11FileKey).
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
}

void SdlX11HearEvent(const SDL_Event& in) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Uint32& keyWindow = Sdl().keyWindow;
  keyWindow = 0;
  const SDL_SysWMmsg* msg = in.syswm.msg;
  if (!msg || msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& e = msg->msg.x11.event;
  if (e.type != KeyPress && e.type != KeyRelease) return;
  SDL_SysWMinfo info;
  for (SDL_Window* w : SdlOurWindows())
    if (X11Of(w, &info) && info.info.x11.window == e.xkey.window) keyWindow = SDL_GetWindowID(w);
#else
  (void)in;
#endif
}

void SdlX11FileKey(SDL_Event* in) {
  Uint32& keyWindow = Sdl().keyWindow;
  if (!keyWindow) return;
  switch (in->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      in->key.windowID = keyWindow;
      break;
    case SDL_TEXTINPUT:
      in->text.windowID = keyWindow;
      break;
    default:
      keyWindow = 0;
  }
}

bool SdlX11Viewable(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11Of(window, &info)) return true;
  Display* dpy = info.info.x11.display;
  ::Window w = info.info.x11.window;
  XWindowAttributes attr;
  if (!XGetWindowAttributes(dpy, w, &attr) || attr.map_state != IsViewable) return false;
  // Some window managers keep a window mapped while it is minimised or on a
  // desktop not shown: given the keys then, it would take what the player
  // types into the windows he sees.
  return !Minimised(dpy, w) && OnDesktopShown(dpy, w);
#else
  return true;
#endif
}

SdlKeysHolder SdlX11KeysHolder(const std::vector<SDL_Window*>& ours, SDL_Window** which) {
  if (which) *which = nullptr;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (ours.empty() || !X11Of(ours[0], &info)) return SdlKeysHolder::Unknown;
  Display* dpy = info.info.x11.display;
  ::Window focus = 0;
  int revert;
  XGetInputFocus(dpy, &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == DefaultRootWindow(dpy))
    return SdlKeysHolder::Nobody;
  // A window manager may give the keys to the frame it put our window in:
  // that counts as ours too.
  for (SDL_Window* w : ours) {
    if (!X11Of(w, &info)) continue;
    for (::Window at = info.info.x11.window; at;) {
      if (at == focus) {
        if (which) *which = w;
        return SdlKeysHolder::Ours;
      }
      ::Window root, parent, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(dpy, at, &root, &parent, &children, &count)) parent = 0;
      if (children) XFree(children);
      at = parent == root ? 0 : parent;
    }
  }
  return SdlKeysHolder::Other;
#else
  (void)ours;
  return SdlKeysHolder::Unknown;
#endif
}
