// The SDL backend's menu strip on SDL's dummy video driver: the strip above
// the client area, clicks on it becoming menu commands, greyed items, and
// the strip following the engine's labels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl.h"

namespace {

const int kW = 320, kH = 200;

class SdlMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(PlatformStart(PlatformSdlBackend())) << SDL_GetError();
    ASSERT_TRUE(g_platform->createWindow("menu", kW, kH));
    g_platform->showWindow(true);
    // A client image of its own, so that whatever covers it shows.
    std::vector<uint8_t> pixels(static_cast<size_t>(kW) * kH * 3);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<uint8_t>(i * 7 / 3);
    PlatformFrame frame = {pixels.data(), kW, kH, 3, kW * 3, nullptr};
    g_platform->present(frame, {0, 0, kW, kH}, 0, 0);
    Drain();
  }
  void TearDown() override { PlatformStop(); }

  std::vector<EngineEvent> Drain() {
    std::vector<EngineEvent> out;
    EngineEvent e;
    while (g_platform->peekEvent(&e, true)) out.push_back(e);
    return out;
  }

  // Press and release a button at (x, y) in the window's pixels; the
  // events the engine got.
  std::vector<EngineEvent> Click(int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event in;
    memset(&in, 0, sizeof in);
    in.button.windowID = SDL_GetWindowID(SdlMainWindow());
    in.button.button = button;
    in.button.x = x;
    in.button.y = y;
    in.type = SDL_MOUSEBUTTONDOWN;
    in.button.state = SDL_PRESSED;
    SDL_PushEvent(&in);
    in.type = SDL_MOUSEBUTTONUP;
    in.button.state = SDL_RELEASED;
    SDL_PushEvent(&in);
    return Drain();
  }

  std::vector<EngineEvent> Move(int x, int y) {
    SDL_Event in;
    memset(&in, 0, sizeof in);
    in.type = SDL_MOUSEMOTION;
    in.motion.windowID = SDL_GetWindowID(SdlMainWindow());
    in.motion.x = x;
    in.motion.y = y;
    SDL_PushEvent(&in);
    return Drain();
  }

  std::vector<EngineEvent> Key(SDL_Keycode sym, SDL_Scancode code) {
    SDL_Event in;
    memset(&in, 0, sizeof in);
    in.key.windowID = SDL_GetWindowID(SdlMainWindow());
    in.key.keysym.sym = sym;
    in.key.keysym.scancode = code;
    in.type = SDL_KEYDOWN;
    SDL_PushEvent(&in);
    in.type = SDL_KEYUP;
    SDL_PushEvent(&in);
    return Drain();
  }

  // The middle of a strip entry, and of an item of the open list.
  std::vector<EngineEvent> ClickEntry(int entry) {
    const MenuStripHit& h = Sdl().stripHits[entry];
    return Click((h.x0 + h.x1) / 2, kSdlStripHeight / 2);
  }
  std::vector<EngineEvent> ClickListItem(int item) {
    const SdlState& s = Sdl();
    EXPECT_GE(s.openList, 0);
    if (s.openList < 0) return {};
    const MenuPopupHit& h = s.listHits.at(item);
    return Click(s.listRect.x + h.x + h.width / 2, s.listRect.y + h.y + h.height / 2);
  }

  // What the window shows in r (window pixels), top-down blue-green-red.
  std::vector<uint8_t> Shown(SDL_Rect r) {
    std::vector<uint8_t> px(static_cast<size_t>(r.w) * r.h * 3);
    SDL_Renderer* renderer = SDL_GetRenderer(SdlMainWindow());
    EXPECT_EQ(0, SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_BGR24, px.data(), r.w * 3))
        << SDL_GetError();
    return px;
  }

  std::vector<uint8_t> Kept() {
    const uint8_t* pixels;
    int w, h;
    if (!g_platform->windowImage(&pixels, &w, &h)) return {};
    return std::vector<uint8_t>(pixels, pixels + static_cast<size_t>(w) * h * 3);
  }

  const SDL_Rect kStripRect = {0, 0, kW, kSdlStripHeight};
  const SDL_Rect kClientRect = {0, kSdlStripHeight, kW, kH};
};

int Count(const std::vector<EngineEvent>& events, EventKind kind) {
  int n = 0;
  for (const EngineEvent& e : events) n += e.kind == kind;
  return n;
}

