// Sound channels and voice clips on the headless backend: the voice index
// and its archives (written by the project's voice writer, or by hand where
// a test needs a damaged one), effects and music on their channels, the
// levels, and the sound system's start without a device.
#include "sound/channels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/game.h"
#include "data/bytes.h"
#include "data/pack.h"
#include "data/packformat.h"
#include "platform/file.h"
#include "sound/sound.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/soundwriters.h"
#include "tools/voicewriter.h"

namespace {

// Returned to the sound engine through the musicSource hook. Each test sets it before a load, and
// only the value 2 makes wave music stream from disk.
int32_t g_musicSource = 0;
int32_t MusicSource() { return g_musicSource; }
// Counts calls of the updateCursorShape hook. A voice played with wait 1 adds one call; a voice
// played with wait 0 adds none.
int g_cursorUpdates = 0;
void CountCursorUpdate() { g_cursorUpdates++; }

// A mono 22,050 Hz WAVE of seconds of a tone.
std::vector<uint8_t> Wave(double seconds) {
  // The frame count is truncated. For example, 0.5 s gives 11025 frames and 0.2 s gives 4410.
  int frames = static_cast<int>(22050 * seconds);
  return WritePcmWave(1, 22050, 16, Pcm16Bytes(ToneSamples16(1, 22050, frames, 440, 0.3)));
}

// Makes an Ogg Vorbis tone at the same rate, so that a clip is stored as a stream rather than as a
// static buffer.
std::vector<uint8_t> Ogg(double seconds) {
  int frames = static_cast<int>(22050 * seconds);
  return EncodeOggVorbis(ToneSamples(1, 22050, frames, 330, 0.3), 1, 22050);
}

class ChannelTest : public SoundTest {
 protected:
  // The base path is set before the sound folders are copied and the system starts, so all files
  // resolve inside the temp directory. The hooks and counters are reset before StartSoundSystem so
  // that it sees them, and a start that raised any box fails the test.
  void SetUp() override {
    SoundTest::SetUp();
    SetBasePath((dir_.path() + "/").c_str());
    CopySoundFolders();
    g_musicSource = 0;
    g_cursorUpdates = 0;
    g_soundEngineCalls.musicSource = MusicSource;
    g_soundEngineCalls.updateCursorShape = CountCursorUpdate;
    StartSoundSystem();
    ASSERT_TRUE(HeadlessBoxes().empty());
  }
  // The base path is cleared before the shared teardown so that no later test resolves files in a
  // deleted directory.
  void TearDown() override {
    SetBasePath("");
    SoundTest::TearDown();
  }

  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteWholeFile(dir_.file(name).c_str(), bytes.data(), bytes.size()));
  }
  void WriteVoices(const VoiceArchiveWriter& voices) {
    std::string error;
    ASSERT_TRUE(voices.Write(dir_.path(), &error)) << error;
  }
  // Returns the live sound object of channel c, or null once the channel has been freed or a load
  // was refused.
  SoundObject* Channel(int c) { return g_channels.channelSounds[c]; }

  TempDir dir_;
};

// An index written by hand: count, then entries {archive, offset, size}.
std::vector<uint8_t> IndexBytes(uint16_t count, const std::vector<VoiceIndexEntry>& entries) {
  // The count is written exactly as given and each entry goes through WriteRecord, so a test can
  // shape the index byte by byte.
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  w.U16(count);
  for (const VoiceIndexEntry& e : entries) WriteRecord(w, e);
  return out;
}

TEST_F(ChannelTest, VoiceNumberNReadsTheEntryAtTwoPlusTwelveN) {
  // Three clips of 1, 2 and 3 seconds in one archive, their entries in
  // reverse order: voice n must read entry n, not clip n.
  std::vector<uint8_t> archive, a = Wave(1.0), b = Wave(2.0), c = Wave(3.0);
  // Each offset is the archive size before its clip is appended, so the offsets run 0, size(c),
  // size(c)+size(b).
  std::vector<VoiceIndexEntry> entries;
  for (const auto* clip : {&c, &b, &a}) {
    entries.push_back(
        {1, static_cast<uint32_t>(archive.size()), static_cast<uint32_t>(clip->size())});
    archive.insert(archive.end(), clip->begin(), clip->end());
  }
  Write("voice0.dat", IndexBytes(3, entries));
  Write("voice1.dat", archive);
  // Voice 0 reads entry 0, which is clip c (3 s), giving 3+1=4. Voice 1 gives b, 2+1=3, and voice
  // 2 gives a, 1+1=2.
  const int wantSeconds[] = {4, 3, 2};  // whole seconds + 1
  for (int n = 0; n < 3; n++) {
    EXPECT_EQ(PlayVoice(n, 1), 1) << n;
    ASSERT_NE(Channel(0), nullptr);
    EXPECT_EQ(Channel(0)->lengthSeconds, wantSeconds[n]) << n;
  }
  // Past the count: nothing, and no box.
  EXPECT_EQ(PlayVoice(3, 1), 0);
  // -1 is below the table, and 70000 is past both the count and the uint16 range the count is
  // stored in.
  EXPECT_EQ(PlayVoice(-1, 1), 0);
  EXPECT_EQ(PlayVoice(70000, 1), 0);
  // The refused plays leave channel 0 empty: the voice from the loop above is gone.
  EXPECT_EQ(Channel(0), nullptr);
  EXPECT_TRUE(HeadlessBoxes().empty());
}

