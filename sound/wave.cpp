#include "sound/wave.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "data/bytes.h"
#include "platform/platform.h"
#include "sound/state.h"

namespace {

const char kConvertCaption[] = "ADPCM Convert";
const char kNotWave[] = "WaveData Unsupported format.";
const char kTagError[] = "音声データではありません(Wave Tag Error)";
const char kBadChannels[] = "チャンネル数が対応していません。";
const char kBadFormatTag[] = "FormatTagが対応していません";
const char kNoMemory[] = "展開用のメモリが取得できませんでした";

// Offsets in a RIFF WAVE image.
enum : size_t {
  kRiffSizeAt = 4,
  kWaveTagAt = 8,
  kFmtTagAt = 12,
  kFmtSizeAt = 16,
  kFormatAt = 20,
  kFormatBytes = 16,
  kAdpcmFormatBytes = 20,  // the PCM fields, the extra size and the frames per block
  kFramesPerBlockAt = 18,  // in the "fmt " chunk's body
};

// The ADPCM block header per channel: predictor index, delta, two samples.
const uint32_t kAdpcmHeaderPerChannel = 7;
const int kAdpcmPredictors = 7;
const int kAdpcmMinDelta = 16;
// Deltas of damaged data grow by up to three times a sample; past this bound
// the products would no longer fit. Real encoders never come near it.
const int64_t kAdpcmMaxDelta = INT32_MAX / 768;

const int kCoef1[kAdpcmPredictors] = {256, 512, 0, 192, 240, 460, 392};
const int kCoef2[kAdpcmPredictors] = {0, -256, 0, 64, 0, -208, -232};
const int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                             768, 614, 512, 409, 307, 230, 230, 230};

bool TagIs(const uint8_t* p, const char* tag) { return memcmp(p, tag, 4) == 0; }

int Refuse(const char* text) {
  PlatformMessageBox(kConvertCaption, text, BoxOk);
  return 0;
}

// A RIFF chunk: an id, a u32 size and its bytes, padded to an even length.
const int64_t kChunkHeaderBytes = 8;
const int64_t kFirstChunkAt = 12;

struct MemorySource {
  const uint8_t* data;
  size_t size;
};

bool ReadMemory(void* source, int64_t offset, void* out, size_t n) {
  const MemorySource* m = static_cast<const MemorySource*>(source);
  if (offset < 0 || static_cast<uint64_t>(offset) > m->size || m->size - offset < n) return false;
  memcpy(out, m->data + offset, n);
  return true;
}

uint8_t* NewImage(size_t bytes) {
  uint8_t* image = new (std::nothrow) uint8_t[bytes];
  if (image) memset(image, 0, bytes);
  return image;
}

int ConvertPcm(const PcmFormat& format, const uint8_t* data, uint32_t dataLength) {
  uint8_t* out = NewImage(static_cast<size_t>(dataLength) + kWaveHeaderBytes + 8);
  if (!out) return Refuse(kNoMemory);
  WriteWaveHeader(out, format, dataLength);
  memcpy(out + kWaveHeaderBytes, data, dataLength);
  g_sound.convertedWave = out;
  return 1;
}

int ConvertAdpcm(const PcmFormat& in, int framesPerBlock, const uint8_t* data,
                 uint32_t dataLength) {
  const int channels = in.channels;
  // A block never gives more frames than its nibbles hold, whatever the
  // header claims; that also bounds the memory asked for.
  framesPerBlock = std::min(framesPerBlock, MsAdpcmFramesInBlock(in.blockAlign, channels));
  const size_t frameBytes = 2u * static_cast<size_t>(channels);
  const size_t blockOut = frameBytes * static_cast<size_t>(framesPerBlock);
  size_t blocks = dataLength / in.blockAlign;
  // The converted length is a u32 in the image's header.
  blocks = std::min(blocks, (UINT32_MAX - 128u) / blockOut);
  uint8_t* out = NewImage(blockOut * blocks + 128 + kWaveHeaderBytes);
  if (!out) return Refuse(kNoMemory);
  int16_t* samples = reinterpret_cast<int16_t*>(out + kWaveHeaderBytes);
  size_t frames = 0;
  for (size_t b = 0; b < blocks; b++) {
    int n = DecodeMsAdpcmBlock(data + b * in.blockAlign, in.blockAlign, channels, framesPerBlock,
                               samples + frames * static_cast<size_t>(channels));
    // A predictor index beyond the table means the data is damaged from
    // here on: keep what came before.
    if (n < 0) break;
    frames += static_cast<size_t>(n);
  }
  PcmFormat pcm = Pcm16Format(channels, in.samplesPerSec);
  WriteWaveHeader(out, pcm, static_cast<uint32_t>(frames * frameBytes));
  g_sound.convertedWave = out;
  return 1;
}

}  // namespace

