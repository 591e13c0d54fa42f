// A Wayland compositor (weston) of a test's own, nested in a window on the
// test's X server, for the programs run on SDL's Wayland driver: their
// windows show in its window, with the decorations a Wayland desktop has
// its windows draw themselves. And KDE's (kwin_wayland), for X programs on
// its X server. Header only; include it last, as
// xvfb_support.h, which it brings.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tests/platform/xvfb_support.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"

class NestedWeston {
 public:
  // Starts weston in a window on the X server and returns once that window
  // shows; false with why where it cannot (the caller skips).
  bool Start(Display* dpy, const std::string& display, std::string* why) {
    std::string weston = FindProgram("weston");
    if (weston.empty())
      return *why = "weston not installed (tools/setup installs it); the Wayland test skipped",
             false;
    // Wayland's runtime folder must be its user's alone: mkdtemp makes it so.
    std::string log = runtime_.file("weston.log");
    if (!process_.Start({weston, "--backend=x11-backend.so", "--use-pixman", "--width=1024",
                         "--height=700", "--socket=" + std::string(kSocket), "--idle-time=0"},
                        "/", display, log, {"XDG_RUNTIME_DIR=" + runtime_.path()}))
      return *why = "cannot start weston", false;
    if (!PollFor([&] { return FindMappedWindow(dpy, kWindowName) != 0; }, kXvfbDeadlineMs))
      return *why = "weston did not start: " + ReadFileText(log), false;
    return true;
  }

  // The environment of a program that shows its windows in this weston.
  // The leak checker is off there: the Wayland client libraries, the
  // decorations' plugin and the GL driver keep allocations to the end whose
  // stacks it cannot follow (none keeps frame pointers, and the driver is
  // unloaded before the report); the same runs on X keep it on.
  std::vector<std::string> Env() const {
    const char* asan = getenv("ASAN_OPTIONS");
    return {"XDG_RUNTIME_DIR=" + runtime_.path(), "WAYLAND_DISPLAY=" + std::string(kSocket),
            "SDL_VIDEODRIVER=wayland",
            "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0"};
  }

 private:
  static constexpr const char* kSocket = "vantor-test";
  static constexpr const char* kWindowName = "Weston Compositor - screen0";
  TempDir runtime_;
  ChildProcess process_;
};

// KDE's compositor (kwin_wayland) of a test's own, nested in a window over
// the whole of the test's X server, with the X server it runs for X
// programs (XWayland), as KDE's Wayland desktop runs them.
class NestedKWin {
 public:
  // Starts it and returns once its X server takes programs; false with why
  // where it cannot (the caller skips).
  bool Start(const std::string& display, int w, int h, std::string* why) {
    std::string kwin = FindProgram("kwin_wayland");
    if (kwin.empty()) return *why = "kwin_wayland not installed; the KDE test skipped", false;
    // Its screen locker would cover the screen after a while of no input.
    std::string out;
    if (RunIn(runtime_.path(),
              "mkdir -p home/.config && printf '[Daemon]\\nAutolock=false\\nLockOnResume=false\\n'"
              " > home/.config/kscreenlockerrc",
              &out) != 0)
      return *why = "no home for kwin_wayland: " + out, false;
    // The program it starts once its X server runs tells that server's
    // name.
    std::string tell = runtime_.file("tell-display");
    std::string script = "#!/bin/sh\necho \"$DISPLAY\" > '" + runtime_.file("display.new") +
                         "' && mv '" + runtime_.file("display.new") + "' '" +
                         runtime_.file("display") + "'\n";
    if (!WriteWholeFile(tell.c_str(), script.data(), script.size()) ||
        chmod(tell.c_str(), 0755) != 0)
      return *why = "cannot write " + tell, false;
    if (!Run(kwin, display, w, h, tell)) {
      // Installed with a file capability, which a container may refuse to
      // grant: a copy without it runs.
      std::string copy = runtime_.file("kwin_wayland");
      if (RunIn("/", "cp " + ShellQuote(kwin) + " " + ShellQuote(copy), &out) != 0 ||
          !Run(copy, display, w, h, tell))
        return *why =
                   "kwin_wayland does not start here: " + ReadFileText(runtime_.file("kwin.log")),
               false;
    }
    if (!PollFor([&] { return !ReadFileText(runtime_.file("display")).empty(); }, kXvfbDeadlineMs))
      return *why = "kwin_wayland's X server did not start: " +
                    ReadFileText(runtime_.file("kwin.log")),
             false;
    xDisplay = ReadFileText(runtime_.file("display"));
    xDisplay.erase(xDisplay.find_last_not_of("\n") + 1);
    return true;
  }

