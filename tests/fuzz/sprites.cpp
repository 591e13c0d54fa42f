// Arbitrary bytes as a sprite sheet, and as the words of particles that
// step over it: sprites placed from the particles' frames and positions,
// drawn over the background copy in both colour modes. No crash, no hang,
// nothing drawn outside the frame.
#include <cstdint>
#include <cstring>

#include "data/bytes.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/draw.h"
#include "screen/particles.h"
#include "screen/screen.h"

namespace {

const int kParticles = 6, kSteps = 40;
bool g_ready = false;

void Setup() {
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  g_platform->createWindow("fuzz", 48, 32);
  if (!InitScreenWithSize(48, 32)) abort();
  FillMaskPlane(7, 50, 10, 10, 20, 10);
  g_ready = true;
}

// The next 32-bit word of the input after the sheet, cycling; 0 when empty.
int32_t Word(const uint8_t* data, size_t size, size_t* at) {
  if (size < 4) return 0;
  if (*at + 4 > size) *at = 0;
  int32_t v = int32_t(LoadLe32(data + *at));
  *at += 4;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_ready) Setup();
  ResetParticleState();
  SetColorMode(size & 1);
  LoadSpriteSheet(data, size);
  LoadSpriteSheet(data, size);
  AllocSprites(kParticles);
  AllocParticles(kParticles);
  size_t at = 4;
  for (int i = 0; i < kParticles; i++) {
    Particle p;
    int32_t* words = reinterpret_cast<int32_t*>(&p);
    for (size_t k = 0; k < sizeof(Particle) / 4; k++) words[k] = Word(data, size, &at);
    // Small sheet numbers and delays, so the steps reach the sprites.
    p.sheet &= 1;
    p.delay &= 3;
    SetParticle(i, p);
    PlaceSprite(i, p.sheet, p.firstFrame, p.front, p.x, p.y);
  }
  SetParticleClip(Word(data, size, &at) % 64, Word(data, size, &at) % 64, Word(data, size, &at),
                  Word(data, size, &at));
  StartParticles(1);
  uint32_t now = 1000;
  for (int step = 0; step < kSteps; step++) {
    HeadlessSetClock(now += 10);
    UpdateParticles();
    if (step % 8 == 0) RefreshRect(0, 0, 0, 48, 32);
  }
  RedrawParticleLayer();
  PresentPass();
  EndParticleEffect();
  return 0;
}
