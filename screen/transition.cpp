/*
 * Runs screen transitions of types 0-30, each given by a setup routine and a step routine in one
 * table row. StartTransition records a working rectangle and a full copy of it, the shown buffer
 * from PresentTarget and the setup's counters, all in g_transition. After that, StepTransition
 * runs one step whenever the due time has passed, and FinishTransition runs all remaining steps at
 * once. Types below 20 reveal the screen buffer by presenting pieces of it to the window. Types 20
 * and up copy or blend pixels from transitionData into the shown buffer and mark them dirty.
 */
#include "screen/transition.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "screen/screen.h"

// Holds 101 rows of 512 entries, one row per percentage from 0 to 100. The rows are built on first
// use; BuildOpacityTables gives their contents.
int8_t (*g_opacityTables)[512] = nullptr;

TransitionState g_transition;

namespace {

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
// Each step copies one pixel position of every 2x2 cell, and the order visits each position once,
// so after 4 steps every pixel is copied. The 4x4 order does the same in 16 steps.
const int kDither2[4][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};

// ---------------------------------------------------------------------------
// Helpers.

int Bpp() { return ScreenBpp(); }

// Gives the address of pixel (x, y) in the new picture; ShownAt does the same in the shown buffer.
// Both use the screen's bytes per pixel and ScreenRow's bottom-up layout.
uint8_t* NewAt(int x, int y) {
  return ScreenRow(g_transition.transitionData, y, Bpp()) + static_cast<size_t>(x) * Bpp();
}
uint8_t* ShownAt(int x, int y) {
  return ScreenRow(g_transition.transitionTarget, y, Bpp()) + static_cast<size_t>(x) * Bpp();
}

// Presents a rectangle of the screen buffer at the same place in the window.
void PresentOwn(int x, int y, int w, int h) { PresentRect(x, y, w, h, x, y); }
// Only types 20 and up call this, and those types keep rectX..rectH as position and size
// throughout.
void Dirty() {
  UnionDirtyRect(g_transition.rectX, g_transition.rectY, g_transition.rectW, g_transition.rectH);
}

// Copy the new picture's rectangle into the shown buffer exactly.
void CopyNewRect() {
  // The copy goes row by row because the rectangle's rows are a full frame stride apart.
  for (int r = 0; r < g_transition.rectH; r++)
    memcpy(ShownAt(g_transition.rectX, g_transition.rectY + r),
           NewAt(g_transition.rectX, g_transition.rectY + r),
           static_cast<size_t>(g_transition.rectW) * Bpp());
}

// A sweep index for types 11 and 12: the last band of 48 rows. Frames under
// 48 rows would give -1 and frames over 2,351 rows an index past the 48
// sweeps, so it is clamped to the table.
int LastBand() { return std::clamp(g_screen.frameHeight / 48 - 1, 0, 47); }

// ---------------------------------------------------------------------------
// Set-ups.

void SetupNone() {}

void SetupHalves() {
  g_transition.transitionStep = 0;
  bool columns = g_transition.transitionType == 1;
  int pos = columns ? g_transition.rectX : g_transition.rectY,
      len = columns ? g_transition.rectW : g_transition.rectH;
  g_transition.transitionLimit = len / 2;
  g_transition.transitionAux = pos + len - (len % 2 == 0 ? 1 : 0);
}

// Types 3, 5, 7 and 8 sweep columns; types 4, 6, 9 and 10 sweep rows. Sixteen sweeps start on 16
// neighbouring lines and each moves 16 lines per step, so together they interleave. Types 3 and 4
// go forward from the start. Types 5 and 6 go backward from the end. Types 7 and 9 run one sweep
// from each end toward the middle, and types 8 and 10 run one sweep each way from the middle.
void SetupCombs() {
  int t = g_transition.transitionType;
  bool columns = t == 3 || t == 5 || t == 7 || t == 8;
  int pos = columns ? g_transition.rectX : g_transition.rectY,
      len = columns ? g_transition.rectW : g_transition.rectH;
  for (int k = 0; k < 16; k++) {
    switch (t) {
      case 3:
      case 4:
        g_transition.transitionSweeps[k] = pos + k;
        break;
      case 5:
      case 6:
        g_transition.transitionSweeps[k] = pos + len - k;
        break;
      case 7:
      case 9:
        g_transition.transitionSweeps[k] = pos + len - k;
        g_transition.transitionSweeps2[k] = pos + k;
        break;
      default:
        g_transition.transitionSweeps[k] = pos + len / 2 - k;
        g_transition.transitionSweeps2[k] = pos + len / 2 + k;
        break;
    }
  }
  g_transition.transitionStep = 0;
  // Each sweep needs about len / 16 moves. Sweep k only starts at step k, because aux grows by one
  // per step, hence the extra 16.
  g_transition.transitionLimit = len / 16 + 16;
  g_transition.transitionAux = 1;
}

// Uses the whole frame, in bands of 48 rows. Each band's upper half has a sweep (s2) starting 96 *
// k columns left of the screen and moving right. Its lower half has one (s) starting past the
// right edge and moving left. At 8 columns per step, each band starts 12 steps after the one above
// it.
void SetupBands() {
  for (int k = 0; k < 48; k++) {
    g_transition.transitionSweeps[k] = g_screen.frameWidth + 40 + 96 * k;
    g_transition.transitionSweeps2[k] = -96 * k;
  }
  g_transition.transitionStep = LastBand();
}

// The width and height become right and bottom edges, and limit and aux become the pen, starting
// at the top-left. The top edge moves down 40 at once, because the first pass walks that row now.
void SetupSpiral() {
  g_transition.rectW = g_transition.rectX + g_transition.rectW;
  g_transition.rectH = g_transition.rectY + g_transition.rectH;
  g_transition.transitionStep = 0;
  g_transition.transitionLimit = g_transition.rectX;
  g_transition.transitionAux = g_transition.rectY;
  g_transition.rectY += 40;
}

// The width and height become right and bottom edges. The pen (limit, aux) starts at x = right /
// 2, y = 0.
void SetupRadar() {
  g_transition.rectW = g_transition.rectX + g_transition.rectW;
  g_transition.rectH = g_transition.rectY + g_transition.rectH;
  g_transition.transitionStep = 0;
  g_transition.transitionLimit = g_transition.rectW / 2;
  g_transition.transitionAux = 0;
}

// The width and height become right and bottom edges. The pen starts at the left edge, 16 above
// the bottom.
void SetupWiper() {
  g_transition.rectW = g_transition.rectX + g_transition.rectW;
  g_transition.rectH = g_transition.rectY + g_transition.rectH;
  g_transition.transitionStep = 0;
  g_transition.transitionLimit = g_transition.rectX;
  g_transition.transitionAux = g_transition.rectH - 16;
}

void SetupZero() { g_transition.transitionStep = 0; }

// The step is the position of the leading band, which is band 0 at 10 %; band 11 at 100 % trails
// 11 band widths behind. Type 24 moves right and down with 48-column bands, and its bands shift 2
// columns per row. Types 25 and 26 move right and left with 32-column bands. Types 27 and 28 move
// down and up with 32-row bands. Each limit lets the trailing band pass the far edge.
void SetupSoft() {
  int w = g_transition.rectW, h = g_transition.rectH;
  switch (g_transition.transitionType) {
    case 24:
      g_transition.transitionStep = 0;
      g_transition.transitionLimit = w + 2 * h + 480;
      break;
    case 25:
      g_transition.transitionStep = 0;
      g_transition.transitionLimit = w + h + 320;
      break;
    case 26:
      g_transition.transitionStep = w;
      g_transition.transitionLimit = -320 - h / 2;
      break;
    case 27:
      g_transition.transitionStep = 0;
      g_transition.transitionLimit = h + 320;
      break;
    default:
      g_transition.transitionStep = h - 1;
      g_transition.transitionLimit = -320;
      break;
  }
}

// The block size halves on every step, 64, 32, 16, 8, 4, 2, 1, and the step with block 1 copies
// the picture exactly and ends.
void SetupMosaic() { g_transition.transitionStep = 64; }

void SetupCrossfade() {
  // In 8-bit mode the steps run as the 4x4 dissolve, which needs its index to start at 0.
  if (!g_screen.trueColor) {
    g_transition.transitionStep = 0;
    return;
  }
  // The deltas cover the whole frame, indexed like the frame buffers, even though only the
  // rectangle uses them.
  size_t n = static_cast<size_t>(g_screen.frameWidth) * g_screen.frameHeight * 3;
  g_transition.crossfadeDelta = static_cast<int8_t*>(malloc(n + 4));
  g_transition.transitionStep = 16;
  if (!g_transition.crossfadeDelta) return;  // the steps then copy the new picture at once
  // Each byte gets (new - shown) / 16, truncated toward zero. From shown 0 to new 255 the delta is
  // 15, so 15 steps reach 225 and the last step copies 255 exactly.
  for (size_t i = 0; i < n; i++)
    g_transition.crossfadeDelta[i] = static_cast<int8_t>(
        (static_cast<int>(g_transition.transitionData[i]) - g_transition.transitionTarget[i]) / 16);
}

// ---------------------------------------------------------------------------
// Steps; each returns true when the transition has ended.

bool StepNone() { return true; }

bool StepHalves() {
  if (g_transition.transitionType == 1) {
    PresentOwn(g_transition.rectX, g_transition.rectY, 1, g_transition.rectH);
    PresentOwn(g_transition.transitionAux, g_transition.rectY, 1, g_transition.rectH);
    g_transition.rectX += 2;
  } else {
    PresentOwn(g_transition.rectX, g_transition.rectY, g_transition.rectW, 1);
    PresentOwn(g_transition.rectX, g_transition.transitionAux, g_transition.rectW, 1);
    g_transition.rectY += 2;
  }
  g_transition.transitionAux -= 2;
  return ++g_transition.transitionStep >= g_transition.transitionLimit;
}

void PresentLineAt(bool columns, int pos) {
  if (columns)
    PresentOwn(pos, g_transition.rectY, 1, g_transition.rectH);
  else
    PresentOwn(g_transition.rectX, pos, g_transition.rectW, 1);
}

// Recomputes the same axis and extent as SetupCombs on every step, from the unchanged rectangle.
bool StepCombs() {
  int t = g_transition.transitionType;
  bool columns = t == 3 || t == 5 || t == 7 || t == 8;
  int pos = columns ? g_transition.rectX : g_transition.rectY,
      len = columns ? g_transition.rectW : g_transition.rectH;
  // aux is the number of sweeps now running. It starts at 1 and grows by one per step up to 16.
  for (int k = 0; k < g_transition.transitionAux && k < 16; k++) {
    int& s = g_transition.transitionSweeps[k];
    int& s2 = g_transition.transitionSweeps2[k];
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
  if (g_transition.transitionAux < 16) g_transition.transitionAux++;
  return ++g_transition.transitionStep >= g_transition.transitionLimit;
}

// Upper half-bands present 16 x 24 blocks at s2, and lower half-bands present 16 x 25 blocks at s.
// The transition ends when the last band's lower sweep has left the screen on the left. With a
// 640-wide, 480-row frame, last is 9 and that sweep starts at 1,544, so this takes 194 steps.
bool StepBandBlocks() {
  int last = g_transition.transitionStep, fw = g_screen.frameWidth;
  for (int k = 0; k <= last; k++) {
    int& s = g_transition.transitionSweeps[k];
    int& s2 = g_transition.transitionSweeps2[k];
    if (s2 >= 0 && s2 < fw) PresentOwn(s2, 48 * k, 16, 24);
    if (s >= 0 && s < fw) PresentOwn(s, 48 * k + 24, 16, 25);
    s -= 8;
    s2 += 8;
  }
  return g_transition.transitionSweeps[last] < 0;
}

// Each half-band slides: the part already shown moves 8 columns over, and the next 8 columns of
// the buffer are presented at the screen edge. The upper halves fill from the right edge and the
// lower halves from the left, on the same schedule as the band blocks.
bool StepSlidingBands() {
  int last = g_transition.transitionStep, fw = g_screen.frameWidth;
  for (int k = 0; k <= last; k++) {
    int y = 48 * k;
    int& s = g_transition.transitionSweeps[k];
    int& s2 = g_transition.transitionSweeps2[k];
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
  return g_transition.transitionSweeps[last] < 0;
}

// Presents a 40 x 40 block at the pen, then moves the pen clockwise: right, down, left, up.
// Reaching the current bound turns the pen and pulls that side in by 40, so the path spirals
// inward until the bounds meet.
bool StepSpiral() {
  int& left = g_transition.rectX;
  int& top = g_transition.rectY;
  int& right = g_transition.rectW;
  int& bottom = g_transition.rectH;
  int& px = g_transition.transitionLimit;
  int& py = g_transition.transitionAux;
  PresentOwn(px, py, 40, 40);
  switch (g_transition.transitionStep) {
    case 0:
      px += 40;
      if (px >= right - 40) g_transition.transitionStep = 1, right -= 40;
      break;
    case 1:
      py += 40;
      if (py >= bottom - 40) g_transition.transitionStep = 2, bottom -= 40;
      break;
    case 2:
      px -= 40;
      if (px < left + 40) g_transition.transitionStep = 3, left += 40;
      break;
    default:
      py -= 40;
      if (py < top + 40) g_transition.transitionStep = 0, top += 40;
      break;
  }
  return left >= right && top >= bottom;
}

bool StepRadar() {
  int left = g_transition.rectX, top = g_transition.rectY, right = g_transition.rectW,
      bottom = g_transition.rectH;
  int& px = g_transition.transitionLimit;
  int& py = g_transition.transitionAux;
  // Presents a line of 8 x 8 blocks from the pen to the rectangle's centre. The pen walks right
  // along the top, down the right side, left along the bottom, up the left side, then right again
  // until it reaches the centre column.
  PresentLine(px, (left + right) / 2, py, (top + bottom) / 2, 8);
  switch (g_transition.transitionStep) {
    case 0:
      px += 8;
      if (px >= right - 8) g_transition.transitionStep = 1;
      break;
    case 1:
      py += 8;
      if (py >= bottom - 8) g_transition.transitionStep = 2;
      break;
    case 2:
      px -= 8;
      if (px < left + 8) g_transition.transitionStep = 3;
      break;
    case 3:
      py -= 8;
      if (py < top + 8) g_transition.transitionStep = 4;
      break;
    default:
      px += 8;
      if (px >= (left + right) / 2) return true;
      break;
  }
  return false;
}

bool StepWiper() {
  int left = g_transition.rectX, top = g_transition.rectY, right = g_transition.rectW,
      bottom = g_transition.rectH;
  int& px = g_transition.transitionLimit;
  int& py = g_transition.transitionAux;
  // The line pivots at the horizontal centre, 16 above the bottom edge. The pen climbs the left
  // edge, crosses the top and descends the right edge, and the transition ends when the pen passes
  // the bottom.
  PresentLine(px, (left + right) / 2, py, top + bottom - 16, 16);
  switch (g_transition.transitionStep) {
    case 0:
      py -= 16;
      if (py < top + 16) g_transition.transitionStep = 1;
      break;
    case 1:
      px += 16;
      if (px >= right - 16) g_transition.transitionStep = 2;
      break;
    default:
      py += 16;
      if (py >= bottom) return true;
      break;
  }
  return false;
}

// Copies every stepX-th pixel of every stepY-th row of the rectangle, starting at the given
// offsets, from the new picture into the shown buffer.
void EveryNth(int stepX, int stepY, int offsetX, int offsetY) {
  CopyEveryNth(NewAt(g_transition.rectX, g_transition.rectY),
               ShownAt(g_transition.rectX, g_transition.rectY), g_transition.rectW,
               g_transition.rectH, stepX, stepY, g_screen.frameWidth, offsetX, offsetY);
  Dirty();
}

bool StepColumns8() {
  EveryNth(8, 1, g_transition.transitionStep, 0);
  return ++g_transition.transitionStep >= 8;
}

bool StepRows8() {
  EveryNth(1, 8, 0, g_transition.transitionStep);
  return ++g_transition.transitionStep >= 8;
}

bool StepDither4() {
  EveryNth(4, 4, kDither4[g_transition.transitionStep][0],
           kDither4[g_transition.transitionStep][1]);
  return ++g_transition.transitionStep >= 16;
}

bool StepDither2() {
  EveryNth(2, 2, kDither2[g_transition.transitionStep][0],
           kDither2[g_transition.transitionStep][1]);
  return ++g_transition.transitionStep >= 4;
}

// Blend or take the new picture over a span of one row, for band b.
void SoftSpan(int row, int from, int to, int band) {
  // The span is clipped to the rectangle, since band positions run beyond it on both sides.
  from = std::max(from, g_transition.rectX);
  to = std::min(to, g_transition.rectX + g_transition.rectW - 1);
  if (from > to) return;
  uint8_t* d = ShownAt(from, row);
  const uint8_t* n = NewAt(from, row);
  if (g_screen.trueColor) {
    const int8_t* t = OpacityTable(kBandPercent[band]);
    for (int i = 0; i < (to - from + 1) * 3; i++) d[i] = BlendToward(t, d[i], n[i]);
    return;
  }
  // In 8-bit mode, a pattern byte of 0 at ((column mod 8) * 8 + row mod 8) takes the new pixel.
  // Band 5, for example, takes half of the pixels in a checkerboard.
  const uint8_t* pattern = kBandPattern[band];
  for (int c = from; c <= to; c++, d++, n++)
    if (!pattern[(c & 7) * 8 + (row & 7)]) *d = *n;
}

bool StepSoft() {
  int t = g_transition.transitionType, s = g_transition.transitionStep;
  int x = g_transition.rectX, y = g_transition.rectY, w = g_transition.rectW,
      h = g_transition.rectH;
  // Every row meets all 12 bands on each step, and the type decides where each band's span lies on
  // that row.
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
  // The step moves exactly one band width, so each pixel falls under band 0, then band 1, and so
  // on, once each. The blends add up until band 11 takes the new pixel fully.
  if (t == 24)
    ended = (g_transition.transitionStep += 48) >= g_transition.transitionLimit;
  else if (t == 25 || t == 27)
    ended = (g_transition.transitionStep += 32) >= g_transition.transitionLimit;
  else
    ended = (g_transition.transitionStep -= 32) < g_transition.transitionLimit;
  // The last band does not reach the far edge of every rectangle (the last
  // rows of a top-to-bottom wipe, the first columns of a right-to-left one
  // on a short rectangle): the last step puts the new picture exactly.
  if (ended) CopyNewRect();
  Dirty();
  return ended;
}

bool StepMosaic() {
  int block = g_transition.transitionStep;
  MosaicCopy(g_transition.transitionData, g_transition.transitionTarget, g_transition.rectX,
             g_transition.rectY, g_transition.rectW, g_transition.rectH, block, block);
  Dirty();
  // The next step uses half the block size. The step that used block 1 was an exact copy, so that
  // step ends the transition.
  g_transition.transitionStep = block / 2;
  return block <= 1;
}

bool StepCrossfade() {
  if (!g_screen.trueColor) {
    // The 8-bit mode has no crossfade; it dissolves as type 22.
    return StepDither4();
  }
  // Counts down from 16. Steps with before = 16..2 add the deltas (15 steps), and before = 1 makes
  // the exact copy. That copy also happens at once when the deltas could not be allocated.
  int before = g_transition.transitionStep--;
  if (before > 1 && g_transition.crossfadeDelta) {
    // Locals: the byte stores below could otherwise alias the record, which
    // would be read again for every byte.
    const int x = g_transition.rectX, y = g_transition.rectY, h = g_transition.rectH;
    const int bytes = g_transition.rectW * 3;
    const int8_t* deltas = g_transition.crossfadeDelta;
    const uint8_t* target = g_transition.transitionTarget;
    for (int r = 0; r < h; r++) {
      uint8_t* d = ShownAt(x, y + r);
      // The delta array has the frame buffer's layout, so a byte's offset from the start of the
      // target buffer is also its offset into the deltas.
      const int8_t* delta = deltas + (d - target);
      for (int i = 0; i < bytes; i++) d[i] = static_cast<uint8_t>(d[i] + delta[i]);
    }
    Dirty();
    return false;
  }
  CopyNewRect();
  free(g_transition.crossfadeDelta);
  g_transition.crossfadeDelta = nullptr;
  Dirty();
  return true;
}

// Types 0 and 16-19 exist in neither mode, and 13-15 and 29 exist only in 24-bit mode;
// StartTransition ignores any type that does not exist.
struct TransitionRow {
  const char* name;
  bool in8, in24;  // whether the type exists in 8-bit and in 24-bit mode
  void (*setup)();
  bool (*step)();
  int timeFactor;  // ms per unit of g_screen.transitionSpeed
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

// The transition owns the new picture in transitionData and frees it here along with the crossfade
// deltas.
void EndTransition() {
  g_transition.transitionActive = 0;
  free(g_transition.transitionData);
  g_transition.transitionData = nullptr;
  free(g_transition.crossfadeDelta);
  g_transition.crossfadeDelta = nullptr;
}

// Milliseconds from one step of the type to the next. The speed and the
// delay come from a script unbounded, so the sum wraps in 32 bits as the
// clock does instead of overflowing.
uint32_t StepInterval(int type) {
  // The 8-bit crossfade runs as the 4x4 dissolve, at that type's pace too.
  int factor = type == 30 && !g_screen.trueColor ? kTransitions[22].timeFactor
                                                 : kTransitions[type].timeFactor;
  // With a delay of 5 and a speed of 3, a factor-10 type steps every 35 ms and a soft wipe (factor
  // 50) every 155 ms.
  return static_cast<uint32_t>(g_screen.transitionDelay) +
         static_cast<uint32_t>(g_screen.transitionSpeed) * static_cast<uint32_t>(factor);
}

void RunOneStep() {
  int type = g_transition.transitionType;
  const TransitionRow& row = kTransitions[type];
  // The next due time is set before the step runs, so the step's own duration does not lengthen
  // the interval.
  g_transition.transitionDue = PlatformMilliseconds() + StepInterval(type);
  if (!row.step()) return;
  // Types below 20 finish by presenting the original rectangle from the full copy. The spiral,
  // radar and wiper reuse the working fields as edges and pen, and some steps leave gaps.
  if (type < 20)
    PresentOwn(g_transition.fullX, g_transition.fullY, g_transition.fullW, g_transition.fullH);
  EndTransition();
}

}  // namespace

// ---------------------------------------------------------------------------

void BuildOpacityTables() {
  // Each entry k, v + 255 holds v * k / 100, truncated toward zero, for v from -255 to 255; for k
  // = 50 and v = -255 that is -127. The unused last entry is set to 0, and a second call does
  // nothing.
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
  // If the tables cannot be allocated, callers get a table of zeros.
  if (!g_opacityTables) return zero;
  // Percentages come from scripts and the mask plane: keep them in 0..100.
  return g_opacityTables[std::clamp(percent, 0, 100)];
}

bool TransitionTypeExists(int type) {
  if (type < 0 || type > 30) return false;
  return g_screen.trueColor ? kTransitions[type].in24 : kTransitions[type].in8;
}

void StartTransition(int type, int x, int y, int w, int h) {
  if (!TransitionTypeExists(type)) return;
  g_transition.transitionType = type;
  g_transition.rectX = g_transition.fullX = x;
  g_transition.rectY = g_transition.fullY = y;
  g_transition.rectW = g_transition.fullW = w;
  g_transition.rectH = g_transition.fullH = h;
  // transitionData is not set here, so the new picture must already be in it before the start.
  // SetupCrossfade reads it.
  g_transition.transitionTarget = PresentTarget();
  g_transition.transitionActive = 1;
  // The first step waits out the interval of the transition that ended just
  // before, as every step does. A due time further ahead than any interval
  // reaches is left from long ago (the clock has wrapped since), and one
  // already passed is as good as now: then the first step runs on the next
  // call.
  uint32_t now = PlatformMilliseconds();
  uint32_t longest = StepInterval(24);  // the slowest pace
  // The unsigned difference catches both cases. A due time 5 ms past gives 2^32 - 5, which is over
  // the longest interval, so it becomes now - 1. A due time 20 ms ahead stays, as long as the
  // slowest interval is 20 ms or more.
  if (g_transition.transitionDue - now > longest) g_transition.transitionDue = now - 1;
  // The setup runs last, because it reads the rectangle, the type and the target recorded above.
  kTransitions[type].setup();
}

void StepTransition() {
  if (!g_transition.transitionActive) return;
  // A signed difference, so the wait survives the wrap of the 32-bit clock.
  if (static_cast<int32_t>(PlatformMilliseconds() - g_transition.transitionDue) <= 0) return;
  // Only one step runs per call, however late the call is.
  RunOneStep();
}

void FinishTransition() {
  // Every type ends within a bounded number of steps; the cap only guards
  // against a geometry that never meets its end condition.
  for (int guard = 0; g_transition.transitionActive && guard < 1000000; guard++) RunOneStep();
  // If the cap was reached, the transition is ended without a final present.
  if (g_transition.transitionActive) EndTransition();
}

void ResetTransitionState() {
  EndTransition();
  g_transition = TransitionState{};
}

void CopyEveryNth(const uint8_t* src, uint8_t* dst, int width, int height, int stepX, int stepY,
                  int rowStride, int offsetX, int offsetY) {
  int bpp = Bpp();
  ptrdiff_t stride = static_cast<ptrdiff_t>(rowStride) * bpp;
  for (int r = offsetY; r < height; r += stepY) {
    // Rows are bottom-up: the next screen row lies one stride lower.
    const uint8_t* s = src - r * stride;
    uint8_t* d = dst - r * stride;
    // Offsets and steps are counted in pixels within the rectangle, and rowStride is the frame
    // width in pixels.
    for (int c = offsetX; c < width; c += stepX) memcpy(d + c * bpp, s + c * bpp, bpp);
  }
}

void MosaicCopy(const uint8_t* src, uint8_t* dst, int x, int y, int width, int height, int blockW,
                int blockH) {
  int bpp = Bpp();
  // Blocks of size 1 or less mean an exact copy of the rectangle.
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
      // The accumulator starts from the shown pixel at the block's top-left.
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
  // Walks a Bresenham line in steps of size. From (0, 0) to (32, 16) with size 8 it presents
  // blocks at (0, 0), (8, 0), (16, 8), (24, 8) and (32, 16).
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
