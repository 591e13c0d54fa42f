// The real vantor on a real X server (Xvfb), playing the demo game: its
// window shows the title picture as the headless run does, with the menu
// strip above it; a click on the strip opens a list and is not the game's
// click; the pointer resting on an icon or a choice lights it and one
// click takes it; a termination signal or the run's end time ends it
// cleanly. Screenshots of the window go to the build tree. Each step waits
// for what the window shows, so a slow machine only makes it slower.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/file.h"
#include "platform/font/menu_strip.h"
#include "platform/sdl/sdl.h"
#include "platform/snapshot.h"
#include "platform/text.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"
#include "tools/game/mkdemo.h"

// Last: the X headers' macros would clash with names in the headers above.
#ifdef VANTOR_HAVE_X11
#include "tests/platform/weston_support.h"
#include "tests/platform/xvfb_support.h"
#endif

namespace {

#ifdef VANTOR_HAVE_X11

const int kGameW = 640, kGameH = 480;
const char kCaption[] = "Vantor Demo";

// A 24-bit BMP as our screenshot writer makes it, as top-down
// blue-green-red; empty when it is not one.
std::vector<uint8_t> ReadOurBmp(const std::string& path, int* w, int* h) {
  std::string f = ReadFileText(path);
  auto le32 = [&](size_t at) {
    return static_cast<int>(static_cast<uint8_t>(f[at]) | static_cast<uint8_t>(f[at + 1]) << 8 |
                            static_cast<uint8_t>(f[at + 2]) << 16 |
                            static_cast<uint8_t>(f[at + 3]) << 24);
  };
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M' || f[28] != 24) return {};
  *w = le32(18);
  *h = le32(22);
  size_t offset = static_cast<size_t>(le32(10)), pitch = (static_cast<size_t>(*w) * 3 + 3) & ~3u;
  if (*w <= 0 || *h <= 0 || offset + pitch * *h > f.size()) return {};
  std::vector<uint8_t> out(static_cast<size_t>(*w) * *h * 3);
  for (int y = 0; y < *h; y++)
    memcpy(&out[static_cast<size_t>(y) * *w * 3], &f[offset + (*h - 1 - y) * pitch],
           static_cast<size_t>(*w) * 3);
  return out;
}

// Pixels of the strip that are not its light background: its labels.
int LabelPixels(const std::vector<uint8_t>& strip) {
  int n = 0;
  for (size_t i = 0; i + 2 < strip.size(); i += 3) n += strip[i] < 128 && strip[i + 2] < 128;
  return n;
}

// An X server of its own, a connection to it, and vantor started in the
// game folder on it (with options before the game's words) with its window
// found.
struct GameOnXvfb {
  XvfbServer server;
  WindowManager manager;
  // Closed before the server ends (Xlib ends a process whose server goes).
  std::unique_ptr<Display, int (*)(Display*)> connection{nullptr, XCloseDisplay};
  ChildProcess vantor;
  Window xid = 0;
  std::string log, xdotool;
  const char* screen = "1024x768x24";  // the X server's one screen and display mode
  std::vector<std::string> env;        // the game's environment beside the test's

  // With the window manager program given, it manages the screen before
  // the game starts.
  ::testing::AssertionResult Start(const std::string& xvfb, const std::string& dir,
                                   const std::vector<std::string>& options = {},
                                   const std::string& windowManager = "") {
    std::string why;
    if (!server.Start(xvfb, &why, screen)) return ::testing::AssertionFailure() << why;
    connection.reset(XOpenDisplay(server.display.c_str()));
    if (!connection) return ::testing::AssertionFailure() << "no display " << server.display;
    if (!windowManager.empty() &&
        !manager.Start(windowManager, server.display, connection.get(), &why))
      return ::testing::AssertionFailure() << why;
    // The pointer in the screen's corner, off the game window wherever a
    // window manager places it: over the game it would light what it rests
    // on.
    Display* dpy = connection.get();
    XWarpPointer(dpy, 0, DefaultRootWindow(dpy), 0, 0, 0, 0, DisplayWidth(dpy, 0) - 1,
                 DisplayHeight(dpy, 0) - 1);
    XSync(dpy, False);
    log = dir + "/vantor.log";
    xdotool = "DISPLAY=" + server.display + " xdotool ";
    std::vector<std::string> argv = {VANTOR_BINARY_DIR "/vantor"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"demo", kCaption});
    if (!vantor.Start(argv, dir, server.display, log, env))
      return ::testing::AssertionFailure() << "vantor did not start";
    if (!PollFor([&] { return (xid = FindMappedWindow(connection.get(), kCaption)) != 0; },
                 kXvfbDeadlineMs))
      return ::testing::AssertionFailure()
             << "no window captioned " << kCaption << "; " << ReadFileText(log);
    return ::testing::AssertionSuccess();
  }

  // The client area (below the strip) as the screen shows it now; the
  // window is placed after it first shows, so it is looked for each time.
  std::vector<uint8_t> Client(int w, int h) { return Shot(kSdlStripHeight, w, h); }
  std::vector<uint8_t> Whole(int w, int h) { return Shot(0, w, h + kSdlStripHeight); }
  // The window's w x h pixels from its row y. Under a compositing window
  // manager, which may be slow to show them on a busy machine, as the
  // window holds them.
  std::vector<uint8_t> Shot(int y, int w, int h) {
    Display* dpy = connection.get();
    if (Composited(dpy)) return WindowPixels(dpy, xid, 0, y, w, h);
    int wx = 0, wy = 0;
    Window child;
    XTranslateCoordinates(dpy, xid, DefaultRootWindow(dpy), 0, 0, &wx, &wy, &child);
    return Screenshot(dpy, wx, wy + y, w, h);
  }

  // xdotool's words, run against the window ({id} names it); its status.
  int Xdotool(const std::string& words) {
    std::string command = words;
    std::string id = std::to_string(xid);
    for (size_t at; (at = command.find("{id}")) != std::string::npos;) command.replace(at, 4, id);
    Watchdog watchdog("the end of xdotool " + command, std::chrono::milliseconds(kXvfbDeadlineMs));
    return RunIn("/", xdotool + command);
  }
  // Rest the pointer at (x, y) of the window (the strip at its top).
  int MoveTo(int x, int y) {
    return Xdotool("mousemove --window {id} " + std::to_string(x) + " " + std::to_string(y));
  }
};

// A headless run of the game in dir with these input lines; its window
// image at the end (top-down blue-green-red), read from a BMP named name.
std::vector<uint8_t> HeadlessPicture(const std::string& dir, const std::string& input,
                                     const char* name, int w, int h) {
  std::string file = std::string(name) + ".txt";
  EXPECT_TRUE(WriteWholeFile((dir + "/" + file).c_str(), input.data(), input.size()));
  std::string out;
  EXPECT_EQ(0, RunIn(dir,
                     ShellQuote(VANTOR_BINARY_DIR "/vantor") + " --headless --run-ms 600 --input " +
                         file + " --screenshot " + name + ".bmp demo",
                     &out))
      << out;
  int pw = 0, ph = 0;
  std::vector<uint8_t> picture = ReadOurBmp(dir + "/" + name + ".bmp", &pw, &ph);
  EXPECT_EQ(w, pw);
  EXPECT_EQ(h, ph);
  return picture;
}

TEST(SdlDemoXvfb, DemoRunsInARealWindowWithItsMenuStrip) {
  std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb not installed; demo window test skipped";
  if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool not installed; demo test skipped";
  TempDir game;
  std::string out;
  ASSERT_EQ(0, RunIn(game.path(), ShellQuote(VANTOR_BINARY_DIR "/mkdemo") + " .", &out)) << out;
  // What the title looks like, and with the pointer resting on START, from
  // headless runs of the same game.
  std::vector<uint8_t> title = HeadlessPicture(game.path(), "", "title", kGameW, kGameH);
  std::vector<uint8_t> startLit =
      HeadlessPicture(game.path(), "0 activate\n100 move 250 330\n", "start", kGameW, kGameH);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(title, startLit);

  GameOnXvfb run;
  ASSERT_TRUE(run.Start(xvfb, game.path()));
  Display* dpy = run.connection.get();
  XWindowAttributes attr;
  ASSERT_TRUE(XGetWindowAttributes(dpy, run.xid, &attr));
  // The client area of the game's size, with the strip above it.
  EXPECT_EQ(kGameW, attr.width);
  EXPECT_EQ(kGameH + kSdlStripHeight, attr.height);
  std::vector<uint8_t> shot;
  EXPECT_TRUE(
      PollFor([&] { return (shot = run.Client(kGameW, kGameH)) == title; }, kXvfbDeadlineMs))
      << FirstDifference(shot, title, kGameW);
  std::vector<uint8_t> whole = run.Whole(kGameW, kGameH);
  std::vector<uint8_t> strip(whole.begin(), whole.begin() + kGameW * kSdlStripHeight * 3);
  EXPECT_GT(LabelPixels(strip), 50) << "no labels drawn in the strip";
  WriteImageFile(VANTOR_BINARY_DIR "/sdl_demo_title.png", whole.data(), kGameW,
                 kGameH + kSdlStripHeight);

  // The game takes input only while its window is active: focus it (there
  // is no window manager to).
  ASSERT_EQ(0, run.Xdotool("windowfocus --sync {id}"));
  // A click on "メニュー" opens its list over the picture.
  ASSERT_EQ(0, run.MoveTo(20, kSdlStripHeight / 2));
  ASSERT_EQ(0, run.Xdotool("click 1"));
  EXPECT_TRUE(PollFor([&] { return run.Client(kGameW, kGameH) != title; }, kXvfbDeadlineMs))
      << "the list did not open";
  whole = run.Whole(kGameW, kGameH);
  WriteImageFile(VANTOR_BINARY_DIR "/sdl_demo_menu.png", whole.data(), kGameW,
                 kGameH + kSdlStripHeight);
  // A right click on the picture closes the list and is not the game's
  // (the title would take it as QUIT and the game would end).
  ASSERT_EQ(0, run.MoveTo(kGameW / 2, kSdlStripHeight + kGameH - 40));
  ASSERT_EQ(0, run.Xdotool("click 3"));
  EXPECT_TRUE(
      PollFor([&] { return (shot = run.Client(kGameW, kGameH)) == title; }, kXvfbDeadlineMs))
      << FirstDifference(shot, title, kGameW);

  // The pointer resting on START lights it, with no button pressed; one
  // click there is the game's: the demo leaves its title.
  ASSERT_EQ(0, run.MoveTo(kDemoStartX, kSdlStripHeight + kDemoIconY));
  EXPECT_TRUE(
      PollFor([&] { return (shot = run.Client(kGameW, kGameH)) == startLit; }, kXvfbDeadlineMs))
      << "START is not lit: " << FirstDifference(shot, startLit, kGameW);
  ASSERT_EQ(0, run.Xdotool("click 1"));
  EXPECT_TRUE(PollFor(
      [&] {
        shot = run.Client(kGameW, kGameH);
        return shot != title && shot != startLit;
      },
      kXvfbDeadlineMs))
      << "the title stayed after a click";

  // A termination signal ends the game without asking.
  run.vantor.Signal(SIGTERM);
  EXPECT_EQ(0, run.vantor.Wait(kXvfbDeadlineMs)) << ReadFileText(run.log);
}