TEST_F(SdlMenu, StripSitsAboveAnUnchangedClientArea) {
  int w, h;
  SDL_GetWindowSize(SdlMainWindow(), &w, &h);
  EXPECT_EQ(kW, w);
  EXPECT_EQ(kH + kSdlStripHeight, h);
  g_platform->getClientSize(&w, &h);
  EXPECT_EQ(kW, w);
  EXPECT_EQ(kH, h);
  std::vector<uint8_t> kept = Kept();
  ASSERT_EQ(static_cast<size_t>(kW) * kH * 3, kept.size());
  EXPECT_TRUE(Shown(kClientRect) == kept);
  // The strip shows its own image, three entries with labels in it.
  ASSERT_EQ(static_cast<size_t>(kW) * kSdlStripHeight * 3, Sdl().stripImage.size());
  EXPECT_TRUE(Shown(kStripRect) == Sdl().stripImage);
  for (int i = 0; i < kSdlStripEntryCount; i++)
    EXPECT_LT(Sdl().stripHits[i].x0, Sdl().stripHits[i].x1) << i;

  // A click in the client area is the engine's, in client coordinates.
  std::vector<EngineEvent> got = Click(30, kSdlStripHeight + 40);
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(EventKind::ButtonDown, got[0].kind);
  EXPECT_EQ(30, got[0].x);
  EXPECT_EQ(40, got[0].y);
  // One on the strip beside its entries is nobody's.
  EXPECT_TRUE(Click(kW - 2, 5).empty());
}

TEST_F(SdlMenu, ChoosingAnItemPostsItsCommandOnly) {
  std::vector<uint8_t> kept = Kept();
  EXPECT_TRUE(ClickEntry(0).empty());  // "メニュー"
  ASSERT_EQ(0, Sdl().openList);
  // The list is drawn over the client area; the kept image is untouched.
  SDL_Rect list = Sdl().listRect;
  EXPECT_EQ(kSdlStripHeight, list.y);
  EXPECT_GT(list.w, 0);
  SDL_Rect under = {list.x, list.y, list.w, list.h};
  EXPECT_TRUE(Shown(under) == Sdl().listImage);
  EXPECT_TRUE(Kept() == kept);

  std::vector<EngineEvent> got = ClickListItem(1);  // "終了"
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(EventKind::MenuCommand, got[0].kind);
  EXPECT_EQ(40001, got[0].command);
  EXPECT_EQ(-1, Sdl().openList);
  // Closed: the client image shows again where the list was.
  EXPECT_TRUE(Shown(kClientRect) == kept);

  // The other list and the top-level item.
  ClickEntry(1);
  got = ClickListItem(0);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(40005, got[0].command);
  got = ClickEntry(2);  // "スキップ" has no list
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(40006, got[0].command);
  EXPECT_EQ(-1, Sdl().openList);
}

TEST_F(SdlMenu, ListClosesWithoutCommandOnEscapeOrAClickElsewhere) {
  ClickEntry(0);
  ASSERT_EQ(0, Sdl().openList);
  ClickEntry(0);  // its own entry again
  EXPECT_EQ(-1, Sdl().openList);

  ClickEntry(1);
  ASSERT_EQ(1, Sdl().openList);
  // The click that closes the list is not the game's, with either button.
  EXPECT_TRUE(Click(kW / 2, kSdlStripHeight + kH - 10, SDL_BUTTON_RIGHT).empty());
  EXPECT_EQ(-1, Sdl().openList);
  EXPECT_EQ(0, Count(Click(kW / 2, kSdlStripHeight + kH - 10), EventKind::MenuCommand));

  ClickEntry(0);
  EXPECT_TRUE(Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE).empty());
  EXPECT_EQ(-1, Sdl().openList);
  // With no list open the keys are the engine's again.
  EXPECT_EQ(2u, Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE).size());
  EXPECT_TRUE(Shown(kClientRect) == Kept());
}

TEST_F(SdlMenu, PointerHighlightsAndSlidesBetweenLists) {
  std::vector<uint8_t> plain = Sdl().stripImage;
  const MenuStripHit* hits = Sdl().stripHits;
  // Over the strip: highlighted, and the motion is not the engine's.
  EXPECT_TRUE(Move((hits[1].x0 + hits[1].x1) / 2, 5).empty());
  EXPECT_FALSE(Sdl().stripImage == plain);
  std::vector<EngineEvent> got = Move(10, kSdlStripHeight + 10);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(10, got[0].y);
  EXPECT_TRUE(Sdl().stripImage == plain);

  // With a list open, moving along the strip opens the neighbour's; moving
  // over an item highlights it; none of it reaches the engine.
  ClickEntry(0);
  EXPECT_TRUE(Move((hits[1].x0 + hits[1].x1) / 2, 5).empty());
  EXPECT_EQ(1, Sdl().openList);
  std::vector<uint8_t> list = Sdl().listImage;
  SDL_Rect r = Sdl().listRect;
  const MenuPopupHit& item = Sdl().listHits.at(1);
  EXPECT_TRUE(Move(r.x + item.x + 5, r.y + item.y + 5).empty());
  EXPECT_FALSE(Sdl().listImage == list);
  EXPECT_TRUE(Move(kW - 5, kSdlStripHeight + kH - 5).empty());
}

