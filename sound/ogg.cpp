#include "sound/ogg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "sound/mixer.h"
#include "sound/wave.h"

namespace {

const int64_t kFeedBytes = 2048;
// Ogg pages are at most this long; a page that starts in a window of the
// search for the last page ends within this many bytes of the window.
const int64_t kMaxPageBytes = 65307;
const int64_t kFileAreaSeconds = 4;
const int kHeaderPackets = 3;

// Feed the next piece of the image to the sync state; the bytes fed.
int64_t Feed(OggMemReader* r) {
  int64_t n = std::min(kFeedBytes, r->imageSize - r->readCursor);
  if (n <= 0) return 0;
  char* buffer = ogg_sync_buffer(&r->sync, static_cast<long>(n));
  if (!buffer) return 0;
  memcpy(buffer, r->image + r->readCursor, static_cast<size_t>(n));
  ogg_sync_wrote(&r->sync, static_cast<long>(n));
  r->readCursor += n;
  return n;
}

// The granule position of the image's last page that has one, searching
// back from the end in steps of kFeedBytes; -1 when there is none.
int64_t FindTotalSamples(const uint8_t* image, int64_t size) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  int64_t total = -1;
  int64_t windowEnd = size;
  for (int64_t start = std::max<int64_t>(0, size - kFeedBytes);; start -= kFeedBytes) {
    start = std::max<int64_t>(0, start);
    ogg_sync_reset(&sync);
    int64_t end = std::min(size, windowEnd + kMaxPageBytes);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(end - start));
    if (!buffer) break;
    memcpy(buffer, image + start, static_cast<size_t>(end - start));
    ogg_sync_wrote(&sync, static_cast<long>(end - start));
    ogg_page page;
    int64_t at = start;
    for (;;) {
      long n = ogg_sync_pageseek(&sync, &page);
      if (n == 0) break;
      if (n < 0) {
        at -= n;
        continue;
      }
      // A page of -1 finishes no packet: it tells no length.
      if (at < windowEnd && ogg_page_granulepos(&page) >= 0) total = ogg_page_granulepos(&page);
      at += n;
    }
    if (total >= 0 || start == 0) break;
    windowEnd = start;
  }
  ogg_sync_clear(&sync);
  return total;
}

// The next page of the reader's stream, feeding as needed; false when the
// image has no more.
bool NextPage(OggMemReader* r) {
  for (;;) {
    int got = ogg_sync_pageout(&r->sync, &r->page);
    if (got > 0) {
      if (!r->streamReady || ogg_page_serialno(&r->page) == r->stream.serialno) return true;
      continue;  // a page of another logical stream
    }
    if (got == 0 && Feed(r) == 0) return false;
  }
}

bool ReadHeaders(OggMemReader* r) {
  if (!NextPage(r)) return false;
  ogg_stream_init(&r->stream, ogg_page_serialno(&r->page));
  r->streamReady = true;
  vorbis_info_init(&r->info);
  vorbis_comment_init(&r->comment);
  ogg_stream_pagein(&r->stream, &r->page);
  for (int got = 0; got < kHeaderPackets;) {
    int p = ogg_stream_packetout(&r->stream, &r->packet);
    if (p < 0) return false;
    if (p == 0) {
      if (!NextPage(r)) return false;
      ogg_stream_pagein(&r->stream, &r->page);
      continue;
    }
    if (vorbis_synthesis_headerin(&r->info, &r->comment, &r->packet) != 0) return false;
    got++;
  }
  return true;
}

// Convert a block of synthesised samples, interleaved by channel (the
// reader takes one or two).
void ConvertSamples(float** pcm, int channels, int count, int16_t* out) {
  const float* left = pcm[0];
  if (channels == 1) {
    for (int i = 0; i < count; i++) out[i] = OggSampleToPcm(left[i]);
    return;
  }
  const float* right = pcm[1];
  for (int i = 0; i < count; i++) {
    out[2 * i] = OggSampleToPcm(left[i]);
    out[2 * i + 1] = OggSampleToPcm(right[i]);
  }
}

// Append bytes to the PCM area, as far as it has room.
void Append(OggMemReader* r, const uint8_t* bytes, int64_t n) {
  int64_t room = std::max<int64_t>(0, r->pcmCapacity - r->fill);
  int64_t kept = std::min(n, room);
  memcpy(r->pcm + r->fill, bytes, static_cast<size_t>(kept));
  r->fill += kept;
}

// Decode one chunk and append it; false when nothing more came.
bool DecodeAndAppend(OggMemReader* r) {
  int64_t n = DecodeOggPcm(r, r->decodeBuffer);
  if (n <= 0) return false;
  Append(r, r->decodeBuffer, n);
  r->decodedBytes += n;
  return true;
}

