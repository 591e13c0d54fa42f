// A RIFF WAVE file read piecewise from disk: its format and its "data"
// chunk, read from the start of the samples on.
#pragma once

#include <cstdint>

#include "platform/file.h"
#include "sound/pcm.h"

struct WaveFile {
  FileHandle file;
  PcmFormat format;
  uint32_t riffSize;   // bytes of the "RIFF" chunk that lie in the file
  int64_t dataStart;   // file offset of the first sample
  uint32_t dataSize;   // bytes of the "data" chunk that lie in the file
  uint32_t remaining;  // bytes of it not read yet
};

// Open path: "RIFF" ... "WAVE" with a "fmt " chunk of at least 16 bytes and
// a "data" chunk, positioned at the first sample. Nothing otherwise.
WaveFile* OpenWaveFile(const char* path);
// Read up to bytes bytes of samples; the bytes read (0 at the end).
uint32_t ReadWaveData(WaveFile* wave, void* out, uint32_t bytes);
// Position at offset bytes into the samples (the end when beyond); false
// when the file cannot be positioned.
bool SeekWaveData(WaveFile* wave, uint32_t offset);
void CloseWaveFile(WaveFile* wave);
