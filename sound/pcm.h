// The PCM sample format shared by WAVE images, decoders and sound buffers,
// with the same fields and meaning as the 16-byte "fmt " record of a WAVE
// file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

enum : uint16_t { kWaveFormatPcm = 1, kWaveFormatMsAdpcm = 2 };

struct PcmFormat {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
};

// 16-bit PCM of the given channels and rate, with its derived fields.
inline PcmFormat Pcm16Format(int channels, uint32_t rate) {
  PcmFormat f;
  f.formatTag = kWaveFormatPcm;
  f.channels = static_cast<uint16_t>(channels);
  f.samplesPerSec = rate;
  f.blockAlign = static_cast<uint16_t>(channels * 2);
  f.avgBytesPerSec = rate * f.blockAlign;
  f.bitsPerSample = 16;
  return f;
}

// The byte of silence: 0x80 for 8-bit samples (unsigned), 0 for 16-bit.
inline uint8_t SilenceByte(const PcmFormat& f) { return f.bitsPerSample == 8 ? 0x80 : 0; }

// Frame index of PCM data of the given bits (8 or 16) and channels (1 or 2)
// as 16-bit left and right.
template <int Bits, int Channels>
inline void FetchPcmFrame(const uint8_t* data, uint32_t index, int* left, int* right) {
  const uint8_t* p = data + static_cast<size_t>(index) * (Bits / 8) * Channels;
  if constexpr (Bits == 16) {
    int16_t s[Channels];
    memcpy(s, p, sizeof s);
    *left = s[0];
    *right = s[Channels - 1];
  } else {
    *left = (p[0] - 128) * 256;
    *right = (p[Channels - 1] - 128) * 256;
  }
}
