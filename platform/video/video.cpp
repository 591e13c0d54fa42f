// The movie reader over FFmpeg. Our own walk of the header list gives the
// streams and the facts of their headers (platform/video/avi_header.*); the
// demuxer of libavformat, forced to AVI, reads the chunks through the file
// layer; libavcodec decodes, libswscale converts and scales the pictures and
// libswresample turns the sound into 16-bit PCM.
#include "platform/video/video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/platform.h"
#include "platform/video/avi_header.h"

struct VideoFile {
  std::string path;  // empty for a movie in memory
  const uint8_t* data;
  size_t size;
  std::vector<VideoStreamInfo> streams;
  std::vector<int> demuxIndex;  // the demuxer's number of each stream, -1 when it has none
};

namespace {

const int kIoBufferBytes = 64 * 1024;
const int kMaxPictureSide = 16384;
const int kMaxSoundRate = 384000;

// Where a demuxer reads from: a file of its own, or the movie's bytes.
struct IoSource {
  FileHandle file = -1;
  const uint8_t* data = nullptr;
  int64_t size = 0;
  int64_t pos = 0;
};

int ReadPacket(void* opaque, uint8_t* buffer, int bytes) {
  IoSource* s = static_cast<IoSource*>(opaque);
  if (bytes <= 0) return 0;
  if (s->data) {
    int64_t left = s->size - s->pos;
    if (left <= 0) return AVERROR_EOF;
    int n = static_cast<int>(std::min<int64_t>(bytes, left));
    memcpy(buffer, s->data + s->pos, static_cast<size_t>(n));
    s->pos += n;
    return n;
  }
  long n = FileRead(s->file, buffer, static_cast<size_t>(bytes));
  if (n < 0) return AVERROR(EIO);
  if (n == 0) return AVERROR_EOF;
  s->pos += n;
  return static_cast<int>(n);
}

int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
  IoSource* s = static_cast<IoSource*>(opaque);
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return s->size;
  int64_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->size : 0;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return -1;
  int64_t to = base + offset;
  if (!s->data && FileSeek(s->file, to, SeekSet) < 0) return -1;
  s->pos = to;
  return to;
}

bool ReadAt(void* source, int64_t offset, void* buffer, size_t bytes) {
  IoSource* s = static_cast<IoSource*>(source);
  if (offset < 0 || offset > s->size || static_cast<uint64_t>(s->size - offset) < bytes)
    return false;
  if (s->data) {
    memcpy(buffer, s->data + offset, bytes);
    return true;
  }
  return FileSeek(s->file, offset, SeekSet) == offset &&
         FileRead(s->file, buffer, bytes) == static_cast<long>(bytes);
}

void QuietLibraries() {
  static bool done = false;
  if (done) return;
  done = true;
  av_log_set_level(getenv("VANTOR_TRACE") ? AV_LOG_WARNING : AV_LOG_QUIET);
}

bool OpenSource(const VideoFile* f, IoSource* s) {
  *s = IoSource();
  if (!f->path.empty()) {
    s->file = FileOpen(f->path.c_str(), OpenRead);
    if (s->file < 0) return false;
    s->size = FileSize(s->file);
    return s->size >= 0;
  }
  s->data = f->data;
  s->size = static_cast<int64_t>(f->size);
  return true;
}

// One demuxer over the movie, reading one stream (the others discarded).
struct Demuxer {
  IoSource source;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
};

void CloseDemuxer(Demuxer* d) {
  if (d->format) avformat_close_input(&d->format);
  if (d->io) {
    av_freep(&d->io->buffer);
    avio_context_free(&d->io);
  }
  if (d->source.file >= 0) FileClose(d->source.file);
  d->source.file = -1;
}

