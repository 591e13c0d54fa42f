/*
 * Builds a whole AVI file in memory from an AviSpec. Each stream is expanded into chunks, either
 * flat-colour 24-bit frames or runs of PCM samples, and each chunk is stamped with the time it
 * plays in microseconds. A stable sort by that time interleaves the streams. The largest chunk
 * becomes the suggested buffer size in every header. The header list, the "movi" list and the
 * "idx1" index are built in separate buffers, so their sizes are known before the RIFF and LIST
 * size words are written in front of them.
 */
#include "tools/aviwriter.h"

#include <algorithm>
#include <cstdio>

#include "data/bytes.h"
#include "data/serial.h"
#include "platform/file.h"
#include "platform/video/avi_records.h"

namespace {

// One "movi" chunk waiting to be interleaved; stream is the stream's position in the spec.
struct Chunk {
  uint32_t id;
  std::vector<uint8_t> body;
  int64_t timeUs;  // where it belongs in the interleaving
  int stream;
};

// Keeps only the last two decimal digits of stream, so stream 1 with "wb" gives "01wb" and stream
// 105 gives "05..".
uint32_t StreamChunkId(int stream, const char* kind) {
  char s[5] = {static_cast<char>('0' + stream / 10 % 10), static_cast<char>('0' + stream % 10),
               kind[0], kind[1], 0};
  return AviFourCc(s);
}

// A 24-bit DIB frame of one colour: rows bottom-up, each padded to 4 bytes.
std::vector<uint8_t> FlatFrame(int w, int h, AviColor c) {
  // Rounds w * 3 up to a multiple of 4: w = 5 gives 15 + 3 = 18, then 18 & ~3 = 16.
  size_t pitch = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
  // Zero-filled, so the padding bytes at the end of each row stay 0.
  std::vector<uint8_t> f(pitch * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t* p = &f[static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 3];
      p[0] = c.blue;
      p[1] = c.green;
      p[2] = c.red;
    }
  return f;
}

int BlockAlign(const AviStreamSpec& s) { return s.channels * s.bits / 8; }

// Writes the channels of each sample side by side; for 8 bits, -30000 >> 8 = -118, plus 128 gives
// 10.
std::vector<uint8_t> SoundBytes(const AviStreamSpec& s, int64_t first, int64_t count) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  for (int64_t i = first; i < first + count; i++)
    for (int c = 0; c < s.channels; c++) {
      int16_t v = AviSoundValue(i, c);
      if (s.bits == 8)
        w.U8(static_cast<uint8_t>((v >> 8) + 128));
      else
        w.I16(v);
    }
  return out;
}

void ChunksOf(const AviStreamSpec& s, int index, std::vector<Chunk>* chunks) {
  // dataSamples lets "movi" hold a different count than the header's length claims.
  int64_t samples = s.dataSamples >= 0 ? s.dataSamples : s.length;
  // A rate of 0 is divided as 1, so the time stays finite.
  uint64_t den = s.rate ? s.rate : 1;
  if (s.video) {
    uint32_t id = StreamChunkId(index, "db");
    // Frame n is timed at (start + n) * scale / rate seconds: with start 0, scale 1 and rate 15,
    // frame 3 lands at 200000 us.
    for (int64_t n = 0; n < samples; n++)
      chunks->push_back({id, FlatFrame(s.width, s.height, AviFrameColor(n)),
                         static_cast<int64_t>((s.start + n) * uint64_t{s.scale} * 1000000 / den),
                         index});
    return;
  }
  uint32_t id = StreamChunkId(index, "wb");
  // A samplesPerChunk of 0 is taken as 1; the last chunk holds only what is left (min(per, samples
  // - n)).
  int64_t per = std::max<uint32_t>(1, s.samplesPerChunk);
  // Sound times ignore start: at 44100 samples a second, the chunk that begins at sample 4410 is
  // timed at 100000 us.
  for (int64_t n = 0; n < samples; n += per)
    chunks->push_back({id, SoundBytes(s, n, std::min(per, samples - n)),
                       static_cast<int64_t>(n * 1000000 / std::max(1, s.samplesPerSec)), index});
}

