// Sums and clips of coordinates that come from scripts and files. Such a
// value may be anywhere in the 32-bit range, so a plain sum can wrap a far-off
// rectangle into view and negating INT32_MIN is undefined. These helpers work
// in 64 bits and hold their results to the 32-bit range; whenever the exact
// result fits, it is the one a plain 32-bit sum would give. Beside them, the
// sums that wrap on purpose.
#pragma once

#include <cstdint>

// v held to the 32-bit range.
constexpr int32_t SaturateInt32(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}
constexpr int32_t SaturatedAdd(int32_t a, int32_t b) { return SaturateInt32(int64_t{a} + b); }
constexpr int32_t SaturatedSub(int32_t a, int32_t b) { return SaturateInt32(int64_t{a} - b); }

// Sums and products that wrap as the processor's 32- and 16-bit registers
// do, for the places whose results depend on that wrap (fixed-point
// renderer keys, text positions a script may push past the range), without
// the undefined behaviour of a signed overflow.
constexpr int32_t WrapAdd32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t WrapMul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr uint16_t WrapAdd16(uint16_t a, uint16_t b) { return static_cast<uint16_t>(a + b); }
constexpr uint16_t WrapMul16(uint16_t a, uint16_t b) {
  return static_cast<uint16_t>(static_cast<uint32_t>(a) * b);
}

// Far beyond any frame or window, whose sides are a few thousand pixels, yet
// far from the 32-bit limits: a place held to +-kFarOff lies outside
// everything as the exact one does, and a side added to it cannot wrap.
constexpr int64_t kFarOff = int64_t{1} << 30;
constexpr int32_t HoldFarOff(int64_t v) {
  return static_cast<int32_t>(v < -kFarOff ? -kFarOff : v > kFarOff ? kFarOff : v);
}

// A span worked out in 64 bits, cut to [-kFarOff, kFarOff]: the part that
// can lie on a frame is kept exactly and the result fits 32 bits. A span
// that ends before it starts stays empty.
struct HeldSpan {
  int32_t position, length;
};
constexpr HeldSpan HoldSpanFarOff(int64_t position, int64_t length) {
  const int64_t start = HoldFarOff(position), end = HoldFarOff(position + length);
  return HeldSpan{static_cast<int32_t>(start), static_cast<int32_t>(end - start)};
}

// One axis of a rectangle clipped to [0, limit): a negative position moves
// the start to 0, shortening the span by the overhang and skipping as many
// pixels of the source; the end is cut at the limit. Nothing is left when
// length <= 0. Exact in 64 bits: when something is left, position and length
// lie within the limit, while the skip may not fit 32 bits (a span from far
// left whose 64-bit length reaches the frame).
struct ClippedSpan {
  int64_t position, length, skip;
};
constexpr ClippedSpan ClipSpanTo(int64_t position, int64_t length, int64_t limit) {
  const int64_t skip = position < 0 ? -position : 0;
  const int64_t start = position < 0 ? 0 : position;
  const int64_t rest = limit - start;
  return ClippedSpan{start, length - skip < rest ? length - skip : rest, skip};
}

// A rectangle clipped to limitW x limitH, both axes as ClipSpanTo does; false
// when nothing is left. The results are then still the clipped start and the
// overhang, held to the 32-bit range, as callers that keep a place need.
inline bool ClipRectTo(int64_t limitW, int64_t limitH, int32_t* x, int32_t* y, int32_t* w,
                       int32_t* h, int32_t* skipX, int32_t* skipY) {
  const ClippedSpan cx = ClipSpanTo(*x, *w, limitW);
  const ClippedSpan cy = ClipSpanTo(*y, *h, limitH);
  *x = SaturateInt32(cx.position);
  *w = SaturateInt32(cx.length);
  *skipX = SaturateInt32(cx.skip);
  *y = SaturateInt32(cy.position);
  *h = SaturateInt32(cy.length);
  *skipY = SaturateInt32(cy.skip);
  return cx.length > 0 && cy.length > 0;
}
