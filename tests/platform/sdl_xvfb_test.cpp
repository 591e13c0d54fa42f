// The SDL backend on a real X server (Xvfb): the window shows what was
// presented, pixel for pixel, and the window system sees our caption, size,
// position and pointer warps. Skips itself where Xvfb is not installed.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"

// Last: the X headers define macros (None, Bool, Status) that would clash
// with names in the headers above.
#ifdef VANTOR_HAVE_X11
#include <SDL_syswm.h>
#include <X11/keysym.h>

#include "tests/platform/xvfb_support.h"
#endif

namespace {

#ifdef VANTOR_HAVE_X11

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

class SdlXvfb : public ::testing::Test {
 protected:
  // Xvfb, our connection to it, a window manager on it when asked for, the
  // backend on it and a window of w x h with its frame's corner at
  // (100, 60), shown and mapped.
  void StartWindow(const char* caption, int w, int h, bool managed = false) {
    std::string program = FindProgram("Xvfb");
    if (program.empty()) GTEST_SKIP() << "Xvfb not installed; window screenshot test skipped";
    std::string manager = managed ? FindProgram("openbox") : "";
    if (managed && manager.empty())
      GTEST_SKIP() << "openbox not installed (tools/setup installs it); the test under a window "
                      "manager skipped";
    std::string why;
    ASSERT_TRUE(server_.Start(program, &why)) << why;
    env_ = std::make_unique<EnvOverride>(std::vector<std::pair<std::string, std::string>>{
        {"DISPLAY", server_.display}, {"SDL_VIDEODRIVER", "x11"}});
    dpy_ = XOpenDisplay(server_.display.c_str());
    ASSERT_NE(nullptr, dpy_) << server_.display;
    if (managed) {
      ASSERT_TRUE(manager_.Start(manager, server_.display, dpy_, &why)) << why;
    }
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
        kXvfbDeadlineMs))
        << "the window was never mapped";
  }

  // Every connection to the server ends before the server does (Xlib ends
  // a process whose server goes away).
  void TearDown() override {
    PlatformStop();
    if (dpy_) XCloseDisplay(dpy_);
  }

  XvfbServer server_;
  WindowManager manager_;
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
      kXvfbDeadlineMs))
      << "client origin " << ox << "," << oy;

  std::vector<uint8_t> shot;
  bool same = PumpUntil([&] { return (shot = Screenshot(dpy_, ox, oy, w, h)) == pattern.topDown; },
                        kXvfbDeadlineMs);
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
  EXPECT_TRUE(PumpUntil([&] { return WindowName(dpy_, xid) == "二番目"; }, kXvfbDeadlineMs));

  // A new client size: the window follows and shows what is presented next
  // (the renderer's surface is remade for the new size).
  const int w2 = 100, h2 = 80;
  g_platform->setClientSize(w2, h2);
  EXPECT_TRUE(PumpUntil(
      [&] {
        return XGetWindowAttributes(dpy_, xid, &attr) && attr.width == w2 &&
               attr.height == h2 + kSdlStripHeight;
      },
      kXvfbDeadlineMs))
      << attr.width << "x" << attr.height;
  Pattern second = MakePattern(w2, h2, 77);
  g_platform->present(second.frame, {0, 0, w2, h2}, 0, 0);
  same = PumpUntil([&] { return (shot = Screenshot(dpy_, ox, oy, w2, h2)) == second.topDown; },
                   kXvfbDeadlineMs);
  EXPECT_TRUE(same) << FirstDifference(shot, second.topDown, w2);

  // Mapping exposed the window: the engine heard it must paint.
  EXPECT_TRUE(Seen(EventKind::Paint));
}

