// What only the X server can tell: where the pointer is at this moment. SDL
// keeps a copy of the pointer's screen position that it renews only when
// the server reports raw device input (a button, a mouse's own motion), so
// a pointer moved by a program (an X test tool warping it) stays where the
// last click left it; the server's answer is always current, inside the
// window or not. Apart from the other files: the X headers define macros
// (None, Bool, Status) that clash with ours.
#include <SDL.h>

#include <cstring>

#include "platform/sdl/sdl.h"

// Last, for those macros.
#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#endif

bool SdlX11PointerInWindow(SDL_Window* window, int* x, int* y) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!window || !driver || strcmp(driver, "x11") != 0) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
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
