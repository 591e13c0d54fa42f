// The sound queue: buffers played in order through the device's mix, one
// done event per buffer played, pause, reset and close.
#include "sound/waveout.h"

#include <gtest/gtest.h>

#include <vector>

#include "sound/mixer.h"
#include "tests/sound/sound_fixture.h"

namespace {

using WaveOutTest = SoundTest;

std::vector<int16_t> Frames(int first, int count) {
  std::vector<int16_t> s;
  for (int i = first; i < first + count; i++) {
    s.push_back(static_cast<int16_t>(i * 3 + 1));
    s.push_back(static_cast<int16_t>(-i * 5 - 1));
  }
  return s;
}

// The done events waiting in the window's queue, taken out: {tag, generation}.
std::vector<std::pair<int, int>> TakeDoneEvents() {
  std::vector<std::pair<int, int>> out;
  EngineEvent e;
  while (g_platform->peekEvent(&e, true))
    if (e.kind == EventKind::WaveOutDone) out.push_back({e.x, e.y});
  return out;
}

TEST_F(WaveOutTest, BuffersPlayInOrderWithOneEventEach) {
  const PcmFormat f = Pcm16Format(2, 44100);
  ASSERT_EQ(OpenWaveOut(f), kWaveOutOk);
  EXPECT_EQ(OpenWaveOut(f), kWaveOutOpenAlready);
  int generation = WaveOutGeneration();
  // 441 frames is 10 ms at the device's rate: three buffers of 10, 10 and 5 ms.
  std::vector<int16_t> a = Frames(0, 441), b = Frames(441, 441), c = Frames(882, 220);
  ASSERT_EQ(WriteWaveOut(a.data(), 441 * 4, 7), kWaveOutOk);
  ASSERT_EQ(WriteWaveOut(b.data(), 441 * 4, 8), kWaveOutOk);
  ASSERT_EQ(WriteWaveOut(c.data(), 220 * 4, 9), kWaveOutOk);
  EXPECT_EQ(WaveOutQueued(), 3);
  TakeDoneEvents();
  std::vector<int16_t> out = Render(30);
  std::vector<int16_t> want = Frames(0, 1102);
  want.resize(out.size(), 0);  // silence once the queue has run dry
  EXPECT_EQ(out, want);
  EXPECT_EQ(WaveOutPosition(), 1102u);
  EXPECT_EQ(WaveOutQueued(), 0);
  std::vector<std::pair<int, int>> done = TakeDoneEvents();
  ASSERT_EQ(done.size(), 3u);
  EXPECT_EQ(done[0], std::make_pair(7, generation));
  EXPECT_EQ(done[2], std::make_pair(9, generation));
}

TEST_F(WaveOutTest, PauseHoldsAndResetDropsWithoutEvents) {
  ASSERT_EQ(OpenWaveOut(Pcm16Format(2, 44100)), kWaveOutOk);
  std::vector<int16_t> a = Frames(0, 4410);
  ASSERT_EQ(PauseWaveOut(), kWaveOutOk);
  ASSERT_EQ(WriteWaveOut(a.data(), 4410 * 4, 1), kWaveOutOk);
  Render(20);
  EXPECT_EQ(WaveOutPosition(), 0u);
  ASSERT_EQ(RestartWaveOut(), kWaveOutOk);
  Render(10);
  EXPECT_EQ(WaveOutPosition(), 441u);
  int generation = WaveOutGeneration();
  TakeDoneEvents();
  ASSERT_EQ(ResetWaveOut(), kWaveOutOk);
  EXPECT_EQ(WaveOutPosition(), 0u);
  EXPECT_EQ(WaveOutQueued(), 0);
  EXPECT_NE(WaveOutGeneration(), generation);
  Render(200);
  EXPECT_TRUE(TakeDoneEvents().empty());
  CloseWaveOut();
  EXPECT_FALSE(WaveOutIsOpen());
  EXPECT_EQ(WriteWaveOut(a.data(), 4, 1), kWaveOutNotOpen);
  EXPECT_EQ(PauseWaveOut(), kWaveOutNotOpen);
}

// The queue plays on while the sound objects' device is released, and at
// other rates and widths through the mixer's resampling.
TEST_F(WaveOutTest, FormatsAndTheDeviceReleased) {
  ReleaseSoundDevice();
  PcmFormat bad = Pcm16Format(2, 44100);
  bad.channels = 3;
  EXPECT_EQ(OpenWaveOut(bad), kWaveOutBadFormat);
  PcmFormat f = Pcm16Format(1, 22050);
  ASSERT_EQ(OpenWaveOut(f), kWaveOutOk);
  EXPECT_EQ(WriteWaveOut("ab", 1, 0), kWaveOutBadParam);
  std::vector<int16_t> mono(2205, 1000);
  ASSERT_EQ(WriteWaveOut(mono.data(), 2205 * 2, 0), kWaveOutOk);
  std::vector<int16_t> out = Render(50);
  // 100 ms of 22,050 Hz mono at 44,100 Hz stereo, the same on both sides.
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[1], 1000);
  EXPECT_EQ(out[2 * 2000], 1000);
  EXPECT_EQ(WaveOutPosition(), 1102u);
  CloseWaveOut();
}

TEST_F(WaveOutTest, NoDevice) {
  HeadlessSetAudioDevice(false);
  EXPECT_EQ(OpenWaveOut(Pcm16Format(2, 44100)), kWaveOutNoDevice);
  EXPECT_FALSE(WaveOutIsOpen());
}

}  // namespace
