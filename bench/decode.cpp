// Picture decoding throughput in MB/s of decoded pixels: an 800x600 packed
// picture as CF (24-bit) and CX (32-bit), made by our encoder from a picture
// with the mix of flat areas, gradients, shapes, dithering and noise that
// game pictures have, beside libpng decoding the same picture (RGB and RGBA
// files, through the PNG loader) in the same run. Run a Release build:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOR_SANITIZE=OFF
//   ninja -C build-rel bench_decode && build-rel/bench/bench_decode
#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <random>
#include <vector>

#include "image/loaders.h"
#include "image/packed.h"
#include "tools/picenc.h"

namespace {

constexpr int32_t kWidth = 800, kHeight = 600;

// Top-down BGRA: a sky gradient, flat shapes with soft edges, a dithered
// panel, a textured (noisy) ground and a character-like shape whose outside
// is transparent.
std::vector<uint8_t> ScenePicture() {
  std::vector<uint8_t> px(size_t(kWidth) * kHeight * 4);
  std::mt19937 rng(1234);
  for (int32_t y = 0; y < kHeight; y++)
    for (int32_t x = 0; x < kWidth; x++) {
      uint8_t* p = &px[(size_t(y) * kWidth + x) * 4];
      int b = 200 - y / 4, g = 120 + y / 6, r = 60 + y / 8, a = 255;
      if (y > 420) {  // ground: noise over a base colour
        int n = int(rng() % 24);
        b = 40 + n, g = 90 + n, r = 60 + n;
      }
      const int dx = x - 250, dy = y - 220;
      if (dx * dx + dy * dy < 110 * 110) b = 30, g = 180, r = 230;  // a flat disc
      if (x > 520 && x < 720 && y > 80 && y < 300)                  // a dithered panel
        b = g = r = ((x ^ y) & 1) ? 220 : 180;
      const int cx = x - 420, cy = y - 380;  // a soft-edged figure
      const double d = std::sqrt(double(cx * cx) / 4 + double(cy * cy));
      if (d > 150) a = 0;
      if (d > 140 && d <= 150) a = int((150 - d) * 25);
      p[0] = uint8_t(b);
      p[1] = uint8_t(g);
      p[2] = uint8_t(r);
      p[3] = uint8_t(a);
    }
  return px;
}

std::vector<uint8_t> PackedEntry(bool withAlpha) {
  std::vector<uint8_t> bgra = ScenePicture();
  std::vector<uint8_t> bgr;
  for (size_t i = 0; i < bgra.size(); i += 4)
    bgr.insert(bgr.end(), {bgra[i], bgra[i + 1], bgra[i + 2]});
  PackedPictureSource src;
  src.kind = withAlpha ? PackedKind::CX : PackedKind::CF;
  src.width = kWidth;
  src.height = kHeight;
  src.pixels = withAlpha ? bgra.data() : bgr.data();
  return EncodePackedPicture(src, PackedSide::Library, false);
}

void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void PngFlush(png_structp) {}

std::vector<uint8_t> PngFile(bool withAlpha) {
  std::vector<uint8_t> bgra = ScenePicture(), out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, kWidth, kHeight, 8, withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row;
  for (int32_t y = 0; y < kHeight; y++) {
    row.clear();
    for (int32_t x = 0; x < kWidth; x++) {
      const uint8_t* p = &bgra[(size_t(y) * kWidth + x) * 4];
      row.insert(row.end(), {p[2], p[1], p[0]});
      if (withAlpha) row.push_back(p[3]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// DoNotOptimize's register-or-memory constraint is miscompiled by some
// GCC versions around pointers; a volatile read of the result keeps the work.
volatile uint8_t g_sink;
void Keep(const Surface* s) {
  if (s) g_sink = s->pixels[0];
}

void Report(benchmark::State& state, size_t fileBytes, size_t outBytes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(outBytes));
  state.counters["file_KiB"] = double(fileBytes) / 1024;
}

void BM_PackedCF(benchmark::State& state) {
  std::vector<uint8_t> entry = PackedEntry(false);
  for (auto _ : state) {
    Surface* s = LoadPackedImage(entry.data(), entry.size());
    Keep(s);
    FreeSurface(s);
  }
  Report(state, entry.size(), size_t(kWidth) * kHeight * 3);
}

void BM_PackedCX(benchmark::State& state) {
  std::vector<uint8_t> entry = PackedEntry(true);
  for (auto _ : state) {
    Surface* s = LoadPackedImage(entry.data(), entry.size());
    Keep(s);
    FreeSurface(s);
  }
  Report(state, entry.size(), size_t(kWidth) * kHeight * 4);
}

// libpng always delivers 32-bit pixels through the loader.
void BM_LibpngRgb(benchmark::State& state) {
  std::vector<uint8_t> file = PngFile(false);
  for (auto _ : state) {
    Surface* s = LoadPng(file.data(), file.size());
    Keep(s);
    FreeSurface(s);
  }
  Report(state, file.size(), size_t(kWidth) * kHeight * 4);
}

void BM_LibpngRgba(benchmark::State& state) {
  std::vector<uint8_t> file = PngFile(true);
  for (auto _ : state) {
    Surface* s = LoadPng(file.data(), file.size());
    Keep(s);
    FreeSurface(s);
  }
  Report(state, file.size(), size_t(kWidth) * kHeight * 4);
}

}  // namespace

BENCHMARK(BM_PackedCF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackedCX)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngRgba)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
