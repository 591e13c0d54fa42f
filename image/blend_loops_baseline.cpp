// The blend loops for the baseline instruction set, and the choice between the builds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/blend.h"
#include "image/blend_loops.h"

// The loops themselves, after everything they use.
#include "image/blend_kernels.inl"

namespace {

constexpr BlendLoopSet kBaselineLoops = MakeBlendLoopSet("baseline");

bool ProcessorHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace

int32_t BlendLoopSetCount() { return Avx2BlendLoops() && ProcessorHasAvx2() ? 2 : 1; }

const BlendLoopSet& BlendLoopSetAt(int32_t index) {
  if (index == 1 && BlendLoopSetCount() > 1) return *Avx2BlendLoops();
  return kBaselineLoops;
}

const BlendLoopSet* g_blitFunctionTable = nullptr;

void SelectBlendLoops(int32_t index) {
  g_blitFunctionTable = index >= 0 ? &BlendLoopSetAt(index) : nullptr;
}

const BlendLoopSet& ActiveBlendLoops() {
  if (!g_blitFunctionTable) g_blitFunctionTable = &BlendLoopSetAt(BlendLoopSetCount() - 1);
  return *g_blitFunctionTable;
}
