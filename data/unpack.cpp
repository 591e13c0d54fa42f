// The two unpackers of pack entries: zlib inflation and the program's own LZ
// format of scenario scripts.
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "data/bytes.h"
#include "data/pack.h"
#include "data/packformat.h"

namespace {

// Inflation writes through a fixed window and grows the result by whole
// windows, so a large entry costs few re-allocations.
constexpr size_t kInflateWindow = 524288;

}  // namespace

uint8_t* InflateBuffer(const uint8_t* data, size_t length, uint32_t* outLength) {
  *outLength = 0;
  z_stream stream;
  memset(&stream, 0, sizeof stream);
  if (inflateInit(&stream) != Z_OK) return nullptr;
  uint8_t* window = static_cast<uint8_t*>(malloc(kInflateWindow));
  if (!window) {
    inflateEnd(&stream);
    return nullptr;
  }
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(length);
  stream.next_out = window;
  stream.avail_out = kInflateWindow;
  uint8_t* result = nullptr;
  size_t resultLength = 0;
  bool ok = true;
  for (;;) {
    int rc = inflate(&stream, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) break;
    // A truncated stream ends in Z_BUF_ERROR (no progress possible): an
    // error like any other, so no partial entry is taken for a whole one.
    if (rc != Z_OK) {
      ok = false;
      break;
    }
    if (stream.avail_out == 0) {
      // Entry lengths are 32-bit; an output beyond that cannot be returned.
      if (resultLength + kInflateWindow > UINT32_MAX) {
        ok = false;
        break;
      }
      uint8_t* grown = static_cast<uint8_t*>(realloc(result, resultLength + kInflateWindow));
      if (!grown) {
        ok = false;
        break;
      }
      result = grown;
      memcpy(result + resultLength, window, kInflateWindow);
      resultLength += kInflateWindow;
      stream.next_out = window;
      stream.avail_out = kInflateWindow;
    }
  }
  size_t tail = kInflateWindow - stream.avail_out;
  if (ok && tail > 0) {
    if (resultLength + tail > UINT32_MAX) {
      ok = false;
    } else {
      uint8_t* grown = static_cast<uint8_t*>(realloc(result, resultLength + tail));
      if (!grown) {
        ok = false;
      } else {
        result = grown;
        memcpy(result + resultLength, window, tail);
        resultLength += tail;
      }
    }
  }
  free(window);
  if (inflateEnd(&stream) != Z_OK) ok = false;
  if (!ok || resultLength == 0) {
    free(result);
    return nullptr;
  }
  *outLength = static_cast<uint32_t>(resultLength);
  return result;
}

namespace {

constexpr size_t kLzChunk = 16;
static_assert(kLzMaxCopy <= 2 * kLzChunk, "a match is at most two chunks");
// The fast loop copies in whole chunks and may write up to a chunk past a
// token's end (the bytes the next tokens write anyway), so it runs only while
// that much room is left below both the header's size and the capacity, and
// while the longest token with its chunk round-up is left in the source.
constexpr size_t kLzOutMargin = static_cast<size_t>(kLzMaxLiteralRun) + kLzChunk;
constexpr size_t kLzInMargin = 2 + static_cast<size_t>(kLzMaxLiteralRun) + kLzChunk;

inline void CopyChunk(uint8_t* to, const uint8_t* from) { memcpy(to, from, kLzChunk); }

// The bulk of a script: no token can reach either end, so the source is read
// with plain pointers and every copy is a few fixed-size moves. A match may
// overlap its own output; chunks are exact while the distance is at least a
// chunk, and a shorter distance (a repeating pattern) goes byte by byte.
// Returns false on a copy that reaches before the output's start.
bool DecompressLzBulk(const uint8_t** inPos, const uint8_t* inEnd, uint8_t* destination,
                      size_t* produced, size_t limit) {
  const uint8_t* in = *inPos;
  uint8_t* out = destination + *produced;
  uint8_t* const outStop =
      limit >= kLzOutMargin ? destination + (limit - kLzOutMargin) : destination;
  bool ok = true;
  while (out < outStop && static_cast<size_t>(inEnd - in) >= kLzInMargin) {
    uint8_t token = in[0];
    if (token < 0x80) {
      size_t run = static_cast<size_t>(token) + 1;
      for (size_t i = 0; i < run; i += kLzChunk) CopyChunk(out + i, in + 1 + i);
      in += 1 + run;
      out += run;
      continue;
    }
    uint8_t next = in[1];
    size_t count = static_cast<size_t>(next & 0x1F) + 1;
    size_t distance = ((static_cast<size_t>(token & 0x7F) << 3) | (next >> 5)) + 1;
    if (distance > static_cast<size_t>(out - destination)) {
      ok = false;
      break;
    }
    const uint8_t* from = out - distance;
    if (distance >= kLzChunk) {
      CopyChunk(out, from);
      if (count > kLzChunk) CopyChunk(out + kLzChunk, from + kLzChunk);
    } else {
      for (size_t i = 0; i < count; i++) out[i] = from[i];
    }
    in += 2;
    out += count;
  }
  *inPos = in;
  *produced = static_cast<size_t>(out - destination);
  return ok;
}

}  // namespace

int64_t DecompressLz(const uint8_t* source, size_t sourceLength, uint8_t* destination,
                     size_t capacity) {
  if (!source) return -1;
  ByteReader header(source, sourceLength);
  uint32_t unpacked = header.U32();
  if (header.Failed()) return -1;
  size_t produced = 0;
  const uint8_t* bulk = source + header.Position();
  if (!DecompressLzBulk(&bulk, source + sourceLength, destination, &produced,
                        unpacked < capacity ? unpacked : capacity))
    return -1;
  ByteReader in(bulk, sourceLength - static_cast<size_t>(bulk - source));
  // The tokens are read only up to the end of the packed source, and a copy
  // may not reach before the output's start: a damaged script is refused
  // rather than read or written out of bounds. The capacity bounds the
  // output: decoding stops there, as valid scripts never reach it.
  while (produced < unpacked) {
    if (produced >= capacity) return static_cast<int64_t>(produced);
    uint8_t token = in.U8();
    if (in.Failed()) return -1;
    if (token < 0x80) {
      size_t run = static_cast<size_t>(token) + 1;
      const uint8_t* literal = in.Take(run);
      if (!literal) return -1;
      size_t fit = run < capacity - produced ? run : capacity - produced;
      memcpy(destination + produced, literal, fit);
      produced += fit;
    } else {
      uint8_t next = in.U8();
      if (in.Failed()) return -1;
      size_t count = static_cast<size_t>(next & 0x1F) + 1;
      size_t distance = ((static_cast<size_t>(token & 0x7F) << 3) | (next >> 5)) + 1;
      if (distance > produced) return -1;
      size_t fit = count < capacity - produced ? count : capacity - produced;
      uint8_t* out = destination + produced;
      const uint8_t* from = out - distance;
      if (distance >= fit) {
        memcpy(out, from, fit);
      } else {
        // Overlapping: byte by byte, so a short run repeats.
        for (size_t i = 0; i < fit; i++) out[i] = from[i];
      }
      produced += fit;
    }
  }
  return static_cast<int64_t>(produced);
}
