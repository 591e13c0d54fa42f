// MS ADPCM against an independent codec: sox encodes a tone, and our
// conversion must give what sox's own decoder gives, sample for sample.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file.h"
#include "sound/wave.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"
#include "tools/soundwriters.h"

namespace {

using AdpcmSoxTest = SoundTest;

bool HaveSox() { return RunIn(".", "command -v sox >/dev/null 2>&1") == 0; }

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::string text;
  ReadWholeFile(path.c_str(), &text);
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST_F(AdpcmSoxTest, DecodeMatchesSoxBitForBit) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed (tools/setup installs it)";
  struct Case {
    int channels, rate, frames;
  };
  for (Case c : {Case{1, 22050, 30000}, Case{2, 44100, 30011}}) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels");
    TempDir dir;
    // A sweep of tones loud enough to reach the larger deltas and clamps.
    std::vector<int16_t> tone = ToneSamples16(c.channels, c.rate, c.frames, 440, 0.9);
    std::vector<int16_t> high = ToneSamples16(c.channels, c.rate, c.frames, 5000, 0.6);
    for (size_t i = 0; i < tone.size(); i++)
      tone[i] = static_cast<int16_t>(i % 20000 < 10000 ? tone[i] : high[i]);
    std::vector<uint8_t> pcm =
        WritePcmWave(c.channels, static_cast<uint32_t>(c.rate), 16, Pcm16Bytes(tone));
    ASSERT_TRUE(WriteWholeFile(dir.file("in.wav").c_str(), pcm.data(), pcm.size()));
    std::string out;
    ASSERT_EQ(RunIn(dir.path(),
                    "sox in.wav -e ms-adpcm adpcm.wav && sox adpcm.wav -e signed-integer -b 16 "
                    "decoded.wav",
                    &out),
              0)
        << out;
    std::vector<uint8_t> adpcm = ReadBytes(dir.file("adpcm.wav"));
    std::vector<uint8_t> decoded = ReadBytes(dir.file("decoded.wav"));
    ASSERT_EQ(DecodeWave(decoded.data(), decoded.size()), 1);  // sox's PCM, taken as it stands
    std::vector<int16_t> expected =
        AsSamples(WaveImageData(g_sound.convertedWave), WaveImageDataLength(g_sound.convertedWave));
    ASSERT_EQ(DecodeWave(adpcm.data(), adpcm.size()), 1);
    std::vector<int16_t> ours =
        AsSamples(WaveImageData(g_sound.convertedWave), WaveImageDataLength(g_sound.convertedWave));
    // sox stops at the sample count of its "fact" chunk; whole blocks may
    // carry a few more frames of padding.
    ASSERT_GE(ours.size(), expected.size());
    ASSERT_GT(expected.size(), tone.size() * 9 / 10);
    ours.resize(expected.size());
    EXPECT_EQ(ours, expected);
  }
}

}  // namespace
