/*
 * Plays queued PCM buffers through the mixer. OpenWaveOut checks the format and picks a frame
 * reader and a fixed-point step from the source rate to the output rate; WriteWaveOut appends
 * copies; MixWaveOut, called with the output frames wanted, walks the head buffer at that step
 * with linear interpolation and retires each buffer it passes. All state sits in one WaveOutState
 * guarded by its mutex, and the events for retired buffers are posted after the lock is released,
 * carrying the generation read when the mix began.
 */
#include "sound/waveout.h"

#include <deque>
#include <mutex>
#include <new>
#include <vector>

#include "platform/platform.h"
#include "sound/mixer.h"

namespace {

// Positions and steps are 32.32 fixed point: with the 44,100 Hz output, a 22,050 Hz source gives
// step = (22050 << 32) / 44100 = 0x80000000, half a source frame per output frame.
const int kFractionBits = 32;

typedef void (*FrameFetch)(const uint8_t* data, uint32_t index, int* left, int* right);
// By bytes per sample (1, 2) and channels (1, 2).
const FrameFetch kFetchers[2][2] = {
    {FetchPcmFrame<8, 1>, FetchPcmFrame<8, 2>},
    {FetchPcmFrame<16, 1>, FetchPcmFrame<16, 2>},
};

struct QueuedBuffer {
  std::vector<uint8_t> data;
  // frames is bytes / blockAlign; tag comes back in this buffer's event.
  uint32_t frames;
  int tag;
};

struct WaveOutState {
  std::mutex lock;
  bool open = false, paused = false;
  PcmFormat format = {};
  FrameFetch fetch = nullptr;
  uint64_t step = 0;          // source frames per output frame, 32 fraction bits
  uint64_t position = 0;      // in the first queued buffer, 32 fraction bits
  uint64_t playedFrames = 0;  // of the buffers played to their end since open or reset
  int generation = 0;
  std::deque<QueuedBuffer> queue;
};

WaveOutState& Wq() {
  // Created on first use and never freed.
  static WaveOutState* s = new WaveOutState();
  return *s;
}

bool PcmSupported(const PcmFormat& f) {
  if (f.formatTag != kWaveFormatPcm || (f.channels != 1 && f.channels != 2)) return false;
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
  if (f.samplesPerSec < kMinBufferRate || f.samplesPerSec > kMaxBufferRate) return false;
  // The fields must agree: 16-bit stereo at 22,050 Hz needs blockAlign 4 and avgBytesPerSec
  // 88,200.
  return f.blockAlign == f.channels * f.bitsPerSample / 8 &&
         f.avgBytesPerSec == f.samplesPerSec * f.blockAlign;
}

// Drop the queue and start a new generation; the lock is held.
void DropQueue(WaveOutState& q) {
  q.queue.clear();
  q.position = 0;
  // Clearing position and playedFrames restarts WaveOutPosition at 0.
  q.playedFrames = 0;
  q.generation++;
}

void PostDone(int tag, int generation) {
  EngineEvent e = {};
  e.kind = EventKind::WaveOutDone;
  e.x = tag;
  e.y = generation;
  // Without a platform the event is dropped.
  if (g_platform) g_platform->postEvent(e);
}

}  // namespace

WaveOutResult OpenWaveOut(const PcmFormat& format) {
  if (!PcmSupported(format)) return kWaveOutBadFormat;
  WaveOutState& q = Wq();
  {
    std::lock_guard<std::mutex> hold(q.lock);
    // The lock is not held while the device opens; the queue is set up only after that succeeds.
    if (q.open) return kWaveOutOpenAlready;
  }
  if (!OpenSoundOutput()) return kWaveOutNoDevice;
  std::lock_guard<std::mutex> hold(q.lock);
  DropQueue(q);
  q.open = true;
  q.paused = false;
  q.format = format;
  q.fetch = kFetchers[format.bitsPerSample / 8 - 1][format.channels - 1];
  q.step = (static_cast<uint64_t>(format.samplesPerSec) << kFractionBits) / kAudioRate;
  return kWaveOutOk;
}

WaveOutResult WriteWaveOut(const void* data, uint32_t bytes, int tag) {
  WaveOutState& q = Wq();
  std::unique_lock<std::mutex> hold(q.lock);
  if (!q.open) return kWaveOutNotOpen;
  if (!data || bytes == 0 || bytes % q.format.blockAlign) return kWaveOutBadParam;
  uint16_t align = q.format.blockAlign;
  hold.unlock();
  // The copy is made outside the lock, so the mix never waits for it.
  QueuedBuffer b;
  try {
    b.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
  } catch (const std::bad_alloc&) {
    return kWaveOutNoMemory;
  }
  b.frames = bytes / align;
  b.tag = tag;
  hold.lock();
  // Checked again after relocking: a close, or a reopen with another frame size, during the copy
  // refuses the buffer.
  if (!q.open || q.format.blockAlign != align) return kWaveOutNotOpen;
  q.queue.push_back(std::move(b));
  return kWaveOutOk;
}

