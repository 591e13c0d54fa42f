// The SDL backend's key table and its drawn cursors: pure functions, no window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl.h"

namespace {

// The two engine keys that the table leaves without any SDL key code or scancode.
bool HasNoPcKey(int key) { return key == KeyKanji || key == KeyHelp; }

// For each engine key, checks that its key code and its scancode each translate back to it, alone
// and together, and that no two engine keys share either code.
TEST(SdlKeys, EveryMappedKeyRoundTrips) {
  std::set<SDL_Keycode> keycodes;
  std::set<SDL_Scancode> scancodes;
  for (int key = 0; key < KeyCount; key++) {
    SDL_Keycode kc = SdlKeycodeForKey(key);
    SDL_Scancode sc = SdlScancodeForKey(key);
    if (HasNoPcKey(key)) {
      EXPECT_EQ(SDLK_UNKNOWN, kc) << key;
      EXPECT_EQ(SDL_SCANCODE_UNKNOWN, sc) << key;
      continue;
    }
    // ASSERT rather than EXPECT: an unknown code would make the reverse lookups below meaningless,
    // so the test stops at the first unmapped key.
    ASSERT_NE(SDLK_UNKNOWN, kc) << "key " << key << " has no SDL key code";
    ASSERT_NE(SDL_SCANCODE_UNKNOWN, sc) << "key " << key << " has no scancode";
    EXPECT_EQ(key, SdlKeyFromKeycode(kc)) << key;
    EXPECT_EQ(key, SdlKeyFromScancode(sc)) << key;
    EXPECT_EQ(key, SdlTranslateKey(kc, sc)) << key;
    // No two codes share an SDL key.
    EXPECT_TRUE(keycodes.insert(kc).second) << key;
    EXPECT_TRUE(scancodes.insert(sc).second) << key;
  }
}

// Codes that are not the table's own pair for a key, and layouts where the key code and the
// scancode disagree; a key of -1 means the event reaches no engine key.
TEST(SdlKeys, SecondKeysAndLayouts) {
  struct Row {
    SDL_Keycode kc;
    SDL_Scancode sc;
    int key;
  };
  const Row rows[] = {
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, KeyControl},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, KeyControl},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, KeyShift},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KeyReturn},
      {SDLK_KP_5, SDL_SCANCODE_KP_5, KeyNumpad0 + 5},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KeyDecimal},
      {SDLK_F12, SDL_SCANCODE_F12, KeyF12},
      {SDLK_0, SDL_SCANCODE_0, KeyDigit0},
      {SDLK_1, SDL_SCANCODE_1, KeyDigit0 + 1},
      {SDLK_z, SDL_SCANCODE_Z, KeyLetterA + 25},
      // A French layout: the key where a US keyboard has Q types A.
      {SDLK_a, SDL_SCANCODE_Q, KeyLetterA},
      // A layout whose letters are not Latin: the physical position counts.
      {0x0444 /* Cyrillic ef */, SDL_SCANCODE_A, KeyLetterA},
      {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, -1},
      {SDLK_LALT, SDL_SCANCODE_LALT, -1},
      {SDLK_KP_EQUALS, SDL_SCANCODE_KP_EQUALS, -1},
  };
  // The key code is streamed on failure because the rows carry no name.
  for (const Row& r : rows) EXPECT_EQ(r.key, SdlTranslateKey(r.kc, r.sc)) << r.kc;
}

TEST(SdlCursors, SevenDistinctShapesWithRims) {
  std::vector<std::vector<uint32_t>> drawn;
  uint32_t px[kSdlCursorSize * kSdlCursorSize];
  int hx, hy;
  // Shape CursorArrow and the out-of-range CursorCount both draw nothing and return false.
  EXPECT_FALSE(SdlDrawCursor(CursorArrow, px, &hx, &hy));
  EXPECT_FALSE(SdlDrawCursor(CursorCount, px, &hx, &hy));
  // Each shape from 1 to CursorCount - 1 must draw into the kSdlCursorSize-square buffer.
  for (int shape = 1; shape < CursorCount; shape++) {
    ASSERT_TRUE(SdlDrawCursor(shape, px, &hx, &hy));
    EXPECT_TRUE(hx >= 0 && hx < kSdlCursorSize && hy >= 0 && hy < kSdlCursorSize);
    // The hot spot is on the drawing, so a click lands where it points.
    EXPECT_NE(0u, px[hy * kSdlCursorSize + hx] >> 24) << shape;
    int opaque = 0, dark = 0;
    for (uint32_t p : px) {
      // Alpha is the top byte, and each pixel is either fully clear or fully opaque.
      opaque += (p >> 24) == 0xff;
      // Only exactly opaque black counts as dark, which is the rim the test name asks for.
      dark += p == 0xff000000;
      EXPECT_TRUE((p >> 24) == 0 || (p >> 24) == 0xff) << shape;
    }
    EXPECT_GT(opaque, 60) << shape;
    EXPECT_GT(dark, 20) << shape;
    EXPECT_LT(opaque, kSdlCursorSize * kSdlCursorSize / 2) << shape;
    drawn.emplace_back(px, px + kSdlCursorSize * kSdlCursorSize);
  }
  // Pairwise comparison; shape numbers are i + 1 because drawn[0] holds shape 1.
  for (size_t i = 0; i < drawn.size(); i++)
    for (size_t j = i + 1; j < drawn.size(); j++)
      EXPECT_NE(drawn[i], drawn[j]) << "shapes " << i + 1 << " and " << j + 1;
}

}  // namespace
