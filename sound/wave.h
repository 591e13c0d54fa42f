// WAVE images: the canonical PCM image that static buffers and memory
// streams read, and the conversion of RIFF WAVE images (PCM or Microsoft
// ADPCM) into it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/pcm.h"

// The canonical image: "RIFF", size, "WAVE", "fmt ", 16, the PCM format,
// "data", data length, then the samples.
enum : uint32_t { kWaveHeaderBytes = 44 };
void WriteWaveHeader(uint8_t* image, const PcmFormat& format, uint32_t dataLength);
PcmFormat WaveImageFormat(const uint8_t* image);
// The 16 bytes of a "fmt " chunk's body.
PcmFormat ReadPcmFormat(const uint8_t* body);
uint32_t WaveImageDataLength(const uint8_t* image);
inline const uint8_t* WaveImageData(const uint8_t* image) { return image + kWaveHeaderBytes; }

// Where the chunks of a RIFF WAVE lie: the first "fmt " and the first "data"
// after it, found among the chunks from byte 12 up to end, both whether read
// whole or piecewise. Offsets are of the chunks' bodies; sizes are kept to
// the bytes before end.
struct WaveChunks {
  bool haveFormat = false, haveData = false;
  int64_t formatAt = 0, dataAt = 0;
  uint32_t formatSize = 0, dataSize = 0;
};
// Read n bytes at offset of the source; false when they cannot be read.
typedef bool (*WaveChunkRead)(void* source, int64_t offset, void* out, size_t n);
// False when a chunk header cannot be read; what was found stays in chunks.
bool FindWaveChunks(WaveChunkRead read, void* source, int64_t end, WaveChunks* chunks);

// Convert a RIFF WAVE image of size bytes. Returns 1 and leaves the canonical
// image in g_sound.convertedWave (freeing the one held before), or 0 after a
// message box. PCM keeps its own sample format; ADPCM becomes 16-bit.
int DecodeWave(const uint8_t* image, size_t size);
// Free g_sound.convertedWave.
void FreeWaveBuffer();

// Decode one Microsoft ADPCM block of blockBytes into frames of 16-bit
// samples (interleaved by channel), at most framesPerBlock, and never more
// than the block holds. Returns the frames written, or -1 when the block's
// predictor index is not one of the seven.
int DecodeMsAdpcmBlock(const uint8_t* block, uint32_t blockBytes, int channels, int framesPerBlock,
                       int16_t* out);
// The frames a block of blockBytes can hold for channels (2 from its header,
// two nibbles a byte after it).
int MsAdpcmFramesInBlock(uint32_t blockBytes, int channels);
