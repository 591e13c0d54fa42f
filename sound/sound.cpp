// Sound objects, the device and static sounds.
#include "sound/sound.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "data/bytes.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "sound/avi.h"
#include "sound/channels.h"
#include "sound/mci.h"
#include "sound/system_mixer.h"
#include "sound/volume_dialogs.h"
#include "sound/wave.h"

SoundState g_sound;

namespace {

const char kErrorCaption[] = "Error";
const char kStaticCaption[] = "StaticSound Error";

// One second of silence in the device's format: the keep-alive stream.
const uint32_t kSilenceBytes = kAudioRate * kAudioChannels * 2;

// g_soundLock, when start-up has made it.
struct SoundLockHold {
  // Before start-up has made the lock this holds nothing; Leave unlocks at most once, so the
  // destructor after an early Leave does nothing.
  SoundLockHold() {
    if (g_sound.soundLock) g_sound.soundLock->lock();
  }
  ~SoundLockHold() { Leave(); }
  void Leave() {
    if (held && g_sound.soundLock) g_sound.soundLock->unlock();
    held = false;
  }
  bool held = true;
};

// Returns 0 so that StartDirectSound can return its result as its own failure.
int StartFailed(const char* text) {
  PlatformMessageBox(kErrorCaption, text, BoxOk);
  return 0;
}

// Fill the static buffer with the converted samples. The lock of the
// subsystem is held only around the buffer's Lock and Unlock.
bool CopyIntoBuffer(SoundBuffer* buffer, const uint8_t* data, uint32_t length) {
  void *part1, *part2;
  uint32_t bytes1, bytes2;
  SoundLockHold hold;
  // The first lock asks for the whole buffer. A lost buffer is restored and locked again for
  // length bytes; any other failure leaves the buffer unfilled.
  BufferResult r = LockSoundBuffer(buffer, 0, 0, &part1, &bytes1, &part2, &bytes2, true);
  if (r == kBufferLost) {
    RestoreSoundBuffer(buffer);
    r = LockSoundBuffer(buffer, 0, length, &part1, &bytes1, &part2, &bytes2);
  }
  if (r != kBufferOk) return false;
  // The subsystem's lock is let go for the copy and taken again only for the unlock.
  hold.Leave();
  memcpy(part1, data, bytes1);
  SoundLockHold again;
  UnlockSoundBuffer(buffer, part1, bytes1, part2, bytes2);
  return true;
}

}  // namespace

// --- the device and the list ---

int StartDirectSound() {
  // The lock is made once and kept over later start-ups; a failure below leaves it in place for
  // StopDirectSound to delete.
  if (!g_sound.soundLock) g_sound.soundLock = new std::mutex();
  g_sound.soundLockReady = 1;
  if (!CreateSoundDevice()) return StartFailed("DirectSoundオブジェクトの作成に失敗");
  g_sound.directSound = true;
  {
    // Our device plays one format and has no cooperative level to set; the
    // output format is the only step of the set-up that could be refused.
    SoundLockHold hold;
    PcmFormat wanted = Pcm16Format(kAudioChannels, kAudioRate);
    PcmFormat device = SoundDeviceFormat();
    g_sound.primaryBuffer = true;
    // A byte-wise comparison of both 16-byte records: any field that differs, such as rate or
    // channels, fails the start.
    if (memcmp(&wanted, &device, sizeof wanted) != 0) {
      // The lock is let go before the message box, so the box is never shown while it is held.
      hold.Leave();
      return StartFailed("プライマリ・バッファのフォーマット設定に失敗");
    }
  }
  // The zeroed block is already silence for 16-bit PCM. The stream takes the block over. When the
  // block cannot be made, the start still succeeds, with no keep-alive stream.
  uint8_t* image = new (std::nothrow) uint8_t[kWaveHeaderBytes + kSilenceBytes]();
  if (image) {
    WriteWaveHeader(image, Pcm16Format(kAudioChannels, kAudioRate), kSilenceBytes);
    g_sound.silentStream = CreateStreamSound(image, kWaveHeaderBytes + kSilenceBytes, 0, 1);
    PlaySoundObject(g_sound.silentStream);
  }
  return 1;
}

void StopDirectSound() {
  // The keep-alive stream goes before the device it plays on, and the lock goes last.
  if (g_sound.silentStream) FreeSoundObject(g_sound.silentStream);
  g_sound.silentStream = nullptr;
  g_sound.primaryBuffer = false;
  if (g_sound.directSound) ReleaseSoundDevice();
  g_sound.directSound = false;
  delete g_sound.soundLock;
  g_sound.soundLock = nullptr;
  g_sound.soundLockReady = 0;
  FreeWaveBuffer();
}

