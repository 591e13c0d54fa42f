// Writers of sound files for tests, benchmarks and the demo game: RIFF WAVE
// images (PCM, or any format given as bytes) and Ogg Vorbis images encoded
// in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sound/pcm.h"

struct WaveChunkSource {
  std::string id;  // four characters
  std::vector<uint8_t> bytes;
};

struct WaveSource {
  PcmFormat format = Pcm16Format(1, 22050);
  std::vector<uint8_t> formatExtra;     // written after the 16 format bytes, in the "fmt " chunk
  std::vector<WaveChunkSource> before;  // chunks between "fmt " and "data"
  std::vector<uint8_t> data;
  std::vector<WaveChunkSource> after;  // chunks after "data"
  bool padOddChunks = true;            // a pad byte after each odd-sized chunk, as RIFF wants
};

std::vector<uint8_t> WriteWave(const WaveSource& source);
// A plain PCM WAVE of samples (8-bit: unsigned bytes, 16-bit: little-endian).
std::vector<uint8_t> WritePcmWave(int channels, uint32_t rate, int bits,
                                  const std::vector<uint8_t>& data);
std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples);

// A Microsoft ADPCM WAVE of 16-bit samples (interleaved), in blocks of
// blockAlign bytes: a plain greedy encoder (predictor 1, the nearest code
// per sample), good enough for fixtures and benchmarks.
std::vector<uint8_t> EncodeMsAdpcmWave(const std::vector<int16_t>& samples, int channels,
                                       uint32_t rate, uint16_t blockAlign);

// An Ogg Vorbis image of the interleaved samples (-1..1) at quality -0.1..1,
// encoded with libvorbisenc; the same input gives the same bytes. serial
// names the logical stream.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& interleaved, int channels, int rate,
                                     float quality = 0.3f, int serial = 1);

// Test signals: a tone of hz at amplitude (0..1) for frames frames, the
// same on each channel but for a phase step per channel.
std::vector<float> ToneSamples(int channels, int rate, int frames, double hz, double amplitude);
std::vector<int16_t> ToneSamples16(int channels, int rate, int frames, double hz, double amplitude);
