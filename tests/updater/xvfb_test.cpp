// The real updater on a real X server (Xvfb): UPDATE shows its Japanese
// text legibly (a screenshot goes to the build tree), a click on
// "アップデート" opens RUN, whose failure boxes Return answers, and a click on
// "終了" ends the program with status 0. Skips itself where Xvfb or xdotool
// is not installed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/file.h"
#include "platform/snapshot.h"
#include "platform/text.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"
#include "tools/updatewriter.h"
#include "updater/dialogs.h"

// Last: the X headers' macros would clash with names in the headers above.
#ifdef VANTOR_HAVE_X11
#include "tests/platform/weston_support.h"
#include "tests/platform/xvfb_support.h"
#endif

namespace {

#ifdef VANTOR_HAVE_X11

const char kUpdateCaption[] = "月の庭 アップデーター 1.01";

// Pixels near black: only text is drawn so dark.
int DarkPixels(const std::vector<uint8_t>& shot, int w, const DialogRect& r) {
  int n = 0;
  for (int y = r.y; y < r.y + r.h; y++)
    for (int x = r.x; x < r.x + r.w; x++) {
      const uint8_t* p = &shot[(static_cast<size_t>(y) * w + x) * 3];
      n += p[0] < 80 && p[1] < 80 && p[2] < 80;
    }
  return n;
}

DialogRect ControlPixels(const DialogMetrics& m, int id) {
  for (int i = 0; i < kUpdateDialog.controlCount; i++)
    if (kUpdateDialog.controls[i].id == id)
      return DialogToPixels(m, kUpdateDialog.controls[i].rect);
  return {0, 0, 0, 0};
}

// Version 1.00 installed with an empty pack (which matches every sum), and
// beside the updater an update to 1.01 whose file ends after its listed
// files.
struct OfferedUpdate {
  TempDir folder, install, windows;
  ::testing::AssertionResult Write() {
    std::string ini = "[GAME]\r\nInstDIR=" + install.path() + "\r\nVerson=100\r\n";
    if (!WriteWholeFile(windows.file("VantorInstall.ini").c_str(), ini.data(), ini.size()) ||
        !WriteWholeFile(install.file("ArchPac.Dat").c_str(), "", 0) ||
        !WriteUpdateFile(folder.file("Game_Update1.DAT"),
                         MakeUpdateHeader("月の庭", "GAME", 100, 101),
                         {MakeUpdateEntry("", "ArchPac.Dat", 1, 2)}))
      return ::testing::AssertionFailure() << "cannot write the update's folders";
    return ::testing::AssertionSuccess();
  }
};

// On a bare X server and under window managers (openbox, fluxbox).
class UpdaterDialogsXvfb : public ::testing::TestWithParam<TestDesktop> {};

INSTANTIATE_TEST_SUITE_P(Desktops, UpdaterDialogsXvfb,
                         ::testing::Values(kBareX, kOpenbox, kFluxbox), DesktopName);

TEST_P(UpdaterDialogsXvfb, UpdateIsLegibleAndItsButtonsWork) {
  std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb not installed; updater window test skipped";
  if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool not installed";
  std::string manager, why;
  if (!FindDesktop(GetParam(), &manager, &why)) GTEST_SKIP() << why;
  OfferedUpdate offered;
  ASSERT_TRUE(offered.Write());
  TempDir& folder = offered.folder;
  TempDir& windows = offered.windows;

  XvfbServer server;
  ASSERT_TRUE(server.Start(xvfb, &why)) << why;
  WindowManager windowManager;
  std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(server.display.c_str()),
                                                         XCloseDisplay);
  Display* dpy = connection.get();
  ASSERT_NE(nullptr, dpy) << server.display;
  if (!manager.empty()) {
    ASSERT_TRUE(windowManager.Start(manager, server.display, dpy, &why)) << why;
  }
  std::string log = folder.file("updater.log");
  std::string xdotool = "DISPLAY=" + server.display + " xdotool ";
  ChildProcess updater;
  ASSERT_TRUE(updater.Start({VANTOR_BINARY_DIR "/updater", "--transcript", "t.txt"}, folder.path(),
                            server.display, log, {"VANTOR_WINDOWS_DIR=" + windows.path()}));
  Window xid = 0;
  ASSERT_TRUE(
      PollFor([&] { return (xid = FindMappedWindow(dpy, kUpdateCaption)) != 0; }, kXvfbDeadlineMs))
      << "no window captioned " << kUpdateCaption << "; " << ReadFileText(log);