TEST_F(ChannelTest, WaveClipsPlayStaticOggClipsStream) {
  VoiceArchiveWriter voices;
  voices.Add(1, Wave(0.5));
  voices.Add(10, Ogg(0.5));
  WriteVoices(voices);
  // Archive number 10 is the file voice10.dat, with no zero padding.
  EXPECT_TRUE(FileExists(dir_.file("voice10.dat").c_str())) << "archive 10 is voice10.dat";

  // On success PlayVoice returns its wait argument. Wait 0 leaves the voice cursor and the cursor
  // shape alone.
  EXPECT_EQ(PlayVoice(0, 0), 0) << "returns wait";
  ASSERT_NE(Channel(0), nullptr);
  EXPECT_EQ(Channel(0)->sourceKind, kSourceStatic);
  EXPECT_TRUE(Channel(0)->playing);
  EXPECT_EQ(g_cursor.voiceCursor, 0);
  EXPECT_EQ(g_cursorUpdates, 0);

  // Wait 1 sets the voice cursor and updates the cursor shape exactly once. The Ogg clip is played
  // from memory as a stream.
  EXPECT_EQ(PlayVoice(1, 1), 1);
  ASSERT_NE(Channel(0), nullptr);
  EXPECT_EQ(Channel(0)->sourceKind, kSourceMemory);
  EXPECT_EQ(Channel(0)->isOgg, 1);
  EXPECT_EQ(g_cursor.voiceCursor, 1);
  EXPECT_EQ(g_cursorUpdates, 1);
  // The record stays empty: a voice is not restored from a saved game.
  EXPECT_EQ(g_channels.soundChannels[0].loaded, 0);
  // The voice has played through once at its length in whole seconds + 1.
  EXPECT_EQ(GetChannelLoops(0), 0);
  // The 0.5 s clip counts as 0 whole seconds + 1, so one loop is reported only when 1000 ms have
  // passed: 999 ms is not enough.
  PlatformSleep(999);
  EXPECT_EQ(GetChannelLoops(0), 0);
  PlatformSleep(1);
  EXPECT_EQ(GetChannelLoops(0), 1);
  EXPECT_TRUE(HeadlessBoxes().empty());
}

TEST_F(ChannelTest, AClipThatIsNoSoundIsRefusedWithItsBox) {
  // These 13 bytes are over the 12-byte minimum, and their header is neither a WAVE nor an Ogg
  // header.
  std::vector<uint8_t> junk = {'X', 'X', 'X', 'X', 1, 2, 3, 4, 5, 6, 7, 8, 9};
  VoiceArchiveWriter voices;
  voices.Add(1, Wave(0.5));
  voices.Add(1, junk);
  WriteVoices(voices);
  ASSERT_EQ(PlayVoice(0, 0), 0);
  ASSERT_NE(Channel(0), nullptr);
  // A failed voice still frees the voice before it, and reports the format error in a "Convert"
  // box.
  EXPECT_EQ(PlayVoice(1, 1), 0);
  EXPECT_EQ(Channel(0), nullptr) << "the voice before is gone, nothing took its place";
  ASSERT_EQ(HeadlessBoxes().size(), 1u);
  EXPECT_EQ(HeadlessBoxes()[0].caption, "Convert");
  EXPECT_EQ(HeadlessBoxes()[0].text, "Read File Unsupported format.");
  EXPECT_EQ(g_cursor.voiceCursor, 0);
}

