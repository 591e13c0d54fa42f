// Frame-sequence movies: the records, reading frames from the pack one at a
// time, the 30-frames-a-second tick with its catch-up, the overlay and the
// fade, and the layer that shows the movie in place of the frame.
#include "screen/frame_movie.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/clip.h"
#include "core/game.h"
#include "data/bytes.h"
#include "data/pack.h"
#include "image/blit.h"
#include "image/packed.h"
#include "image/view.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "screen/current_picture.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/tone.h"

const char kRefusedMovieTag[2] = {'C', 'M'};
FrameMovieState g_frameMovie;

namespace {

FrameMovie* MovieAt(int32_t index) {
  if (index < 0 || index >= g_frameMovie.count) return nullptr;
  FrameMovie* m = &g_frameMovie.movies[index];
  return m->state == kFrameMovieOpen ? m : nullptr;
}

FrameMovie* CurrentMovie() { return MovieAt(g_frameMovie.current); }

bool ReadBytes(void* buffer, size_t count) {
  return FileRead(g_packs.fileHandle, buffer, count) == long(count);
}

// A picture read with its rows from the bottom up, as the movie's pictures
// lie: a top-down Surface seen through a bottom-up view.
BlitSource FlippedSource(const Surface* s) {
  BlitSource src = SurfaceSource(s);
  src.view = BottomUpView(s->pixels, s->width, s->height, s->type);
  return src;
}

size_t PixelCount(const Surface* s) { return size_t(s->width) * size_t(s->height); }

Surface* ZeroedSurface(int32_t type, int32_t w, int32_t h) {
  Surface* s = w > 0 && h > 0 ? CreateSurface(type, w, h) : nullptr;
  if (s) memset(s->pixels, 0, PixelCount(s) * size_t(type));
  return s;
}

// The current picture (rows in stream order, the bottom row first) as a
// top-down Surface of the kind the unpacker reported.
Surface* PictureToSurface(int kind) {
  const int32_t w = g_picture.pictureWidth, h = g_picture.pictureHeight;
  const uint8_t* pixels = g_picture.picturePixels;
  const uint8_t* alpha = g_picture.picturePalette;
  const bool indexed = PictureIsIndexed(kind);
  const int inBpp = indexed ? 1 : kind == PictureCX ? 4 : 3;
  const int32_t type = kind == PictureCB ? Indexed8 : kind == PictureCF ? Bgr24 : Bgra32;
  Surface* s = CreateSurface(type, w, h);
  if (!s || !pixels || ((kind == PictureCT || kind == PictureCC) && !alpha)) {
    FreeSurface(s);
    return nullptr;
  }
  uint8_t bgra[256][4];
  for (int i = 0; i < 256; i++) {
    const PaletteEntry p = g_palettes.palette ? g_palettes.palette[i] : PaletteEntry{};
    bgra[i][0] = p.blue;
    bgra[i][1] = p.green;
    bgra[i][2] = p.red;
    bgra[i][3] = 255;
  }
  if (type == Indexed8) memcpy(s->block, bgra, sizeof bgra);
  for (int32_t y = 0; y < h; y++) {
    const size_t from = size_t(h - 1 - y) * size_t(w);
    const uint8_t* in = pixels + from * size_t(inBpp);
    const uint8_t* a = alpha ? alpha + from : nullptr;
    uint8_t* out = s->pixels + size_t(y) * size_t(w) * size_t(type);
    if (kind == PictureCB || kind == PictureCF || kind == PictureCX) {
      memcpy(out, in, size_t(w) * size_t(type));
      continue;
    }
    for (int32_t x = 0; x < w; x++, out += 4) {
      const uint8_t* colour = kind == PictureCC ? bgra[in[x]] : in + size_t(x) * 3;
      memcpy(out, colour, 3);
      out[3] = a[x];
    }
  }
  return s;
}

// Copy the frame into the presented buffer and lay the overlay and the fade
// over it, row for row (both are stored bottom-up).
void PaintFrame(const FrameMovie& m) {
  uint8_t* shown = g_screen.displayBuffer;
  const Surface* f = m.frame;
  if (!shown || !f) return;
  const int32_t fw = g_screen.frameWidth;
  const int32_t w = std::min(f->width, fw), h = std::min(f->height, g_screen.frameHeight);
  const Surface* o = g_frameMovie.useOverlay ? g_frameMovie.composedOverlay : nullptr;
  const int32_t level = std::clamp(m.fadeLevel, 0, int32_t(kMovieFadeFull));
  const uint8_t fade[3] = {uint8_t(m.fadeColour), uint8_t(m.fadeColour >> 8),
                           uint8_t(m.fadeColour >> 16)};
  for (int32_t r = 0; r < h; r++) {
    uint8_t* out = shown + size_t(r) * size_t(fw) * 3;
    memcpy(out, f->pixels + size_t(r) * size_t(f->width) * 3, size_t(w) * 3);
    if (o && r < o->height) {
      const uint8_t* over = o->pixels + size_t(r) * size_t(o->width) * 4;
      for (int32_t x = 0; x < std::min(w, o->width); x++) {
        const int a = over[x * 4 + 3];
        if (a == 0) continue;
        for (int c = 0; c < 3; c++)
          out[x * 3 + c] = uint8_t((over[x * 4 + c] * a + out[x * 3 + c] * (256 - a)) >> 8);
      }
    }
    if (level == 0) continue;
    for (int32_t x = 0; x < w; x++)
      for (int c = 0; c < 3; c++)
        out[x * 3 + c] =
            uint8_t(std::min((out[x * 3 + c] * (256 - level) + fade[c] * level) >> 8, 255));
  }
}

// The frame at decodePos: its length, when the buffer holds it whole.
bool WholeFrameAt(const FrameMovie* m, uint32_t* length) {
  if (uint64_t(m->decodePos) + kFrameLengthSize > m->readPos) return false;
  *length = LoadLe32(m->frames + m->decodePos);
  return uint64_t(m->decodePos) + kFrameLengthSize + *length <= m->readPos;
}

}  // namespace