bool OpenDemuxer(const VideoFile* f, int keep, Demuxer* d) {
  QuietLibraries();
  if (!OpenSource(f, &d->source)) return false;
  uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  if (buffer)
    d->io =
        avio_alloc_context(buffer, kIoBufferBytes, 0, &d->source, ReadPacket, nullptr, SeekPacket);
  if (!d->io) {
    av_free(buffer);
    CloseDemuxer(d);
    return false;
  }
  d->format = avformat_alloc_context();
  if (!d->format) {
    CloseDemuxer(d);
    return false;
  }
  d->format->pb = d->io;
  d->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Only AVI is read: no probing may take the bytes for anything else.
  if (avformat_open_input(&d->format, nullptr, av_find_input_format("avi"), nullptr) < 0) {
    d->format = nullptr;  // freed by the failed open
    CloseDemuxer(d);
    return false;
  }
  for (unsigned i = 0; i < d->format->nb_streams; i++)
    d->format->streams[i]->discard =
        static_cast<int>(i) == keep ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  return true;
}

AVCodecContext* OpenDecoder(const AVStream* st) {
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return nullptr;
  c->thread_count = 1;
  if (avcodec_parameters_to_context(c, st->codecpar) < 0 || avcodec_open2(c, codec, nullptr) < 0)
    avcodec_free_context(&c);
  return c;
}

// One stream's reading: its own demuxer, the stream, its decoder and a
// packet. Each reader embeds one.
struct StreamDecoding {
  Demuxer demux;
  AVStream* st = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
};

void CloseStreamDecoding(StreamDecoding* d) {
  av_packet_free(&d->packet);
  avcodec_free_context(&d->codec);
  CloseDemuxer(&d->demux);
}

// False when the stream cannot be demuxed or decoded; the caller closes d
// either way.
bool OpenStreamDecoding(const VideoFile* f, int stream, StreamDecoding* d) {
  int index = f->demuxIndex[static_cast<size_t>(stream)];
  if (!OpenDemuxer(f, index, &d->demux) || index >= static_cast<int>(d->demux.format->nb_streams))
    return false;
  d->st = d->demux.format->streams[index];
  d->codec = OpenDecoder(d->st);
  d->packet = av_packet_alloc();
  return d->codec && d->packet;
}

// a x b / c, rounded down, for c > 0; saturates at the int64 range.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  __int128 v = static_cast<__int128>(a) * b;
  __int128 q = v / c;
  if (v % c != 0 && ((v < 0) != (c < 0))) q -= 1;
  if (q > INT64_MAX) return INT64_MAX;
  if (q < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(q);
}

// Fill a stream's facts from its header, and from the demuxer what the
// decoders need.
VideoStreamInfo InfoFromHeader(const AviHeaderStream& h) {
  VideoStreamInfo info = {};
  const AviStreamHeader& s = h.header;
  info.kind = s.fccType == AviFourCc("vids")   ? VideoStreamKind::Video
              : s.fccType == AviFourCc("auds") ? VideoStreamKind::Audio
                                               : VideoStreamKind::Other;
  info.scale = s.scale;
  info.rate = s.rate;
  info.start = s.start;
  info.length = s.length;
  info.sampleSize = s.sampleSize;
  if (h.hasBitmap) {
    info.width = h.bitmap.width;
    // A negative height is a picture stored top-down.
    info.height = h.bitmap.height == INT32_MIN ? 0 : std::abs(h.bitmap.height);
  }
  return info;
}

bool SizeUsable(int w, int h) {
  return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide;
}

