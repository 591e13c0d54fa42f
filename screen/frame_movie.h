// Frame-sequence movies: a pack entry holding packed pictures shown at 30
// frames a second on the 24-bit screen, with an overlay picture composed
// over every frame (with the mask plane laid over it) and a colour fade.
// While the frame-movie layer is on, the presentation pass shows the movie
// instead of the ordinary frame. Frames are read from the data pack one at
// a time as they are needed.
//
// The movie's frame, the overlay and its composed copy are screen-sized
// pictures whose rows lie bottom-up like the presented buffer's (memory row
// 0 is the bottom screen row), so a frame is shown by copying and blending
// row for row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/surface.h"

// The entry: a 2-byte tag (this one is refused), 2 bytes, the frame count,
// 4 unread bytes, the size of the buffer all frames take, then the frames,
// each a 32-bit length and a packed picture of that many bytes.
enum : size_t {
  kFrameMovieHeaderSize = 16,
  kFrameMovieCountAt = 4,
  kFrameMovieBufferSizeAt = 12,
  kFrameLengthSize = 4,
};
extern const char kRefusedMovieTag[2];  // "CM"

enum : int32_t {
  kFrameMovieOpen = 8,  // a record's state while open
  kMovieFramesPerSecond = 30,
  kMovieKeyFrameSpacing = 5,  // catching up decodes from the last multiple of 5
  kMovieFadeFull = 255,
};

// g_frameMovie.movieError.
enum : int32_t { kMovieErrorNone = 0, kMovieErrorMemory = 1, kMovieErrorBadEntry = 2 };

struct FrameMovie {
  int32_t state;  // kFrameMovieOpen
  int32_t scn, grp;
  int32_t frameCount;
  int32_t framesRead;
  int32_t readStopped;  // a frame did not fit: nothing more is read
  uint32_t readPos;     // bytes of the frame buffer filled
  uint32_t startTime;
  int32_t frameIndex;  // frames advanced so far
  int32_t decodedRun;  // 1 while frames are skipped without decoding
  uint32_t decodePos;  // offset of the next frame in the buffer
  // Offsets of the last frame decodePos passed and of the frame the frame
  // surface holds; -1 none.
  int64_t passedPos, shownPos;
  int32_t fadeLevel;    // 0-255
  uint32_t fadeColour;  // 0xRRGGBB
  uint8_t* frames;      // the frame buffer
  uint32_t framesSize;  // its size: the header's, within the entry
  Surface* frame;       // 24-bit, screen-sized, rows bottom-up
};

struct FrameMovieState {
  FrameMovie* movies = nullptr;
  int32_t count = 0;
  int layerOn = 0;
  int32_t current = 0;
  int playing = 0;
  int fadeRunning = 0;
  int32_t fadeDirection = 0, fadeDuration = 0;
  uint32_t fadeStart = 0;
  Surface* overlay = nullptr;          // what the script draws over the movie, rows bottom-up
  Surface* composedOverlay = nullptr;  // the overlay with the mask plane laid over it
  uint8_t colours[1024] = {};          // the colour table as the overlay blends it
  uint8_t* keptDisplay = nullptr;      // the presented buffer while the layer is on
  int loop = 1;
  int useOverlay = 1;
  int32_t movieError = 0;
};
extern FrameMovieState g_frameMovie;

// 1 and a new open record, or 0 with movieError set.
int OpenFrameMovie(int scn, int grp);
// Read the next frame of the entry into the buffer: 0 when every frame is
// read, the entry cannot be opened or the frame does not fit.
int ReadNextFrame(FrameMovie* movie);
void AdvanceFrame(FrameMovie* movie, int decode);
void ShowMovieFrame();
// Lay the mask plane over the overlay in a rectangle of memory rows
// yFromBottom .. yFromBottom + height - 1 (rows counted up from the bottom).
void ComposeMovieOverlay(int width, int x, int yFromBottom, int height);
// The presentation pass's step while the layer is on.
void PresentMovieLayerRect();
void TickFrameMovie();
void PlayFrameMovie(int32_t play, int32_t index);
void SeekFrameMovie(int32_t index, int32_t frame);
// A packed picture (the caller keeps the data) drawn into the overlay with
// its top-left corner at (x, y) on the screen.
void DrawFrameMovieOverlay(const uint8_t* data, size_t length, int32_t x, int32_t y);
void ClearFrameMovieOverlay(int32_t x, int32_t y, int32_t width, int32_t height);
void StartFrameMovieFade(int32_t direction, int32_t duration, uint32_t colour);
// 1 while the fade runs (main-loop mode 21 waits until 0).
int StepFrameMovieFade();
void BeginFrameMovieLayer();
void EndFrameMovieLayer();
void FreeFrameMovies();
inline bool FrameMovieLayerOn() { return g_frameMovie.layerOn != 0; }
inline bool FrameMoviePlaying() { return g_frameMovie.playing != 0; }
// A packed picture as a new top-down Surface (the current picture is gone
// afterwards); null after the "Graphics Unpacking Error" box.
Surface* UnpackPicture(const uint8_t* data, size_t length);
// Everything freed, the layer ended, the switches back to their start.
void ResetFrameMovieState();
