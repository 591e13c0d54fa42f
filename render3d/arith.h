// The renderer's exact arithmetic: float-to-integer conversions that behave as the x86
// conversion instructions do, and a division with defined results; the integer adds and multiplies
// that wrap instead of overflowing are the core's (core/clip.h). Every fixed-point value of the
// renderer goes through these, so a vertex at z = 0 or at 1e9 gives the same well-defined keys and
// coordinates on every build.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/clip.h"

// Truncation toward zero; NaN and values outside the int32 range give INT32_MIN (the processor's
// "integer indefinite"), never undefined behaviour.
inline int32_t FloatToInt32(float f) {
  if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(f);
}

// The nearest integer, ties to even, with the same INT32_MIN for NaN and out-of-range values.
inline int32_t FloatToInt32Nearest(float f) {
  if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(std::nearbyint(f));
}

// Rounding by the magic number: the bit pattern of f + 2^23 less the pattern of 2^23. For 0 <= f <
// 2^23 this is the nearest integer, ties to even; for negative f it is not (callers that need it
// for negative values rely on exactly this pattern).
inline int32_t MagicRoundHalfEven(float f) {
  float sum = f + 8388608.0f;
  uint32_t bits;
  memcpy(&bits, &sum, sizeof bits);
  return static_cast<int32_t>(bits - 0x4B000000u);
}

// Signed division truncating toward zero. The two cases the processor faults on give defined
// results here: a divisor of 0 gives 0, and INT32_MIN / -1 gives INT32_MIN.
inline int32_t DivTrunc32(int32_t a, int32_t b) {
  if (b == 0) return 0;
  if (b == -1) return WrapSub32(0, a);
  return a / b;
}
