/*
 * Keeps every sound buffer in one linked list guarded by a single mutex, and mixes them when the
 * platform pulls frames through MixSound. Each mix chunk of up to 512 frames works in several
 * steps. First, each playing buffer is resampled with a 32.32 fixed-point cursor and 16-bit gains,
 * summed into an int32 accumulator (compact-disc-line buffers go into a second one), and the line
 * gains are applied. Then the generator and the wave-out queue are added, and the sum is saturated
 * to 16 bits. While mixing, a buffer signals the events at the positions it passes and those of
 * its stop, and runs its end hook. The events keep a count of busy workers, so SettleSoundWorkers
 * can wait until every started worker is blocked in WaitAnySoundEvent or has ended.
 */
#include "sound/mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/platform.h"
#include "sound/waveout.h"

// Play state is read and changed under the mixer's lock, because MixSound walks these fields on
// the mixing thread.
struct SoundBuffer {
  PcmFormat format;
  uint8_t* data;
  uint32_t size;
  uint32_t frames;
  bool playing, looping, lost;
  uint64_t position;  // frames, 32 fraction bits
  uint64_t step;      // source frames per output frame, 32 fraction bits
  int volume, pan;
  int line;                     // a SoundLine
  // 65536 passes a sample unchanged; the values come from UpdateGains.
  int32_t gainLeft, gainRight;  // 16 fraction bits
  // An end within a looping buffer (SetSoundBufferEndAt): set, and armed
  // once the cursor lies before it.
  bool endSet, endArmed;
  uint32_t endFrame;
  // Notifications at play positions, by frame, and those at the stop.
  uint32_t* notifyFrames;
  // Parallel to notifyFrames and sorted by frame; nextNotify is the index of the first one not yet
  // signalled in the current pass through the buffer.
  SoundEvent** notifyEvents;
  int notifyCount, nextNotify;
  SoundEvent** stopEvents;
  int stopCount;
  BufferEndHook endHook;
  void* endContext;
  // Doubly linked list headed by MixerState::buffers, newest buffer first.
  SoundBuffer *prev, *next;
};

