// AVI movies played full-window: the movie (its streams, the main video
// stream and the sound stream, its start and end, the clock) and its sound,
// queued buffer by buffer through the sound queue (sound/waveout.h), whose
// play position is the movie's clock. Frames are decoded and scaled to the
// game's screen size by the movie reader (platform/video) and shown through
// the platform's present; the last one drawn stays on the window.
//
// All on the main thread; the queue's "buffer done" events reach
// OnWaveOutDone through the main window's procedure.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct VideoFile;
struct VideoFrameReader;
struct VideoSoundReader;

enum : int {
  kAviMaxStreams = 50,
  kAviAudioBufferBytes = 16384,
  kAviMaxAudioBuffers = 16,
  kAviMinAudioBuffers = 2,
  kAviNoStream = -1,
};

struct AviMovieState {
  int open = 0;
  VideoFile* file = nullptr;
  int streamCount = 0;                                  // the streams taken, at most 49
  VideoFrameReader* frameReaders[kAviMaxStreams] = {};  // per video stream whose decoder opened
  int mainVideo = kAviNoStream;                         // the first of them
  int audioStream = kAviNoStream;                       // the first audio stream
  int64_t movieStart = 0, movieEnd = 0;                 // ms over all streams
  int playing = 0;
  uint32_t startTime = 0;
  int64_t lastDrawnTime = 0;
  // The picture drawn last, kept for the passes that draw the same sample.
  uint8_t* picture = nullptr;
  int pictureWidth = 0, pictureHeight = 0;
  int64_t pictureSample = -1;
};

struct AviAudioState {
  int open = 0;
  int stream = kAviNoStream;
  VideoSoundReader* reader = nullptr;
  uint8_t* buffers[kAviMaxAudioBuffers] = {};  // kAviAudioBufferBytes each
  int bufferCount = 0;
  int queued = 0;
  int next = 0;
  int playing = 0;
  int looping = 0;  // off for movies
  // In frames of the PCM the queue plays, not in samples of the stream: a
  // sample of a compressed stream decodes to many frames, and a buffer may
  // end inside one.
  int64_t current = 0, end = 0, loopStart = 0;
  int64_t loopStartMs = 0;                         // the time of the sample played from
  uint32_t samplesPerSec = 0, avgBytesPerSec = 0;  // of the PCM the queue plays
  uint32_t frameBytes = 0;                         // likewise
};

extern AviMovieState g_aviMovie;
extern AviAudioState g_aviAudio;

// Open the movie named (a name from game data, in the game folder): 1 on
// success, 0 when a movie is open already, -1 after "AVI Unable to open".
int OpenAviMovie(const char* name);
void StartAviMovie();
void StepAviMovie();
void DrawAviFrame(int64_t timeMs);
void StopAviMovie();
void CloseAviMovie();
bool AviMovieOpen();
bool AviMoviePlaying();

int OpenAviAudio(int stream);
int PlayAviAudio(int stream, int64_t fromSample, int64_t toSample);
int QueueAviAudio();
int64_t GetAviAudioTime();
void StopAviAudio();
void CloseAviAudio();
// A "buffer done" event of the sound queue.
void OnWaveOutDone(const EngineEvent& event);

// The sound clock: position (in samples when inSamples, else in bytes) at
// the given rates, in ms, plus the time of the sample the sound started
// from; -1 for a rate of 0.
int64_t AviAudioTimeMs(uint64_t position, bool inSamples, uint32_t samplesPerSec,
                       uint32_t avgBytesPerSec, int64_t startTimeMs);

// Close everything and forget it (the sound layer's reset).
void ResetAviState();