// An X error on the backend's connection (here the keys given to a window
// that is not mapped, as a window manager's timing may make it) is told in
// the trace, and the program goes on; the same request for the shown window
// tells nothing.
TEST_F(SdlXvfb, AnXErrorIsToldAndTheProgramGoesOn) {
  StartWindow("errors", 100, 80);
  if (IsSkipped() || HasFatalFailure()) return;
  TempDir dir;
  ASSERT_TRUE(TranscriptOpen(dir.file("t.txt").c_str()));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(SdlMainWindow(), &info)) << SDL_GetError();
  Display* sdl = info.info.x11.display;
  Window unmapped = XCreateSimpleWindow(sdl, DefaultRootWindow(sdl), 0, 0, 10, 10, 0, 0, 0);
  XSetInputFocus(sdl, unmapped, RevertToNone, CurrentTime);
  XSync(sdl, False);
  XSetInputFocus(sdl, xid_, RevertToNone, CurrentTime);
  XSync(sdl, False);
  XDestroyWindow(sdl, unmapped);
  XSync(sdl, False);
  TranscriptClose();
  char want[160];
  snprintf(want, sizeof want,
           "trace X error: BadMatch (invalid parameter attributes), request X_SetInputFocus "
           "(42.0), resource 0x%lx\n",
           unmapped);
  EXPECT_EQ(want, ReadFileText(dir.file("t.txt")));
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
      kXvfbDeadlineMs))
      << px << "," << py;
  SDL_WarpMouseGlobal(5, 7);
  EXPECT_TRUE(PumpUntil(
      [&] {
        g_platform->pointerPosition(&px, &py);
        return px == 5 - ox && py == 7 - oy;
      },
      kXvfbDeadlineMs))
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
      kXvfbDeadlineMs));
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
      kXvfbDeadlineMs));
  EXPECT_TRUE(Seen(EventKind::KeyUp, KeyLetterA));
  EXPECT_TRUE(Seen(EventKind::ButtonUp));
}

TEST_F(SdlXvfb, TextBoxTakesTypedText) {
  const int w = 200, h = 100;
  StartWindow("text box", w, h);
  if (IsSkipped() || HasFatalFailure()) return;
  if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool not installed";
  Pattern pattern = MakePattern(w, h, 3);
  g_platform->present(pattern.frame, {0, 0, w, h}, 0, 0);
  const char gothic[] = "\x82\x6c\x82\x72\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳゴシック
  PlatformTextBox spec = {20, 30, 160, 24, 0x000000, 0xFFFFFF, gothic, 24, 24, u"名前"};
  int box = g_platform->textBoxOpen(spec);
  ASSERT_NE(box, 0);
  // The box lies over the presented frame, in its own background.
  int ox, oy;
  g_platform->clientOrigin(&ox, &oy);
  std::vector<uint8_t> shot;
  EXPECT_TRUE(PumpUntil(
      [&] {
        shot = Screenshot(dpy_, ox + 20, oy + 30, 160, 24);
        return !shot.empty() && shot[3 * 159] == 0xFF && shot[3 * 159 + 1] == 0xFF;
      },
      kXvfbDeadlineMs));
  // Typing replaces the selected default; the editing keys work.
  std::string id = std::to_string(xid_);
  ASSERT_EQ(0, Finish(Spawn("xdotool windowfocus --sync " + id +
                            " && xdotool type --delay 30 Taro && xdotool key --delay 30 "
                            "BackSpace Left Home && xdotool type --delay 30 K")));
  char16_t text[64] = {};
  EXPECT_TRUE(PumpUntil(
      [&] {
        g_platform->textBoxText(box, text, 64);
        return std::u16string(text) == u"KTar";
      },
      kXvfbDeadlineMs))
      << std::string(text, text + std::char_traits<char16_t>::length(text));
  // The engine never saw the text.
  EXPECT_FALSE(Seen(EventKind::TextInput));
  g_platform->textBoxClose(box);
  EXPECT_EQ(g_platform->textBoxText(box, text, 64), 0);
  // Closed, the presented frame shows again.
  EXPECT_TRUE(PumpUntil(
      [&] {
        std::vector<uint8_t> all = Screenshot(dpy_, ox, oy, w, h);
        return all == pattern.topDown;
      },
      kXvfbDeadlineMs));
}

// The tests that run on a bare X server and under a window manager
// (openbox).
class SdlXvfbDesktops : public SdlXvfb, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Desktops, SdlXvfbDesktops, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Openbox" : "BareX";
                         });

