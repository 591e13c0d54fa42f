// Sound objects: every loaded sound, static (the whole sound in one buffer)
// or streamed (a two-second buffer refilled by a worker thread of its own
// from a memory WAVE image, an Ogg Vorbis image or a WAVE file on disk).
//
// All calls are made on the main thread. A stream's worker shares with it
// only the atomic flags below and, under the stream's own lock, the source
// position and the loop point.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "sound/mixer.h"
#include "sound/state.h"

struct OggMemReader;
struct WaveFile;

enum : int { kSourceStatic = 0, kSourceMemory = 1, kSourceFile = 2 };
enum : int { kStreamEventStart = 0, kStreamEventMiddle = 1, kStreamEventStop = 2 };
enum : int { kStreamEventCount = 3 };
// Bytes at the end of a memory source that are never played.
enum : uint32_t { kStreamTailBytes = 40 };
enum : size_t { kSoundFileNameBytes = 256 };

struct SoundObject {
  std::atomic<int> playing;  // streams: cleared by the worker at the source's end or a stop
  std::atomic<int> loop;
  int sourceKind;  // kSourceStatic, kSourceMemory or kSourceFile
  int isOgg;
  std::atomic<int> workerRunning;
  std::atomic<int> exitRequest;
  int eventCount;
  SoundEvent* events[kStreamEventCount];
  std::thread workerThread;
  uint32_t bufferBytes;
  // Under streamLock: the source's position and where a loop starts again.
  uint32_t readPosition;
  uint32_t tailBytes;
  uint32_t loopPoint;
  WaveFile* waveFile;
  uint8_t* waveSource;  // canonical WAVE image: the converted one, or the Ogg reader's
  char fileName[kSoundFileNameBytes];
  std::atomic<int> loopsPlayed;
  int volume;
  uint32_t startTime;
  int lengthSeconds;
  OggMemReader* oggReader;
  // The output line its buffer is heard through (a SoundLine): the
  // engine's levels reach the sounds of the wave line only.
  int line;
  // A stream played once that reports the end of its source (its buffer's
  // end hook).
  int reportsEnd;
  SoundBuffer* buffer;
  int id;
  SoundObject *prev, *next;
  std::mutex streamLock;  // seeks and refills
};

// --- the device and the list ---
int StartDirectSound();
void StopDirectSound();
SoundObject* NewSoundObject();
void DeleteSoundObject(SoundObject* sound);
bool IsSoundValid(const SoundObject* sound);

// The whole file at path as a new[] block of *size bytes (and one more);
// null when it cannot be read or holds more than maxBytes.
uint8_t* ReadSoundFile(const char* path, int64_t maxBytes, uint32_t* size);

// --- static sounds ---
SoundObject* CreateStaticSound(const uint8_t* image, size_t size);
SoundObject* CreateStaticSoundFromImage(const uint8_t* image, size_t size);
// The path of a sound named by game data (a name table) comes from
// GameFilePath (data/pack.h), which refuses names that leave the game folder.
SoundObject* LoadStaticSound(const char* path, int loop);
void PlayStaticSound(SoundObject* sound);
void StopStaticSound(SoundObject* sound);
void FreeStaticSound(SoundObject* sound);

// Hear the sound through another output line (a SoundLine). The compact
// disc line is a device of its own: the master level and the sound's own
// level do not reach it, it plays at full level.
void SetSoundLine(SoundObject* sound, int line);

// --- levels ---
void SetSoundVolume(SoundObject* sound, int level);
void SetMasterVolume(int level);
// The level a buffer gets for master level m and the sound's own level v.
int EffectiveSoundLevel(int master, int own);
void ApplySoundVolumes();
void RestoreLostBuffer(SoundBuffer* buffer);
// Whole seconds of dataLength bytes at avgBytesPerSec, plus one.
int SoundLengthSeconds(uint32_t dataLength, uint32_t avgBytesPerSec);

// --- streams ---
// A stream over image (a new[] block it takes over in every case): "OggS"
// at the start reads it as Ogg Vorbis, anything else as a WAVE image.
SoundObject* CreateStreamSound(uint8_t* image, size_t size, int fromFile, int loop);
// path: as for LoadStaticSound.
SoundObject* LoadWaveSound(const char* path, int fromFile, int loop);
int StreamBufferSetup(SoundObject* sound, const PcmFormat& format, int fromFile, int loop);
void StartStream(SoundObject* sound);
void StopStream(SoundObject* sound);
void FreeStream(SoundObject* sound);
void SetStreamLoopPoint(SoundObject* sound, int milliseconds);
// A stream played once calls hook (on the mixing thread, as a buffer's end
// hook) when the last of its source has been heard; its buffer then stops.
void SetStreamEndHook(SoundObject* sound, BufferEndHook hook, void* context);
void SetSoundLoop(SoundObject* sound, int loop);
int GetSoundLoops(SoundObject* sound);
void PlaySoundObject(SoundObject* sound);
void StopSoundObject(SoundObject* sound);
void FreeSoundObject(SoundObject* sound);

// The worker and its refills (called by the worker, and by StartStream for
// the first half).
void StreamThreadProc(SoundObject* sound);
int RefillFromMemory(SoundObject* sound, int half);
int RefillFromFile(SoundObject* sound, int half);
void FillHalfWithSilence(SoundObject* sound, int half);
void ClearStreamBuffer(SoundObject* sound);
// Position a memory or Ogg source at its start (0) or its loop point (1);
// 0 when an Ogg source cannot be positioned there.
int SeekStreamSource(SoundObject* sound, int atLoopPoint);