WaveOutResult PauseWaveOut() {
  WaveOutState& q = Wq();
  std::lock_guard<std::mutex> hold(q.lock);
  if (!q.open) return kWaveOutNotOpen;
  q.paused = true;
  return kWaveOutOk;
}

WaveOutResult RestartWaveOut() {
  WaveOutState& q = Wq();
  std::lock_guard<std::mutex> hold(q.lock);
  if (!q.open) return kWaveOutNotOpen;
  q.paused = false;
  return kWaveOutOk;
}

WaveOutResult ResetWaveOut() {
  WaveOutState& q = Wq();
  std::lock_guard<std::mutex> hold(q.lock);
  if (!q.open) return kWaveOutNotOpen;
  DropQueue(q);
  q.paused = false;
  return kWaveOutOk;
}

void CloseWaveOut() {
  WaveOutState& q = Wq();
  std::lock_guard<std::mutex> hold(q.lock);
  if (!q.open) return;
  DropQueue(q);
  q.open = false;
}

bool WaveOutIsOpen() {
  std::lock_guard<std::mutex> hold(Wq().lock);
  return Wq().open;
}

uint64_t WaveOutPosition() {
  WaveOutState& q = Wq();
  std::lock_guard<std::mutex> hold(q.lock);
  // Frames of retired buffers plus the whole frames passed in the head buffer.
  return q.open ? q.playedFrames + (q.position >> kFractionBits) : 0;
}

int WaveOutGeneration() {
  std::lock_guard<std::mutex> hold(Wq().lock);
  return Wq().generation;
}

int WaveOutQueued() {
  std::lock_guard<std::mutex> hold(Wq().lock);
  return static_cast<int>(Wq().queue.size());
}

void MixWaveOut(int32_t* acc, int frames) {
  WaveOutState& q = Wq();
  std::vector<int> done;
  int generation;
  {
    std::lock_guard<std::mutex> hold(q.lock);
    generation = q.generation;
    // Nothing is mixed while closed or paused, and the position stays where it is.
    if (!q.open || q.paused) return;
    // Output frames after the queue empties are left in acc as they are.
    for (int k = 0; k < frames && !q.queue.empty(); k++) {
      const QueuedBuffer& head = q.queue.front();
      uint32_t index = static_cast<uint32_t>(q.position >> kFractionBits);
      int64_t frac = static_cast<int64_t>(q.position & 0xffffffffu);
      int l0, r0;
      q.fetch(head.data.data(), index, &l0, &r0);
      if (frac) {
        // The neighbour of a buffer's last frame is the next buffer's first;
        // the last frame queued holds.
        int l1 = l0, r1 = r0;
        if (index + 1 < head.frames)
          q.fetch(head.data.data(), index + 1, &l1, &r1);
        else if (q.queue.size() > 1)
          q.fetch(q.queue[1].data.data(), 0, &l1, &r1);
        // Linear interpolation: l0 = 100, l1 = 200 and frac = 0x40000000 (a quarter) give 100 +
        // ((100 × 0x40000000) >> 32) = 125.
        l0 += static_cast<int>(((l1 - l0) * frac) >> kFractionBits);
        r0 += static_cast<int>(((r1 - r0) * frac) >> kFractionBits);
      }
      acc[2 * k] += l0;
      acc[2 * k + 1] += r0;
      q.position += q.step;
      // A step longer than a buffer can retire several in one output frame; the excess position
      // carries into the next buffer.
      while (!q.queue.empty() && (q.position >> kFractionBits) >= q.queue.front().frames) {
        uint32_t played = q.queue.front().frames;
        q.position -= static_cast<uint64_t>(played) << kFractionBits;
        q.playedFrames += played;
        done.push_back(q.queue.front().tag);
        q.queue.pop_front();
      }
      // A queue that runs dry starts the next buffer from its first frame.
      if (q.queue.empty()) q.position = 0;
    }
  }
  // One event per retired buffer, in play order, sent once the lock is released.
  for (int tag : done) PostDone(tag, generation);
}

void ResetWaveOutState() {
  WaveOutState& q = Wq();
  std::lock_guard<std::mutex> hold(q.lock);
  DropQueue(q);
  q.open = q.paused = false;
  // The generation restarts at 0, undoing DropQueue's increment.
  q.generation = 0;
}