TEST_F(SdlMenu, GreyedItemsCannotBeChosen) {
  g_platform->setMenuItemEnabled(40001, false);
  g_platform->setMenuItemEnabled(40006, false);
  ClickEntry(0);
  EXPECT_TRUE(ClickListItem(1).empty());
  EXPECT_EQ(0, Sdl().openList);  // a greyed item leaves the list open
  std::vector<EngineEvent> got = ClickListItem(0);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(40048, got[0].command);
  EXPECT_TRUE(ClickEntry(2).empty());
  g_platform->setMenuItemEnabled(40006, true);
  EXPECT_EQ(1, Count(ClickEntry(2), EventKind::MenuCommand));
}

TEST_F(SdlMenu, StripFollowsTheSkipLabel) {
  std::vector<uint8_t> before = Sdl().stripImage;
  g_platform->setMenuItemLabel(40006, "ストップ");
  EXPECT_FALSE(Sdl().stripImage == before);
  EXPECT_TRUE(Shown(kStripRect) == Sdl().stripImage);
  g_platform->setMenuItemLabel(40006, "スキップ");
  EXPECT_TRUE(Sdl().stripImage == before);
  // Greying shows too.
  g_platform->setMenuItemEnabled(40006, false);
  EXPECT_FALSE(Sdl().stripImage == before);
  EXPECT_TRUE(Shown(kStripRect) == Sdl().stripImage);
}

TEST_F(SdlMenu, FullScreenStripIsAPopUpOverTheClientArea) {
  // A game of the screen's size, so full screen takes a mode of its size
  // and window pixels are client pixels.
  PlatformDesktop d;
  g_platform->getDesktop(&d);
  g_platform->setClientSize(d.width, d.height);
  std::vector<uint8_t> pixels(static_cast<size_t>(d.width) * d.height * 3);
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<uint8_t>(i * 5 / 7);
  PlatformFrame frame = {pixels.data(), d.width, d.height, 3, d.width * 3, nullptr};
  g_platform->present(frame, {0, 0, d.width, d.height}, 0, 0);
  ASSERT_TRUE(g_platform->setFullScreen(true, d.width, d.height));
  int w, h;
  SDL_GetWindowSize(SdlMainWindow(), &w, &h);
  ASSERT_EQ(d.width, w);
  ASSERT_EQ(d.height, h);
  std::vector<uint8_t> kept = Kept();
  SDL_Rect whole = {0, 0, d.width, d.height};
  // The pop-up is as tall as the engine takes it to be: it hides the strip
  // once the pointer is below that, so no row of it may lie lower.
  SDL_Rect top = {0, 0, d.width, kSdlPopupStripHeight};
  SDL_Rect under = {0, kSdlPopupStripHeight, d.width, d.height - kSdlPopupStripHeight};
  EXPECT_TRUE(Shown(whole) == kept);
  int ox, oy;
  g_platform->clientOrigin(&ox, &oy);
  PlatformRect r;
  g_platform->getWindowRect(&r);
  EXPECT_EQ(r.y, oy);
  // Hidden, the top of the screen is the game's.
  EXPECT_EQ(1, Count(Click(5, 5), EventKind::ButtonDown));
  g_platform->showMenuStrip(true);
  EXPECT_TRUE(Shown(top) == Sdl().stripImage);
  std::vector<uint8_t> keptUnder(kept.begin() + static_cast<long>(d.width) * top.h * 3, kept.end());
  EXPECT_TRUE(Shown(under) == keptUnder);
  EXPECT_EQ(1, Count(Click(5, kSdlPopupStripHeight), EventKind::ButtonDown));
  const MenuStripHit& first = Sdl().stripHits[0];
  EXPECT_TRUE(Click((first.x0 + first.x1) / 2, kSdlPopupStripHeight - 1).empty());
  ASSERT_EQ(0, Sdl().openList);
  g_platform->showMenuStrip(false);
  EXPECT_EQ(-1, Sdl().openList);
  EXPECT_TRUE(Shown(whole) == kept);

  // Back in a window the strip is always there; the pop-up request does
  // nothing to it.
  ASSERT_TRUE(g_platform->setFullScreen(false, d.width, d.height));
  SDL_GetWindowSize(SdlMainWindow(), &w, &h);
  EXPECT_EQ(d.height + kSdlStripHeight, h);
  g_platform->showMenuStrip(false);
  EXPECT_TRUE(Shown({0, 0, d.width, kSdlStripHeight}) == Sdl().stripImage);
  SDL_Rect client = {0, kSdlStripHeight, d.width, d.height};
  EXPECT_TRUE(Shown(client) == kept);
}

}  // namespace
