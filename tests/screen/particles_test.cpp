// Sprite sheets, sprites over the background copy, and particle steps
// against the motion formula.
#include "screen/particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/random.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/draw.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "tests/support/screen_pixels.h"
#include "tools/effectwriters.h"

namespace {

const int kW = 32, kH = 24;

// A sheet of two 3 x 2 frames: frame f's pixel (c, r) is 10 f + 3 r + c + 1,
// its (1, 0) see-through.
std::vector<uint8_t> Sheet() {
  std::vector<std::vector<uint8_t>> frames(2, std::vector<uint8_t>(6));
  for (int f = 0; f < 2; f++)
    for (int i = 0; i < 6; i++) frames[f][i] = uint8_t(10 * f + i + 1);
  frames[0][1] = frames[1][1] = 255;
  return WriteSpriteSheet(3, 2, frames);
}
uint8_t SheetIndex(int f, int c, int r) {
  return c == 1 && r == 0 ? 255 : uint8_t(10 * f + 3 * r + c + 1);
}

class Particles : public ::testing::Test {
 protected:
  void SetUp() override { Start(false); }
  void Start(bool trueColor) {
    SetupScreen(kW, kH, trueColor);
    FillPattern(g_screen.backBuffer, 1);
    RefreshRect(0, 0, 0, kW, kH);
    PresentPass();
    HeadlessSetClock(1000);
  }
  void TearDown() override {
    ResetParticleState();
    TeardownScreen();
  }
  void LoadSheet() {
    std::vector<uint8_t> s = Sheet();
    ASSERT_EQ(LoadSpriteSheet(s.data(), s.size()), 1);
  }
  // A particle on sheet 0 with both motion blocks set.
  void Particle0(int startX, int startY, int speedX, int speedY, int wave, int amplitude,
                 int phaseStep, int delay = 0) {
    ::Particle p = {};
    p.sheet = 0;
    p.frameCount = 1;
    p.delay = delay;
    SetParticle(0, p);
    SetParticleMotion(0, kAxisX, 1, startX, speedX, wave, amplitude, 0, phaseStep);
    SetParticleMotion(0, kAxisY, 1, startY, speedY, 0, 0, 0, 0);
  }
  void Step(uint32_t ms) {
    HeadlessSetClock(ms);
    UpdateParticles();
  }
  const Sprite& Sprite0() { return g_particles.sprites[0]; }
};

TEST_F(Particles, SheetsLoadInOrderAndASeventeenthIsRefusedSilently) {
  std::vector<uint8_t> s = Sheet();
  for (int i = 0; i < kSpriteSheetLimit; i++) ASSERT_EQ(LoadSpriteSheet(s.data(), s.size()), 1);
  EXPECT_EQ(LoadSpriteSheet(s.data(), s.size()), 0);
  EXPECT_EQ(g_particles.sheetCount, kSpriteSheetLimit);
  EXPECT_TRUE(HeadlessBoxes().empty());
  EXPECT_EQ(g_particles.sheets[0].frameCount, 2);
  // The clip rectangle became the whole screen.
  EXPECT_EQ(g_particles.clipRight, kW);
  EXPECT_EQ(g_particles.clipBottom, kH);
  // Damaged sheets: no pixels a frame, or no header.
  FreeParticleEffect();
  const uint8_t empty[6] = {0, 0, 2, 0, 1, 2};
  EXPECT_EQ(LoadSpriteSheet(empty, sizeof empty), 0);
  EXPECT_EQ(LoadSpriteSheet(s.data(), 3), 0);
  EXPECT_EQ(g_particles.sheetCount, 0);
}

TEST_F(Particles, SpritesDrawOverTheBackgroundAndBehindTextOnlyWhereTheMaskIsClear) {
  LoadSheet();
  ASSERT_EQ(AllocSprites(2), 1);
  ASSERT_NE(ParticleBackground(), nullptr);
  // Text in the mask plane over the left half of sprite 1's place.
  FillMaskPlane(200, 100, 20, 10, 1, 2);
  RefreshRect(0, 0, 0, kW, kH);
  PlaceSprite(0, 0, 1, 1, 5, 5);    // in front, centred at (5, 5): left 4, top 4
  PlaceSprite(1, 0, 0, 0, 21, 11);  // behind: left 20, top 10
  PlaceSprite(2, 0, 0, 0, 0, 0);    // no such sprite
  PlaceSprite(0, 0, 2, 1, 9, 9);    // no such frame: ignored
  RedrawParticleLayer();
  for (int r = 0; r < 2; r++)
    for (int c = 0; c < 3; c++) {
      uint8_t i = SheetIndex(1, c, r);
      EXPECT_EQ(GetPixel(g_screen.displayBuffer, 4 + c, 4 + r),
                i == 255 ? PatternValue(4 + c, 4 + r, 1) : i);
      i = SheetIndex(0, c, r);
      uint32_t under = c == 0 ? 200 : PatternValue(20 + c, 10 + r, 1);
      EXPECT_EQ(GetPixel(g_screen.displayBuffer, 20 + c, 10 + r), i == 255 || c == 0 ? under : i)
          << c << "," << r;
    }
  // The copy keeps the screen without sprites; hiding one and drawing again
  // restores it.
  PlaceSprite(0, -1, 0, 0, 0, 0);
  RedrawParticleLayer();
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 4, 4), PatternValue(4, 4, 1));
  // The presentation pass shows what the display buffer holds.
  PresentPass();
  EXPECT_EQ(WindowPixel(20, 11), ShownColor(200));
  EXPECT_EQ(WindowPixel(21, 11), ShownColor(SheetIndex(0, 1, 1)));
}

