// Streams and the device's start-up, rendered on the virtual clock: what
// comes out is compared with the source, sample for sample.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "sound/ogg.h"
#include "sound/wave.h"
#include "tests/sound/ogg_support.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/tempdir.h"
#include "tools/soundwriters.h"

namespace {

using StreamTest = SoundTest;

std::vector<int16_t> Left(const std::vector<int16_t>& frames) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < frames.size(); i += 2) out.push_back(frames[i]);
  return out;
}

// Mono 16-bit samples at 44,100 Hz that are never 0 and never repeat within
// a few seconds.
std::vector<int16_t> Signal(int n) {
  std::vector<int16_t> s(static_cast<size_t>(n));
  for (int i = 0; i < n; i++)
    s[static_cast<size_t>(i)] = static_cast<int16_t>(((i * 13) % 30011) + 1);
  return s;
}

SoundObject* MemoryStream(const std::vector<uint8_t>& image, int loop) {
  return CreateStreamSound(NewBlock(image), image.size(), 0, loop);
}

std::vector<int16_t> Slice(const std::vector<int16_t>& s, size_t from, size_t to) {
  return std::vector<int16_t>(s.begin() + static_cast<long>(from),
                              s.begin() + static_cast<long>(to));
}

TEST_F(StreamTest, StartUpLeavesOneSilentLoopingStream) {
  ASSERT_EQ(StartDirectSound(), 1);
  ASSERT_NE(g_sound.silentStream, nullptr);
  EXPECT_EQ(g_sound.soundList, g_sound.silentStream);
  EXPECT_EQ(g_sound.silentStream->next, nullptr);
  EXPECT_EQ(g_sound.silentStream->sourceKind, kSourceMemory);
  EXPECT_EQ(g_sound.silentStream->bufferBytes, 352800u);
  std::vector<int16_t> out = Render(5000);
  EXPECT_EQ(out, std::vector<int16_t>(out.size(), 0));
  EXPECT_EQ(SoundBufferStatus(g_sound.silentStream->buffer), kBufferPlaying | kBufferLooping);
  EXPECT_TRUE(g_sound.silentStream->workerRunning);
  EXPECT_TRUE(HeadlessBoxes().empty());
  StopDirectSound();
  EXPECT_EQ(g_sound.soundList, nullptr);
}

TEST_F(StreamTest, NoDeviceStopsStartUpWithItsBox) {
  HeadlessSetAudioDevice(false);
  EXPECT_EQ(StartDirectSound(), 0);
  ASSERT_EQ(HeadlessBoxes().size(), 1u);
  EXPECT_EQ(HeadlessBoxes()[0].caption, "Error");
  EXPECT_EQ(HeadlessBoxes()[0].text, "DirectSoundオブジェクトの作成に失敗");
  EXPECT_EQ(g_sound.soundList, nullptr);
}

TEST_F(StreamTest, MemoryStreamPlaysItsDataLessFortyBytesThenSilence) {
  ASSERT_EQ(StartDirectSound(), 1);
  std::vector<int16_t> data = Signal(100000);  // 2.27 s
  SoundObject* s = MemoryStream(WritePcmWave(1, 44100, 16, Pcm16Bytes(data)), 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->lengthSeconds, 3);
  PlaySoundObject(s);
  EXPECT_EQ(s->playing, 1);
  std::vector<int16_t> out = Left(Render(4000));
  EXPECT_EQ(Slice(out, 0, 99980), Slice(data, 0, 99980));
  EXPECT_EQ(Slice(out, 99980, out.size()), std::vector<int16_t>(out.size() - 99980, 0));
  EXPECT_EQ(s->playing, 0);
  EXPECT_EQ(s->loopsPlayed, 1);
  // Played again, it starts from the start. Its buffer still runs (with
  // silence) after the end, so the sound is heard from the moment the
  // cursor goes back, before the start's 100 ms wait.
  StopSoundObject(s);  // not playing any more: nothing to stop
  HeadlessClearAudio();
  PlaySoundObject(s);
  PlatformSleep(100);
  EXPECT_EQ(Left(HeadlessAudio()), Slice(data, 0, 8820));
}

TEST_F(StreamTest, LoopPointOfOneSecond) {
  ASSERT_EQ(StartDirectSound(), 1);
  std::vector<int16_t> data = Signal(110250);  // 2.5 s
  SoundObject* s = MemoryStream(WritePcmWave(1, 44100, 16, Pcm16Bytes(data)), 1);
  ASSERT_NE(s, nullptr);
  SetStreamLoopPoint(s, 1000);
  EXPECT_EQ(s->loopPoint, 1000u * 88200 / 2000 * 2);
  PlaySoundObject(s);
  std::vector<int16_t> out = Left(Render(7000));
  std::vector<int16_t> expected = Slice(data, 0, 110230);
  while (expected.size() < out.size()) {
    std::vector<int16_t> again = Slice(data, 44100, 110230);
    expected.insert(expected.end(), again.begin(), again.end());
  }
  expected.resize(out.size());
  EXPECT_EQ(out, expected);
  EXPECT_GE(s->loopsPlayed, 3);
  EXPECT_EQ(s->playing, 1);
}

