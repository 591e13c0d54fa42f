// The movie player on the headless backend: frames shown by the sound's
// clock and stretched to the game's size, the end by the sound or by the
// clock, the movies that do not start, the boxes, the sound in the mix with
// one done event per buffer, and the clock past 32 bits.
#include "sound/avi.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/game.h"
#include "data/pack.h"
#include "sound/waveout.h"
#include "tests/sound/avi_support.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/tempdir.h"

namespace {

const int kGameW = 160, kGameH = 120;
int g_doneEvents = 0;

int MovieWindowProc(const EngineEvent& e) {
  if (e.kind == EventKind::WaveOutDone) {
    g_doneEvents++;
    OnWaveOutDone(e);
  }
  return 0;
}

class AviTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_TRUE(g_platform->createWindow("movie", kGameW, kGameH));
    PlatformSetWindowProc(MovieWindowProc);
    g_game.screenWidth = kGameW;
    g_game.screenHeight = kGameH;
    ASSERT_TRUE(SetBasePath((dir_.path() + "/").c_str()));
    g_doneEvents = 0;
  }
  void TearDown() override {
    SetBasePath("");
    g_game = GameFacts();
    SoundTest::TearDown();
  }

  bool Write(const std::string& name, const AviSpec& spec) {
    return WriteAviFile(dir_.file(name), spec);
  }
  bool Start(const std::string& name) {
    if (OpenAviMovie(name.c_str()) != 1) return false;
    StartAviMovie();
    start_ = PlatformMilliseconds();
    return AviMoviePlaying();
  }
  // Ms since the movie started.
  uint32_t Elapsed() const { return PlatformMilliseconds() - start_; }
  // One millisecond of the movie mode: the step, then the window's events.
  void Tick() {
    PlatformSleep(1);
    StepAviMovie();
    PumpOneMessage();
  }
  void RunUntil(uint32_t ms) {
    while (AviMoviePlaying() && Elapsed() < ms) Tick();
  }
  AviColor Pixel(int x, int y) {
    const uint8_t* px = nullptr;
    int w = 0, h = 0;
    if (!g_platform->windowImage(&px, &w, &h) || x >= w || y >= h) return {1, 2, 3};
    const uint8_t* p = px + (static_cast<size_t>(y) * w + x) * 3;
    return {p[0], p[1], p[2]};
  }
  ::testing::AssertionResult Shows(int frame) {
    AviColor want = AviFrameColor(frame);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{kGameW - 1, kGameH - 1}, std::pair{80, 60}}) {
      AviColor c = Pixel(x, y);
      if (c.blue != want.blue || c.green != want.green || c.red != want.red)
        return ::testing::AssertionFailure()
               << "at " << Elapsed() << " ms pixel " << x << "," << y << " is not frame " << frame;
    }
    return ::testing::AssertionSuccess();
  }

  TempDir dir_;
  uint32_t start_ = 0;
};

TEST_F(AviTest, FramesFollowTheSoundAndFillTheGame) {
  ASSERT_TRUE(Write("m.avi", SimpleAvi(30, 15, 64, 48, 2000)));
  ASSERT_TRUE(Start("m.avi"));
  // Times well inside a frame: frame floor(t x 15 / 1000).
  for (uint32_t t : {100u, 500u, 1234u, 1900u}) {
    RunUntil(t);
    ASSERT_TRUE(AviMoviePlaying());
    EXPECT_TRUE(Shows(static_cast<int>(t * 15 / 1000)));
  }
  // The movie ends when its sound has played out.
  RunUntil(1990);
  EXPECT_TRUE(AviMoviePlaying());
  RunUntil(2100);
  EXPECT_FALSE(AviMoviePlaying());
  EXPECT_GE(Elapsed(), 2000u);
  EXPECT_LE(Elapsed(), 2010u);
  EXPECT_TRUE(Shows(29));
  StopAviMovie();
  CloseAviMovie();
  EXPECT_FALSE(AviMovieOpen());
  EXPECT_FALSE(WaveOutIsOpen());
}

