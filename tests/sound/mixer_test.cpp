// Sound buffers, static sounds and the mix, rendered on the virtual clock.
#include "sound/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound/wave.h"
#include "tests/sound/sound_fixture.h"
#include "tools/soundwriters.h"

namespace {

using MixerTest = SoundTest;

std::vector<int16_t> Channel(const std::vector<int16_t>& frames, int side) {
  std::vector<int16_t> out;
  for (size_t i = static_cast<size_t>(side); i < frames.size(); i += 2) out.push_back(frames[i]);
  return out;
}

// A ramp that visits most sample values, never 0.
std::vector<int16_t> Ramp(int n, int channels) {
  std::vector<int16_t> s(static_cast<size_t>(n) * channels);
  for (size_t i = 0; i < s.size(); i++)
    s[i] = static_cast<int16_t>((static_cast<int>(i * 7919 % 60000) - 30000) | 1);
  return s;
}

SoundObject* StaticSound(const std::vector<uint8_t>& wave, bool loop = false) {
  SoundObject* s = CreateStaticSoundFromImage(wave.data(), wave.size());
  if (s) s->loop = loop;
  return s;
}

TEST_F(MixerTest, VolumeLaw) {
  struct Case {
    int master, own, level;
  };
  for (Case c : {Case{0, 0, 0}, Case{-10000, 0, -5000}, Case{0, -10000, -5000},
                 Case{-5000, -5000, -3750}, Case{-1, 0, 0}, Case{-10000, -10000, -5000}}) {
    SCOPED_TRACE(testing::Message() << c.master << ", " << c.own);
    EXPECT_EQ(EffectiveSoundLevel(c.master, c.own), c.level);
  }
  // Whole seconds plus one; a format that claims no bytes a second is one
  // second long rather than a division by zero.
  EXPECT_EQ(SoundLengthSeconds(220500, 88200), 3);
  EXPECT_EQ(SoundLengthSeconds(1000, 0), 1);
  // Levels past silence: the unsigned division lets the product wrap, and
  // the buffer refuses the result and keeps its level.
  EXPECT_EQ(EffectiveSoundLevel(-20000, 0), (static_cast<int>(4194967296u / 10000u) - 10000) / 2);
}

TEST_F(MixerTest, BufferFormats) {
  ASSERT_TRUE(CreateSoundDevice());
  struct Case {
    PcmFormat format;
    uint32_t bytes;
    BufferResult result;
  };
  const PcmFormat stereo = Pcm16Format(2, 44100);
  PcmFormat eightBit = {kWaveFormatPcm, 1, 100, 100, 1, 8};
  PcmFormat fastest = Pcm16Format(2, 200000);
  PcmFormat tooSlow = Pcm16Format(1, 99), tooFast = Pcm16Format(1, 200001);
  PcmFormat threeChannels = Pcm16Format(3, 22050);
  PcmFormat bits24 = {kWaveFormatPcm, 1, 8000, 24000, 3, 24};
  PcmFormat badAlign = stereo, badRate = stereo, adpcm = stereo;
  badAlign.blockAlign = 2;
  badRate.avgBytesPerSec = 176401;
  adpcm.formatTag = kWaveFormatMsAdpcm;
  for (Case c : {Case{stereo, 4000, kBufferOk}, Case{eightBit, 1, kBufferOk},
                 Case{fastest, 8, kBufferOk}, Case{tooSlow, 2, kBufferBadParam},
                 Case{tooFast, 2, kBufferBadParam}, Case{threeChannels, 6, kBufferBadParam},
                 Case{bits24, 3, kBufferBadParam}, Case{badAlign, 4, kBufferBadParam},
                 Case{badRate, 4, kBufferBadParam}, Case{adpcm, 4, kBufferBadParam},
                 Case{stereo, 0, kBufferBadParam}, Case{stereo, 6, kBufferBadParam}}) {
    SoundBuffer* b = nullptr;
    EXPECT_EQ(CreateSoundBuffer(c.format, c.bytes, &b), c.result)
        << c.format.channels << " channels, " << c.format.samplesPerSec << " Hz, "
        << c.format.bitsPerSample << " bits, " << c.bytes << " bytes";
    ReleaseSoundBuffer(b);
  }
  SoundBuffer* b;
  ASSERT_EQ(CreateSoundBuffer(stereo, 400, &b), kBufferOk);
  EXPECT_EQ(SetSoundBufferVolume(b, 1), kBufferBadParam);
  EXPECT_EQ(SetSoundBufferVolume(b, -10001), kBufferBadParam);
  EXPECT_EQ(SetSoundBufferPan(b, 10001), kBufferBadParam);
  EXPECT_EQ(SoundBufferVolume(b), 0);
  // Two regions when a lock runs past the end.
  void *p1, *p2;
  uint32_t n1, n2;
  ASSERT_EQ(LockSoundBuffer(b, 300, 200, &p1, &n1, &p2, &n2), kBufferOk);
  EXPECT_EQ(n1, 100u);
  EXPECT_EQ(n2, 100u);
  EXPECT_EQ(UnlockSoundBuffer(b, p1, n1, p2, n2), kBufferOk);
  EXPECT_EQ(LockSoundBuffer(b, 400, 4, &p1, &n1, &p2, &n2), kBufferBadParam);
  ReleaseSoundBuffer(b);
  ReleaseSoundDevice();
  EXPECT_EQ(CreateSoundBuffer(stereo, 4, &b), kBufferNoDevice);
}

TEST_F(MixerTest, FullRateSixteenBitPassesBitExactThenSilence) {
  ASSERT_TRUE(CreateSoundDevice());
  std::vector<int16_t> samples = Ramp(4410, 2);
  SoundObject* s = StaticSound(WritePcmWave(2, 44100, 16, Pcm16Bytes(samples)));
  ASSERT_NE(s, nullptr);
  PlayStaticSound(s);
  std::vector<int16_t> out = Render(200);
  ASSERT_EQ(out.size(), 8820u * 2);
  EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 8820), samples);
  EXPECT_EQ(std::vector<int16_t>(out.begin() + 8820, out.end()), std::vector<int16_t>(8820, 0));
  EXPECT_EQ(SoundBufferStatus(s->buffer) & kBufferPlaying, 0);
}

