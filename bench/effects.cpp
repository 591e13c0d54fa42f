// The screen effects beside a memcpy of the same bytes in the same run: the
// tone of the whole 800 x 600 back buffer, and one particle step of 200
// particles of 32 x 32 (the step, its sprites drawn over the background
// copy, and the presentation's restore of the clip rectangle).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "bench/screen_support.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/draw.h"
#include "screen/particles.h"
#include "screen/screen.h"
#include "screen/tone.h"
#include "tools/effectwriters.h"

namespace {

const int kW = 800, kH = 600, kParticles = 200, kSprite = 32;
const size_t kFrameBytes = size_t(kW) * kH * 3;

void Setup() {
  StartBenchScreen(kW, kH);
  for (size_t i = 0; i < kFrameBytes; i++) g_screen.backBuffer[i] = uint8_t(i * 7);
}

void Teardown() { StopBenchScreen(); }

void BM_ApplyToneRect(benchmark::State& state) {
  Setup();
  uint8_t* table = static_cast<uint8_t*>(malloc(kToneTableSize));
  for (int i = 0; i < kToneTableSize; i++) table[i] = uint8_t((i & 0xFF) * (255 - (i >> 8)) / 255);
  SetToneTable(table, kToneTableSize);
  g_tone.map = static_cast<uint8_t*>(malloc(size_t(kW) * kH));
  for (size_t i = 0; i < size_t(kW) * kH; i++) g_tone.map[i] = uint8_t(i % 251);
  g_tone.mapWidth = kW;
  g_tone.mapHeight = kH;
  for (auto _ : state) {
    ApplyToneRect(kToneTargetBack, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
  Teardown();
}
BENCHMARK(BM_ApplyToneRect)->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrame(benchmark::State& state) { CopyReference(state, kFrameBytes); }
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

// Two 32 x 32 frames, a disc on see-through.
std::vector<uint8_t> Sheet() {
  std::vector<std::vector<uint8_t>> frames;
  for (int f = 0; f < 2; f++) {
    std::vector<uint8_t> px(kSprite * kSprite, 255);
    for (int y = 0; y < kSprite; y++)
      for (int x = 0; x < kSprite; x++)
        if ((x - 16) * (x - 16) + (y - 16) * (y - 16) < 200) px[y * kSprite + x] = uint8_t(10 + f);
    frames.push_back(px);
  }
  return WriteSpriteSheet(kSprite, kSprite, frames);
}

void BM_UpdateParticles(benchmark::State& state) {
  Setup();
  RefreshRect(0, 0, 0, kW, kH);
  std::vector<uint8_t> sheet = Sheet();
  LoadSpriteSheet(sheet.data(), sheet.size());
  AllocSprites(kParticles);
  AllocParticles(kParticles);
  for (int i = 0; i < kParticles; i++) {
    Particle p = {};
    p.frameCount = 1;
    p.front = i & 1;
    SetParticle(i, p);
    SetParticleMotion(i, kAxisX, 1, -1, 3, 1 + i % 12, 20, 0, 50);
    SetParticleMotion(i, kAxisY, 1, -1, 25, 0, 0, 0, 0);
  }
  StartParticles(1);
  uint32_t now = 1000;
  for (auto _ : state) {
    HeadlessSetClock(now += 10);
    UpdateParticles();
    const ScreenRect r = g_screen.dirtyRect;
    RefreshParticleRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    ClearDirtyRect();
  }
  // The clip rectangle's bytes restored each step: the memcpy reference.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
  Teardown();
}
BENCHMARK(BM_UpdateParticles)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