TEST_F(Particles, SpritesIn24BitModeTakeThePaletteColoursAndTheClip) {
  TearDown();
  Start(true);
  LoadSheet();
  ASSERT_EQ(AllocSprites(1), 1);
  SetParticleClip(-5, -5, 5, 100);
  PlaceSprite(0, 0, 0, 1, 4, 1);  // left 3, top 0: its third column is clipped
  RedrawParticleLayer();
  const PaletteEntry& p = g_palettes.palette[SheetIndex(0, 0, 1)];
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 3, 1),
            (uint32_t(p.red) << 16) | (p.green << 8) | p.blue);
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 5, 1), PatternValue(5, 1, 1));
  EXPECT_EQ(g_particles.clipLeft, 0);
  EXPECT_EQ(g_particles.clipBottom, kH);
}

TEST_F(Particles, WithoutABackgroundCopyThereAreNoSprites) {
  TeardownScreen();
  HeadlessReset();
  ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
  LoadSheet();
  EXPECT_EQ(AllocSprites(4), 0);
  EXPECT_EQ(g_particles.spriteCount, 0);
  EXPECT_EQ(g_particles.sprites, nullptr);
  PlaceSprite(0, 0, 0, 1, 1, 1);
  DrawSprites();
  EXPECT_EQ(AllocSprites(-1), 0);
  EXPECT_EQ(AllocSprites(kSpriteLimit + 1), 0);
  PlatformStop();
  Start(false);
}

TEST_F(Particles, ACopyOfAnotherFrameSizeStandsForNone) {
  LoadSheet();
  ASSERT_EQ(AllocSprites(1), 1);
  ASSERT_EQ(SetScreenSize(kW * 2, kH), 1);
  EXPECT_EQ(ParticleBackground(), nullptr);
  EXPECT_EQ(PresentTarget(), g_screen.displayBuffer);
  RefreshRect(0, 0, 0, kW * 2, kH);
  PresentPass();
}

// The drawn x of a particle on the wave: the formula of the step, written
// out for one kind.
struct WaveCase {
  int wave;
  // Expected drawn x and stored x (tenths) after each of two steps.
  int drawn[2];
  int stored[2];
};

int Term(int wave, int amplitude, int phase) {
  double theta = ((phase / 10) % 360) * 3.14159265358979323846 / 180.0;
  int family = (wave - 1) / 4;
  double f = family == 0 ? std::sin(theta) : family == 1 ? std::cos(theta) : std::tan(theta);
  return int(std::clamp(amplitude * f, -32767.0, 32767.0));
}

TEST_F(Particles, WaveKindsOverTwoStepsFollowTheFormula) {
  LoadSheet();
  ASSERT_EQ(AllocSprites(1), 1);
  ASSERT_EQ(AllocParticles(1), 1);
  const int amplitude = 7, phaseStep = 300, speed = 15, start = 12;
  for (int wave = 1; wave <= 13; wave++) {
    Particle0(start, 5, speed, 0, wave, amplitude, phaseStep);
    StartParticles(1);
    int64_t stored = start * 10;
    for (int step = 0; step < 2; step++) {
      int phase = step * phaseStep;
      stored += speed;
      int64_t drawn = stored / 10;
      if (wave <= 12) {
        int t = Term(wave, amplitude, phase);
        switch ((wave - 1) % 4) {
          case 0:
            drawn += t;
            break;
          case 1:
            drawn -= t;
            break;
          case 2:
            stored += t;
            drawn = stored / 10;
            break;
          default:
            stored -= t;
            drawn = stored / 10;
        }
      }
      Step(1010 + 10 * step + 100 * wave);
      EXPECT_EQ(Sprite0().left, drawn - 1) << "wave " << wave << " step " << step;
      EXPECT_EQ(g_particles.particles[0].x, stored) << "wave " << wave << " step " << step;
    }
  }
}

TEST_F(Particles, TangentsNearNinetyDegreesAreClamped) {
  LoadSheet();
  ASSERT_EQ(AllocSprites(1), 1);
  ASSERT_EQ(AllocParticles(1), 1);
  // On the vertical axis, which has no drawn wrap: tan 90 degrees times
  // the amplitude is kept at 32,767 pixels.
  Particle0(10, 5, 0, 0, 0, 0, 0);
  SetParticleMotion(0, kAxisY, 1, 5, 0, kWaveTangent, 2000000000, 0, 0);
  g_particles.particles[0].motion[kAxisY].phase = 900;
  StartParticles(1);
  Step(1010);
  EXPECT_EQ(Sprite0().top, 5 + 32767 - 1);
}

