// A private X server (Xvfb) for the window tests, and looking at it through
// Xlib: screenshots, window names. Header only; include it last, after
// every other header, since the X headers define macros (None, Bool,
// Status) that clash with names elsewhere.
#pragma once

#include <gtest/gtest.h>
// Then the X headers, whose macros would clash with gtest's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/env_override.h"
#include "tests/support/watchdog.h"

extern char** environ;

// How long a window test waits for what it looks for (a picture, a window,
// a program's end) before it gives up: generous, since a loaded machine may
// be slow to show anything. A test waits for what it looks for, never for
// a fixed time.
const int kXvfbDeadlineMs = 60000;

// Polls until done says yes; false after ms.
template <typename F>
bool PollFor(F done, int ms) {
  for (int waited = 0;; waited += 50) {
    if (done()) return true;
    if (waited >= ms) return false;
    usleep(50000);
  }
}

inline std::string FindProgram(const char* name) {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// An Xvfb of its own: the server picks a free display number and tells it
// through a pipe once it accepts connections. Its one screen is of the size
// given (width x height x depth), and offers that one display mode.
class XvfbServer {
 public:
  // More of Xvfb's options (an -auth file) go in options before Start.
  bool Start(const std::string& program, std::string* why, const char* screen = "1024x768x24") {
    int fds[2];
    if (pipe(fds) != 0) return *why = "pipe failed", false;
    std::string fd = std::to_string(fds[1]);
    std::vector<const char*> argv = {program.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
                                     screen,          "-nolisten",  "tcp"};
    for (const std::string& o : options) argv.push_back(o.c_str());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, const_cast<char**>(argv.data()),
                         environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      pid_ = -1;
      return *why = "cannot start " + program, false;
    }
    std::string number;
    for (int waited = 0; waited < kXvfbDeadlineMs;) {
      pollfd p = {fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) {
        waited += 100;
        continue;
      }
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) return *why = "Xvfb did not report a display", false;
    display = ":" + number;
    return true;
  }

  ~XvfbServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 200; i++) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      usleep(10000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

  std::vector<std::string> options;
  std::string display;

 private:
  pid_t pid_ = -1;
};

// The window a window's _NET_SUPPORTING_WM_CHECK names; 0 when none.
inline Window CheckWindowNamedBy(Display* dpy, Window on) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  Window w = 0;
  if (XGetWindowProperty(dpy, on, XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                         XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data && count == 1)
    w = *reinterpret_cast<Window*>(data);
  if (data) XFree(data);
  return w;
}

// Whether a window manager manages the screen: the root names a window of
// the manager's that names itself.
inline bool WindowManagerRuns(Display* dpy) {
  Window w = CheckWindowNamedBy(dpy, DefaultRootWindow(dpy));
  return w && CheckWindowNamedBy(dpy, w) == w;
}

// A shell command in the background (xdotool driving the server).
inline pid_t Spawn(const std::string& command) {
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return -1;
  return pid;
}

// The helper's exit status; -1 when it died by a signal or did not end in
// time (xdotool's --sync waits for as long as the window takes).
inline int Finish(pid_t pid) {
  int status = 0;
  if (pid <= 0) return -1;
  Watchdog watchdog("the end of a helper program", std::chrono::milliseconds(kXvfbDeadlineMs),
                    [pid] { kill(pid, SIGKILL); });
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int Shift(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) mask >>= 1, s++;
  return s;
}

inline int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// A window's pixels at (x, y) of it, w x h, as top-down blue-green-red;
// empty where it has none there (a window gone, a rectangle past its
// edges, or off the screen where no compositing manager keeps it whole).
inline std::vector<uint8_t> WindowPixels(Display* dpy, Window xid, int x, int y, int w, int h) {
  XSync(dpy, False);
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  XImage* img = XGetImage(dpy, xid, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                          AllPlanes, ZPixmap);
  XSync(dpy, False);
  XSetErrorHandler(previous);
  if (!img) return {};
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 3);
  int rs = Shift(img->red_mask), gs = Shift(img->green_mask), bs = Shift(img->blue_mask);
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) {
      unsigned long p = XGetPixel(img, i, j);
      uint8_t* d = &out[(static_cast<size_t>(j) * w + i) * 3];
      d[0] = static_cast<uint8_t>((p & img->blue_mask) >> bs);
      d[1] = static_cast<uint8_t>((p & img->green_mask) >> gs);
      d[2] = static_cast<uint8_t>((p & img->red_mask) >> rs);
    }
  XDestroyImage(img);
  return out;
}