SoundObject* NewSoundObject() {
  // The () zeroes every plain field, so prev starts null and the new record goes in at the list's
  // head.
  SoundObject* s = new (std::nothrow) SoundObject();
  if (!s) {
    PlatformMessageBox(kErrorCaption, "ウェーブセットの作成に失敗", BoxOk);
    return nullptr;
  }
  s->id = g_sound.nextSoundId++;
  s->next = g_sound.soundList;
  if (s->next) s->next->prev = s;
  g_sound.soundList = s;
  return s;
}

void DeleteSoundObject(SoundObject* s) {
  if (!s) return;
  // This works for the head, the tail and a lone record alike.
  if (s->prev) s->prev->next = s->next;
  if (s->next) s->next->prev = s->prev;
  if (g_sound.soundList == s) g_sound.soundList = s->next;
  delete s;
}

// A freed static sound has its buffer cleared, so it counts as invalid from then on.
bool IsSoundValid(const SoundObject* s) { return s && s->buffer; }

int SoundLengthSeconds(uint32_t dataLength, uint32_t avgBytesPerSec) {
  // A format that claims no bytes a second has no length to divide by.
  if (avgBytesPerSec == 0) return 1;
  // For example, 441,000 bytes at 176,400 a second is 2 whole seconds, so the length is 3; the cap
  // keeps the +1 from overflowing.
  uint32_t seconds = dataLength / avgBytesPerSec;
  return seconds >= INT_MAX ? INT_MAX : static_cast<int>(seconds) + 1;
}

uint8_t* ReadSoundFile(const char* path, int64_t maxBytes, uint32_t* size) {
  *size = 0;
  FileHandle file = FileOpen(path, OpenRead);
  if (file < 0) return nullptr;
  int64_t n = FileSize(file);
  // The size is the file's: checked before a block is made for it.
  uint8_t* image = n >= 0 && n <= maxBytes && n <= UINT32_MAX
                       ? new (std::nothrow) uint8_t[static_cast<size_t>(n) + 1]
                       : nullptr;
  // A short read frees the block, and *size stays 0 on every failure.
  if (image && FileRead(file, image, static_cast<size_t>(n)) != n) {
    delete[] image;
    image = nullptr;
  }
  FileClose(file);
  if (image) *size = static_cast<uint32_t>(n);
  return image;
}

// --- static sounds ---

SoundObject* CreateStaticSound(const uint8_t* image, size_t size) {
  // DecodeWave leaves its result in g_sound.convertedWave. A static sound copies its samples from
  // there and does not take the image over.
  if (!DecodeWave(image, size)) return nullptr;
  const uint8_t* wave = g_sound.convertedWave;
  PcmFormat format = WaveImageFormat(wave);
  uint32_t length = WaveImageDataLength(wave);
  SoundObject* s = NewSoundObject();
  if (!s) return nullptr;
  s->lengthSeconds = SoundLengthSeconds(length, format.avgBytesPerSec);
  if (CreateSoundBuffer(format, length, &s->buffer) != kBufferOk) {
    PlatformMessageBox(kErrorCaption, "セカンダリバッファの作成に失敗", BoxOk);
    DeleteSoundObject(s);
    return nullptr;
  }
  if (!CopyIntoBuffer(s->buffer, WaveImageData(wave), length)) {
    // The buffer goes with its record.
    ReleaseSoundBuffer(s->buffer);
    DeleteSoundObject(s);
    return nullptr;
  }
  return s;
}

SoundObject* CreateStaticSoundFromImage(const uint8_t* image, size_t size) {
  SoundObject* s = CreateStaticSound(image, size);
  if (!s) return nullptr;
  s->playing = 0;
  s->loop = 0;
  s->sourceKind = kSourceStatic;
  s->volume = 0;
  return s;
}