// A video much narrower than the window draws its neighbours: frame s + k
// stays, and nothing is drawn past the last frame.
TEST_F(AviTest, NarrowVideoLeavesTheFrameAfter) {
  // 16 wide: k = (160 - 20) / 40 = 3.
  ASSERT_TRUE(Write("n.avi", SimpleAvi(20, 15, 16, 12, 2000)));
  ASSERT_TRUE(Start("n.avi"));
  RunUntil(500);
  EXPECT_TRUE(Shows(7 + 3));
  RunUntil(1100);  // s = 16: 19 is the last there is
  EXPECT_TRUE(Shows(19));
  RunUntil(1700);  // past the video's end
  EXPECT_TRUE(AviMoviePlaying());
  EXPECT_TRUE(Shows(19));
}

TEST_F(AviTest, EndsWhenTheClockPassesTheEnd) {
  ASSERT_TRUE(Write("m.avi", SimpleAvi(30, 15, 64, 48, 2000)));
  ASSERT_TRUE(Start("m.avi"));
  EXPECT_EQ(g_aviMovie.movieStart, 0);
  EXPECT_EQ(g_aviMovie.movieEnd, 2000);
  g_aviMovie.movieEnd = 700;
  RunUntil(2000);
  EXPECT_FALSE(AviMoviePlaying());
  EXPECT_GE(Elapsed(), 700u);
  EXPECT_LE(Elapsed(), 702u);
  // Not playing, the step stops the sound.
  StepAviMovie();
  EXPECT_FALSE(WaveOutIsOpen());
}

TEST_F(AviTest, MoviesThatDoNotStart) {
  struct Case {
    const char* what;
    int64_t sampleSize;  // -1: the natural one
    bool sound, plays;
  };
  for (Case c : {Case{"no sound", -1, false, false}, Case{"sample size 0", 0, true, false},
                 Case{"sample size 16385", 16385, true, false},
                 Case{"sample size 16384", 16384, true, true}}) {
    SCOPED_TRACE(c.what);
    AviSpec spec = SimpleAvi(10, 15, 64, 48, c.sound ? 1000 : 0);
    if (c.sound) spec.streams[1].sampleSize = c.sampleSize;
    ASSERT_TRUE(Write("x.avi", spec));
    ASSERT_EQ(OpenAviMovie("x.avi"), 1);
    EXPECT_EQ(OpenAviMovie("x.avi"), 0);  // one movie at a time
    StartAviMovie();
    EXPECT_EQ(AviMoviePlaying(), c.plays);
    StopAviMovie();
    CloseAviMovie();
  }
  EXPECT_TRUE(HeadlessBoxes().empty());
}

TEST_F(AviTest, OpenBoxesUnderThePath) {
  EXPECT_EQ(OpenAviMovie("missing.avi"), -1);
  ASSERT_EQ(HeadlessBoxes().size(), 1u);
  EXPECT_EQ(HeadlessBoxes()[0].text, "AVI Unable to open");
  EXPECT_EQ(HeadlessBoxes()[0].caption, dir_.path() + "/missing.avi");
  EXPECT_FALSE(AviMovieOpen());
  // A name that leaves the folder is not opened.
  EXPECT_EQ(OpenAviMovie("../m.avi"), -1);

  for (int streams : {49, 50}) {
    SCOPED_TRACE(streams);
    AviSpec spec = SimpleAvi(3, 15, 8, 8, 200);
    while (static_cast<int>(spec.streams.size()) < streams) spec.streams.push_back(spec.streams[0]);
    ASSERT_TRUE(Write("many.avi", spec));
    size_t boxes = HeadlessBoxes().size();
    ASSERT_EQ(OpenAviMovie("many.avi"), 1);
    EXPECT_EQ(g_aviMovie.streamCount, 49);
    EXPECT_EQ(g_aviMovie.mainVideo, 0);
    EXPECT_EQ(g_aviMovie.audioStream, 1);
    if (streams == 50) {
      ASSERT_EQ(HeadlessBoxes().size(), boxes + 1);
      EXPECT_EQ(HeadlessBoxes().back().text, "Exceeded maximum number of streams");
      EXPECT_EQ(HeadlessBoxes().back().caption, dir_.path() + "/many.avi");
    } else {
      EXPECT_EQ(HeadlessBoxes().size(), boxes);
    }
    CloseAviMovie();
  }
}

