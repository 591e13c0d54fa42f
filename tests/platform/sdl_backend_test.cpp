// The SDL backend on SDL's dummy video driver: no display needed.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/instance.h"
#include "platform/platform.h"
#include "platform/sdl/sdl.h"
#include "tests/support/box_programs.h"

namespace {

// Frames in the screen code's layout: bottom-up rows, padded strides.
struct TestFrame {
  std::vector<uint8_t> pixels, palette;
  PlatformFrame frame;
};

// Every pixel says where it is: blue x, green y, red a mix of both.
TestFrame TrueColourFrame(int w, int h) {
  TestFrame t;
  int stride = (w * 3 + 3) & ~3;
  t.pixels.assign(static_cast<size_t>(stride) * h, 0xee);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t* p = &t.pixels[static_cast<size_t>(h - 1 - y) * stride + x * 3];
      p[0] = static_cast<uint8_t>(x * 5);
      p[1] = static_cast<uint8_t>(y * 6);
      p[2] = static_cast<uint8_t>(x * 3 + y * 11 + 1);
    }
  t.frame = {t.pixels.data(), w, h, 3, stride, nullptr};
  return t;
}

TestFrame PalettedFrame(int w, int h) {
  TestFrame t;
  int stride = (w + 3) & ~3;
  t.pixels.assign(static_cast<size_t>(stride) * h, 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      t.pixels[static_cast<size_t>(h - 1 - y) * stride + x] = static_cast<uint8_t>(x * 7 + y * 3);
  t.palette.resize(1024);
  for (int i = 0; i < 256; i++) {
    t.palette[i * 4 + 0] = static_cast<uint8_t>(i);
    t.palette[i * 4 + 1] = static_cast<uint8_t>(255 - i);
    t.palette[i * 4 + 2] = static_cast<uint8_t>(i * 3);
    t.palette[i * 4 + 3] = 0x5a;  // the unused byte must not leak into the image
  }
  t.frame = {t.pixels.data(), w, h, 1, stride, t.palette.data()};
  return t;
}

struct PresentCall {
  bool paletted;
  PlatformRect rect;
  int dstX, dstY;
};

// Whole frames, pieces at offsets, pieces hanging over every edge of the
// window, one wholly outside, and source rectangles reaching past the frame.
const PresentCall kCalls[] = {
    {false, {0, 0, 50, 40}, 0, 0},    {true, {0, 0, 37, 29}, 30, 22},
    {false, {10, 5, 20, 15}, 50, 40}, {false, {3, 4, 30, 20}, -7, -5},
    {true, {5, 6, 25, 20}, 55, -10},  {true, {0, 0, 37, 29}, -20, 35},
    {false, {0, 0, 50, 40}, 64, 0},   {false, {40, 30, 20, 20}, 10, 10},
    {true, {-3, -2, 10, 10}, 2, 2},   {false, {20, 20, 1, 1}, 63, 47},
};

const int kClientW = 64, kClientH = 48;

std::vector<uint8_t> KeptImage() {
  const uint8_t* pixels;
  int w, h;
  if (!g_platform->windowImage(&pixels, &w, &h)) return {};
  return std::vector<uint8_t>(pixels, pixels + static_cast<size_t>(w) * h * 3);
}

// The same presents through a backend; returns its kept image.
std::vector<uint8_t> PresentThrough(const PlatformBackend* backend) {
  if (backend == PlatformHeadlessBackend()) HeadlessReset();
  EXPECT_TRUE(PlatformStart(backend)) << backend->name;
  EXPECT_TRUE(g_platform->createWindow("present", kClientW, kClientH));
  g_platform->showWindow(true);
  TestFrame rgb = TrueColourFrame(50, 40), pal = PalettedFrame(37, 29);
  for (const PresentCall& c : kCalls)
    g_platform->present(c.paletted ? pal.frame : rgb.frame, c.rect, c.dstX, c.dstY);
  return KeptImage();
}

class SdlDummy : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
  void TearDown() override { PlatformStop(); }
  void StartSdl() {
    ASSERT_TRUE(PlatformStart(PlatformSdlBackend())) << SDL_GetError();
    ASSERT_TRUE(g_platform->createWindow("events", kClientW, kClientH));
  }
};

