/*
 * Turns pictures into packed entries. PictureFileToPacked decodes a file to a Surface and picks or
 * parses a kind. EncodeSurfacePacked then splits the Surface into pixel, alpha and palette data
 * for EncodePackedPicture, which reorders rows for the chosen side, packs each plane with
 * PackImageStream and hands the streams to BuildPackedEntry for the header and lengths.
 * PackImageStream is a greedy compressor: at each byte, Best scores every code the emitters can
 * write, and the winner goes out after any pending literal bytes. Two hash tables of earlier
 * 4-byte positions feed its back-references, and CountPackedCodes walks a finished stream using
 * the same code lengths.
 */
#include "tools/picenc.h"

#include <algorithm>
#include <cstring>

#include "data/bytes.h"
#include "image/decode.h"

// Returns the two-letter tag that opens every header; an enum value outside the five cases falls
// back to CF's tag.
const char* PackedKindTag(PackedKind kind) {
  switch (kind) {
    case PackedKind::CB:
      return "CB";
    case PackedKind::CC:
      return "CC";
    case PackedKind::CF:
      return "CF";
    case PackedKind::CT:
      return "CT";
    case PackedKind::CX:
      return "CX";
  }
  return "CF";
}

// An enum value outside the five cases falls back to 3 bytes per pixel, matching the CF fallback
// of PackedKindTag.
int PackedKindBpp(PackedKind kind) {
  switch (kind) {
    case PackedKind::CB:
    case PackedKind::CC:
      return 1;
    case PackedKind::CF:
    case PackedKind::CT:
      return 3;
    case PackedKind::CX:
      return 4;
  }
  return 3;
}