// ---------------------------------------------------------------------------

// Unpack the whole frame at pos into the frame surface.
static void DecodeFrameAt(FrameMovie* m, uint32_t pos) {
  const uint32_t length = LoadLe32(m->frames + pos);
  m->shownPos = pos;
  Surface* picture = UnpackPicture(m->frames + pos + kFrameLengthSize, length);
  if (!picture) return;
  BlitViews(SurfaceView(m->frame), FlippedSource(picture), picture->width / 2, picture->height / 2,
            0);
  FreeSurface(picture);
}

Surface* UnpackPicture(const uint8_t* data, size_t length) {
  FreePictureBuffers();
  const int kind = data && length ? UnpackImage(0, data, length) : 0;
  Surface* s = kind ? PictureToSurface(kind) : nullptr;
  FreePictureBuffers();
  if (kind == 0) PlatformMessageBox("Vantor", "Graphics Unpacking Error", BoxOk | BoxIconError);
  return s;
}

int OpenFrameMovie(int scn, int grp) {
  FrameMovieState& s = g_frameMovie;
  uint8_t header[kFrameMovieHeaderSize];
  const int payload = OpenStoredPackEntry(scn, grp);
  const bool read = payload >= int(kFrameMovieHeaderSize) && ReadBytes(header, sizeof header);
  ClosePackFile();
  if (!read) {
    s.movieError = kMovieErrorBadEntry;
    return 0;
  }
  const int32_t frameCount = int32_t(LoadLe32(header + kFrameMovieCountAt));
  // A movie without frames cannot be shown, and the tick divides by the
  // count.
  if (memcmp(header, kRefusedMovieTag, 2) == 0 || frameCount <= 0) {
    s.movieError = kMovieErrorBadEntry;
    return 0;
  }
  // The frames lie in the entry: a buffer larger than what follows the
  // header would never be filled.
  const uint32_t size = uint32_t(std::min<uint64_t>(LoadLe32(header + kFrameMovieBufferSizeAt),
                                                    uint64_t(payload) - kFrameMovieHeaderSize));
  uint8_t* frames = static_cast<uint8_t*>(malloc(size_t(size) + 1));
  Surface* frame = ZeroedSurface(Bgr24, g_game.screenWidth, g_game.screenHeight);
  FrameMovie* movies = static_cast<FrameMovie*>(
      realloc(s.movies, sizeof(FrameMovie) * (size_t(std::max(s.count, 0)) + 1)));
  if (movies) s.movies = movies;
  if (!frames || !frame || !movies) {
    free(frames);
    FreeSurface(frame);
    s.movieError = kMovieErrorMemory;
    return 0;
  }
  FrameMovie& m = s.movies[s.count];
  m = FrameMovie{};
  m.scn = scn;
  m.grp = grp;
  m.frameCount = frameCount;
  m.startTime = PlatformMilliseconds();
  m.frames = frames;
  m.framesSize = size;
  m.frame = frame;
  m.passedPos = m.shownPos = -1;
  ReadNextFrame(&m);
  m.state = kFrameMovieOpen;
  s.count++;
  TranscriptLine("frame movie %d:%d open, %d frames", scn, grp, frameCount);
  return 1;
}

