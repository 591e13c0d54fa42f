/*
 * Runs the sprite-particle effect, with all state in g_particles. LoadSpriteSheet copies sheets
 * in. AllocSprites copies the presented frame as the background and makes hidden sprites.
 * SetParticle and SetParticleMotion describe particles, and StartParticles starts them.
 * UpdateParticles then steps every used particle when its interval is due: the position, kept in
 * tenths of a pixel, moves by the speed and the wave of each axis, wraps across the clip
 * rectangle, and the drawn place goes to PlaceSprite for the sprite of the same index. DrawSprites
 * paints the placed sprites over the display buffer, so a particle whose index has no sprite is
 * never seen.
 */
#include "screen/particles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/game.h"
#include "core/random.h"
#include "data/bytes.h"
#include "platform/platform.h"
#include "screen/clip64.h"
#include "screen/draw.h"
#include "screen/palette.h"
#include "screen/screen.h"

ParticleState g_particles;

namespace {

const double kPi = 3.14159265358979323846;
// The wave term in pixels is kept within this before it becomes an
// integer: the tangent kinds reach any size near 90 degrees.
const double kWaveLimit = 32767.0;
// The period in degrees used when a block's period is zero or negative.
const int kFullCircle = 360;
// The highest phase in tenths of a degree (359.9 degrees); AdvancePhase restarts at 0 past it.
const int32_t kPhaseLimit = 3599;
// Palette index 255 in a sheet frame, and 255 in the mask plane's low byte, mean nothing is drawn
// there.
const uint8_t kSeeThrough = 255;

// Holds a 64-bit result to the int32 range rather than wrapping: INT32_MAX + 10 stays INT32_MAX.
int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The sprites and the background copy are freed together, since drawing sprites relies on the
// copy; loaded sheets stay.
void FreeSprites() {
  free(g_particles.sprites);
  free(g_particles.background);
  g_particles.sprites = nullptr;
  g_particles.background = nullptr;
  g_particles.spriteCount = 0;
}

// A random coordinate within [low, high) of the clip rectangle.
int32_t RandomWithin(int32_t low, int32_t high) {
  // The span is taken in 64 bits; an empty or inverted edge pair (high <= low) gives low itself.
  int64_t span = int64_t(high) - low;
  if (span <= 0) return low;
  return Saturate(int64_t(low) + RandomBelow(Saturate(span)));
}

// A start position in tenths: the block's start, or a random place within
// the clip rectangle on that axis for -1.
int32_t StartPosition(const MotionBlock& m, int axis) {
  int32_t start = m.start;
  if (start == -1)
    start = axis == kAxisX ? RandomWithin(g_particles.clipLeft, g_particles.clipRight)
                           : RandomWithin(g_particles.clipTop, g_particles.clipBottom);
  // Pixels become tenths: a start of 32 gives 320, and a random start is drawn in pixels first.
  return Saturate(int64_t(start) * 10);
}

// Returns a reference so ApplyWave and SetParticleMotion can write the stored x or y.
int32_t& Position(Particle& p, int axis) { return axis == kAxisX ? p.x : p.y; }

// The wave of one axis: returns the drawn coordinate, moving the stored
// position for the kinds that act on it.
int32_t ApplyWave(Particle& p, int axis) {
  MotionBlock& m = p.motion[axis];
  int32_t& position = Position(p, axis);
  int32_t drawn = position / 10;
  // A kind outside 1-12 draws the stored position unchanged, in whole pixels (position 327 tenths
  // draws at 32).
  if (m.wave < 1 || m.wave > kWaveKinds) return drawn;
  int period = m.period > 0 ? m.period : kFullCircle;
  // The phase in whole degrees, taken modulo the period, then in radians: phase 900 with period
  // 360 is 90 degrees.
  double theta = ((m.phase / 10) % period) * kPi / 180.0;
  // Kind 7 gives family 1 (cosine) and use 2 (added to the stored position); kind 1 gives sine
  // added to the drawn coordinate.
  int family = (m.wave - 1) / 4, use = (m.wave - 1) % 4;
  double f = family == 0 ? std::sin(theta) : family == 1 ? std::cos(theta) : std::tan(theta);
  // Amplitude 100 at tan(89.9 degrees), about 573, would give 57 300; it is held to 32 767.
  double term = std::clamp(double(m.amplitude) * f, -kWaveLimit, kWaveLimit);
  int32_t t = static_cast<int32_t>(term);
  switch (use) {
    case 0:
      return Saturate(int64_t(drawn) + t);
    case 1:
      return Saturate(int64_t(drawn) - t);
    // Uses 2 and 3 move the stored position, which is in tenths, so the same amplitude moves a
    // tenth as far as uses 0 and 1 and builds up step after step.
    case 2:
      position = Saturate(int64_t(position) + t);
      return position / 10;
    default:
      position = Saturate(int64_t(position) - t);
      return position / 10;
  }
}

void AdvancePhase(MotionBlock& m) {
  // Summed in 64 bits; past 3599 the phase restarts at 0 instead of wrapping: 3580 plus 50 gives
  // 0, not 30. Negative phases are kept unless below INT32_MIN.
  int64_t phase = int64_t(m.phase) + m.phaseStep;
  m.phase = phase > kPhaseLimit || phase < INT32_MIN ? 0 : int32_t(phase);
}

void StepParticle(int i, Particle& p) {
  // While the delay counts down, the particle neither moves nor is placed, so its sprite keeps its
  // last state (hidden after AllocSprites, whose zeroed entries are kind 0).
  if (p.delay > 0) {
    p.delay--;
    return;
  }
  // Edges are widened to 64 bits so the margins and the times-ten scaling below cannot overflow.
  const int64_t left = g_particles.clipLeft, top = g_particles.clipTop;
  const int64_t right = g_particles.clipRight, bottom = g_particles.clipBottom;
  p.x = Saturate(int64_t(p.x) + p.motion[kAxisX].speed);
  p.y = Saturate(int64_t(p.y) + p.motion[kAxisY].speed);
  int64_t dx = ApplyWave(p, kAxisX);
  int64_t dy = ApplyWave(p, kAxisY);
  // Only the drawn x wraps here: on a clip of 0-640, a drawn x of -17 is shown at 655; the stored
  // x is left for the test below.
  if (dx < left - 16)
    dx = right + 15;
  else if (dx > right + 16)
    dx = left - 15;
  PlaceSprite(i, p.sheet, p.frame, p.front, Saturate(dx), Saturate(dy));
  // The stored x wraps 20 pixels outside: on a clip of 0-640, an x below -200 tenths becomes 6550
  // (655 pixels). It runs after PlaceSprite, so the jump shows on the next step.
  if (p.x < (left - 20) * 10)
    p.x = Saturate(right * 10 + 150);
  else if (p.x > (right + 20) * 10)
    p.x = Saturate(left * 10 - 150);
  // Leaving 20 pixels above or below respawns both axes from their starts, drawing new random
  // starts where the start is -1.
  if (p.y < (top - 20) * 10 || p.y > (bottom + 20) * 10) {
    p.x = StartPosition(p.motion[kAxisX], kAxisX);
    p.y = StartPosition(p.motion[kAxisY], kAxisY);
  }
  // The frame numbers come from the script: the cycle also starts again at
  // the end of the number range.
  if (p.frame == INT32_MAX || int64_t(p.frame) + 1 > int64_t(p.firstFrame) + p.frameCount)
    p.frame = p.firstFrame;
  else
    p.frame++;
  // Phases advance after placing, so the first step draws at phase 0 as set by SetParticleMotion.
  AdvancePhase(p.motion[kAxisX]);
  AdvancePhase(p.motion[kAxisY]);
}

}  // namespace

