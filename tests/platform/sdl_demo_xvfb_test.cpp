// The real vantor on a real X server (Xvfb), playing the demo game: its
// window shows the title picture as the headless run does, with the menu
// strip above it; a click on the strip opens a list and is not the game's
// click; a click on the picture moves the demo on; a termination signal
// ends it cleanly. Screenshots of the window go to the build tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/font/menu_strip.h"
#include "platform/sdl/sdl.h"
#include "platform/snapshot.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"
#include "tools/game/mkdemo.h"

// Last: the X headers' macros would clash with names in the headers above.
#ifdef VANTOR_HAVE_X11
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
// game folder on it with its window found.
struct GameOnXvfb {
  XvfbServer server;
  // Closed before the server ends (Xlib ends a process whose server goes).
  std::unique_ptr<Display, int (*)(Display*)> connection{nullptr, XCloseDisplay};
  ChildProcess vantor;
  Window xid = 0;
  std::string log;

  ::testing::AssertionResult Start(const std::string& xvfb, const std::string& dir) {
    std::string why;
    if (!server.Start(xvfb, &why)) return ::testing::AssertionFailure() << why;
    connection.reset(XOpenDisplay(server.display.c_str()));
    if (!connection) return ::testing::AssertionFailure() << "no display " << server.display;
    log = dir + "/vantor.log";
    if (!vantor.Start({VANTOR_BINARY_DIR "/vantor", "demo", kCaption}, dir, server.display, log))
      return ::testing::AssertionFailure() << "vantor did not start";
    if (!PollFor([&] { return (xid = FindMappedWindow(connection.get(), kCaption)) != 0; }, 15000))
      return ::testing::AssertionFailure()
             << "no window captioned " << kCaption << "; " << ReadFileText(log);
    return ::testing::AssertionSuccess();
  }
};