namespace {

struct MixerState {
  std::mutex lock;
  SoundBuffer* buffers;
  bool created;
  int32_t waveGain = kLineGainFull, synthGain = kLineGainFull, discGain = kLineGainFull;
  SoundGenerator generator;
  void* generatorContext;
};

// Allocated on first use and never deleted, so it lives until the process ends.
MixerState& Mx() {
  static MixerState* s = new MixerState();
  return *s;
}

const int kFractionBits = 32;
const int kGainBits = 16;
// MixSound works in chunks of at most this many frames; this sizes the stack arrays acc, disc and
// the generator's frames, at two samples each.
const int kMixChunk = 512;

// The level is in hundredths of a decibel, turned into an amplitude with 16 fraction bits. For
// example, -600 gives 10^-0.3 × 65536 = 32845.8, which rounds to 32846, and 0 gives 65536.
// kLevelSilent gives about 0.66, which rounds to 1.
int32_t GainFromLevel(int level) {
  if (level <= kLevelSilent) level = kLevelSilent;
  return static_cast<int32_t>(lround(std::pow(10.0, level / 2000.0) * (1 << kGainBits)));
}

// For example, volume -1000 with pan 3000 to the right gives far = -4000. The left gain becomes
// 10^-2 × 65536 = 655, and the right gain stays at 10^-0.5 × 65536 = 20724.
void UpdateGains(SoundBuffer* b) {
  // A pan lowers only the far side; the near one keeps the buffer's level.
  int far = std::max(static_cast<int>(kLevelSilent), b->volume - std::abs(b->pan));
  b->gainLeft = GainFromLevel(b->pan > 0 ? far : b->volume);
  b->gainRight = GainFromLevel(b->pan < 0 ? far : b->volume);
}

// Signal the notifications at play positions from the next due one up to
// frame (inclusive).
void NotifyUpTo(SoundBuffer* b, uint32_t frame) {
  // The frames are sorted and nextNotify only moves forward, so each event fires once per pass.
  while (b->nextNotify < b->notifyCount && b->notifyFrames[b->nextNotify] <= frame)
    SignalSoundEvent(b->notifyEvents[b->nextNotify++]);
}

void NotifyStop(SoundBuffer* b) {
  for (int i = 0; i < b->stopCount; i++) SignalSoundEvent(b->stopEvents[i]);
}

void ForgetEnd(SoundBuffer* b) { b->endSet = b->endArmed = false; }

// The buffer has played to its end: stopped, back at its start.
void EndOfPlay(SoundBuffer* b) {
  // It runs on the mixing thread with the mixer's std::mutex held, which is not recursive. An end
  // hook that calls a function of this file that takes that lock would deadlock.
  b->playing = false;
  b->position = 0;
  ForgetEnd(b);
  NotifyStop(b);
  if (b->endHook) b->endHook(b->endContext);
}

// The first notification due from frame on.
void SeekNotify(SoundBuffer* b, uint32_t frame) {
  // The comparison is strict, so a notification at the frame itself stays due and fires with the
  // next mixed frame.
  b->nextNotify = 0;
  while (b->nextNotify < b->notifyCount && b->notifyFrames[b->nextNotify] < frame) b->nextNotify++;
}

// Mix n output frames of one playing buffer into acc (left, right pairs).
template <int Bits, int Channels>
void MixVoiceAs(SoundBuffer* b, int32_t* acc, int n) {
  const uint8_t* data = b->data;
  const uint32_t frames = b->frames;
  // The buffer's length in the same 32.32 form as position; reaching it means the cursor has
  // passed the last frame.
  const uint64_t end = static_cast<uint64_t>(frames) << kFractionBits;
  const int64_t gl = b->gainLeft, gr = b->gainRight;
  // Half of the gain's unit, added before the shift so that the product rounds to nearest.
  const int64_t half = int64_t{1} << (kGainBits - 1);
  // The next frame at which something happens: a notification or the end.
  auto nextNotify = [b] {
    uint32_t at = b->nextNotify < b->notifyCount ? b->notifyFrames[b->nextNotify] : UINT32_MAX;
    return b->endArmed && b->endFrame < at ? b->endFrame : at;
  };
  // Cached, so each output frame costs one comparison until something becomes due.
  uint32_t notifyAt = nextNotify();
  uint64_t position = b->position;
  for (int k = 0; k < n; k++) {
    uint32_t index = static_cast<uint32_t>(position >> kFractionBits);
    // All notifications up to the current frame fire before it is mixed. An armed end stops the
    // buffer before its end frame is heard, and the rest of the chunk gets nothing from this
    // voice.
    if (index >= notifyAt) {
      NotifyUpTo(b, index);
      if (b->endArmed && index >= b->endFrame) return EndOfPlay(b);
      notifyAt = nextNotify();
    }
    // The low 32 bits give how far the cursor lies between index and the next frame.
    int64_t frac = static_cast<int64_t>(position & 0xffffffffu);
    int l0, r0;
    FetchPcmFrame<Bits, Channels>(data, index, &l0, &r0);
    if (frac) {
      // The neighbour of a looping buffer's last frame is its first; a
      // buffer played once holds its last frame.
      uint32_t nextIndex = index + 1 < frames ? index + 1 : b->looping ? 0 : index;
      int l1, r1;
      FetchPcmFrame<Bits, Channels>(data, nextIndex, &l1, &r1);
      // For example, l0 = 100, l1 = 200 and frac = 0x80000000 (one half) give 100 + (100 × 2^31 >>
      // 32) = 150. The product fits in 64 bits, since a difference is below 2^17.
      l0 += static_cast<int>(((l1 - l0) * frac) >> kFractionBits);
      r0 += static_cast<int>(((r1 - r0) * frac) >> kFractionBits);
    }
    // For example, a sample of 1000 at gain 32846 gives (32846000 + 32768) >> 16 = 501.
    acc[2 * k] += static_cast<int32_t>((l0 * gl + half) >> kGainBits);
    acc[2 * k + 1] += static_cast<int32_t>((r0 * gr + half) >> kGainBits);
    position += b->step;
    // The notifications left in this pass fire first. A looping buffer keeps its overshoot through
    // the modulo, even when a step spans several lengths: with 100 frames, 99.75 + 0.5 becomes
    // 0.25. It then restarts its notifications from frame 0 and re-arms a set end.
    if (position >= end) {
      NotifyUpTo(b, frames);
      if (!b->looping) return EndOfPlay(b);
      position %= end;
      b->nextNotify = 0;
      b->endArmed = b->endSet;
      notifyAt = nextNotify();
    }
  }
  // Stored only when the chunk ends without the buffer ending; EndOfPlay has already set position
  // to 0.
  b->position = position;
}

typedef void (*VoiceMixer)(SoundBuffer* b, int32_t* acc, int n);

// By bytes per sample (1, 2) and channels (1, 2).
const VoiceMixer kVoiceMixers[2][2] = {
    {MixVoiceAs<8, 1>, MixVoiceAs<8, 2>},
    {MixVoiceAs<16, 1>, MixVoiceAs<16, 2>},
};

void MixVoice(SoundBuffer* b, int32_t* acc, int n) {
  kVoiceMixers[b->format.bitsPerSample / 8 - 1][b->format.channels - 1](b, acc, n);
}

// The pointers are cleared so that a later FreeNotifications or FreeBuffer frees nothing twice.
void FreeNotifications(SoundBuffer* b) {
  delete[] b->notifyFrames;
  delete[] b->notifyEvents;
  delete[] b->stopEvents;
  b->notifyFrames = nullptr;
  b->notifyEvents = nullptr;
  b->stopEvents = nullptr;
  b->notifyCount = b->nextNotify = b->stopCount = 0;
}

void Unlink(MixerState& m, SoundBuffer* b) {
  if (b->prev) b->prev->next = b->next;
  if (b->next) b->next->prev = b->prev;
  if (m.buffers == b) m.buffers = b->next;
}

// The buffer must be unlinked first under the lock, or the mix would still walk it.
void FreeBuffer(SoundBuffer* b) {
  FreeNotifications(b);
  delete[] b->data;
  delete b;
}

}  // namespace