// Decode and drop PCM until position (bytes) is next.
bool SkipTo(OggMemReader* r, int64_t position) {
  while (r->decodedBytes < position) {
    int64_t n = DecodeOggPcm(r, r->decodeBuffer);
    if (n <= 0) return false;
    int64_t skip = std::min(n, position - r->decodedBytes);
    r->decodedBytes += skip;
    if (skip < n) {
      Append(r, r->decodeBuffer + skip, n - skip);
      r->decodedBytes += n - skip;
    }
  }
  return true;
}

struct PageMark {
  int64_t offset;  // where the page starts in the image
  int64_t granule;
};

// The last page of the stream, before the first whose granule position
// passes sample, that finishes a packet; offset -1 when none does.
PageMark FindPageBefore(OggMemReader* r, int64_t sample) {
  PageMark before = {-1, -1};
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(r->imageSize));
  if (buffer) {
    memcpy(buffer, r->image, static_cast<size_t>(r->imageSize));
    ogg_sync_wrote(&sync, static_cast<long>(r->imageSize));
    ogg_page page;
    int64_t at = 0;
    for (;;) {
      long n = ogg_sync_pageseek(&sync, &page);
      if (n == 0) break;
      if (n < 0) {
        at -= n;
        continue;
      }
      int64_t granule = ogg_page_granulepos(&page);
      if (ogg_page_serialno(&page) == r->stream.serialno && granule >= 0) {
        if (granule > sample) break;
        // Header pages (granule 0) are no place to start decoding from.
        if (granule > 0) before = {at, granule};
      }
      at += n;
    }
  }
  ogg_sync_clear(&sync);
  return before;
}

// Restart decoding at the page at mark, and drain it, so that the next
// decoded sample is the one after its granule position.
bool RestartAtPage(OggMemReader* r, PageMark mark) {
  ogg_sync_reset(&r->sync);
  ogg_stream_reset(&r->stream);
  vorbis_synthesis_restart(&r->dsp);
  r->readCursor = std::max<int64_t>(0, mark.offset);
  r->ended = false;
  if (!NextPage(r)) return false;
  ogg_stream_pagein(&r->stream, &r->page);
  for (;;) {
    int p = ogg_stream_packetout(&r->stream, &r->packet);
    if (p == 0) break;
    if (p < 0) continue;
    if (vorbis_synthesis(&r->block, &r->packet) == 0) vorbis_synthesis_blockin(&r->dsp, &r->block);
    float** pcm;
    int n = vorbis_synthesis_pcmout(&r->dsp, &pcm);
    if (n > 0) vorbis_synthesis_read(&r->dsp, n);
  }
  r->decodedBytes = mark.granule * r->channels * 2;
  return true;
}

}  // namespace

int16_t OggSampleToPcm(float sample) {
  // Written as selects so that the loop over a block vectorises; a NaN
  // fails the first comparison and counts as the low end.
  float v = sample * 32767.0f;
  v = v >= -32768.0f ? v : -32768.0f;
  v = v <= 32767.0f ? v : 32767.0f;
  return static_cast<int16_t>(v);
}

OggMemReader* OpenOggMemory(uint8_t* image, size_t size, bool fromFile) {
  OggMemReader* r = new (std::nothrow) OggMemReader();
  if (!r) {
    delete[] image;
    return nullptr;
  }
  r->image = image;
  r->imageSize = image ? static_cast<int64_t>(size) : 0;
  r->fromFile = fromFile;
  ogg_sync_init(&r->sync);
  int64_t total = FindTotalSamples(r->image, r->imageSize);
  if (total < 0 || !ReadHeaders(r) || r->info.channels < 1 || r->info.channels > 2 ||
      r->info.rate < kMinBufferRate || r->info.rate > kMaxBufferRate) {
    CloseOggMemory(r);
    return nullptr;
  }
  r->channels = r->info.channels;
  const int64_t frameBytes = r->channels * 2;
  // A packet of one byte gives at most half a long block: no image holds
  // more, whatever its last page says.
  total = std::min(total, r->imageSize * vorbis_info_blocksize(&r->info, 1) / 2);
  total = std::min(total, static_cast<int64_t>(UINT32_MAX - kWaveHeaderBytes) / frameBytes);
  r->dataLength = total * frameBytes;
  r->chunk = r->info.rate * frameBytes;
  r->pcmCapacity = fromFile ? kFileAreaSeconds * r->chunk : r->dataLength;
  r->waveRecord = new (std::nothrow) uint8_t[kWaveHeaderBytes + r->pcmCapacity + frameBytes]();
  r->decodeBuffer = new (std::nothrow) uint8_t[r->chunk];
  if (!r->waveRecord || !r->decodeBuffer || vorbis_synthesis_init(&r->dsp, &r->info) != 0) {
    CloseOggMemory(r);
    return nullptr;
  }
  r->dspReady = true;
  vorbis_block_init(&r->dsp, &r->block);
  WriteWaveHeader(r->waveRecord, Pcm16Format(r->channels, static_cast<uint32_t>(r->info.rate)),
                  static_cast<uint32_t>(r->dataLength));
  r->pcm = r->waveRecord + kWaveHeaderBytes;
  return r;
}