void MatchDemuxerStreams(VideoFile* f) {
  f->demuxIndex.assign(f->streams.size(), -1);
  Demuxer d;
  if (!OpenDemuxer(f, -1, &d)) return;
  // The demuxer makes one stream per header, in order; match them by kind
  // in that order, so a header it reads differently costs only that one.
  unsigned next[3] = {0, 0, 0};
  for (size_t i = 0; i < f->streams.size(); i++) {
    VideoStreamInfo& info = f->streams[i];
    AVMediaType want = info.kind == VideoStreamKind::Video   ? AVMEDIA_TYPE_VIDEO
                       : info.kind == VideoStreamKind::Audio ? AVMEDIA_TYPE_AUDIO
                                                             : AVMEDIA_TYPE_UNKNOWN;
    if (want == AVMEDIA_TYPE_UNKNOWN) continue;
    unsigned& at = next[static_cast<int>(info.kind)];
    while (at < d.format->nb_streams && d.format->streams[at]->codecpar->codec_type != want) at++;
    if (at >= d.format->nb_streams) continue;
    const AVStream* st = d.format->streams[at];
    f->demuxIndex[i] = static_cast<int>(at++);
    const AVCodecParameters* p = st->codecpar;
    bool timed = info.rate > 0 && info.scale > 0 && st->time_base.num > 0 && st->time_base.den > 0;
    bool coded = avcodec_find_decoder(p->codec_id) != nullptr;
    if (info.kind == VideoStreamKind::Video) {
      if (!SizeUsable(info.width, info.height)) {
        info.width = p->width;
        info.height = p->height;
      }
      info.decodable = timed && coded && SizeUsable(info.width, info.height);
    } else {
      int channels = p->ch_layout.nb_channels;
      info.channels = std::min(channels, 2);
      info.samplesPerSec = p->sample_rate;
      info.decodable = timed && coded && channels > 0 && channels <= 64 && p->sample_rate > 0 &&
                       p->sample_rate <= kMaxSoundRate;
    }
  }
  CloseDemuxer(&d);
}

VideoFile* OpenWith(VideoFile* f) {
  IoSource s;
  std::vector<AviHeaderStream> headers;
  bool ok = OpenSource(f, &s) && ReadAviHeader(ReadAt, &s, s.size, &headers);
  if (s.file >= 0) FileClose(s.file);
  if (!ok) {
    delete f;
    return nullptr;
  }
  for (const AviHeaderStream& h : headers) f->streams.push_back(InfoFromHeader(h));
  MatchDemuxerStreams(f);
  return f;
}

}  // namespace

VideoFile* VideoOpenFile(const char* path) {
  if (!path) return nullptr;
  VideoFile* f = new VideoFile();
  f->path = path;
  f->data = nullptr;
  f->size = 0;
  return OpenWith(f);
}

VideoFile* VideoOpenMemory(const uint8_t* data, size_t size) {
  if (!data) return nullptr;
  VideoFile* f = new VideoFile();
  f->data = data;
  f->size = size;
  return OpenWith(f);
}

void VideoClose(VideoFile* f) { delete f; }

int VideoStreamCount(const VideoFile* f) { return f ? static_cast<int>(f->streams.size()) : 0; }

const VideoStreamInfo* VideoStream(const VideoFile* f, int stream) {
  if (!f || stream < 0 || stream >= VideoStreamCount(f)) return nullptr;
  return &f->streams[static_cast<size_t>(stream)];
}

int64_t VideoSampleToTime(const VideoStreamInfo& info, int64_t sample) {
  if (info.rate == 0 || info.scale == 0) return -1;
  return MulDiv(sample, int64_t{info.scale} * 1000, info.rate);
}

int64_t VideoTimeToSample(const VideoStreamInfo& info, int64_t ms) {
  if (info.rate == 0 || info.scale == 0) return -1;
  return MulDiv(ms, info.rate, int64_t{info.scale} * 1000);
}

// ---------------------------------------------------------------------------
// Pictures.

struct VideoFrameReader : StreamDecoding {
  const VideoFile* file;
  VideoStreamInfo info;
  AVFrame* kept;  // the picture of keptIndex
  AVFrame* work;
  SwsContext* scaler;
  int64_t keptIndex;   // the sample of the kept picture, -1 for none
  int64_t lastPulled;  // the last picture taken from the decoder, -1 after a seek
  bool drained;        // the demuxer has no more packets for the decoder
};

