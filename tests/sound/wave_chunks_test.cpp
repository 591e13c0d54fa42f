// WAVE files with other chunks ahead of "fmt ", as other programs write
// them: read whole (converted) and read piecewise from disk, each must give
// what sox decodes from the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/bytes.h"
#include "platform/file.h"
#include "sound/wave.h"
#include "sound/wavefile.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"

namespace {

using WaveChunksTest = SoundTest;

// One RIFF chunk: its four-character id and its body without the pad byte.
struct Chunk {
  std::string id;
  std::vector<uint8_t> body;
};

// The whole file through the text reader, each byte kept as it is.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::string text = ReadFileText(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

// The chunks of a RIFF WAVE file in their order.
std::vector<Chunk> SplitChunks(const std::vector<uint8_t>& file) {
  std::vector<Chunk> chunks;
  // Position 12 skips "RIFF", the RIFF size and "WAVE"; a chunk is read only while its full 8-byte
  // header fits.
  size_t pos = 12;
  while (pos + 8 <= file.size()) {
    uint32_t size = LoadLe32(&file[pos + 4]);
    // A body that claims more than the file holds is cut at the file's end.
    size_t end = std::min(file.size(), pos + 8 + size);
    chunks.push_back(
        {std::string(file.begin() + std::ptrdiff_t(pos), file.begin() + std::ptrdiff_t(pos + 4)),
         std::vector<uint8_t>(file.begin() + std::ptrdiff_t(pos + 8),
                              file.begin() + std::ptrdiff_t(end))});
    // Odd sizes skip one pad byte: a 13-byte body puts the next chunk at pos + 8 + 13 + 1 = pos +
    // 22.
    pos += 8 + size + (size & 1);
  }
  return chunks;
}

// A RIFF WAVE file of the chunks, each odd-sized one padded.
std::vector<uint8_t> JoinChunks(const std::vector<Chunk>& chunks) {
  // The RIFF size starts at 0 and is filled in once all chunks are written.
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const Chunk& c : chunks) {
    out.insert(out.end(), c.id.begin(), c.id.end());
    uint8_t size[4];
    StoreLe32(size, static_cast<uint32_t>(c.body.size()));
    out.insert(out.end(), size, size + 4);
    out.insert(out.end(), c.body.begin(), c.body.end());
    // The pad byte follows the body but is not counted in the chunk's size.
    if (c.body.size() & 1) out.push_back(0);
  }
  // The RIFF size counts everything after its own field, so the total less the 8 bytes of "RIFF"
  // and the size.
  StoreLe32(&out[4], static_cast<uint32_t>(out.size() - 8));
  return out;
}

// Move the chunk named id to the front.
std::vector<uint8_t> ChunkFirst(const std::vector<uint8_t>& file, const std::string& id) {
  // With no chunk called id the order stays, but the file is still rebuilt and re-padded by
  // JoinChunks.
  std::vector<Chunk> chunks = SplitChunks(file);
  for (size_t i = 0; i < chunks.size(); i++)
    if (chunks[i].id == id) {
      Chunk c = chunks[i];
      chunks.erase(chunks.begin() + std::ptrdiff_t(i));
      chunks.insert(chunks.begin(), c);
      break;
    }
  return JoinChunks(chunks);
}

std::vector<uint8_t> WithChunkFirst(const std::vector<uint8_t>& file, const Chunk& chunk) {
  std::vector<Chunk> chunks = SplitChunks(file);
  chunks.insert(chunks.begin(), chunk);
  return JoinChunks(chunks);
}