uint8_t* ParticleBackground() {
  // A copy of another frame size or pixel size would be read and written
  // past its end: it stands for no copy until the effect is set up again.
  if (!g_particles.background || g_particles.backgroundWidth != g_screen.frameWidth ||
      g_particles.backgroundHeight != g_screen.frameHeight ||
      g_particles.backgroundBpp != ScreenBpp())
    return nullptr;
  return g_particles.background;
}

// A size above UINT32_MAX is refused, since the sheet keeps its size in 32 bits; full slots and
// bad headers return 0 without a message.
int LoadSpriteSheet(const uint8_t* data, size_t size) {
  if (g_particles.sheetCount >= kSpriteSheetLimit) return 0;
  if (!data || size < kSpriteSheetHeaderSize || size > UINT32_MAX) return 0;
  int32_t w = LoadLe16(data), h = LoadLe16(data + 2);
  // The size comes from the entry: a frame of no pixels holds nothing.
  if (w == 0 || h == 0) return 0;
  uint8_t* copy = static_cast<uint8_t*>(malloc(size));
  if (!copy) {
    PlatformMessageBox("Vantor", "スプライトデータの読み込み失敗", BoxOk);
    return 0;
  }
  memcpy(copy, data, size);
  // Whole frames only: a 16 x 16 entry of 604 bytes holds 600 / 256 = 2 frames; the rest is
  // ignored. An entry smaller than one frame loads with 0 frames, and PlaceSprite then refuses
  // every frame.
  int32_t frames = int32_t((size - kSpriteSheetHeaderSize) / (size_t(w) * size_t(h)));
  g_particles.sheets[g_particles.sheetCount++] = {copy, uint32_t(size), w, h, frames};
  g_particles.clipLeft = g_particles.clipTop = 0;
  g_particles.clipRight = g_game.screenWidth;
  g_particles.clipBottom = g_game.screenHeight;
  return 1;
}

