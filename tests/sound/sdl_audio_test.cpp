// The SDL backend's sound output, written by SDL's disk driver, holds the
// same mix as the headless backend renders.
#include "platform/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/soundwriters.h"

namespace {

std::vector<uint8_t> Effect() {
  std::vector<int16_t> samples(6615);  // 0.3 s at 22,050 Hz
  for (size_t i = 0; i < samples.size(); i++)
    samples[i] = static_cast<int16_t>((static_cast<int>(i * 7919 % 50000) - 25000) | 1);
  return WritePcmWave(1, 22050, 16, Pcm16Bytes(samples));
}

std::vector<int16_t> FromFirstSound(const std::vector<int16_t>& frames, size_t count) {
  size_t at = 0;
  while (at < frames.size() && frames[at] == 0) at++;
  at &= ~size_t{1};
  if (frames.size() - at < count) return {};
  return std::vector<int16_t>(frames.begin() + static_cast<long>(at),
                              frames.begin() + static_cast<long>(at + count));
}

TEST_F(SoundTest, SdlDiskDriverRendersAStaticSoundAsHeadlessDoes) {
  const std::vector<uint8_t> effect = Effect();
  const size_t samples = 13230 * 2;  // the effect at 44,100 Hz, stereo
  ASSERT_TRUE(CreateSoundDevice());
  SoundObject* s = CreateStaticSoundFromImage(effect.data(), effect.size());
  ASSERT_NE(s, nullptr);
  PlayStaticSound(s);
  std::vector<int16_t> headless = FromFirstSound(Render(500), samples);
  ASSERT_EQ(headless.size(), samples);
  ResetSound();
  PlatformStop();

  TempDir dir;
  std::string path = dir.file("out.raw");
  SdlRenderAudioToFile(path.c_str());
  ASSERT_TRUE(PlatformStart(PlatformSdlBackend()));
  ASSERT_TRUE(CreateSoundDevice());
  s = CreateStaticSoundFromImage(effect.data(), effect.size());
  ASSERT_NE(s, nullptr);
  PlayStaticSound(s);
  PlatformSleep(700);
  ResetSound();
  PlatformStop();  // closes the device: the file is complete
  std::string raw;
  ASSERT_TRUE(ReadWholeFile(path.c_str(), &raw));
  std::vector<int16_t> frames(raw.size() / 2);
  memcpy(frames.data(), raw.data(), frames.size() * 2);
  EXPECT_EQ(FromFirstSound(frames, samples), headless);
  // The fixture's teardown stops the platform again: give it the headless
  // backend back.
  HeadlessReset();
  ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
}

}  // namespace