// A movie's Japanese name is found in UTF-8, as a game copied to Linux
// holds it, and as the Shift-JIS bytes of a folder unpacked without
// conversion.
// The transcript names it in UTF-8.
TEST_F(AviTest, JapaneseNamesAreFoundInUtf8AndAsBytes) {
  const std::string show = "\x95\x5C\x8E\xA6";
  ASSERT_TRUE(TranscriptOpen(dir_.file("t.txt").c_str()));
  for (const std::string& onDisk : {std::string("表示.avi"), show + ".avi"}) {
    SCOPED_TRACE(onDisk);
    ASSERT_TRUE(Write("m.avi", SimpleAvi(3, 15, 8, 8, 200)));
    ASSERT_EQ(rename(dir_.file("m.avi").c_str(), dir_.file(onDisk).c_str()), 0);
    EXPECT_EQ(OpenAviMovie((show + ".AVI").c_str()), 1);
    CloseAviMovie();
    unlink(dir_.file(onDisk).c_str());
  }
  ASSERT_TRUE(Write("m.avi", SimpleAvi(3, 15, 8, 8, 200)));
  EXPECT_EQ(OpenAviMovie("m.avi"), 1);
  CloseAviMovie();
  TranscriptClose();
  std::string t;
  ASSERT_TRUE(ReadWholeFile(dir_.file("t.txt").c_str(), &t));
  for (const char* line : {" movie open 表示.AVI\n", " movie open m.avi\n"})
    EXPECT_NE(t.find(line), std::string::npos) << t;
  EXPECT_TRUE(HeadlessBoxes().empty());
}

TEST_F(AviTest, TheMixHoldsTheSoundInOrder) {
  ASSERT_TRUE(Write("m.avi", SimpleAvi(15, 15, 64, 48, 1000)));
  HeadlessClearAudio();
  ASSERT_TRUE(Start("m.avi"));
  RunUntil(1500);
  EXPECT_FALSE(AviMoviePlaying());
  // 44,100 frames in buffers of 4,096: eleven buffers, one event each.
  EXPECT_EQ(g_doneEvents, 11);
  const std::vector<int16_t>& mix = HeadlessAudio();
  size_t at = 0;
  while (at + 1 < mix.size() &&
         (mix[at] != AviSoundValue(0, 0) || mix[at + 1] != AviSoundValue(0, 1)))
    at += 2;
  ASSERT_GE(mix.size(), at + 44100 * 2);
  size_t wrong = 0;
  for (int64_t i = 0; i < 44100; i++)
    wrong += mix[at + 2 * i] != AviSoundValue(i, 0) || mix[at + 2 * i + 1] != AviSoundValue(i, 1);
  EXPECT_EQ(wrong, 0u);
  EXPECT_LE(at / 2, 45u) << "the sound starts with the movie";
  for (size_t i = at + 44100 * 2; i < mix.size(); i++) ASSERT_EQ(mix[i], 0) << i;
}

