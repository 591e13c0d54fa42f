// Sound buffers and the mixer behind the one output device.
//
// A sound buffer holds PCM frames (8- or 16-bit, one or two channels, 100 to
// 200,000 frames a second). It is written through Lock/Unlock, played once
// or looping from its play cursor, and heard at its level and pan. The mixer
// resamples every playing buffer linearly to 44,100 Hz, applies gain and
// pan, sums and saturates into the device's 16-bit stereo frames.
//
// A buffer can signal events when its play cursor passes given offsets and
// when it stops; stream workers wait for them. Events are auto-reset: a
// wait takes the signal, several signals before a wait count once.
//
// Threads: buffers are made, played, stopped and freed on the main thread;
// Lock/Unlock and events are also used by stream workers; the mix runs on
// the device's thread (SDL) or on the main thread (headless). One lock
// inside the mixer guards every buffer's play state. The bytes of a locked
// region belong to whoever locked it until Unlock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/pcm.h"

struct SoundBuffer;
struct SoundEvent;

enum BufferResult : int {
  kBufferOk = 0,
  kBufferLost,      // the buffer's memory was lost: Restore it first
  kBufferBadParam,  // a format, size, offset or level out of range
  kBufferNoMemory,
  kBufferNoDevice,  // no device has been made (or it was released)
};

// Status bits.
enum : int { kBufferPlaying = 1, kBufferLooping = 4, kBufferIsLost = 2 };

// The offset of a notification that fires when the buffer stops.
const uint32_t kNotifyAtStop = 0xffffffffu;

// Levels in hundredths of a decibel.
enum : int { kLevelSilent = -10000, kLevelFull = 0, kPanLeft = -10000, kPanRight = 10000 };

// Limits of a buffer's format.
enum : uint32_t { kMinBufferRate = 100, kMaxBufferRate = 200000 };

// --- the device ---
// Open the platform's sound output with the mixer as its pull routine (it
// then stays open for the run); false when the machine has none.
bool OpenSoundOutput();
// Make the device the buffers play on: opens the platform's sound output
// the first time (it then stays open for the run). False when the machine
// has no sound output.
bool CreateSoundDevice();
// Release the device: buffers made on it fall silent until it is made
// again. The platform's output stays open and plays silence.
void ReleaseSoundDevice();
bool SoundDeviceExists();
// The format the device plays: 44,100 Hz, 16-bit, stereo.
PcmFormat SoundDeviceFormat();

// Mix count frames of 16-bit stereo output (the platform's pull routine).
void MixSound(int16_t* out, int count);

// --- the lines of the output ---
// Every voice is heard through one of three lines: the sound buffers
// through the wave line or, those set to it, the compact disc line (the CD
// tracks), the generator through the synthesizer line. A line's gain has
// 16 fraction bits; kLineGainFull (the start) passes samples unchanged.
enum : int32_t { kLineGainFull = 65536 };
enum SoundLine : int { kSoundLineWave = 0, kSoundLineCompactDisc = 1 };
void SetSoundLineGains(int32_t wave, int32_t synthesizer, int32_t compactDisc);

// --- the generator ---
// A voice that renders its own frames at the output's rate (the MIDI
// synthesizer); there is one at most. render is called on the mixing
// thread, under the mixer's lock, for every mixed block while it is set.
// Setting another (or null) returns once no mix uses the old one.
typedef void (*SoundGenerator)(void* context, int16_t* frames, int count);
void SetSoundGenerator(SoundGenerator render, void* context);

// --- buffers ---
// A buffer of bytes bytes in format, silent (zero bytes), stopped, cursor 0,
// level 0, pan 0. Refuses formats other than 8/16-bit PCM of one or two
// channels and 100..200,000 Hz with block align = channels x bytes per
// sample and byte rate = rate x block align, and sizes that are zero or not
// whole frames.
BufferResult CreateSoundBuffer(const PcmFormat& format, uint32_t bytes, SoundBuffer** out);
// Whether CreateSoundBuffer takes this format.
bool SoundBufferFormatPlayable(const PcmFormat& format);
// Stops the buffer (without a stop notification) and frees it.
void ReleaseSoundBuffer(SoundBuffer* buffer);
PcmFormat SoundBufferFormat(const SoundBuffer* buffer);
uint32_t SoundBufferBytes(const SoundBuffer* buffer);