TEST(SdlDemoXvfb, DemoRunsInARealWindowWithItsMenuStrip) {
  std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb not installed; demo window test skipped";
  if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool not installed; demo test skipped";
  TempDir game;
  std::string out;
  ASSERT_EQ(0, RunIn(game.path(), ShellQuote(VANTOR_BINARY_DIR "/mkdemo") + " .", &out)) << out;
  // What the title looks like, from a headless run of the same game.
  ASSERT_EQ(0, RunIn(game.path(),
                     ShellQuote(VANTOR_BINARY_DIR "/vantor") +
                         " --headless --run-ms 300 --screenshot title.bmp demo",
                     &out))
      << out;
  int tw = 0, th = 0;
  std::vector<uint8_t> title = ReadOurBmp(game.file("title.bmp"), &tw, &th);
  ASSERT_EQ(kGameW, tw);
  ASSERT_EQ(kGameH, th);

  XvfbServer server;
  std::string why;
  ASSERT_TRUE(server.Start(xvfb, &why)) << why;
  // Closed before the server ends (Xlib ends a process whose server goes).
  std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(server.display.c_str()),
                                                         XCloseDisplay);
  Display* dpy = connection.get();
  ASSERT_NE(nullptr, dpy) << server.display;
  std::string log = game.file("vantor.log");
  {
    ChildProcess vantor;
    ASSERT_TRUE(vantor.Start({VANTOR_BINARY_DIR "/vantor", "demo", kCaption}, game.path(),
                             server.display, log));
    Window xid = 0;
    EXPECT_TRUE(PollFor([&] { return (xid = FindMappedWindow(dpy, kCaption)) != 0; }, 15000))
        << "no window captioned " << kCaption << "; " << ReadFileText(log);
    XWindowAttributes attr;
    if (xid && XGetWindowAttributes(dpy, xid, &attr)) {
      // The client area of the game's size, with the strip above it.
      EXPECT_EQ(kGameW, attr.width);
      EXPECT_EQ(kGameH + kSdlStripHeight, attr.height);
      int wx = 0, wy = 0;
      Window child;
      XTranslateCoordinates(dpy, xid, DefaultRootWindow(dpy), 0, 0, &wx, &wy, &child);
      int cy = wy + kSdlStripHeight;
      std::vector<uint8_t> shot;
      bool same =
          PollFor([&] { return (shot = Screenshot(dpy, wx, cy, kGameW, kGameH)) == title; }, 5000);
      EXPECT_TRUE(same) << FirstDifference(shot, title, kGameW);
      std::vector<uint8_t> strip = Screenshot(dpy, wx, wy, kGameW, kSdlStripHeight);
      EXPECT_GT(LabelPixels(strip), 50) << "no labels drawn in the strip";
      std::vector<uint8_t> whole = Screenshot(dpy, wx, wy, kGameW, kGameH + kSdlStripHeight);
      WriteImageFile(VANTOR_BINARY_DIR "/sdl_demo_title.png", whole.data(), kGameW,
                     kGameH + kSdlStripHeight);

      // A click on "メニュー" opens its list over the picture.
      // The game polls the button and takes input only while its window
      // is active: focus it (there is no window manager to), and hold each
      // click long enough to be seen.
      std::string xdotool = "DISPLAY=" + server.display + " xdotool ";
      std::string id = std::to_string(xid);
      ASSERT_EQ(0, RunIn(game.path(), xdotool + "windowfocus --sync " + id));
      auto clickAt = [&](int x, int y) {
        return RunIn(game.path(), xdotool + "mousemove --window " + id + " " + std::to_string(x) +
                                      " " + std::to_string(y) + " mousedown 1 sleep 0.3 mouseup 1");
      };
      ASSERT_EQ(0, clickAt(20, kSdlStripHeight / 2));
      EXPECT_TRUE(
          PollFor([&] { return (shot = Screenshot(dpy, wx, cy, kGameW, kGameH)) != title; }, 5000))
          << "the list did not open";
      whole = Screenshot(dpy, wx, wy, kGameW, kGameH + kSdlStripHeight);
      WriteImageFile(VANTOR_BINARY_DIR "/sdl_demo_menu.png", whole.data(), kGameW,
                     kGameH + kSdlStripHeight);
      // A click on the picture closes the list; it is not the game's click,
      // so the title stays.
      ASSERT_EQ(0, clickAt(kGameW / 2, kSdlStripHeight + kGameH - 40));
      EXPECT_TRUE(
          PollFor([&] { return (shot = Screenshot(dpy, wx, cy, kGameW, kGameH)) == title; }, 5000))
          << FirstDifference(shot, title, kGameW);
      usleep(500000);
      EXPECT_TRUE(Screenshot(dpy, wx, cy, kGameW, kGameH) == title) << "the click reached the game";

      // A click on the title's START icon is the game's: the demo leaves
      // its title.
      ASSERT_EQ(0, clickAt(kDemoStartX, kSdlStripHeight + kDemoIconY));
      EXPECT_TRUE(PollFor([&] { return Screenshot(dpy, wx, cy, kGameW, kGameH) != title; }, 5000))
          << "the title stayed after a click";
    }
    // A termination signal ends the game without asking.
    vantor.Signal(SIGTERM);
    EXPECT_EQ(0, vantor.Wait(15000)) << ReadFileText(log);
  }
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
  EXPECT_TRUE(PollFor(shows, 8000)) << "the game area is not the movie's colour\n"
                                    << ReadFileText(run.log);
  WriteImageFile(VANTOR_BINARY_DIR "/sdl_movie.png", shot.data(), w, h);
  run.vantor.Signal(SIGTERM);
  EXPECT_EQ(0, run.vantor.Wait(15000)) << ReadFileText(run.log);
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
  XvfbServer server;
  std::unique_ptr<Display, int (*)(Display*)> connection{nullptr, XCloseDisplay};
  ChildProcess vantor;
  std::string log, xdotool;
  Window dialog = 0;
  XWindowAttributes attr{};
  std::vector<uint8_t> shot;  // the dialog once it no longer changes
};