TEST_F(MixerTest, EightBitHalfRateIsWidenedAndInterpolated) {
  ASSERT_TRUE(CreateSoundDevice());
  std::vector<uint8_t> bytes = {0, 255, 128, 200, 10};
  SoundObject* s = StaticSound(WritePcmWave(1, 22050, 8, bytes));
  ASSERT_NE(s, nullptr);
  PlayStaticSound(s);
  std::vector<int16_t> left = Channel(Render(1), 0);
  // (b - 128) x 256, then halfway points between neighbours (rounded
  // down); the last frame is held.
  std::vector<int16_t> expected = {-32768, -128,  32512,  16256,  0, 9216,
                                   18432,  -5888, -30208, -30208, 0};
  left.resize(expected.size());
  EXPECT_EQ(left, expected);
}

TEST_F(MixerTest, GainPanAndSaturation) {
  ASSERT_TRUE(CreateSoundDevice());
  std::vector<int16_t> loud(441, 30000), quiet(441, 10000);
  SoundObject* a = StaticSound(WritePcmWave(1, 44100, 16, Pcm16Bytes(quiet)));
  ASSERT_NE(a, nullptr);
  // -20 dB is a tenth; a pan to the left lowers only the right side.
  SetSoundVolume(a, -4000);  // the buffer gets (6000 x 10000 / 10000 - 10000) / 2 = -2000
  SetSoundBufferPan(a->buffer, -600);
  PlayStaticSound(a);
  std::vector<int16_t> out = Render(5);
  EXPECT_EQ(out[0], (10000 * lround(65536 * std::pow(10.0, -2000 / 2000.0)) + 32768) >> 16);
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[1], (10000 * lround(65536 * std::pow(10.0, -2600 / 2000.0)) + 32768) >> 16);
  // Two loud voices saturate.
  SoundObject* b = StaticSound(WritePcmWave(1, 44100, 16, Pcm16Bytes(loud)));
  SoundObject* c = StaticSound(WritePcmWave(1, 44100, 16, Pcm16Bytes(loud)));
  SetSoundVolume(a, 0);
  SetSoundBufferPan(a->buffer, 0);
  PlayStaticSound(b);
  PlayStaticSound(c);
  EXPECT_EQ(Render(1)[0], 32767);
}