// A compressed sound track: a stream sample is a block that decodes to
// many frames, more than a buffer holds, so buffers end inside blocks. The
// player hears the track exactly as one whole decode gives it, and the
// movie ends when that has played.
TEST_F(AviTest, CompressedSoundPlaysAsOneWholeDecode) {
  if (!HaveFfmpeg() || !HaveSox()) GTEST_SKIP() << "the ffmpeg or sox program is not installed";
  struct Case {
    const char* codec;
    int channels;
  };
  for (Case c : {Case{"mjpeg", 1}, Case{"cinepak", 2}}) {
    SCOPED_TRACE(testing::Message() << c.codec << ", " << c.channels << " channels");
    std::string name = std::string(c.codec) + ".avi", raw;
    ASSERT_TRUE(MakeAdpcmMovie(dir_.path(), name, c.codec, c.channels, 2.0, &raw));
    const std::vector<int16_t> track =
        AsSamples(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
    const size_t frames = track.size() / static_cast<size_t>(c.channels);
    ASSERT_GT(frames, 88200u);
    auto heard = [&](size_t i, int channel) {
      return track[i * static_cast<size_t>(c.channels) + static_cast<size_t>(channel % c.channels)];
    };
    HeadlessClearAudio();
    ASSERT_TRUE(Start(name));
    RunUntil(4000);
    EXPECT_FALSE(AviMoviePlaying());
    const uint32_t trackMs = static_cast<uint32_t>(frames * 1000 / 44100);
    EXPECT_GE(Elapsed(), trackMs);
    EXPECT_LE(Elapsed(), trackMs + 10);
    StopAviMovie();
    CloseAviMovie();
    // The mix holds the track from its first frame on, sample for sample,
    // then silence.
    const std::vector<int16_t>& mix = HeadlessAudio();
    ASSERT_GE(mix.size(), frames * 2);
    size_t at = 0;
    auto matchesFrom = [&](size_t start, size_t count) {
      for (size_t i = 0; i < count; i++)
        if (mix[2 * (start + i)] != heard(i, 0) || mix[2 * (start + i) + 1] != heard(i, 1))
          return false;
      return true;
    };
    while (at < 100 && !matchesFrom(at, 1000)) at++;
    ASSERT_LT(at, 100u) << "the track's start is not in the mix";
    ASSERT_GE(mix.size() / 2, at + frames);
    size_t wrong = 0, first = frames;
    for (size_t i = 0; i < frames; i++)
      if (mix[2 * (at + i)] != heard(i, 0) || mix[2 * (at + i) + 1] != heard(i, 1)) {
        wrong++;
        first = std::min(first, i);
      }
    EXPECT_EQ(wrong, 0u) << "first wrong frame " << first;
    for (size_t i = 2 * (at + frames); i < mix.size(); i++) ASSERT_EQ(mix[i], 0) << i;
  }
}

TEST_F(AviTest, StaleDoneEventsChangeNothing) {
  ASSERT_TRUE(Write("m.avi", SimpleAvi(30, 15, 64, 48, 2000)));
  ASSERT_TRUE(Start("m.avi"));
  RunUntil(100);
  int queued = g_aviAudio.queued;
  ASSERT_GT(queued, 0);
  EngineEvent stale = {};
  stale.kind = EventKind::WaveOutDone;
  stale.y = WaveOutGeneration() - 1;
  OnWaveOutDone(stale);
  EXPECT_EQ(g_aviAudio.queued, queued);
  // A reset drops the queue: the events of its buffers, arriving after,
  // queue nothing more.
  stale.y = WaveOutGeneration();
  ResetWaveOut();
  for (int i = 0; i < 20; i++) OnWaveOutDone(stale);
  EXPECT_EQ(g_aviAudio.queued, queued);
  EXPECT_EQ(WaveOutQueued(), 0);
  // After the sound is stopped and closed, nothing at all.
  StopAviAudio();
  stale.y = WaveOutGeneration();
  OnWaveOutDone(stale);
  EXPECT_FALSE(g_aviAudio.open);
  EXPECT_EQ(g_aviAudio.queued, 0);
}

TEST(AviClock, MonotonicPastThirtyTwoBits) {
  // 2^32 / 1000 samples is where position x 1000 leaves 32 bits.
  int64_t last = -1;
  for (uint64_t p = 4294960; p < 4294980; p++) {
    int64_t t = AviAudioTimeMs(p, true, 44100, 176400, 0);
    EXPECT_GE(t, last) << p;
    EXPECT_EQ(t, static_cast<int64_t>((p * 1000 + 22050) / 44100)) << p;
    last = t;
  }
  EXPECT_EQ(AviAudioTimeMs(44100ull * 100000, true, 44100, 176400, 250), 100000000 + 250);
  EXPECT_EQ(AviAudioTimeMs(176400, false, 44100, 176400, 0), 1000);
  EXPECT_EQ(AviAudioTimeMs(5, true, 0, 176400, 0), -1);
}

TEST_F(AviTest, RealCodecsPlayEveryFrameToTheEnd) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "the ffmpeg program is not installed";
  for (const char* codec : {"cinepak", "msvideo1"}) {
    SCOPED_TRACE(codec);
    std::string name = std::string(codec) + ".avi";
    ASSERT_TRUE(MakeCodecMovie(dir_.file(name), codec, 64, 48, 10, 2.0));
    ASSERT_TRUE(Start(name));
    std::set<int64_t> drawn;
    while (AviMoviePlaying() && Elapsed() < 3000) {
      Tick();
      if (g_aviMovie.pictureSample >= 0) drawn.insert(g_aviMovie.pictureSample);
    }
    EXPECT_FALSE(AviMoviePlaying());
    EXPECT_NEAR(Elapsed(), 2000, 20);
    EXPECT_EQ(drawn.size(), 20u);
    EXPECT_EQ(*drawn.rbegin(), 19);
    StopAviMovie();
    CloseAviMovie();
  }
}

}  // namespace