// Full screen covers the screen (without a window manager the window takes
// it itself), and going back puts the window where it was, at its size, as
// the backend returns: the engine centres it by its frame at once, so the
// frame must be known then too.
TEST_P(SdlXvfbDesktops, FullScreenCoversTheScreenAndComesBackToItsPlace) {
  const int w = 100, h = 80;
  StartWindow("full", w, h, GetParam());
  if (IsSkipped() || HasFatalFailure()) return;
  const int screenW = DisplayWidth(dpy_, 0), screenH = DisplayHeight(dpy_, 0);
  auto framedAt = [&](int x, int y) {
    return PumpUntil(
        [&] {
          ScreenRect r = FrameOnScreen(dpy_, xid_);
          return r.x == x && r.y == y;
        },
        kXvfbDeadlineMs);
  };
  auto clientIs = [&](const ScreenRect& want) {
    return PumpUntil(
        [&] {
          ScreenRect r = WindowOnScreen(dpy_, xid_);
          return r.x == want.x && r.y == want.y && r.w == want.w && r.h == want.h;
        },
        kXvfbDeadlineMs);
  };
  ASSERT_TRUE(framedAt(100, 60));
  ScreenRect client = WindowOnScreen(dpy_, xid_);
  ASSERT_EQ(w, client.w);
  ASSERT_EQ(h + kSdlStripHeight, client.h);
  ScreenRect frame = FrameOnScreen(dpy_, xid_);
  for (int centre = 0; centre < 2; centre++) {
    SCOPED_TRACE(centre ? "centred after" : "back in place");
    ASSERT_TRUE(g_platform->setFullScreen(true, w, h));
    EXPECT_TRUE(clientIs({0, 0, screenW, screenH}));
    ASSERT_TRUE(g_platform->setFullScreen(false, w, h));
    if (!centre) {
      PlatformRect r;
      g_platform->getWindowRect(&r);
      EXPECT_EQ(frame.x, r.x);
      EXPECT_EQ(frame.y, r.y);
      EXPECT_EQ(frame.w, r.w);
      EXPECT_EQ(frame.h, r.h);
      EXPECT_TRUE(clientIs(client));
    } else {
      // What the engine does as it leaves full screen.
      CenterWindowOnScreen();
      EXPECT_TRUE(framedAt((screenW - frame.w) / 2, (screenH - frame.h) / 2));
      EXPECT_EQ(client.w, WindowOnScreen(dpy_, xid_).w);
      EXPECT_EQ(client.h, WindowOnScreen(dpy_, xid_).h);
    }
  }
}

// The game reads the pointer several times a pass, every pass: while it
// rests over the window, its place comes from the window's motion events,
// and reading it sends the X server no request.
TEST_F(SdlXvfb, ReadingThePointerOverTheWindowAsksTheServerNothing) {
  StartWindow("pointer", 100, 80);
  if (IsSkipped() || HasFatalFailure()) return;
  g_platform->setPointerPosition(30, 40);
  ASSERT_TRUE(PumpUntil([] { return SDL_GetMouseFocus() == SdlMainWindow(); }, kXvfbDeadlineMs));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(SdlMainWindow(), &info));
  Display* sdlConnection = info.info.x11.display;
  unsigned long before = XNextRequest(sdlConnection);
  for (int i = 0; i < 100; i++) {
    int x = 0, y = 0;
    g_platform->pointerPosition(&x, &y);
    ASSERT_EQ(30, x);
    ASSERT_EQ(40, y);
  }
  EXPECT_EQ(before, XNextRequest(sdlConnection));
}

// Answer the box of this caption from the keyboard: wait for it, send it
// the key until it is gone (the box takes the keyboard as it shows). Should
// it never take the key, end its connection so that nothing hangs. Runs in
// a process of its own while the box's loop holds the test's thread.
int RunBoxAnswerer(const std::string& display, const char* caption, KeySym key) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return 1;
  Window box = 0;
  if (!PollFor([&] { return (box = FindMappedWindow(dpy, caption)) != 0; }, kXvfbDeadlineMs))
    return 2;
  XKeyEvent k = {};
  k.display = dpy;
  k.window = box;
  k.root = DefaultRootWindow(dpy);
  k.same_screen = True;
  k.keycode = XKeysymToKeycode(dpy, key);
  for (int waited = 0; waited < kXvfbDeadlineMs; waited += 100) {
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