// --- the device ---

bool OpenSoundOutput() { return g_platform && g_platform->openAudio(MixSound, SettleSoundWorkers); }

// The output is opened before the lock is taken, since MixSound, the routine handed to it, takes
// the same lock.
bool CreateSoundDevice() {
  if (!OpenSoundOutput()) return false;
  std::lock_guard<std::mutex> hold(Mx().lock);
  Mx().created = true;
  return true;
}

// Buffers keep their state; MixSound skips them until created is set again.
void ReleaseSoundDevice() {
  std::lock_guard<std::mutex> hold(Mx().lock);
  Mx().created = false;
}

bool SoundDeviceExists() {
  std::lock_guard<std::mutex> hold(Mx().lock);
  return Mx().created;
}

PcmFormat SoundDeviceFormat() { return Pcm16Format(kAudioChannels, kAudioRate); }

namespace {

// acc scaled by a line's gain; at full gain the samples pass unchanged.
void ApplyLineGain(int32_t* acc, int samples, int32_t gain) {
  // Called while acc holds only the wave-line voices, so this gain touches nothing else. At 32768,
  // a sample of 1000 becomes 500.
  if (gain == kLineGainFull) return;
  for (int i = 0; i < samples; i++)
    acc[i] = static_cast<int32_t>((static_cast<int64_t>(acc[i]) * gain) >> 16);
}

// acc += samples of a line scaled by its gain.
template <typename Sample>
void AddLine(int32_t* acc, const Sample* line, int samples, int64_t gain) {
  // gain is int64, so the product cannot overflow before the shift.
  for (int i = 0; i < samples; i++)
    acc[i] += gain == kLineGainFull ? line[i] : static_cast<int32_t>((line[i] * gain) >> 16);
}

void MixGenerator(MixerState& m, int32_t* acc, int n) {
  int16_t frames[kMixChunk * 2];
  // n never exceeds kMixChunk, so the generator's 2n samples fit in frames.
  m.generator(m.generatorContext, frames, n);
  AddLine(acc, frames, 2 * n, m.synthGain);
}

// The playing buffers, each into its line, and the lines into acc.
void MixBuffers(MixerState& m, int32_t* acc, int n) {
  // Cleared only when the first compact-disc buffer of the chunk plays, so chunks without one skip
  // the memset.
  int32_t disc[kMixChunk * 2];
  bool discHeard = false;
  for (SoundBuffer* b = m.buffers; b; b = b->next) {
    if (!b->playing) continue;
    if (b->line != kSoundLineCompactDisc) {
      MixVoice(b, acc, n);
      continue;
    }
    if (!discHeard) memset(disc, 0, sizeof(int32_t) * 2 * static_cast<size_t>(n));
    discHeard = true;
    MixVoice(b, disc, n);
  }
  ApplyLineGain(acc, 2 * n, m.waveGain);
  if (discHeard) AddLine(acc, disc, 2 * n, m.discGain);
}

}  // namespace

