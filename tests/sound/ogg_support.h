// Ogg Vorbis fixtures and the independent decoder the reader is held to:
// libvorbisfile's float output, converted as the engine converts.
#pragma once

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/soundwriters.h"

// A tone with a little noise-like wobble, so every band has work to do.
inline std::vector<uint8_t> OggFixture(int channels, int rate, int frames) {
  std::vector<float> s = ToneSamples(channels, rate, frames, 330, 0.5);
  std::vector<float> t = ToneSamples(channels, rate, frames, 2750, 0.3);
  for (size_t i = 0; i < s.size(); i++) s[i] += t[i] * static_cast<float>((i * 7919) % 13) / 13;
  return EncodeOggVorbis(s, channels, rate);
}

struct MemoryFile {
  const std::vector<uint8_t>* data;
  size_t pos;
};

inline size_t MemRead(void* out, size_t size, size_t count, void* source) {
  MemoryFile* f = static_cast<MemoryFile*>(source);
  size_t n = std::min(size * count, f->data->size() - f->pos);
  memcpy(out, f->data->data() + f->pos, n);
  f->pos += n;
  return size ? n / size : 0;
}

inline int MemSeek(void* source, ogg_int64_t offset, int whence) {
  MemoryFile* f = static_cast<MemoryFile*>(source);
  int64_t base = whence == SEEK_SET   ? 0
                 : whence == SEEK_CUR ? static_cast<int64_t>(f->pos)
                                      : static_cast<int64_t>(f->data->size());
  int64_t at = base + offset;
  if (at < 0 || at > static_cast<int64_t>(f->data->size())) return -1;
  f->pos = static_cast<size_t>(at);
  return 0;
}

inline long MemTell(void* source) {
  return static_cast<long>(static_cast<MemoryFile*>(source)->pos);
}

// Truncate toward zero after x 32767, clamp: written out here apart from the
// engine's routine.
inline int16_t ReferenceConvert(float f) {
  double v = static_cast<double>(f * 32767.0f);
  if (v > 32767) v = 32767;
  if (v < -32768) v = -32768;
  return static_cast<int16_t>(std::trunc(v));
}

// The whole sound as libvorbisfile decodes it, as 16-bit samples.
inline std::vector<int16_t> VorbisfilePcm(const std::vector<uint8_t>& image) {
  std::vector<int16_t> out;
  MemoryFile file = {&image, 0};
  ov_callbacks callbacks = {MemRead, MemSeek, nullptr, MemTell};
  OggVorbis_File vf;
  if (ov_open_callbacks(&file, &vf, nullptr, 0, callbacks) != 0) return out;
  int channels = ov_info(&vf, -1)->channels;
  for (;;) {
    float** pcm;
    int section;
    long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n <= 0) break;
    for (long i = 0; i < n; i++)
      for (int c = 0; c < channels; c++) out.push_back(ReferenceConvert(pcm[c][i]));
  }
  ov_clear(&vf);
  return out;
}

inline std::vector<int16_t> PcmSamples(const uint8_t* bytes, int64_t n) {
  std::vector<int16_t> out(static_cast<size_t>(n / 2));
  memcpy(out.data(), bytes, out.size() * 2);
  return out;
}
