// The SDL view of the sample dialog on a real X server (Xvfb): its picture
// is saved in the build tree and its Japanese labels are drawn legibly, and
// real clicks and keys (xdotool) reach the procedure as commands. Skips
// itself where Xvfb or xdotool is not installed.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/platform.h"
#include "platform/sdl/sdl.h"
#include "platform/snapshot.h"
#include "tests/platform/dialog_sample.h"
#include "tests/support/watchdog.h"

// Last: the X headers define macros that clash with names above.
#ifdef VANTOR_HAVE_X11
#include <SDL_syswm.h>

#include "tests/platform/xvfb_support.h"
#endif

namespace {

#ifdef VANTOR_HAVE_X11

// Pixels near black: only text is drawn so dark.
bool Dark(const uint8_t* bgr) { return bgr[0] < 80 && bgr[1] < 80 && bgr[2] < 80; }

// A drawn sample shows at least this much text.
const int kDrawnDarkPixels = 100;

int DarkPixels(const std::vector<uint8_t>& shot, int w, const DialogRect& r) {
  int n = 0;
  for (int y = r.y; y < r.y + r.h; y++)
    for (int x = r.x; x < r.x + r.w; x++) n += Dark(&shot[(static_cast<size_t>(y) * w + x) * 3]);
  return n;
}

// What a run does once the dialog is on the screen: the keys and clicks
// it sends (an xdotool command; {x} {y} name a point of the client area
// that the run's Target sets), and what it checks.
struct SampleRun {
  std::string display;
  Display* dpy = nullptr;
  std::string xdotool;
  DialogHandle dialog = 0;
  Window xid = 0;
  int originX = 0, originY = 0;
  std::vector<uint8_t> shot;
  int w = 0, h = 0;
  pid_t helper = -1;
  SampleLog log;
  // A second xdotool command, run once the procedure has heard command
  // thenAfter (what the first did), and not before.
  std::string then;
  int thenAfter = 0;
};

SampleRun* g_run = nullptr;

bool Settled(SampleRun& r) {
  XWindowAttributes attr;
  if (!XGetWindowAttributes(r.dpy, r.xid, &attr) || attr.map_state != IsViewable) return false;
  Window child;
  XTranslateCoordinates(r.dpy, r.xid, DefaultRootWindow(r.dpy), 0, 0, &r.originX, &r.originY,
                        &child);
  r.w = attr.width;
  r.h = attr.height;
  std::vector<uint8_t> shot = Screenshot(r.dpy, r.originX, r.originY, r.w, r.h);
  // Drawn (its labels are: a window that is mapped but not yet drawn holds
  // still too) and no longer changing.
  bool same = !shot.empty() && shot == r.shot &&
              DarkPixels(shot, r.w, DialogRect{0, 0, r.w, r.h}) >= kDrawnDarkPixels;
  r.shot = std::move(shot);
  return same;
}

// xdotool's words on the display, {id} naming the dialog's window.
pid_t SpawnXdotool(const SampleRun& r, std::string command) {
  std::string id = std::to_string(r.xid);
  for (size_t at; (at = command.find("{id}")) != std::string::npos;) command.replace(at, 4, id);
  return Spawn("DISPLAY=" + r.display + " " + command);
}

// The sample's procedure, and when its posted command comes (the window is
// shown by then): wait for the picture, then let xdotool act.
void XvfbSampleProc(DialogHandle dialog, const DialogEvent& event, void* user) {
  SampleRun& r = *g_run;
  SampleDialogProc(dialog, event, &r.log);
  if (event.message != DialogMessage::Command) return;
  if (event.id == r.thenAfter && !r.then.empty()) {
    Finish(r.helper);
    r.helper = SpawnXdotool(r, r.then);
    r.then.clear();
    return;
  }
  if (event.id != kSamplePosted) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(SdlDialogWindow(dialog), &info)) return;
  r.xid = info.info.x11.window;
  for (int waited = 0; waited < kXvfbDeadlineMs && !Settled(r); waited += 20) {
    // A handler may pump to keep its dialog drawn, as long runs do.
    PumpOneMessage();
    SDL_Delay(20);
  }
  r.helper = SpawnXdotool(r, r.xdotool);
}

class DialogXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string program = FindProgram("Xvfb");
    if (program.empty()) GTEST_SKIP() << "Xvfb not installed; dialog view test skipped";
    if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool not installed";
    std::string why;
    ASSERT_TRUE(server_.Start(program, &why)) << why;
    env_ = std::make_unique<EnvOverride>(std::vector<std::pair<std::string, std::string>>{
        {"DISPLAY", server_.display}, {"SDL_VIDEODRIVER", "x11"}});
    dpy_ = XOpenDisplay(server_.display.c_str());
    ASSERT_NE(nullptr, dpy_);
    ASSERT_TRUE(PlatformStart(PlatformSdlBackend())) << SDL_GetError();
  }

  void TearDown() override {
    PlatformStop();
    if (dpy_) XCloseDisplay(dpy_);
  }

  // Runs the sample with xdotool's command; a watchdog ends a run that
  // hears nothing with a Quit, which the test then reports.
  int RunSample(SampleRun* r, const std::string& xdotool) {
    r->display = server_.display;
    r->dpy = dpy_;
    r->xdotool = xdotool;
    g_run = r;
    int code;
    {
      Watchdog watchdog("the end of the dialog by " + xdotool,
                        std::chrono::milliseconds(3 * kXvfbDeadlineMs), PostQuit);
      code = DialogRunModal(kSampleDialog, XvfbSampleProc, nullptr, 0);
    }
    EXPECT_EQ(0, Finish(r->helper)) << xdotool;
    g_run = nullptr;
    return code;
  }

  XvfbServer server_;
  std::unique_ptr<EnvOverride> env_;
  Display* dpy_ = nullptr;
};

TEST_F(DialogXvfb, LabelsAreLegibleAndClicksGiveCommands) {
  if (IsSkipped() || HasFatalFailure()) return;
  SampleRun run;
  // The clicks' places are known only once the window is placed: xdotool
  // asks the window for its position itself.
  DialogModel layout;
  layout.fontFace = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
  layout.fontPoints = 9;
  DialogMetrics metrics;
  DialogMeasure(layout, &metrics);
  auto centre = [&](int id) {
    for (const DialogControlTemplate& c : kSampleControls)
      if (c.id == id) {
        DialogRect px = DialogToPixels(metrics, c.rect);
        return std::to_string(px.x + 6) + " " + std::to_string(px.y + px.h / 2);
      }
    return std::string("0 0");
  };
  std::string click = "xdotool mousemove --window {id} ";
  // Cancel once the check box has taken its click.
  run.then = click + centre(DialogCommandCancel) + " click 1";
  run.thenAfter = kSampleCheck;
  EXPECT_EQ(DialogCommandCancel, RunSample(&run, click + centre(kSampleCheck) + " click 1"));
  ASSERT_FALSE(run.shot.empty());
  std::string png = std::string(VANTOR_BINARY_DIR) + "/dialog_sample.png";
  EXPECT_TRUE(WriteImageFile(png.c_str(), run.shot.data(), run.w, run.h)) << png;

  // Each label's area holds text; a bare area none.
  for (const DialogControlTemplate& c : kSampleControls) {
    if (!c.label[0]) continue;
    DialogRect px = DialogToPixels(metrics, c.rect);
    ASSERT_LE(px.x + px.w, run.w) << c.id;
    ASSERT_LE(px.y + px.h, run.h) << c.id;
    EXPECT_GE(DarkPixels(run.shot, run.w, px), 20) << c.label << " in " << png;
  }
  EXPECT_EQ(0, DarkPixels(run.shot, run.w, DialogToPixels(metrics, {5, 86, 50, 20}))) << png;
  EXPECT_EQ(0, DarkPixels(run.shot, run.w, DialogToPixels(metrics, {5, 72, 104, 10}))) << png;

  bool checked = false;
  for (const std::string& e : run.log.events) checked |= e == "command 1003";
  EXPECT_TRUE(checked);
}

TEST_F(DialogXvfb, TabMovesFocusAndReturnPressesTheDefaultButton) {
  if (IsSkipped() || HasFatalFailure()) return;
  SampleRun run;
  // Focus starts on the first radio button; Tab takes it to the second,
  // Space chooses it, Return presses "アップデート".
  EXPECT_EQ(DialogCommandOk,
            RunSample(&run, "xdotool windowfocus --sync {id} key Tab space Return"));
  std::string seen;
  for (const std::string& e : run.log.events) seen += e + ", ";
  EXPECT_NE(std::string::npos, seen.find("command 1011, command 1,")) << seen;
}

TEST_F(DialogXvfb, EscapeGivesCancel) {
  if (IsSkipped() || HasFatalFailure()) return;
  SampleRun run;
  EXPECT_EQ(DialogCommandCancel, RunSample(&run, "xdotool windowfocus --sync {id} key Escape"));
}

#else

TEST(DialogXvfb, LabelsAreLegibleAndClicksGiveCommands) {
  GTEST_SKIP() << "built without libX11; dialog view test skipped";
}

#endif

}  // namespace
