// The display a windowed run opens: with none to be had (a wrong DISPLAY, a
// missing XAUTHORITY) both programs say so and end, leaving nothing that
// would swallow a later start; on SDL's Wayland driver (in a nested
// compositor) the game's boxes are its own dialogs, and take the keys.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"

// Last: the X headers' macros would clash with names in the headers above.
#ifdef VANTOR_HAVE_X11
#include "tests/platform/weston_support.h"
#include "tests/platform/xvfb_support.h"
#endif

namespace {

#ifdef VANTOR_HAVE_X11

const char kCaption[] = "Vantor Demo";

// The demo's folder; with text, its game in the demo's place.
::testing::AssertionResult MakeGame(const TempDir& game, const std::string& text = "") {
  std::string out;
  if (RunIn(game.path(), ShellQuote(VANTOR_BINARY_DIR "/mkdemo") + " .", &out) != 0)
    return ::testing::AssertionFailure() << out;
  if (text.empty()) return ::testing::AssertionSuccess();
  if (!WriteWholeFile(game.file("game.vg").c_str(), text.data(), text.size()) ||
      RunIn(game.path(), ShellQuote(VANTOR_BINARY_DIR "/vasm") + " --game . game.vg", &out) != 0)
    return ::testing::AssertionFailure() << out;
  return ::testing::AssertionSuccess();
}

// An X server that lets in only clients with its cookie, as a desktop's
// does; the cookie's file for clients.
struct ServerWithAuth {
  TempDir dir;
  XvfbServer server;
  std::string clientAuth;

  ::testing::AssertionResult Start(const std::string& xvfb) {
    const std::string cookie = "0123456789abcdef0123456789abcdef";
    std::string serverAuth = dir.file("server.auth"), out;
    clientAuth = dir.file("client.auth");
    // The server takes every cookie of its file, whatever display it names.
    if (RunIn("/", "xauth -f " + serverAuth + " add :0 . " + cookie, &out) != 0)
      return ::testing::AssertionFailure() << "xauth: " << out;
    server.options = {"-auth", serverAuth};
    std::string why;
    if (!server.Start(xvfb, &why)) return ::testing::AssertionFailure() << why;
    if (RunIn("/", "xauth -f " + clientAuth + " add " + server.display + " . " + cookie, &out) != 0)
      return ::testing::AssertionFailure() << "xauth: " << out;
    return ::testing::AssertionSuccess();
  }
};

// A windowed start of the game and of the updater where no display can be
// opened ends at once with a failure status and says why; a later start
// with the display (here the game's) is not swallowed by a lock, and a
// headless run never needs a display.
TEST(DisplayXvfb, AStartWithNoDisplaySaysSoAndEnds) {
  std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb not installed; display test skipped";
  if (FindProgram("xauth").empty()) GTEST_SKIP() << "xauth not installed; display test skipped";
  TempDir game, noWayland;
  ASSERT_TRUE(MakeGame(game));
  ServerWithAuth x;
  ASSERT_TRUE(x.Start(xvfb));
  std::unique_ptr<Display, int (*)(Display*)> connection(nullptr, XCloseDisplay);
  {
    EnvOverride authority({{"XAUTHORITY", x.clientAuth}});
    connection.reset(XOpenDisplay(x.server.display.c_str()));
  }
  ASSERT_NE(nullptr, connection) << "the test's own cookie is refused";
  // No driver named, and no Wayland compositor to fall back on.
  const std::vector<std::string> seen = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY",
                                         "XDG_RUNTIME_DIR=" + noWayland.path()};
  struct Case {
    const char* name;
    std::string display, authority;
  } cases[] = {
      {"a wrong DISPLAY", ":nonexistent", x.clientAuth},
      {"a missing XAUTHORITY", x.server.display, game.file("missing.auth")},
  };
  // The end time only bounds a run that would otherwise go on unseen.
  const std::vector<std::vector<std::string>> programs = {
      {VANTOR_BINARY_DIR "/vantor", "--run-ms", "5000", "demo", kCaption},
      {VANTOR_BINARY_DIR "/updater", "--run-ms", "5000"}};
  for (const Case& c : cases) {
    for (const std::vector<std::string>& program : programs) {
      SCOPED_TRACE(std::string(c.name) + ", " + program[0]);
      std::vector<std::string> env = seen;
      env.push_back("XAUTHORITY=" + c.authority);
      ChildProcess run;
      std::string log = game.file("unseen.log");
      ASSERT_TRUE(run.Start(program, game.path(), c.display, log, env));
      EXPECT_EQ(1, run.Wait(kXvfbDeadlineMs)) << ReadFileText(log);
      EXPECT_NE(std::string::npos, ReadFileText(log).find("cannot open the display"))
          << ReadFileText(log);
    }
    // The headless run beside it.
    std::string out;
    EXPECT_EQ(0,
              RunIn(game.path(),
                    "DISPLAY=" + c.display + " XAUTHORITY=" + c.authority + " " +
                        ShellQuote(VANTOR_BINARY_DIR "/vantor") + " --headless --run-ms 500 demo",
                    &out))
        << out;
  }
  // The game started again with its display shows its window.
  std::vector<std::string> env = seen;
  env.push_back("XAUTHORITY=" + x.clientAuth);
  ChildProcess shown;
  std::string log = game.file("shown.log");
  ASSERT_TRUE(shown.Start({VANTOR_BINARY_DIR "/vantor", "demo", kCaption}, game.path(),
                          x.server.display, log, env));
  EXPECT_TRUE(
      PollFor([&] { return FindMappedWindow(connection.get(), kCaption) != 0; }, kXvfbDeadlineMs))
      << ReadFileText(log);
  shown.Signal(SIGTERM);
  EXPECT_EQ(0, shown.Wait(kXvfbDeadlineMs)) << ReadFileText(log);
}

// The game on SDL's Wayland driver, in a compositor whose decorations draw
// their titles through fontconfig as a desktop's do: a box after the game
// window shows (a picture set the game lacks) is the game's own dialog,
// drawn in the compositor, and the game goes on with it up until it is
// told to end.
TEST(DisplayXvfb, ABoxOnTheWaylandDriverIsTheGamesOwn) {
  TempDir game;
  ASSERT_TRUE(MakeGame(game,
                       ".game width=320 height=240\n.script 2\n  end\n.script 3\n"
                       "  load_picture_set 0:9\nloop:\n  wait 10\n  goto loop\n"));
  WaylandDesktop desktop;
  std::string why = desktop.Start();
  if (!why.empty()) GTEST_SKIP() << why;
  ChildProcess vantor;
  std::string log = game.file("vantor.log");
  ASSERT_TRUE(desktop.Run(&vantor,
                          {VANTOR_BINARY_DIR "/vantor", "--transcript", "t.txt", "demo", kCaption},
                          game.path(), log));
  EXPECT_TRUE(desktop.ShowsADialogAndEndsWith(&vantor, 1, log));
  std::string t = ReadFileText(game.file("t.txt"));
  for (const char* line :
       {"box \"Miravel\" \"Graphics No Error Scn[0] Grp[9]\"\n", "dialog BOX init\n"})
    EXPECT_NE(std::string::npos, t.find(line)) << line << " in\n" << t;
  EXPECT_EQ(std::string::npos, t.find("cannot be shown")) << t;
}

#else

TEST(DisplayXvfb, AStartWithNoDisplaySaysSoAndEnds) {
  GTEST_SKIP() << "built without libX11; display test skipped";
}

#endif

}  // namespace