// Two choices in a real window: the pointer resting on the second lights
// it, with no button pressed, and one click takes it; the game then ends
// by itself and its transcript holds the choice (system word 0 = 2).
TEST(SdlDemoXvfb, TheChoiceUnderThePointerLightsAndOneClickTakesIt) {
  std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb not installed; choice window test skipped";
  if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool not installed";
  const int w = 320, h = 240;
  // The choices' lines lie at y 120-142 and 142-165, x 24-296.
  const int secondX = 160, secondY = 153;
  TempDir game;
  std::string text =
      ".game width=320 height=240\n.script 2\n  end\n.script 3\n"
      "  fill_color_table 15, 0xFFFFFF, 1, 0x101830, 255\n"
      "  add_message_window 24, 120, 17, 2, 16, 22\n"
      "  open_message_window 1, 1\n"
      "  clear_window_area 1, 255, 255\n"
      "  begin_choice 1, 0, 0, 0, 0, chosen\n"
      "  .choice always, \"はい\", \"いいえ\"\n"
      "  .choice end\n"
      "chosen:\n"
      "  end\n";
  ASSERT_TRUE(WriteWholeFile(game.file("game.vg").c_str(), text.data(), text.size()));
  // The demo's folder with this game in its place: its settings file keeps
  // the game in a window.
  std::string out;
  ASSERT_EQ(0, RunIn(game.path(), ShellQuote(VANTOR_BINARY_DIR "/mkdemo") + " .", &out)) << out;
  ASSERT_EQ(0,
            RunIn(game.path(), ShellQuote(VANTOR_BINARY_DIR "/vasm") + " --game . game.vg", &out))
      << out;
  std::vector<uint8_t> plain = HeadlessPicture(game.path(), "", "plain", w, h);
  std::vector<uint8_t> lit = HeadlessPicture(
      game.path(),
      "0 activate\n100 move " + std::to_string(secondX) + " " + std::to_string(secondY) + "\n",
      "lit", w, h);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(plain, lit);

  GameOnXvfb run;
  ASSERT_TRUE(run.Start(xvfb, game.path(), {"--transcript", "t.txt"}));
  // The choices shown, and the window in its place (the pointer is moved
  // relative to it).
  std::vector<uint8_t> shot;
  EXPECT_TRUE(PollFor([&] { return (shot = run.Client(w, h)) == plain; }, kXvfbDeadlineMs))
      << FirstDifference(shot, plain, w);
  ASSERT_EQ(0, run.Xdotool("windowfocus --sync {id}"));
  ASSERT_EQ(0, run.MoveTo(secondX, kSdlStripHeight + secondY));
  EXPECT_TRUE(PollFor([&] { return (shot = run.Client(w, h)) == lit; }, kXvfbDeadlineMs))
      << "the second choice is not lit: " << FirstDifference(shot, lit, w);
  WriteImageFile(VANTOR_BINARY_DIR "/sdl_choice.png", shot.data(), w, h);
  ASSERT_EQ(0, run.Xdotool("click 1"));
  EXPECT_EQ(0, run.vantor.Wait(kXvfbDeadlineMs))
      << "the choice was not taken; " << ReadFileText(run.log);
  std::string t = ReadFileText(game.file("t.txt"));
  EXPECT_NE(std::string::npos, t.find("\nlocal[0]=2\n")) << t;
}

// The end time and the transcript of a run in a real window: at the demo's
// title, which waits for ever, the run ends by itself as the window's close
// would, without asking, and its transcript is written.
TEST(SdlDemoXvfb, AWindowedRunEndsAtItsTimeWithItsTranscript) {
  std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb not installed; end time test skipped";
  TempDir game;
  std::string out;
  ASSERT_EQ(0, RunIn(game.path(), ShellQuote(VANTOR_BINARY_DIR "/mkdemo") + " .", &out)) << out;
  GameOnXvfb run;
  ASSERT_TRUE(run.Start(xvfb, game.path(), {"--run-ms", "3000", "--transcript", "t.txt"}));
  EXPECT_EQ(0, run.vantor.Wait(kXvfbDeadlineMs)) << ReadFileText(run.log);
  std::string t = ReadFileText(game.file("t.txt"));
  for (const char* line : {"start show\n", "push 10 1\n", "window destroyed\n", "\nend\n"})
    EXPECT_NE(std::string::npos, t.find(line)) << line << " in\n" << t;
}

const char kQuitQuestion[] = "ゲームを終了しますか？";
const int kQuitFlags = BoxYesNo | BoxIconQuestion | BoxDefaultButton2;

// Pixels of the question icon's blue disc.
int IconBluePixels(const std::vector<uint8_t>& bgr) {
  int n = 0;
  for (size_t i = 0; i + 2 < bgr.size(); i += 3)
    n += bgr[i] == 0xc0 && bgr[i + 1] == 0x60 && bgr[i + 2] == 0x30;
  return n;
}

// The demo in the folder, in full screen (without its settings file the
// game starts so) or in a window.
void MakeDemo(const TempDir& game, bool fullScreen) {
  std::string out;
  ASSERT_EQ(0, RunIn(game.path(), ShellQuote(VANTOR_BINARY_DIR "/mkdemo") + " .", &out)) << out;
  if (fullScreen) {
    ASSERT_EQ(0, unlink(game.file("env.dat").c_str()));
  }
}

// The mkdemo'd demo at its title in a real window, focused as a player's
// window is; the title's picture from a headless run.
struct TitleRun {
  TempDir game;
  GameOnXvfb run;
  std::vector<uint8_t> title;
};

void StartAtTitle(TitleRun* r, const std::string& xvfb,
                  const std::vector<std::string>& options = {},
                  const std::string& windowManager = "") {
  std::string out;
  ASSERT_EQ(0, RunIn(r->game.path(), ShellQuote(VANTOR_BINARY_DIR "/mkdemo") + " .", &out)) << out;
  r->title = HeadlessPicture(r->game.path(), "", "title", kGameW, kGameH);
  ASSERT_FALSE(::testing::Test::HasFailure());
  ASSERT_TRUE(r->run.Start(xvfb, r->game.path(), options, windowManager));
  std::vector<uint8_t> shot;
  ASSERT_TRUE(
      PollFor([&] { return (shot = r->run.Client(kGameW, kGameH)) == r->title; }, kXvfbDeadlineMs))
      << FirstDifference(shot, r->title, kGameW);
  ASSERT_EQ(0, r->run.Xdotool("windowfocus --sync {id}"));
}

// The box the game's close asks in (captioned as the game is); 0 when none
// shows.
Window WaitForQuitBox(GameOnXvfb& run) {
  Window box = 0;
  PollFor([&] { return (box = FindMappedWindow(run.connection.get(), kCaption, run.xid)) != 0; },
          kXvfbDeadlineMs);
  return box;
}