// The lock is held for the whole call, so a change made through this file's functions takes effect
// between calls, never inside one.
void MixSound(int16_t* out, int count) {
  MixerState& m = Mx();
  std::lock_guard<std::mutex> hold(m.lock);
  int32_t acc[kMixChunk * 2];
  while (count > 0) {
    int n = std::min(count, kMixChunk);
    memset(acc, 0, sizeof(int32_t) * 2 * static_cast<size_t>(n));
    if (m.created) MixBuffers(m, acc, n);
    // The synthesizer is a device of its own: it plays while the buffers'
    // device is released too (around a movie).
    if (m.generator) MixGenerator(m, acc, n);
    // The movie's sound queue is a device of its own too.
    MixWaveOut(acc, n);
    // Saturation: two voices at 30000 sum to 60000 and come out as 32767.
    for (int i = 0; i < 2 * n; i++)
      out[i] = static_cast<int16_t>(std::clamp(acc[i], int32_t{-32768}, int32_t{32767}));
    out += 2 * n;
    count -= n;
  }
}

void SetSoundLineGains(int32_t wave, int32_t synthesizer, int32_t compactDisc) {
  std::lock_guard<std::mutex> hold(Mx().lock);
  // Clamped to 0..65536, so a line can be lowered or cut but never boosted.
  Mx().waveGain = std::clamp(wave, int32_t{0}, int32_t{kLineGainFull});
  Mx().synthGain = std::clamp(synthesizer, int32_t{0}, int32_t{kLineGainFull});
  Mx().discGain = std::clamp(compactDisc, int32_t{0}, int32_t{kLineGainFull});
}

void SetSoundGenerator(SoundGenerator render, void* context) {
  std::lock_guard<std::mutex> hold(Mx().lock);
  // MixSound holds this lock for its whole call. Once the lock is taken here, no mix is using the
  // old generator, and later mixes see the new one.
  Mx().generator = render;
  Mx().generatorContext = context;
}

// --- buffers ---

bool SoundBufferFormatPlayable(const PcmFormat& f) {
  // For example, 22050 Hz 16-bit stereo needs blockAlign 4 and avgBytesPerSec 88200.
  if (f.formatTag != kWaveFormatPcm) return false;
  if (f.channels != 1 && f.channels != 2) return false;
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
  if (f.samplesPerSec < kMinBufferRate || f.samplesPerSec > kMaxBufferRate) return false;
  if (f.blockAlign != f.channels * f.bitsPerSample / 8) return false;
  return f.avgBytesPerSec == f.samplesPerSec * f.blockAlign;
}

BufferResult CreateSoundBuffer(const PcmFormat& format, uint32_t bytes, SoundBuffer** out) {
  *out = nullptr;
  MixerState& m = Mx();
  // SoundDeviceExists takes the mixer lock itself, so it is called before this function takes that
  // lock.
  if (!SoundDeviceExists()) return kBufferNoDevice;
  // bytes must be whole frames: 1001 bytes of 16-bit stereo is refused.
  if (!SoundBufferFormatPlayable(format) || bytes == 0 || bytes % format.blockAlign)
    return kBufferBadParam;
  // The value-initialising new starts every field at zero: stopped, cursor 0, level 0, pan 0, wave
  // line, no notifications.
  SoundBuffer* b = new (std::nothrow) SoundBuffer();
  uint8_t* data = new (std::nothrow) uint8_t[bytes];
  if (!b || !data) {
    delete b;
    delete[] data;
    return kBufferNoMemory;
  }
  memset(data, SilenceByte(format), bytes);
  b->format = format;
  b->data = data;
  b->size = bytes;
  b->frames = bytes / format.blockAlign;
  // For example, a 22050 Hz buffer gives (22050 << 32) / 44100 = 2^31, which is half a frame per
  // output frame.
  b->step = (static_cast<uint64_t>(format.samplesPerSec) << kFractionBits) / kAudioRate;
  UpdateGains(b);
  // The buffer is fully set up before the lock is taken, because the mix can see it only after it
  // is linked.
  std::lock_guard<std::mutex> hold(m.lock);
  b->next = m.buffers;
  if (m.buffers) m.buffers->prev = b;
  m.buffers = b;
  *out = b;
  return kBufferOk;
}