void CloseOggMemory(OggMemReader* r) {
  if (!r) return;
  if (r->dspReady) {
    vorbis_block_clear(&r->block);
    vorbis_dsp_clear(&r->dsp);
  }
  if (r->streamReady) {
    vorbis_comment_clear(&r->comment);
    vorbis_info_clear(&r->info);
    ogg_stream_clear(&r->stream);
  }
  ogg_sync_clear(&r->sync);
  delete[] r->waveRecord;
  delete[] r->decodeBuffer;
  delete[] r->image;
  delete r;
}

void RewindOgg(OggMemReader* r) {
  ogg_sync_reset(&r->sync);
  ogg_stream_reset(&r->stream);
  vorbis_synthesis_restart(&r->dsp);
  r->readCursor = 0;
  r->decodedBytes = 0;
  r->ended = false;
  Feed(r);
}

int64_t DecodeOggPcm(OggMemReader* r, uint8_t* out) {
  const int frameBytes = r->channels * 2;
  int64_t written = 0;
  while (written + frameBytes <= r->chunk) {
    float** pcm;
    int ready = vorbis_synthesis_pcmout(&r->dsp, &pcm);
    if (ready > 0) {
      // Never more than the decode buffer holds; the rest waits in the
      // library for the next call.
      int take = static_cast<int>(std::min<int64_t>(ready, (r->chunk - written) / frameBytes));
      ConvertSamples(pcm, r->channels, take, reinterpret_cast<int16_t*>(out + written));
      vorbis_synthesis_read(&r->dsp, take);
      written += static_cast<int64_t>(take) * frameBytes;
      continue;
    }
    int p = ogg_stream_packetout(&r->stream, &r->packet);
    if (p > 0) {
      if (vorbis_synthesis(&r->block, &r->packet) == 0)
        vorbis_synthesis_blockin(&r->dsp, &r->block);
      continue;
    }
    if (p < 0) continue;  // a gap in the data: go on with the next packet
    if (r->ended) break;
    if (!NextPage(r)) {
      r->ended = true;
      continue;
    }
    ogg_stream_pagein(&r->stream, &r->page);
    if (ogg_page_eos(&r->page)) r->ended = true;
  }
  return written;
}

int64_t BufferOggPcm(OggMemReader* r, bool consume, int64_t position) {
  if (consume) {
    int64_t used = std::clamp<int64_t>(r->taken, 0, r->fill);
    memmove(r->pcm, r->pcm + used, static_cast<size_t>(r->fill - used));
    r->fill -= used;
    r->taken = 0;
    while (r->fill <= r->chunk && r->fill < r->pcmCapacity && DecodeAndAppend(r)) {
    }
    return r->fill;
  }
  if (r->fill >= r->pcmCapacity) return -1;
  while (r->fill <= position + r->chunk && r->fill < r->pcmCapacity) {
    if (!DecodeAndAppend(r)) return r->fill ? -1 : 0;
  }
  return r->fill;
}

int64_t TakeOggPcm(OggMemReader* r, uint8_t* out, int64_t n) {
  int64_t given = std::clamp<int64_t>(r->fill - r->taken, 0, n);
  memcpy(out, r->pcm + r->taken, static_cast<size_t>(given));
  r->taken += given;
  return given;
}

int SeekOgg(OggMemReader* r, int64_t bytePosition, bool fromFile) {
  const int64_t frameBytes = r->channels * 2;
  int64_t target = std::max<int64_t>(0, bytePosition) / frameBytes * frameBytes;
  if (!fromFile) {
    // The area keeps everything decoded so far: a position inside it needs
    // no decoding again.
    if (target < r->fill) return 1;
    RewindOgg(r);
    r->fill = 0;
    BufferOggPcm(r, false, target);
    return 1;
  }
  r->fill = 0;
  r->taken = 0;
  PageMark mark = FindPageBefore(r, target / frameBytes);
  if (mark.offset < 0) {
    RewindOgg(r);
  } else if (!RestartAtPage(r, mark)) {
    return 0;
  }
  if (!SkipTo(r, target)) return 0;
  BufferOggPcm(r, true, 0);
  return 1;
}
