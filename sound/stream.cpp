// Streamed sounds: a two-second buffer in two halves, refilled by a worker
// thread of its own while the other half plays.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>

#include "data/bytes.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "sound/ogg.h"
#include "sound/sound.h"
#include "sound/wave.h"
#include "sound/wavefile.h"

namespace {

const char kErrorCaption[] = "Error";
const char kSetupCaption[] = "StreamBufferSetup";
const char kOggSeekFailed[] = "Ogg Dataのシークに失敗しました";
const uint32_t kStartDelayMs = 100;
// A worker that does not answer within this long is given up on, so that
// the main thread never hangs on it.
const auto kWorkerWait = std::chrono::seconds(1);

// Wait until done() holds, for about a second at most; false (traced) when
// it did not come. Events are not dispatched meanwhile: the worker needs
// nothing of the main thread, and on the virtual clock a dispatch would
// move time by however long the thread took to answer.
template <typename Done>
bool WaitForWorker(const char* what, Done done) {
  auto until = std::chrono::steady_clock::now() + kWorkerWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) {
      DebugTrace("sound: %s: the stream's worker did not answer within a second", what);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

bool IsFileOgg(const SoundObject* s) { return s->isOgg && s->sourceKind == kSourceFile; }

PcmFormat SourceFormat(const SoundObject* s) {
  if (s->waveFile) return s->waveFile->format;
  return WaveImageFormat(s->waveSource);
}

// Give up to n bytes of the source from its position; fewer at its end.
uint32_t ReadSource(SoundObject* s, uint8_t* out, uint32_t n) {
  if (IsFileOgg(s)) return static_cast<uint32_t>(TakeOggPcm(s->oggReader, out, n));
  if (s->waveFile) return ReadWaveData(s->waveFile, out, n);
  // What is left of a memory source, never below nothing (a loop point or
  // a tail beyond the data leaves nothing).
  int64_t end = static_cast<int64_t>(WaveImageDataLength(s->waveSource)) - s->tailBytes;
  if (s->isOgg) end = std::min(end, s->oggReader->fill);  // only what has been decoded
  int64_t left = std::max<int64_t>(0, end - s->readPosition);
  uint32_t given = static_cast<uint32_t>(std::min<int64_t>(n, left));
  memcpy(out, WaveImageData(s->waveSource) + s->readPosition, given);
  s->readPosition += given;
  return given;
}

// Start the source again at its loop point; false when an Ogg source
// cannot be positioned there.
bool RestartSource(SoundObject* s) {
  if (s->waveFile) return SeekWaveData(s->waveFile, s->loopPoint);
  return SeekStreamSource(s, 1) != 0;
}

// Fill one locked region from the source. Returns 0 when the sound has
// ended (the rest of the region is silence), else 1; *filled: the bytes of
// sound in it.
int FillRegion(SoundObject* s, uint8_t* out, uint32_t n, uint32_t* filled) {
  const uint8_t silence = SilenceByte(SourceFormat(s));
  uint32_t& got = *filled;
  got = 0;
  bool justRestarted = false;
  while (got < n) {
    uint32_t k = ReadSource(s, out + got, n - got);
    got += k;
    if (got == n) break;
    if (k > 0) justRestarted = false;
    if (justRestarted) {
      // The loop's start gave nothing (a loop point at or past the end):
      // pad this region rather than go round for ever.
      memset(out + got, silence, n - got);
      return 1;
    }
    s->loopsPlayed++;
    if (!s->loop) {
      memset(out + got, silence, n - got);
      return 0;
    }
    if (!RestartSource(s)) {
      // Mostly the worker's, under the stream's lock: the box is posted to
      // the main thread, which must not wait on the lock for its answer.
      PlatformPostMessageBox(kErrorCaption, kOggSeekFailed, BoxOk);
      memset(out + got, silence, n - got);
      s->loop = 0;
      return 0;
    }
    justRestarted = true;
  }
  return 1;
}

int RefillHalf(SoundObject* s, int half) {
  const uint32_t halfBytes = s->bufferBytes / 2;
  void *part1, *part2;
  uint32_t bytes1, bytes2;
  if (LockSoundBuffer(s->buffer, static_cast<uint32_t>(half) * halfBytes, halfBytes, &part1,
                      &bytes1, &part2, &bytes2) != kBufferOk)
    return 0;
  uint32_t filled;
  int result = FillRegion(s, static_cast<uint8_t*>(part1), bytes1, &filled);
  // Where in the buffer the sound ends, when it ends here.
  uint32_t end = static_cast<uint32_t>(half) * halfBytes + filled;
  if (part2) {
    if (result) {
      result = FillRegion(s, static_cast<uint8_t*>(part2), bytes2, &filled);
      end = filled;
    } else {
      memset(part2, SilenceByte(SourceFormat(s)), bytes2);
    }
  }
  UnlockSoundBuffer(s->buffer, part1, bytes1, part2, bytes2);
  if (!result && s->reportsEnd) SetSoundBufferEndAt(s->buffer, end);
  // Keep the Ogg reader's PCM ahead of what the next refill takes.
  if (s->isOgg) BufferOggPcm(s->oggReader, IsFileOgg(s), s->readPosition);
  return result;
}

void FillWithSilence(SoundObject* s, uint32_t offset, uint32_t bytes, bool wholeBuffer) {
  void *part1, *part2;
  uint32_t bytes1, bytes2;
  if (LockSoundBuffer(s->buffer, offset, bytes, &part1, &bytes1, &part2, &bytes2, wholeBuffer) !=
      kBufferOk)
    return;
  uint8_t silence = SilenceByte(SoundBufferFormat(s->buffer));
  memset(part1, silence, bytes1);
  if (part2) memset(part2, silence, bytes2);
  UnlockSoundBuffer(s->buffer, part1, bytes1, part2, bytes2);
}

void CloseEvents(SoundObject* s) {
  for (int i = 0; i < kStreamEventCount; i++) {
    CloseSoundEvent(s->events[i]);
    s->events[i] = nullptr;
  }
}

int SetupFailed(SoundObject* s, const char* caption, const char* text) {
  PlatformMessageBox(caption, text, BoxOk);
  CloseEvents(s);
  ReleaseSoundBuffer(s->buffer);
  s->buffer = nullptr;
  return 0;
}

// Free what the stream reads from.
void FreeSource(SoundObject* s) {
  if (s->oggReader) {
    CloseOggMemory(s->oggReader);
  } else if (s->waveFile) {
    CloseWaveFile(s->waveFile);
  } else {
    delete[] s->waveSource;
  }
  s->oggReader = nullptr;
  s->waveFile = nullptr;
  s->waveSource = nullptr;
}

// The halves, sizes and worker of a stream over a source already in s.
SoundObject* FinishStream(SoundObject* s, const PcmFormat& format, uint32_t dataLength,
                          int fromFile, int loop) {
  s->bufferBytes = 2 * format.avgBytesPerSec;
  s->lengthSeconds = SoundLengthSeconds(dataLength, format.avgBytesPerSec);
  if (!StreamBufferSetup(s, format, fromFile, loop)) {
    FreeSource(s);
    DeleteSoundObject(s);
    return nullptr;
  }
  return s;
}

}  // namespace

SoundObject* CreateStreamSound(uint8_t* image, size_t size, int fromFile, int loop) {
  SoundObject* s = NewSoundObject();
  if (!s) {
    delete[] image;
    return nullptr;
  }
  if (image && size >= 4 && memcmp(image, "OggS", 4) == 0) {
    s->oggReader = OpenOggMemory(image, size, fromFile != 0);
    if (!s->oggReader) {
      PlatformMessageBox(kErrorCaption, "Ogg Fileを正常に開けませんでした", BoxOk);
      DeleteSoundObject(s);
      return nullptr;
    }
    s->waveSource = s->oggReader->waveRecord;
    s->isOgg = 1;
  } else {
    int ok = DecodeWave(image, size);
    delete[] image;
    if (!ok) {
      DeleteSoundObject(s);
      return nullptr;
    }
    // The stream takes the converted image over.
    s->waveSource = g_sound.convertedWave;
    g_sound.convertedWave = nullptr;
  }
  PcmFormat format = WaveImageFormat(s->waveSource);
  return FinishStream(s, format, WaveImageDataLength(s->waveSource), fromFile, loop);
}

SoundObject* LoadWaveSound(const char* path, int fromFile, int loop) {
  FileHandle file = FileOpen(path, OpenRead);
  if (file < 0) {
    PlatformMessageBox(ShownPath(path).c_str(), "ファイルオープン出来ませんでした", BoxOk);
    return nullptr;
  }
  char tag[4] = {};
  FileRead(file, tag, sizeof tag);
  if (memcmp(tag, "OggS", 4) == 0 || !fromFile) {
    int64_t size = FileSize(file);
    uint8_t* image =
        size >= 0 ? new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1] : nullptr;
    long got = -1;
    if (image && FileSeek(file, 0, SeekSet) == 0)
      got = FileRead(file, image, static_cast<size_t>(size));
    FileClose(file);
    return CreateStreamSound(image, got > 0 ? static_cast<size_t>(got) : 0, fromFile, loop);
  }
  FileClose(file);
  SoundObject* s = NewSoundObject();
  if (!s) return nullptr;
  s->waveFile = OpenWaveFile(path);
  if (!s->waveFile) {
    PlatformMessageBox(kErrorCaption, "WAVEファイルを開くのに失敗", BoxOk);
    DeleteSoundObject(s);
    return nullptr;
  }
  return FinishStream(s, s->waveFile->format, s->waveFile->dataSize, 1, loop);
}