// Freed outside the lock: once unlinked, the mix cannot reach it. No stop notification is
// signalled.
void ReleaseSoundBuffer(SoundBuffer* b) {
  if (!b) return;
  MixerState& m = Mx();
  {
    std::lock_guard<std::mutex> hold(m.lock);
    Unlink(m, b);
  }
  FreeBuffer(b);
}

PcmFormat SoundBufferFormat(const SoundBuffer* b) { return b->format; }
uint32_t SoundBufferBytes(const SoundBuffer* b) { return b->size; }

BufferResult LockSoundBuffer(SoundBuffer* b, uint32_t offset, uint32_t bytes, void** part1,
                             uint32_t* bytes1, void** part2, uint32_t* bytes2, bool wholeBuffer) {
  std::lock_guard<std::mutex> hold(Mx().lock);
  *part1 = *part2 = nullptr;
  *bytes1 = *bytes2 = 0;
  if (b->lost) return kBufferLost;
  if (wholeBuffer) {
    offset = 0;
    bytes = b->size;
  }
  if (offset >= b->size || bytes == 0 || bytes > b->size) return kBufferBadParam;
  // For example, with a size of 1000, offset 800 and 300 bytes, part1 is 200 bytes from offset 800
  // and part2 is the first 100 bytes.
  uint32_t first = std::min(bytes, b->size - offset);
  *part1 = b->data + offset;
  *bytes1 = first;
  if (first < bytes) {
    *part2 = b->data;
    *bytes2 = bytes - first;
  }
  return kBufferOk;
}

BufferResult UnlockSoundBuffer(SoundBuffer* b, void* part1, uint32_t bytes1, void* part2,
                               uint32_t bytes2) {
  // Taking the lock orders the bytes written in the region before the mix
  // that reads them.
  std::lock_guard<std::mutex> hold(Mx().lock);
  auto inside = [b](void* p, uint32_t n) {
    uint8_t* q = static_cast<uint8_t*>(p);
    // A null part is accepted. The check subtracts rather than adding q + n, and tests n <= size
    // first, so no unsigned value wraps.
    return !p || (q >= b->data && n <= b->size && q - b->data <= b->size - n);
  };
  return inside(part1, bytes1) && inside(part2, bytes2) ? kBufferOk : kBufferBadParam;
}

BufferResult PlaySoundBuffer(SoundBuffer* b, bool looping) {
  std::lock_guard<std::mutex> hold(Mx().lock);
  if (b->lost) return kBufferLost;
  b->looping = looping;
  // The notifications are re-sought only when the buffer starts, so a call on a playing buffer
  // does not repeat those already signalled.
  if (!b->playing) {
    b->playing = true;
    // Notifications at the cursor itself are due at once.
    SeekNotify(b, static_cast<uint32_t>(b->position >> kFractionBits));
  }
  return kBufferOk;
}

BufferResult StopSoundBuffer(SoundBuffer* b) {
  std::lock_guard<std::mutex> hold(Mx().lock);
  // An end is forgotten even on a stopped buffer; the cursor is kept.
  ForgetEnd(b);
  if (b->playing) {
    b->playing = false;
    NotifyStop(b);
  }
  return kBufferOk;
}

uint32_t SoundBufferCursor(const SoundBuffer* b) {
  std::lock_guard<std::mutex> hold(Mx().lock);
  // The fraction is dropped: 10.5 frames with blockAlign 4 gives 40.
  return static_cast<uint32_t>(b->position >> kFractionBits) * b->format.blockAlign;
}

BufferResult SetSoundBufferCursor(SoundBuffer* b, uint32_t offset) {
  std::lock_guard<std::mutex> hold(Mx().lock);
  if (offset >= b->size) return kBufferBadParam;
  // Rounded down to a whole frame: offset 1001 with blockAlign 4 gives frame 250.
  uint32_t frame = offset / b->format.blockAlign;
  b->position = static_cast<uint64_t>(frame) << kFractionBits;
  SeekNotify(b, frame);
  ForgetEnd(b);
  return kBufferOk;
}