TEST_F(WaveChunksTest, ChunksBeforeTheFormatReadAsSoxReadsThem) {
  // Skipped unless both ffmpeg and sox can be found on the shell's path.
  if (RunIn(".", "command -v ffmpeg && command -v sox") != 0)
    GTEST_SKIP() << "the ffmpeg or sox program is not installed";
  TempDir dir;
  std::string log;
  // Makes a 0.5 s stereo two-tone file at 22,050 Hz, a 0.3 s mono tone at 44,100 Hz with a "bext"
  // chunk, and sox's MS ADPCM copy of the first.
  ASSERT_EQ(RunIn(dir.path(),
                  "ffmpeg -nostdin -loglevel error -f lavfi -i "
                  "'aevalsrc=0.5*sin(2*PI*440*t)|0.3*sin(2*PI*700*t):s=22050' -t 0.5 "
                  "-c:a pcm_s16le -rf64 auto junk.wav && "
                  "ffmpeg -nostdin -loglevel error -f lavfi -i "
                  "'aevalsrc=0.5*sin(2*PI*300*t):s=44100' -t 0.3 -c:a pcm_s16le -write_bext 1 "
                  "-metadata title=Tone bext.wav && "
                  "sox junk.wav -e ms-adpcm adpcm.wav",
                  &log),
            0)
      << log;
  // A 13-byte body, so JoinChunks pads it; inside, an "INAM" entry declares 1 byte, 'x'.
  const Chunk oddList = {"LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 1, 0, 0, 0, 'x'}};
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    bool pcm;
  };
  const std::vector<Case> cases = {
      // ffmpeg keeps room for a 64-bit header in a "JUNK" chunk ahead of "fmt ".
      {"JUNK written by ffmpeg", ReadBytes(dir.file("junk.wav")), true},
      {"bext moved ahead", ChunkFirst(ReadBytes(dir.file("bext.wav")), "bext"), true},
      {"odd-sized LIST ahead", WithChunkFirst(ReadBytes(dir.file("junk.wav")), oddList), true},
      {"ADPCM with LIST ahead", WithChunkFirst(ReadBytes(dir.file("adpcm.wav")), oddList), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A case whose first chunk were "fmt " would test nothing here.
    ASSERT_NE(SplitChunks(c.file).front().id, "fmt ");
    std::string path = dir.file("case.wav");
    ASSERT_TRUE(WriteWholeFile(path.c_str(), c.file.data(), c.file.size()));
    ASSERT_EQ(RunIn(dir.path(), "sox case.wav -t s16 case.raw", &log), 0) << log;
    std::string raw = ReadFileText(dir.file("case.raw"));
    std::vector<int16_t> expected =
        AsSamples(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
    // The shortest source, 0.3 s mono at 44,100 Hz, gives 13,230 samples, so far fewer means sox
    // read next to nothing.
    ASSERT_GT(expected.size(), 10000u);

    // Success returns 1 and leaves the converted image in g_sound.convertedWave.
    ASSERT_EQ(DecodeWave(c.file.data(), c.file.size()), 1);
    const uint8_t* w = g_sound.convertedWave;
    std::vector<int16_t> whole = AsSamples(WaveImageData(w), WaveImageDataLength(w));
    // sox stops at the sample count of an ADPCM file's "fact" chunk; whole
    // blocks may carry a few more frames.
    ASSERT_GE(whole.size(), expected.size());
    whole.resize(expected.size());
    EXPECT_EQ(whole, expected);
    // ADPCM files stop here: only PCM cases are also read piecewise from disk.
    if (!c.pcm) continue;
    WaveFile* file = OpenWaveFile(path.c_str());
    ASSERT_NE(file, nullptr);
    PcmFormat format = WaveImageFormat(w);
    // The disk reader must find the same format, field for field, as the whole-file conversion.
    EXPECT_EQ(0, memcmp(&file->format, &format, sizeof format));
    // 100 bytes of room past the expected data, so any extra data read would show in the
    // comparison.
    std::vector<uint8_t> bytes(expected.size() * 2 + 100);
    uint32_t got = 0, n;
    // Reads at most 4000 bytes per call, never past the buffer, until a read returns 0.
    while ((n = ReadWaveData(file, bytes.data() + got,
                             std::min<uint32_t>(4000, uint32_t(bytes.size()) - got))) > 0)
      got += n;
    CloseWaveFile(file);
    EXPECT_EQ(AsSamples(bytes.data(), got), expected);
  }
  // No case may raise an error box, even where sox's result matched.
  EXPECT_TRUE(HeadlessBoxes().empty());
}

}  // namespace