// The close box at the demo's title asks in a box drawn as the game's
// dialogs are: the question mark, はい and いいえ, centred over the game
// window. While it is up the game window keeps painting: the box moved off
// it leaves the title whole. Return takes the default, いいえ, and the game
// goes on (it asks again); a click on はい ends it.
TEST(SdlDemoXvfb, TheCloseBoxAsksInTheGamesOwnBox) {
  std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb not installed; box test skipped";
  if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool not installed";
  TitleRun r;
  StartAtTitle(&r, xvfb);
  if (HasFatalFailure()) return;
  Display* dpy = r.run.connection.get();
  AskToClose(dpy, r.run.xid);
  Window box = WaitForQuitBox(r.run);
  ASSERT_NE(0u, box) << ReadFileText(r.run.log);
  ScreenRect game = WindowOnScreen(dpy, r.run.xid), at = WindowOnScreen(dpy, box);
  EXPECT_NEAR(game.x + game.w / 2, at.x + at.w / 2, 1);
  EXPECT_NEAR(game.y + game.h / 2, at.y + at.h / 2, 1);
  std::vector<uint8_t> shot;
  EXPECT_TRUE(
      PollFor([&] { return IconBluePixels(shot = Screenshot(dpy, at.x, at.y, at.w, at.h)) > 300; },
              kXvfbDeadlineMs))
      << "no question mark";
  WriteImageFile(VANTOR_BINARY_DIR "/quit_box.png", shot.data(), at.w, at.h);

  // Below the game window, the box uncovers the title, which is painted
  // again while the box waits.
  ASSERT_EQ(0, r.run.Xdotool("windowmove " + std::to_string(box) + " 0 " +
                             std::to_string(game.y + game.h + 4)));
  std::vector<uint8_t> client;
  EXPECT_TRUE(
      PollFor([&] { return (client = r.run.Client(kGameW, kGameH)) == r.title; }, kXvfbDeadlineMs))
      << "the game window was not painted again: " << FirstDifference(client, r.title, kGameW);

  // Return, as the box took the keyboard: いいえ, and the game goes on.
  ASSERT_EQ(0, r.run.Xdotool("key Return"));
  EXPECT_TRUE(
      PollFor([&] { return FindMappedWindow(dpy, kCaption, r.run.xid) == 0; }, kXvfbDeadlineMs));
  AskToClose(dpy, r.run.xid);
  box = WaitForQuitBox(r.run);
  ASSERT_NE(0u, box) << "the game did not go on";

  // One click on はい.
  DialogBoxLayout layout;
  DialogLayOutBox(kCaption, kQuitQuestion, kQuitFlags, &layout);
  const DialogControlTemplate* yes = nullptr;
  for (const DialogControlTemplate& c : layout.controls)
    if (c.id == AnswerYes) yes = &c;
  ASSERT_NE(nullptr, yes);
  DialogRect px = DialogToPixels(layout.metrics, yes->rect);
  at = WindowOnScreen(dpy, box);
  ASSERT_EQ(0, r.run.Xdotool("mousemove " + std::to_string(at.x + px.x + px.w / 2) + " " +
                             std::to_string(at.y + px.y + px.h / 2) + " click 1"));
  EXPECT_EQ(0, r.run.vantor.Wait(kXvfbDeadlineMs)) << ReadFileText(r.run.log);
}

// The run's end time ends a windowed run while a box is up, as it ends one
// without: the box is answered as Escape would answer it.
TEST(SdlDemoXvfb, ARunEndsAtItsTimeWithABoxUp) {
  std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb not installed; box test skipped";
  if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool not installed";
  TitleRun r;
  StartAtTitle(&r, xvfb, {"--run-ms", "8000", "--transcript", "t.txt"});
  if (HasFatalFailure()) return;
  AskToClose(r.run.connection.get(), r.run.xid);
  ASSERT_NE(0u, WaitForQuitBox(r.run)) << ReadFileText(r.run.log);
  EXPECT_EQ(0, r.run.vantor.Wait(kXvfbDeadlineMs)) << "the run outlived its end time";
  std::string t = ReadFileText(r.game.file("t.txt"));
  EXPECT_NE(std::string::npos, t.find("dialog BOX command 2\ndialog BOX end 7\n")) << t;
}

// The boxes over the game window, on a bare X server and under window
// managers (openbox, fluxbox), which frame, place, stack and focus windows
// as a player's desktop does.
class BoxesXvfb : public ::testing::TestWithParam<TestDesktop> {
 protected:
  void SetUp() override {
    xvfb_ = FindProgram("Xvfb");
    if (xvfb_.empty()) GTEST_SKIP() << "Xvfb not installed; box test skipped";
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool not installed";
    std::string why;
    if (!FindDesktop(GetParam(), &manager_, &why)) GTEST_SKIP() << why;
  }

  bool BareX() const { return manager_.empty(); }

  std::string xvfb_, manager_;
};

INSTANTIATE_TEST_SUITE_P(Desktops, BoxesXvfb, ::testing::Values(kBareX, kOpenbox, kFluxbox),
                         DesktopName);

// The demo in full screen, its window covering the screen and focused:
// without its settings file the game makes one of its defaults, full
// screen on.
void StartFullScreen(TitleRun* r, const std::string& xvfb, const std::string& windowManager) {
  MakeDemo(r->game, true);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(r->run.Start(xvfb, r->game.path(), {}, windowManager));
  Display* dpy = r->run.connection.get();
  ASSERT_TRUE(PollFor(
      [&] {
        ScreenRect at = WindowOnScreen(dpy, r->run.xid);
        return at.x == 0 && at.y == 0 && at.w == DisplayWidth(dpy, 0) &&
               at.h == DisplayHeight(dpy, 0);
      },
      kXvfbDeadlineMs));
  ASSERT_EQ(0, r->run.Xdotool("windowfocus --sync {id}"));
}