TEST_F(StreamTest, LoopPointIsWholeFramesAndFitsThirtyTwoBits) {
  ASSERT_EQ(StartDirectSound(), 1);
  SoundObject* s = MemoryStream(WritePcmWave(2, 22050, 16, std::vector<uint8_t>(88200 * 3, 1)), 1);
  ASSERT_NE(s, nullptr);
  SetStreamLoopPoint(s, 10);  // 441 x 2 = 882 bytes would fall inside a frame
  EXPECT_EQ(s->loopPoint, 880u);
  SetStreamLoopPoint(s, 60000000);  // 60,000 s: past 32 bits
  EXPECT_EQ(s->loopPoint, 0xfffffffcu);
}

TEST_F(StreamTest, DegenerateSourcesPlaySilenceWithoutHanging) {
  ASSERT_EQ(StartDirectSound(), 1);
  // A source shorter than the unplayed tail.
  SoundObject* tiny = MemoryStream(WritePcmWave(1, 44100, 16, std::vector<uint8_t>(20, 7)), 1);
  ASSERT_NE(tiny, nullptr);
  // A loop point past the end: the restart gives nothing.
  std::vector<int16_t> data = Signal(44100);
  SoundObject* past = MemoryStream(WritePcmWave(1, 44100, 16, Pcm16Bytes(data)), 1);
  ASSERT_NE(past, nullptr);
  SetStreamLoopPoint(past, 5000);
  PlaySoundObject(tiny);
  PlaySoundObject(past);
  std::vector<int16_t> out = Left(Render(4000));
  std::vector<int16_t> expected = Slice(data, 0, 44080);
  expected.resize(out.size(), 0);
  EXPECT_EQ(out, expected);
  FreeSoundObject(tiny);
  FreeSoundObject(past);
}

TEST_F(StreamTest, DiskAndMemoryStreamsRenderAlike) {
  ASSERT_EQ(StartDirectSound(), 1);
  TempDir dir;
  std::vector<int16_t> data = Signal(2 * 70000);  // stereo, 1.6 s
  WaveSource source;
  source.format = Pcm16Format(2, 44100);
  source.data = Pcm16Bytes(data);
  source.before.push_back({"LIST", {'I', 'N', 'F', 'O', 'a'}});
  std::vector<uint8_t> image = WriteWave(source);
  std::string path = dir.file("music.wav");
  ASSERT_TRUE(WriteWholeFile(path.c_str(), image.data(), image.size()));
  std::vector<int16_t> renders[2];
  for (int fromFile = 0; fromFile < 2; fromFile++) {
    SoundObject* s = LoadWaveSound(path.c_str(), fromFile, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->sourceKind, fromFile ? kSourceFile : kSourceMemory);
    EXPECT_EQ(s->waveFile != nullptr, fromFile == 1);
    PlaySoundObject(s);
    renders[fromFile] = Render(3000);
    FreeSoundObject(s);
  }
  // Memory sources leave their last 40 bytes (10 stereo frames) unplayed.
  EXPECT_EQ(Slice(renders[0], 0, data.size() - 20), Slice(data, 0, data.size() - 20));
  EXPECT_EQ(Slice(renders[1], 0, data.size()), data);
  EXPECT_EQ(Slice(renders[1], data.size(), renders[1].size()),
            std::vector<int16_t>(renders[1].size() - data.size(), 0));
}