// The screen's pixels at (x, y), w x h, as top-down blue-green-red.
inline std::vector<uint8_t> Screenshot(Display* dpy, int x, int y, int w, int h) {
  return WindowPixels(dpy, DefaultRootWindow(dpy), x, y, w, h);
}

// Whether a compositing manager paints the screen.
inline bool Composited(Display* dpy) {
  return XGetSelectionOwner(dpy, XInternAtom(dpy, "_NET_WM_CM_S0", False)) != 0;
}

inline std::string FirstDifference(const std::vector<uint8_t>& got,
                                   const std::vector<uint8_t>& want, int w) {
  if (got.size() != want.size()) return "sizes differ: " + std::to_string(got.size());
  for (size_t i = 0; i < got.size(); i++)
    if (got[i] != want[i]) {
      size_t px = i / 3;
      return "first difference at x " + std::to_string(px % w) + " y " + std::to_string(px / w) +
             ": " + std::to_string(got[i]) + " for " + std::to_string(want[i]);
    }
  return "";
}

inline std::string WindowName(Display* dpy, Window xid) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(dpy, xid, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(dpy, "UTF8_STRING", False), &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return name;
}

// A window of the root or of a frame on it (a window manager puts each
// top-level window into a frame of its own) that is shown and whose UTF-8
// name is this, other than except; 0 if none is.
inline Window FindMappedWindow(Display* dpy, const std::string& name, Window except = 0,
                               Window under = 0, int depth = 0) {
  if (!under) under = DefaultRootWindow(dpy);
  // Windows come and go while the tree is walked (a dialog closing): Xlib's
  // default handler would end the test for a window that is gone since.
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(dpy, under, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; i++) {
      XWindowAttributes attr;
      if (!XGetWindowAttributes(dpy, children[i], &attr) || attr.map_state != IsViewable) continue;
      if (children[i] != except && WindowName(dpy, children[i]) == name)
        found = children[i];
      else if (depth < 2)
        found = FindMappedWindow(dpy, name, except, children[i], depth + 1);
    }
  }
  if (children) XFree(children);
  XSync(dpy, False);
  XSetErrorHandler(previous);
  return found;
}

// A client message of this type about window, with its first word, sent to
// the window itself (mask 0) or to the window manager (to the root, with
// the mask it listens to).
inline void SendClientMessage(Display* dpy, Window to, long mask, Window about, const char* type,
                              long word) {
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = about;
  e.xclient.message_type = XInternAtom(dpy, type, False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = word;
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, to, False, mask, &e);
  XSync(dpy, False);
}

// Ask the window to close, as a window manager's close box does.
inline void AskToClose(Display* dpy, Window xid) {
  SendClientMessage(dpy, xid, NoEventMask, xid, "WM_PROTOCOLS",
                    static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False)));
}

// The client messages sent to the root window for the window manager, as
// it hears them, from the listener's making to its end.
class RootMessages {
 public:
  explicit RootMessages(Display* dpy) : dpy_(dpy) {
    XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
    XSync(dpy_, False);
  }
  ~RootMessages() {
    XSelectInput(dpy_, DefaultRootWindow(dpy_), NoEventMask);
    XSync(dpy_, True);
  }

  // The first message that match takes, waiting up to ms for it; false
  // when none came.
  template <typename F>
  bool Await(F match, int ms, XClientMessageEvent* out = nullptr) {
    return PollFor(
        [&] {
          while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.type != ClientMessage || !match(e.xclient)) continue;
            if (out) *out = e.xclient;
            return true;
          }
          return false;
        },
        ms);
  }

 private:
  Display* dpy_;
};

// How long a program that keeps taking its events in takes at most to
// answer a ping, on a loaded machine too; one that does not is stuck.
const int kPingMs = 10000;

// Whether the program of the window answers a window manager's ping (the
// window system's events are taken in) within ms.
inline bool AnswersPing(Display* dpy, Window xid, int ms = kPingMs) {
  static long stamp = 1;
  RootMessages heard(dpy);
  Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  long ping = static_cast<long>(XInternAtom(dpy, "_NET_WM_PING", False));
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = protocols;
  e.xclient.format = 32;
  e.xclient.data.l[0] = ping;
  e.xclient.data.l[1] = ++stamp;
  e.xclient.data.l[2] = static_cast<long>(xid);
  XSendEvent(dpy, xid, False, NoEventMask, &e);
  XSync(dpy, False);
  return heard.Await(
      [&](const XClientMessageEvent& m) {
        return m.message_type == protocols && m.data.l[0] == ping && m.data.l[1] == stamp &&
               m.data.l[2] == static_cast<long>(xid);
      },
      ms);
}