namespace {

// A picture's number from its time stamp, and back.
int64_t PictureOfStamp(const VideoFrameReader* r, int64_t stamp) {
  return MulDiv(stamp, int64_t{r->st->time_base.num} * r->info.rate,
                int64_t{r->st->time_base.den} * r->info.scale);
}

int64_t StampOfPicture(const VideoFrameReader* r, int64_t index) {
  return MulDiv(index, int64_t{r->info.scale} * r->st->time_base.den,
                int64_t{r->info.rate} * r->st->time_base.num);
}

// The next picture from the decoder into r->work with its number; false at
// the end or when the decoder fails.
bool PullPicture(VideoFrameReader* r, int64_t* index) {
  for (;;) {
    int ret = avcodec_receive_frame(r->codec, r->work);
    if (ret == 0) {
      int64_t stamp = r->work->best_effort_timestamp;
      *index = stamp == AV_NOPTS_VALUE ? r->lastPulled + 1 : PictureOfStamp(r, stamp);
      r->lastPulled = *index;
      return true;
    }
    if (ret != AVERROR(EAGAIN) || r->drained) return false;
    ret = av_read_frame(r->demux.format, r->packet);
    if (ret < 0) {
      r->drained = true;
      avcodec_send_packet(r->codec, nullptr);
      continue;
    }
    if (r->packet->stream_index == r->st->index) {
      // A packet the decoder refuses is skipped; the pictures after it may
      // still decode.
      avcodec_send_packet(r->codec, r->packet);
    }
    av_packet_unref(r->packet);
  }
}

// Whether a key picture lies after `from` and at or before `to`, so that a
// seek beats decoding on from `from`.
bool KeyPictureBetween(const VideoFrameReader* r, int64_t from, int64_t to) {
  int at = av_index_search_timestamp(r->st, StampOfPicture(r, to), AVSEEK_FLAG_BACKWARD);
  if (at < 0) return false;
  const AVIndexEntry* e = avformat_index_get_entry(r->st, at);
  return e && PictureOfStamp(r, e->timestamp) > from;
}

void SeekPictures(VideoFrameReader* r, int64_t index) {
  av_seek_frame(r->demux.format, r->st->index, StampOfPicture(r, index), AVSEEK_FLAG_BACKWARD);
  avcodec_flush_buffers(r->codec);
  r->lastPulled = -1;
  r->drained = false;
}

}  // namespace

VideoFrameReader* VideoOpenFrames(VideoFile* f, int stream) {
  const VideoStreamInfo* info = VideoStream(f, stream);
  if (!info || info->kind != VideoStreamKind::Video || !info->decodable) return nullptr;
  VideoFrameReader* r = new VideoFrameReader();
  r->file = f;
  r->info = *info;
  r->keptIndex = r->lastPulled = -1;
  if (OpenStreamDecoding(f, stream, r)) {
    r->kept = av_frame_alloc();
    r->work = av_frame_alloc();
  }
  if (!r->codec || !r->packet || !r->kept || !r->work) {
    VideoCloseFrames(r);
    return nullptr;
  }
  return r;
}

void VideoCloseFrames(VideoFrameReader* r) {
  if (!r) return;
  sws_freeContext(r->scaler);
  av_frame_free(&r->kept);
  av_frame_free(&r->work);
  CloseStreamDecoding(r);
  delete r;
}

bool VideoDecodeFrame(VideoFrameReader* r, int64_t sample) {
  if (!r) return false;
  // Time stamps count samples as the header does, from 0 before the start.
  int64_t index = sample;
  if (index < r->info.start || index >= int64_t{r->info.start} + r->info.length) return false;
  if (r->keptIndex == index) return true;
  // Decode on from the last picture when no key picture lies between it
  // and the one asked for; otherwise start at the key picture before it.
  bool onward =
      r->lastPulled >= 0 && r->lastPulled < index && !KeyPictureBetween(r, r->lastPulled, index);
  if (!onward) SeekPictures(r, index);
  bool found = false;
  int64_t got;
  while (PullPicture(r, &got)) {
    if (got > index) break;  // the one asked for is missing: the picture before it stands
    std::swap(r->kept, r->work);
    r->keptIndex = got;
    found = true;
    if (got == index) return true;
  }
  return found && r->keptIndex <= index && r->keptIndex >= 0;
}

