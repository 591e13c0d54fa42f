// Helpers shared by the picture tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "image/surface.h"

struct Bgra {
  uint8_t b, g, r, a;
  bool operator==(const Bgra& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
};

inline Bgra PixelAt(const Surface* s, int32_t x, int32_t y) {
  const uint8_t* p = s->pixels + (size_t(y) * size_t(s->width) + size_t(x)) * size_t(s->type);
  switch (s->type) {
    case Indexed8: {
      const uint8_t* e = s->block + size_t(*p) * 4;
      return {e[0], e[1], e[2], e[3]};
    }
    case Bgr24:
      return {p[0], p[1], p[2], 255};
    case Bgra32:
      return {p[0], p[1], p[2], p[3]};
    default:
      return {0, 0, 0, 0};
  }
}

// The orientation fixture: red top row, green left column below it, the
// rest blue; top-down BGRA rows.
inline std::vector<uint8_t> UprightBgra(int32_t w, int32_t h) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
      Bgra c = y == 0 ? Bgra{0, 0, 255, 255} : x == 0 ? Bgra{0, 255, 0, 255} : Bgra{255, 0, 0, 255};
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
      p[3] = c.a;
    }
  return px;
}

// The same as indices 0 red, 1 green, 2 blue, with a BGRA palette.
inline std::vector<uint8_t> UprightIndices(int32_t w, int32_t h) {
  std::vector<uint8_t> px(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++)
      px[size_t(y) * size_t(w) + size_t(x)] = y == 0 ? 0 : x == 0 ? 1 : 2;
  return px;
}
inline std::vector<uint8_t> UprightPalette() {
  std::vector<uint8_t> pal(1024, 0);
  const uint8_t c[3][4] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}};
  memcpy(pal.data(), c, sizeof c);
  return pal;
}

// Red top row, green left column, blue elsewhere (within tolerance for
// lossy formats).
inline void ExpectUpright(const Surface* s, int tolerance = 0) {
  ASSERT_NE(s, nullptr);
  auto near = [&](Bgra got, int b, int g, int r) {
    return std::abs(got.b - b) <= tolerance && std::abs(got.g - g) <= tolerance &&
           std::abs(got.r - r) <= tolerance;
  };
  const int32_t w = s->width, h = s->height;
  // Sample away from the edges between colours so lossy formats pass.
  EXPECT_TRUE(near(PixelAt(s, w / 2, 0), 0, 0, 255)) << "top row is not red";
  EXPECT_TRUE(near(PixelAt(s, 0, h / 2), 0, 255, 0)) << "left column is not green";
  EXPECT_TRUE(near(PixelAt(s, w - 1, h - 1), 255, 0, 0)) << "bottom right is not blue";
}

inline std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(uint8_t(b));
  return v;
}
