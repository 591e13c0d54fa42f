// The sound queue: PCM buffers played one after another through the sound
// output, beside the sound buffers of the mixer and on while they are
// stopped or their device is released (a movie plays its sound here while
// the sound objects are down).
//
// Buffers are copied when written. Each one played to its end posts one
// WaveOutDone event to the main window, carrying the tag it was written with
// and the queue's generation; opening, resetting and closing start a new
// generation, so a handler can tell the events of buffers that were dropped
// from those of the buffers it queued since. The position counts the frames
// played since the queue was opened or last reset.
//
// Threads: the calls below are made on the main thread; the mix (the
// mixer's pull routine) takes the played frames and posts the events from
// the output's thread (SDL) or the main thread (headless).
#pragma once

#include <cstdint>

#include "sound/pcm.h"

enum WaveOutResult : int {
  kWaveOutOk = 0,
  kWaveOutBadFormat,  // not 8/16-bit PCM of one or two channels at 100..200,000 Hz
  kWaveOutNoDevice,   // the machine has no sound output
  kWaveOutNotOpen,
  kWaveOutOpenAlready,
  kWaveOutBadParam,  // no bytes, or not whole frames
  kWaveOutNoMemory,
};

WaveOutResult OpenWaveOut(const PcmFormat& format);
// Queue a copy of bytes bytes (whole frames); tag comes back with its event.
WaveOutResult WriteWaveOut(const void* data, uint32_t bytes, int tag);
// Hold the queue where it is, and go on from there.
WaveOutResult PauseWaveOut();
WaveOutResult RestartWaveOut();
// Drop every queued buffer (no events for them), back to position 0, not
// paused.
WaveOutResult ResetWaveOut();
// Drop what is queued and close.
void CloseWaveOut();

bool WaveOutIsOpen();
uint64_t WaveOutPosition();
int WaveOutGeneration();
// Buffers queued and not yet played to their end.
int WaveOutQueued();

// The mixer's part: add frames output frames of the queue (44,100 Hz
// stereo) into acc, left and right.
void MixWaveOut(int32_t* acc, int frames);
// Close and forget everything (the mixer's reset).
void ResetWaveOutState();
