#include "script/movie_ops.h"

#include <cstdlib>
#include <cstring>

#include "core/modes.h"
#include "data/pack.h"
#include "platform/platform.h"
#include "screen/frame_movie.h"
#include "screen/screen.h"
#include "script/machine.h"
#include "script/picture_ops.h"
#include "script/sound_ops.h"
#include "sound/avi.h"
#include "sound/channels.h"

int OpPlayMovie() {
  char name[kMovieNameBytes];
  size_t length = FetchScriptText(name, sizeof name);
  bool hasDot = strchr(name, '.') != nullptr;
  // A name with ".avi" added must fit the buffer whole; a longer one is
  // refused (its bytes are consumed all the same), rather than cut to the
  // name of some other file.
  if (length + (hasDot ? 0 : 4) >= sizeof name) {
    DebugTrace("movie name of %zu bytes refused", length);
    return 1;
  }
  // The movie takes the sound output and the whole window.
  StopMusicBySource();
  FreeAllChannels();
  if (uint8_t* target = PresentTarget())
    memset(target, 0,
           static_cast<size_t>(g_screen.frameWidth) * g_screen.frameHeight * ScreenBpp());
  UnionDirtyRect(0, 0, g_screen.frameWidth, g_screen.frameHeight);
  if (!hasDot) strcat(name, ".avi");
  OpenAviMovie(name);
  StartAviMovie();
  PushMode(kModeAviMovie, 0);
  return 1;
}

// ---------------------------------------------------------------------------
// Frame-sequence movies.

int OpFrameMovieLayer() {
  if (EvalExpr() == 1)
    BeginFrameMovieLayer();
  else
    EndFrameMovieLayer();
  return 0;
}

int OpOpenFrameMovie() {
  ReadResourceRef();
  // A movie is read where it lies in the main pack; a missing main pack
  // shows its own box on the way.
  BeginPackFault(g_machine.currentScn != 0 ? kMainPackName : kScenarioPackName,
                 g_machine.currentGrp);
  if (OpenFrameMovie(g_machine.currentScn, g_machine.currentGrp)) return 0;
  if (g_frameMovie.movieError != kMovieErrorBadEntry) {
    DebugTrace("frame movie %d:%d not opened: error %d", g_machine.currentScn, g_machine.currentGrp,
               g_frameMovie.movieError);
    return 0;
  }
  if (g_gameFiles.fault.kind == kPackFaultNone) NotePackDamage("it is no frame movie");
  ReportPackFault();
  return 0;
}

int OpFrameMovieOverlay() {
  ReadResourceRef();
  int32_t x = EvalExpr();
  int32_t y = EvalExpr();
  uint32_t length = 0;
  uint8_t* data = LoadPackEntryOrReport(g_machine.currentScn, g_machine.currentGrp, &length);
  if (data) DrawFrameMovieOverlay(data, length, x, y);
  free(data);
  return 0;
}

int OpPlayFrameMovie() {
  int32_t index = EvalExpr();
  int32_t play = EvalExpr();
  PlayFrameMovie(play, index);
  return 0;
}

int OpSeekFrameMovie() {
  int32_t frame = EvalExpr();
  int32_t index = EvalExpr();
  SeekFrameMovie(index, frame);
  return 0;
}

int OpFrameMovieComposeSwitch() {
  g_frameMovie.useOverlay = EvalExpr();
  return 0;
}

int OpFrameMovieFade() {
  int32_t direction = EvalExpr();
  int32_t duration = EvalExpr();
  uint32_t colour = FetchScriptDword();
  StartFrameMovieFade(direction, duration, colour);
  if (duration != 0) PushMode(kModeMovieFade, 0);
  return 0;
}

int OpFrameMovieLoopSwitch() {
  g_frameMovie.loop = EvalExpr();
  return 0;
}

int OpWaitFrameMovie() {
  PushMode(kModeWaitMovie, 0);
  return 0;
}

int OpFreeFrameMovies() {
  FreeFrameMovies();
  return 0;
}

int OpClearFrameMovieOverlay() {
  ScriptRect r = ReadScriptRectOr(WholeFrameRect());
  ClearFrameMovieOverlay(r.x, r.y, r.w, r.h);
  return 0;
}
