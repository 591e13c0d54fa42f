// Small helpers shared by the image library's tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "image/surface.h"
#include "image/view.h"

struct SurfaceDeleter {
  void operator()(Surface* s) const { FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<Surface, SurfaceDeleter>;

inline SurfacePtr MakeSurface(int32_t type, int32_t width, int32_t height) {
  return SurfacePtr(CreateSurface(type, width, height));
}

inline size_t PixelBytes(const Surface* s) {
  return size_t(s->type) * size_t(s->width) * size_t(s->height);
}

// Random pixels with the special values mixed in often: magenta in 24-bit pictures, index 255
// in 8-bit ones (and palette alphas of 0 and 255), alpha 0 and 255 in 32-bit ones.
inline void FillRandom(Surface* s, std::mt19937& rng) {
  auto byte = [&] { return uint8_t(rng() & 0xFF); };
  if (s->type == Indexed8) {
    uint8_t* pal = s->pixels - 1024;
    for (int32_t i = 0; i < 1024; i++) pal[i] = byte();
    for (int32_t i = 0; i < 256; i += 3) pal[i * 4 + 3] = (i % 2) ? 0 : 255;
  }
  size_t count = size_t(s->width) * s->height;
  for (size_t i = 0; i < count; i++) {
    uint8_t* p = s->pixels + i * s->type;
    for (int32_t c = 0; c < s->type; c++) p[c] = byte();
    uint32_t pick = rng() % 8;
    if (s->type == Bgr24 && pick == 0) p[0] = 255, p[1] = 0, p[2] = 255;
    if (s->type == Indexed8 && pick == 0) p[0] = 255;
    if (s->type == Bgra32 && pick == 0) p[3] = 0;
    if (s->type == Bgra32 && pick == 1) p[3] = 255;
    if (s->type != Rgb555 && pick == 2) p[0] = 0, p[1] = 255;  // saturating channels
  }
}

// A destination buffer laid out as a view with slack between rows: each row is followed by
// canary bytes that no blit may touch; stored top-down or bottom-up.
struct CanaryView {
  static constexpr uint8_t kCanary = 0xA5;
  static constexpr int32_t kGap = 5;
  std::vector<uint8_t> memory;
  PixelView view;

  CanaryView(const Surface* from, bool bottomUp) {
    int32_t rowBytes = from->width * from->type;
    ptrdiff_t pitch = rowBytes + kGap;
    memory.assign(size_t(pitch) * from->height + 8, kCanary);
    uint8_t* base = memory.data();
    view.width = from->width;
    view.height = from->height;
    view.bytesPerPixel = from->type;
    view.top = bottomUp ? base + pitch * (from->height - 1) : base;
    view.stride = bottomUp ? -pitch : pitch;
    for (int32_t y = 0; y < from->height; y++)
      memcpy(ViewPixel(view, 0, y), from->pixels + size_t(y) * rowBytes, size_t(rowBytes));
  }
  bool CanariesIntact() const {
    int32_t rowBytes = view.width * view.bytesPerPixel;
    ptrdiff_t pitch = rowBytes + kGap;
    for (int32_t y = 0; y < view.height; y++)
      for (ptrdiff_t i = rowBytes; i < pitch; i++)
        if (memory[size_t(y * pitch + i)] != kCanary) return false;
    for (size_t i = size_t(pitch) * view.height; i < memory.size(); i++)
      if (memory[i] != kCanary) return false;
    return true;
  }
  // Index of the first byte that differs from the Surface's pixels, or -1.
  int64_t FirstDifference(const Surface* s) const {
    int32_t rowBytes = s->width * s->type;
    for (int32_t y = 0; y < s->height; y++)
      for (int32_t i = 0; i < rowBytes; i++)
        if (ViewPixel(view, 0, y)[i] != s->pixels[size_t(y) * rowBytes + i])
          return int64_t(y) * rowBytes + i;
    return -1;
  }
};