void WriteWaveHeader(uint8_t* image, const PcmFormat& f, uint32_t dataLength) {
  memcpy(image, "RIFF", 4);
  StoreLe32(image + kRiffSizeAt, dataLength + kWaveHeaderBytes - 8);
  memcpy(image + kWaveTagAt, "WAVE", 4);
  memcpy(image + kFmtTagAt, "fmt ", 4);
  StoreLe32(image + kFmtSizeAt, kFormatBytes);
  StoreLe16(image + 20, f.formatTag);
  StoreLe16(image + 22, f.channels);
  StoreLe32(image + 24, f.samplesPerSec);
  StoreLe32(image + 28, f.avgBytesPerSec);
  StoreLe16(image + 32, f.blockAlign);
  StoreLe16(image + 34, f.bitsPerSample);
  memcpy(image + 36, "data", 4);
  StoreLe32(image + 40, dataLength);
}

PcmFormat ReadPcmFormat(const uint8_t* body) {
  PcmFormat f;
  f.formatTag = LoadLe16(body);
  f.channels = LoadLe16(body + 2);
  f.samplesPerSec = LoadLe32(body + 4);
  f.avgBytesPerSec = LoadLe32(body + 8);
  f.blockAlign = LoadLe16(body + 12);
  f.bitsPerSample = LoadLe16(body + 14);
  return f;
}

PcmFormat WaveImageFormat(const uint8_t* image) { return ReadPcmFormat(image + kFormatAt); }

bool FindWaveChunks(WaveChunkRead read, void* source, int64_t end, WaveChunks* c) {
  *c = WaveChunks();
  int64_t pos = kFirstChunkAt;
  while (end - pos >= kChunkHeaderBytes) {
    uint8_t head[kChunkHeaderBytes];
    if (!read(source, pos, head, sizeof head)) return false;
    const uint32_t size = LoadLe32(head + 4);
    const int64_t body = pos + kChunkHeaderBytes;
    // The size comes from the file: keep it to the bytes that are there.
    const uint32_t present = static_cast<uint32_t>(std::min<int64_t>(size, end - body));
    if (!c->haveFormat && TagIs(head, "fmt ")) {
      c->haveFormat = true;
      c->formatAt = body;
      c->formatSize = present;
    } else if (c->haveFormat && TagIs(head, "data")) {
      c->haveData = true;
      c->dataAt = body;
      c->dataSize = present;
      return true;
    }
    pos = body + size + (size & 1);
  }
  return true;
}

uint32_t WaveImageDataLength(const uint8_t* image) { return LoadLe32(image + 40); }

void FreeWaveBuffer() {
  delete[] g_sound.convertedWave;
  g_sound.convertedWave = nullptr;
}

int MsAdpcmFramesInBlock(uint32_t blockBytes, int channels) {
  uint32_t header = kAdpcmHeaderPerChannel * static_cast<uint32_t>(channels);
  if (channels < 1 || blockBytes < header) return 0;
  return static_cast<int>(2 + (blockBytes - header) * 2 / static_cast<uint32_t>(channels));
}