bool VideoReadFrame(VideoFrameReader* r, int64_t sample, int w, int h, uint8_t* dst,
                    ptrdiff_t stride) {
  if (!r || !dst || !SizeUsable(w, h) || !VideoDecodeFrame(r, sample)) return false;
  const AVFrame* p = r->kept;
  if (!SizeUsable(p->width, p->height) || p->format < 0) return false;
  // The nearest source pixel, as the screen's own stretch takes it.
  r->scaler =
      sws_getCachedContext(r->scaler, p->width, p->height, static_cast<AVPixelFormat>(p->format), w,
                           h, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
  if (!r->scaler) return false;
  uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(stride), 0, 0, 0};
  return sws_scale(r->scaler, p->data, p->linesize, 0, p->height, planes, strides) == h;
}

// ---------------------------------------------------------------------------
// Sound.

struct VideoSoundReader : StreamDecoding {
  const VideoFile* file;
  VideoStreamInfo info;
  AVFrame* frame;
  SwrContext* converter;
  int converterFormat;
  std::vector<int16_t> pending;  // converted frames from pendingStart on
  size_t pendingUsed;            // frames of pending already handed out
  int64_t pendingStart;          // PCM frame number of pending[0]
  int64_t nextFrame;             // the PCM frame after the last converted
  bool placed;                   // nextFrame is known (false right after a seek)
  bool drained;
};

namespace {

int64_t PcmOfSample(const VideoSoundReader* r, int64_t s) {
  return VideoSoundFrameOfSample(r->info, s);
}

int64_t PcmOfStamp(const VideoSoundReader* r, int64_t stamp) {
  return MulDiv(stamp, int64_t{r->st->time_base.num} * r->info.samplesPerSec, r->st->time_base.den);
}

size_t PendingFrames(const VideoSoundReader* r) {
  return r->pending.size() / static_cast<size_t>(r->info.channels) - r->pendingUsed;
}

bool ConverterFor(VideoSoundReader* r, const AVFrame* f) {
  if (r->converter && r->converterFormat == f->format) return true;
  swr_free(&r->converter);
  AVChannelLayout in = {}, out = {};
  if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&f->ch_layout) == 0)
    av_channel_layout_default(&in, f->ch_layout.nb_channels);
  else
    av_channel_layout_copy(&in, &f->ch_layout);
  av_channel_layout_default(&out, r->info.channels);
  int rate = r->info.samplesPerSec;
  int ret = swr_alloc_set_opts2(&r->converter, &out, AV_SAMPLE_FMT_S16, rate, &in,
                                static_cast<AVSampleFormat>(f->format), rate, 0, nullptr);
  av_channel_layout_uninit(&in);
  av_channel_layout_uninit(&out);
  if (ret < 0 || swr_init(r->converter) < 0) {
    swr_free(&r->converter);
    return false;
  }
  r->converterFormat = f->format;
  return true;
}

// Decode one more block of sound onto the pending frames; false at the end.
bool DecodeSound(VideoSoundReader* r) {
  for (;;) {
    int ret = avcodec_receive_frame(r->codec, r->frame);
    if (ret == 0) {
      AVFrame* f = r->frame;
      if (f->nb_samples <= 0 || f->ch_layout.nb_channels <= 0 || !ConverterFor(r, f)) continue;
      if (!r->placed) {
        int64_t stamp = f->best_effort_timestamp;
        r->nextFrame = stamp == AV_NOPTS_VALUE ? 0 : PcmOfStamp(r, stamp);
        r->placed = true;
      }
      if (PendingFrames(r) == 0) {
        r->pending.clear();
        r->pendingUsed = 0;
        r->pendingStart = r->nextFrame;
      }
      size_t channels = static_cast<size_t>(r->info.channels);
      size_t at = r->pending.size();
      int room = f->nb_samples + 64;
      r->pending.resize(at + static_cast<size_t>(room) * channels);
      uint8_t* out = reinterpret_cast<uint8_t*>(r->pending.data() + at);
      int n = swr_convert(r->converter, &out, room, const_cast<const uint8_t**>(f->extended_data),
                          f->nb_samples);
      r->pending.resize(at + static_cast<size_t>(std::max(n, 0)) * channels);
      r->nextFrame += std::max(n, 0);
      if (n > 0) return true;
      continue;
    }
    if (ret != AVERROR(EAGAIN) || r->drained) return false;
    ret = av_read_frame(r->demux.format, r->packet);
    if (ret < 0) {
      r->drained = true;
      avcodec_send_packet(r->codec, nullptr);
      continue;
    }
    if (r->packet->stream_index == r->st->index) avcodec_send_packet(r->codec, r->packet);
    av_packet_unref(r->packet);
  }
}