// The game's close asks in the quit box. With the game window raised over
// the box, a click on it, or the game started again, leaves the box above
// it; the keys given to the game window go on to the box, and Return
// answers it. Without a window manager (bareX) nothing else keeps the box
// above. The game is ended after.
void ClickOnTheGameWindowWithTheBoxUp(TitleRun& r, bool bareX) {
  Display* dpy = r.run.connection.get();
  Window game = r.run.xid;
  AskToClose(dpy, game);
  Window box = WaitForQuitBox(r.run);
  ASSERT_NE(0u, box) << ReadFileText(r.run.log);
  EXPECT_EQ(game, TransientFor(dpy, box));
  EXPECT_EQ(std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"},
            AtomNames(dpy, box, "_NET_WM_WINDOW_TYPE"));
  EXPECT_TRUE(Lists(AtomNames(dpy, box, "_NET_WM_STATE"), "_NET_WM_STATE_MODAL"));
  std::vector<std::string> actions = AtomNames(dpy, box, "_NET_WM_ALLOWED_ACTIONS");
  EXPECT_FALSE(Lists(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ") ||
               Lists(actions, "_NET_WM_ACTION_MAXIMIZE_VERT"));

  auto raiseTheGameWindow = [&] {
    ASSERT_EQ(0, r.run.Xdotool("windowraise {id}"));
    ASSERT_TRUE(SettleWindowManager(dpy));
    // Without a window manager nothing keeps the box above: the raise took.
    if (bareX) {
      ASSERT_TRUE(PollFor([&] { return StacksAbove(dpy, game, box); }, kXvfbDeadlineMs));
    }
  };
  auto boxAbove = [&] {
    return SettleWindowManager(dpy) &&
           PollFor([&] { return StacksAbove(dpy, box, game); }, kXvfbDeadlineMs);
  };
  raiseTheGameWindow();
  if (::testing::Test::HasFatalFailure()) return;
  // A corner of the game window the box leaves free.
  ASSERT_EQ(0, r.run.Xdotool("mousemove --window {id} 30 " + std::to_string(kSdlStripHeight + 30) +
                             " click 1"));
  EXPECT_TRUE(boxAbove()) << "the game window stands over its box after a click";
  // The game started again brings this one to the front, its box with it.
  raiseTheGameWindow();
  if (::testing::Test::HasFatalFailure()) return;
  ChildProcess second;
  ASSERT_TRUE(second.Start({VANTOR_BINARY_DIR "/vantor", "demo", kCaption}, r.game.path(),
                           r.run.server.display, r.game.file("second.log")));
  EXPECT_EQ(0, second.Wait(kXvfbDeadlineMs)) << ReadFileText(r.game.file("second.log"));
  EXPECT_TRUE(boxAbove()) << "the game window stands over its box after a second start";
  // The keyboard given to the game window (here by a tool) goes on to the
  // box.
  ASSERT_EQ(0, r.run.Xdotool("windowfocus {id}"));
  EXPECT_TRUE(PollFor(
      [&] {
        Window focus = 0;
        int revert;
        XGetInputFocus(dpy, &focus, &revert);
        return focus == box;
      },
      kXvfbDeadlineMs))
      << "the game window keeps the keys";
  ASSERT_EQ(0, r.run.Xdotool("key Return"));
  EXPECT_TRUE(PollFor([&] { return FindMappedWindow(dpy, kCaption, game) == 0; }, kXvfbDeadlineMs))
      << "the box did not take the keys";
  r.run.vantor.Signal(SIGTERM);
  EXPECT_EQ(0, r.run.vantor.Wait(kXvfbDeadlineMs)) << ReadFileText(r.run.log);
}

// The quit box belongs to the game window, in a window and in full screen:
// the window manager is told that it is a modal dialog of it, with no
// maximise box. Raised over the box (here by a tool), the game window takes
// a click and the box comes back above it; the box keeps the keys.
TEST_P(BoxesXvfb, AClickOnTheGameWindowLeavesTheBoxAboveIt) {
  for (bool fullScreen : {false, true}) {
    SCOPED_TRACE(fullScreen ? "full screen" : "in a window");
    TitleRun r;
    if (fullScreen)
      StartFullScreen(&r, xvfb_, manager_);
    else
      StartAtTitle(&r, xvfb_, {}, manager_);
    if (HasFatalFailure()) return;
    ClickOnTheGameWindowWithTheBoxUp(r, BareX());
  }
}

// Whether the window is on the screen (mapped, with every window above it).
bool Viewable(Display* dpy, Window xid) {
  XWindowAttributes attr;
  return XGetWindowAttributes(dpy, xid, &attr) && attr.map_state == IsViewable;
}

// A second start of the game brings the first to the front, minimised or
// not, and with its quit box up, the box with it, above it and with the
// keys. A minimised game is taken off the screen by the window manager
// (which minimises its box with it); with none (a bare X server), as by one
// that has gone since, the windows are unmapped.
TEST_P(BoxesXvfb, ASecondStartShowsTheGameEvenMinimised) {
  TitleRun r;
  StartAtTitle(&r, xvfb_, {}, manager_);
  if (HasFatalFailure()) return;
  Display* dpy = r.run.connection.get();
  Window game = r.run.xid, box = 0;
  auto minimise = [&] {
    for (Window w : {game, box}) {
      if (!w) continue;
      if (manager_.empty()) {
        ASSERT_EQ(0, r.run.Xdotool("windowunmap --sync " + std::to_string(w)));
      } else if (w == game) {
        ASSERT_EQ(0, r.run.Xdotool("windowminimize --sync {id}"));
      }
    }
    ASSERT_TRUE(PollFor([&] { return !Viewable(dpy, game) && !(box && Viewable(dpy, box)); },
                        kXvfbDeadlineMs))
        << "the game (or its box) did not leave the screen";
  };
  auto startAgain = [&] {
    ChildProcess second;
    ASSERT_TRUE(second.Start({VANTOR_BINARY_DIR "/vantor", "demo", kCaption}, r.game.path(),
                             r.run.server.display, r.game.file("second.log")));
    EXPECT_EQ(0, second.Wait(kXvfbDeadlineMs)) << ReadFileText(r.game.file("second.log"));
  };
  auto focused = [&](Window w) {
    return PollFor(
        [&] {
          Window focus = 0;
          int revert;
          XGetInputFocus(dpy, &focus, &revert);
          return focus == w;
        },
        kXvfbDeadlineMs);
  };
  // Neighbour: the game on the screen stays there, and under a window
  // manager is the active window.
  startAgain();
  EXPECT_TRUE(Viewable(dpy, game));
  if (!manager_.empty()) {
    EXPECT_TRUE(focused(game)) << "the game is not the active window";
  }
  // Minimised, without a box: on the screen again (and active).
  minimise();
  if (HasFatalFailure()) return;
  startAgain();
  EXPECT_TRUE(PollFor([&] { return Viewable(dpy, game); }, kXvfbDeadlineMs))
      << "the minimised game stayed off the screen";
  if (!manager_.empty()) {
    EXPECT_TRUE(focused(game)) << "the game is not the active window";
  }
  // Minimised with the quit box up: both come back, the box above the game
  // and with the keys: Return answers it.
  AskToClose(dpy, game);
  box = WaitForQuitBox(r.run);
  ASSERT_NE(0u, box) << ReadFileText(r.run.log);
  minimise();
  if (HasFatalFailure()) return;
  startAgain();
  EXPECT_TRUE(PollFor([&] { return Viewable(dpy, game) && Viewable(dpy, box); }, kXvfbDeadlineMs))
      << "the minimised game or its box stayed off the screen";
  EXPECT_TRUE(SettleWindowManager(dpy) &&
              PollFor([&] { return StacksAbove(dpy, box, game); }, kXvfbDeadlineMs))
      << "the box is not above the game";
  EXPECT_TRUE(focused(box)) << "the box does not have the keys";
  ASSERT_EQ(0, r.run.Xdotool("key Return"));
  EXPECT_TRUE(PollFor([&] { return FindMappedWindow(dpy, kCaption, game) == 0; }, kXvfbDeadlineMs))
      << "the box did not take the keys";
  r.run.vantor.Signal(SIGTERM);
  EXPECT_EQ(0, r.run.vantor.Wait(kXvfbDeadlineMs)) << ReadFileText(r.run.log);
}

// A box the game opens while it is minimised (here for a pager's close) is
// the game's own, as one opened while it shows: the window manager keeps it
// with the game, and a second start brings it back with the game, above it
// and with the keys. Without a window manager the game is taken off the
// screen as by one that has gone since (unmapped).
TEST_P(BoxesXvfb, ABoxTheMinimisedGameOpensIsItsOwn) {
  TitleRun r;
  StartAtTitle(&r, xvfb_, {}, manager_);
  if (HasFatalFailure()) return;
  Display* dpy = r.run.connection.get();
  Window game = r.run.xid;
  ASSERT_EQ(0, r.run.Xdotool(BareX() ? "windowunmap --sync {id}" : "windowminimize --sync {id}"));
  ASSERT_TRUE(PollFor([&] { return !Viewable(dpy, game); }, kXvfbDeadlineMs));
  AskToClose(dpy, game);
  ASSERT_TRUE(AnswersPing(dpy, game)) << "the game stopped with its box opened while minimised";
  ChildProcess second;
  ASSERT_TRUE(second.Start({VANTOR_BINARY_DIR "/vantor", "demo", kCaption}, r.game.path(),
                           r.run.server.display, r.game.file("second.log")));
  EXPECT_EQ(0, second.Wait(kXvfbDeadlineMs)) << ReadFileText(r.game.file("second.log"));
  Window box = 0;
  ASSERT_TRUE(PollFor(
      [&] { return Viewable(dpy, game) && (box = FindMappedWindow(dpy, kCaption, game)) != 0; },
      kXvfbDeadlineMs))
      << "the game or its box stayed off the screen; " << ReadFileText(r.run.log);
  EXPECT_EQ(game, TransientFor(dpy, box)) << "the box is not the game's";
  EXPECT_TRUE(SettleWindowManager(dpy) &&
              PollFor([&] { return StacksAbove(dpy, box, game); }, kXvfbDeadlineMs))
      << "the box is not above the game";
  EXPECT_TRUE(PollFor([&] { return HasInputFocus(dpy, box); }, kXvfbDeadlineMs))
      << "the box does not have the keys";
  ASSERT_EQ(0, r.run.Xdotool("key Return"));
  EXPECT_TRUE(PollFor([&] { return FindMappedWindow(dpy, kCaption, game) == 0; }, kXvfbDeadlineMs))
      << "the box did not take the keys";
  r.run.vantor.Signal(SIGTERM);
  EXPECT_EQ(0, r.run.vantor.Wait(kXvfbDeadlineMs)) << ReadFileText(r.run.log);
}

// Under the window managers, which keep several desktops (four here) and
// take requests to activate a window.
class ManagedXvfb : public BoxesXvfb {};

INSTANTIATE_TEST_SUITE_P(Desktops, ManagedXvfb, ::testing::Values(kOpenbox, kFluxbox, kMutter),
                         DesktopName);

// The transcript's lines from the first that starts with from (and after
// the one at after) up to the next that starts with to; empty when there
// is no such line.
std::string LinesBetween(const std::string& t, const std::string& from, const std::string& to,
                         size_t* after) {
  size_t start = t.find("\n" + from, *after);
  if (start == std::string::npos) return "";
  size_t end = t.find("\n" + to, start + 1);
  *after = end == std::string::npos ? t.size() : end;
  return t.substr(start + 1, *after - start);
}

// The game on the first desktop and the player on the second, where
// another program has the keys: a box the game opens (here for a pager's
// close) waits for its desktop, and meanwhile the game goes on: it answers
// the window manager's ping, paints when asked to, and ends when told to;
// the other program keeps the keys (a window manager may keep windows on
// desktops not shown mapped, the box too). Back on the game's desktop the
// box shows with the keys and Return answers it, as the same box opened on
// the desktop shown does.
TEST_P(ManagedXvfb, ABoxOnADesktopNotShownWaitsForIt) {
  TitleRun r;
  StartAtTitle(&r, xvfb_, {"--transcript", "t.txt"}, manager_);
  if (HasFatalFailure()) return;
  Display* dpy = r.run.connection.get();
  Window game = r.run.xid, other = 0;
  auto show = [&](int desktop) {
    ASSERT_EQ(0, r.run.Xdotool("set_desktop " + std::to_string(desktop)));
    ASSERT_TRUE(PollFor([&] { return CurrentDesktop(dpy) == desktop; }, kXvfbDeadlineMs) &&
                SettleWindowManager(dpy))
        << "desktop " << desktop << " did not show";
    if (desktop == 0) return;
    if (!other) {
      other = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 100, 100, 0, 0, 0);
      XMapWindow(dpy, other);
      XSync(dpy, False);
    }
    ASSERT_EQ(0, r.run.Xdotool("windowactivate --sync " + std::to_string(other)));
    ASSERT_TRUE(PollFor([&] { return HasInputFocus(dpy, other); }, kXvfbDeadlineMs));
  };
  auto answer = [&] {
    Window box = WaitForQuitBox(r.run);
    ASSERT_NE(0u, box) << ReadFileText(r.run.log);
    ASSERT_TRUE(PollFor([&] { return HasInputFocus(dpy, box); }, kXvfbDeadlineMs))
        << "the box does not have the keys";
    ASSERT_EQ(0, r.run.Xdotool("key Return"));
    ASSERT_TRUE(
        PollFor([&] { return FindMappedWindow(dpy, kCaption, game) == 0; }, kXvfbDeadlineMs))
        << "the box did not take the keys";
  };
  AskToClose(dpy, game);
  answer();
  if (HasFatalFailure()) return;
  // Twice on the second desktop: answered back on the first, then ended
  // with the box up.
  for (bool ended : {false, true}) {
    show(1);
    if (HasFatalFailure()) return;
    AskToClose(dpy, game);
    ASSERT_TRUE(AnswersPing(dpy, game)) << "the game stopped while its box waits for its desktop";
    AskToPaint(dpy, game);
    ASSERT_TRUE(AnswersPing(dpy, game));
    Window box = FindMappedWindow(dpy, kCaption, game);
    EXPECT_TRUE(!box || DesktopOf(dpy, box) == 0) << "the box shows away from the game";
    EXPECT_TRUE(HasInputFocus(dpy, other)) << "the box took the keys from the other program";
    if (ended) break;
    show(0);
    if (HasFatalFailure()) return;
    answer();
    if (HasFatalFailure()) return;
  }
  r.run.vantor.Signal(SIGTERM);
  EXPECT_EQ(0, r.run.vantor.Wait(kXvfbDeadlineMs)) << "the end signal did not end the game";
  // Each box opened away from the game: the game painted while it waited.
  std::string t = ReadFileText(r.game.file("t.txt"));
  size_t at = 0;
  for (int box = 0; box < 3; box++) {
    std::string lines = LinesBetween(t, "dialog BOX init", "dialog BOX end", &at);
    ASSERT_FALSE(lines.empty()) << "box " << box << " in\n" << t;
    if (box > 0) {
      EXPECT_NE(std::string::npos, lines.find("\npresent ")) << "box " << box << ":\n" << lines;
    }
  }
}