int StreamBufferSetup(SoundObject* s, const PcmFormat& format, int fromFile, int loop) {
  s->eventCount = kStreamEventCount;
  for (int i = 0; i < kStreamEventCount; i++) s->events[i] = CreateSoundEvent();
  if (CreateSoundBuffer(format, s->bufferBytes, &s->buffer) != kBufferOk)
    return SetupFailed(s, kSetupCaption, "バッファの作成に失敗");
  for (int i = 0; i < kStreamEventCount; i++)
    if (!s->events[i])
      return SetupFailed(s, kSetupCaption, "DirectSoundNotifyオブジェクトの作成に失敗");
  const BufferNotify notify[kStreamEventCount] = {
      {0, s->events[kStreamEventStart]},
      {s->bufferBytes / 2, s->events[kStreamEventMiddle]},
      {kNotifyAtStop, s->events[kStreamEventStop]},
  };
  if (SetSoundBufferNotifications(s->buffer, notify, kStreamEventCount) != kBufferOk)
    return SetupFailed(s, kErrorCaption, "停止位置設定に失敗");
  BeginSoundWorker();
  try {
    s->workerThread = std::thread(StreamThreadProc, s);
  } catch (const std::system_error&) {
    EndSoundWorker();
    return SetupFailed(s, kErrorCaption, "スレッドの生成に失敗");
  }
  WaitForWorker("StreamBufferSetup", [s] { return s->workerRunning.load() != 0; });
  s->exitRequest = 0;
  s->playing = 0;
  s->volume = 0;
  s->loop = loop;
  s->sourceKind = fromFile + 1;
  return 1;
}

