// The records of an AVI file's header list, described once for the movie
// reader (platform/video) and the project's AVI writer (tools/). Each Sync
// takes any stream with the SerialStream methods U16, U32, I16 and I32
// (data/serial.h, or the reader's own field reader below it), so the reading
// and the writing of a record cannot drift apart.
#pragma once

#include <cstdint>

// Four-character codes as they lie in the file (the first character in the
// low byte).
constexpr uint32_t AviFourCc(const char (&s)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

enum : uint32_t {
  kAviMainHeaderBytes = 56,
  kAviStreamHeaderBytes = 56,
  kAviBitmapHeaderBytes = 40,
  kAviWaveFormatBytes = 18,  // with its cbSize word
  kAviHasIndex = 0x10,       // main header flag
  kAviKeyFrame = 0x10,       // index entry flag
};

// "avih": the movie as a whole.
struct AviMainHeader {
  uint32_t microSecPerFrame, maxBytesPerSec, paddingGranularity, flags;
  uint32_t totalFrames, initialFrames, streams, suggestedBufferSize;
  uint32_t width, height;
  uint32_t reserved[4];
};

// "strh": one stream's kind and timing; a sample lasts scale / rate seconds.
struct AviStreamHeader {
  uint32_t fccType, fccHandler, flags;
  uint16_t priority, language;
  uint32_t initialFrames, scale, rate, start, length, suggestedBufferSize, quality, sampleSize;
  int16_t frameLeft, frameTop, frameRight, frameBottom;
};

// "strf" of a video stream: a bitmap information header.
struct AviBitmapHeader {
  uint32_t size;
  int32_t width, height;
  uint16_t planes, bitCount;
  uint32_t compression, sizeImage;
  int32_t xPelsPerMeter, yPelsPerMeter;
  uint32_t clrUsed, clrImportant;
};

// "strf" of an audio stream: a wave format with its extra-bytes count.
struct AviWaveFormat {
  uint16_t formatTag, channels;
  uint32_t samplesPerSec, avgBytesPerSec;
  uint16_t blockAlign, bitsPerSample, extraBytes;
};

template <class Stream>
void SyncAviMainHeader(Stream& s, AviMainHeader& h) {
  s.U32(h.microSecPerFrame);
  s.U32(h.maxBytesPerSec);
  s.U32(h.paddingGranularity);
  s.U32(h.flags);
  s.U32(h.totalFrames);
  s.U32(h.initialFrames);
  s.U32(h.streams);
  s.U32(h.suggestedBufferSize);
  s.U32(h.width);
  s.U32(h.height);
  for (uint32_t& r : h.reserved) s.U32(r);
}

template <class Stream>
void SyncAviStreamHeader(Stream& s, AviStreamHeader& h) {
  s.U32(h.fccType);
  s.U32(h.fccHandler);
  s.U32(h.flags);
  s.U16(h.priority);
  s.U16(h.language);
  s.U32(h.initialFrames);
  s.U32(h.scale);
  s.U32(h.rate);
  s.U32(h.start);
  s.U32(h.length);
  s.U32(h.suggestedBufferSize);
  s.U32(h.quality);
  s.U32(h.sampleSize);
  s.I16(h.frameLeft);
  s.I16(h.frameTop);
  s.I16(h.frameRight);
  s.I16(h.frameBottom);
}

template <class Stream>
void SyncAviBitmapHeader(Stream& s, AviBitmapHeader& h) {
  s.U32(h.size);
  s.I32(h.width);
  s.I32(h.height);
  s.U16(h.planes);
  s.U16(h.bitCount);
  s.U32(h.compression);
  s.U32(h.sizeImage);
  s.I32(h.xPelsPerMeter);
  s.I32(h.yPelsPerMeter);
  s.U32(h.clrUsed);
  s.U32(h.clrImportant);
}

template <class Stream>
void SyncAviWaveFormat(Stream& s, AviWaveFormat& f) {
  s.U16(f.formatTag);
  s.U16(f.channels);
  s.U32(f.samplesPerSec);
  s.U32(f.avgBytesPerSec);
  s.U16(f.blockAlign);
  s.U16(f.bitsPerSample);
  s.U16(f.extraBytes);
}