// The "strl" list is built in its own buffer so that its size word can be written before it.
void WriteStreamList(ByteWriter& w, const AviStreamSpec& s, uint32_t maxChunk) {
  std::vector<uint8_t> list;
  ByteWriter l(&list);
  SerialStream out(l);
  AviStreamHeader h = {};
  h.fccType = AviFourCc(s.video ? "vids" : "auds");
  h.fccHandler = s.video ? AviFourCc("DIB ") : 0;
  // For sound, scale is the block align and rate the bytes per second (44100 * 4 = 176400 for
  // 16-bit stereo), so scale / rate is one sample's time.
  h.scale = s.video ? s.scale : static_cast<uint32_t>(BlockAlign(s));
  h.rate = s.video ? s.rate : static_cast<uint32_t>(s.samplesPerSec * BlockAlign(s));
  h.start = s.start;
  h.length = s.length;
  h.suggestedBufferSize = maxChunk;
  h.quality = 0xffffffffu;
  // A sampleSize of -1 picks 0 for video and the block align for sound.
  h.sampleSize = s.sampleSize >= 0 ? static_cast<uint32_t>(s.sampleSize)
                 : s.video         ? 0
                                   : static_cast<uint32_t>(BlockAlign(s));
  h.frameRight = static_cast<int16_t>(s.video ? s.width : 0);
  h.frameBottom = static_cast<int16_t>(s.video ? s.height : 0);
  l.U32(AviFourCc("strh"));
  l.U32(kAviStreamHeaderBytes);
  SyncAviStreamHeader(out, h);
  l.U32(AviFourCc("strf"));
  if (s.video) {
    AviBitmapHeader b = {};
    b.size = kAviBitmapHeaderBytes;
    b.width = s.width;
    b.height = s.height;
    b.planes = 1;
    b.bitCount = 24;
    // Taken from a real frame, so it counts the row padding: 32 x 24 gives 96 * 24 = 2304.
    b.sizeImage = static_cast<uint32_t>(FlatFrame(s.width, s.height, {}).size());
    l.U32(kAviBitmapHeaderBytes);
    SyncAviBitmapHeader(out, b);
  } else {
    AviWaveFormat f = {};
    f.formatTag = 1;
    f.channels = static_cast<uint16_t>(s.channels);
    f.samplesPerSec = static_cast<uint32_t>(s.samplesPerSec);
    f.blockAlign = static_cast<uint16_t>(BlockAlign(s));
    f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
    f.bitsPerSample = static_cast<uint16_t>(s.bits);
    l.U32(kAviWaveFormatBytes);
    SyncAviWaveFormat(out, f);
  }
  w.U32(AviFourCc("LIST"));
  // The 4 counts the "strl" type word in front of the list.
  w.U32(static_cast<uint32_t>(4 + list.size()));
  w.U32(AviFourCc("strl"));
  w.Bytes(list.data(), list.size());
}

}  // namespace

AviColor AviFrameColor(int64_t n) {
  uint32_t k = static_cast<uint32_t>(n);
  return {static_cast<uint8_t>(40 + k * 37 % 200), static_cast<uint8_t>(20 + k * 91 % 220),
          static_cast<uint8_t>(10 + k * 53 % 240)};
}

int16_t AviSoundValue(int64_t i, int channel) {
  // A ramp on each channel, different on the two, never silent for long.
  return static_cast<int16_t>((i * 257 + channel * 7919) % 60000 - 30000);
}

