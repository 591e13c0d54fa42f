// What only the X server can tell: whether a window manager runs, and where
// the pointer is while it is not over our window (SDL's events tell only
// where it left the window, held to the window's edge). Apart from the other
// files: the X headers define macros (None, Bool, Status) that clash with
// ours.
#include <SDL.h>

#include <cstring>

#include "platform/sdl/sdl.h"

// Last, for those macros.
#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xatom.h>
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

// The window a window property names; 0 when it has none.
::Window WindowProperty(Display* dpy, ::Window on, Atom property) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  ::Window named = 0;
  if (XGetWindowProperty(dpy, on, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      data && type == XA_WINDOW && format == 32 && count == 1)
    named = *reinterpret_cast<::Window*>(data);
  if (data) XFree(data);
  return named;
}

int IgnoreError(Display*, XErrorEvent*) { return 0; }
#endif

}  // namespace

bool SdlX11WindowManagerRuns(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11Of(window, &info)) return true;
  Display* dpy = info.info.x11.display;
  // A window manager names a window of its own on the root, and that window
  // names itself; a name left behind by one that has gone names a window
  // that no longer exists (an error, ignored here) or another one.
  Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  ::Window named = WindowProperty(dpy, DefaultRootWindow(dpy), check);
  if (!named) return false;
  XSync(dpy, False);
  XErrorHandler previous = XSetErrorHandler(IgnoreError);
  bool runs = WindowProperty(dpy, named, check) == named;
  XSync(dpy, False);
  XSetErrorHandler(previous);
  return runs;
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