TEST_F(SdlDummy, PresentWritesTheSameImageAsHeadless) {
  std::vector<uint8_t> headless = PresentThrough(PlatformHeadlessBackend());
  PlatformStop();
  std::vector<uint8_t> sdl = PresentThrough(PlatformSdlBackend());
  ASSERT_EQ(headless.size(), static_cast<size_t>(kClientW * kClientH * 3));
  ASSERT_EQ(sdl.size(), headless.size());
  EXPECT_TRUE(sdl == headless);
  // The calls left both colours and some untouched black behind.
  EXPECT_NE(std::vector<uint8_t>(headless.size(), 0), headless);

  // What the renderer shows below the menu strip is the kept image: the
  // partial texture updates landed where the image changed.
  SDL_Renderer* renderer = SDL_GetRenderer(SdlMainWindow());
  ASSERT_NE(renderer, nullptr);
  std::vector<uint8_t> shown(sdl.size());
  SDL_Rect client = {0, kSdlStripHeight, kClientW, kClientH};
  ASSERT_EQ(
      0, SDL_RenderReadPixels(renderer, &client, SDL_PIXELFORMAT_BGR24, shown.data(), kClientW * 3))
      << SDL_GetError();
  EXPECT_TRUE(shown == sdl);

  // The kept image outlives the window, until a new window is made.
  g_platform->destroyWindow();
  EXPECT_FALSE(g_platform->windowExists());
  EXPECT_TRUE(KeptImage() == sdl);
  ASSERT_TRUE(g_platform->createWindow("again", 3, 2));
  EXPECT_EQ(std::vector<uint8_t>(18, 0), KeptImage());
}

TEST_F(SdlDummy, ClientSizeChangeBlanksTheImageAndSizesTheWindow) {
  StartSdl();
  TestFrame rgb = TrueColourFrame(50, 40);
  g_platform->present(rgb.frame, {0, 0, 50, 40}, 0, 0);
  g_platform->setClientSize(kClientW, kClientH);  // the same size keeps the pixels
  EXPECT_NE(std::vector<uint8_t>(kClientW * kClientH * 3, 0), KeptImage());
  g_platform->setClientSize(20, 0);
  int w, h;
  g_platform->getClientSize(&w, &h);
  EXPECT_EQ(20, w);
  EXPECT_EQ(1, h);
  EXPECT_EQ(std::vector<uint8_t>(60, 0), KeptImage());
  SDL_GetWindowSize(SdlMainWindow(), &w, &h);
  EXPECT_EQ(20, w);
  EXPECT_EQ(1 + kSdlStripHeight, h);
}

TEST_F(SdlDummy, EventsReachTheQueueInOurTerms) {
  StartSdl();
  EngineEvent e;
  while (g_platform->peekEvent(&e, true)) {
  }
  Uint32 id = SDL_GetWindowID(SdlMainWindow());
  SDL_Event in;
  memset(&in, 0, sizeof in);
  in.type = SDL_WINDOWEVENT;
  in.window.windowID = id;
  in.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&in);
  in.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&in);
  in.window.windowID = id + 100;  // not our window: dropped
  in.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&in);
  EngineEvent posted = SdlMakeEvent(EventKind::Notify);
  posted.notify = 7;
  g_platform->postEvent(posted);

  ASSERT_TRUE(g_platform->peekEvent(&e, false));
  EXPECT_EQ(EventKind::Close, e.kind);
  ASSERT_TRUE(g_platform->peekEvent(&e, true));  // peeking did not remove it
  EXPECT_EQ(EventKind::Close, e.kind);
  ASSERT_TRUE(g_platform->peekEvent(&e, true));
  EXPECT_EQ(EventKind::Deactivate, e.kind);
  ASSERT_TRUE(g_platform->peekEvent(&e, true));
  EXPECT_EQ(EventKind::Notify, e.kind);
  EXPECT_EQ(7, e.notify);
  EXPECT_FALSE(g_platform->peekEvent(&e, true));
}

TEST_F(SdlDummy, AnotherInstanceRaisesTheWindow) {
  StartSdl();
  char dir[] = "/tmp/vantor-sdl-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  ASSERT_EQ(InstanceResult::First, AcquireSingleInstance(dir));
  // What a second instance does: signal the first.
  kill(getpid(), SIGUSR1);
  EngineEvent e;
  bool raised = false;
  while (g_platform->peekEvent(&e, true)) raised |= e.kind == EventKind::Raise;
  EXPECT_TRUE(raised);
  EXPECT_FALSE(g_platform->peekEvent(&e, true));  // once per request
  ReleaseSingleInstance();
  unlink((std::string(dir) + "/.vantor.lock").c_str());
  rmdir(dir);
}

