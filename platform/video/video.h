// AVI movies for the movie player, read and decoded by FFmpeg: the list of a
// file's streams with the facts of their own headers, video frames by sample
// number scaled to a size, and sound as PCM.
//
// Streams are numbered as the file's header lists them. Samples are counted
// as the headers count them: a stream's samples run from its start to start
// + length, and sample s begins at s x scale / rate seconds. The video and the
// sound readers each have a demuxer of their own, so reading one never moves
// the other. All calls are made on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

enum class VideoStreamKind : int { Other = 0, Video = 1, Audio = 2 };

struct VideoStreamInfo {
  VideoStreamKind kind;
  uint32_t scale, rate;    // a sample lasts scale / rate seconds
  uint32_t start, length;  // in samples
  uint32_t sampleSize;     // bytes of a sample, as the stream header gives it (0: varying)
  int width, height;       // video: the frame's size
  // Audio: what the sound reader gives, 16-bit signed samples at the
  // stream's own rate, one or two channels (more are mixed down to two).
  int channels, samplesPerSec;
  bool decodable;  // FFmpeg has a decoder for it
};

struct VideoFile;
struct VideoFrameReader;
struct VideoSoundReader;

// Open a movie file (the path goes through the file layer's lookup) or a
// movie held in memory (the bytes must outlive the file and its readers).
// Null when it is no AVI file whose header list can be read.
VideoFile* VideoOpenFile(const char* path);
VideoFile* VideoOpenMemory(const uint8_t* data, size_t size);
// Close the file; its readers must be closed first.
void VideoClose(VideoFile* file);

int VideoStreamCount(const VideoFile* file);
const VideoStreamInfo* VideoStream(const VideoFile* file, int stream);

// Sample to milliseconds and back, truncating; -1 when the rate or the scale
// is 0. Worked out in 128 bits, so no header value can wrap them.
int64_t VideoSampleToTime(const VideoStreamInfo& info, int64_t sample);
int64_t VideoTimeToSample(const VideoStreamInfo& info, int64_t ms);

// --- video ---
// Null when the stream is no video stream or cannot be decoded.
VideoFrameReader* VideoOpenFrames(VideoFile* file, int stream);
void VideoCloseFrames(VideoFrameReader* reader);
// Decode sample (from the key frame at or before it, or on from the last
// one read) and keep it. False for a sample outside the stream, or one that
// does not decode.
bool VideoDecodeFrame(VideoFrameReader* reader, int64_t sample);
// Decode sample and write it scaled to w x h pixels of blue, green, red,
// rows stride bytes apart (negative for rows stored bottom-up) from dst,
// the top row first. False as VideoDecodeFrame, or for a size out of range.
bool VideoReadFrame(VideoFrameReader* reader, int64_t sample, int w, int h, uint8_t* dst,
                    ptrdiff_t stride);

// --- sound ---
// Null when the stream is no audio stream or cannot be decoded.
VideoSoundReader* VideoOpenSound(VideoFile* file, int stream);
void VideoCloseSound(VideoSoundReader* reader);
// The sound a reader gives is counted in PCM frames from the frame where
// sample 0 begins; a sample of a compressed stream (a block) decodes to many
// frames. The frame where sample begins; -1 when the stream has no rate.
int64_t VideoSoundFrameOfSample(const VideoStreamInfo& info, int64_t sample);
// Read the PCM frames from first up to end (not past the stream's last
// sample) as PCM of the format of VideoStreamInfo into dst, at most capacity
// bytes. Returns the frames written; 0 at the end of the stream or when
// nothing decodes.
int64_t VideoReadSound(VideoSoundReader* reader, int64_t first, int64_t end, uint8_t* dst,
                       size_t capacity);