// Index entries and clips the files do not hold whole give no voice, before
// anything is allocated for them, and without a box.
TEST_F(ChannelTest, DamagedIndexesAndClipsGiveNoVoice) {
  // The 0.2 s clip is the whole of voice1.dat, and every entry below is measured against its size.
  std::vector<uint8_t> clip = Wave(0.2);
  uint32_t size = static_cast<uint32_t>(clip.size());
  struct Case {
    const char* what;
    std::vector<uint8_t> index;
  } cases[] = {
      {"no count", {1}},
      {"entry cut short",
       [&] {
         std::vector<uint8_t> b = IndexBytes(1, {{1, 0, size}});
         // Dropping the last byte leaves the one entry incomplete.
         b.resize(b.size() - 1);
         return b;
       }()},
      {"clip under 12 bytes", IndexBytes(1, {{1, 0, 11}})},
      {"clip past the archive", IndexBytes(1, {{1, 0, size + 1}})},
      {"offset past the archive", IndexBytes(1, {{1, size + 4, 12}})},
      {"size near 4 GB", IndexBytes(1, {{1, 0, 0xFFFFFFF0u}})},
      {"offset and size wrap", IndexBytes(1, {{1, 0xFFFFFFF0u, 0x20}})},
      {"archive missing", IndexBytes(1, {{7, 0, size}})},
  };
  Write("voice1.dat", clip);
  // Only the index changes between cases. In the wrap case, 0xFFFFFFF0 + 0x20 overflows 32 bits to
  // 0x10.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("voice0.dat", c.index);
    EXPECT_EQ(PlayVoice(0, 1), 0);
    EXPECT_EQ(Channel(0), nullptr);
  }
  EXPECT_TRUE(HeadlessBoxes().empty());
  // The same index whole plays.
  Write("voice0.dat", IndexBytes(1, {{1, 0, size}}));
  // The same clip plays with an intact index, so each refusal above came from the index alone.
  EXPECT_EQ(PlayVoice(0, 1), 1);
}

TEST_F(ChannelTest, EffectsKeepTheirRecordOnlyWhenTheyLoop) {
  Write("se.wav", Wave(0.3));
  // Loop 0 plays the effect but leaves the channel record unloaded.
  PlayChannelSound("se.wav", 2, 0);
  ASSERT_NE(Channel(2), nullptr);
  EXPECT_TRUE(Channel(2)->playing);
  EXPECT_EQ(g_channels.soundChannels[2].loaded, 0);

  // Loop 1 fills the record with the name, the loop flag and isStream 0.
  PlayChannelSound("se.wav", 3, 1);
  const SoundChannel& r = g_channels.soundChannels[3];
  EXPECT_EQ(r.loaded, 1);
  EXPECT_STREQ(r.fileName, "se.wav");
  EXPECT_EQ(r.loop, 1);
  EXPECT_EQ(r.isStream, 0);
  EXPECT_EQ(SoundBufferStatus(Channel(3)->buffer), kBufferPlaying | kBufferLooping);

  // Freeing the channel clears both the sound object and the record's file name.
  FreeChannel(3);
  EXPECT_EQ(Channel(3), nullptr);
  EXPECT_EQ(g_channels.soundChannels[3].fileName[0], 0);
}

TEST_F(ChannelTest, WaveMusicStreamsFromDiskOnlyWithMusicSourceTwo) {
  Write("bgm.wav", Wave(3.0));
  struct Case {
    int32_t source;
    int kind;
  } cases[] = {{0, kSourceMemory}, {1, kSourceMemory}, {2, kSourceFile}, {3, kSourceMemory}};
  for (const Case& c : cases) {
    // Sources 0, 1 and 3 load into memory, and 2 streams from the file. Every case marks the
    // record as a stream.
    g_musicSource = c.source;
    LoadChannelSound("bgm.wav", 1, 1, 1);
    ASSERT_NE(Channel(1), nullptr) << c.source;
    EXPECT_EQ(Channel(1)->sourceKind, c.kind) << c.source;
    EXPECT_EQ(g_channels.soundChannels[1].isStream, 1);
  }
}

