/*
 * Checks the LZ decoder against hand-built token streams, damaged input and the destination's
 * capacity, round-trips the tool's packer through its unpacker, and tests the byte reader and
 * writer at their ends. Packed data is a 4-byte little-endian output length followed by tokens. A
 * control byte below 0x80 starts a run of that many literals plus one. A two-byte token with the
 * top bit set copies bytes already written.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "data/bytes.h"
#include "data/pack.h"
#include "tools/lzpack.h"

namespace {

std::vector<uint8_t> Unpack(const std::vector<uint8_t>& packed, size_t capacity, int64_t* n) {
  // The 16 bytes of 0xee after the capacity catch any write beyond it; they are checked and then
  // cut off, so callers see exactly the capacity.
  std::vector<uint8_t> out(capacity + 16, 0xee);  // guard bytes after the capacity
  *n = DecompressLz(packed.data(), packed.size(), out.data(), capacity);
  for (size_t i = capacity; i < out.size(); i++) EXPECT_EQ(out[i], 0xee) << "wrote past capacity";
  out.resize(capacity);
  return out;
}

TEST(Lz, WorkedExample) {
  int64_t n;
  // The header asks for 4 bytes. Control 0x00 gives one literal 0x41, so the copy token 0x80 0x02
  // must give the other three from one byte back, making all four 0x41.
  std::vector<uint8_t> out = Unpack({4, 0, 0, 0, 0x00, 0x41, 0x80, 0x02}, 4, &n);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(out, std::vector<uint8_t>(4, 0x41));
}

TEST(Lz, TokenFields) {
  // Distance 1024 and length 32 at the top of their fields; a literal run of 128.
  std::vector<uint8_t> packed = {0, 0, 0, 0, 127};
  // Each 127 opens a run of 128 literals, so the eight runs give exactly 1024 bytes before the
  // copy token.
  for (int i = 0; i < 1024; i++) {
    if (i == 128) packed.push_back(127);
    if (i == 256) packed.push_back(127);
    if (i == 384) packed.push_back(127);
    if (i == 512) packed.push_back(127);
    if (i == 640) packed.push_back(127);
    if (i == 768) packed.push_back(127);
    if (i == 896) packed.push_back(127);
    packed.push_back(static_cast<uint8_t>(i * 13));
  }
  packed.push_back(0xff);
  packed.push_back(0xff);  // distance 1024, length 32
  // The real output length, 1024 + 32 = 1056, goes over the zero placeholder once the stream is
  // complete.
  StoreLe32(packed.data(), 1024 + 32);
  int64_t n;
  std::vector<uint8_t> out = Unpack(packed, 1056, &n);
  ASSERT_EQ(n, 1056);
  for (int i = 0; i < 32; i++) EXPECT_EQ(out[1024 + i], out[i]);
}

TEST(Lz, CapacityBoundsTheOutput) {
  // The header asks for 100 bytes; the destination holds 3.
  int64_t n;
  // One literal and two copies of 32 would make 65 bytes. The decoder stops at the capacity of 3
  // and reports 3 instead of failing.
  std::vector<uint8_t> out = Unpack({100, 0, 0, 0, 0, 'a', 0x80, 0x1f, 0x80, 0x1f}, 3, &n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(out, std::vector<uint8_t>(3, 'a'));
  out = Unpack({100, 0, 0, 0, 4, 'a', 'b', 'c', 'd', 'e'}, 2, &n);
  EXPECT_EQ(n, 2);
  Unpack({100, 0, 0, 0, 4, 'a', 'b', 'c', 'd', 'e'}, 0, &n);
  EXPECT_EQ(n, 0);
}

// A damaged script is refused, never read or written out of bounds.
TEST(Lz, DamagedDataIsRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> packed;
  };
  const Case cases[] = {
      {"header cut short", {4, 0, 0}},
      {"no tokens", {4, 0, 0, 0}},
      {"literal run past the end", {4, 0, 0, 0, 3, 'a', 'b'}},
      {"copy token cut short", {4, 0, 0, 0, 0, 'a', 0x80}},
      {"copy before the start", {4, 0, 0, 0, 0x80, 0x02}},
      {"copy reaching one byte too far back", {8, 0, 0, 0, 1, 'a', 'b', 0x80, 0x42}},
  };
  for (const Case& c : cases) {
    int64_t n;
    Unpack(c.packed, 64, &n);
    EXPECT_EQ(n, -1) << c.what;
  }
  EXPECT_EQ(DecompressLz(nullptr, 0, nullptr, 0), -1);
  int64_t n;
  Unpack({0, 0, 0, 0}, 8, &n);
  EXPECT_EQ(n, 0) << "an empty script is whole";
}

std::vector<uint8_t> ScriptLike(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  const char* words[] = {"\x10\x00\x01", "\x22\x05", "text_window", "SetPicture", "\x81\x40"};
  std::vector<uint8_t> out;
  while (out.size() < size) {
    uint32_t pick = rng() % 8;
    if (pick < 5) {
      const char* w = words[pick];
      // The first two words get explicit lengths because the first holds a zero byte, where strlen
      // would stop.
      size_t len = pick < 2 ? (pick == 0 ? 3 : 2) : strlen(w);
      out.insert(out.end(), w, w + len);
    } else {
      out.push_back(static_cast<uint8_t>(rng() % 16));
    }
  }
  // The last word may overshoot the size, so it is trimmed.
  out.resize(size);
  return out;
}

TEST(Lz, PackerRoundTrip) {
  std::mt19937 rng(7);
  std::vector<std::vector<uint8_t>> inputs = {{}, {'x'}, std::vector<uint8_t>(1, 0)};
  // Sizes 127 to 129 sit on either side of the longest literal run of 128.
  for (size_t size : {2, 3, 127, 128, 129, 1000, 5000, 70000}) {
    std::vector<uint8_t> random(size), same(size, 'z'), pattern(size);
    for (size_t i = 0; i < size; i++) {
      random[i] = static_cast<uint8_t>(rng());
      pattern[i] = static_cast<uint8_t>("abcabcabd"[i % 9] + (i / 4096));
    }
    inputs.push_back(random);
    inputs.push_back(same);
    inputs.push_back(pattern);
    inputs.push_back(ScriptLike(size, static_cast<uint32_t>(size)));
  }
  for (const std::vector<uint8_t>& in : inputs) {
    std::vector<uint8_t> packed = LzPack(in);
    std::vector<uint8_t> back;
    ASSERT_TRUE(LzUnpack(packed.data(), packed.size(), &back)) << in.size();
    EXPECT_EQ(back, in);
  }
  // A reasonable ratio on what it is made for.
  std::vector<uint8_t> script = ScriptLike(200000, 3);
  EXPECT_LT(LzPack(script).size(), script.size() * 6 / 10);
  // A copy token covers at most 32 bytes in 2, so zeros shrink to about 1/16 at best; the bound of
  // 1/14 leaves room for the header and the first literal.
  EXPECT_LT(LzPack(std::vector<uint8_t>(100000, 0)).size(), 100000u / 14);
  std::vector<uint8_t> noise(100000);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
  // Incompressible input may grow by one control byte per 128 literals plus the header, which
  // stays under 1% plus 8.
  EXPECT_LT(LzPack(noise).size(), noise.size() + noise.size() / 100 + 8);
}

TEST(Bytes, ReaderAndWriterStopAtTheirEnds) {
  uint8_t block[6];
  ByteWriter out(block, sizeof block);
  out.U32(0x04030201);
  out.U16(0x0605);
  EXPECT_TRUE(out.Ok());
  out.U8(7);
  EXPECT_TRUE(out.Failed());
  // Seek does not clear the failure.
  out.Seek(0);
  EXPECT_TRUE(out.Failed()) << "the error sticks";

  ByteReader in(block, sizeof block);
  EXPECT_EQ(in.U16(), 0x0201);
  EXPECT_EQ(in.Remaining(), 4u);
  EXPECT_EQ(in.U32(), 0x06050403u);
  EXPECT_EQ(in.U8(), 0);
  EXPECT_TRUE(in.Failed());
  EXPECT_EQ(in.U8(), 0) << "the error sticks";

  ByteReader part(block, sizeof block);
  EXPECT_EQ(part.U32(), 0x04030201u);
  // Only 2 bytes remain, so the read gives 0 and the position does not move.
  EXPECT_EQ(part.U32(), 0u) << "a value that does not fit is not read";
  EXPECT_EQ(part.Position(), 4u);

  std::vector<uint8_t> grown;
  ByteWriter app(&grown);
  app.I32(-2);
  // Seeking past the end of a growing vector fills bytes 4 and 5 with zeros before 9 is written at
  // 6.
  app.Seek(6);
  app.U8(9);
  EXPECT_EQ(grown, (std::vector<uint8_t>{0xfe, 0xff, 0xff, 0xff, 0, 0, 9}));
}

}  // namespace