  XWindowAttributes attr;
  ASSERT_TRUE(XGetWindowAttributes(dpy, xid, &attr));
  int wx = 0, wy = 0;
  DialogModel layout;
  layout.fontFace = Utf8ToCp932(kUpdateDialog.fontFace);
  layout.fontPoints = kUpdateDialog.fontPoints;
  DialogMetrics metrics;
  DialogMeasure(layout, &metrics);
  // Its text and labels drawn (the window may stand empty a while on a
  // busy machine).
  auto labelled = [&](const std::vector<uint8_t>& shot) {
    for (int id : {kUpdateText, kButtonUpdate, kButtonEnd}) {
      DialogRect r = ControlPixels(metrics, id);
      if (r.x + r.w > attr.width || r.y + r.h > attr.height ||
          DarkPixels(shot, attr.width, r) < (id == kUpdateText ? 400 : 40))
        return false;
    }
    return true;
  };
  std::vector<uint8_t> shot;
  EXPECT_TRUE(PollFor(
      [&] {
        Window child;
        XTranslateCoordinates(dpy, xid, DefaultRootWindow(dpy), 0, 0, &wx, &wy, &child);
        shot = Screenshot(dpy, wx, wy, attr.width, attr.height);
        return !shot.empty() && labelled(shot);
      },
      kXvfbDeadlineMs));
  std::string png = VANTOR_BINARY_DIR "/updater_update.png";
  EXPECT_TRUE(WriteImageFile(png.c_str(), shot.data(), attr.width, attr.height)) << png;

  // Centred on the screen by its frame (within the rounding of the centre
  // its model gives), and its text and labels drawn. Fluxbox does not tell
  // the frame it will draw before the window shows: there the frame's
  // corner lies where the centred client area's would.
  ScreenRect frame = FrameOnScreen(dpy, xid), centred = frame;
  if (GetParam().manager == kFluxbox.manager) centred = WindowOnScreen(dpy, xid);
  EXPECT_NEAR((1024 - centred.w) / 2, frame.x, 1);
  EXPECT_NEAR((768 - centred.h) / 2, frame.y, 1);
  for (int id : {kUpdateText, kButtonUpdate, kButtonEnd}) {
    DialogRect r = ControlPixels(metrics, id);
    ASSERT_LE(r.x + r.w, attr.width) << id;
    ASSERT_LE(r.y + r.h, attr.height) << id;
    EXPECT_GE(DarkPixels(shot, attr.width, r), id == kUpdateText ? 400 : 40) << id << " in " << png;
  }

  // "アップデート": RUN opens and fails (the update file ends after its
  // listed files): Return answers its two boxes, the damaged file's and
  // the failure's, each of which takes the keys as it shows. Then they go
  // back to UPDATE, whose Escape and Return would do nothing without them.
  auto click = [&](int id) {
    DialogRect r = ControlPixels(metrics, id);
    return RunIn(folder.path(), xdotool + "mousemove --window " + std::to_string(xid) + " " +
                                    std::to_string(r.x + r.w / 2) + " " +
                                    std::to_string(r.y + r.h / 2) +
                                    " mousedown 1 sleep 0.2 mouseup 1");
  };
  ASSERT_EQ(0, click(kButtonUpdate));
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    Window box = 0;
    EXPECT_TRUE(
        PollFor([&] { return (box = FindMappedWindow(dpy, "Error")) != 0; }, kXvfbDeadlineMs))
        << ReadFileText(log);
    if (!box) break;
    // Each box belongs to RUN (whose caption the run sets), RUN to UPDATE.
    Window run = TransientFor(dpy, box);
    EXPECT_NE(xid, run);
    EXPECT_EQ(xid, TransientFor(dpy, run));
    EXPECT_TRUE(PollFor([&] { return HasInputFocus(dpy, box); }, kXvfbDeadlineMs))
        << "the box did not take the keys";
    EXPECT_EQ(0, RunIn(folder.path(), xdotool + "key Return"));
    EXPECT_TRUE(PollFor([&] { return FindMappedWindow(dpy, "Error") != box; }, kXvfbDeadlineMs));
  }
  EXPECT_TRUE(PollFor([&] { return FindMappedWindow(dpy, "Error") == 0; }, kXvfbDeadlineMs));
  // RUN's window goes once its box is answered.
  EXPECT_TRUE(PollFor([&] { return FindMappedWindow(dpy, "処理中です") == 0; }, kXvfbDeadlineMs));
  EXPECT_TRUE(PollFor([&] { return HasInputFocus(dpy, xid); }, kXvfbDeadlineMs))
      << "UPDATE did not get the keys back";
  // With the keys taken away, a click on UPDATE's text gives them back
  // (where no window manager runs, nobody else would).
  XSetInputFocus(dpy, None, RevertToNone, CurrentTime);
  XSync(dpy, False);
  DialogRect text = ControlPixels(metrics, kUpdateText);
  ASSERT_EQ(0, RunIn(folder.path(), xdotool + "mousemove --window " + std::to_string(xid) + " " +
                                        std::to_string(text.x + 4) + " " +
                                        std::to_string(text.y + 4) + " click 1"));
  EXPECT_TRUE(PollFor([&] { return HasInputFocus(dpy, xid); }, kXvfbDeadlineMs))
      << "a click on UPDATE did not give it the keys";
  // "終了" ends the program.
  ASSERT_EQ(0, click(kButtonEnd));
  EXPECT_EQ(0, updater.Wait(kXvfbDeadlineMs)) << ReadFileText(log);
  std::string t = ReadFileText(folder.file("t.txt"));
  for (const char* line : {"dialog UPDATE press 1", "dialog RUN open \"処理中です\" modal 239x65",
                           "box \"Error\" \"アップデートファイルが壊れています\"",
                           "box \"Error\" \"アップデートに失敗しました\"",
                           "dialog UPDATE text 1000 "
                           "\"アップデートは失敗しました。\\nインストールしなおして実行してみてく"
                           "ださい\"",
                           "dialog UPDATE press 2", "dialog UPDATE end 0", "exit 0"})
    EXPECT_NE(std::string::npos, t.find(line)) << line << " in\n" << t;
}

