// The movie reader on arbitrary bytes: every stream's header read, every
// frame decoded and scaled, every sound sample read (each bounded, so a
// header claiming four billion samples still ends).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/video/video.h"

namespace {

const int64_t kMaxFrames = 300;
const int64_t kMaxSoundBlocks = 64;

void ReadFrames(VideoFile* f, int stream, const VideoStreamInfo& info) {
  VideoFrameReader* r = VideoOpenFrames(f, stream);
  if (!r) return;
  std::vector<uint8_t> picture(17 * 13 * 3);
  int64_t end = int64_t{info.start} + std::min<int64_t>(info.length, kMaxFrames);
  for (int64_t s = int64_t{info.start} - 1; s <= end; s++)
    VideoReadFrame(r, s, 17, 13, picture.data() + 12 * 17 * 3, -17 * 3);
  // And back again, from the key frames.
  for (int64_t s = end; s >= info.start && s > end - 8; s--) VideoDecodeFrame(r, s);
  VideoCloseFrames(r);
}

void ReadSound(VideoFile* f, int stream, const VideoStreamInfo& info) {
  VideoSoundReader* r = VideoOpenSound(f, stream);
  if (!r) return;
  std::vector<uint8_t> block(16384);
  const int64_t first = VideoSoundFrameOfSample(info, info.start);
  const int64_t end = VideoSoundFrameOfSample(info, int64_t{info.start} + info.length);
  int64_t at = first;
  for (int64_t i = 0; i < kMaxSoundBlocks; i++) {
    int64_t read = VideoReadSound(r, at, end, block.data(), block.size());
    if (read == 0) break;
    at += read;
  }
  VideoReadSound(r, VideoSoundFrameOfSample(info, int64_t{info.start} + 1), end, block.data(),
                 block.size());
  VideoCloseSound(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> movie(data, data + size);  // exactly sized: reads past it are caught
  VideoFile* f = VideoOpenMemory(movie.data(), movie.size());
  if (!f) return 0;
  for (int i = 0; i < VideoStreamCount(f) && i < 8; i++) {
    const VideoStreamInfo& info = *VideoStream(f, i);
    VideoSampleToTime(info, int64_t{info.start} + info.length);
    if (info.kind == VideoStreamKind::Video) ReadFrames(f, i, info);
    if (info.kind == VideoStreamKind::Audio) ReadSound(f, i, info);
  }
  VideoClose(f);
  return 0;
}