TEST_F(MixerTest, ReplayStartsAgainFromTheStart) {
  ASSERT_TRUE(CreateSoundDevice());
  std::vector<int16_t> samples = Ramp(44100, 1);
  SoundObject* s = StaticSound(WritePcmWave(1, 44100, 16, Pcm16Bytes(samples)));
  ASSERT_NE(s, nullptr);
  PlayStaticSound(s);
  Render(300);
  EXPECT_EQ(SoundBufferCursor(s->buffer), 13230u * 2);
  PlayStaticSound(s);
  std::vector<int16_t> left = Channel(Render(10), 0);
  EXPECT_EQ(left, std::vector<int16_t>(samples.begin(), samples.begin() + 441));
}

TEST_F(MixerTest, LostBufferIsRestoredBeforeItPlays) {
  ASSERT_TRUE(CreateSoundDevice());
  std::vector<int16_t> samples = Ramp(441, 1);
  SoundObject* s = StaticSound(WritePcmWave(1, 44100, 16, Pcm16Bytes(samples)));
  ASSERT_NE(s, nullptr);
  MarkSoundBufferLost(s->buffer);
  EXPECT_NE(SoundBufferStatus(s->buffer) & kBufferIsLost, 0);
  EXPECT_EQ(PlaySoundBuffer(s->buffer, false), kBufferLost);
  PlayStaticSound(s);
  EXPECT_EQ(SoundBufferStatus(s->buffer), kBufferPlaying);
  EXPECT_EQ(Channel(Render(10), 0), samples);
}

TEST_F(MixerTest, NotificationsFireAsTheCursorPasses) {
  ASSERT_TRUE(CreateSoundDevice());
  SoundBuffer* b;
  ASSERT_EQ(CreateSoundBuffer(Pcm16Format(1, 44100), 88200, &b), kBufferOk);  // one second
  SoundEvent* e[3] = {CreateSoundEvent(), CreateSoundEvent(), CreateSoundEvent()};
  BufferNotify list[3] = {{0, e[0]}, {44100, e[1]}, {kNotifyAtStop, e[2]}};
  ASSERT_EQ(SetSoundBufferNotifications(b, list, 3), kBufferOk);
  auto signalled = [&] { return WaitAnySoundEvent(e, 3, 0); };
  EXPECT_EQ(signalled(), -1);
  ASSERT_EQ(PlaySoundBuffer(b, true), kBufferOk);
  Render(10);
  EXPECT_EQ(signalled(), 0);  // play from 0 passes offset 0
  EXPECT_EQ(signalled(), -1);
  Render(480);
  EXPECT_EQ(signalled(), -1);
  Render(20);
  EXPECT_EQ(signalled(), 1);
  Render(500);
  EXPECT_EQ(signalled(), 0);  // round again
  StopSoundBuffer(b);
  EXPECT_EQ(signalled(), 2);
  StopSoundBuffer(b);  // not playing: no stop notification
  EXPECT_EQ(signalled(), -1);
  // Played once, the end stops it and notifies.
  SetSoundBufferCursor(b, 80000);
  PlaySoundBuffer(b, false);
  Render(200);
  EXPECT_EQ(signalled(), 2);
  EXPECT_EQ(signalled(), -1);
  EXPECT_EQ(SoundBufferStatus(b), 0);
  ReleaseSoundBuffer(b);
  for (SoundEvent* x : e) CloseSoundEvent(x);
}

int g_endHooks = 0;
void CountEnd(void*) { g_endHooks++; }