// A second start asks the window manager to activate the game as a taskbar
// does: for the player, with the time of its asking (a request without one
// is a faulty program's to some managers).
TEST_P(ManagedXvfb, ASecondStartAsksForTheGameWithItsTime) {
  TitleRun r;
  StartAtTitle(&r, xvfb_, {}, manager_);
  if (HasFatalFailure()) return;
  Display* dpy = r.run.connection.get();
  Time before = ServerTime(dpy);
  RootMessages heard(dpy);
  ChildProcess second;
  ASSERT_TRUE(second.Start({VANTOR_BINARY_DIR "/vantor", "demo", kCaption}, r.game.path(),
                           r.run.server.display, r.game.file("second.log")));
  EXPECT_EQ(0, second.Wait(kXvfbDeadlineMs)) << ReadFileText(r.game.file("second.log"));
  Atom activate = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
  XClientMessageEvent asked;
  ASSERT_TRUE(heard.Await(
      [&](const XClientMessageEvent& m) {
        return m.message_type == activate && m.window == r.run.xid;
      },
      kXvfbDeadlineMs, &asked))
      << "the game did not ask to be activated";
  const long kSourcePager = 2;
  EXPECT_EQ(kSourcePager, asked.data.l[0]);
  EXPECT_GE(static_cast<Time>(asked.data.l[1]), before) << "asked at time " << asked.data.l[1];
  EXPECT_LE(static_cast<Time>(asked.data.l[1]), ServerTime(dpy));
  r.run.vantor.Signal(SIGTERM);
  EXPECT_EQ(0, r.run.vantor.Wait(kXvfbDeadlineMs)) << ReadFileText(r.run.log);
}

// The game's close opens the quit box: where it stands, by measure (its
// frame or its window alone), before Return answers it. The caller checks
// HasFatalFailure().
void AskAndAnswer(GameOnXvfb& run, ScreenRect (*measure)(Display*, Window), ScreenRect* at) {
  Display* dpy = run.connection.get();
  AskToClose(dpy, run.xid);
  Window box = WaitForQuitBox(run);
  ASSERT_NE(0u, box) << ReadFileText(run.log);
  *at = measure(dpy, box);
  ASSERT_EQ(0, run.Xdotool("windowfocus --sync " + std::to_string(box) + " key Return"));
  ASSERT_TRUE(
      PollFor([&] { return FindMappedWindow(dpy, kCaption, run.xid) == 0; }, kXvfbDeadlineMs));
}

// The quit box stands centred on the game window by their frames; with the
// game window dragged past an edge of the screen, the box opens as near to
// that as the screen allows, wholly on it and clear of the window
// manager's panels (fluxbox has one at the bottom).
TEST_P(BoxesXvfb, TheBoxOpensCentredOnTheGameWindowAndOnTheScreen) {
  TitleRun r;
  StartAtTitle(&r, xvfb_, {}, manager_);
  if (HasFatalFailure()) return;
  Display* dpy = r.run.connection.get();
  Window game = r.run.xid;
  const ScreenRect work = WorkArea(dpy);
  // Where the game window's frame goes, and where the box's frame then
  // opens (-1: centred on the game window; -2: at the work area's far edge).
  struct Case {
    int gameX, gameY, boxX, boxY;
  };
  const Case cases[] = {{-1, -1, -1, -1}, {-450, -250, 0, 0}, {700, 600, -2, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("game window at " + std::to_string(c.gameX) + "," + std::to_string(c.gameY));
    if (c.gameX != -1) {
      ASSERT_EQ(0, r.run.Xdotool("windowmove {id} " + std::to_string(c.gameX) + " " +
                                 std::to_string(c.gameY)));
      ASSERT_TRUE(PollFor(
          [&] {
            ScreenRect at = FrameOnScreen(dpy, game);
            return at.x == c.gameX && at.y == c.gameY;
          },
          kXvfbDeadlineMs));
    }
    ScreenRect g = FrameOnScreen(dpy, game), at;
    AskAndAnswer(r.run, FrameOnScreen, &at);
    if (HasFatalFailure()) return;
    if (c.boxX == -1) {
      EXPECT_NEAR(g.x + g.w / 2, at.x + at.w / 2, 1);
      EXPECT_NEAR(g.y + g.h / 2, at.y + at.h / 2, 1);
    } else {
      EXPECT_EQ(c.boxX == -2 ? work.x + work.w - at.w : work.x + c.boxX, at.x);
      EXPECT_EQ(c.boxY == -2 ? work.y + work.h - at.h : work.y + c.boxY, at.y);
    }
  }
  r.run.vantor.Signal(SIGTERM);
  EXPECT_EQ(0, r.run.vantor.Wait(kXvfbDeadlineMs)) << ReadFileText(r.run.log);
}

// On a Wayland desktop the X server only emulates a display mode of the
// game's own: it names the emulated display on the game's windows and
// scales a window that covers it exactly over the whole screen. The quit
// box over such a window stands centred on the screen, where the game
// shows; beside it, over the same window without the emulation, or with an
// emulated display the window does not cover, centred on the window.
TEST(SdlDemoXvfb, ABoxOverAGameTheServerScalesIsCentredWhereItShows) {
  std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb not installed; box test skipped";
  if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool not installed";
  TitleRun r;
  StartAtTitle(&r, xvfb);
  if (HasFatalFailure()) return;
  Display* dpy = r.run.connection.get();
  Window game = r.run.xid;
  ASSERT_EQ(0, r.run.Xdotool("windowmove --sync {id} 0 0"));
  const ScreenRect at = WindowOnScreen(dpy, game);
  ASSERT_TRUE(at.x == 0 && at.y == 0) << at.x << "," << at.y;
  const ScreenRect screen = {0, 0, DisplayWidth(dpy, 0), DisplayHeight(dpy, 0)};
  Atom emulated = XInternAtom(dpy, "_XWAYLAND_RANDR_EMU_MONITOR_RECTS", False);
  struct Case {
    const char* name;
    long w, h;  // the emulated display's size at the screen's corner; 0: none
    ScreenRect centredOn;
  };
  const Case cases[] = {{"not emulated", 0, 0, at},
                        {"emulated, covered by the window", at.w, at.h, screen},
                        {"emulated, larger than the window", at.w + 100, at.h + 100, at}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.w) {
      long rect[4] = {0, 0, c.w, c.h};
      XChangeProperty(dpy, game, emulated, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(rect), 4);
      XSync(dpy, False);
    }
    ScreenRect b;
    AskAndAnswer(r.run, WindowOnScreen, &b);
    if (HasFatalFailure()) return;
    EXPECT_NEAR(c.centredOn.x + c.centredOn.w / 2, b.x + b.w / 2, 1);
    EXPECT_NEAR(c.centredOn.y + c.centredOn.h / 2, b.y + b.h / 2, 1);
  }
  r.run.vantor.Signal(SIGTERM);
  EXPECT_EQ(0, r.run.vantor.Wait(kXvfbDeadlineMs)) << ReadFileText(r.run.log);
}

// On KDE's Wayland desktop, where X programs run on its X server: the quit
// box shows over the game in full screen, drawn where it stands, as it
// does over the game in a window. (The compositor leaves a window shown
// over a full-screen one undrawn until the latter's state changes.)
TEST(SdlDemoXvfb, TheBoxShowsOverFullScreenOnKdesWaylandDesktop) {
  std::string xvfb = FindProgram("Xvfb"), why;
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb not installed; KDE test skipped";
  if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool not installed";
  XvfbServer server;
  ASSERT_TRUE(server.Start(xvfb, &why)) << why;
  std::unique_ptr<Display, int (*)(Display*)> screen(XOpenDisplay(server.display.c_str()),
                                                     XCloseDisplay);
  ASSERT_TRUE(screen);
  NestedKWin kwin;
  if (!kwin.Start(server.display, DisplayWidth(screen.get(), 0), DisplayHeight(screen.get(), 0),
                  &why))
    GTEST_SKIP() << why;
  std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(kwin.xDisplay.c_str()),
                                                         XCloseDisplay);
  ASSERT_TRUE(connection) << "no display " << kwin.xDisplay;
  Display* dpy = connection.get();
  for (bool fullScreen : {true, false}) {
    SCOPED_TRACE(fullScreen ? "full screen" : "in a window");
    TempDir game;
    MakeDemo(game, fullScreen);
    if (HasFatalFailure()) return;
    ChildProcess vantor;
    std::string log = game.file("vantor.log"), out;
    ASSERT_TRUE(vantor.Start({VANTOR_BINARY_DIR "/vantor", "demo", kCaption}, game.path(),
                             kwin.xDisplay, log, kwin.Env()));
    Window xid = 0;
    auto ready = [&] {
      if (!(xid = FindMappedWindow(dpy, kCaption))) return false;
      std::vector<std::string> state = AtomNames(dpy, xid, "_NET_WM_STATE");
      ScreenRect at = WindowOnScreen(dpy, xid);
      return Lists(state, "_NET_WM_STATE_FOCUSED") &&
             (!fullScreen || (Lists(state, "_NET_WM_STATE_FULLSCREEN") &&
                              at.w == DisplayWidth(dpy, 0) && at.h == DisplayHeight(dpy, 0)));
    };
    ASSERT_TRUE(PollFor(ready, kXvfbDeadlineMs)) << ReadFileText(log);
    // For a moment after a window is shown the compositor still draws every
    // window; a box opened later, as a player opens one, is what it leaves
    // undrawn.
    const useconds_t kSettleUs = 2000 * 1000;
    usleep(kSettleUs);
    AskToClose(dpy, xid);
    Window box = 0;
    ASSERT_TRUE(
        PollFor([&] { return (box = FindMappedWindow(dpy, kCaption, xid)) != 0; }, kXvfbDeadlineMs))
        << ReadFileText(log);
    // The compositor's output fills the test's screen: the box's pixels
    // show at its place there (which the window manager may still be
    // choosing as the box maps).
    ScreenRect at;
    std::vector<uint8_t> drawn, shown;
    EXPECT_TRUE(PollFor(
        [&] {
          at = WindowOnScreen(dpy, box);
          drawn = WindowPixels(dpy, box, 0, 0, at.w, at.h);
          shown = Screenshot(screen.get(), at.x, at.y, at.w, at.h);
          return !drawn.empty() && drawn == shown;
        },
        kXvfbDeadlineMs))
        << "the box is not drawn: " << FirstDifference(shown, drawn, at.w) << ReadFileText(log);
    ASSERT_EQ(0, RunIn("/", "DISPLAY=" + kwin.xDisplay + " xdotool key Return", &out)) << out;
    EXPECT_TRUE(PollFor([&] { return FindMappedWindow(dpy, kCaption, xid) == 0; }, kXvfbDeadlineMs))
        << "the box did not take the keys";
    vantor.Signal(SIGTERM);
    EXPECT_EQ(0, vantor.Wait(kXvfbDeadlineMs)) << ReadFileText(log);
  }
}