TEST_F(StreamTest, OggStreamsPlayTheReadersPcm) {
  ASSERT_EQ(StartDirectSound(), 1);
  std::vector<uint8_t> image = OggFixture(2, 44100, 90000);
  std::vector<int16_t> pcm = VorbisfilePcm(image);
  // Over memory, played once: the PCM less the tail, then silence.
  SoundObject* s = CreateStreamSound(NewBlock(image), image.size(), 0, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->isOgg, 1);
  PlaySoundObject(s);
  std::vector<int16_t> out = Render(3000);
  EXPECT_EQ(Slice(out, 0, pcm.size() - 20), Slice(pcm, 0, pcm.size() - 20));
  EXPECT_EQ(Slice(out, pcm.size() - 20, out.size()),
            std::vector<int16_t>(out.size() - pcm.size() + 20, 0));
  FreeSoundObject(s);
  // From a file, played once: all the PCM (no tail), then silence rather
  // than what the reader's area held before.
  TempDir dir;
  std::string path = dir.file("music.ogg");
  ASSERT_TRUE(WriteWholeFile(path.c_str(), image.data(), image.size()));
  s = LoadWaveSound(path.c_str(), 1, 0);
  ASSERT_NE(s, nullptr);
  PlaySoundObject(s);
  out = Render(4000);
  EXPECT_EQ(Slice(out, 0, pcm.size()), pcm);
  EXPECT_EQ(Slice(out, pcm.size(), out.size()), std::vector<int16_t>(out.size() - pcm.size(), 0));
  EXPECT_EQ(s->playing, 0);
  FreeSoundObject(s);
  // From a file, looping across a loop point at 0.5 s.
  s = LoadWaveSound(path.c_str(), 1, 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->sourceKind, kSourceFile);
  SetStreamLoopPoint(s, 500);
  PlaySoundObject(s);
  out = Render(5000);
  std::vector<int16_t> expected = pcm;
  while (expected.size() < out.size())
    expected.insert(expected.end(), pcm.begin() + 44100, pcm.end());
  expected.resize(out.size());
  EXPECT_EQ(out, expected);
}

TEST_F(StreamTest, LoopsAreCountedOnTheClock) {
  ASSERT_EQ(StartDirectSound(), 1);
  SoundObject* s = MemoryStream(WritePcmWave(1, 44100, 16, Pcm16Bytes(Signal(110250))), 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->lengthSeconds, 3);
  PlaySoundObject(s);
  PlatformSleep(7000);
  EXPECT_EQ(GetSoundLoops(s), 2);
  EXPECT_EQ(GetSoundLoops(nullptr), 1);
}

TEST_F(StreamTest, NeverPlayedStreamsWorkerEnds) {
  ASSERT_EQ(StartDirectSound(), 1);
  SoundObject* s = MemoryStream(WritePcmWave(1, 22050, 8, std::vector<uint8_t>(30000, 0x90)), 0);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->workerRunning);
  StopSoundObject(s);  // not playing: nothing to do
  FreeSoundObject(s);
  EXPECT_EQ(g_sound.soundList, g_sound.silentStream);
  EXPECT_EQ(g_sound.silentStream->next, nullptr);
}

TEST_F(StreamTest, FailuresShowTheirBoxes) {
  ASSERT_EQ(StartDirectSound(), 1);
  struct Case {
    std::vector<uint8_t> image;
    std::string caption, text;
  };
  std::vector<uint8_t> notOgg = {'O', 'g', 'g', 'S', 1, 2, 3};
  PcmFormat odd = {kWaveFormatPcm, 1, 44100, 1000, 2, 16};  // the byte rate does not match
  WaveSource oddSource;
  oddSource.format = odd;
  oddSource.data.assign(100, 0);
  for (const Case& c :
       {Case{notOgg, "Error", "Ogg Fileを正常に開けませんでした"},
        Case{WriteWave(oddSource), "StreamBufferSetup", "バッファの作成に失敗"},
        Case{{'R', 'I', 'F', 'F'}, "ADPCM Convert", "WaveData Unsupported format."}}) {
    size_t before = HeadlessBoxes().size();
    EXPECT_EQ(MemoryStream(c.image, 0), nullptr);
    ASSERT_EQ(HeadlessBoxes().size(), before + 1);
    EXPECT_EQ(HeadlessBoxes().back().caption, c.caption);
    EXPECT_EQ(HeadlessBoxes().back().text, c.text);
  }
  EXPECT_EQ(LoadWaveSound("/nonexistent/x.wav", 1, 0), nullptr);
  EXPECT_EQ(HeadlessBoxes().back().text, "ファイルオープン出来ませんでした");
  EXPECT_EQ(g_sound.soundList, g_sound.silentStream);
}

// A box that stays unanswered while the test runs when a thread other than
// the main one raises it (as a player who has not looked yet), up to a
// time-out. A worker that shows it holds the stream's lock all that time,
// so the main thread's mixing and StopStream wait for the answer too.
struct UnansweredBoxes {
  std::thread::id mainThread;
  int (*answer)(const char*, const char*, int);
  std::mutex lock;
  std::condition_variable answered;
  bool release = false;
  bool workerWaitedForAnswer = false;
};
UnansweredBoxes* g_unanswered = nullptr;

int BoxAnsweredLateOffTheMainThread(const char* caption, const char* text, int flags) {
  UnansweredBoxes& u = *g_unanswered;
  if (std::this_thread::get_id() != u.mainThread) {
    std::unique_lock<std::mutex> hold(u.lock);
    if (!u.answered.wait_for(hold, std::chrono::seconds(8), [&u] { return u.release; }))
      u.workerWaitedForAnswer = true;
  }
  return u.answer(caption, text, flags);
}