// Ask the window's program to paint the whole window again, as the window
// system does where it lost its pixels.
inline void AskToPaint(Display* dpy, Window xid) {
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xexpose.type = Expose;
  e.xexpose.window = xid;
  e.xexpose.width = e.xexpose.height = 10000;
  XSendEvent(dpy, xid, False, ExposureMask, &e);
  XSync(dpy, False);
}

// The X server's time now, as a change to a window's property tells it.
inline Time ServerTime(Display* dpy) {
  Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(dpy, w, PropertyChangeMask);
  unsigned char nothing = 0;
  XChangeProperty(dpy, w, XA_WM_NAME, XA_STRING, 8, PropModeAppend, &nothing, 0);
  XEvent e;
  XWindowEvent(dpy, w, PropertyChangeMask, &e);
  XDestroyWindow(dpy, w);
  XSync(dpy, False);
  return e.xproperty.time;
}

// A window's number property; -1 where it has none.
inline long CardinalProperty(Display* dpy, Window xid, const char* property) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long value = -1;
  if (XGetWindowProperty(dpy, xid, XInternAtom(dpy, property, False), 0, 1, False, XA_CARDINAL,
                         &type, &format, &count, &after, &data) == Success &&
      data && format == 32 && count == 1)
    value = static_cast<long>(*reinterpret_cast<unsigned long*>(data) & 0xffffffffu);
  if (data) XFree(data);
  return value;
}

// The desktop a window manager shows, and the one it keeps a window on
// (0xffffffff: all of them); -1 where it does not say.
inline long CurrentDesktop(Display* dpy) {
  return CardinalProperty(dpy, DefaultRootWindow(dpy), "_NET_CURRENT_DESKTOP");
}
inline long DesktopOf(Display* dpy, Window xid) {
  return CardinalProperty(dpy, xid, "_NET_WM_DESKTOP");
}

// The window's rectangle on the screen.
struct ScreenRect {
  int x, y, w, h;
};
inline ScreenRect WindowOnScreen(Display* dpy, Window xid) {
  XWindowAttributes attr;
  if (!XGetWindowAttributes(dpy, xid, &attr)) return {0, 0, 0, 0};
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(dpy, xid, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
  return {x, y, attr.width, attr.height};
}

// The window's top level: the frame a window manager put it in, else the
// window itself (0 once it is gone).
inline Window TopLevelOf(Display* dpy, Window xid) {
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  for (;;) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, xid, &root, &parent, &children, &count)) xid = parent = 0;
    if (children) XFree(children);
    if (!parent || parent == root) break;
    xid = parent;
  }
  XSync(dpy, False);
  XSetErrorHandler(previous);
  return xid;
}

// The rectangle the window takes on the screen, its frame and borders
// included.
inline ScreenRect FrameOnScreen(Display* dpy, Window xid) {
  Window top = TopLevelOf(dpy, xid);
  XWindowAttributes attr;
  if (!top || !XGetWindowAttributes(dpy, top, &attr)) return {0, 0, 0, 0};
  return {attr.x, attr.y, attr.width + 2 * attr.border_width, attr.height + 2 * attr.border_width};
}

// Whether window a shows above window b: where their top levels stand among
// the root's children, which the server lists bottom first.
inline bool StacksAbove(Display* dpy, Window a, Window b) {
  Window ta = TopLevelOf(dpy, a), tb = TopLevelOf(dpy, b);
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  int at = -1, bt = -1;
  if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count))
    for (unsigned i = 0; i < count; i++) {
      if (children[i] == ta) at = static_cast<int>(i);
      if (children[i] == tb) bt = static_cast<int>(i);
    }
  if (children) XFree(children);
  return at >= 0 && bt >= 0 && at > bt;
}

// The window a window is transient for; 0 when none.
inline Window TransientFor(Display* dpy, Window xid) {
  Window owner = 0;
  return XGetTransientForHint(dpy, xid, &owner) ? owner : 0;
}