// Start the demo, click the settings list's item and wait for the dialog
// titled title; its picture is kept at pngPath. The caller checks
// HasFatalFailure().
void OpenMenuDialog(MenuDialogRun* run, const std::string& xvfb, int item, const char* title,
                    const char* pngPath) {
  std::string out;
  ASSERT_EQ(0, RunIn(run->game.path(), ShellQuote(VANTOR_BINARY_DIR "/mkdemo") + " .", &out))
      << out;
  std::string why;
  ASSERT_TRUE(run->server.Start(xvfb, &why)) << why;
  run->connection.reset(XOpenDisplay(run->server.display.c_str()));
  Display* dpy = run->connection.get();
  ASSERT_NE(nullptr, dpy) << run->server.display;
  run->log = run->game.file("vantor.log");
  ASSERT_TRUE(run->vantor.Start({VANTOR_BINARY_DIR "/vantor", "demo", kCaption}, run->game.path(),
                                run->server.display, run->log));
  Window xid = 0;
  ASSERT_TRUE(PollFor([&] { return (xid = FindMappedWindow(dpy, kCaption)) != 0; }, 15000))
      << ReadFileText(run->log);
  run->xdotool = "DISPLAY=" + run->server.display + " xdotool ";
  std::string id = std::to_string(xid);
  ASSERT_EQ(0, RunIn(run->game.path(), run->xdotool + "windowfocus --sync " + id));
  auto clickAt = [&](int x, int y) {
    return RunIn(run->game.path(), run->xdotool + "mousemove --window " + id + " " +
                                       std::to_string(x) + " " + std::to_string(y) +
                                       " mousedown 1 sleep 0.3 mouseup 1");
  };
  int itemX, itemY;
  SettingsItemPoint(item, &itemX, &itemY);
  ASSERT_EQ(0, clickAt(itemX, kSdlStripHeight / 2));  // opens the list
  usleep(300000);
  ASSERT_EQ(0, clickAt(itemX, itemY));
  ASSERT_TRUE(PollFor([&] { return (run->dialog = FindMappedWindow(dpy, title)) != 0; }, 10000))
      << ReadFileText(run->log);
  ASSERT_TRUE(XGetWindowAttributes(dpy, run->dialog, &run->attr));
  int dx = 0, dy = 0;
  Window child;
  XTranslateCoordinates(dpy, run->dialog, DefaultRootWindow(dpy), 0, 0, &dx, &dy, &child);
  std::vector<uint8_t> last;
  // Drawn, and no longer changing.
  PollFor(
      [&] {
        last = run->shot;
        run->shot = Screenshot(dpy, dx, dy, run->attr.width, run->attr.height);
        return !run->shot.empty() && run->shot == last;
      },
      5000);
  ASSERT_FALSE(run->shot.empty());
  WriteImageFile(pngPath, run->shot.data(), run->attr.width, run->attr.height);
}

// Press key in the dialog, see it close, and end the game as a player's
// SIGTERM would.
void CloseMenuDialog(MenuDialogRun* run, const char* key, const char* title) {
  RunIn(run->game.path(),
        run->xdotool + "windowfocus --sync " + std::to_string(run->dialog) + " key " + key);
  EXPECT_TRUE(PollFor([&] { return FindMappedWindow(run->connection.get(), title) == 0; }, 5000));
  run->vantor.Signal(SIGTERM);
  EXPECT_EQ(0, run->vantor.Wait(15000)) << ReadFileText(run->log);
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
                 VANTOR_BINARY_DIR "/volume_dialog.png");
  if (HasFatalFailure()) return;
  // A row through the trackbars' middle crosses the four of them (and the
  // group boxes' frames on either side of each).
  int most = 0;
  for (int y = run.attr.height / 3; y < run.attr.height * 2 / 3; y++)
    most = std::max(most, Runs(run.shot, run.attr.width, y));
  EXPECT_GE(most, 4) << "see " VANTOR_BINARY_DIR "/volume_dialog.png";
  // OK ends the dialog; the game goes on until it is told to end.
  CloseMenuDialog(&run, "Return", "ボリュームの調整");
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
                 VANTOR_BINARY_DIR "/settings_dialog.png");
  if (HasFatalFailure()) return;
  // Both columns carry text: dark pixels in the left and the right half.
  auto dark = [&](int x0, int x1) {
    int n = 0;
    for (int y = 0; y < run.attr.height; y++)
      for (int x = x0; x < x1; x++) {
        const uint8_t* p = &run.shot[(static_cast<size_t>(y) * run.attr.width + x) * 3];
        n += p[0] < 80 && p[1] < 80 && p[2] < 80;
      }
    return n;
  };
  EXPECT_GE(dark(0, run.attr.width / 2), 400) << "see " VANTOR_BINARY_DIR "/settings_dialog.png";
  EXPECT_GE(dark(run.attr.width / 2, run.attr.width), 400)
      << "see " VANTOR_BINARY_DIR "/settings_dialog.png";
  // Escape is Cancel; the game goes on until it is told to end.
  CloseMenuDialog(&run, "Escape", "System Config");
}

#else

TEST(SdlDemoXvfb, DemoRunsInARealWindowWithItsMenuStrip) {
  GTEST_SKIP() << "built without libX11; demo window test skipped";
}

#endif

}  // namespace