// Compares the tag with each kind's tag in turn, so matching is exact and case-sensitive; *kind is
// left untouched when nothing matches.
bool ParsePackedKind(const std::string& tag, PackedKind* kind) {
  static const PackedKind kinds[] = {PackedKind::CB, PackedKind::CC, PackedKind::CF, PackedKind::CT,
                                     PackedKind::CX};
  for (PackedKind k : kinds)
    if (tag == PackedKindTag(k)) {
      *kind = k;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------------------
// The emitter.

namespace {

// Each value is cut to its low byte, so callers keep operands within 0-255 or mask them first, as
// Put12 and Put11 do.
void Put(PackedStream* s, std::initializer_list<size_t> bytes) {
  for (size_t b : bytes) s->bytes.push_back(uint8_t(b));
}

void PutBytes(PackedStream* s, const uint8_t* p, size_t n) {
  s->bytes.insert(s->bytes.end(), p, p + n);
}

// A code whose low 4 bits and b1 hold a 12-bit value.
void Put12(PackedStream* s, uint8_t base, size_t value) {
  // For base 0x80 and value 0x123 this writes 0x81, 0x23; bits above the 12th are dropped.
  Put(s, {size_t(base | ((value >> 8) & 0x0F)), value & 0xFF});
}

// A code whose low 3 bits and b1 hold an 11-bit value.
void Put11(PackedStream* s, uint8_t base, size_t value) {
  // For base 0xC8 and value 2047 this writes 0xCF, 0xFF; the base keeps its upper five bits.
  Put(s, {size_t(base | ((value >> 8) & 0x07)), value & 0xFF});
}

}  // namespace

// The code byte is count - 1, so 1-64 bytes give 0x00-0x3F; FlushLiteral keeps every count in that
// range.
void EmitLiteral(PackedStream* s, const uint8_t* bytes, size_t count) {
  Put(s, {count - 1});
  PutBytes(s, bytes, count);
}

void EmitShortRun(PackedStream* s, uint8_t value, size_t count) {
  // Count 2 gives 0x42... no: count 2 gives code 0x40 and count 65 gives 0x7F, followed by the
  // repeated byte.
  Put(s, {0x40 | (count - 2), value});
}

void EmitLongRun(PackedStream* s, uint8_t value, size_t count) {
  // Three bytes in all: for example, count 4097 stores 4095 as 0x8F 0xFF, then the value.
  Put12(s, 0x80, count - 2);
  Put(s, {value});
}

void EmitRowCopy(PackedStream* s, int rows, size_t count) {
  // Any rows value other than 1 or 2 selects 0xB0, which Best uses only for copies from 4 rows
  // above.
  Put12(s, rows == 1 ? 0x90 : rows == 2 ? 0xA0 : 0xB0, count - 1);
}

void EmitPatternRun(PackedStream* s, const uint8_t* pattern, size_t patternBytes, size_t times) {
  // The four bases lie 8 apart so that Put11's three low bits stay free for the count; any size
  // other than 2, 4 or 8 takes the 16-byte base.
  uint8_t base = patternBytes == 2   ? 0xC0
                 : patternBytes == 4 ? 0xC8
                 : patternBytes == 8 ? 0xD0
                                     : 0xD8;
  Put11(s, base, times - 2);
  PutBytes(s, pattern, patternBytes);
}

void EmitPixelRun(PackedStream* s, const uint8_t* pixel, size_t times) {
  // Shares 0xC0 with the 2-byte pattern code; a reader tells them apart by the stream's bytes per
  // pixel, as CountPackedCodes does.
  Put11(s, 0xC0, times - 2);
  PutBytes(s, pixel, size_t(s->bpp));
}

void EmitPairRun(PackedStream* s, const uint8_t* pair, size_t times) {
  Put11(s, 0xC8, times - 2);
  PutBytes(s, pair, size_t(s->bpp) * 2);
}

void EmitPixelBackCopy(PackedStream* s, size_t distancePixels, size_t countPixels) {
  // Three bytes: the distance in 12 bits under 0xD0, then count - 1 in its own byte; 0xD0 means an
  // 8-byte pattern in 1-byte streams.
  Put12(s, 0xD0, distancePixels - 1);
  Put(s, {countPixels - 1});
}

void EmitByteBackCopy(PackedStream* s, size_t distance, size_t count) {
  // Same layout as the pixel back-copy, but distance and count are in bytes.
  Put12(s, 0xE0, distance - 1);
  Put(s, {count - 1});
}

// ---------------------------------------------------------------------------
// The compressor.

namespace {

// One candidate code at one position: covered is the input bytes it replaces and cost is the bytes
// it writes, so covered - cost is its saving; op -1 means no candidate.
struct Choice {
  int op = -1;  // which emit below
  size_t covered = 0;
  size_t cost = 0;
  size_t arg1 = 0, arg2 = 0;
};

enum : int { OpRun, OpRowCopy, OpPattern, OpPixelRun, OpPairRun, OpPixelBack, OpByteBack };

// a and b may overlap; comparing a buffer with itself shifted by one byte measures a run.
size_t MatchLength(const uint8_t* a, const uint8_t* b, size_t max) {
  size_t n = 0;
  while (n < max && a[n] == b[n]) n++;
  return n;
}

// How many times the unit at p repeats (whole units), at most max.
size_t Repeats(const uint8_t* p, size_t unit, size_t avail, size_t max) {
  // Returns 1 when the first unit is not repeated; for unit 2, bytes ABABAB and avail 6 it returns
  // 3.
  size_t m = 1;
  while (m < max && (m + 1) * unit <= avail && memcmp(p, p + m * unit, unit) == 0) m++;
  return m;
}

// Drops candidates that save nothing and keeps the largest saving; on a tie the earlier candidate
// stays, so the order of checks in Best settles ties.
void Consider(Choice* best, int op, size_t covered, size_t cost, size_t a1, size_t a2 = 0) {
  if (covered <= cost) return;
  if (best->op < 0 || covered - cost > best->covered - best->cost) {
    best->op = op;
    best->covered = covered;
    best->cost = cost;
    best->arg1 = a1;
    best->arg2 = a2;
  }
}

const size_t kHashSize = 1 << 16;

// Multiplies the four bytes, read in native order, by a constant and keeps the product's high 16
// bits, an index below kHashSize.
uint32_t Hash4(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return (v * 2654435761u) >> 16;
}

// n is the image size in bytes and row one row's size in bytes; each table maps a hash to the last
// position inserted with it, or -1.
struct Compressor {
  PackedStream* s;
  const uint8_t* img;
  size_t n, row;
  int bpp;
  std::vector<int64_t> byteHash, pixelHash;

  // Positions within 4 bytes of the end cannot be hashed and are skipped. The pixel table adds p %
  // bpp * 7919 to the hash, so each byte offset within a pixel gets its own spread of slots.
  void Insert(size_t p) {
    if (p + 4 > n) return;
    uint32_t h = Hash4(img + p);
    byteHash[h] = int64_t(p);
    pixelHash[(h + p % size_t(bpp) * 7919) % kHashSize] = int64_t(p);
  }

  // Lookups see only earlier positions, because the caller inserts p after this call.
  Choice Best(size_t p) {
    Choice best;
    const size_t avail = n - p;
    // Comparing the image with itself one byte ahead counts the bytes after p that equal img[p],
    // plus one for p itself; this gives at most 4097, the long-run limit. Five equal bytes give
    // run 5 at cost 2.
    size_t run = MatchLength(img + p + 1, img + p, std::min<size_t>(avail - 1, 4096)) + 1;
    if (run >= 2) Consider(&best, OpRun, run, run <= 65 ? 2 : 3, run);
    // Copies from 1, 2 or 4 rows above cost 2 bytes each and are capped at 4096, the 12-bit limit.
    for (int k : {1, 2, 4}) {
      size_t d = row * size_t(k);
      if (d == 0 || p < d) continue;
      // No longer than the distance: the sides differ in how a longer
      // row copy repeats.
      size_t m = MatchLength(img + p, img + p - d, std::min({avail, d, size_t(4096)}));
      // At cost 2, at least 3 matching bytes are needed to save anything.
      Consider(&best, OpRowCopy, m, 2, size_t(k), m);
    }
    // The break is taken as soon as fewer than two units remain, since every larger unit would
    // need even more bytes.
    if (bpp == 1) {
      for (size_t unit : {2, 4, 8, 16}) {
        if (avail < unit * 2) break;
        // 2049 repeats is the limit of the 11-bit count - 2 field; the cost is the code byte pair
        // plus one copy of the unit.
        size_t m = Repeats(img + p, unit, avail, 2049);
        if (m >= 2) Consider(&best, OpPattern, m * unit, 2 + unit, unit, m);
      }
    } else {
      // Pixel streams try one pixel or a pair of pixels as the repeating unit.
      const size_t px = size_t(bpp);
      if (avail >= px * 2) {
        size_t m = Repeats(img + p, px, avail, 2049);
        if (m >= 2) Consider(&best, OpPixelRun, m * px, 2 + px, m);
      }
      if (avail >= px * 4) {
        size_t m = Repeats(img + p, px * 2, avail, 2049);
        if (m >= 2) Consider(&best, OpPairRun, m * px * 2, 2 + px * 2, m);
      }
    }
    if (p + 4 <= n) {
      uint32_t h = Hash4(img + p);
      int64_t q = byteHash[h];
      // The slot is only a candidate: a collision gives a short match, which Consider drops unless
      // more than 3 bytes match. The distance and length limits fit the 12-bit and 8-bit fields.
      if (q >= 0 && p - size_t(q) <= 4096) {
        size_t m = MatchLength(img + p, img + q, std::min<size_t>(avail, 256));
        Consider(&best, OpByteBack, m, 3, p - size_t(q), m);
      }
      if (bpp > 1) {
        int64_t r = pixelHash[(h + p % size_t(bpp) * 7919) % kHashSize];
        size_t dist = p - size_t(r);
        if (r >= 0 && dist % size_t(bpp) == 0 && dist <= 4096 * size_t(bpp)) {
          size_t m = MatchLength(img + p, img + r, std::min<size_t>(avail, 256 * size_t(bpp)));
          // Trims the match to whole pixels; with bpp 3, 10 matching bytes become 9, that is 3
          // pixels.
          m -= m % size_t(bpp);
          Consider(&best, OpPixelBack, m, 3, dist / size_t(bpp), m / size_t(bpp));
        }
      }
    }
    return best;
  }

  // Operands are read from the image at p, so this runs before p advances; the 65 split matches
  // the cost Best charged for the run.
  void Emit(const Choice& c, size_t p) {
    switch (c.op) {
      case OpRun:
        if (c.arg1 <= 65)
          EmitShortRun(s, img[p], c.arg1);
        else
          EmitLongRun(s, img[p], c.arg1);
        break;
      case OpRowCopy:
        EmitRowCopy(s, int(c.arg1), c.arg2);
        break;
      case OpPattern:
        EmitPatternRun(s, img + p, c.arg1, c.arg2);
        break;
      case OpPixelRun:
        EmitPixelRun(s, img + p, c.arg1);
        break;
      case OpPairRun:
        EmitPairRun(s, img + p, c.arg1);
        break;
      case OpPixelBack:
        EmitPixelBackCopy(s, c.arg1, c.arg2);
        break;
      case OpByteBack:
        EmitByteBackCopy(s, c.arg1, c.arg2);
        break;
    }
  }
};

// Splits [start, end) into literal codes of at most 64 bytes, and an empty range writes nothing;
// 130 bytes become 64, 64 and 2.
void FlushLiteral(PackedStream* s, const uint8_t* img, size_t start, size_t end) {
  while (start < end) {
    size_t c = std::min<size_t>(64, end - start);
    EmitLiteral(s, img + start, c);
    start += c;
  }
}

}  // namespace

void PackImageStream(PackedStream* s, const uint8_t* image, int32_t width, int32_t height,
                     bool literalOnly) {
  // Negative sizes count as zero, which gives an empty stream.
  const size_t row = size_t(std::max(width, 0)) * size_t(s->bpp);
  const size_t n = row * size_t(std::max(height, 0));
  if (literalOnly) {
    FlushLiteral(s, image, 0, n);
    return;
  }
  Compressor c{s,
               image,
               n,
               row,
               s->bpp,
               std::vector<int64_t>(kHashSize, -1),
               std::vector<int64_t>(kHashSize, -1)};
  size_t p = 0, literalStart = 0;
  // Bytes with no profitable code stay pending from literalStart and are flushed just before the
  // next code, so output keeps source order.
  while (p < n) {
    Choice best = c.Best(p);
    if (best.op < 0) {
      c.Insert(p);
      p++;
      continue;
    }
    FlushLiteral(s, image, literalStart, p);
    c.Emit(best, p);
    // Every covered byte is hashed, so later back-references can start inside the span just
    // encoded.
    for (size_t i = 0; i < best.covered; i++) c.Insert(p + i);
    p += best.covered;
    literalStart = p;
  }
  FlushLiteral(s, image, literalStart, n);
}

// Advances by each code's full length as the emitters write it and tallies its high nibble, so
// short runs land in families 4-7 by their count. For bpp 1, 0xC8 is a 4-byte pattern of 2 + (2 <<
// 1) = 6 bytes. A byte of 0xF0 or above stops the walk.
PackedCodeCounts CountPackedCodes(const std::vector<uint8_t>& stream, int bpp) {
  PackedCodeCounts counts{};
  size_t i = 0;
  while (i < stream.size()) {
    uint8_t code = stream[i];
    counts.family[code < 0x40 ? 0 : code >> 4]++;
    if (code < 0x40)
      i += 1 + (code & 0x3F) + 1;
    else if (code < 0x80)
      i += 2;
    else if (code < 0x90)
      i += 3;
    else if (code < 0xC0)
      i += 2;
    else if (code < 0xE0 && bpp == 1)
      i += 2 + (size_t(2) << ((code >> 3) & 3));
    else if (code < 0xD0)
      i += 2 + size_t(bpp) * (code < 0xC8 ? 1 : 2);
    else if (code < 0xF0)
      i += 3;
    else
      break;
  }
  return counts;
}

// ---------------------------------------------------------------------------
// Entries.

namespace {

// The header is 16 bytes: the tag, then palette count, x, y, width and height cut to 16 bits each,
// then the packed length in 32 bits.
void PutHeader(std::vector<uint8_t>* out, PackedKind kind, int32_t x, int32_t y, int32_t width,
               int32_t height, int paletteCount, uint32_t packedLength) {
  ByteWriter w(out);
  w.Bytes(PackedKindTag(kind), 2);
  w.U16(uint16_t(paletteCount));
  w.U16(uint16_t(x));
  w.U16(uint16_t(y));
  w.U16(uint16_t(width));
  w.U16(uint16_t(height));
  w.U32(packedLength);
}

// Rows in the side's stream order: top-down for the library side, bottom-up
// for the show side.
std::vector<uint8_t> StreamOrder(const uint8_t* pixels, int32_t width, int32_t height, int bpp,
                                 PackedSide side) {
  const size_t line = size_t(width) * size_t(bpp);
  std::vector<uint8_t> rows(line * size_t(height));
  for (int32_t y = 0; y < height; y++) {
    int32_t from = side == PackedSide::Library ? y : height - 1 - y;
    // Skips the copy when rows are empty, where both data pointers may be null.
    if (line) memcpy(rows.data() + size_t(y) * line, pixels + size_t(from) * line, line);
  }
  return rows;
}

// The stream's bpp sets the operand widths of the pixel-run, pair-run and pixel back-copy codes.
std::vector<uint8_t> PackRows(const uint8_t* pixels, int32_t width, int32_t height, int bpp,
                              PackedSide side, bool literalOnly) {
  std::vector<uint8_t> rows = StreamOrder(pixels, width, height, bpp, side);
  PackedStream s;
  s.bpp = bpp;
  PackImageStream(&s, rows.data(), width, height, literalOnly);
  return s.bytes;
}

}  // namespace

// Library CT entries hold two length-prefixed streams and a zero palette count. Other kinds write
// an optional palette and the main stream; CT and CC then add a length-prefixed alpha stream that
// packedLength leaves out.
std::vector<uint8_t> BuildPackedEntry(PackedKind kind, PackedSide side, int32_t x, int32_t y,
                                      int32_t width, int32_t height, const uint8_t* paletteRgb,
                                      int paletteCount, const std::vector<uint8_t>& stream,
                                      const std::vector<uint8_t>* alphaStream) {
  std::vector<uint8_t> out;
  const bool indexed = kind == PackedKind::CB || kind == PackedKind::CC;
  const size_t palette = indexed ? size_t(paletteCount) * 3 : 0;
  // A missing alpha stream is written with length 0.
  static const std::vector<uint8_t> kNone;
  const std::vector<uint8_t>& alpha = alphaStream ? *alphaStream : kNone;
  if (kind == PackedKind::CT && side == PackedSide::Library) {
    // u32 colourLength, the colour stream, u32 alphaLength, the alpha stream;
    // packedLength covers all of it.
    PutHeader(&out, kind, x, y, width, height, 0, uint32_t(8 + stream.size() + alpha.size()));
    ByteWriter w(&out);
    w.U32(uint32_t(stream.size()));
    w.Bytes(stream.data(), stream.size());
    w.U32(uint32_t(alpha.size()));
    w.Bytes(alpha.data(), alpha.size());
    return out;
  }
  PutHeader(&out, kind, x, y, width, height, indexed ? paletteCount : 0,
            uint32_t(palette + stream.size()));
  ByteWriter w(&out);
  if (palette) w.Bytes(paletteRgb, palette);
  w.Bytes(stream.data(), stream.size());
  if (kind == PackedKind::CT || kind == PackedKind::CC) {
    w.U32(uint32_t(alpha.size()));
    w.Bytes(alpha.data(), alpha.size());
  }
  return out;
}

std::vector<uint8_t> EncodePackedPicture(const PackedPictureSource& src, PackedSide side,
                                         bool literalOnly) {
  // The alpha plane is always packed as a 1-byte stream, whatever the main stream's width.
  const int bpp = PackedKindBpp(src.kind);
  std::vector<uint8_t> stream = PackRows(src.pixels, src.width, src.height, bpp, side, literalOnly);
  std::vector<uint8_t> alpha;
  const bool twoStreams = src.kind == PackedKind::CT || src.kind == PackedKind::CC;
  if (twoStreams) alpha = PackRows(src.alpha, src.width, src.height, 1, side, literalOnly);
  return BuildPackedEntry(src.kind, side, src.x, src.y, src.width, src.height, src.paletteRgb,
                          src.paletteCount, stream, twoStreams ? &alpha : nullptr);
}

std::vector<uint8_t> EncodeSurfacePacked(const Surface* surface, PackedKind kind, PackedSide side,
                                         int32_t x, int32_t y, bool literalOnly) {
  if (!surface) return {};
  const size_t n = size_t(surface->width) * size_t(surface->height);
  PackedPictureSource src;
  src.kind = kind;
  src.x = x;
  src.y = y;
  src.width = surface->width;
  src.height = surface->height;
  std::vector<uint8_t> pixels, alpha, palette;
  const bool indexed = kind == PackedKind::CB || kind == PackedKind::CC;
  if (indexed) {
    if (surface->type != Indexed8) return {};
    // The Surface block holds 256 four-byte entries with blue at offset 0 and red at offset 2;
    // they are copied out as red, green, blue triples.
    palette.resize(768);
    for (int i = 0; i < 256; i++) {
      palette[i * 3 + 0] = surface->block[i * 4 + 2];
      palette[i * 3 + 1] = surface->block[i * 4 + 1];
      palette[i * 3 + 2] = surface->block[i * 4 + 0];
    }
    src.paletteRgb = palette.data();
    src.paletteCount = 256;
    src.pixels = surface->pixels;
    alpha.resize(n);
    // Each pixel's alpha is the fourth byte of its palette entry; BuildPackedEntry writes this
    // plane only for CC.
    for (size_t i = 0; i < n; i++) alpha[i] = surface->block[surface->pixels[i] * 4 + 3];
    src.alpha = alpha.data();
  } else if (kind == PackedKind::CF) {
    if (surface->type != Bgr24) return {};
    src.pixels = surface->pixels;
  } else {
    // The surface type serves as its bytes per pixel here, both as the stride and in the from == 4
    // test.
    if (surface->type != Bgr24 && surface->type != Bgra32) return {};
    const int from = surface->type;
    const int to = kind == PackedKind::CX ? 4 : 3;
    pixels.resize(n * size_t(to));
    alpha.resize(n);
    for (size_t i = 0; i < n; i++) {
      const uint8_t* p = surface->pixels + i * size_t(from);
      memcpy(pixels.data() + i * size_t(to), p, 3);
      // 24-bit sources get opaque alpha; CX also stores alpha inside each 4-byte pixel, while CT
      // keeps it only in the separate plane.
      alpha[i] = from == 4 ? p[3] : 255;
      if (to == 4) pixels[i * 4 + 3] = alpha[i];
    }
    src.pixels = pixels.data();
    src.alpha = alpha.data();
  }
  return EncodePackedPicture(src, side, literalOnly);
}

namespace {

// Only 32-bit surfaces can report transparency, and any alpha below 255 counts.
bool HasTransparency(const Surface* s) {
  if (s->type != Bgra32) return false;
  for (size_t i = 0; i < size_t(s->width) * size_t(s->height); i++)
    if (s->pixels[i * 4 + 3] != 255) return true;
  return false;
}

}  // namespace

bool PictureFileToPacked(const std::string& fileBytes, const std::string& kindTag, PackedSide side,
                         int32_t x, int32_t y, bool literalOnly, std::vector<uint8_t>* entry,
                         std::string* error) {
  error->clear();
  Surface* s = DecodeImage(reinterpret_cast<const uint8_t*>(fileBytes.data()), fileBytes.size());
  if (!s || s->type < Indexed8 || s->type > Bgra32) {
    *error = "not a picture the decoders read (error " + std::to_string(g_imageError) + ")";
    FreeSurface(s);
    return false;
  }
  // The header stores width and height in 16 bits.
  if (s->width > 65535 || s->height > 65535) {
    *error = "larger than 65535 pixels";
    FreeSurface(s);
    return false;
  }
  PackedKind kind;
  if (kindTag.empty()) {
    kind = s->type == Indexed8  ? PackedKind::CB
           : HasTransparency(s) ? PackedKind::CX
                                : PackedKind::CF;
  } else if (!ParsePackedKind(kindTag, &kind)) {
    // The error text stays empty here, which picenc's main treats as a usage error.
    FreeSurface(s);
    return false;
  }
  // A 32-bit picture asked for as CF loses its alpha.
  Surface* source = s;
  Surface* rgb = nullptr;
  // CF needs a 24-bit surface, so a 32-bit one is copied without its alpha. If CreateSurface
  // fails, source is null and the entry comes out empty.
  if (kind == PackedKind::CF && s->type == Bgra32) {
    rgb = CreateSurface(Bgr24, s->width, s->height);
    if (rgb)
      for (size_t i = 0; i < size_t(s->width) * size_t(s->height); i++)
        memcpy(rgb->pixels + i * 3, s->pixels + i * 4, 3);
    source = rgb;
  }
  *entry =
      source ? EncodeSurfacePacked(source, kind, side, x, y, literalOnly) : std::vector<uint8_t>();
  FreeSurface(rgb);
  FreeSurface(s);
  // An empty entry means the surface type did not fit the kind, or the conversion surface could
  // not be made.
  if (entry->empty()) {
    *error = std::string("this picture cannot be written as ") + PackedKindTag(kind);
    return false;
  }
  return true;
}