void SeekSound(VideoSoundReader* r, int64_t frame) {
  int64_t stamp =
      MulDiv(frame, r->st->time_base.den, int64_t{r->info.samplesPerSec} * r->st->time_base.num);
  av_seek_frame(r->demux.format, r->st->index, stamp, AVSEEK_FLAG_BACKWARD);
  avcodec_flush_buffers(r->codec);
  r->pending.clear();
  r->pendingUsed = 0;
  r->placed = false;
  r->drained = false;
}

}  // namespace

VideoSoundReader* VideoOpenSound(VideoFile* f, int stream) {
  const VideoStreamInfo* info = VideoStream(f, stream);
  if (!info || info->kind != VideoStreamKind::Audio || !info->decodable) return nullptr;
  VideoSoundReader* r = new VideoSoundReader();
  r->file = f;
  r->info = *info;
  r->converterFormat = -1;
  if (OpenStreamDecoding(f, stream, r)) r->frame = av_frame_alloc();
  if (!r->codec || !r->packet || !r->frame) {
    VideoCloseSound(r);
    return nullptr;
  }
  return r;
}

void VideoCloseSound(VideoSoundReader* r) {
  if (!r) return;
  swr_free(&r->converter);
  av_frame_free(&r->frame);
  CloseStreamDecoding(r);
  delete r;
}

int64_t VideoSoundFrameOfSample(const VideoStreamInfo& info, int64_t sample) {
  if (info.rate == 0 || info.scale == 0) return -1;
  return MulDiv(sample, int64_t{info.scale} * info.samplesPerSec, info.rate);
}

int64_t VideoReadSound(VideoSoundReader* r, int64_t from, int64_t end, uint8_t* dst,
                       size_t capacity) {
  if (!r || !dst) return 0;
  end = std::min(end, PcmOfSample(r, int64_t{r->info.start} + r->info.length));
  if (from < PcmOfSample(r, r->info.start) || from >= end) return 0;
  const size_t frameBytes = 2 * static_cast<size_t>(r->info.channels);
  const int64_t want = std::min<int64_t>(end - from, static_cast<int64_t>(capacity / frameBytes));
  if (want <= 0) return 0;
  // Sequential reads go on where the last ended; anything else seeks.
  bool inPending = PendingFrames(r) > 0 &&
                   from >= r->pendingStart + static_cast<int64_t>(r->pendingUsed) &&
                   from < r->nextFrame;
  bool atNext = r->placed && PendingFrames(r) == 0 && from == r->nextFrame;
  if (!inPending && !atNext) SeekSound(r, from);
  int64_t got = 0;
  while (got < want) {
    int64_t at = from + got;
    if (PendingFrames(r) > 0) {
      int64_t head = r->pendingStart + static_cast<int64_t>(r->pendingUsed);
      if (at < head) break;  // the sound there is not in the file
      if (at < r->nextFrame) {
        r->pendingUsed += static_cast<size_t>(at - head);
        int64_t n = std::min<int64_t>(want - got, static_cast<int64_t>(PendingFrames(r)));
        memcpy(dst + static_cast<size_t>(got) * frameBytes,
               r->pending.data() + r->pendingUsed * static_cast<size_t>(r->info.channels),
               static_cast<size_t>(n) * frameBytes);
        r->pendingUsed += static_cast<size_t>(n);
        got += n;
        continue;
      }
      // A block that ends before the frame wanted is passed over.
      r->pendingUsed = r->pending.size() / static_cast<size_t>(r->info.channels);
    }
    if (!DecodeSound(r)) break;
  }
  return got;
}
