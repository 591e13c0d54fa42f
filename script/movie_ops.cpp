#include "script/movie_ops.h"

#include <cstring>

#include "core/modes.h"
#include "engine/notbuilt.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "script/machine.h"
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