void StreamThreadProc(SoundObject* s) {
  s->workerRunning = 1;
  for (;;) {
    int event = WaitAnySoundEvent(s->events, kStreamEventCount, -1);
    if (event == kStreamEventStart || event == kStreamEventMiddle) {
      // The cursor has just left the other half: fill it.
      int half = event == kStreamEventStart ? 1 : 0;
      std::lock_guard<std::mutex> hold(s->streamLock);
      if (!s->playing)
        FillHalfWithSilence(s, half);
      else if (s->sourceKind == kSourceMemory || s->isOgg)
        s->playing = RefillFromMemory(s, half);
      else
        s->playing = RefillFromFile(s, half);
    } else if (event == kStreamEventStop) {
      s->playing = 0;
      if (s->exitRequest) {
        s->workerRunning = 0;
        EndSoundWorker();
        return;
      }
    }
  }
}

int RefillFromMemory(SoundObject* s, int half) { return RefillHalf(s, half); }
int RefillFromFile(SoundObject* s, int half) { return RefillHalf(s, half); }

void FillHalfWithSilence(SoundObject* s, int half) {
  uint32_t halfBytes = s->bufferBytes / 2;
  FillWithSilence(s, static_cast<uint32_t>(half) * halfBytes, halfBytes, false);
}

void ClearStreamBuffer(SoundObject* s) {
  StopSoundBuffer(s->buffer);
  SetSoundBufferCursor(s->buffer, 0);
  FillWithSilence(s, 0, 0, true);
}

int SeekStreamSource(SoundObject* s, int atLoopPoint) {
  s->tailBytes = kStreamTailBytes;
  s->readPosition = atLoopPoint ? s->loopPoint : 0;
  if (s->isOgg) return SeekOgg(s->oggReader, s->readPosition, s->sourceKind == kSourceFile);
  return 1;
}

