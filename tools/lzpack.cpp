/*
 * Compresses bytes into the LZ token stream and unpacks it again. Matcher keeps hash chains over
 * each 3-byte position already passed, and LzPack asks it for the longest earlier match at each
 * position. LzPack then tries one byte further for a longer match and writes the pending literals
 * before each copy token. LzUnpack checks the header size against the input and hands the decoding
 * to DecompressLz.
 */
#include "tools/lzpack.h"

#include "data/bytes.h"
#include "data/pack.h"

namespace {

constexpr int kMinMatch = 3;  // a 2-byte copy token saves nothing below this
constexpr int kHashBits = 15;
constexpr int kMaxChain = 128;

uint32_t Hash3(const uint8_t* p) {
  uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16);
  // Multiplies the three bytes, read low byte first, by a fixed odd constant and keeps the top
  // kHashBits bits, giving a bucket in 0..32767.
  return (v * 2654435761u) >> (32 - kHashBits);
}

struct Matcher {
  const uint8_t* data;
  size_t size;
  // head holds the newest position for each bucket, and prev links each position to the one before
  // it in its bucket, with -1 ending a chain, so chains run newest first.
  std::vector<int64_t> head;
  std::vector<int64_t> prev;
  size_t inserted = 0;  // positions below this are in the chains

  Matcher(const uint8_t* d, size_t n)
      : data(d), size(n), head(size_t{1} << kHashBits, -1), prev(n, -1) {}

  void InsertUpTo(size_t pos) {
    // Positions with fewer than kMinMatch bytes left are never hashed, since Hash3 would read past
    // the end; inserted then jumps straight to pos.
    for (; inserted < pos && inserted + kMinMatch <= size; inserted++) {
      uint32_t h = Hash3(data + inserted);
      prev[inserted] = head[h];
      head[h] = static_cast<int64_t>(inserted);
    }
    if (inserted < pos) inserted = pos;
  }

  // Longest match at pos within the window; its length (0 when shorter than
  // kMinMatch) and distance.
  int Find(size_t pos, int* distance) {
    InsertUpTo(pos);
    int best = 0;
    if (pos + kMinMatch > size) return 0;
    size_t limit = size - pos < static_cast<size_t>(kLzMaxCopy) ? size - pos : kLzMaxCopy;
    int64_t cand = head[Hash3(data + pos)];
    for (int chain = 0; cand >= 0 && chain < kMaxChain; chain++) {
      size_t c = static_cast<size_t>(cand);
      // Chains run newest first, so once one candidate is too far back, every later one is too.
      if (pos - c > static_cast<size_t>(kLzMaxDistance)) break;
      size_t n = 0;
      while (n < limit && data[c + n] == data[pos + n]) n++;
      if (static_cast<int>(n) > best) {
        best = static_cast<int>(n);
        *distance = static_cast<int>(pos - c);
        // A match that reaches limit cannot be beaten, so the chain walk ends early.
        if (n == limit) break;
      }
      cand = prev[c];
    }
    return best >= kMinMatch ? best : 0;
  }
};

// Each run is a count byte holding run - 1, then the bytes: 5 literals are written as 04 followed
// by the 5 bytes.
void FlushLiterals(ByteWriter& out, const uint8_t* data, size_t start, size_t end) {
  while (start < end) {
    size_t run =
        end - start < static_cast<size_t>(kLzMaxLiteralRun) ? end - start : kLzMaxLiteralRun;
    out.U8(static_cast<uint8_t>(run - 1));
    out.Bytes(data + start, run);
    start += run;
  }
}

}  // namespace

std::vector<uint8_t> LzPack(const uint8_t* data, size_t size) {
  std::vector<uint8_t> packed;
  packed.reserve(size / 2 + 16);
  ByteWriter out(&packed);
  out.U32(static_cast<uint32_t>(size));
  Matcher m(data, size);
  size_t literalStart = 0;
  size_t pos = 0;
  while (pos < size) {
    int distance = 0;
    int length = m.Find(pos, &distance);
    // Only a match short of the maximum, with a byte after it, gets the lazy check; if pos + 1 has
    // a longer match, pos becomes a literal and the next pass finds that match again.
    if (length > 0 && length < kLzMaxCopy && pos + 1 < size) {
      // Lazy step: a longer match one byte on is worth a literal.
      int nextDistance = 0;
      int next = m.Find(pos + 1, &nextDistance);
      if (next > length) length = 0;
    }
    if (length == 0) {
      pos++;
      continue;
    }
    FlushLiterals(out, data, literalStart, pos);
    // Example: distance 10 and length 5 give d = 9 and the bytes 0x81, 0x24.
    uint32_t d = static_cast<uint32_t>(distance - 1);
    out.U8(static_cast<uint8_t>(0x80 | (d >> 3)));
    out.U8(static_cast<uint8_t>(((d & 7) << 5) | static_cast<uint32_t>(length - 1)));
    pos += static_cast<size_t>(length);
    literalStart = pos;
  }
  // An empty input yields only the 4-byte size header.
  FlushLiterals(out, data, literalStart, size);
  return packed;
}

bool LzUnpack(const uint8_t* packed, size_t size, std::vector<uint8_t>* out) {
  ByteReader in(packed, size);
  uint32_t unpacked = in.U32();
  if (in.Failed()) return false;
  // A copy token (2 bytes) yields at most 32 bytes: a larger size cannot be
  // honest, and is refused before allocating it.
  if (unpacked / 16 > size) return false;
  out->assign(unpacked, 0);
  int64_t n = DecompressLz(packed, size, out->data(), out->size());
  // A failed decode, or one that yields a different byte count, is refused.
  if (n != static_cast<int64_t>(unpacked)) return false;
  return true;
}
