// The movie reader over our writer's files: streams with their headers'
// facts, frames by number scaled to a size, sound as PCM; and over files of
// real codecs made by the ffmpeg program.
#include <gtest/gtest.h>

#include <vector>

#include "platform/video/video.h"
#include "tests/sound/avi_support.h"
#include "tests/support/tempdir.h"

namespace {

struct MovieBytes {
  std::vector<uint8_t> bytes;
  VideoFile* file = nullptr;
  explicit MovieBytes(const AviSpec& spec) : bytes(WriteAvi(spec)) {
    file = VideoOpenMemory(bytes.data(), bytes.size());
  }
  ~MovieBytes() { VideoClose(file); }
};

// The colour of every pixel of a w x h picture read at sample, or a note of
// the first that differs from want.
::testing::AssertionResult PictureIs(VideoFrameReader* r, int64_t sample, int w, int h,
                                     AviColor want) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3, 0);
  if (!VideoReadFrame(r, sample, w, h, px.data(), w * 3))
    return ::testing::AssertionFailure() << "sample " << sample << " not read";
  for (size_t i = 0; i < px.size(); i += 3)
    if (px[i] != want.blue || px[i + 1] != want.green || px[i + 2] != want.red)
      return ::testing::AssertionFailure()
             << "sample " << sample << " pixel " << i / 3 << ": " << int(px[i]) << ","
             << int(px[i + 1]) << "," << int(px[i + 2]) << " for " << int(want.blue) << ","
             << int(want.green) << "," << int(want.red);
  return ::testing::AssertionSuccess();
}

TEST(VideoReader, StreamsCarryTheirHeadersFacts) {
  AviSpec spec = SimpleAvi(10, 15, 32, 24, 500);
  spec.streams[0].start = 3;
  AviStreamSpec odd;
  odd.video = false;
  odd.length = 100;
  odd.sampleSize = 16385;
  odd.channels = 1;
  odd.samplesPerSec = 22050;
  odd.bits = 8;
  spec.streams.push_back(odd);
  MovieBytes m(spec);
  ASSERT_NE(m.file, nullptr);
  ASSERT_EQ(VideoStreamCount(m.file), 3);
  const VideoStreamInfo& v = *VideoStream(m.file, 0);
  EXPECT_EQ(v.kind, VideoStreamKind::Video);
  EXPECT_EQ(v.scale, 1u);
  EXPECT_EQ(v.rate, 15u);
  EXPECT_EQ(v.start, 3u);
  EXPECT_EQ(v.length, 10u);
  EXPECT_EQ(v.width, 32);
  EXPECT_EQ(v.height, 24);
  EXPECT_TRUE(v.decodable);
  const VideoStreamInfo& a = *VideoStream(m.file, 1);
  EXPECT_EQ(a.kind, VideoStreamKind::Audio);
  EXPECT_EQ(a.scale, 4u);
  EXPECT_EQ(a.rate, 176400u);
  EXPECT_EQ(a.length, 22050u);
  EXPECT_EQ(a.sampleSize, 4u);
  EXPECT_EQ(a.channels, 2);
  EXPECT_EQ(a.samplesPerSec, 44100);
  EXPECT_TRUE(a.decodable);
  // The sample size is the header's own, whatever the format says.
  EXPECT_EQ(VideoStream(m.file, 2)->sampleSize, 16385u);
  EXPECT_EQ(VideoStream(m.file, 2)->samplesPerSec, 22050);
  EXPECT_EQ(VideoStream(m.file, 3), nullptr);
  // Times: sample 3 + 10 of 15 a second ends at 866 ms; 500 ms is sample 7.
  EXPECT_EQ(VideoSampleToTime(v, 13), 866);
  EXPECT_EQ(VideoTimeToSample(v, 500), 7);
  // Header values never wrap the conversions.
  VideoStreamInfo big = v;
  big.scale = 0xffffffffu;
  big.rate = 1;
  EXPECT_EQ(VideoSampleToTime(big, 0xffffffffLL), INT64_MAX);
  big.rate = 0;
  EXPECT_EQ(VideoSampleToTime(big, 1), -1);
  EXPECT_EQ(VideoTimeToSample(big, 1), -1);
}

TEST(VideoReader, NotAMovie) {
  const std::string cases[] = {"", "RIFF", std::string("RIFF\x10\0\0\0WAVEfmt ", 16),
                               std::string("RIFF\x04\0\0\0AVI ", 12)};
  for (const std::string& s : cases)
    EXPECT_EQ(VideoOpenMemory(reinterpret_cast<const uint8_t*>(s.data()), s.size()), nullptr) << s;
  EXPECT_EQ(VideoOpenFile("/nonexistent/movie.avi"), nullptr);
}

TEST(VideoReader, FramesByNumberInAnyOrder) {
  AviSpec spec = SimpleAvi(12, 15, 32, 24, 0);
  spec.streams[0].start = 2;
  MovieBytes m(spec);
  ASSERT_NE(m.file, nullptr);
  VideoFrameReader* r = VideoOpenFrames(m.file, 0);
  ASSERT_NE(r, nullptr);
  // Onward, back, the same again, and scaled both ways.
  for (int n : {0, 1, 2, 7, 3, 3, 11, 0, 5})
    EXPECT_TRUE(PictureIs(r, 2 + n, 32, 24, AviFrameColor(n)));
  EXPECT_TRUE(PictureIs(r, 6, 160, 120, AviFrameColor(4)));
  EXPECT_TRUE(PictureIs(r, 6, 3, 2, AviFrameColor(4)));
  // Outside the stream there is no picture.
  std::vector<uint8_t> px(32 * 24 * 3);
  for (int64_t s : {int64_t{0}, int64_t{1}, int64_t{14}, int64_t{1} << 40, int64_t{-1}})
    EXPECT_FALSE(VideoReadFrame(r, s, 32, 24, px.data(), 32 * 3)) << s;
  EXPECT_FALSE(VideoReadFrame(r, 3, 0, 24, px.data(), 0));
  VideoCloseFrames(r);
  EXPECT_EQ(VideoOpenFrames(m.file, 1), nullptr);
}