// A game folder without its data, in a real window: the game cannot start,
// says so in boxes (answered by the run's end time) and ends with its own
// status, 1; in the sanitizer build, with no leak report of a system
// library's in its place.
TEST(SdlDemoXvfb, AWindowedRunEndsWithTheGamesOwnStatus) {
  std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb not installed; exit status test skipped";
  TempDir empty;
  XvfbServer server;
  std::string why;
  ASSERT_TRUE(server.Start(xvfb, &why)) << why;
  ChildProcess vantor;
  std::string log = empty.file("vantor.log");
  ASSERT_TRUE(vantor.Start({VANTOR_BINARY_DIR "/vantor", "--run-ms", "2000", "demo"}, empty.path(),
                           server.display, log));
  EXPECT_EQ(1, vantor.Wait(kXvfbDeadlineMs)) << ReadFileText(log);
  EXPECT_EQ(std::string::npos, ReadFileText(log).find("LeakSanitizer")) << ReadFileText(log);
}

// Full screen where no window manager runs (a bare X server): the window
// takes the whole screen and the whole picture shows, scaled to it.
TEST(SdlDemoXvfb, FullScreenWithoutAWindowManagerShowsTheWholePicture) {
  std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb not installed; full screen test skipped";
  TempDir game;
  std::string out;
  ASSERT_EQ(0, RunIn(game.path(), ShellQuote(VANTOR_BINARY_DIR "/mkdemo") + " .", &out)) << out;
  // Without its settings file the game makes one of its defaults: full
  // screen on.
  ASSERT_EQ(0, unlink(game.file("env.dat").c_str()));
  std::vector<uint8_t> title = HeadlessPicture(game.path(), "", "title", kGameW, kGameH);
  ASSERT_FALSE(HasFailure());
  GameOnXvfb run;
  ASSERT_TRUE(run.Start(xvfb, game.path()));
  Display* dpy = run.connection.get();
  const int screenW = DisplayWidth(dpy, 0), screenH = DisplayHeight(dpy, 0);
  // Each game pixel sampled at the middle of the screen pixels it is
  // scaled to: nearly all of them match once the whole picture shows.
  std::vector<uint8_t> screen;
  auto matches = [&] {
    screen = Screenshot(dpy, 0, 0, screenW, screenH);
    int same = 0, all = 0;
    for (int y = 0; y < kGameH; y += 4)
      for (int x = 0; x < kGameW; x += 4, all++) {
        int sx = (2 * x + 1) * screenW / (2 * kGameW), sy = (2 * y + 1) * screenH / (2 * kGameH);
        same += memcmp(&screen[(static_cast<size_t>(sy) * screenW + sx) * 3],
                       &title[(static_cast<size_t>(y) * kGameW + x) * 3], 3) == 0;
      }
    return same * 100 >= all * 98;
  };
  EXPECT_TRUE(PollFor(matches, kXvfbDeadlineMs)) << "see " VANTOR_BINARY_DIR "/full_screen.png";
  WriteImageFile(VANTOR_BINARY_DIR "/full_screen.png", screen.data(), screenW, screenH);
  run.vantor.Signal(SIGTERM);
  EXPECT_EQ(0, run.vantor.Wait(kXvfbDeadlineMs)) << ReadFileText(run.log);
}

// A movie with opcode 183 in a real window: its frames, stretched to the
// game's size, fill the client area. The game comes from the vasm program,
// the movie (10 s of one colour with sound) from the ffmpeg program.
TEST(SdlDemoXvfb, MovieFillsTheGameArea) {
  std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb not installed; movie window test skipped";
  if (FindProgram("ffmpeg").empty()) GTEST_SKIP() << "ffmpeg not installed; movie test skipped";
  const int w = 320, h = 240;
  TempDir game;
  std::string text =
      ".game width=320 height=240\n.script 2\n  end\n.script 3\n  play_movie \"clip\"\n"
      "loop:\n  wait 10\n  goto loop\n";
  ASSERT_TRUE(WriteWholeFile(game.file("game.vg").c_str(), text.data(), text.size()));
  std::string out;
  ASSERT_EQ(0,
            RunIn(game.path(), ShellQuote(VANTOR_BINARY_DIR "/vasm") + " --game . game.vg", &out))
      << out;
  ASSERT_EQ(0, RunIn(game.path(),
                     "ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=0x3060C0:size=64x48:"
                     "rate=15 -f lavfi -i sine=sample_rate=44100 -t 10 -c:v rawvideo -pix_fmt "
                     "bgr24 -c:a pcm_s16le -ac 2 clip.avi",
                     &out))
      << out;
  GameOnXvfb run;
  ASSERT_TRUE(run.Start(xvfb, game.path()));
  Display* dpy = run.connection.get();
  Window xid = run.xid;
  // The movie's colour (within the ffmpeg program's rounding through YUV)
  // over the whole game area.
  auto filled = [w, h](const std::vector<uint8_t>& px) {
    if (px.size() != static_cast<size_t>(w) * h * 3) return false;
    const uint8_t want[3] = {0xC0, 0x60, 0x30};
    for (size_t i = 0; i < px.size(); i++)
      if (px[i] != px[i % 3] || std::abs(px[i] - want[i % 3]) > 2) return false;
    return true;
  };
  // The window is placed after it first shows: look where it is each time.
  std::vector<uint8_t> shot;
  auto shows = [&] {
    int wx = 0, wy = 0;
    Window child;
    XTranslateCoordinates(dpy, xid, DefaultRootWindow(dpy), 0, 0, &wx, &wy, &child);
    return filled(shot = Screenshot(dpy, wx, wy + kSdlStripHeight, w, h));
  };
  EXPECT_TRUE(PollFor(shows, kXvfbDeadlineMs)) << "the game area is not the movie's colour\n"
                                               << ReadFileText(run.log);
  WriteImageFile(VANTOR_BINARY_DIR "/sdl_movie.png", shot.data(), w, h);
  run.vantor.Signal(SIGTERM);
  EXPECT_EQ(0, run.vantor.Wait(kXvfbDeadlineMs)) << ReadFileText(run.log);
}

enum : int { kItemSettings = 0, kItemVolume = 1 };

// Where the strip's "環境設定" list puts "コンフィグ" or "音量調節", in the
// window's coordinates (the strip at the top): laid out as the backend lays
// it out.
void SettingsItemPoint(int which, int* x, int* y) {
  MenuStripItem strip[kSdlStripEntryCount];
  const char* labels[kSdlStripEntryCount] = {"メニュー", "環境設定", "スキップ"};
  for (int i = 0; i < kSdlStripEntryCount; i++) strip[i].label = labels[i];
  std::vector<uint8_t> image(static_cast<size_t>(kGameW) * kSdlStripHeight * 3);
  MenuStripHit hits[kSdlStripEntryCount];
  RenderMenuStrip(strip, kSdlStripEntryCount, kGameW, kSdlStripHeight, image.data(), hits);
  MenuPopupItem items[2];
  items[0].label = "コンフィグ";
  items[1].label = "音量調節";
  int w, h;
  MeasureMenuPopup(items, 2, kSdlStripHeight, &w, &h);
  std::vector<uint8_t> list(static_cast<size_t>(w) * h * 3);
  MenuPopupHit item[2];
  RenderMenuPopup(items, 2, kSdlStripHeight, w, h, list.data(), item);
  *x = hits[1].x0 + item[which].x + item[which].width / 2;
  *y = kSdlStripHeight + item[which].y + item[which].height / 2;
}

// Columns of a row that differ from the row's first pixel (the dialog's
// background), taken as runs: the trackbars cut a row through their
// middle into one run each.
int Runs(const std::vector<uint8_t>& shot, int w, int y) {
  const uint8_t* row = &shot[static_cast<size_t>(y) * w * 3];
  int runs = 0;
  bool in = false;
  for (int x = 0; x < w; x++) {
    bool other = memcmp(row + x * 3, row, 3) != 0;
    if (other && !in) runs++;
    in = other;
  }
  return runs;
}

