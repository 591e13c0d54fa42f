// The sound subsystem's state: the device, the list of sound objects, the
// levels, the keep-alive stream, the one lock of static buffers and the
// last converted WAVE image.
#pragma once

#include <cstdint>
#include <mutex>

struct SoundObject;

struct SoundState {
  bool directSound;           // the device was made and not yet stopped
  bool primaryBuffer;         // its output format is set
  int masterVolume;           // hundredths of a decibel
  SoundObject* silentStream;  // the keep-alive stream
  std::mutex* soundLock;      // made at start-up, deleted at stop
  int soundLockReady;
  SoundObject* soundList;  // newest first
  int nextSoundId;
  uint8_t* convertedWave;  // the canonical image of the last conversion
};

extern SoundState g_sound;

// Stop every stream's worker, free every sound object and buffer, and put
// the state back as at program start.
void ResetSound();
// The sound layer (channels, MCI devices, the system mixer, the volume
// dialogs, the sound objects) and, below it, the screen layer.
void ResetSoundLayer();
