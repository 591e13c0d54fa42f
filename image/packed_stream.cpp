// The stream code shared by both sides of the packed picture format.
#include "image/packed_stream.h"

#include <algorithm>
#include <cstring>

#include "image/packed.h"

UnpackState g_unpackState;

void BeginUnpack(UnpackState* state, const uint8_t* base, size_t inPos, size_t inEnd, uint8_t* out,
                 int32_t width, int32_t height) {
  state->inBase = base;
  state->inPos = inPos;
  state->inEnd = inEnd;
  state->out = out;
  state->outPos = 0;
  state->width = width;
  state->height = height;
}

namespace {

// Copy n bytes from dist bytes back, one byte after another: when n exceeds
// dist the copy repeats what it has just written. Done in chunks of whole
// periods, which gives the same bytes as the byte loop.
void ForwardCopy(uint8_t* dst, size_t dist, size_t n) {
  while (n) {
    size_t c = std::min(dist, n);
    memcpy(dst, dst - dist, c);
    dst += c;
    n -= c;
    dist += c;
  }
}

// Write a unit of unitBytes (a pattern, a pixel, a pixel pair) count times,
// at most room bytes.
size_t RepeatUnit(uint8_t* dst, const uint8_t* unit, size_t unitBytes, size_t count, size_t room) {
  size_t total = std::min(unitBytes * count, room);
  size_t first = std::min(unitBytes, total);
  memcpy(dst, unit, first);
  if (total > first) ForwardCopy(dst + first, unitBytes, total - first);
  return total;
}

}  // namespace

void UnpackStream(UnpackState* s, size_t end, int bpp, unsigned blockRows) {
  if (s->outPos < 0 || !s->out || !s->inBase) return;
  const size_t row = size_t(std::max(s->width, 0)) * size_t(bpp);
  const size_t image = row * size_t(std::max(s->height, 0));
  const uint8_t* in = s->inBase;
  uint8_t* out = s->out;
  size_t ip = s->inPos;
  size_t op = size_t(s->outPos);
  // Every length and distance below comes from the stream. Reads are checked
  // against the input end and writes against the image: an operation that
  // would run past the end of the image writes what fits, and one whose
  // operands are missing or whose source lies before the image's start
  // ends the stream; what was written so far stays.
  while (op < image && ip < end) {
    const uint8_t code = in[ip];
    const size_t avail = end - ip - 1;  // operand bytes present
    const size_t room = image - op;
    const uint8_t* arg = in + ip + 1;
    if (code < 0x40) {
      size_t n = size_t(code & 0x3F) + 1;
      size_t take = std::min(n, avail);  // a literal cut by the input's end keeps what is there
      size_t w = std::min(take, room);
      memcpy(out + op, arg, w);
      op += w;
      ip += 1 + take;
    } else if (code < 0x80) {
      if (avail < 1) break;
      size_t w = std::min(size_t(code & 0x3F) + 2, room);
      memset(out + op, arg[0], w);
      op += w;
      ip += 2;
    } else if (code < 0x90) {
      if (avail < 2) break;
      size_t n = ((size_t(code & 0x0F) << 8) | arg[0]) + 2;
      size_t w = std::min(n, room);
      memset(out + op, arg[1], w);
      op += w;
      ip += 3;
    } else if (code < 0xC0) {
      if (avail < 1) break;
      const int group = (code >> 4) - 9;  // 0 one row, 1 two rows, 2 four rows
      const size_t dist = row << group;
      if (dist == 0 || dist > op) break;  // the source would lie before the image
      size_t w = std::min(((size_t(code & 0x0F) << 8) | arg[0]) + 1, room);
      const bool block =
          (group == 1 && (blockRows & kBlockRow2)) || (group == 2 && (blockRows & kBlockRow4));
      if (block)
        memmove(out + op, out + op - dist, w);  // the source as it stood before the copy
      else
        ForwardCopy(out + op, dist, w);
      op += w;
      ip += 2;
    } else if (code < 0xE0 && bpp == 1) {
      const size_t unit = size_t(2) << ((code >> 3) & 3);
      if (avail < 1 + unit) break;
      size_t m = ((size_t(code & 7) << 8) | arg[0]) + 2;
      op += RepeatUnit(out + op, arg + 1, unit, m, room);
      ip += 2 + unit;
    } else if (code < 0xD0) {
      const size_t unit = size_t(bpp) * (code < 0xC8 ? 1 : 2);
      if (avail < 1 + unit) break;
      size_t m = ((size_t(code & 7) << 8) | arg[0]) + 2;
      op += RepeatUnit(out + op, arg + 1, unit, m, room);
      ip += 2 + unit;
    } else if (code < 0xF0) {
      if (avail < 2) break;
      size_t dist = ((size_t(code & 0x0F) << 8) | arg[0]) + 1;
      size_t n = size_t(arg[1]) + 1;
      if (code < 0xE0) {  // pixel back-reference of the 3- and 4-byte streams
        dist *= size_t(bpp);
        n *= size_t(bpp);
      }
      if (dist > op) break;
      size_t w = std::min(n, room);
      ForwardCopy(out + op, dist, w);
      op += w;
      ip += 3;
    } else {
      // The error code: the stream stops at the code byte.
      s->inPos = ip;
      s->outPos = -1;
      return;
    }
  }
  s->inPos = ip;
  s->outPos = int64_t(op);
}