// The demo in a real window under Xvfb, and a dialog opened from its
// settings list.
struct MenuDialogRun {
  TempDir game;
  GameOnXvfb run;
  Window dialog = 0;
  XWindowAttributes attr{};
  std::vector<uint8_t> shot;  // the dialog as it was last seen
};

// Start the demo, click the settings list's item and wait for the dialog
// titled title to show what drawn looks for (a dialog's window may stand
// empty for a while on a busy machine); its picture is kept at pngPath.
// The caller checks HasFatalFailure().
void OpenMenuDialog(MenuDialogRun* r, const std::string& xvfb, int item, const char* title,
                    const char* pngPath, const std::function<bool(const MenuDialogRun&)>& drawn) {
  std::string out;
  ASSERT_EQ(0, RunIn(r->game.path(), ShellQuote(VANTOR_BINARY_DIR "/mkdemo") + " .", &out)) << out;
  ASSERT_TRUE(r->run.Start(xvfb, r->game.path()));
  Display* dpy = r->run.connection.get();
  ASSERT_EQ(0, r->run.Xdotool("windowfocus --sync {id}"));
  // The strip and its list take clicks as events, in their order: the
  // list opened by the first click takes the second.
  int itemX, itemY;
  SettingsItemPoint(item, &itemX, &itemY);
  ASSERT_EQ(0, r->run.MoveTo(itemX, kSdlStripHeight / 2));
  ASSERT_EQ(0, r->run.Xdotool("click 1"));
  ASSERT_EQ(0, r->run.MoveTo(itemX, itemY));
  ASSERT_EQ(0, r->run.Xdotool("click 1"));
  ASSERT_TRUE(
      PollFor([&] { return (r->dialog = FindMappedWindow(dpy, title)) != 0; }, kXvfbDeadlineMs))
      << ReadFileText(r->run.log);
  // A modal dialog of the game window to a window manager.
  EXPECT_EQ(r->run.xid, TransientFor(dpy, r->dialog));
  EXPECT_EQ(std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"},
            AtomNames(dpy, r->dialog, "_NET_WM_WINDOW_TYPE"));
  EXPECT_EQ(std::vector<std::string>{"_NET_WM_STATE_MODAL"},
            AtomNames(dpy, r->dialog, "_NET_WM_STATE"));
  ASSERT_TRUE(XGetWindowAttributes(dpy, r->dialog, &r->attr));
  PollFor(
      [&] {
        int dx = 0, dy = 0;
        Window child;
        XTranslateCoordinates(dpy, r->dialog, DefaultRootWindow(dpy), 0, 0, &dx, &dy, &child);
        r->shot = Screenshot(dpy, dx, dy, r->attr.width, r->attr.height);
        return !r->shot.empty() && drawn(*r);
      },
      kXvfbDeadlineMs);
  ASSERT_FALSE(r->shot.empty());
  WriteImageFile(pngPath, r->shot.data(), r->attr.width, r->attr.height);
}

// Press key in the dialog, see it close, and end the game as a player's
// SIGTERM would.
void CloseMenuDialog(MenuDialogRun* r, const char* key, const char* title) {
  r->run.Xdotool("windowfocus --sync " + std::to_string(r->dialog) + " key " + key);
  EXPECT_TRUE(PollFor([&] { return FindMappedWindow(r->run.connection.get(), title) == 0; },
                      kXvfbDeadlineMs));
  r->run.vantor.Signal(SIGTERM);
  EXPECT_EQ(0, r->run.vantor.Wait(kXvfbDeadlineMs)) << ReadFileText(r->run.log);
}

// A row through the volume dialog's trackbars' middle crosses the four of
// them (and the group boxes' frames on either side of each).
bool TrackbarsDrawn(const MenuDialogRun& r) {
  int most = 0;
  for (int y = r.attr.height / 3; y < r.attr.height * 2 / 3; y++)
    most = std::max(most, Runs(r.shot, r.attr.width, y));
  return most >= 4;
}

// The menu's volume command in the real program: the level dialog, titled
// "ボリュームの調整", with its four trackbars. Its picture goes to the build
// tree.
TEST(SdlDemoXvfb, TheMenuShowsTheVolumeDialog) {
  std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb not installed; volume dialog test skipped";
  if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool not installed";
  MenuDialogRun run;
  OpenMenuDialog(&run, xvfb, kItemVolume, "ボリュームの調整",
                 VANTOR_BINARY_DIR "/volume_dialog.png", TrackbarsDrawn);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(TrackbarsDrawn(run)) << "see " VANTOR_BINARY_DIR "/volume_dialog.png";
  // OK ends the dialog; the game goes on until it is told to end.
  CloseMenuDialog(&run, "Return", "ボリュームの調整");
}

// Dark pixels (text) of the dialog's picture in columns x0 to x1.
int DarkPixels(const MenuDialogRun& r, int x0, int x1) {
  int n = 0;
  for (int y = 0; y < r.attr.height; y++)
    for (int x = x0; x < x1; x++) {
      const uint8_t* p = &r.shot[(static_cast<size_t>(y) * r.attr.width + x) * 3];
      n += p[0] < 80 && p[1] < 80 && p[2] < 80;
    }
  return n;
}

// Both columns of the settings dialog carry text.
bool BothColumnsLabelled(const MenuDialogRun& r) {
  return DarkPixels(r, 0, r.attr.width / 2) >= 400 &&
         DarkPixels(r, r.attr.width / 2, r.attr.width) >= 400;
}

// The menu's settings command in the real program: "System Config" with its
// Japanese labels drawn; Escape closes it. Its picture goes to the build
// tree.
TEST(SdlDemoXvfb, TheMenuShowsTheSettingsDialog) {
  std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb not installed; settings dialog test skipped";
  if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool not installed";
  MenuDialogRun run;
  OpenMenuDialog(&run, xvfb, kItemSettings, "System Config",
                 VANTOR_BINARY_DIR "/settings_dialog.png", BothColumnsLabelled);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(BothColumnsLabelled(run)) << "see " VANTOR_BINARY_DIR "/settings_dialog.png";
  // Escape is Cancel; the game goes on until it is told to end.
  CloseMenuDialog(&run, "Escape", "System Config");
}

// A game that names its music while the music is off, and whose song is
// missing: ticking "BGMを鳴らす" in the settings dialog then fails to open
// the song, in two boxes over the dialog ("Midi Open Error", "Midi Open").
const char kSongMissingGame[] =
    ".game width=640 height=480\n.script 2\n  end\n.script 3\n"
    "  fill_music_names 0, \"Nosong\", 1, 255\n"
    "  L[8] = 0\n"
    "  load_music 0\n"
    "loop:\n  wait 10\n  goto loop\n";

// The square of the settings dialog's "BGMを鳴らす" box in its client area:
// where the dialog puts it in dialog units ({10, 108, 80, 10}), through
// the dialog's font.
DialogRect MusicBoxSquare() {
  DialogModel layout;
  layout.fontFace = Utf8ToCp932("ＭＳ Ｐゴシック");
  layout.fontPoints = 9;
  DialogMetrics metrics;
  DialogMeasure(layout, &metrics);
  DialogRect r = DialogToPixels(metrics, {10, 108, 80, 10});
  return {r.x, r.y, r.h, r.h};
}

// When a box or a dialog closes, the keys go back to the window it was
// modal for: to the game window after the quit box; to the settings dialog
// after each box over it, and to the game window after the dialog, which
// closes at once with the last box. Each box takes the keys as it shows,
// and Return answers it. Where no window manager runs nobody else would
// give them back, nor give them to the game window on a click, as the
// game does then.
TEST_P(BoxesXvfb, TheKeysGoBackAsBoxesAndDialogsClose) {
  TempDir game;
  std::string out;
  ASSERT_EQ(0, RunIn(game.path(), ShellQuote(VANTOR_BINARY_DIR "/mkdemo") + " .", &out)) << out;
  ASSERT_TRUE(
      WriteWholeFile(game.file("game.vg").c_str(), kSongMissingGame, sizeof kSongMissingGame - 1));
  ASSERT_EQ(0,
            RunIn(game.path(), ShellQuote(VANTOR_BINARY_DIR "/vasm") + " --game . game.vg", &out))
      << out;
  GameOnXvfb run;
  ASSERT_TRUE(run.Start(xvfb_, game.path(), {}, manager_));
  Display* dpy = run.connection.get();
  Window xid = run.xid;
  ASSERT_EQ(0, run.Xdotool("windowfocus --sync {id}"));
  auto keysOn = [&](Window w) {
    return PollFor([&] { return HasInputFocus(dpy, w); }, kXvfbDeadlineMs);
  };
  // The box captioned so (other than the game window) takes the keys, and
  // Return answers it.
  auto answer = [&](const char* caption) {
    Window box = 0;
    ASSERT_TRUE(
        PollFor([&] { return (box = FindMappedWindow(dpy, caption, xid)) != 0; }, kXvfbDeadlineMs))
        << "no box " << caption << "; " << ReadFileText(run.log);
    ASSERT_TRUE(keysOn(box)) << "the box " << caption << " did not take the keys";
    ASSERT_EQ(0, run.Xdotool("key Return"));
    ASSERT_TRUE(
        PollFor([&] { return FindMappedWindow(dpy, caption, xid) != box; }, kXvfbDeadlineMs));
  };

  AskToClose(dpy, xid);
  answer(kCaption);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(keysOn(xid)) << "the game window did not get the keys back from the quit box";

  int itemX, itemY;
  SettingsItemPoint(kItemSettings, &itemX, &itemY);
  ASSERT_EQ(0, run.MoveTo(itemX, kSdlStripHeight / 2));
  ASSERT_EQ(0, run.Xdotool("click 1"));
  ASSERT_EQ(0, run.MoveTo(itemX, itemY));
  ASSERT_EQ(0, run.Xdotool("click 1"));
  Window dialog = 0;
  ASSERT_TRUE(PollFor([&] { return (dialog = FindMappedWindow(dpy, "System Config")) != 0; },
                      kXvfbDeadlineMs))
      << ReadFileText(run.log);
  ASSERT_TRUE(keysOn(dialog)) << "the settings dialog did not take the keys";
  // Tick the music on (the box's square changes as it is drawn ticked),
  // then Return is OK.
  DialogRect square = MusicBoxSquare();
  auto squareShot = [&] {
    ScreenRect at = WindowOnScreen(dpy, dialog);
    return Screenshot(dpy, at.x + square.x, at.y + square.y, square.w, square.h);
  };
  std::vector<uint8_t> unticked;
  ASSERT_TRUE(PollFor([&] { return !(unticked = squareShot()).empty(); }, kXvfbDeadlineMs));
  ASSERT_EQ(0, run.Xdotool("mousemove --window " + std::to_string(dialog) + " " +
                           std::to_string(square.x + square.w / 2) + " " +
                           std::to_string(square.y + square.h / 2) + " click 1"));
  ASSERT_TRUE(PollFor([&] { return squareShot() != unticked; }, kXvfbDeadlineMs))
      << "the music box was not ticked";
  ASSERT_EQ(0, run.Xdotool("key Return"));
  answer("Midi Open Error");
  if (HasFatalFailure()) return;
  answer("Midi Open");
  if (HasFatalFailure()) return;
  EXPECT_TRUE(
      PollFor([&] { return FindMappedWindow(dpy, "System Config") == 0; }, kXvfbDeadlineMs));
  EXPECT_TRUE(keysOn(xid)) << "the game window did not get the keys back from the dialog";

  // With the keys taken away, a click on the game window gives them back.
  XSetInputFocus(dpy, None, RevertToNone, CurrentTime);
  XSync(dpy, False);
  ASSERT_EQ(0, run.Xdotool("mousemove --window {id} 30 " + std::to_string(kSdlStripHeight + 30) +
                           " click 1"));
  EXPECT_TRUE(keysOn(xid)) << "a click on the game window did not give it the keys";
  run.vantor.Signal(SIGTERM);
  EXPECT_EQ(0, run.vantor.Wait(kXvfbDeadlineMs)) << ReadFileText(run.log);
}