SoundObject* LoadStaticSound(const char* path, int loop) {
  FileHandle file = FileOpen(path, OpenRead);
  if (file < 0) {
    PlatformMessageBox(kStaticCaption, "音声ファイルが開けませんでした。", BoxOk);
    return nullptr;
  }
  // The size is found by seeking to the end. A negative size makes no block, and the bytes
  // actually read are what gets decoded.
  int64_t size = FileSeek(file, 0, SeekEnd);
  FileSeek(file, 0, SeekSet);
  uint8_t* image = size >= 0 ? new (std::nothrow) uint8_t[static_cast<size_t>(size) + 1] : nullptr;
  if (!image) {
    FileClose(file);
    PlatformMessageBox(kStaticCaption, "バッファが取得できませんでした。", BoxOk);
    return nullptr;
  }
  long got = FileRead(file, image, static_cast<size_t>(size));
  FileClose(file);
  SoundObject* s = CreateStaticSound(image, got > 0 ? static_cast<size_t>(got) : 0);
  // The buffer now holds the samples, so the file's image is no longer needed.
  delete[] image;
  if (!s) return nullptr;
  snprintf(s->fileName, sizeof s->fileName, "%s", path);
  s->loop = loop;
  s->volume = 0;
  return s;
}

void PlayStaticSound(SoundObject* s) {
  if (!IsSoundValid(s)) return;
  // Playing always starts again from the buffer's start. The levels of every sound are applied
  // before the buffer plays.
  if (s->playing) StopSoundBuffer(s->buffer);
  SetSoundBufferCursor(s->buffer, 0);
  RestoreLostBuffer(s->buffer);
  ApplySoundVolumes();
  PlaySoundBuffer(s->buffer, s->loop != 0);
  s->playing = 1;
  // GetSoundLoops counts loops from this time.
  s->startTime = PlatformMilliseconds();
}

void StopStaticSound(SoundObject* s) {
  if (!IsSoundValid(s)) return;
  if (s->playing) StopSoundBuffer(s->buffer);
  s->playing = 0;
}

void FreeStaticSound(SoundObject* s) {
  if (!s) return;
  StopStaticSound(s);
  // The buffer is cleared before the record goes, so IsSoundValid fails on a record that is still
  // referenced.
  ReleaseSoundBuffer(s->buffer);
  s->buffer = nullptr;
  DeleteSoundObject(s);
}

// --- levels ---

void SetSoundVolume(SoundObject* s, int level) {
  if (s) s->volume = level;
}

void SetMasterVolume(int level) { g_sound.masterVolume = level; }

int EffectiveSoundLevel(int master, int own) {
  // The product is divided as an unsigned number; the halving is signed.
  int64_t product = (static_cast<int64_t>(master) + 10000) * (static_cast<int64_t>(own) + 10000);
  // The product is cut to 32 bits before dividing. For example, master -1000 and own -2000 give
  // 9000 × 8000 / 10000 = 7200, so (7200 − 10000) / 2 = -1400; both levels at 0 give 0.
  uint32_t scaled = static_cast<uint32_t>(product) / 10000u;
  return (static_cast<int32_t>(scaled) - 10000) / 2;
}

void ApplySoundVolumes() {
  // Only sounds on the wave line get the computed level; SetSoundLine puts the other lines at full
  // level.
  for (SoundObject* s = g_sound.soundList; s; s = s->next)
    if (s->buffer && s->line == kSoundLineWave)
      SetSoundBufferVolume(s->buffer, EffectiveSoundLevel(g_sound.masterVolume, s->volume));
}

void SetSoundLine(SoundObject* s, int line) {
  // The line is recorded only when the buffer accepts it.
  if (!IsSoundValid(s) || SetSoundBufferLine(s->buffer, line) != kBufferOk) return;
  s->line = line;
  if (line != kSoundLineWave) SetSoundBufferVolume(s->buffer, kLevelFull);
}

void RestoreLostBuffer(SoundBuffer* buffer) {
  if (buffer && (SoundBufferStatus(buffer) & kBufferIsLost)) RestoreSoundBuffer(buffer);
}

void ResetSound() {
  while (g_sound.soundList) {
    SoundObject* s = g_sound.soundList;
    // The keep-alive stream is forgotten here so that StopDirectSound does not free it a second
    // time.
    if (s == g_sound.silentStream) g_sound.silentStream = nullptr;
    // Each pass frees the current head, which unlinks it, so the loop ends with an empty list. A
    // bufferless record is only unlinked.
    if (IsSoundValid(s))
      FreeSoundObject(s);
    else
      DeleteSoundObject(s);
  }
  StopDirectSound();
  ResetMixer();
  g_sound = SoundState();
}

void ResetSoundLayer() {
  ResetAviState();
  // The channels, the MCI devices and the dialogs hold sound objects and
  // buffers: they go first, then the objects, the mixer and its lines.
  ResetVolumeDialogs();
  ResetMci();
  ResetChannels();
  ResetSound();
  ResetSystemMixer();
  ResetScreenLayer();
}
