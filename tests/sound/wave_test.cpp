// WAVE conversion: PCM copied as it is, ADPCM decoded, damaged images
// refused with their boxes.
#include "sound/wave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/bytes.h"
#include "tests/sound/sound_fixture.h"
#include "tools/soundwriters.h"

namespace {

using WaveTest = SoundTest;

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> out;
  for (int v : list) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// Each value becomes two bytes, low byte first: 1000 gives e8 03 and -1 gives ff ff.
std::vector<uint8_t> Le16s(std::initializer_list<int> list) {
  std::vector<uint8_t> out;
  for (int v : list) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
  }
  return out;
}

// An ADPCM image of the given blocks.
WaveSource AdpcmSource(int channels, uint16_t blockAlign, uint16_t framesPerBlock,
                       const std::vector<uint8_t>& data) {
  WaveSource s;
  // Fields in the order tag, channels, rate, bytes per second, block align, bits; the extra words
  // are the extra-size word 2 and then the frames per block, so the fmt chunk is 20 bytes.
  s.format = {kWaveFormatMsAdpcm, static_cast<uint16_t>(channels), 22050, 11100, blockAlign, 4};
  s.formatExtra = Le16s({2, framesPerBlock});
  s.data = data;
  return s;
}

// Samples of the last converted image, read through the shared g_sound state, so they mean
// something only after DecodeWave returned 1.
std::vector<int16_t> ConvertedSamples() {
  const uint8_t* w = g_sound.convertedWave;
  return AsSamples(WaveImageData(w), WaveImageDataLength(w));
}

TEST_F(WaveTest, PcmIsCopiedWithItsFormatAndOtherChunksAreLeftOut) {
  struct Case {
    int channels, bits;
    bool list;
  };
  // Mono and stereo at 8 and 16 bits, two of them with a LIST chunk before the data and all with a
  // junk chunk after it.
  for (Case c : {Case{1, 8, false}, Case{2, 8, true}, Case{1, 16, true}, Case{2, 16, false}}) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits");
    std::vector<uint8_t> data;
    // 301 frames of bytes that differ from their neighbours, so a copy shifted or taken from the
    // wrong offset fails the memcmp below.
    for (int i = 0; i < 301 * c.channels * c.bits / 8; i++) data.push_back(uint8_t(i * 37 + 11));
    WaveSource s;
    s.format = {kWaveFormatPcm,
                static_cast<uint16_t>(c.channels),
                11025,
                static_cast<uint32_t>(11025 * c.channels * c.bits / 8),
                static_cast<uint16_t>(c.channels * c.bits / 8),
                static_cast<uint16_t>(c.bits)};
    s.data = data;
    if (c.list) s.before.push_back({"LIST", Bytes({'I', 'N', 'F', 'O', 'x'})});  // odd-sized
    s.after.push_back({"junk", Bytes({1, 2, 3, 4})});
    std::vector<uint8_t> image = WriteWave(s);
    ASSERT_EQ(DecodeWave(image.data(), image.size()), 1);
    const uint8_t* w = g_sound.convertedWave;
    PcmFormat f = WaveImageFormat(w);
    EXPECT_EQ(0, memcmp(&f, &s.format, sizeof f));
    EXPECT_EQ(0, memcmp(w, "RIFF", 4));
    // The output has the plain 44-byte layout whatever chunks the source had: the RIFF size is
    // data plus 36 (44 less the 8 bytes of tag and size), so stereo 16-bit with 1204 data bytes
    // gives 1240.
    EXPECT_EQ(LoadLe32(w + 4), data.size() + 36);
    EXPECT_EQ(LoadLe32(w + 16), 16u);
    EXPECT_EQ(0, memcmp(w + 36, "data", 4));
    ASSERT_EQ(WaveImageDataLength(w), data.size());
    EXPECT_EQ(0, memcmp(WaveImageData(w), data.data(), data.size()));
  }
  // None of the four conversions opened a message box.
  EXPECT_TRUE(HeadlessBoxes().empty());
}

TEST_F(WaveTest, DataLengthIsCutToTheBytesPresent) {
  std::vector<uint8_t> image = WritePcmWave(1, 8000, 8, std::vector<uint8_t>(100, 0x90));
  // Offset 40 is the data chunk's size word in this 44-byte image, with only 100 bytes after it.
  StoreLe32(&image[40], 1000000);  // the "data" size claims far more
  ASSERT_EQ(DecodeWave(image.data(), image.size()), 1);
  EXPECT_EQ(WaveImageDataLength(g_sound.convertedWave), 100u);
}