int ReadNextFrame(FrameMovie* m) {
  if (m->framesRead >= m->frameCount || m->readStopped) return 0;
  const int payload = OpenStoredPackEntry(m->scn, m->grp);
  if (payload <= int(kFrameMovieHeaderSize)) {
    ClosePackFile();
    return 0;
  }
  // Each frame must fit both the buffer the header sized and the entry; a
  // frame that does not ends reading, and the frames read whole stay.
  const uint64_t limit =
      std::min<uint64_t>(m->framesSize, uint64_t(payload) - kFrameMovieHeaderSize);
  uint8_t* at = m->frames + m->readPos;
  bool whole =
      uint64_t(m->readPos) + kFrameLengthSize <= limit &&
      FileSeek(g_packs.fileHandle, int64_t(kFrameMovieHeaderSize) + m->readPos, SeekCur) >= 0 &&
      ReadBytes(at, kFrameLengthSize);
  const uint32_t length = whole ? LoadLe32(at) : 0;
  whole = whole && uint64_t(m->readPos) + kFrameLengthSize + length <= limit &&
          ReadBytes(at + kFrameLengthSize, length);
  ClosePackFile();
  if (!whole) {
    m->readStopped = 1;
    DebugTrace("frame movie %d:%d: frame %d does not fit; reading ends", m->scn, m->grp,
               m->framesRead);
    return 0;
  }
  m->framesRead++;
  m->readPos += kFrameLengthSize + length;
  return 1;
}

void AdvanceFrame(FrameMovie* m, int decode) {
  if (m->frameIndex >= m->frameCount) return;
  ReadNextFrame(m);
  uint32_t length = 0;
  // Only frames read whole are decoded: past the last one, the last
  // complete frame stays (decoded now when frames were passed undecoded).
  if (WholeFrameAt(m, &length)) {
    m->passedPos = m->decodePos;
    if (decode) DecodeFrameAt(m, m->decodePos);
    m->decodePos += kFrameLengthSize + length;
  } else if (decode && m->passedPos >= 0 && m->shownPos != m->passedPos) {
    DecodeFrameAt(m, uint32_t(m->passedPos));
  }
  if (decode) {
    ShowMovieFrame();
    if (m->frameIndex % kMovieKeyFrameSpacing == 0) m->decodedRun = 0;
  }
  m->frameIndex++;
}

void ShowMovieFrame() {
  const FrameMovie* m = CurrentMovie();
  if (!g_frameMovie.layerOn || !m) return;
  PaintFrame(*m);
  PresentWholeScreen();
}

void ComposeMovieOverlay(int width, int x, int yFromBottom, int height) {
  const FrameMovieState& s = g_frameMovie;
  const Surface* o = s.overlay;
  Surface* out = s.composedOverlay;
  if (!s.layerOn || !o || !out || !g_screen.maskPlane) return;
  const int64_t w = std::min(o->width, g_screen.frameWidth);
  const int64_t h = std::min(o->height, g_screen.frameHeight);
  const ClippedSpan cx = ClipSpanTo(x, width, w), cy = ClipSpanTo(yFromBottom, height, h);
  if (cx.length <= 0 || cy.length <= 0) return;
  for (int64_t r = cy.position; r < cy.position + cy.length; r++) {
    const uint16_t* e = g_screen.maskPlane + size_t(r) * size_t(g_screen.frameWidth);
    const uint8_t* in = o->pixels + size_t(r) * size_t(o->width) * 4;
    uint8_t* to = out->pixels + size_t(r) * size_t(out->width) * 4;
    for (int64_t c = cx.position; c < cx.position + cx.length; c++) {
      const int index = e[c] & 0xFF;
      if (index == 255) {
        memcpy(to + c * 4, in + c * 4, 4);
        continue;
      }
      const uint8_t* colour = s.colours + index * 4;
      const int a = std::min(((e[c] >> 8) / 2) * 5, 256);
      for (int b = 0; b < 4; b++)
        to[c * 4 + b] = uint8_t((colour[b] * a + in[c * 4 + b] * (256 - a)) >> 8);
    }
  }
}