void SetParticleClip(int left, int top, int right, int bottom) {
  // Every edge is kept within the screen, so widths and heights taken from
  // them cannot overflow; a right or bottom edge before its left or top one
  // leaves an empty clip.
  g_particles.clipLeft = std::clamp(left, 0, std::max(g_game.screenWidth, 0));
  g_particles.clipTop = std::clamp(top, 0, std::max(g_game.screenHeight, 0));
  g_particles.clipRight = std::clamp(right, 0, std::max(g_game.screenWidth, 0));
  g_particles.clipBottom = std::clamp(bottom, 0, std::max(g_game.screenHeight, 0));
}

int AllocSprites(int32_t n) {
  if (n < 0 || n > kSpriteLimit) return 0;
  // The copy is of what is presented now: the old copy when sprites exist
  // already (the display buffer then shows them).
  const uint8_t* shown = PresentTarget();
  uint8_t* copy = AllocFrameBuffer();
  // One spare entry keeps the block non-empty for n = 0; calloc zeroes every entry to kind 0,
  // hidden.
  Sprite* sprites = static_cast<Sprite*>(calloc(size_t(n) + 1, sizeof(Sprite)));
  if (!copy || !sprites || !shown) {
    // Every restore needs the copy: without it there are no sprites.
    free(copy);
    free(sprites);
    FreeSprites();
    return 0;
  }
  // The size is taken at the current pixel size; AllocFrameBuffer sizes for 3 bytes a pixel, so an
  // 8-bit copy fits too.
  memcpy(copy, shown, size_t(g_screen.frameWidth) * g_screen.frameHeight * ScreenBpp());
  // Freed only after the copy, because shown may be the old background itself.
  FreeSprites();
  g_particles.sprites = sprites;
  g_particles.spriteCount = n;
  g_particles.background = copy;
  g_particles.backgroundWidth = g_screen.frameWidth;
  g_particles.backgroundHeight = g_screen.frameHeight;
  g_particles.backgroundBpp = ScreenBpp();
  return 1;
}

void FreeParticleEffect() {
  // Sheets and sprites go; the particles stay until FreeParticles or EndParticleEffect.
  for (int i = 0; i < g_particles.sheetCount; i++) free(g_particles.sheets[i].data);
  memset(g_particles.sheets, 0, sizeof g_particles.sheets);
  g_particles.sheetCount = 0;
  FreeSprites();
}

void PlaceSprite(int i, int sheet, int frame, int front, int x, int y) {
  if (i < 0 || i >= g_particles.spriteCount || !g_particles.sprites) return;
  Sprite& s = g_particles.sprites[i];
  // Sheet -1 hides the sprite; any other invalid sheet or frame leaves the sprite as it was.
  if (sheet == -1) {
    s.kind = kSpriteHidden;
    return;
  }
  if (sheet < 0 || sheet >= g_particles.sheetCount) return;
  const SpriteSheet& sh = g_particles.sheets[sheet];
  if (frame < 0 || frame >= sh.frameCount) return;
  // x and y are the centre: a 16-wide frame at x 100 starts at 92.
  s.left = Saturate(int64_t(x) - sh.width / 2);
  s.top = Saturate(int64_t(y) - sh.height / 2);
  // Frame 2 of a 16 x 16 sheet starts at byte 4 + 2 x 256 = 516.
  s.frameOffset = uint32_t(kSpriteSheetHeaderSize + size_t(frame) * sh.width * sh.height);
  s.sheet = int16_t(sheet);
  s.kind = front ? kSpriteInFront : kSpriteBehindText;
}

void DrawSprites() {
  uint8_t* display = g_screen.displayBuffer;
  if (!g_particles.sprites || !display || !g_screen.maskPlane) return;
  const int bpp = ScreenBpp();
  // The highest index is drawn first, so lower-numbered sprites end up on top.
  for (int i = g_particles.spriteCount - 1; i >= 0; i--) {
    const Sprite& s = g_particles.sprites[i];
    if (s.kind == kSpriteHidden || s.sheet < 0 || s.sheet >= g_particles.sheetCount) continue;
    const SpriteSheet& sh = g_particles.sheets[s.sheet];
    VisibleRect v;
    // Clipped to the overlap of the particle clip and the frame; v gives the visible rectangle and
    // how many sheet pixels to skip.
    if (!ClipRect64(s.left, s.top, sh.width, sh.height, std::max(g_particles.clipLeft, 0),
                    std::max(g_particles.clipTop, 0),
                    std::min(g_particles.clipRight, g_screen.frameWidth),
                    std::min(g_particles.clipBottom, g_screen.frameHeight), &v))
      continue;
    for (int r = 0; r < v.h; r++) {
      const uint8_t* src =
          sh.data + s.frameOffset + size_t(v.skipY + r) * sh.width + size_t(v.skipX);
      const uint16_t* mask = MaskRow(v.y + r) + v.x;
      uint8_t* d = ScreenRow(display, v.y + r, bpp) + size_t(v.x) * bpp;
      for (int c = 0; c < v.w; c++, d += bpp) {
        uint8_t index = src[c];
        if (index == kSeeThrough) continue;
        // Behind the text: only where the mask plane shows no colour.
        if (s.kind == kSpriteBehindText && (mask[c] & 0xFF) != kSeeThrough) continue;
        if (bpp == 1) {
          *d = index;
        } else if (g_palettes.palette) {
          const PaletteEntry& p = g_palettes.palette[index];
          d[0] = p.blue;
          d[1] = p.green;
          d[2] = p.red;
        }
      }
    }
  }
}