// The names of the atoms a window's property lists.
inline std::vector<std::string> AtomNames(Display* dpy, Window xid, const char* property) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::vector<std::string> names;
  if (XGetWindowProperty(dpy, xid, XInternAtom(dpy, property, False), 0, 1024, False, XA_ATOM,
                         &type, &format, &count, &after, &data) == Success &&
      data && format == 32)
    for (unsigned long i = 0; i < count; i++) {
      char* name = XGetAtomName(dpy, reinterpret_cast<Atom*>(data)[i]);
      names.push_back(name ? name : "");
      if (name) XFree(name);
    }
  if (data) XFree(data);
  return names;
}

inline bool Lists(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

// The part of the screen a window manager leaves to windows (without its
// panels): its work area, else the whole screen.
inline ScreenRect WorkArea(Display* dpy) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  ScreenRect area = {0, 0, DisplayWidth(dpy, 0), DisplayHeight(dpy, 0)};
  if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_WORKAREA", False), 0,
                         4, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data && format == 32 && count == 4) {
    const long* at = reinterpret_cast<const long*>(data);
    area = {static_cast<int>(at[0]), static_cast<int>(at[1]), static_cast<int>(at[2]),
            static_cast<int>(at[3])};
  }
  if (data) XFree(data);
  return area;
}

// Whether the window has the property, of any type.
inline bool HasProperty(Display* dpy, Window xid, const char* property) {
  Atom type = 0;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(dpy, xid, XInternAtom(dpy, property, False), 0, 4, False, AnyPropertyType,
                     &type, &format, &count, &after, &data);
  if (data) XFree(data);
  return type != 0;
}

// The window manager's name as it gives it ("Openbox", "Fluxbox"); empty
// when none runs.
inline std::string WindowManagerName(Display* dpy) {
  if (!WindowManagerRuns(dpy)) return "";
  return WindowName(dpy, CheckWindowNamedBy(dpy, DefaultRootWindow(dpy)));
}

// Returns once the window manager (if one runs) has handled what reached
// the server before: it takes its events in turn, and this asks it a
// question and waits for the answer: the frame it would give a new window.
// Fluxbox lists that question among what it supports but answers it only
// for the windows it manages: there the question is its managing a small
// window mapped off the screen that asks never to take the keys.
inline bool SettleWindowManager(Display* dpy) {
  if (!WindowManagerRuns(dpy)) return true;
  Window root = DefaultRootWindow(dpy);
  bool tellsFrames = WindowManagerName(dpy) != "Fluxbox";
  Window probe = XCreateSimpleWindow(dpy, root, -100, -100, 1, 1, 0, 0, 0);
  if (tellsFrames) {
    SendClientMessage(dpy, root, SubstructureRedirectMask | SubstructureNotifyMask, probe,
                      "_NET_REQUEST_FRAME_EXTENTS", 0);
  } else {
    XWMHints hints = {};
    hints.flags = InputHint;
    hints.input = False;
    XSetWMHints(dpy, probe, &hints);
    XSizeHints place = {};
    place.flags = USPosition;
    place.x = place.y = -100;
    XSetWMNormalHints(dpy, probe, &place);
    long never = 0;
    XChangeProperty(dpy, probe, XInternAtom(dpy, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&never), 1);
    XMapWindow(dpy, probe);
    XSync(dpy, False);
  }
  const char* answer = tellsFrames ? "_NET_FRAME_EXTENTS" : "WM_STATE";
  bool answered = PollFor([&] { return HasProperty(dpy, probe, answer); }, kXvfbDeadlineMs);
  XDestroyWindow(dpy, probe);
  XSync(dpy, False);
  return answered;
}

// A program as a child process in a folder, on the given display (SDL on
// X11, no sound), its output in a log file, and extra environment entries
// ("NAME=value", in place of any of that name; "NAME" alone drops it);
// killed if the test ends before it does.
class ChildProcess {
 public:
  bool Start(const std::vector<std::string>& argv, const std::string& dir,
             const std::string& display, const std::string& log,
             const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; e++)
      if (strncmp(*e, "DISPLAY=", 8) && strncmp(*e, "SDL_VIDEODRIVER=", 16) &&
          strncmp(*e, "SDL_AUDIODRIVER=", 16))
        env.push_back(*e);
    env.push_back("DISPLAY=" + display);
    env.push_back("SDL_VIDEODRIVER=x11");
    env.push_back("SDL_AUDIODRIVER=dummy");
    for (const std::string& extra : extraEnv) {
      std::string name = extra.substr(0, extra.find('=')) + "=";
      std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
      if (extra.find('=') != std::string::npos) env.push_back(extra);
    }
    std::vector<char*> envp, args;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = argv;
    for (std::string& s : words) args.push_back(s.data());
    args.push_back(nullptr);
    fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      // Only calls that are safe between fork and exec.
      int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      if (chdir(dir.c_str()) == 0) execve(args[0], args.data(), envp.data());
      _exit(127);
    }
    return pid_ > 0;
  }

  // The exit status, or -1 when it did not end within ms or died by a signal.
  int Wait(int ms) {
    for (int waited = 0; pid_ > 0 && waited <= ms; waited += 20) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(20000);
    }
    return -1;
  }

  void Signal(int sig) {
    if (pid_ > 0) kill(pid_, sig);
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  ~ChildProcess() { Stop(); }

 private:
  pid_t pid_ = -1;
};

