/*
 * Implements MT19937. An mtIndex above kN means unseeded, so the first draw seeds with 5489. At kN
 * the 624-word state is regenerated before each word is tempered.
 */
#include "core/random.h"

namespace {

const int kN = 624, kM = 397;
struct RandomState {
  uint32_t mt[kN] = {};
  int mtIndex = kN + 1;  // not seeded yet
};
RandomState g_random;

void Regenerate() {
  const uint32_t upper = 0x80000000u, lower = 0x7fffffffu, matrix = 0x9908b0dfu;
  for (int i = 0; i < kN; i++) {
    uint32_t y = (g_random.mt[i] & upper) | (g_random.mt[(i + 1) % kN] & lower);
    g_random.mt[i] = g_random.mt[(i + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? matrix : 0u);
  }
  g_random.mtIndex = 0;
}

}  // namespace

void SeedRandom(uint32_t seed) {
  g_random.mt[0] = seed;
  for (int i = 1; i < kN; i++)
    g_random.mt[i] =
        1812433253u * (g_random.mt[i - 1] ^ (g_random.mt[i - 1] >> 30)) + static_cast<uint32_t>(i);
  // Marks the state as seeded but spent, so the next draw regenerates first.
  g_random.mtIndex = kN;
}

uint32_t RandomU32() {
  if (g_random.mtIndex > kN) SeedRandom(5489u);
  if (g_random.mtIndex >= kN) Regenerate();
  uint32_t y = g_random.mt[g_random.mtIndex++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

// Drops the low bit so the result fits a non-negative int32.
uint32_t RandomU31() { return RandomU32() >> 1; }

int32_t RandomBelow(int32_t n) {
  // A zero bound returns 0 instead of dividing by zero.
  if (n == 0) return 0;
  // Signed remainder; a negative n gives a result in 0..|n|-1 as well.
  return static_cast<int32_t>(RandomU31()) % n;
}

void ResetRandom() { g_random = RandomState{}; }