void RedrawParticleLayer() {
  // Only while the background copy matches the current frame.
  if (!ParticleBackground()) return;
  int x = g_particles.clipLeft, y = g_particles.clipTop;
  int w = g_particles.clipRight - x, h = g_particles.clipBottom - y;
  // The clip rectangle is copied with CopyScreenRect (source 2) before the sprites are drawn over
  // it, and then marked dirty.
  CopyScreenRect(2, x, y, w, h, x, y);
  DrawSprites();
  UnionDirtyRect(x, y, w, h);
}

int AllocParticles(int32_t n) {
  if (n < 0 || n > kSpriteLimit) return 0;
  Particle* particles = static_cast<Particle*>(calloc(size_t(n) + 1, sizeof(Particle)));
  if (!particles) return 0;
  // Every slot starts at sheet -1, so UpdateParticles skips slots no record has been set for. The
  // old particles are freed only after the new block exists, so a failed call keeps them.
  for (int32_t i = 0; i < n; i++) particles[i].sheet = -1;
  FreeParticles();
  g_particles.particles = particles;
  g_particles.particleCount = n;
  return 1;
}

void FreeParticles() {
  free(g_particles.particles);
  g_particles.particles = nullptr;
  g_particles.particleCount = 0;
}

void SetParticle(int i, const Particle& record) {
  if (i < 0 || i >= g_particles.particleCount || !g_particles.particles) return;
  Particle& p = g_particles.particles[i];
  // The whole record is copied, delay included; the position and the frame are then replaced.
  p = record;
  p.x = StartPosition(p.motion[kAxisX], kAxisX);
  p.y = StartPosition(p.motion[kAxisY], kAxisY);
  p.frame = p.firstFrame;
}

void SetParticleMotion(int i, int axis, int setPosition, int start, int speed, int wave,
                       int amplitude, int period, int phaseStep) {
  if (i < 0 || i >= g_particles.particleCount || !g_particles.particles) return;
  if (axis != kAxisX && axis != kAxisY) return;
  Particle& p = g_particles.particles[i];
  // A new block restarts the phase at 0; without setPosition the stored position stays, so a
  // moving particle changes course without a jump.
  p.motion[axis] = {start, speed, wave, amplitude, 0, period ? period : kFullCircle, phaseStep};
  if (setPosition) Position(p, axis) = StartPosition(p.motion[axis], axis);
}

void StartParticles(int n) {
  g_particles.on = 1;
  // n is in tens of milliseconds: n 5 gives 50 ms; a negative n gives 0, a step on every due
  // check.
  g_particles.interval = uint32_t(std::clamp<int64_t>(int64_t(n) * 10, 0, INT32_MAX));
  g_particles.due = PlatformMilliseconds() + g_particles.interval;
  for (int32_t i = 0; i < g_particles.particleCount; i++)
    if (g_particles.particles[i].delay == -1)
      g_particles.particles[i].delay = RandomBelow(g_game.screenWidth);
}

void UpdateParticles() {
  if (!g_particles.on || !g_particles.particles) return;
  uint32_t now = PlatformMilliseconds();
  // The signed difference keeps the test right when the millisecond counter wraps.
  if (int32_t(now - g_particles.due) < 0) return;
  // The next time is counted from now, not from the old due time, so late ticks do not add
  // catch-up steps.
  g_particles.due = now + g_particles.interval;
  for (int32_t i = 0; i < g_particles.particleCount; i++) {
    Particle& p = g_particles.particles[i];
    if (p.sheet != -1) StepParticle(i, p);
  }
  // The whole clip rectangle is marked dirty after each step.
  UnionDirtyRect(g_particles.clipLeft, g_particles.clipTop,
                 g_particles.clipRight - g_particles.clipLeft,
                 g_particles.clipBottom - g_particles.clipTop);
}

void EndParticleEffect() {
  g_particles.on = 0;
  FreeParticleEffect();
  FreeParticles();
}

void ResetParticleState() {
  EndParticleEffect();
  // After freeing, every field is set back to zero, the clip included.
  g_particles = ParticleState{};
}