void PresentMovieLayerRect() {
  const ScreenRect r = g_screen.dirtyRect;
  if (g_screen.dirtyPending && !ScreenRectEmpty(r)) {
    ComposeMovieOverlay(SaturatedSub(r.right, r.left), r.left,
                        SaturatedSub(g_screen.frameHeight, r.bottom),
                        SaturatedSub(r.bottom, r.top));
    ClearDirtyRect();
  }
}

void TickFrameMovie() {
  FrameMovie* m = CurrentMovie();
  if (!g_frameMovie.layerOn || !m) return;
  const uint32_t now = PlatformMilliseconds();
  uint64_t due = uint64_t(now - m->startTime) * kMovieFramesPerSecond / 1000;
  if (due <= uint64_t(std::max(m->frameIndex, 0))) return;
  const uint64_t count = uint64_t(m->frameCount);
  if (due >= count) {
    // Frame k shows once k + 1 frames are due, so the end comes before the
    // last frame has shown: a movie that stops there shows it first.
    if (!g_frameMovie.loop && g_frameMovie.playing) {
      while (m->frameIndex < m->frameCount - 1) AdvanceFrame(m, 0);
      AdvanceFrame(m, 1);
      TranscriptLine("frame movie %d:%d ends", m->scn, m->grp);
    }
    m->startTime += uint32_t(count * (due / count) * 1000 / kMovieFramesPerSecond);
    m->decodePos = 0;
    m->frameIndex = 0;
    if (!g_frameMovie.loop) {
      g_frameMovie.playing = 0;
      ShowMovieFrame();
      return;
    }
    due %= count;
    if (due == 0) {
      AdvanceFrame(m, 1);
      return;
    }
  }
  if (!g_frameMovie.playing) {
    ShowMovieFrame();
    return;
  }
  if (due == uint64_t(m->frameIndex) + 1 && !m->decodedRun) {
    AdvanceFrame(m, 1);
    return;
  }
  // Behind: frames are read without decoding, and decoding starts again at
  // the last multiple of 5 (every frame picture is complete).
  m->decodedRun = 1;
  const int32_t target = int32_t(due);
  const int32_t keyFrame = target - target % kMovieKeyFrameSpacing;
  if (m->frameIndex <= keyFrame) {
    while (m->frameIndex < keyFrame) AdvanceFrame(m, 0);
    AdvanceFrame(m, 1);
  }
  while (m->frameIndex < target) AdvanceFrame(m, 0);
}

// The movie of that index made current and back at its first frame; null
// when the index names no open movie.
static FrameMovie* RewindMovie(int32_t index) {
  FrameMovie* m = MovieAt(index);
  if (!m) return nullptr;
  g_frameMovie.current = index;
  m->frameIndex = 0;
  m->decodePos = 0;
  m->decodedRun = 0;
  return m;
}

void PlayFrameMovie(int32_t play, int32_t index) {
  FrameMovie* m = RewindMovie(index);
  if (!m) return;
  m->startTime = PlatformMilliseconds();
  g_frameMovie.playing = play != 0;
  if (play) AdvanceFrame(m, 1);
}

void SeekFrameMovie(int32_t index, int32_t frame) {
  FrameMovie* m = RewindMovie(index);
  if (!m) return;
  // A frame past the end shows the last one.
  const int32_t skip = std::clamp(frame, 0, m->frameCount - 1);
  for (int32_t i = 0; i < skip; i++) AdvanceFrame(m, 0);
  AdvanceFrame(m, 1);
}

void DrawFrameMovieOverlay(const uint8_t* data, size_t length, int32_t x, int32_t y) {
  Surface* o = g_frameMovie.overlay;
  if (!g_frameMovie.layerOn || !o) return;
  Surface* picture = UnpackPicture(data, length);
  if (!picture) return;
  // The overlay's rows lie bottom-up: a picture whose top-left is at (x, y)
  // on the screen has its centre on memory row H - h / 2 - y. It is copied
  // with its alpha (24-bit pictures opaque), not blended into the zeroed
  // overlay, whose alpha would stay 0.
  ConvertBlitViews(SurfaceView(o), FlippedSource(picture),
                   SaturateInt32(int64_t{x} + picture->width / 2),
                   SaturateInt32(int64_t{o->height} - picture->height / 2 - y));
  FreeSurface(picture);
  ComposeMovieOverlay(g_screen.frameWidth, 0, 0, g_screen.frameHeight);
}