std::vector<uint8_t> WriteAvi(const AviSpec& spec) {
  std::vector<Chunk> chunks;
  for (size_t i = 0; i < spec.streams.size(); i++)
    ChunksOf(spec.streams[i], static_cast<int>(i), &chunks);
  // Being stable, the sort keeps streams in spec order at equal times, so at time 0 stream 0's
  // chunk comes first.
  std::stable_sort(chunks.begin(), chunks.end(),
                   [](const Chunk& a, const Chunk& b) { return a.timeUs < b.timeUs; });
  uint32_t maxChunk = 0;
  for (const Chunk& c : chunks) maxChunk = std::max<uint32_t>(maxChunk, c.body.size());

  std::vector<uint8_t> header;
  ByteWriter h(&header);
  SerialStream hs(h);
  AviMainHeader m = {};
  // The first video stream alone supplies the main header's timing, frame count and size; with no
  // video these stay 0.
  const AviStreamSpec* firstVideo = nullptr;
  for (const AviStreamSpec& s : spec.streams)
    if (s.video && !firstVideo) firstVideo = &s;
  if (firstVideo && firstVideo->rate)
    m.microSecPerFrame =
        static_cast<uint32_t>(uint64_t{firstVideo->scale} * 1000000 / firstVideo->rate);
  m.flags = kAviHasIndex;
  m.totalFrames = firstVideo ? firstVideo->length : 0;
  m.streams = static_cast<uint32_t>(spec.streams.size());
  m.suggestedBufferSize = maxChunk;
  m.width = firstVideo ? static_cast<uint32_t>(firstVideo->width) : 0;
  m.height = firstVideo ? static_cast<uint32_t>(firstVideo->height) : 0;
  h.U32(AviFourCc("avih"));
  h.U32(kAviMainHeaderBytes);
  SyncAviMainHeader(hs, m);
  for (const AviStreamSpec& s : spec.streams) WriteStreamList(h, s, maxChunk);

  std::vector<uint8_t> movi, index;
  ByteWriter mv(&movi), ix(&index);
  for (const Chunk& c : chunks) {
    // Offsets count from the "movi" type word.
    ix.U32(c.id);
    ix.U32(kAviKeyFrame);
    // Read before this chunk is appended, so movi.size() is where the chunk starts; the first
    // chunk gets 4.
    ix.U32(static_cast<uint32_t>(4 + movi.size()));
    ix.U32(static_cast<uint32_t>(c.body.size()));
    mv.U32(c.id);
    mv.U32(static_cast<uint32_t>(c.body.size()));
    mv.Bytes(c.body.data(), c.body.size());
    // An odd body is followed by one pad byte that its size word leaves out but the next offset
    // includes.
    if (c.body.size() & 1) mv.U8(0);
  }

  std::vector<uint8_t> out;
  ByteWriter w(&out);
  w.U32(AviFourCc("RIFF"));
  // 4 for "AVI ", 12 for the hdrl LIST word, size and type, 12 likewise for movi, and 8 for the
  // idx1 id and size.
  w.U32(static_cast<uint32_t>(4 + 12 + header.size() + 12 + movi.size() + 8 + index.size()));
  w.U32(AviFourCc("AVI "));
  w.U32(AviFourCc("LIST"));
  w.U32(static_cast<uint32_t>(4 + header.size()));
  w.U32(AviFourCc("hdrl"));
  w.Bytes(header.data(), header.size());
  w.U32(AviFourCc("LIST"));
  w.U32(static_cast<uint32_t>(4 + movi.size()));
  w.U32(AviFourCc("movi"));
  w.Bytes(movi.data(), movi.size());
  w.U32(AviFourCc("idx1"));
  w.U32(static_cast<uint32_t>(index.size()));
  w.Bytes(index.data(), index.size());
  return out;
}

bool WriteAviFile(const std::string& path, const AviSpec& spec) {
  std::vector<uint8_t> bytes = WriteAvi(spec);
  return WriteWholeFile(path.c_str(), bytes.data(), bytes.size());
}

// Other fields keep the AviStreamSpec defaults; 500 ms of sound gives a length of 500 * 44100 /
// 1000 = 22050 samples.
AviSpec SimpleAvi(int frames, uint32_t rate, int width, int height, int64_t soundMs) {
  AviSpec spec;
  AviStreamSpec v;
  v.rate = rate;
  v.length = static_cast<uint32_t>(frames);
  v.width = width;
  v.height = height;
  spec.streams.push_back(v);
  if (soundMs > 0) {
    AviStreamSpec a;
    a.video = false;
    a.length = static_cast<uint32_t>(soundMs * 44100 / 1000);
    spec.streams.push_back(a);
  }
  return spec;
}