TEST_F(Particles, DelayFiveHoldsFiveSteps) {
  LoadSheet();
  ASSERT_EQ(AllocSprites(1), 1);
  ASSERT_EQ(AllocParticles(1), 1);
  Particle0(10, 5, 20, 0, 0, 0, 0, 5);
  StartParticles(2);
  EXPECT_EQ(g_particles.due, 1020u);
  Step(1019);
  EXPECT_EQ(g_particles.particles[0].delay, 5) << "not due";
  for (int i = 0; i < 5; i++) Step(1020 + 20 * i);
  EXPECT_EQ(g_particles.particles[0].x, 100);
  EXPECT_EQ(Sprite0().kind, kSpriteHidden);
  Step(1120);
  EXPECT_EQ(g_particles.particles[0].x, 120);
  EXPECT_EQ(Sprite0().kind, kSpriteBehindText);
}

TEST_F(Particles, WrapAndRespawnBounds) {
  LoadSheet();
  ASSERT_EQ(AllocSprites(1), 1);
  ASSERT_EQ(AllocParticles(1), 1);
  SetParticleClip(0, 0, 30, 20);
  // Moving left: the drawn x wraps below left - 16, the stored x below
  // left - 20 pixels.
  Particle0(-15, 5, -20, 0, 0, 0, 0);
  StartParticles(1);
  Step(1010);  // stored -170: drawn -17 < -16 becomes right + 15
  EXPECT_EQ(Sprite0().left, 30 + 15 - 1);
  EXPECT_EQ(g_particles.particles[0].x, -170);
  Step(1020);
  Step(1030);  // stored -210 < -200: right x 10 + 150
  EXPECT_EQ(g_particles.particles[0].x, 30 * 10 + 150);
  // Moving right past right + 16 / right + 20.
  Particle0(46, 5, 20, 0, 0, 0, 0);
  Step(1040);  // stored 480: drawn 48 > 46 becomes left - 15
  EXPECT_EQ(Sprite0().left, -15 - 1);
  Step(1050);
  Step(1060);  // 520 > 500: left x 10 - 150
  EXPECT_EQ(g_particles.particles[0].x, -150);
  // Falling past bottom + 20: the particle respawns at its start (x 10).
  Particle0(7, 36, 0, 30, 0, 0, 0);
  Step(1070);
  EXPECT_EQ(g_particles.particles[0].y, 390);
  Step(1080);  // 420 > 400
  EXPECT_EQ(g_particles.particles[0].y, 360);
  EXPECT_EQ(g_particles.particles[0].x, 70);
  // A random start is drawn within the clip rectangle on respawn.
  Particle0(-1, -1, 0, -300, 0, 0, 0);
  for (int i = 0; i < 20; i++) {
    Step(1090 + 10 * i);
    const ::Particle& p = g_particles.particles[0];
    EXPECT_TRUE(p.x >= 0 && p.x < 300 && p.x % 10 == 0) << p.x;
  }
}

TEST_F(Particles, FramesCycleAndPhasesWrap) {
  LoadSheet();
  ASSERT_EQ(AllocSprites(1), 1);
  ASSERT_EQ(AllocParticles(1), 1);
  Particle0(10, 5, 0, 0, 1, 1, 1800);
  StartParticles(1);
  std::vector<uint32_t> offsets;
  std::vector<int> phases;
  for (int i = 0; i < 4; i++) {
    Step(1010 + 10 * i);
    offsets.push_back(Sprite0().frameOffset);
    phases.push_back(g_particles.particles[0].motion[kAxisX].phase);
  }
  // Frames 0, 1, 0, 1 (first 0, one further frame).
  EXPECT_EQ(offsets, (std::vector<uint32_t>{4, 10, 4, 10}));
  // 0 -> 1800 -> 3600 is above 3599: 0.
  EXPECT_EQ(phases, (std::vector<int>{1800, 0, 1800, 0}));
  // Huge steps do not overflow.
  g_particles.particles[0].motion[kAxisX].phaseStep = INT32_MAX;
  g_particles.particles[0].motion[kAxisX].speed = INT32_MAX;
  Step(1100);
  Step(1110);
}

TEST_F(Particles, ParticlesOffOrFreedDoNothing) {
  LoadSheet();
  ASSERT_EQ(AllocSprites(1), 1);
  ASSERT_EQ(AllocParticles(1), 1);
  Particle0(10, 5, 20, 0, 0, 0, 0);
  Step(1100);
  EXPECT_EQ(g_particles.particles[0].x, 100) << "particles are off";
  StartParticles(1);
  EndParticleEffect();
  Step(1200);
  EXPECT_EQ(ParticleBackground(), nullptr);
  // Out-of-range indexes and axes are ignored.
  ASSERT_EQ(AllocParticles(2), 1);
  SetParticleMotion(5, kAxisX, 1, 1, 1, 1, 1, 1, 1);
  SetParticleMotion(0, 2, 1, 1, 1, 1, 1, 1, 1);
  SetParticle(-1, ::Particle{});
  EXPECT_EQ(AllocParticles(-3), 0);
  EXPECT_EQ(g_particles.particleCount, 2);
}

}  // namespace