void ClearFrameMovieOverlay(int32_t x, int32_t y, int32_t width, int32_t height) {
  Surface* o = g_frameMovie.overlay;
  if (!g_frameMovie.layerOn || !o) return;
  const int64_t bottom = int64_t{o->height} - y - height;
  const ClippedSpan cx = ClipSpanTo(x, width, o->width), cy = ClipSpanTo(bottom, height, o->height);
  if (cx.length <= 0 || cy.length <= 0) return;
  for (int64_t r = cy.position; r < cy.position + cy.length; r++)
    memset(o->pixels + (size_t(r) * size_t(o->width) + size_t(cx.position)) * 4, 0,
           size_t(cx.length) * 4);
  // What every frame gets must lose the cleared part too.
  ComposeMovieOverlay(int(cx.length), int(cx.position), int(cy.position), int(cy.length));
}

void StartFrameMovieFade(int32_t direction, int32_t duration, uint32_t colour) {
  FrameMovie* m = CurrentMovie();
  FrameMovieState& s = g_frameMovie;
  if (!s.layerOn || !m) return;
  s.fadeDirection = direction;
  s.fadeDuration = duration;
  s.fadeStart = PlatformMilliseconds();
  s.fadeRunning = duration != 0;
  m->fadeColour = colour;
  m->fadeLevel = direction ? int32_t{kMovieFadeFull} : 0;
}

int StepFrameMovieFade() {
  FrameMovieState& s = g_frameMovie;
  FrameMovie* m = CurrentMovie();
  if (!s.fadeRunning || !m) {
    s.fadeRunning = 0;
    return 0;
  }
  const bool toColour = s.fadeDirection == 1;
  // The duration comes from the script: one that is not positive ends the
  // fade at once rather than dividing by it.
  const int64_t level = s.fadeDuration > 0 ? int64_t(PlatformMilliseconds() - s.fadeStart) *
                                                 kMovieFadeFull / s.fadeDuration
                                           : int64_t{kMovieFadeFull};
  if (level < kMovieFadeFull) {
    m->fadeLevel = toColour ? int32_t(level) : kMovieFadeFull - int32_t(level);
    return 1;
  }
  m->fadeLevel = toColour ? int32_t{kMovieFadeFull} : 0;
  s.fadeRunning = 0;
  return 0;
}

void BeginFrameMovieLayer() {
  FrameMovieState& s = g_frameMovie;
  if (s.layerOn || !g_screen.backBuffer || !g_screen.displayBuffer) return;
  const int32_t w = g_game.screenWidth, h = g_game.screenHeight;
  s.overlay = ZeroedSurface(Bgra32, w, h);
  s.composedOverlay = ZeroedSurface(Bgra32, w, h);
  if (!s.overlay || !s.composedOverlay) {
    FreeSurface(s.overlay);
    FreeSurface(s.composedOverlay);
    s.overlay = s.composedOverlay = nullptr;
    return;
  }
  // The mask plane's colours are laid over the overlay opaque at their own
  // opacity: with a transparent fourth byte its text would wipe the overlay
  // out instead of showing.
  for (int i = 0; i < 256; i++) {
    const ColorEntry& c = g_screen.colorTable[i];
    const uint8_t bgra[4] = {c.blue, c.green, c.red, 255};
    memcpy(s.colours + i * 4, bgra, 4);
  }
  s.keptDisplay = g_screen.displayBuffer;
  g_screen.displayBuffer = g_screen.backBuffer;
  s.current = 0;
  s.layerOn = 1;
}

void EndFrameMovieLayer() {
  FrameMovieState& s = g_frameMovie;
  if (!s.layerOn) return;
  g_screen.displayBuffer = s.keptDisplay;
  s.keptDisplay = nullptr;
  FreeSurface(s.overlay);
  FreeSurface(s.composedOverlay);
  s.overlay = s.composedOverlay = nullptr;
  s.layerOn = 0;
}

void FreeFrameMovies() {
  FrameMovieState& s = g_frameMovie;
  for (int32_t i = 0; i < s.count; i++) {
    FreeSurface(s.movies[i].frame);
    free(s.movies[i].frames);
  }
  free(s.movies);
  s.movies = nullptr;
  s.count = 0;
  s.playing = 0;
  s.fadeRunning = 0;
}

void ResetFrameMovieState() {
  EndFrameMovieLayer();
  FreeFrameMovies();
  g_frameMovie = FrameMovieState{};
}
