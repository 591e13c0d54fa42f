// The SDL backend on a real X server (Xvfb): the window shows what was
// presented, pixel for pixel, and the window system sees our caption, size,
// position and pointer warps. Skips itself where Xvfb is not installed.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl.h"

// Last: the X headers define macros (None, Bool, Status) that would clash
// with names in the headers above.
#ifdef VANTOR_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#endif

extern char** environ;

namespace {

#ifdef VANTOR_HAVE_X11

std::string FindProgram(const char* name) {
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

// Sets environment variables for the test's span and puts them back after.
class EnvOverride {
 public:
  explicit EnvOverride(std::vector<std::pair<std::string, std::string>> vars) {
    for (auto& [name, value] : vars) {
      const char* old = getenv(name.c_str());
      saved_.push_back({name, old ? old : "", old != nullptr});
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~EnvOverride() {
    for (const Saved& s : saved_) {
      if (s.had)
        setenv(s.name.c_str(), s.value.c_str(), 1);
      else
        unsetenv(s.name.c_str());
    }
  }

 private:
  struct Saved {
    std::string name, value;
    bool had;
  };
  std::vector<Saved> saved_;
};

// An Xvfb of its own: the server picks a free display number and tells it
// through a pipe once it accepts connections.
class XvfbServer {
 public:
  bool Start(const std::string& program, std::string* why) {
    int fds[2];
    if (pipe(fds) != 0) return *why = "pipe failed", false;
    std::string fd = std::to_string(fds[1]);
    const char* argv[] = {program.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
                          "1024x768x24",   "-nolisten",  "tcp",      nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int rc =
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      pid_ = -1;
      return *why = "cannot start " + program, false;
    }
    std::string number;
    for (int waited = 0; waited < 15000;) {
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

  std::string display;

 private:
  pid_t pid_ = -1;
};

// Take the engine's events while waiting for the window system; they are
// kept for the test to look at.
std::vector<EngineEvent> g_seen;

bool PumpUntil(const std::function<bool()>& done, int ms) {
  for (int waited = 0;; waited += 10) {
    EngineEvent e;
    while (g_platform->peekEvent(&e, true)) g_seen.push_back(e);
    if (done()) return true;
    if (waited >= ms) return false;
    SDL_Delay(10);
  }
}

bool Seen(EventKind kind, int key = -1) {
  for (const EngineEvent& e : g_seen)
    if (e.kind == kind && (key < 0 || e.key == key)) return true;
  return false;
}

// A shell command in the background (xdotool driving the server).
pid_t Spawn(const std::string& command) {
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return -1;
  return pid;
}

int Finish(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Top-down blue-green-red pixels that say where they are, and the same
// picture as a bottom-up frame with padded rows.
struct Pattern {
  int w, h, stride;
  std::vector<uint8_t> topDown, bottomUp;
  PlatformFrame frame;
};

Pattern MakePattern(int w, int h, int seed) {
  Pattern p{w, h, (w * 3 + 3) & ~3, {}, {}, {}};
  p.topDown.resize(static_cast<size_t>(w) * h * 3);
  p.bottomUp.assign(static_cast<size_t>(p.stride) * h, 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t bgr[3] = {static_cast<uint8_t>(x * 3 + seed), static_cast<uint8_t>(y * 5),
                        static_cast<uint8_t>((x ^ y) * 7)};
      for (int c = 0; c < 3; c++) {
        p.topDown[(static_cast<size_t>(y) * w + x) * 3 + c] = bgr[c];
        p.bottomUp[static_cast<size_t>(h - 1 - y) * p.stride + x * 3 + c] = bgr[c];
      }
    }
  p.frame = {p.bottomUp.data(), w, h, 3, p.stride, nullptr};
  return p;
}

int Shift(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) mask >>= 1, s++;
  return s;
}

// The screen's pixels at (x, y), w x h, as top-down blue-green-red.
std::vector<uint8_t> Screenshot(Display* dpy, int x, int y, int w, int h) {
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(w),
                          static_cast<unsigned>(h), AllPlanes, ZPixmap);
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

std::string FirstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want,
                            int w) {
  if (got.size() != want.size()) return "sizes differ: " + std::to_string(got.size());
  for (size_t i = 0; i < got.size(); i++)
    if (got[i] != want[i]) {
      size_t px = i / 3;
      return "first difference at x " + std::to_string(px % w) + " y " + std::to_string(px / w) +
             ": " + std::to_string(got[i]) + " for " + std::to_string(want[i]);
    }
  return "";
}

std::string WindowName(Display* dpy, Window xid) {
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

class SdlXvfb : public ::testing::Test {
 protected:
  // Xvfb, our connection to it, the backend on it and a window of w x h at
  // (100, 60), shown and mapped.
  void StartWindow(const char* caption, int w, int h) {
    std::string program = FindProgram("Xvfb");
    if (program.empty()) GTEST_SKIP() << "Xvfb not installed; window screenshot test skipped";
    std::string why;
    ASSERT_TRUE(server_.Start(program, &why)) << why;
    env_ = std::make_unique<EnvOverride>(std::vector<std::pair<std::string, std::string>>{
        {"DISPLAY", server_.display}, {"SDL_VIDEODRIVER", "x11"}});
    dpy_ = XOpenDisplay(server_.display.c_str());
    ASSERT_NE(nullptr, dpy_) << server_.display;
    g_seen.clear();
    ASSERT_TRUE(PlatformStart(PlatformSdlBackend())) << SDL_GetError();
    ASSERT_TRUE(g_platform->createWindow(caption, w, h));
    g_platform->moveWindow(100, 60);
    g_platform->showWindow(true);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(SdlMainWindow(), &info)) << SDL_GetError();
    ASSERT_EQ(SDL_SYSWM_X11, info.subsystem);
    xid_ = info.info.x11.window;
    XWindowAttributes attr;
    ASSERT_TRUE(PumpUntil(
        [&] { return XGetWindowAttributes(dpy_, xid_, &attr) && attr.map_state == IsViewable; },
        5000))
        << "the window was never mapped";
  }

  // Every connection to the server ends before the server does (Xlib ends
  // a process whose server goes away).
  void TearDown() override {
    PlatformStop();
    if (dpy_) XCloseDisplay(dpy_);
  }

  XvfbServer server_;
  std::unique_ptr<EnvOverride> env_;
  Display* dpy_ = nullptr;
  Window xid_ = 0;
};

TEST_F(SdlXvfb, WindowShowsThePresentedFrame) {
  const char* caption = "Vantor テスト";
  const int w = 160, h = 120;
  StartWindow(caption, w, h);
  if (IsSkipped() || HasFatalFailure()) return;
  Window xid = xid_;
  Pattern pattern = MakePattern(w, h, 0);
  g_platform->present(pattern.frame, {0, 0, w, h}, 0, 0);
  XWindowAttributes attr;
  XGetWindowAttributes(dpy_, xid, &attr);
  // Where the window system put the client area is where the backend says:
  // below the menu strip at the window's top.
  int ox = -1, oy = -1;
  ASSERT_TRUE(PumpUntil(
      [&] {
        g_platform->clientOrigin(&ox, &oy);
        int rx, ry;
        Window child;
        XTranslateCoordinates(dpy_, xid, DefaultRootWindow(dpy_), 0, 0, &rx, &ry, &child);
        return rx == ox && ry + kSdlStripHeight == oy && ox == 100 && oy == 60 + kSdlStripHeight;
      },
      3000))
      << "client origin " << ox << "," << oy;

  std::vector<uint8_t> shot;
  bool same =
      PumpUntil([&] { return (shot = Screenshot(dpy_, ox, oy, w, h)) == pattern.topDown; }, 3000);
  EXPECT_TRUE(same) << FirstDifference(shot, pattern.topDown, w);

  // The caption and the client size, as the backend and the X server see them.
  EXPECT_STREQ(caption, SDL_GetWindowTitle(SdlMainWindow()));
  EXPECT_EQ(caption, WindowName(dpy_, xid));
  int cw, ch;
  g_platform->getClientSize(&cw, &ch);
  EXPECT_EQ(w, cw);
  EXPECT_EQ(h, ch);
  EXPECT_EQ(w, attr.width);
  EXPECT_EQ(h + kSdlStripHeight, attr.height);
  g_platform->setCaption("二番目");
  EXPECT_TRUE(PumpUntil([&] { return WindowName(dpy_, xid) == "二番目"; }, 2000));

  // A new client size: the window follows and shows what is presented next
  // (the renderer's surface is remade for the new size).
  const int w2 = 100, h2 = 80;
  g_platform->setClientSize(w2, h2);
  EXPECT_TRUE(PumpUntil(
      [&] {
        return XGetWindowAttributes(dpy_, xid, &attr) && attr.width == w2 &&
               attr.height == h2 + kSdlStripHeight;
      },
      3000))
      << attr.width << "x" << attr.height;
  Pattern second = MakePattern(w2, h2, 77);
  g_platform->present(second.frame, {0, 0, w2, h2}, 0, 0);
  same =
      PumpUntil([&] { return (shot = Screenshot(dpy_, ox, oy, w2, h2)) == second.topDown; }, 3000);
  EXPECT_TRUE(same) << FirstDifference(shot, second.topDown, w2);

  // Mapping exposed the window: the engine heard it must paint.
  EXPECT_TRUE(Seen(EventKind::Paint));
}

TEST_F(SdlXvfb, PointerKeysAndButtons) {
  const int w = 100, h = 80;
  StartWindow("input", w, h);
  if (IsSkipped() || HasFatalFailure()) return;
  int ox, oy;
  g_platform->clientOrigin(&ox, &oy);

  // Pointer positions are client coordinates, also outside the client area.
  g_platform->setPointerPosition(10, 20);
  int px = 0, py = 0;
  EXPECT_TRUE(PumpUntil(
      [&] {
        g_platform->pointerPosition(&px, &py);
        return px == 10 && py == 20;
      },
      2000))
      << px << "," << py;
  SDL_WarpMouseGlobal(5, 7);
  EXPECT_TRUE(PumpUntil(
      [&] {
        g_platform->pointerPosition(&px, &py);
        return px == 5 - ox && py == 7 - oy;
      },
      2000))
      << px << "," << py;
  int rx, ry, wx, wy;
  unsigned mask;
  Window root, child;
  XQueryPointer(dpy_, DefaultRootWindow(dpy_), &root, &child, &rx, &ry, &wx, &wy, &mask);
  EXPECT_EQ(5, rx);
  EXPECT_EQ(7, ry);

  if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool not installed; input part skipped";
  // Real key and button presses through the X server, held while we look.
  g_platform->setPointerPosition(30, 40);
  std::string id = std::to_string(xid_);
  ASSERT_EQ(0, Finish(Spawn("xdotool windowfocus " + id +
                            " && xdotool keydown a keydown KP_Enter "
                            "keydown Control_R mousedown 3")));
  EXPECT_TRUE(PumpUntil(
      [&] {
        return g_platform->isKeyDown(KeyLetterA) && g_platform->isKeyDown(KeyReturn) &&
               g_platform->isKeyDown(KeyControl) && g_platform->mouseButtons() == ButtonRight;
      },
      2000));
  EXPECT_FALSE(g_platform->isKeyDown(KeyLetterA + 1));
  EXPECT_TRUE(Seen(EventKind::KeyDown, KeyLetterA));
  EXPECT_TRUE(Seen(EventKind::KeyDown, KeyReturn));
  EXPECT_TRUE(Seen(EventKind::KeyDown, KeyControl));
  bool pressed = false;
  for (const EngineEvent& e : g_seen)
    pressed |=
        e.kind == EventKind::ButtonDown && e.buttons == ButtonRight && e.x == 30 && e.y == 40;
  EXPECT_TRUE(pressed);
  ASSERT_EQ(0, Finish(Spawn("xdotool keyup a keyup KP_Enter keyup Control_R mouseup 3")));
  EXPECT_TRUE(PumpUntil(
      [&] {
        return !g_platform->isKeyDown(KeyLetterA) && !g_platform->isKeyDown(KeyReturn) &&
               !g_platform->isKeyDown(KeyControl) && g_platform->mouseButtons() == 0;
      },
      2000));
  EXPECT_TRUE(Seen(EventKind::KeyUp, KeyLetterA));
  EXPECT_TRUE(Seen(EventKind::ButtonUp));
}

// A top-level window whose UTF-8 name is this; 0 if none is mapped.
Window FindMappedWindow(Display* dpy, const std::string& name) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; i++) {
    XWindowAttributes attr;
    if (XGetWindowAttributes(dpy, children[i], &attr) && attr.map_state == IsViewable &&
        WindowName(dpy, children[i]) == name)
      found = children[i];
  }
  if (children) XFree(children);
  return found;
}

// Answer the box of this caption from the keyboard: wait for it (SDL shows
// it from a child process), send it the key until it is gone. Should it
// never take the key, end its connection so that nothing hangs. Runs in a
// process of its own: SDL forks for the box, and a thread of ours inside
// Xlib at that moment could leave the box's process a held lock.
int RunBoxAnswerer(const std::string& display, const char* caption, KeySym key) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return 1;
  Window box = 0;
  for (int i = 0; i < 500 && !box; i++) {
    box = FindMappedWindow(dpy, caption);
    if (!box) usleep(20000);
  }
  if (!box) return 2;
  XKeyEvent k = {};
  k.display = dpy;
  k.window = box;
  k.root = DefaultRootWindow(dpy);
  k.same_screen = True;
  k.keycode = XKeysymToKeycode(dpy, key);
  for (int i = 0; i < 50; i++) {
    k.type = KeyPress;
    XSendEvent(dpy, box, True, KeyPressMask, reinterpret_cast<XEvent*>(&k));
    k.type = KeyRelease;
    XSendEvent(dpy, box, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&k));
    XSync(dpy, False);
    usleep(100000);
    if (FindMappedWindow(dpy, caption) != box) return 0;
  }
  XKillClient(dpy, box);
  XSync(dpy, False);
  return 3;
}

int AnswerBox(const std::string& display, const char* caption, int flags, KeySym key) {
  fflush(nullptr);
  pid_t helper = fork();
  if (helper == 0) _exit(RunBoxAnswerer(display, caption, key));
  int answer = g_platform->messageBox(caption, "本文", flags);
  EXPECT_EQ(0, Finish(helper)) << caption;
  return answer;
}

TEST_F(SdlXvfb, MessageBoxesAnswerWithTheirButtons) {
  StartWindow("owner", 100, 80);
  if (IsSkipped() || HasFatalFailure()) return;
  // SDL draws its boxes with the X server's core fonts; without them it
  // cannot show one (the backend then writes the text to stderr).
  int fonts = 0;
  char** names = XListFonts(dpy_, "-*-*-medium-r-normal--*-120-*-*-*-*-*-*", 1, &fonts);
  if (names) XFreeFontNames(names);
  if (fonts == 0)
    GTEST_SKIP() << "the X server has no core fonts for SDL's message boxes (xfonts-base)";
  const std::string& d = server_.display;
  EXPECT_EQ(AnswerNo,
            AnswerBox(d, "箱 1", BoxYesNo | BoxIconQuestion | BoxDefaultButton2, XK_Return));
  EXPECT_EQ(AnswerYes, AnswerBox(d, "箱 2", BoxYesNo, XK_Return));
  EXPECT_EQ(AnswerNo, AnswerBox(d, "箱 3", BoxYesNo, XK_Escape));
  EXPECT_EQ(AnswerCancel, AnswerBox(d, "箱 4", BoxYesNoCancel | BoxIconWarning, XK_Escape));
  EXPECT_EQ(AnswerOk, AnswerBox(d, "箱 5", BoxOkCancel | BoxIconInfo, XK_Return));
  EXPECT_EQ(AnswerOk, AnswerBox(d, "箱 6", BoxOk | BoxIconError, XK_Escape));
}

#else

TEST(SdlXvfb, WindowShowsThePresentedFrame) {
  GTEST_SKIP() << "built without libX11; window screenshot test skipped";
}

#endif

}  // namespace