TEST_F(WaveTest, DamagedImagesAreRefusedWithTheirBox) {
  const std::string kTag = "音声データではありません(Wave Tag Error)";
  std::vector<uint8_t> good = WritePcmWave(1, 8000, 16, std::vector<uint8_t>(64, 0));
  // A copy of the good image overwritten at an offset of its 44-byte layout: 0 RIFF, 8 WAVE, 12
  // fmt tag, 16 fmt size, 20 format tag, 22 channels.
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> v = good;
    std::copy(bytes.begin(), bytes.end(), v.begin() + static_cast<long>(at));
    return v;
  };
  // Two 16-byte blocks; in this 20-byte fmt, block align sits at 32 and frames per block at 38,
  // the offsets the ADPCM cases overwrite.
  std::vector<uint8_t> adpcm = WriteWave(AdpcmSource(1, 16, 20, std::vector<uint8_t>(32, 0)));
  auto adpcmWith = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> v = adpcm;
    std::copy(bytes.begin(), bytes.end(), v.begin() + static_cast<long>(at));
    return v;
  };
  WaveSource shortFmt = AdpcmSource(1, 16, 20, std::vector<uint8_t>(32, 0));
  shortFmt.formatExtra = Le16s({0});  // an 18-byte "fmt " without the frames per block
  WaveSource noData;
  noData.format = Pcm16Format(1, 8000);
  std::vector<uint8_t> noDataImage = WriteWave(noData);
  // With no data the image is exactly 44 bytes, so it passes the length check and fails only for
  // want of the data tag.
  memcpy(&noDataImage[36], "date", 4);

  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    std::string text;
  };
  // Only a bad RIFF tag or a short image get the unsupported-format text; channel counts and
  // format tags have their own, and every other case gets the tag error. A block align of 6 is
  // under the 7-byte mono header, and one frame is fewer than the two the header holds.
  const std::vector<Case> cases = {
      {"not RIFF", with(0, Bytes({'R', 'I', 'F', 'X'})), "WaveData Unsupported format."},
      {"under 44 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 43),
       "WaveData Unsupported format."},
      {"not WAVE", with(8, Bytes({'A', 'V', 'I', ' '})), kTag},
      {"no fmt", with(12, Bytes({'f', 'm', 't', 'x'})), kTag},
      {"fmt under 16 bytes", with(16, Le16s({14, 0})), kTag},
      {"three channels", with(22, Le16s({3})), "チャンネル数が対応していません。"},
      {"no channels", with(22, Le16s({0})), "チャンネル数が対応していません。"},
      {"format tag 3", with(20, Le16s({3})), "FormatTagが対応していません"},
      {"ADPCM fmt under 20 bytes", WriteWave(shortFmt), kTag},
      {"ADPCM block under its header", adpcmWith(32, Le16s({6})), kTag},
      {"ADPCM one frame a block", adpcmWith(38, Le16s({1})), kTag},
      {"no data chunk", noDataImage, kTag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each refusal adds exactly one box captioned ADPCM Convert, even for PCM input, and leaves no
    // converted image.
    size_t before = HeadlessBoxes().size();
    EXPECT_EQ(DecodeWave(c.image.data(), c.image.size()), 0);
    EXPECT_EQ(g_sound.convertedWave, nullptr);
    ASSERT_EQ(HeadlessBoxes().size(), before + 1);
    EXPECT_EQ(HeadlessBoxes().back().caption, "ADPCM Convert");
    EXPECT_EQ(HeadlessBoxes().back().text, c.text);
  }
}