int DecodeMsAdpcmBlock(const uint8_t* block, uint32_t blockBytes, int channels, int framesPerBlock,
                       int16_t* out) {
  const int kMaxChannels = 2;
  if (channels < 1 || channels > kMaxChannels) return -1;
  framesPerBlock = std::min(framesPerBlock, MsAdpcmFramesInBlock(blockBytes, channels));
  if (framesPerBlock < 2) return -1;
  int predictor[kMaxChannels];
  int64_t delta[kMaxChannels], sample1[kMaxChannels], sample2[kMaxChannels];
  const uint8_t* p = block;
  for (int c = 0; c < channels; c++) {
    predictor[c] = *p++;
    if (predictor[c] >= kAdpcmPredictors) return -1;
  }
  for (int c = 0; c < channels; c++, p += 2) delta[c] = static_cast<int16_t>(LoadLe16(p));
  for (int c = 0; c < channels; c++, p += 2) sample1[c] = static_cast<int16_t>(LoadLe16(p));
  for (int c = 0; c < channels; c++, p += 2) sample2[c] = static_cast<int16_t>(LoadLe16(p));
  // The older sample of each channel comes out first.
  for (int c = 0; c < channels; c++) *out++ = static_cast<int16_t>(sample2[c]);
  for (int c = 0; c < channels; c++) *out++ = static_cast<int16_t>(sample1[c]);
  // Nibbles in the order they are stored, the high one of a byte first,
  // one per channel in turn.
  int nibble = 0;
  for (int i = 2; i < framesPerBlock; i++) {
    for (int c = 0; c < channels; c++, nibble++) {
      int byte = p[nibble >> 1];
      int code = (nibble & 1) ? byte & 15 : byte >> 4;
      int signedCode = code >= 8 ? code - 16 : code;
      int64_t prediction =
          ((sample1[c] * kCoef1[predictor[c]] + sample2[c] * kCoef2[predictor[c]]) >> 8) +
          signedCode * delta[c];
      prediction = std::clamp<int64_t>(prediction, -32768, 32767);
      delta[c] =
          std::clamp<int64_t>((delta[c] * kAdaptation[code]) >> 8, kAdpcmMinDelta, kAdpcmMaxDelta);
      sample2[c] = sample1[c];
      sample1[c] = prediction;
      *out++ = static_cast<int16_t>(prediction);
    }
  }
  return framesPerBlock;
}

int DecodeWave(const uint8_t* image, size_t size) {
  if (g_platform) PumpOneMessage();
  FreeWaveBuffer();
  if (!image || size < kWaveHeaderBytes || !TagIs(image, "RIFF")) return Refuse(kNotWave);
  if (!TagIs(image + kWaveTagAt, "WAVE")) return Refuse(kTagError);
  // Other chunks ("LIST", "bext", "JUNK") may come before "fmt ".
  MemorySource source = {image, size};
  WaveChunks chunks;
  FindWaveChunks(ReadMemory, &source, static_cast<int64_t>(size), &chunks);
  if (!chunks.haveFormat || chunks.formatSize < kFormatBytes) return Refuse(kTagError);
  const uint8_t* fmt = image + chunks.formatAt;
  PcmFormat format = ReadPcmFormat(fmt);
  if (format.channels != 1 && format.channels != 2) return Refuse(kBadChannels);
  if (format.formatTag != kWaveFormatPcm && format.formatTag != kWaveFormatMsAdpcm)
    return Refuse(kBadFormatTag);
  int framesPerBlock = 0;
  if (format.formatTag == kWaveFormatMsAdpcm) {
    // The frames-per-block field must be there, a block must hold its
    // header, and a block of fewer than two frames holds nothing to decode.
    if (chunks.formatSize < kAdpcmFormatBytes) return Refuse(kTagError);
    framesPerBlock = LoadLe16(fmt + kFramesPerBlockAt);
    if (format.blockAlign < kAdpcmHeaderPerChannel * format.channels || framesPerBlock < 2)
      return Refuse(kTagError);
  }
  if (!chunks.haveData) return Refuse(kTagError);
  const uint8_t* data = image + chunks.dataAt;
  const uint32_t dataLength = chunks.dataSize;
  if (format.formatTag == kWaveFormatPcm) return ConvertPcm(format, data, dataLength);
  return ConvertAdpcm(format, framesPerBlock, data, dataLength);
}