TEST_F(SdlDummy, TranslatesInputEvents) {
  StartSdl();
  SDL_Event in;
  EngineEvent e;

  memset(&in, 0, sizeof in);
  in.type = SDL_KEYDOWN;
  in.key.keysym.sym = SDLK_KP_ENTER;
  in.key.keysym.scancode = SDL_SCANCODE_KP_ENTER;
  ASSERT_TRUE(SdlTranslateEvent(in, &e));
  EXPECT_EQ(EventKind::KeyDown, e.kind);
  EXPECT_EQ(KeyReturn, e.key);
  in.type = SDL_KEYUP;
  in.key.keysym.sym = SDLK_CAPSLOCK;  // no code of ours
  in.key.keysym.scancode = SDL_SCANCODE_CAPSLOCK;
  EXPECT_FALSE(SdlTranslateEvent(in, &e));

  memset(&in, 0, sizeof in);
  in.type = SDL_MOUSEBUTTONDOWN;
  const Uint8 sdlButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
  const int ours[] = {ButtonLeft, ButtonRight, ButtonMiddle};
  for (int i = 0; i < 3; i++) {
    in.button.button = sdlButtons[i];
    in.button.x = 12 + i;
    in.button.y = -3;
    ASSERT_TRUE(SdlTranslateEvent(in, &e));
    EXPECT_EQ(EventKind::ButtonDown, e.kind);
    EXPECT_EQ(ours[i], e.buttons);
    EXPECT_EQ(12 + i, e.x);
    EXPECT_EQ(-3 - kSdlStripHeight, e.y);  // the client area starts below the strip
  }
  in.button.button = SDL_BUTTON_X1;
  EXPECT_FALSE(SdlTranslateEvent(in, &e));

  memset(&in, 0, sizeof in);
  in.type = SDL_MOUSEWHEEL;
  in.wheel.y = -2;
  ASSERT_TRUE(SdlTranslateEvent(in, &e));
  EXPECT_EQ(EventKind::Wheel, e.kind);
  EXPECT_EQ(-240, e.wheel);
  in.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  ASSERT_TRUE(SdlTranslateEvent(in, &e));
  EXPECT_EQ(240, e.wheel);

  memset(&in, 0, sizeof in);
  in.type = SDL_TEXTINPUT;
  strcpy(in.text.text, "あ");
  EXPECT_FALSE(SdlTranslateEvent(in, &e));  // text input is off
  g_platform->setTextInput(true);
  ASSERT_TRUE(SdlTranslateEvent(in, &e));
  EXPECT_EQ(EventKind::TextInput, e.kind);
  EXPECT_STREQ("あ", e.text);
  g_platform->setTextInput(false);

  memset(&in, 0, sizeof in);
  in.type = SDL_QUIT;
  ASSERT_TRUE(SdlTranslateEvent(in, &e));
  EXPECT_EQ(EventKind::Quit, e.kind);

  memset(&in, 0, sizeof in);
  in.type = SDL_WINDOWEVENT;
  in.window.windowID = SDL_GetWindowID(SdlMainWindow());
  in.window.event = SDL_WINDOWEVENT_EXPOSED;
  ASSERT_TRUE(SdlTranslateEvent(in, &e));
  EXPECT_EQ(EventKind::Paint, e.kind);
  EXPECT_EQ(0, e.x);
  EXPECT_EQ(0, e.y);
  in.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  ASSERT_TRUE(SdlTranslateEvent(in, &e));
  EXPECT_EQ(EventKind::Activate, e.kind);
}

TEST_F(SdlDummy, WindowPlacementAndDesktop) {
  StartSdl();
  PlatformDesktop d;
  g_platform->getDesktop(&d);
  EXPECT_GT(d.width, 0);
  EXPECT_GT(d.height, 0);
  EXPECT_TRUE(d.bitsPerPixel == 24 || d.bitsPerPixel == 32 || d.bitsPerPixel == 16)
      << d.bitsPerPixel;
  g_platform->moveWindow(30, 40);
  PlatformRect r;
  g_platform->getWindowRect(&r);
  int x, y;
  g_platform->clientOrigin(&x, &y);
  // The dummy driver's windows have no frame; the menu strip lies above
  // the client area.
  EXPECT_EQ(30, x);
  EXPECT_EQ(40 + kSdlStripHeight, y);
  EXPECT_EQ(30, r.x);
  EXPECT_EQ(40, r.y);
  EXPECT_EQ(kClientW, r.w);
  EXPECT_EQ(kClientH + kSdlStripHeight, r.h);
  // The screen saver is held off only while the game fills the screen.
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());
  EXPECT_TRUE(g_platform->setFullScreen(true, kClientW, kClientH));
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());
  EXPECT_TRUE(g_platform->setFullScreen(false, kClientW, kClientH));
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());
  int w, h;
  g_platform->getClientSize(&w, &h);
  EXPECT_EQ(kClientW, w);
  EXPECT_EQ(kClientH, h);
}