// The window that has the keys; None or PointerRoot when no window has.
inline Window FocusedWindow(Display* dpy) {
  Window focus = 0;
  int revert;
  XGetInputFocus(dpy, &focus, &revert);
  return focus;
}

// Whether the window (or the frame around it) has the keys.
inline bool HasInputFocus(Display* dpy, Window xid) {
  Window focus = FocusedWindow(dpy);
  return focus > PointerRoot && (focus == xid || TopLevelOf(dpy, xid) == focus);
}

// Whether a window manager shows the window minimised.
inline bool Iconic(Display* dpy, Window xid) {
  Atom state = XInternAtom(dpy, "WM_STATE", False), type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  bool iconic = false;
  if (XGetWindowProperty(dpy, xid, state, 0, 2, False, state, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 32 && count >= 1)
    iconic = reinterpret_cast<long*>(data)[0] == IconicState;
  if (data) XFree(data);
  return iconic;
}

// The desktops the window tests run on: a bare X server (no window manager)
// and window managers as players' desktops have them.
struct TestDesktop {
  const char* name;     // names the test's instance
  const char* manager;  // the window manager's program; empty for bare X
};
const TestDesktop kBareX = {"BareX", ""};
const TestDesktop kOpenbox = {"Openbox", "openbox"};
const TestDesktop kFluxbox = {"Fluxbox", "fluxbox"};
const TestDesktop kIcewm = {"Icewm", "icewm"};
const TestDesktop kMutter = {"Mutter", "mutter"};

inline std::string DesktopName(const ::testing::TestParamInfo<TestDesktop>& info) {
  return info.param.name;
}
inline void PrintTo(const TestDesktop& desktop, std::ostream* out) { *out << desktop.name; }

// The window manager's program of the desktop; false, and why the test is
// skipped, where it is not installed (tools/setup installs openbox and
// fluxbox).
inline bool FindDesktop(const TestDesktop& desktop, std::string* program, std::string* why) {
  *program = "";
  if (!*desktop.manager) return true;
  *program = FindProgram(desktop.manager);
  if (!program->empty()) return true;
  *why = std::string(desktop.manager) + " not installed; the test under it skipped";
  return false;
}

// A window manager (openbox, fluxbox) on a server of the test's own, as a
// player's desktop has one: it frames, places, stacks and focuses the
// windows. It keeps what it writes in a home of its own, gone after the
// test. Start returns once it manages the screen.
class WindowManager {
 public:
  bool Start(const std::string& program, const std::string& display, Display* dpy,
             std::string* why) {
    char home[] = "/tmp/vantor-wm-XXXXXX";
    if (!mkdtemp(home)) return *why = "no home for " + program, false;
    home_ = home;
    std::vector<std::string> argv = {program};
    std::vector<std::string> env = {"HOME=" + home_};
    // Openbox would talk to a session manager.
    if (program.find("openbox") != std::string::npos) argv.push_back("--sm-disable");
    // Mutter manages an X server given it as a window manager of its own,
    // its settings in memory.
    if (program.find("mutter") != std::string::npos) {
      argv.insert(argv.end(), {"--x11", "--sm-disable"});
      env.push_back("GSETTINGS_BACKEND=memory");
    }
    if (!process_.Start(argv, "/", display, "/dev/null", env))
      return *why = "cannot start " + program, false;
    if (PollFor([&] { return WindowManagerRuns(dpy); }, kXvfbDeadlineMs)) return true;
    return *why = program + " never managed the screen", false;
  }

  ~WindowManager() {
    process_.Stop();
    if (!home_.empty()) Finish(Spawn("rm -rf '" + home_ + "'"));
  }

 private:
  ChildProcess process_;
  std::string home_;
};