// The run options in a window: an end time ends the run as a quit does
// (UPDATE, modal, is cancelled first) and the transcript is written.
TEST(UpdaterXvfb, AWindowedRunEndsAtItsTimeWithItsTranscript) {
  std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb not installed; updater end time test skipped";
  OfferedUpdate offered;
  ASSERT_TRUE(offered.Write());
  TempDir& folder = offered.folder;
  XvfbServer server;
  std::string why;
  ASSERT_TRUE(server.Start(xvfb, &why)) << why;
  std::string log = folder.file("updater.log");
  ChildProcess updater;
  ASSERT_TRUE(updater.Start(
      {VANTOR_BINARY_DIR "/updater", "--run-ms", "2000", "--transcript", "t.txt"}, folder.path(),
      server.display, log, {"VANTOR_WINDOWS_DIR=" + offered.windows.path()}));
  EXPECT_EQ(0, updater.Wait(kXvfbDeadlineMs)) << ReadFileText(log);
  std::string t = ReadFileText(folder.file("t.txt"));
  for (const char* line : {"dialog UPDATE init\n", "dialog UPDATE command 2\n", "exit 0\nend\n"})
    EXPECT_NE(std::string::npos, t.find(line)) << line << " in\n" << t;
}

// On SDL's Wayland driver (in a nested compositor), UPDATE is shown as on
// X and waits for the player; the run's end time ends it.
TEST(UpdaterXvfb, UpdateShowsOnTheWaylandDriver) {
  OfferedUpdate offered;
  ASSERT_TRUE(offered.Write());
  WaylandDesktop desktop;
  std::string why = desktop.Start();
  if (!why.empty()) GTEST_SKIP() << why;
  std::string log = offered.folder.file("updater.log");
  ChildProcess updater;
  ASSERT_TRUE(desktop.Run(&updater, {VANTOR_BINARY_DIR "/updater", "--transcript", "t.txt"},
                          offered.folder.path(), log,
                          {"VANTOR_WINDOWS_DIR=" + offered.windows.path()}));
  EXPECT_TRUE(desktop.ShowsADialogAndEndsWith(&updater, 0, log));
  std::string t = ReadFileText(offered.folder.file("t.txt"));
  for (const char* line : {"dialog UPDATE init\n", "dialog UPDATE command 2\n", "exit 0\n"})
    EXPECT_NE(std::string::npos, t.find(line)) << line << " in\n" << t;
  EXPECT_EQ(std::string::npos, t.find("cannot be shown")) << t;
}

#else

TEST(UpdaterXvfb, UpdateIsLegibleAndItsButtonsWork) {
  GTEST_SKIP() << "built without libX11; updater window test skipped";
}

#endif

}  // namespace