TEST_F(SdlDummy, MessageBoxWithoutDisplayTakesTheFirstButton) {
  // No window system to show a box on: it goes to stderr, whatever box
  // programs the machine has; a desktop's fail where no display answers.
  std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  std::string wayland = getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  StartSdl();
  for (bool failingBoxPrograms : {false, true}) {
    std::unique_ptr<FailingBoxPrograms> programs;
    if (failingBoxPrograms) programs = std::make_unique<FailingBoxPrograms>();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AnswerYes, g_platform->messageBox("c", "yes or no", BoxYesNo | BoxDefaultButton2));
    EXPECT_EQ(AnswerOk, g_platform->messageBox("c", "ok", BoxOk | BoxIconError));
    EXPECT_EQ(AnswerOk, g_platform->messageBox("c", "ok or cancel", BoxOkCancel));
    EXPECT_EQ(AnswerYes, g_platform->messageBox("c", "three", BoxYesNoCancel | BoxIconQuestion));
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("c: yes or no\n"), std::string::npos) << said;
    EXPECT_NE(said.find("c: three\n"), std::string::npos) << said;
  }
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
}

TEST_F(SdlDummy, MenuItemsKeepStateAndLabel) {
  StartSdl();
  SdlMenuItem item;
  EXPECT_FALSE(SdlMenuItemState(12345, &item));
  ASSERT_TRUE(SdlMenuItemState(40006, &item));  // the window's menu starts enabled
  EXPECT_TRUE(item.enabled);
  g_platform->setMenuItemLabel(40006, "スキップ");
  g_platform->setMenuItemEnabled(40006, false);
  g_platform->setMenuItemEnabled(40005, true);
  ASSERT_TRUE(SdlMenuItemState(40006, &item));
  EXPECT_FALSE(item.enabled);
  EXPECT_EQ("スキップ", item.label);
  ASSERT_TRUE(SdlMenuItemState(40005, &item));
  EXPECT_TRUE(item.enabled);
  EXPECT_EQ("コンフィグ", item.label);
}

// A game polls the buttons, in several places a pass: a click whose press
// and release come in one pump reads as held from the first poll until a
// poll a short hold later; a press on the menu strip never does.
TEST_F(SdlDummy, AClickReleasedBeforeAPollReadsAsHeldForAWhile) {
  StartSdl();
  auto click = [](int y) {
    SDL_Event in;
    memset(&in, 0, sizeof in);
    in.button.windowID = SDL_GetWindowID(SdlMainWindow());
    in.button.button = SDL_BUTTON_LEFT;
    in.button.x = 10;
    in.button.y = y;
    in.type = SDL_MOUSEBUTTONDOWN;
    SDL_PushEvent(&in);
    in.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&in);
    EngineEvent e;
    while (g_platform->peekEvent(&e, true)) {
    }
  };
  click(kSdlStripHeight + 10);
  EXPECT_EQ(ButtonLeft, g_platform->mouseButtons());
  EXPECT_EQ(ButtonLeft, g_platform->mouseButtons());
  SDL_Delay(40);
  g_platform->mouseButtons();
  EXPECT_EQ(0, g_platform->mouseButtons());
  click(kSdlStripHeight / 2);
  SdlCloseMenuList();
  EXPECT_EQ(0, g_platform->mouseButtons());
}

TEST_F(SdlDummy, LiveStateAndClock) {
  StartSdl();
  for (int k = 0; k < KeyCount; k++) EXPECT_FALSE(g_platform->isKeyDown(k)) << k;
  EXPECT_FALSE(g_platform->isKeyDown(-1));
  EXPECT_FALSE(g_platform->isKeyDown(KeyCount));
  EXPECT_EQ(0, g_platform->mouseButtons());
  // Every shape can be asked for, the out-of-range ones fall back to the arrow.
  for (int shape = -1; shape <= CursorCount; shape++) g_platform->setCursorShape(shape);
  uint32_t t0 = g_platform->milliseconds();
  g_platform->sleep(20);
  EXPECT_GE(g_platform->milliseconds() - t0, 20u);
}

}  // namespace
