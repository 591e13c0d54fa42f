#include "screen/transition.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "screen/screen.h"

int8_t (*g_opacityTables)[512] = nullptr;

int g_transitionActive = 0;
int g_transitionType = 0;
uint32_t g_transitionDue = 0;
uint8_t* g_transitionData = nullptr;
int g_transitionStep = 0, g_transitionLimit = 0, g_transitionAux = 0;

namespace {

// The rectangle: x, y, width, height; types 13-15 turn width and height
// into the right and bottom edges.
int g_rectX, g_rectY, g_rectW, g_rectH;
int g_transitionSweeps[48], g_transitionSweeps2[48];
int8_t* g_crossfadeDelta = nullptr;
uint8_t* g_transitionTarget = nullptr;  // the shown buffer the transition writes

// ---------------------------------------------------------------------------
// Data tables.

// Soft-edge band opacities of the 24-bit soft wipes, leading band first.
const int kBandPercent[12] = {10, 14, 18, 22, 26, 30, 34, 38, 42, 46, 50, 100};

// Soft-edge band patterns of the 8-bit soft wipes: per band 64 bytes,
// byte (column mod 8) * 8 + (row mod 8); 0 takes the new pixel.
const uint8_t kBandPattern[12][64] = {
    // 0: no new pixel.
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    // 1: .###.### ######## ######## ######## (twice)
    {0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1,
     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    // 2: .###.### ######## ##.###.# ######## (twice)
    {0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1,
     0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1,
     1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    // 3: .#.#.#.# ######## (four times)
    {0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1,
     0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1,
     1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    // 4: .#.#.#.# ###.###. .#.#.#.# #.###.## (twice)
    {0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 0, 1, 0, 1,
     0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0,
     1, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1},
    // 5: .#.#.#.# #.#.#.#. (four times)
    {0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1,
     0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0,
     1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0},
    // 6: ...#...# #.#.#.#. .#...#.. #.#.#.#. (twice)
    {0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1,
     0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0,
     1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0},
    // 7: ........ #.#.#.#. (four times)
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0,
     1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0},
    // 8: ........ ..#...#. ........ #...#... (twice)
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0,
     0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
    // 9: ........ ..#...#. ........ ........ (twice)
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0,
     0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    // 10, 11: every pixel new.
    {0},
    {0},
};

// Ordered-dither offsets (x, y).
const int kDither4[16][2] = {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {1, 1}, {3, 3}, {3, 1}, {1, 3},
                             {1, 0}, {3, 2}, {3, 0}, {1, 2}, {0, 1}, {2, 3}, {2, 1}, {0, 3}};
const int kDither2[4][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};

// ---------------------------------------------------------------------------
// Helpers.

int Bpp() { return ScreenBpp(); }

uint8_t* NewAt(int x, int y) {
  return ScreenRow(g_transitionData, y, Bpp()) + static_cast<size_t>(x) * Bpp();
}
uint8_t* ShownAt(int x, int y) {
  return ScreenRow(g_transitionTarget, y, Bpp()) + static_cast<size_t>(x) * Bpp();
}

void PresentOwn(int x, int y, int w, int h) { PresentRect(x, y, w, h, x, y); }
void Dirty() { UnionDirtyRect(g_rectX, g_rectY, g_rectW, g_rectH); }

// Copy the new picture's rectangle into the shown buffer exactly.
void CopyNewRect() {
  for (int r = 0; r < g_rectH; r++)
    memcpy(ShownAt(g_rectX, g_rectY + r), NewAt(g_rectX, g_rectY + r),
           static_cast<size_t>(g_rectW) * Bpp());
}

// A sweep index for types 11 and 12: the last band of 48 rows. Frames under
// 48 rows would give -1 and frames over 2,351 rows an index past the 48
// sweeps, so it is clamped to the table.
int LastBand() { return std::clamp(g_frameHeight / 48 - 1, 0, 47); }

// ---------------------------------------------------------------------------
// Set-ups.

void SetupNone() {}

void SetupHalves() {
  g_transitionStep = 0;
  bool columns = g_transitionType == 1;
  int pos = columns ? g_rectX : g_rectY, len = columns ? g_rectW : g_rectH;
  g_transitionLimit = len / 2;
  g_transitionAux = pos + len - (len % 2 == 0 ? 1 : 0);
}

void SetupCombs() {
  int t = g_transitionType;
  bool columns = t == 3 || t == 5 || t == 7 || t == 8;
  int pos = columns ? g_rectX : g_rectY, len = columns ? g_rectW : g_rectH;
  for (int k = 0; k < 16; k++) {
    switch (t) {
      case 3:
      case 4:
        g_transitionSweeps[k] = pos + k;
        break;
      case 5:
      case 6:
        g_transitionSweeps[k] = pos + len - k;
        break;
      case 7:
      case 9:
        g_transitionSweeps[k] = pos + len - k;
        g_transitionSweeps2[k] = pos + k;
        break;
      default:
        g_transitionSweeps[k] = pos + len / 2 - k;
        g_transitionSweeps2[k] = pos + len / 2 + k;
        break;
    }
  }
  g_transitionStep = 0;
  g_transitionLimit = len / 16 + 16;
  g_transitionAux = 1;
}

void SetupBands() {
  for (int k = 0; k < 48; k++) {
    g_transitionSweeps[k] = g_frameWidth + 40 + 96 * k;
    g_transitionSweeps2[k] = -96 * k;
  }
  g_transitionStep = LastBand();
}

void SetupSpiral() {
  g_rectW = g_rectX + g_rectW;
  g_rectH = g_rectY + g_rectH;
  g_transitionStep = 0;
  g_transitionLimit = g_rectX;
  g_transitionAux = g_rectY;
  g_rectY += 40;
}

void SetupRadar() {
  g_rectW = g_rectX + g_rectW;
  g_rectH = g_rectY + g_rectH;
  g_transitionStep = 0;
  g_transitionLimit = g_rectW / 2;
  g_transitionAux = 0;
}

void SetupWiper() {
  g_rectW = g_rectX + g_rectW;
  g_rectH = g_rectY + g_rectH;
  g_transitionStep = 0;
  g_transitionLimit = g_rectX;
  g_transitionAux = g_rectH - 16;
}

void SetupZero() { g_transitionStep = 0; }

void SetupSoft() {
  int w = g_rectW, h = g_rectH;
  switch (g_transitionType) {
    case 24:
      g_transitionStep = 0;
      g_transitionLimit = w + 2 * h + 480;
      break;
    case 25:
      g_transitionStep = 0;
      g_transitionLimit = w + h + 320;
      break;
    case 26:
      g_transitionStep = w;
      g_transitionLimit = -320 - h / 2;
      break;
    case 27:
      g_transitionStep = 0;
      g_transitionLimit = h + 320;
      break;
    default:
      g_transitionStep = h - 1;
      g_transitionLimit = -320;
      break;
  }
}

void SetupMosaic() { g_transitionStep = 64; }

void SetupCrossfade() {
  if (!g_trueColor) {
    g_transitionStep = 0;
    return;
  }
  size_t n = static_cast<size_t>(g_frameWidth) * g_frameHeight * 3;
  g_crossfadeDelta = static_cast<int8_t*>(malloc(n + 4));
  g_transitionStep = 16;
  if (!g_crossfadeDelta) return;  // the steps then copy the new picture at once
  for (size_t i = 0; i < n; i++)
    g_crossfadeDelta[i] =
        static_cast<int8_t>((static_cast<int>(g_transitionData[i]) - g_transitionTarget[i]) / 16);
}

// ---------------------------------------------------------------------------
// Steps; each returns true when the transition has ended.

bool StepNone() { return true; }

bool StepHalves() {
  if (g_transitionType == 1) {
    PresentOwn(g_rectX, g_rectY, 1, g_rectH);
    PresentOwn(g_transitionAux, g_rectY, 1, g_rectH);
    g_rectX += 2;
  } else {
    PresentOwn(g_rectX, g_rectY, g_rectW, 1);
    PresentOwn(g_rectX, g_transitionAux, g_rectW, 1);
    g_rectY += 2;
  }
  g_transitionAux -= 2;
  return ++g_transitionStep >= g_transitionLimit;
}

void PresentLineAt(bool columns, int pos) {
  if (columns)
    PresentOwn(pos, g_rectY, 1, g_rectH);
  else
    PresentOwn(g_rectX, pos, g_rectW, 1);
}

bool StepCombs() {
  int t = g_transitionType;
  bool columns = t == 3 || t == 5 || t == 7 || t == 8;
  int pos = columns ? g_rectX : g_rectY, len = columns ? g_rectW : g_rectH;
  for (int k = 0; k < g_transitionAux && k < 16; k++) {
    int& s = g_transitionSweeps[k];
    int& s2 = g_transitionSweeps2[k];
    switch (t) {
      case 3:
      case 4:
        if (s < pos + len) PresentLineAt(columns, s), s += 16;
        break;
      case 5:
      case 6:
        if (s >= pos) PresentLineAt(columns, s), s -= 16;
        break;
      case 7:
      case 9:
        if (s >= pos + len / 2) PresentLineAt(columns, s), s -= 16;
        if (s2 < pos + len - len / 2) PresentLineAt(columns, s2), s2 += 16;
        break;
      default:
        if (s >= pos) PresentLineAt(columns, s), s -= 16;
        if (s2 < pos + len) PresentLineAt(columns, s2), s2 += 16;
        break;
    }
  }
  if (g_transitionAux < 16) g_transitionAux++;
  return ++g_transitionStep >= g_transitionLimit;
}

bool StepBandBlocks() {
  int last = g_transitionStep, fw = g_frameWidth;
  for (int k = 0; k <= last; k++) {
    int& s = g_transitionSweeps[k];
    int& s2 = g_transitionSweeps2[k];
    if (s2 >= 0 && s2 < fw) PresentOwn(s2, 48 * k, 16, 24);
    if (s >= 0 && s < fw) PresentOwn(s, 48 * k + 24, 16, 25);
    s -= 8;
    s2 += 8;
  }
  return g_transitionSweeps[last] < 0;
}

bool StepSlidingBands() {
  int last = g_transitionStep, fw = g_frameWidth;
  for (int k = 0; k <= last; k++) {
    int y = 48 * k;
    int& s = g_transitionSweeps[k];
    int& s2 = g_transitionSweeps2[k];
    if (s2 >= 0 && s2 < fw) {
      if (s2 != 0) CopyWindowArea(fw - s2, y, s2, 24, fw - s2 - 8, y);
      PresentRect(s2, y, 8, 24, fw - 8, y);
    }
    if (s >= 0 && s < fw) {
      if (s + 8 != fw) CopyWindowArea(0, y + 24, fw - s, 24, 8, y + 24);
      PresentRect(s, y + 24, 8, 24, 0, y + 24);
    }
    s -= 8;
    s2 += 8;
  }
  return g_transitionSweeps[last] < 0;
}

bool StepSpiral() {
  int& left = g_rectX;
  int& top = g_rectY;
  int& right = g_rectW;
  int& bottom = g_rectH;
  int& px = g_transitionLimit;
  int& py = g_transitionAux;
  PresentOwn(px, py, 40, 40);
  switch (g_transitionStep) {
    case 0:
      px += 40;
      if (px >= right - 40) g_transitionStep = 1, right -= 40;
      break;
    case 1:
      py += 40;
      if (py >= bottom - 40) g_transitionStep = 2, bottom -= 40;
      break;
    case 2:
      px -= 40;
      if (px < left + 40) g_transitionStep = 3, left += 40;
      break;
    default:
      py -= 40;
      if (py < top + 40) g_transitionStep = 0, top += 40;
      break;
  }
  return left >= right && top >= bottom;
}

bool StepRadar() {
  int left = g_rectX, top = g_rectY, right = g_rectW, bottom = g_rectH;
  int& px = g_transitionLimit;
  int& py = g_transitionAux;
  PresentLine(px, (left + right) / 2, py, (top + bottom) / 2, 8);
  switch (g_transitionStep) {
    case 0:
      px += 8;
      if (px >= right - 8) g_transitionStep = 1;
      break;
    case 1:
      py += 8;
      if (py >= bottom - 8) g_transitionStep = 2;
      break;
    case 2:
      px -= 8;
      if (px < left + 8) g_transitionStep = 3;
      break;
    case 3:
      py -= 8;
      if (py < top + 8) g_transitionStep = 4;
      break;
    default:
      px += 8;
      if (px >= (left + right) / 2) return true;
      break;
  }
  return false;
}

bool StepWiper() {
  int left = g_rectX, top = g_rectY, right = g_rectW, bottom = g_rectH;
  int& px = g_transitionLimit;
  int& py = g_transitionAux;
  PresentLine(px, (left + right) / 2, py, top + bottom - 16, 16);
  switch (g_transitionStep) {
    case 0:
      py -= 16;
      if (py < top + 16) g_transitionStep = 1;
      break;
    case 1:
      px += 16;
      if (px >= right - 16) g_transitionStep = 2;
      break;
    default:
      py += 16;
      if (py >= bottom) return true;
      break;
  }
  return false;
}

void EveryNth(int stepX, int stepY, int offsetX, int offsetY) {
  CopyEveryNth(NewAt(g_rectX, g_rectY), ShownAt(g_rectX, g_rectY), g_rectW, g_rectH, stepX, stepY,
               g_frameWidth, offsetX, offsetY);
  Dirty();
}

bool StepColumns8() {
  EveryNth(8, 1, g_transitionStep, 0);
  return ++g_transitionStep >= 8;
}

bool StepRows8() {
  EveryNth(1, 8, 0, g_transitionStep);
  return ++g_transitionStep >= 8;
}

bool StepDither4() {
  EveryNth(4, 4, kDither4[g_transitionStep][0], kDither4[g_transitionStep][1]);
  return ++g_transitionStep >= 16;
}

bool StepDither2() {
  EveryNth(2, 2, kDither2[g_transitionStep][0], kDither2[g_transitionStep][1]);
  return ++g_transitionStep >= 4;
}

// Blend or take the new picture over a span of one row, for band b.
void SoftSpan(int row, int from, int to, int band) {
  from = std::max(from, g_rectX);
  to = std::min(to, g_rectX + g_rectW - 1);
  if (from > to) return;
  uint8_t* d = ShownAt(from, row);
  const uint8_t* n = NewAt(from, row);
  if (g_trueColor) {
    const int8_t* t = OpacityTable(kBandPercent[band]);
    for (int i = 0; i < (to - from + 1) * 3; i++) d[i] = BlendToward(t, d[i], n[i]);
    return;
  }
  const uint8_t* pattern = kBandPattern[band];
  for (int c = from; c <= to; c++, d++, n++)
    if (!pattern[(c & 7) * 8 + (row & 7)]) *d = *n;
}

bool StepSoft() {
  int t = g_transitionType, s = g_transitionStep;
  int x = g_rectX, y = g_rectY, w = g_rectW, h = g_rectH;
  for (int r = 0; r < h; r++) {
    for (int b = 0; b < 12; b++) {
      switch (t) {
        case 24: {
          int from = x + s - 2 * r - 48 * b;
          SoftSpan(y + r, from, from + 47, b);
          break;
        }
        case 25:
          SoftSpan(y + r, x + s - 32 * b, x + s - 32 * b + 31, b);
          break;
        case 26:
          SoftSpan(y + r, x + s + 32 * b, x + s + 32 * b + 31, b);
          break;
        case 27:
          if (r >= s - 32 * b && r <= s - 32 * b + 31) SoftSpan(y + r, x, x + w - 1, b);
          break;
        default:
          if (r >= s + 32 * b && r <= s + 32 * b + 31) SoftSpan(y + r, x, x + w - 1, b);
          break;
      }
    }
  }
  bool ended;
  if (t == 24)
    ended = (g_transitionStep += 48) >= g_transitionLimit;
  else if (t == 25 || t == 27)
    ended = (g_transitionStep += 32) >= g_transitionLimit;
  else
    ended = (g_transitionStep -= 32) < g_transitionLimit;
  // The last band does not reach the far edge of every rectangle (the last
  // rows of a top-to-bottom wipe, the first columns of a right-to-left one
  // on a short rectangle): the last step puts the new picture exactly.
  if (ended) CopyNewRect();
  Dirty();
  return ended;
}

bool StepMosaic() {
  int block = g_transitionStep;
  MosaicCopy(g_transitionData, g_transitionTarget, g_rectX, g_rectY, g_rectW, g_rectH, block,
             block);
  Dirty();
  g_transitionStep = block / 2;
  return block <= 1;
}

bool StepCrossfade() {
  if (!g_trueColor) {
    // The 8-bit mode has no crossfade; it dissolves as type 22.
    return StepDither4();
  }
  int before = g_transitionStep--;
  if (before > 1 && g_crossfadeDelta) {
    for (int r = 0; r < g_rectH; r++) {
      uint8_t* d = ShownAt(g_rectX, g_rectY + r);
      const int8_t* delta = g_crossfadeDelta + (ShownAt(g_rectX, g_rectY + r) - g_transitionTarget);
      for (int i = 0; i < g_rectW * 3; i++) d[i] = static_cast<uint8_t>(d[i] + delta[i]);
    }
    Dirty();
    return false;
  }
  CopyNewRect();
  free(g_crossfadeDelta);
  g_crossfadeDelta = nullptr;
  Dirty();
  return true;
}

struct TransitionRow {
  const char* name;
  bool in8, in24;  // whether the type exists in 8-bit and in 24-bit mode
  void (*setup)();
  bool (*step)();
  int timeFactor;  // ms per unit of g_transitionSpeed
};

// One row per type 0-30.
const TransitionRow kTransitions[31] = {
    {"none", false, false, SetupNone, StepNone, 10},
    {"column halves", true, true, SetupHalves, StepHalves, 10},
    {"row halves", true, true, SetupHalves, StepHalves, 10},
    {"comb from left", true, true, SetupCombs, StepCombs, 10},
    {"comb from top", true, true, SetupCombs, StepCombs, 10},
    {"comb from right", true, true, SetupCombs, StepCombs, 10},
    {"comb from bottom", true, true, SetupCombs, StepCombs, 10},
    {"combs to middle columns", true, true, SetupCombs, StepCombs, 10},
    {"combs from middle columns", true, true, SetupCombs, StepCombs, 10},
    {"combs to middle rows", true, true, SetupCombs, StepCombs, 10},
    {"combs from middle rows", true, true, SetupCombs, StepCombs, 10},
    {"band blocks", true, true, SetupBands, StepBandBlocks, 10},
    {"sliding bands", true, true, SetupBands, StepSlidingBands, 10},
    {"spiral", false, true, SetupSpiral, StepSpiral, 10},
    {"radar", false, true, SetupRadar, StepRadar, 10},
    {"wiper", false, true, SetupWiper, StepWiper, 10},
    {"none 16", false, false, SetupNone, StepNone, 10},
    {"none 17", false, false, SetupNone, StepNone, 10},
    {"none 18", false, false, SetupNone, StepNone, 10},
    {"none 19", false, false, SetupNone, StepNone, 10},
    {"every 8th column", true, true, SetupZero, StepColumns8, 10},
    {"every 8th row", true, true, SetupZero, StepRows8, 10},
    {"dither 4x4", true, true, SetupZero, StepDither4, 10},
    {"dither 2x2", true, true, SetupZero, StepDither2, 10},
    {"soft diagonal wipe", true, true, SetupSoft, StepSoft, 50},
    {"soft wipe right", true, true, SetupSoft, StepSoft, 50},
    {"soft wipe left", true, true, SetupSoft, StepSoft, 50},
    {"soft wipe down", true, true, SetupSoft, StepSoft, 50},
    {"soft wipe up", true, true, SetupSoft, StepSoft, 50},
    {"mosaic", false, true, SetupMosaic, StepMosaic, 20},
    {"crossfade", true, true, SetupCrossfade, StepCrossfade, 20},
};

void EndTransition() {
  g_transitionActive = 0;
  free(g_transitionData);
  g_transitionData = nullptr;
  free(g_crossfadeDelta);
  g_crossfadeDelta = nullptr;
}

// The original rectangle of a presenting type, kept so the end can show it
// whole: some patterns miss columns or rows (odd widths, frames that are not
// a multiple of the band height), which would otherwise stay stale.
int g_fullX, g_fullY, g_fullW, g_fullH;

// Milliseconds from one step of the type to the next. The speed and the
// delay come from a script unbounded, so the sum wraps in 32 bits as the
// clock does instead of overflowing.
uint32_t StepInterval(int type) {
  // The 8-bit crossfade runs as the 4x4 dissolve, at that type's pace too.
  int factor =
      type == 30 && !g_trueColor ? kTransitions[22].timeFactor : kTransitions[type].timeFactor;
  return static_cast<uint32_t>(g_transitionDelay) +
         static_cast<uint32_t>(g_transitionSpeed) * static_cast<uint32_t>(factor);
}

void RunOneStep() {
  int type = g_transitionType;
  const TransitionRow& row = kTransitions[type];
  g_transitionDue = PlatformMilliseconds() + StepInterval(type);
  if (!row.step()) return;
  if (type < 20) PresentOwn(g_fullX, g_fullY, g_fullW, g_fullH);
  EndTransition();
}

}  // namespace

// ---------------------------------------------------------------------------

void BuildOpacityTables() {
  if (g_opacityTables) return;
  g_opacityTables = static_cast<int8_t(*)[512]>(malloc(101 * 512));
  if (!g_opacityTables) return;
  for (int k = 0; k <= 100; k++)
    for (int v = -255; v <= 255; v++)
      g_opacityTables[k][v + 255] = static_cast<int8_t>(v * k / 100);
  for (int k = 0; k <= 100; k++) g_opacityTables[k][511] = 0;
}

void FreeOpacityTables() {
  free(g_opacityTables);
  g_opacityTables = nullptr;
}

const int8_t* OpacityTable(int percent) {
  static int8_t zero[512];
  if (!g_opacityTables) BuildOpacityTables();
  if (!g_opacityTables) return zero;
  // Percentages come from scripts and the mask plane: keep them in 0..100.
  return g_opacityTables[std::clamp(percent, 0, 100)];
}

bool TransitionTypeExists(int type) {
  if (type < 0 || type > 30) return false;
  return g_trueColor ? kTransitions[type].in24 : kTransitions[type].in8;
}

void StartTransition(int type, int x, int y, int w, int h) {
  if (!TransitionTypeExists(type)) return;
  g_transitionType = type;
  g_rectX = g_fullX = x;
  g_rectY = g_fullY = y;
  g_rectW = g_fullW = w;
  g_rectH = g_fullH = h;
  g_transitionTarget = PresentTarget();
  g_transitionActive = 1;
  // The first step waits out the interval of the transition that ended just
  // before, as every step does. A due time further ahead than any interval
  // reaches is left from long ago (the clock has wrapped since), and one
  // already passed is as good as now: then the first step runs on the next
  // call.
  uint32_t now = PlatformMilliseconds();
  uint32_t longest = StepInterval(24);  // the slowest pace
  if (g_transitionDue - now > longest) g_transitionDue = now - 1;
  kTransitions[type].setup();
}

void StepTransition() {
  if (!g_transitionActive) return;
  // A signed difference, so the wait survives the wrap of the 32-bit clock.
  if (static_cast<int32_t>(PlatformMilliseconds() - g_transitionDue) <= 0) return;
  RunOneStep();
}

void FinishTransition() {
  // Every type ends within a bounded number of steps; the cap only guards
  // against a geometry that never meets its end condition.
  for (int guard = 0; g_transitionActive && guard < 1000000; guard++) RunOneStep();
  if (g_transitionActive) EndTransition();
}

void ResetTransitionState() {
  EndTransition();
  g_transitionType = 0;
  g_transitionDue = 0;
  g_transitionStep = g_transitionLimit = g_transitionAux = 0;
  g_transitionTarget = nullptr;
}

void CopyEveryNth(const uint8_t* src, uint8_t* dst, int width, int height, int stepX, int stepY,
                  int rowStride, int offsetX, int offsetY) {
  int bpp = Bpp();
  ptrdiff_t stride = static_cast<ptrdiff_t>(rowStride) * bpp;
  for (int r = offsetY; r < height; r += stepY) {
    // Rows are bottom-up: the next screen row lies one stride lower.
    const uint8_t* s = src - r * stride;
    uint8_t* d = dst - r * stride;
    for (int c = offsetX; c < width; c += stepX) memcpy(d + c * bpp, s + c * bpp, bpp);
  }
}

void MosaicCopy(const uint8_t* src, uint8_t* dst, int x, int y, int width, int height, int blockW,
                int blockH) {
  int bpp = Bpp();
  if (blockW <= 1 || blockH <= 1) {
    for (int r = 0; r < height; r++)
      memcpy(ScreenRow(dst, y + r, bpp) + static_cast<size_t>(x) * bpp,
             ScreenRow(const_cast<uint8_t*>(src), y + r, bpp) + static_cast<size_t>(x) * bpp,
             static_cast<size_t>(width) * bpp);
    return;
  }
  // Blocks are clipped to the rectangle, not only to the frame, so the
  // mosaic never changes the shown picture outside the area it reveals.
  for (int by = y; by < y + height; by += blockH) {
    int bh = std::min(blockH, y + height - by);
    for (int bx = x; bx < x + width; bx += blockW) {
      int bw = std::min(blockW, x + width - bx);
      uint8_t acc[3];
      memcpy(acc, ScreenRow(dst, by, bpp) + static_cast<size_t>(bx) * bpp, bpp);
      for (int r = 0; r < bh; r++) {
        const uint8_t* s =
            ScreenRow(const_cast<uint8_t*>(src), by + r, bpp) + static_cast<size_t>(bx) * bpp;
        for (int c = 0; c < bw; c++, s += bpp)
          for (int k = 0; k < bpp; k++) acc[k] = static_cast<uint8_t>(s[k] / 2 + acc[k] / 2);
      }
      for (int r = 0; r < bh; r++) {
        uint8_t* d = ScreenRow(dst, by + r, bpp) + static_cast<size_t>(bx) * bpp;
        for (int c = 0; c < bw; c++, d += bpp) memcpy(d, acc, bpp);
      }
    }
  }
}

void PresentLine(int x0, int x1, int y0, int y1, int size) {
  int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  int sx = x1 >= x0 ? size : -size, sy = y1 >= y0 ? size : -size;
  int x = x0, y = y0;
  if (dx >= dy) {
    int err = dx / 2;
    for (int i = 0; i <= dx; i += size) {
      PresentOwn(x, y, size, size);
      x += sx;
      err -= dy;
      if (err < 0) {
        y += sy;
        err += dx;
      }
    }
  } else {
    int err = dy / 2;
    for (int i = 0; i <= dy; i += size) {
      PresentOwn(x, y, size, size);
      y += sy;
      err -= dx;
      if (err < 0) {
        x += sx;
        err += dy;
      }
    }
  }
}