TEST_F(WaveTest, AdpcmBlocksDecodeByHand) {
  struct Case {
    const char* name;
    int channels, framesPerBlock;
    std::vector<uint8_t> block;
    std::vector<int16_t> expected;
  };
  auto block = [](std::vector<uint8_t> head, std::vector<uint8_t> tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // Each channel's header is a predictor index byte, then its delta, newer sample and older sample
  // as 16-bit words. Clamped case: predictor 1 gives 32000 x 2 - 0 = 64000, plus 7 x 16 is 64112,
  // held at 32767.
  const std::vector<Case> cases = {
      // Older sample first; a delta that would fall below 16 stays 16.
      {"mono, delta floor",
       1,
       4,
       block(Bytes({0, 16, 0, 100, 0, 50, 0}), Bytes({0x1f})),
       {50, 100, 116, 100}},
      // Predictor 1 (512, -256): 1100 + 7 x 100, then delta 239 and code -8.
      {"mono, adaptation",
       1,
       4,
       block(Bytes({1, 100, 0}), block(Le16s({1000, 900}), {0x78})),
       {900, 1000, 1800, 688}},
      // (-1 x 192 + 0 x 64) shifted right by 8 is -1, where a division gives 0.
      {"arithmetic shift",
       1,
       3,
       block(Bytes({3, 16, 0}), block(Le16s({-1, 0}), {0x00})),
       {0, -1, -1}},
      {"clamped",
       1,
       3,
       block(Bytes({1, 16, 0}), block(Le16s({32000, 0}), {0x70})),
       {0, 32000, 32767}},
      // Both channels' older samples, both newer ones, then pairs of
      // nibbles in stream order, high first.
      {"stereo header order",
       2,
       4,
       block(Bytes({0, 0}), block(Le16s({16, 16, 10, 20, 5, 6}), {0x12, 0xf0})),
       {5, 6, 10, 20, 26, 52, 10, 52}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Eight spare samples give the decoder room past the expected count; the resize below drops
    // them before the comparison.
    std::vector<int16_t> out(c.expected.size() + 8, 0x5555);
    int n = DecodeMsAdpcmBlock(c.block.data(), static_cast<uint32_t>(c.block.size()), c.channels,
                               c.framesPerBlock, out.data());
    // The decoder returns frames: stereo's 4 frames are 8 samples.
    ASSERT_EQ(n * c.channels, static_cast<int>(c.expected.size()));
    out.resize(c.expected.size());
    EXPECT_EQ(out, c.expected);
  }
}

TEST_F(WaveTest, AdpcmMendedCases) {
  // A block that claims more frames than its bytes hold gives what it holds;
  // the exact-sized image lets the address checker see any read past it.
  {
    // One 8-byte block: its 7-byte header holds two frames and its one nibble byte two more, 4
    // frames although the format claims 500.
    std::vector<uint8_t> blocks = Bytes({0, 16, 0, 100, 0, 50, 0, 0x1f});
    blocks.push_back(0);  // a partial block, dropped
    std::vector<uint8_t> image = WriteWave(AdpcmSource(1, 8, 500, blocks));
    std::vector<uint8_t> exact(image);
    ASSERT_EQ(DecodeWave(exact.data(), exact.size()), 1);
    EXPECT_EQ(ConvertedSamples(), (std::vector<int16_t>{50, 100, 116, 100}));
  }
  // A predictor index past the table ends the sound at that block.
  {
    // The second block names predictor 7, past the table, so only the first block's four frames
    // are kept.
    std::vector<uint8_t> blocks = Bytes({0, 16, 0, 100, 0, 50, 0, 0x1f, 7, 16, 0, 1, 0, 1, 0, 0});
    ASSERT_EQ(DecodeWave(WriteWave(AdpcmSource(1, 8, 4, blocks)).data(),
                         WriteWave(AdpcmSource(1, 8, 4, blocks)).size()),
              1);
    EXPECT_EQ(ConvertedSamples(), (std::vector<int16_t>{50, 100, 116, 100}));
    // 22050 Hz mono at 2 bytes a frame is 44100 bytes a second.
    EXPECT_EQ(WaveImageFormat(g_sound.convertedWave).bitsPerSample, 16);
    EXPECT_EQ(WaveImageFormat(g_sound.convertedWave).avgBytesPerSec, 44100u);
  }
}

TEST_F(WaveTest, NewConversionFreesTheLastAndFreeWaveBufferEmptiesIt) {
  std::vector<uint8_t> image = WritePcmWave(1, 8000, 8, std::vector<uint8_t>(10, 0x80));
  ASSERT_EQ(DecodeWave(image.data(), image.size()), 1);
  ASSERT_EQ(DecodeWave(image.data(), image.size()), 1);  // the first is freed (leak check)
  FreeWaveBuffer();
  EXPECT_EQ(g_sound.convertedWave, nullptr);
}

}  // namespace
