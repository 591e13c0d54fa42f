// The per-pixel loops behind the blits (internal to the image library and its tests). One loop
// per (kind, target, source type, blend mode), instantiated from one template; the dispatcher in
// blit.cpp has already placed and clipped the rectangle, so a loop only walks it.
#pragma once

#include <cstddef>
#include <cstdint>

enum BlendKind : int32_t { KindPlain = 0, KindStretched = 1, KindMasked = 2 };

struct LoopArgs {
  uint8_t* dst;            // first pixel of the clipped rectangle in the destination
  ptrdiff_t dstStride;     // bytes to the next row down (signed)
  const uint8_t* src;      // plain, masked: first visible source pixel; stretched: pixel (0, 0)
  ptrdiff_t srcStride;     // bytes to the next source row down (signed)
  const uint8_t* palette;  // 1024 bytes (blue, green, red, alpha) for 8-bit sources
  int32_t width;           // of the clipped rectangle
  int32_t height;
  int32_t opacity;       // 0-255
  const uint8_t* mask;   // masked: the mask byte of the first visible source pixel
  ptrdiff_t maskStride;  // masked: bytes to the next mask row
  int32_t progress;      // masked: 0-510
  const int32_t* cols;   // stretched: source column of each visible destination column
  const int32_t* rows;   // stretched: source row of each visible destination row
};

typedef void (*BlendLoop)(const LoopArgs& args);
typedef void (*CopyLoop)(const LoopArgs& args);

// [kind][target: 0 = 24-bit, 1 = 32-bit][source type - 1][mode]. The seven families by mode,
// BlitAlpha32, BlitAdd32, BlitSub32, BlitMultiply32, BlitDodge32, BlitBurn32 and
// BlitSoftLight32, are the one template BlendLoopOf<mode, source, target, kind>.
struct BlendLoopSet {
  BlendLoop blend[3][2][4][7];
  CopyLoop copy[2][4];  // ConvertBlit onto 24-bit and 32-bit targets, by source type - 1
  const char* name;
};

// The loops blits call (null until first use): the AVX2 build where the processor has it,
// else the baseline, unless SelectBlendLoops chose another.
extern const BlendLoopSet* g_blitFunctionTable;
const BlendLoopSet& ActiveBlendLoops();
// For tests and benchmarks: every build this program carries that this processor can run.
int32_t BlendLoopSetCount();
const BlendLoopSet& BlendLoopSetAt(int32_t index);
// Chooses the loops later blits use (an index of BlendLoopSetAt); -1 restores the automatic one.
void SelectBlendLoops(int32_t index);

const BlendLoopSet* Avx2BlendLoops();  // null when the program was built without it