// A looping Ogg stream from a file whose loop point lies past its end: the
// restart at the loop point fails in the stream's worker. Its box reaches
// the player through the main thread, and stopping the stream does not
// wait for anyone to answer it.
TEST_F(StreamTest, AWorkersBoxIsShownByTheMainThreadAndStopsNothing) {
  UnansweredBoxes unanswered;
  unanswered.mainThread = std::this_thread::get_id();
  unanswered.answer = g_platform->messageBox;
  PlatformBackend patched = *g_platform;
  patched.messageBox = BoxAnsweredLateOffTheMainThread;
  struct Patch {
    const PlatformBackend* headless = g_platform;
    ~Patch() {
      g_platform = headless;
      g_unanswered = nullptr;
    }
  } patch;
  g_unanswered = &unanswered;
  g_platform = &patched;

  ASSERT_EQ(StartDirectSound(), 1);
  TempDir dir;
  std::vector<uint8_t> image = OggFixture(2, 44100, 44100);
  std::string path = dir.file("loop.ogg");
  ASSERT_TRUE(WriteWholeFile(path.c_str(), image.data(), image.size()));
  SoundObject* s = LoadWaveSound(path.c_str(), 1, 1);
  ASSERT_NE(s, nullptr);
  SetStreamLoopPoint(s, 5000);
  PlaySoundObject(s);
  Render(2500);
  StopSoundObject(s);
  // Stopped with the box still waiting for the main thread's next pump.
  EXPECT_TRUE(HeadlessBoxes().empty()) << "shown off the main thread";
  {
    std::lock_guard<std::mutex> hold(unanswered.lock);
    EXPECT_FALSE(unanswered.workerWaitedForAnswer) << "the worker waited for the box's answer";
    unanswered.release = true;
  }
  unanswered.answered.notify_all();
  PumpOneMessage();
  ASSERT_EQ(BoxTexts(), std::vector<std::string>{"Ogg Dataのシークに失敗しました"});
  EXPECT_EQ(HeadlessBoxes()[0].caption, "Error");
  // The stream ended with the failed restart: silence after its one play.
  EXPECT_EQ(s->playing, 0);
  FreeSoundObject(s);
}

// A scene's worth of sound: an effect, an ADPCM voice and Ogg music across
// its loop point.
std::vector<int16_t> RenderScene(const std::vector<uint8_t>& music) {
  EXPECT_EQ(StartDirectSound(), 1);
  std::vector<uint8_t> click;
  for (int i = 0; i < 4000; i++)
    click.push_back(static_cast<uint8_t>(128 + ((i / 20) % 2 ? 60 : -60) * (4000 - i) / 4000));
  SoundObject* effect = CreateStaticSoundFromImage(WritePcmWave(1, 11025, 8, click).data(),
                                                   WritePcmWave(1, 11025, 8, click).size());
  std::vector<uint8_t> voiceImage =
      EncodeMsAdpcmWave(ToneSamples16(1, 22050, 30000, 523.25, 0.4), 1, 22050, 256);
  SoundObject* voice = CreateStaticSoundFromImage(voiceImage.data(), voiceImage.size());
  SoundObject* stream = CreateStreamSound(NewBlock(music), music.size(), 0, 1);
  EXPECT_NE(voice, nullptr);
  EXPECT_NE(effect, nullptr);
  EXPECT_NE(stream, nullptr);
  SetStreamLoopPoint(stream, 1000);
  SetSoundVolume(stream, -1500);
  PlaySoundObject(stream);
  std::vector<int16_t> out = Render(700);
  PlaySoundObject(effect);
  std::vector<int16_t> more = Render(800);
  out.insert(out.end(), more.begin(), more.end());
  PlaySoundObject(voice);
  more = Render(2500);
  out.insert(out.end(), more.begin(), more.end());
  SetMasterVolume(-2000);
  ApplySoundVolumes();
  more = Render(1000);
  out.insert(out.end(), more.begin(), more.end());
  ResetSound();
  return out;
}

TEST_F(StreamTest, TwoRendersAreByteIdenticalAndTheMixIsKeptToListen) {
  std::vector<uint8_t> music = OggFixture(2, 44100, 2 * 44100);
  std::vector<int16_t> first = RenderScene(music);
  std::vector<int16_t> second = RenderScene(music);
  ASSERT_EQ(first.size(), 5000u * 441 / 10 * 2);
  EXPECT_EQ(first, second);
  std::vector<uint8_t> wave = WritePcmWave(2, 44100, 16, Pcm16Bytes(first));
  std::string path = std::string(VANTOR_BINARY_DIR) + "/sound_scene.wav";
  EXPECT_TRUE(WriteWholeFile(path.c_str(), wave.data(), wave.size()));
}

}  // namespace
