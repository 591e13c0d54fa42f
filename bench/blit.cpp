// Blend loops at 1280x720 onto a bottom-up 24-bit frame buffer, in Mpixel/s, beside pixman's
// OVER and ADD on the same sizes and a memcpy of the target. Run a Release build:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOR_SANITIZE=OFF
//   ninja -C build-rel bench_blit && build-rel/bench/bench_blit
#include "image/blit.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "image/blend.h"
#include "image/blend_loops.h"

namespace {

// Every case below reports its rate over this many pixels a pass, 1280 x 720 = 921,600.
constexpr int32_t kWidth = 1280, kHeight = 720;

// Takes the type as the bytes per pixel when sizing the fill, and seeds the generator so each run
// gets the same bytes.
Surface* RandomSurface(int32_t type, int32_t width, int32_t height, uint32_t seed) {
  Surface* s = CreateSurface(type, width, height);
  std::mt19937 rng(seed);
  size_t bytes = size_t(type) * width * height;
  for (size_t i = 0; i < bytes; i++) s->pixels[i] = uint8_t(rng());
  // A stride of 3 * 97 bytes marks every 97th pixel: at 1280 x 720 that is 9,502 pixels.
  if (type == Bgr24)  // a few see-through pixels, as in real pictures
    for (size_t i = 0; i + 3 <= bytes; i += 3 * 97)
      s->pixels[i] = 255, s->pixels[i + 1] = 0, s->pixels[i + 2] = 255;
  return s;
}

// Each case builds its own frame from seed 7, so every case starts on the same bytes; the buffer
// holds four bytes more than the 24-bit pixels.
struct Frame {
  std::vector<uint8_t> memory;
  PixelView view;
  Frame() : memory(size_t(kWidth) * kHeight * 3 + 4) {
    std::mt19937 rng(7);
    for (uint8_t& b : memory) b = uint8_t(rng());
    view = BottomUpView(memory.data(), kWidth, kHeight, 3);
  }
};

// The counter holds millions of pixels over all iterations, and kIsRate divides it by the elapsed
// seconds: 921,600 pixels times 1,000 iterations in one second gives 921.6.
void SetRate(benchmark::State& state, double pixelsPerIteration) {
  state.counters["Mpixel/s"] = benchmark::Counter(
      pixelsPerIteration * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BlitCase(benchmark::State& state, int32_t srcType, int32_t mode, int32_t opacity) {
  // The tone tables are built before the first blit, outside the timed loop.
  BuildToneTables();
  Frame frame;
  Surface* src = RandomSurface(srcType, kWidth, kHeight, 3);
  src->opacity = opacity;
  for (auto _ : state) {
    // The source is frame-sized and placed at the frame's centre; the rate still counts a full
    // frame whatever part the blit covers.
    BlitSurfaceToView(frame.view, src, kWidth / 2, kHeight / 2, mode);
    // Without the clobber the stores into the frame could be dropped as unread.
    benchmark::ClobberMemory();
  }
  SetRate(state, double(kWidth) * kHeight);
  FreeSurface(src);
}

void BM_Alpha32To24Full(benchmark::State& s) { BlitCase(s, Bgra32, BlendAlpha, 255); }
void BM_Alpha32To24Half(benchmark::State& s) { BlitCase(s, Bgra32, BlendAlpha, 128); }
// The same loop in the baseline (SSE2) build, for processors without AVX2.
void BM_Alpha32To24FullBaseline(benchmark::State& s) {
  // The restore after the case must stay, or every case run after this one would also use the
  // baseline loops.
  SelectBlendLoops(0);
  BlitCase(s, Bgra32, BlendAlpha, 255);
  SelectBlendLoops(-1);
}
void BM_Copy24To24(benchmark::State& s) { BlitCase(s, Bgr24, BlendAlpha, 255); }
void BM_Add24To24(benchmark::State& s) { BlitCase(s, Bgr24, BlendAdd, 255); }
void BM_Add32To24(benchmark::State& s) { BlitCase(s, Bgra32, BlendAdd, 255); }
void BM_Multiply24To24(benchmark::State& s) { BlitCase(s, Bgr24, BlendMultiply, 255); }
void BM_Dodge24To24(benchmark::State& s) { BlitCase(s, Bgr24, BlendDodge, 255); }

void BM_Stretch32To24By1_5(benchmark::State& state) {
  Frame frame;
  // 2560 / 3 gives 853 and 1440 / 3 gives 480, stretched to 1280 x 720, a factor of about 1.5.
  Surface* src = RandomSurface(Bgra32, kWidth * 2 / 3, kHeight * 2 / 3, 4);
  for (auto _ : state) {
    StretchBlitSurfaceToView(frame.view, src, kWidth, kHeight, kWidth / 2, kHeight / 2, BlendAlpha);
    benchmark::ClobberMemory();
  }
  SetRate(state, double(kWidth) * kHeight);
  FreeSurface(src);
}

void BM_Masked24To24(benchmark::State& state) {
  Frame frame;
  Surface* src = RandomSurface(Bgr24, kWidth, kHeight, 5);
  // One mask byte per pixel, random from seed 6, so mask levels vary pixel to pixel.
  std::vector<uint8_t> mask(size_t(kWidth) * kHeight);
  std::mt19937 rng(6);
  for (uint8_t& m : mask) m = uint8_t(rng());
  for (auto _ : state) {
    BlitSurfaceMaskedToView(frame.view, src, mask.data(), kWidth / 2, kHeight / 2, BlendAlpha, 255);
    benchmark::ClobberMemory();
  }
  SetRate(state, double(kWidth) * kHeight);
  FreeSurface(src);
}

// pixman: a8r8g8b8 source composited onto an x8r8g8b8 target of the same size.
void PixmanCase(benchmark::State& state, pixman_op_t op) {
  // Both images take 4 bytes a pixel with a row stride of kWidth * 4; the composite has no mask
  // and covers the whole target.
  std::vector<uint32_t> srcBits(size_t(kWidth) * kHeight), dstBits(size_t(kWidth) * kHeight);
  std::mt19937 rng(3);
  for (uint32_t& v : srcBits) v = rng();
  for (uint32_t& v : dstBits) v = rng();
  pixman_image_t* src =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, srcBits.data(), kWidth * 4);
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, dstBits.data(), kWidth * 4);
  for (auto _ : state) {
    pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  SetRate(state, double(kWidth) * kHeight);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

void BM_PixmanOver(benchmark::State& s) { PixmanCase(s, PIXMAN_OP_OVER); }
void BM_PixmanAdd(benchmark::State& s) { PixmanCase(s, PIXMAN_OP_ADD); }

void BM_MemcpyTarget(benchmark::State& state) {
  // The target is filled before timing, so its pages are already touched when the copy is
  // measured.
  std::vector<uint8_t> a(size_t(kWidth) * kHeight * 3, 1), b(a.size(), 2);
  for (auto _ : state) {
    memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  SetRate(state, double(kWidth) * kHeight);
}

}  // namespace

// The pixman cases are registered right after the matching loops, so each pair reads side by side.
BENCHMARK(BM_Alpha32To24Full);
BENCHMARK(BM_Alpha32To24Half);
BENCHMARK(BM_Alpha32To24FullBaseline);
BENCHMARK(BM_PixmanOver);
BENCHMARK(BM_Copy24To24);
BENCHMARK(BM_Add24To24);
BENCHMARK(BM_Add32To24);
BENCHMARK(BM_PixmanAdd);
BENCHMARK(BM_Multiply24To24);
BENCHMARK(BM_Dodge24To24);
BENCHMARK(BM_Stretch32To24By1_5);
BENCHMARK(BM_Masked24To24);
BENCHMARK(BM_MemcpyTarget);
BENCHMARK_MAIN();
