// The same blend loops compiled for AVX2, used only when the processor has it
// (blend_loops_baseline.cpp chooses). Bytes out are identical: the loops do the same exact
// 16-bit arithmetic, only on wider registers.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/blend.h"
#include "image/blend_loops.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#define VANTOR_HAVE_AVX2_LOOPS 1
#define VANTOR_BLEND_AVX2 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "image/blend_kernels.inl"

namespace {
constexpr BlendLoopSet kAvx2Loops = MakeBlendLoopSet("avx2");
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

const BlendLoopSet* Avx2BlendLoops() {
#ifdef VANTOR_HAVE_AVX2_LOOPS
  return &kAvx2Loops;
#else
  return nullptr;
#endif
}