// The demo on an X server whose one display mode is the game's (640 x
// 480), under the window manager, in full screen in that mode or in a
// window, and focused. The caller checks HasFatalFailure().
void StartInGamesMode(GameOnXvfb* run, const TempDir& game, bool fullScreen,
                      const std::string& xvfb, const std::string& manager) {
  MakeDemo(game, fullScreen);
  if (::testing::Test::HasFatalFailure()) return;
  run->screen = "640x480x24";
  ASSERT_TRUE(run->Start(xvfb, game.path(), {}, manager));
  Display* dpy = run->connection.get();
  ASSERT_TRUE(PollFor(
      [&] {
        ScreenRect at = WindowOnScreen(dpy, run->xid);
        return !fullScreen || (at.x == 0 && at.y == 0 && at.w == kGameW && at.h == kGameH);
      },
      kXvfbDeadlineMs));
  ASSERT_EQ(0, run->Xdotool("windowfocus --sync {id}"));
}

// Full screen where the display offers the game's own mode (here the X
// server's one mode is 640 x 480): the game switches to it, and its own
// quit box stands over it without minimising it; the keys come back to it
// after. Another program taking the keys minimises it, as a player expects
// of a game that changed the display's mode. Beside it, the same box over
// the game in a window. Full screen in a mode is asked of a window manager.
class GamesModeXvfb : public BoxesXvfb {};

INSTANTIATE_TEST_SUITE_P(Desktops, GamesModeXvfb, ::testing::Values(kOpenbox, kFluxbox),
                         DesktopName);

TEST_P(GamesModeXvfb, OnlyAnotherProgramMinimisesTheGame) {
  for (bool fullScreen : {true, false}) {
    SCOPED_TRACE(fullScreen ? "full screen" : "in a window");
    TempDir game;
    GameOnXvfb run;
    run.env = {"VANTOR_TRACE=1"};
    StartInGamesMode(&run, game, fullScreen, xvfb_, manager_);
    if (HasFatalFailure()) return;
    Display* dpy = run.connection.get();
    Window xid = run.xid;
    // The game heard that it has the keys (right after a change of mode SDL
    // tells it late).
    ASSERT_TRUE(PollFor(
        [&] {
          return ReadFileText(run.log).find("game window: has the keys") != std::string::npos;
        },
        kXvfbDeadlineMs));
    AskToClose(dpy, xid);
    Window box = WaitForQuitBox(run);
    ASSERT_NE(0u, box) << ReadFileText(run.log);
    if (fullScreen) {
      // The game heard that its window lost the keys, and settled that its
      // own box took them (right after a change of mode SDL tells it of
      // both late, and keys typed meanwhile go astray).
      EXPECT_TRUE(PollFor(
          [&] {
            std::string log = ReadFileText(run.log);
            size_t lost = log.find("game window: lost the keys");
            return lost != std::string::npos &&
                   log.find("the keys went to our own window", lost) != std::string::npos;
          },
          kXvfbDeadlineMs))
          << ReadFileText(run.log);
    }
    EXPECT_FALSE(Iconic(dpy, xid)) << "the game was minimised for its own box";
    EXPECT_TRUE(PollFor([&] { return StacksAbove(dpy, box, xid); }, kXvfbDeadlineMs));
    EXPECT_TRUE(PollFor([&] { return HasInputFocus(dpy, box); }, kXvfbDeadlineMs));
    ASSERT_EQ(0, run.Xdotool("key Return"));
    EXPECT_TRUE(PollFor([&] { return FindMappedWindow(dpy, kCaption, xid) == 0; }, kXvfbDeadlineMs))
        << ReadFileText(run.log);
    EXPECT_TRUE(PollFor([&] { return HasInputFocus(dpy, xid); }, kXvfbDeadlineMs));
    EXPECT_FALSE(Iconic(dpy, xid));
    if (fullScreen) {
      Window other = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 100, 100, 0, 0, 0);
      XMapWindow(dpy, other);
      ASSERT_TRUE(PollFor(
          [&] {
            XWindowAttributes attr;
            return XGetWindowAttributes(dpy, other, &attr) && attr.map_state == IsViewable;
          },
          kXvfbDeadlineMs));
      XSetInputFocus(dpy, other, RevertToParent, CurrentTime);
      XSync(dpy, False);
      EXPECT_TRUE(PollFor([&] { return Iconic(dpy, xid); }, kXvfbDeadlineMs))
          << "another program took the keys and the game stayed up; " << ReadFileText(run.log);
      XDestroyWindow(dpy, other);
      XSync(dpy, False);
    }
    run.vantor.Signal(SIGTERM);
    EXPECT_EQ(0, run.vantor.Wait(kXvfbDeadlineMs)) << ReadFileText(run.log);
  }
}

// A second start brings the minimised game back with its quit box up, and
// the player types Return as soon as the box has the keys: it answers the
// box, in full screen in the game's own mode (where the desktop's mode
// comes back as the game is minimised, and the game's as it comes back) as
// in a window.
class ComingBackXvfb : public BoxesXvfb {};

INSTANTIATE_TEST_SUITE_P(Desktops, ComingBackXvfb, ::testing::Values(kOpenbox, kIcewm),
                         DesktopName);

TEST_P(ComingBackXvfb, TheBoxTakesAReturnTypedAsItComesBack) {
  for (bool fullScreen : {true, false}) {
    SCOPED_TRACE(fullScreen ? "full screen" : "in a window");
    TempDir game;
    GameOnXvfb run;
    StartInGamesMode(&run, game, fullScreen, xvfb_, manager_);
    if (HasFatalFailure()) return;
    Display* dpy = run.connection.get();
    Window xid = run.xid;
    AskToClose(dpy, xid);
    Window box = WaitForQuitBox(run);
    ASSERT_NE(0u, box) << ReadFileText(run.log);
    ASSERT_TRUE(PollFor([&] { return HasInputFocus(dpy, box); }, kXvfbDeadlineMs));
    ASSERT_EQ(0, run.Xdotool("windowminimize --sync {id}"));
    ASSERT_TRUE(
        PollFor([&] { return !Viewable(dpy, xid) && !Viewable(dpy, box); }, kXvfbDeadlineMs));
    ChildProcess second;
    ASSERT_TRUE(second.Start({VANTOR_BINARY_DIR "/vantor", "demo", kCaption}, game.path(),
                             run.server.display, game.file("second.log")));
    ASSERT_TRUE(
        PollFor([&] { return Viewable(dpy, box) && HasInputFocus(dpy, box); }, kXvfbDeadlineMs))
        << "the box did not come back with the keys; " << ReadFileText(run.log);
    ASSERT_EQ(0, run.Xdotool("key Return"));
    EXPECT_TRUE(PollFor([&] { return FindMappedWindow(dpy, kCaption, xid) == 0; }, kXvfbDeadlineMs))
        << "the Return typed as the box came back was lost";
    EXPECT_EQ(0, second.Wait(kXvfbDeadlineMs)) << ReadFileText(game.file("second.log"));
    run.vantor.Signal(SIGTERM);
    EXPECT_EQ(0, run.vantor.Wait(kXvfbDeadlineMs)) << ReadFileText(run.log);
  }
}

#else

TEST(SdlDemoXvfb, DemoRunsInARealWindowWithItsMenuStrip) {
  GTEST_SKIP() << "built without libX11; demo window test skipped";
}

#endif

}  // namespace