// Lock bytes bytes from offset: the first region runs to the buffer's end
// at most, the second (null, 0 when not needed) continues from its start.
// bytes 0 with wholeBuffer locks everything.
BufferResult LockSoundBuffer(SoundBuffer* buffer, uint32_t offset, uint32_t bytes, void** part1,
                             uint32_t* bytes1, void** part2, uint32_t* bytes2,
                             bool wholeBuffer = false);
BufferResult UnlockSoundBuffer(SoundBuffer* buffer, void* part1, uint32_t bytes1, void* part2,
                               uint32_t bytes2);

// Play from the cursor, looping or once; a playing buffer changes only its
// looping.
BufferResult PlaySoundBuffer(SoundBuffer* buffer, bool looping);
// Stop at once, keeping the cursor. A playing buffer signals its stop
// notification.
BufferResult StopSoundBuffer(SoundBuffer* buffer);
// The play cursor in bytes (whole frames).
uint32_t SoundBufferCursor(const SoundBuffer* buffer);
BufferResult SetSoundBufferCursor(SoundBuffer* buffer, uint32_t offset);
int SoundBufferStatus(const SoundBuffer* buffer);
// Give back a lost buffer's memory (its bytes are kept).
BufferResult RestoreSoundBuffer(SoundBuffer* buffer);
// Test hook: the buffer loses its memory, as when another program takes
// the device. It stops; Lock and Play fail until it is restored.
void MarkSoundBufferLost(SoundBuffer* buffer);

// Level (-10000..0) and pan (-10000 left .. 10000 right): the gain is
// 10^(level / 2000); a pan lowers the far side by its amount. Values out of
// range are refused. Changes are heard from the next mixed block.
BufferResult SetSoundBufferVolume(SoundBuffer* buffer, int level);
int SoundBufferVolume(const SoundBuffer* buffer);
BufferResult SetSoundBufferPan(SoundBuffer* buffer, int pan);

// The line the buffer is heard through (a SoundLine); the wave line from
// its creation.
BufferResult SetSoundBufferLine(SoundBuffer* buffer, int line);

// Called on the mixing thread, under the mixer's lock, when the buffer,
// played once, reaches its end (not when it is stopped), or reaches the
// end given by SetSoundBufferEndAt. null removes it.
typedef void (*BufferEndHook)(void* context);
void SetSoundBufferEndHook(SoundBuffer* buffer, BufferEndHook hook, void* context);

// End a looping buffer where its cursor next reaches offset (bytes, taken
// modulo the size): there it stops as a buffer played once stops at its
// end, with its stop notifications and its end hook, the cursor back at 0.
// Set at the cursor itself while the buffer is stopped, the end comes with
// the first frame played. A stop or a new cursor forgets it.
BufferResult SetSoundBufferEndAt(SoundBuffer* buffer, uint32_t offset);

// Notifications: at each offset (bytes, below the size, or kNotifyAtStop)
// signal its event. Replaces earlier ones; only while stopped.
struct BufferNotify {
  uint32_t offset;
  SoundEvent* event;
};
BufferResult SetSoundBufferNotifications(SoundBuffer* buffer, const BufferNotify* list, int count);

// --- events and the workers that wait for them ---
SoundEvent* CreateSoundEvent();
void CloseSoundEvent(SoundEvent* event);
void SignalSoundEvent(SoundEvent* event);
// Wait until one of the events is signalled; its index (the lowest of those
// signalled), taking the signal. -1 after timeoutMs; a negative time-out
// waits for ever.
int WaitAnySoundEvent(SoundEvent* const* events, int count, int timeoutMs);

// A worker thread counts as busy from BeginSoundWorker (called by the thread
// that starts it) until it waits with nothing signalled or calls
// EndSoundWorker as it ends.
void BeginSoundWorker();
void EndSoundWorker();
// Wait until no worker is busy (the platform's settle routine). Gives up
// after a few seconds, with a trace, rather than hang a run.
void SettleSoundWorkers();

// Stop and free every buffer and forget the device (for Reset routines).
void ResetMixer();