void StartStream(SoundObject* s) {
  if (!IsSoundValid(s) || s->playing) return;
  {
    std::lock_guard<std::mutex> hold(s->streamLock);
    if (s->waveFile)
      SeekWaveData(s->waveFile, 0);
    else
      SeekStreamSource(s, 0);
    SetSoundBufferCursor(s->buffer, 0);
    int result = s->waveFile ? RefillFromFile(s, 0) : RefillFromMemory(s, 0);
    ApplySoundVolumes();
    s->playing = result;
  }
  PlatformSleep(kStartDelayMs);
  PlaySoundBuffer(s->buffer, true);
  s->loopsPlayed = 0;
  s->startTime = PlatformMilliseconds();
}

void StopStream(SoundObject* s) {
  if (!IsSoundValid(s) || !s->playing) return;
  int level = s->volume;
  s->volume = kLevelSilent;
  ApplySoundVolumes();
  s->volume = level;
  StopSoundBuffer(s->buffer);
  SetSoundBufferCursor(s->buffer, 0);
  WaitForWorker("StopStream", [s] { return s->playing.load() == 0; });
  std::lock_guard<std::mutex> hold(s->streamLock);
  ClearStreamBuffer(s);
}

void FreeStream(SoundObject* s) {
  if (!s) return;
  if (s->workerRunning) {
    SetSoundBufferVolume(s->buffer, kLevelSilent);
    // A stop notification reaches only a playing buffer.
    if (!(SoundBufferStatus(s->buffer) & kBufferPlaying)) PlaySoundBuffer(s->buffer, false);
    s->exitRequest = 1;
    StopSoundBuffer(s->buffer);
    if (!WaitForWorker("FreeStream", [s] { return s->workerRunning.load() == 0; })) {
      // The worker may still touch the record: leave it to the worker
      // rather than free what it uses.
      s->workerThread.detach();
      if (s->prev) s->prev->next = s->next;
      if (s->next) s->next->prev = s->prev;
      if (g_sound.soundList == s) g_sound.soundList = s->next;
      return;
    }
  }
  if (s->workerThread.joinable()) s->workerThread.join();
  ReleaseSoundBuffer(s->buffer);
  s->buffer = nullptr;
  CloseEvents(s);
  FreeSource(s);
  DeleteSoundObject(s);
}

void SetStreamLoopPoint(SoundObject* s, int milliseconds) {
  if (!IsSoundValid(s) || s->sourceKind == kSourceStatic) return;
  PcmFormat format = SoundBufferFormat(s->buffer);
  // In 64 bits, and on a frame: an offset inside a frame would swap the
  // channels of 16-bit stereo (or shift 16-bit samples by a byte).
  uint64_t bytes =
      static_cast<uint64_t>(std::max(0, milliseconds)) * format.avgBytesPerSec / 2000 * 2;
  bytes -= bytes % format.blockAlign;
  std::lock_guard<std::mutex> hold(s->streamLock);
  s->loopPoint = static_cast<uint32_t>(
      std::min<uint64_t>(bytes, UINT32_MAX / format.blockAlign * format.blockAlign));
}

void SetStreamEndHook(SoundObject* s, BufferEndHook hook, void* context) {
  if (!IsSoundValid(s) || s->sourceKind == kSourceStatic) return;
  SetSoundBufferEndHook(s->buffer, hook, context);
  s->reportsEnd = hook != nullptr;
}

void SetSoundLoop(SoundObject* s, int loop) {
  if (IsSoundValid(s)) s->loop = loop;
}

int GetSoundLoops(SoundObject* s) {
  if (!IsSoundValid(s)) return 1;
  uint32_t elapsed = PlatformMilliseconds() - s->startTime;
  s->loopsPlayed = static_cast<int>(elapsed / 1000 / static_cast<uint32_t>(s->lengthSeconds));
  return s->loopsPlayed;
}

void PlaySoundObject(SoundObject* s) {
  if (!IsSoundValid(s)) return;
  if (s->sourceKind != kSourceStatic)
    StartStream(s);
  else
    PlayStaticSound(s);
}

void StopSoundObject(SoundObject* s) {
  if (!IsSoundValid(s)) return;
  if (s->sourceKind != kSourceStatic)
    StopStream(s);
  else
    StopStaticSound(s);
}

void FreeSoundObject(SoundObject* s) {
  if (!IsSoundValid(s)) return;
  if (s->sourceKind != kSourceStatic)
    FreeStream(s);
  else
    FreeStaticSound(s);
}
