#include "sound/avi.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "core/game.h"
#include "data/pack.h"
#include "platform/text.h"
#include "platform/video/video.h"
#include "sound/waveout.h"

AviMovieState g_aviMovie;
AviAudioState g_aviAudio;

namespace {

const char kUnableToOpen[] = "AVI Unable to open";
const char kTooManyStreams[] = "Exceeded maximum number of streams";

// The boxes of a movie are captioned with its path, as the player is shown
// paths.
std::string MoviePathCaption(const char* name) { return ShownPath(DataPath(name)); }

const VideoStreamInfo* StreamInfo(int stream) { return VideoStream(g_aviMovie.file, stream); }

void FreeAudioBuffers() {
  for (uint8_t*& b : g_aviAudio.buffers) {
    delete[] b;
    b = nullptr;
  }
  g_aviAudio.bufferCount = 0;
}

void ClearMovie() { g_aviMovie = AviMovieState(); }
void ClearAudio() { g_aviAudio = AviAudioState(); }

// Show sample of the main video stream, scaled to the game's screen, at the
// window's corner; false when it cannot be decoded.
bool DrawPicture(VideoFrameReader* reader, int64_t sample, int w, int h) {
  AviMovieState& m = g_aviMovie;
  size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
  if (!m.picture || m.pictureWidth != w || m.pictureHeight != h) {
    delete[] m.picture;
    m.picture = new (std::nothrow) uint8_t[bytes];
    m.pictureWidth = w;
    m.pictureHeight = h;
    m.pictureSample = -1;
    if (!m.picture) return false;
  }
  if (m.pictureSample != sample) {
    // Rows bottom-up, as the window takes frames.
    ptrdiff_t pitch = static_cast<ptrdiff_t>(w) * 3;
    if (!VideoReadFrame(reader, sample, w, h, m.picture + (h - 1) * pitch, -pitch)) {
      m.pictureSample = -1;
      return false;
    }
    m.pictureSample = sample;
  }
  PlatformFrame frame = {m.picture, w, h, 3, w * 3, nullptr};
  PlatformPresent(frame, PlatformRect{0, 0, w, h}, 0, 0);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The movie.

int OpenAviMovie(const char* name) {
  AviMovieState& m = g_aviMovie;
  if (m.open) return 0;
  ClearMovie();
  std::string path;
  VideoFile* file = GameFilePath(name, &path) ? VideoOpenFile(path.c_str()) : nullptr;
  if (!file) {
    PlatformMessageBox(MoviePathCaption(name).c_str(), kUnableToOpen, BoxOk);
    return -1;
  }
  m.file = file;
  bool timed = false;
  int64_t start = 0, end = 0;
  int count = VideoStreamCount(file);
  for (int i = 0; i < count; i++) {
    if (i == kAviMaxStreams - 1) {
      PlatformMessageBox(MoviePathCaption(name).c_str(), kTooManyStreams, BoxOk);
      break;
    }
    m.streamCount = i + 1;
    const VideoStreamInfo& info = *VideoStream(file, i);
    int64_t first = VideoSampleToTime(info, info.start);
    int64_t last = VideoSampleToTime(info, int64_t{info.start} + info.length);
    // A stream without a rate has no times to give.
    if (first >= 0 && last >= 0) {
      start = timed ? std::min(start, first) : first;
      end = timed ? std::max(end, last) : last;
      timed = true;
    }
    if (info.kind == VideoStreamKind::Video) {
      m.frameReaders[i] = VideoOpenFrames(file, i);
      if (m.frameReaders[i] && m.mainVideo == kAviNoStream) m.mainVideo = i;
    } else if (info.kind == VideoStreamKind::Audio && m.audioStream == kAviNoStream) {
      m.audioStream = i;
    }
  }
  m.movieStart = start;
  m.movieEnd = end;
  m.open = 1;
  TranscriptLine("movie open %s", ShownPath(name).c_str());
  return 1;
}

void StartAviMovie() {
  AviMovieState& m = g_aviMovie;
  // A movie plays by its sound: one without sound, or whose sound cannot
  // play, stays stopped.
  if (!m.open || m.audioStream == kAviNoStream) return;
  const VideoStreamInfo* info = StreamInfo(m.audioStream);
  if (!OpenAviAudio(m.audioStream) || !PlayAviAudio(m.audioStream, VideoTimeToSample(*info, 0), -1))
    return;
  m.startTime = PlatformMilliseconds();
  m.playing = 1;
  m.lastDrawnTime = 0;
  TranscriptLine("movie start");
}

void StepAviMovie() {
  AviMovieState& m = g_aviMovie;
  if (!m.playing) {
    if (m.audioStream != kAviNoStream) StopAviAudio();
    return;
  }
  int64_t t = GetAviAudioTime();
  if (t == -1) t = static_cast<uint32_t>(PlatformMilliseconds() - m.startTime);
  if (t == m.lastDrawnTime) return;
  t = std::max(t, m.movieStart);
  if (t > m.movieEnd) m.playing = 0;
  DrawAviFrame(t);
  m.lastDrawnTime = t;
}

void DrawAviFrame(int64_t timeMs) {
  AviMovieState& m = g_aviMovie;
  if (m.mainVideo == kAviNoStream) return;
  const VideoStreamInfo& info = *StreamInfo(m.mainVideo);
  const int64_t first = info.start, end = int64_t{info.start} + info.length;
  int64_t s = VideoTimeToSample(info, timeMs);
  if (s < 0 || s >= end) return;
  const int w = g_game.screenWidth, h = g_game.screenHeight;
  if (w <= 0 || h <= 0) return;
  // A video much narrower than the window draws its neighbours too, each
  // over the last; the one after it stays.
  int clientW = 0, clientH = 0;
  g_platform->getClientSize(&clientW, &clientH);
  const int64_t frameW = int64_t{info.width} + 4;
  const int64_t k = std::max<int64_t>(0, (clientW - frameW) / (2 * frameW));
  for (int64_t j = s - k; j <= s + k; j++) {
    if (j < first) continue;
    // Past the last frame there is nothing to draw, and a frame that does
    // not decode is passed over: the picture before it stays.
    if (j >= end) break;
    DrawPicture(m.frameReaders[m.mainVideo], j, w, h);
  }
}

void StopAviMovie() {
  AviMovieState& m = g_aviMovie;
  if (m.audioStream != kAviNoStream) StopAviAudio();
  m.playing = 0;
  TranscriptLine("movie stop");
}

void CloseAviMovie() {
  AviMovieState& m = g_aviMovie;
  if (!m.open) return;
  // The sound reads from the movie's file: it ends before the file closes,
  // however the movie was left.
  if (g_aviAudio.open) StopAviAudio();
  for (VideoFrameReader* r : m.frameReaders) VideoCloseFrames(r);
  VideoClose(m.file);
  delete[] m.picture;
  ClearMovie();
  TranscriptLine("movie close");
}

bool AviMovieOpen() { return g_aviMovie.open != 0; }
bool AviMoviePlaying() { return g_aviMovie.playing != 0; }

// ---------------------------------------------------------------------------
// The sound.

int OpenAviAudio(int stream) {
  AviAudioState& a = g_aviAudio;
  if (a.open) return 1;
  const VideoStreamInfo* info = StreamInfo(stream);
  if (!info || info->sampleSize < 1 || info->sampleSize > kAviAudioBufferBytes) return 0;
  VideoSoundReader* reader = VideoOpenSound(g_aviMovie.file, stream);
  if (!reader) return 0;
  PcmFormat format = Pcm16Format(info->channels, static_cast<uint32_t>(info->samplesPerSec));
  if (OpenWaveOut(format) != kWaveOutOk) {
    VideoCloseSound(reader);
    return 0;
  }
  int count = 0;
  while (count < kAviMaxAudioBuffers) {
    a.buffers[count] = new (std::nothrow) uint8_t[kAviAudioBufferBytes];
    if (!a.buffers[count]) break;
    count++;
  }
  if (count < kAviMinAudioBuffers) {
    FreeAudioBuffers();
    CloseWaveOut();
    VideoCloseSound(reader);
    return 0;
  }
  a.open = 1;
  a.stream = stream;
  a.reader = reader;
  a.bufferCount = count;
  a.queued = a.next = a.playing = 0;
  a.samplesPerSec = format.samplesPerSec;
  a.avgBytesPerSec = format.avgBytesPerSec;
  a.frameBytes = format.blockAlign;
  return 1;
}

int PlayAviAudio(int stream, int64_t fromSample, int64_t toSample) {
  AviAudioState& a = g_aviAudio;
  const VideoStreamInfo* info = StreamInfo(stream);
  if (!a.open || !info || stream != a.stream) return 0;
  const int64_t start = info->start;
  if (fromSample < 0) fromSample = start;
  if (toSample < 0) toSample = start + info->length;
  // Nothing lies before the stream's first sample.
  fromSample = std::max(fromSample, start);
  if (fromSample >= toSample) return 0;
  if (!a.playing) {
    PauseWaveOut();
    a.loopStart = a.current = VideoSoundFrameOfSample(*info, fromSample);
    a.loopStartMs = std::max<int64_t>(VideoSampleToTime(*info, fromSample), 0);
    a.playing = 1;
  }
  a.end = VideoSoundFrameOfSample(*info, toSample);
  QueueAviAudio();
  RestartWaveOut();
  return 1;
}

int QueueAviAudio() {
  AviAudioState& a = g_aviAudio;
  if (!a.open || !a.playing) return 0;
  int result = 1;
  while (a.queued < a.bufferCount) {
    if (a.current >= a.end) {
      if (!a.looping) break;
      a.current = a.loopStart;
    }
    // What is queued is counted in the frames delivered, so the next buffer
    // starts where this one ends, inside a sample or not.
    int64_t frames =
        VideoReadSound(a.reader, a.current, a.end, a.buffers[a.next], kAviAudioBufferBytes);
    if (frames == 0) {
      // The sound track ends where its data does, so the movie's clock
      // does not wait for samples that will never play.
      a.current = a.end;
      break;
    }
    uint32_t bytes = static_cast<uint32_t>(frames) * a.frameBytes;
    if (WriteWaveOut(a.buffers[a.next], bytes, a.next) != kWaveOutOk) {
      result = 0;
      break;
    }
    a.current += frames;
    a.queued++;
    a.next = (a.next + 1) % a.bufferCount;
  }
  if (a.queued == 0 && a.current >= a.end) {
    StopAviAudio();
    g_aviMovie.playing = 0;
  }
  return result;
}

int64_t AviAudioTimeMs(uint64_t position, bool inSamples, uint32_t samplesPerSec,
                       uint32_t avgBytesPerSec, int64_t startTimeMs) {
  uint32_t rate = inSamples ? samplesPerSec : avgBytesPerSec;
  if (rate == 0) return -1;
  // In 64 bits and more: position x 1000 in 32 bits wraps after 97 s of
  // 44,100 Hz sound, and the movie's clock would jump back.
  unsigned __int128 ms = (static_cast<unsigned __int128>(position) * 1000 + rate / 2) / rate;
  if (ms > static_cast<unsigned __int128>(INT64_MAX - std::max<int64_t>(startTimeMs, 0)))
    return INT64_MAX;
  return static_cast<int64_t>(ms) + startTimeMs;
}

int64_t GetAviAudioTime() {
  AviAudioState& a = g_aviAudio;
  if (!a.open || !a.playing) return -1;
  return AviAudioTimeMs(WaveOutPosition(), true, a.samplesPerSec, a.avgBytesPerSec, a.loopStartMs);
}

void StopAviAudio() {
  if (!g_aviAudio.open) return;
  ResetWaveOut();
  g_aviAudio.playing = 0;
  CloseAviAudio();
}

void CloseAviAudio() {
  AviAudioState& a = g_aviAudio;
  if (!a.open) return;
  FreeAudioBuffers();
  CloseWaveOut();
  VideoCloseSound(a.reader);
  ClearAudio();
}

void OnWaveOutDone(const EngineEvent& e) {
  AviAudioState& a = g_aviAudio;
  // Events of buffers dropped by a reset or a close, or of a queue opened
  // before, change nothing: their buffers are gone, and refilling for them
  // would queue past the count.
  if (!a.open || !a.playing || e.y != WaveOutGeneration() || a.queued <= 0) return;
  a.queued--;
  QueueAviAudio();
}

void ResetAviState() {
  if (g_aviAudio.open) {
    ResetWaveOut();
    CloseAviAudio();
  }
  for (VideoFrameReader* r : g_aviMovie.frameReaders) VideoCloseFrames(r);
  VideoClose(g_aviMovie.file);
  delete[] g_aviMovie.picture;
  ClearMovie();
  ClearAudio();
}