  // The environment of a program on its X server beside its Wayland one.
  std::vector<std::string> Env() const {
    return {"XDG_RUNTIME_DIR=" + runtime_.path(), "WAYLAND_DISPLAY=" + std::string(kSocket),
            "XAUTHORITY"};
  }

  std::string xDisplay;  // its X server's name, for X programs

 private:
  // Whether it still runs a moment after its start.
  bool Run(const std::string& program, const std::string& display, int w, int h,
           const std::string& tell) {
    process_.Stop();
    if (!process_.Start({program, "--xwayland", "--socket", kSocket, "--x11-display", display,
                         "--width", std::to_string(w), "--height", std::to_string(h), tell},
                        "/", display, runtime_.file("kwin.log"),
                        {"HOME=" + runtime_.file("home"), "XDG_RUNTIME_DIR=" + runtime_.path(),
                         "KWIN_COMPOSE=Q"}))
      return false;
    const int kStartMs = 500;
    return process_.Wait(kStartMs) == -1;
  }

  static constexpr const char* kSocket = "vantor-kwin-test";
  TempDir runtime_;
  ChildProcess process_;
};

// The pixels of exactly this colour on the whole screen: their count, and
// the rectangle around them.
inline int PixelsOfColour(Display* dpy, uint8_t r, uint8_t g, uint8_t b, ScreenRect* at) {
  const int w = DisplayWidth(dpy, 0), h = DisplayHeight(dpy, 0);
  std::vector<uint8_t> shot = Screenshot(dpy, 0, 0, w, h);
  int n = 0, x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h && !shot.empty(); y++)
    for (int x = 0; x < w; x++) {
      const uint8_t* p = &shot[(static_cast<size_t>(y) * w + x) * 3];
      if (p[0] != b || p[1] != g || p[2] != r) continue;
      n++;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  *at = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  return n;
}

// Where a dialog's default button shows on the screen (its frame, blue as
// the toolkit draws it; the compositor's desktop has none); false while
// none shows.
inline bool DefaultButtonOnScreen(Display* dpy, ScreenRect* at) {
  return PixelsOfColour(dpy, 0x30, 0x60, 0xc0, at) > 40 && at->w < 200 && at->h < 60;
}

// An X server of the test's own with a nested weston on it, and a
// connection to the server to look at the screen through.
struct WaylandDesktop {
  XvfbServer server;
  std::unique_ptr<Display, int (*)(Display*)> connection{nullptr, XCloseDisplay};
  NestedWeston weston;

  // "" once weston shows; else why not (the test skips).
  std::string Start() {
    std::string xvfb = FindProgram("Xvfb"), why;
    if (xvfb.empty()) return "Xvfb not installed; the Wayland test skipped";
    if (!server.Start(xvfb, &why)) return why;
    connection.reset(XOpenDisplay(server.display.c_str()));
    if (!connection) return "no display " + server.display;
    return weston.Start(connection.get(), server.display, &why) ? "" : why;
  }

  // Runs the program (the words of its command line) in dir in weston.
  bool Run(ChildProcess* program, const std::vector<std::string>& argv, const std::string& dir,
           const std::string& log, const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> env = weston.Env();
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return program->Start(argv, dir, server.display, log, env);
  }

  // The program shows a dialog (its default button) and waits with it up;
  // ended then as by a termination signal, it ends with this status.
  ::testing::AssertionResult ShowsADialogAndEndsWith(ChildProcess* program, int status,
                                                     const std::string& log) {
    ScreenRect button;
    if (!PollFor([&] { return DefaultButtonOnScreen(connection.get(), &button); }, kXvfbDeadlineMs))
      return ::testing::AssertionFailure() << "no dialog shows; " << ReadFileText(log);
    if (program->Wait(200) != -1)
      return ::testing::AssertionFailure() << "it did not wait; " << ReadFileText(log);
    program->Signal(SIGTERM);
    int ended = program->Wait(kXvfbDeadlineMs);
    if (ended != status)
      return ::testing::AssertionFailure() << "status " << ended << "; " << ReadFileText(log);
    return ::testing::AssertionSuccess();
  }
};
