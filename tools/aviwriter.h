// An AVI writer for tests and benchmarks: RIFF "AVI " with the header list
// (main header, and per stream its header and format), a "movi" list of
// uncompressed 24-bit DIB frames and PCM chunks, and an "idx1" index. The
// header facts (rate, scale, start, length, sample size) are written as
// chosen, so a test can give a movie any header it needs. Frame n of every
// video stream is one flat colour, AviFrameColor(n); sample i of every sound
// stream carries AviSoundValue(i, channel).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AviColor {
  uint8_t blue, green, red;
};

struct AviStreamSpec {
  bool video = true;
  // Video: a frame lasts scale / rate seconds. Sound streams take the
  // block align and the bytes a second of their PCM.
  uint32_t scale = 1, rate = 15;
  uint32_t start = 0;
  uint32_t length = 15;         // samples, as the header gives them
  int64_t dataSamples = -1;     // samples written to "movi"; -1: length
  int64_t sampleSize = -1;      // the header's sample size; -1: the natural one
  int width = 32, height = 24;  // video
  int channels = 2, samplesPerSec = 44100, bits = 16;  // sound (PCM)
  uint32_t samplesPerChunk = 4410;                     // sound samples in one chunk
};

struct AviSpec {
  std::vector<AviStreamSpec> streams;
};

AviColor AviFrameColor(int64_t n);
// Sample value of PCM sample i on a channel: 16-bit signed, or for 8-bit
// PCM its high byte as an unsigned byte.
int16_t AviSoundValue(int64_t i, int channel);

std::vector<uint8_t> WriteAvi(const AviSpec& spec);
bool WriteAviFile(const std::string& path, const AviSpec& spec);

// One video stream of frames at rate frames a second, and (soundMs > 0) a
// 44,100 Hz 16-bit stereo sound stream of that many milliseconds.
AviSpec SimpleAvi(int frames, uint32_t rate, int width, int height, int64_t soundMs);