// An end set in a looping buffer: reached where the cursor next comes to it
// (after the wrap when the cursor is past it), once, with the stop
// notification and the end hook; a stop or a new cursor forgets it.
TEST_F(MixerTest, AnEndInALoopingBufferStopsItThereOnce) {
  ASSERT_TRUE(CreateSoundDevice());
  SoundBuffer* b;
  ASSERT_EQ(CreateSoundBuffer(Pcm16Format(1, 44100), 88200, &b), kBufferOk);  // one second
  void *part1, *part2;
  uint32_t bytes1, bytes2;
  ASSERT_EQ(LockSoundBuffer(b, 0, 0, &part1, &bytes1, &part2, &bytes2, true), kBufferOk);
  std::vector<uint8_t> ramp = Pcm16Bytes(Ramp(44100, 1));
  memcpy(part1, ramp.data(), bytes1);
  UnlockSoundBuffer(b, part1, bytes1, part2, bytes2);
  SoundEvent* stop = CreateSoundEvent();
  BufferNotify list[1] = {{kNotifyAtStop, stop}};
  ASSERT_EQ(SetSoundBufferNotifications(b, list, 1), kBufferOk);
  SetSoundBufferEndHook(b, CountEnd, nullptr);
  g_endHooks = 0;

  PlaySoundBuffer(b, true);
  Render(600);
  SetSoundBufferEndAt(b, 26460);  // 0.3 s, behind the cursor
  std::vector<int16_t> left = Channel(Render(800), 0);
  // 0.4 s to the wrap and 0.3 s more, then silence.
  EXPECT_NE(left[30869], 0);
  EXPECT_EQ(std::vector<int16_t>(left.begin() + 30870, left.end()),
            std::vector<int16_t>(left.size() - 30870, 0));
  EXPECT_EQ(g_endHooks, 1);
  EXPECT_EQ(WaitAnySoundEvent(&stop, 1, 0), 0);
  EXPECT_EQ(SoundBufferCursor(b), 0u);

  // Set at the cursor of a stopped buffer: ends with the first frame.
  SetSoundBufferEndAt(b, 0);
  PlaySoundBuffer(b, true);
  EXPECT_EQ(Render(10), std::vector<int16_t>(882, 0));
  EXPECT_EQ(g_endHooks, 2);
  // Forgotten by a stop and by a new cursor.
  for (bool byStop : {true, false}) {
    SetSoundBufferEndAt(b, 4410);
    if (byStop)
      StopSoundBuffer(b);
    else
      SetSoundBufferCursor(b, 0);
    PlaySoundBuffer(b, true);
    Render(1500);
    EXPECT_NE(SoundBufferStatus(b) & kBufferPlaying, 0);
    StopSoundBuffer(b);
  }
  EXPECT_EQ(g_endHooks, 2);
  ReleaseSoundBuffer(b);
  CloseSoundEvent(stop);
}

// The compact disc line's gain scales the buffers set to it, the wave
// line's the others.
TEST_F(MixerTest, EachBufferIsHeardThroughItsLine) {
  ASSERT_TRUE(CreateSoundDevice());
  std::vector<int16_t> level(4410, 8000);
  SoundObject* wave = StaticSound(WritePcmWave(1, 44100, 16, Pcm16Bytes(level)), true);
  SoundObject* disc = StaticSound(WritePcmWave(1, 44100, 16, Pcm16Bytes(level)), true);
  ASSERT_TRUE(wave && disc);
  ASSERT_EQ(SetSoundBufferLine(disc->buffer, kSoundLineCompactDisc), kBufferOk);
  EXPECT_EQ(SetSoundBufferLine(disc->buffer, 7), kBufferBadParam);
  PlayStaticSound(wave);
  PlayStaticSound(disc);
  EXPECT_EQ(Render(10)[0], 16000);
  SetSoundLineGains(kLineGainFull / 2, kLineGainFull, kLineGainFull / 4);
  EXPECT_EQ(Render(10)[0], 4000 + 2000);
  SetSoundLineGains(kLineGainFull, kLineGainFull, 0);
  EXPECT_EQ(Render(10)[0], 8000);
}

}  // namespace