// A header that claims more frames than the file holds: the missing ones
// do not decode.
TEST(VideoReader, FramesPastTheDataAreNotThere) {
  AviSpec spec = SimpleAvi(10, 15, 16, 16, 0);
  spec.streams[0].dataSamples = 6;
  MovieBytes m(spec);
  VideoFrameReader* r = VideoOpenFrames(m.file, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(PictureIs(r, 5, 16, 16, AviFrameColor(5)));
  EXPECT_FALSE(VideoDecodeFrame(r, 8));
  EXPECT_TRUE(PictureIs(r, 2, 16, 16, AviFrameColor(2)));
  VideoCloseFrames(r);
}

std::vector<int16_t> ExpectedSound(int64_t first, int64_t count, int channels) {
  std::vector<int16_t> out;
  for (int64_t i = first; i < first + count; i++)
    for (int c = 0; c < channels; c++) out.push_back(AviSoundValue(i, c));
  return out;
}

TEST(VideoReader, SoundAsPcmInOrderAndAfterSeeks) {
  MovieBytes m(SimpleAvi(1, 15, 16, 16, 1000));
  VideoSoundReader* r = VideoOpenSound(m.file, 1);
  ASSERT_NE(r, nullptr);
  std::vector<int16_t> got(4096 * 2);
  // A sample of this sound is one frame.
  auto read = [&](int64_t first, int64_t count, size_t capacity) {
    int64_t frames =
        VideoReadSound(r, first, first + count, reinterpret_cast<uint8_t*>(got.data()), capacity);
    return std::vector<int16_t>(got.begin(), got.begin() + static_cast<ptrdiff_t>(frames * 2));
  };
  // In order, in blocks that cross the file's chunks.
  for (int64_t at = 0; at < 20000; at += 3000)
    EXPECT_EQ(read(at, 3000, got.size() * 2), ExpectedSound(at, 3000, 2)) << at;
  // Back, forward, and a room smaller than asked.
  EXPECT_EQ(read(100, 50, got.size() * 2), ExpectedSound(100, 50, 2));
  EXPECT_EQ(read(40000, 4096, got.size() * 2), ExpectedSound(40000, 4096, 2));
  EXPECT_EQ(read(7, 1000, 40), ExpectedSound(7, 10, 2));
  // The end: what is left, then nothing.
  EXPECT_EQ(read(44000, 4096, got.size() * 2), ExpectedSound(44000, 100, 2));
  EXPECT_TRUE(read(44100, 10, got.size() * 2).empty());
  EXPECT_TRUE(read(-5, 10, got.size() * 2).empty());
  VideoCloseSound(r);
  EXPECT_EQ(VideoOpenSound(m.file, 0), nullptr);
}

// A sound stream that starts late: its first sample is the first read.
TEST(VideoReader, SoundOfALateStart) {
  AviSpec spec = SimpleAvi(1, 15, 16, 16, 500);
  spec.streams[1].start = 1000;
  MovieBytes m(spec);
  VideoSoundReader* r = VideoOpenSound(m.file, 1);
  ASSERT_NE(r, nullptr);
  std::vector<int16_t> got(200);
  EXPECT_EQ(VideoSoundFrameOfSample(*VideoStream(m.file, 1), 1000), 1000);
  EXPECT_EQ(VideoReadSound(r, 999, 1009, reinterpret_cast<uint8_t*>(got.data()), 400), 0);
  for (int64_t at : {int64_t{1000}, int64_t{1050}, int64_t{1010}}) {
    ASSERT_EQ(VideoReadSound(r, at, at + 50, reinterpret_cast<uint8_t*>(got.data()), 400), 50);
    EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + 100), ExpectedSound(at - 1000, 50, 2))
        << at;
  }
  VideoCloseSound(r);
}

TEST(VideoReader, RealCodecsDecodeEveryFrame) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is not installed";
  TempDir dir;
  for (const char* codec : {"cinepak", "msvideo1"}) {
    SCOPED_TRACE(codec);
    std::string path = dir.file(std::string(codec) + ".avi");
    ASSERT_TRUE(MakeCodecMovie(path, codec, 64, 48, 10, 2.0));
    VideoFile* f = VideoOpenFile(path.c_str());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(VideoStreamCount(f), 2);
    const VideoStreamInfo& v = *VideoStream(f, 0);
    EXPECT_EQ(v.length, 20u);
    VideoFrameReader* r = VideoOpenFrames(f, 0);
    ASSERT_NE(r, nullptr);
    std::vector<uint8_t> px(64 * 48 * 3);
    for (int64_t s = v.start; s < int64_t{v.start} + v.length; s++)
      EXPECT_TRUE(VideoReadFrame(r, s, 64, 48, px.data(), 64 * 3)) << s;
    EXPECT_FALSE(VideoDecodeFrame(r, int64_t{v.start} + v.length));
    VideoCloseFrames(r);
    VideoClose(f);
  }
}

}  // namespace
