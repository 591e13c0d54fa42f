// The Ogg Vorbis reader against libvorbisfile, bit for bit, and on damaged
// images.
#include "sound/ogg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/bytes.h"
#include "sound/wave.h"
#include "tests/sound/ogg_support.h"
#include "tests/sound/sound_fixture.h"

namespace {

// Hands the reader a new[] copy of the image, so the caller's vector is never touched. fromFile
// picks between the file-stream mode and the over-memory mode, which size their PCM area
// differently.
OggMemReader* Open(const std::vector<uint8_t>& image, bool fromFile) {
  return OpenOggMemory(NewBlock(image), image.size(), fromFile);
}

// Everything a memory reader decodes, buffering as a stream reading at the
// end of what is there would.
std::vector<int16_t> DecodeOverMemory(const std::vector<uint8_t>& image,
                                      int64_t* dataLength = nullptr) {
  OggMemReader* r = Open(image, false);
  if (!r) return {};
  // Each round asks for more at the current fill, as a stream already at the end of what is
  // buffered would. The loop stops once a call adds nothing.
  while (BufferOggPcm(r, false, r->fill) > 0) {
  }
  // fill counts bytes, so PcmSamples halves it into 16-bit samples.
  std::vector<int16_t> out = PcmSamples(r->pcm, r->fill);
  if (dataLength) *dataLength = r->dataLength;
  CloseOggMemory(r);
  return out;
}

// What a file stream reads after a seek: chunks taken from the front.
std::vector<int16_t> TakeAll(OggMemReader* r) {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> piece(static_cast<size_t>(r->chunk));
  for (;;) {
    // Takes up to one chunk before refilling, because a seek has already buffered the first part.
    // A zero from BufferOggPcm after the take means the sound is over.
    int64_t n = TakeOggPcm(r, piece.data(), r->chunk);
    bytes.insert(bytes.end(), piece.begin(), piece.begin() + n);
    if (BufferOggPcm(r, true, 0) == 0) break;
  }
  return PcmSamples(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// The image with its last page's granule position replaced.
std::vector<uint8_t> WithLastGranule(std::vector<uint8_t> image, int64_t granule) {
  // Starts 27 bytes from the end, the fixed Ogg page header size, and walks back to the last
  // "OggS", so the header found lies wholly inside the image.
  size_t at = image.size() - 27;
  while (at > 0 && memcmp(&image[at], "OggS", 4) != 0) at--;
  // The granule is 8 little-endian bytes at offset 6. A value of -1 shifts into eight 0xFF bytes.
  for (int i = 0; i < 8; i++) image[at + 6 + i] = static_cast<uint8_t>(granule >> (8 * i));
  // The Ogg checksum is computed with its own field zeroed, and the page length comes from the
  // segment table at offset 27.
  memset(&image[at + 22], 0, 4);
  ogg_page page;
  page.header = &image[at];
  page.header_len = 27 + image[at + 26];
  page.body = page.header + page.header_len;
  page.body_len = 0;
  for (int i = 0; i < image[at + 26]; i++) page.body_len += image[at + 27 + i];
  ogg_page_checksum_set(&page);
  return image;
}

struct Fixture {
  int channels, rate, frames;
};
const Fixture kMono = {1, 22050, 50000};
const Fixture kStereo = {2, 44100, 100000};

TEST(OggReader, PcmEqualsVorbisfile) {
  for (Fixture f : {kMono, kStereo}) {
    SCOPED_TRACE(testing::Message() << f.channels << " channels at " << f.rate);
    std::vector<uint8_t> image = OggFixture(f.channels, f.rate, f.frames);
    std::vector<int16_t> expected = VorbisfilePcm(image);
    // 50000 mono frames give 50000 samples; 100000 stereo frames give 200000.
    ASSERT_EQ(expected.size(), static_cast<size_t>(f.frames * f.channels));
    int64_t dataLength = 0;
    EXPECT_EQ(DecodeOverMemory(image, &dataLength), expected);
    // dataLength is in bytes, two per sample.
    EXPECT_EQ(dataLength, static_cast<int64_t>(expected.size() * 2));
  }
}

TEST(OggReader, HeaderAndSizes) {
  std::vector<uint8_t> image = OggFixture(2, 44100, 50000);
  OggMemReader* r = Open(image, true);
  ASSERT_NE(r, nullptr);
  const uint8_t* w = r->waveRecord;
  PcmFormat f = WaveImageFormat(w);
  EXPECT_EQ(0, memcmp(w, "RIFF", 4));
  // 50000 frames × 4 bytes = 200000 bytes of data, plus the 36 header bytes after the RIFF size
  // field.
  EXPECT_EQ(LoadLe32(w + 4), 50000u * 4 + 36);
  EXPECT_EQ(0, memcmp(w + 8, "WAVEfmt ", 8));
  EXPECT_EQ(LoadLe32(w + 16), 16u);
  EXPECT_EQ(f.formatTag, kWaveFormatPcm);
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.samplesPerSec, 44100u);
  EXPECT_EQ(f.avgBytesPerSec, 176400u);
  EXPECT_EQ(f.blockAlign, 4);
  EXPECT_EQ(f.bitsPerSample, 16);
  EXPECT_EQ(WaveImageDataLength(w), 200000u);
  // One chunk is one second: 44100 × 2 channels × 2 bytes = 176400. From a file the area holds
  // four chunks, 705600 bytes.
  EXPECT_EQ(r->chunk, 176400);
  EXPECT_EQ(r->pcmCapacity, 705600);
  // The samples sit right after the 44-byte wave header.
  EXPECT_EQ(r->pcm, w + 44);
  CloseOggMemory(r);
  r = Open(image, false);
  ASSERT_NE(r, nullptr);
  // Over memory, the area holds the whole 200000 bytes of data.
  EXPECT_EQ(r->pcmCapacity, 200000);
  CloseOggMemory(r);
}

TEST(OggReader, SampleConversion) {
  struct Case {
    float in;
    int16_t out;
  };
  // Values are scaled by 32767 and truncated, so 0.5 gives 16383 and -1.0 gives -32767. Only
  // values past the range reach -32768.
  for (Case c : {Case{1.0f, 32767}, Case{-1.0f, -32767}, Case{1.5f, 32767}, Case{-1.5f, -32768},
                 Case{0.5f, 16383}, Case{-0.5f, -16383}, Case{0.0f, 0}, Case{1e30f, 32767},
                 Case{-1e30f, -32768}, Case{std::nanf(""), -32768}}) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(OggSampleToPcm(c.in), c.out);
  }
}

TEST(OggReader, FromFileSeekToALoopPoint) {
  std::vector<uint8_t> image = OggFixture(2, 44100, 100000);
  std::vector<int16_t> all = VorbisfilePcm(image);
  // Stereo frames are 4 bytes, so frame 4410 is byte 17640 and sample 8820. Frame 99990 leaves ten
  // frames to read.
  for (int64_t frame : {0, 1, 4410, 44100, 60001, 99990}) {
    SCOPED_TRACE(frame);
    OggMemReader* r = Open(image, true);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(SeekOgg(r, frame * 4, true), 1);
    std::vector<int16_t> got = TakeAll(r);
    std::vector<int16_t> expected(all.begin() + frame * 2, all.end());
    EXPECT_EQ(got, expected);
    CloseOggMemory(r);
  }
}

TEST(OggReader, OverMemorySeekKeepsWhatIsDecoded) {
  std::vector<uint8_t> image = OggFixture(1, 22050, 50000);
  std::vector<int16_t> all = VorbisfilePcm(image);
  OggMemReader* r = Open(image, false);
  ASSERT_NE(r, nullptr);
  // Seeking forward decodes up to the position and more than a chunk beyond it.
  ASSERT_EQ(SeekOgg(r, 30000, false), 1);  // forward: decoded past the position
  EXPECT_GT(r->fill, 30000 + r->chunk);
  // A seek back must keep what is already decoded, so buffering on from here still rebuilds the
  // reference exactly.
  ASSERT_EQ(SeekOgg(r, 0, false), 1);  // back to the start
  while (BufferOggPcm(r, false, r->fill) > 0) {
  }
  EXPECT_EQ(PcmSamples(r->pcm, r->fill), all);
  CloseOggMemory(r);
}

TEST(OggReader, DamagedImages) {
  std::vector<uint8_t> image = OggFixture(2, 44100, 100000);
  std::vector<int16_t> all = VorbisfilePcm(image);
  // Cut in the middle: what the complete pages hold decodes as it would
  // whole.
  {
    // The image is cut at 60% of its bytes. More than a third of the samples must come out, as a
    // prefix of the reference.
    std::vector<uint8_t> cut(image.begin(),
                             image.begin() + static_cast<long>(image.size() * 6 / 10));
    int64_t dataLength = 0;
    std::vector<int16_t> got = DecodeOverMemory(cut, &dataLength);
    ASSERT_GT(got.size(), all.size() / 3);
    // The reported length may exceed what the partial pages give, but it is never less.
    EXPECT_LE(static_cast<int64_t>(got.size() * 2), dataLength);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin()));
  }
  // Bytes before the first page are skipped.
  {
    std::vector<uint8_t> junk(3000);
    // 3000 filler bytes are put before the real first page.
    for (size_t i = 0; i < junk.size(); i++) junk[i] = static_cast<uint8_t>(i * 13 + 5);
    junk.insert(junk.end(), image.begin(), image.end());
    EXPECT_EQ(DecodeOverMemory(junk), all);
  }
  // A last page that understates the length: the area holds that much and
  // no more.
  {
    std::vector<uint8_t> under = WithLastGranule(image, 30000);
    int64_t dataLength = 0;
    std::vector<int16_t> got = DecodeOverMemory(under, &dataLength);
    // 30000 frames × 4 bytes is 120000 bytes, which is 60000 stereo samples.
    EXPECT_EQ(dataLength, 30000 * 4);
    EXPECT_EQ(got, std::vector<int16_t>(all.begin(), all.begin() + 60000));
  }
  // A last page of -1 gives no length: the page before it does.
  {
    std::vector<uint8_t> none = WithLastGranule(image, -1);
    int64_t dataLength = 0;
    std::vector<int16_t> got = DecodeOverMemory(none, &dataLength);
    // The length then comes from an earlier page, so it is positive but short of the whole sound.
    EXPECT_GT(dataLength, 0);
    EXPECT_LT(dataLength, static_cast<int64_t>(all.size() * 2));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin()));
  }
  // Nothing that is Ogg Vorbis at all.
  for (size_t n : {0, 4, 100, 5000}) {
    // Each slice starts 200 bytes in, so the stream's opening is missing. Even 5000 bytes from the
    // middle of the stream give no reader.
    std::vector<uint8_t> bytes(image.begin() + 200, image.begin() + 200 + static_cast<long>(n));
    EXPECT_EQ(Open(bytes, false), nullptr);
  }
}

}  // namespace