BufferResult SetSoundBufferEndAt(SoundBuffer* b, uint32_t offset) {
  std::lock_guard<std::mutex> hold(Mx().lock);
  // frames is at least 1 for any created buffer. With 250 frames of 4 bytes, offset 1004 gives
  // frame 251 % 250 = 1.
  b->endFrame = offset / b->format.blockAlign % b->frames;
  b->endSet = true;
  // With the cursor past the end, the end is armed only after the next wrap (in MixVoiceAs).
  b->endArmed = static_cast<uint32_t>(b->position >> kFractionBits) <= b->endFrame;
  return kBufferOk;
}

int SoundBufferStatus(const SoundBuffer* b) {
  std::lock_guard<std::mutex> hold(Mx().lock);
  int status = 0;
  if (b->playing) status |= kBufferPlaying | (b->looping ? kBufferLooping : 0);
  if (b->lost) status |= kBufferIsLost;
  return status;
}

BufferResult RestoreSoundBuffer(SoundBuffer* b) {
  std::lock_guard<std::mutex> hold(Mx().lock);
  // The bytes are left untouched; only the flag changes.
  b->lost = false;
  return kBufferOk;
}

void MarkSoundBufferLost(SoundBuffer* b) {
  std::lock_guard<std::mutex> hold(Mx().lock);
  b->lost = true;
  // No stop notification or end hook is signalled here.
  b->playing = false;
}

BufferResult SetSoundBufferVolume(SoundBuffer* b, int level) {
  if (level < kLevelSilent || level > kLevelFull) return kBufferBadParam;
  std::lock_guard<std::mutex> hold(Mx().lock);
  b->volume = level;
  UpdateGains(b);
  return kBufferOk;
}

int SoundBufferVolume(const SoundBuffer* b) {
  std::lock_guard<std::mutex> hold(Mx().lock);
  return b->volume;
}

BufferResult SetSoundBufferPan(SoundBuffer* b, int pan) {
  if (pan < kPanLeft || pan > kPanRight) return kBufferBadParam;
  std::lock_guard<std::mutex> hold(Mx().lock);
  b->pan = pan;
  UpdateGains(b);
  return kBufferOk;
}

BufferResult SetSoundBufferLine(SoundBuffer* b, int line) {
  if (line != kSoundLineWave && line != kSoundLineCompactDisc) return kBufferBadParam;
  std::lock_guard<std::mutex> hold(Mx().lock);
  b->line = line;
  return kBufferOk;
}

void SetSoundBufferEndHook(SoundBuffer* b, BufferEndHook hook, void* context) {
  std::lock_guard<std::mutex> hold(Mx().lock);
  b->endHook = hook;
  b->endContext = context;
}

BufferResult SetSoundBufferNotifications(SoundBuffer* b, const BufferNotify* list, int count) {
  // Checked before the lock is taken, since b->size does not change after creation.
  if (count < 0 || (count && !list)) return kBufferBadParam;
  int stops = 0;
  for (int i = 0; i < count; i++) {
    if (!list[i].event) return kBufferBadParam;
    if (list[i].offset == kNotifyAtStop)
      stops++;
    else if (list[i].offset >= b->size)
      return kBufferBadParam;
  }
  std::lock_guard<std::mutex> hold(Mx().lock);
  // Refused while playing, because the mix reads these arrays.
  if (b->playing) return kBufferBadParam;
  FreeNotifications(b);
  int at = count - stops;
  b->notifyFrames = new uint32_t[static_cast<size_t>(at) + 1];
  b->notifyEvents = new SoundEvent*[static_cast<size_t>(at) + 1];
  b->stopEvents = new SoundEvent*[static_cast<size_t>(stops) + 1];
  // Kept in order of position (a stable insertion keeps equal offsets in
  // the order given).
  for (int i = 0; i < count; i++) {
    if (list[i].offset == kNotifyAtStop) {
      b->stopEvents[b->stopCount++] = list[i].event;
      continue;
    }
    uint32_t frame = list[i].offset / b->format.blockAlign;
    int j = b->notifyCount++;
    // The strict > keeps the insertion stable. For example, offsets 400, 100, 100 at blockAlign 4
    // become frames 25, 25, 100, with the two 25s in the order given.
    while (j > 0 && b->notifyFrames[j - 1] > frame) {
      b->notifyFrames[j] = b->notifyFrames[j - 1];
      b->notifyEvents[j] = b->notifyEvents[j - 1];
      j--;
    }
    b->notifyFrames[j] = frame;
    b->notifyEvents[j] = list[i].event;
  }
  SeekNotify(b, static_cast<uint32_t>(b->position >> kFractionBits));
  return kBufferOk;
}