TEST_F(ChannelTest, NamesTheRecordCannotHoldOrThatLeaveTheFolderAreRefused) {
  // The names are 59 or 60 characters plus ".wav", which makes 63 and 64 characters.
  std::string name63(59, 'a'), name64(60, 'a');
  name63 += ".wav";
  name64 += ".wav";
  Write(name63, Wave(0.2));
  Write(name64, Wave(0.2));
  PlayChannelSound(name63.c_str(), 4, 1);
  EXPECT_NE(Channel(4), nullptr);
  EXPECT_EQ(std::string(g_channels.soundChannels[4].fileName), name63);
  PlayChannelSound(name64.c_str(), 4, 1);
  // The 64-character name is refused, and the effect already on channel 4 is freed.
  EXPECT_EQ(Channel(4), nullptr) << "63 bytes and its end fill the record";
  EXPECT_EQ(g_channels.soundChannels[4].loaded, 0);
  PlayChannelSound("../se.wav", 5, 1);
  EXPECT_EQ(Channel(5), nullptr);
  // Channels outside the table are left alone.
  PlayChannelSound(name63.c_str(), 16, 1);
  PlayChannelSound(name63.c_str(), -1, 1);
  // Channels 16, -1 and 99 lie outside the table and are ignored without a box.
  FreeChannel(99);
  EXPECT_TRUE(HeadlessBoxes().empty());
}

TEST_F(ChannelTest, ReapplyGivesTheLevelsToChannelsZeroToThreeOnly) {
  Write("se.wav", Wave(0.2));
  for (int c = 0; c < 6; c++) PlayChannelSound("se.wav", c, 1);
  // Channels 0 to 2 take levels 0 to 2, channel 3 takes level 2 as well, and the fourth level
  // becomes the master volume.
  g_channels.volumes = {-1000, -2000, -3000, -4000};
  ReapplyChannelVolumes();
  const int want[] = {-1000, -2000, -3000, -3000};
  for (int c = 0; c < 4; c++) {
    EXPECT_EQ(Channel(c)->volume, want[c]) << c;
    EXPECT_EQ(g_channels.soundChannels[c].volume, want[c]) << c;
    EXPECT_EQ(SoundBufferVolume(Channel(c)->buffer), EffectiveSoundLevel(-4000, want[c])) << c;
  }
  // Channels 4 and 5 keep the level they had at load, which is 0 here. Their buffers are still
  // scaled by the new master volume.
  EXPECT_EQ(Channel(5)->volume, 0) << "channel 5 keeps the level of its load";
  EXPECT_EQ(SoundBufferVolume(Channel(5)->buffer), EffectiveSoundLevel(-4000, 0));
  EXPECT_EQ(g_sound.masterVolume, -4000);
}

TEST_F(ChannelTest, LoadsTakeTheLevelOfTheirKind) {
  Write("se.wav", Wave(0.2));
  // A load with a last argument of 1 takes volumes[1] (-200), and one with 0 takes volumes[2]
  // (-300). That level is also written into the record.
  g_channels.volumes = {-100, -200, -300, 0};
  LoadChannelSound("se.wav", 1, 0, 1);
  LoadChannelSound("se.wav", 2, 0, 0);
  EXPECT_EQ(Channel(1)->volume, -200);
  EXPECT_EQ(Channel(2)->volume, -300);
  EXPECT_EQ(g_channels.soundChannels[1].volume, -200);
}

TEST_F(ChannelTest, FreeAllChannelsStopsTheDevice) {
  Write("se.wav", Wave(0.2));
  // Channel 15 is the last one in the table. FreeAllChannels also empties the sound list and
  // releases the device.
  PlayChannelSound("se.wav", 15, 1);
  FreeAllChannels();
  EXPECT_EQ(Channel(15), nullptr);
  EXPECT_EQ(g_sound.soundList, nullptr);
  EXPECT_FALSE(g_sound.directSound);
}

TEST(ChannelStart, WithoutADeviceMusicAndVoicesAreOff) {
  // There is no fixture here, so the layer and the headless state are reset by hand, and the
  // device is switched off before the start.
  ResetSoundLayer();
  HeadlessReset();
  ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
  HeadlessSetAudioDevice(false);
  StartSoundSystem();
  ASSERT_EQ(HeadlessBoxes().size(), 2u);
  EXPECT_EQ(HeadlessBoxes()[1].caption, "DirectX");
  EXPECT_EQ(HeadlessBoxes()[1].text, "DirectSoundの初期化に失敗しました");
  EXPECT_EQ(g_channels.soundAvailable, 0);
  EXPECT_EQ(g_channels.voiceAvailable, 0);
  // The reset puts soundAvailable back to 1, so later tests start with sound on.
  ResetSoundLayer();
  EXPECT_EQ(g_channels.soundAvailable, 1) << "the start state has them on";
  // This pairs with the PlatformStart above, since no fixture teardown runs.
  PlatformStop();
}

}  // namespace