void ResetMixer() {
  MixerState& m = Mx();
  std::lock_guard<std::mutex> hold(m.lock);
  // Buffers are freed without stop notifications or end hooks.
  while (m.buffers) {
    SoundBuffer* b = m.buffers;
    Unlink(m, b);
    FreeBuffer(b);
  }
  m.created = false;
  ResetWaveOutState();
  m.waveGain = m.synthGain = m.discGain = kLineGainFull;
  m.generator = nullptr;
  m.generatorContext = nullptr;
}

// --- events ---

namespace {

// Lives on the stack of WaitAnySoundEvent. blocked is true while that wait is subtracted from
// busyWorkers.
struct Waiter {
  bool blocked;
};

// A lock separate from the mixer's. SignalSoundEvent is called from the mix with the mixer lock
// held, so the order is the mixer lock, then this one.
struct EventState {
  std::mutex lock;
  std::condition_variable changed;
  int busyWorkers;
};

EventState& Ev() {
  static EventState* s = new EventState();
  return *s;
}

}  // namespace

// signalled stays set until a wait takes it, so several signals before a wait count once.
struct SoundEvent {
  bool signalled;
  Waiter* waiter;  // the worker blocked on this event, if any
};

SoundEvent* CreateSoundEvent() { return new (std::nothrow) SoundEvent(); }

void CloseSoundEvent(SoundEvent* e) {
  if (!e) return;
  std::lock_guard<std::mutex> hold(Ev().lock);
  delete e;
}

// It may run on the mixing thread under the mixer lock.
void SignalSoundEvent(SoundEvent* e) {
  EventState& s = Ev();
  std::lock_guard<std::mutex> hold(s.lock);
  e->signalled = true;
  // The worker counts as busy from this moment, so that a settle cannot
  // slip in before it wakes.
  if (e->waiter && e->waiter->blocked) {
    e->waiter->blocked = false;
    s.busyWorkers++;
  }
  s.changed.notify_all();
}

// The deadline is fixed once, so wake-ups that take nothing do not extend the time-out. With a
// time-out of 0, nothing signalled gives one scan, a blocked mark and an immediate -1, with the
// count restored.
int WaitAnySoundEvent(SoundEvent* const* events, int count, int timeoutMs) {
  EventState& s = Ev();
  std::unique_lock<std::mutex> hold(s.lock);
  Waiter self = {false};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int result = -1;
  for (;;) {
    for (int i = 0; i < count; i++)
      if (events[i]->signalled) {
        events[i]->signalled = false;
        result = i;
        break;
      }
    if (result >= 0) break;
    // The first time nothing is signalled, this wait stops counting as busy and registers on every
    // event. notify_all then lets SettleSoundWorkers recheck the count.
    if (!self.blocked) {
      self.blocked = true;
      s.busyWorkers--;
      for (int i = 0; i < count; i++) events[i]->waiter = &self;
      s.changed.notify_all();
    }
    if (timeoutMs < 0) {
      s.changed.wait(hold);
    } else if (s.changed.wait_until(hold, deadline) == std::cv_status::timeout) {
      break;
    }
  }
  // self dies when this returns, so no event may keep pointing at it.
  for (int i = 0; i < count; i++)
    if (events[i]->waiter == &self) events[i]->waiter = nullptr;
  // The count is restored when no signal already did it: a time-out, or a signal on an event whose
  // waiter was another wait.
  if (self.blocked) s.busyWorkers++;
  return result;
}

// Called by the starting thread before the worker runs, so a settle cannot miss a worker that is
// just starting.
void BeginSoundWorker() {
  std::lock_guard<std::mutex> hold(Ev().lock);
  Ev().busyWorkers++;
}

void EndSoundWorker() {
  EventState& s = Ev();
  std::lock_guard<std::mutex> hold(s.lock);
  s.busyWorkers--;
  s.changed.notify_all();
}

void SettleSoundWorkers() {
  EventState& s = Ev();
  std::unique_lock<std::mutex> hold(s.lock);
  // The predicate form rechecks the count after every wake-up. On time-out it only traces and
  // returns.
  if (!s.changed.wait_for(hold, std::chrono::seconds(5), [&s] { return s.busyWorkers <= 0; }))
    DebugTrace("sound: workers still busy after 5 s; the mix goes on without them");
}
