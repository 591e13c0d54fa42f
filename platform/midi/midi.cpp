#include "platform/midi/midi.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/file.h"
#include "platform/platform.h"

// The synthesizer's library loads and renders with OpenMP; its team of
// threads spins between our small blocks and brings no speed (one song, one
// synthesizer), so every thread that makes or renders a synthesizer asks for
// a team of one before the library's first parallel work there.
extern "C" void omp_set_num_threads(int count);

struct MidiSynth {
  std::mutex lock;
  fluid_settings_t* settings;
  fluid_synth_t* synth;
  fluid_player_t* player;  // the song playing, null when stopped
  bool endReported;        // the song's end was reported once
  // Frames rendered since the song started: the player reads the song in
  // the first block the synthesizer renders after that, and only then
  // knows its length.
  int64_t framesPlayed;
  std::vector<float> scratch;
};

namespace {

// Where Debian puts the General MIDI SoundFonts, the one we install first.
const char* const kSoundFonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf3/default-GM.sf3",
};

// Rendered in steps of this many frames, so the scratch block stays small.
const int kRenderStep = 1024;

void TraceSynthMessage(int level, const char* message, void*) { DebugTrace("midi: %s", message); }

// The synthesizer's own messages go to the trace: errors only.
void QuietLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    fluid_set_log_function(FLUID_PANIC, TraceSynthMessage, nullptr);
    fluid_set_log_function(FLUID_ERR, TraceSynthMessage, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  });
}

void DropPlayer(MidiSynth* s) {
  if (!s->player) return;
  fluid_player_stop(s->player);
  delete_fluid_player(s->player);
  s->player = nullptr;
}

// The song has played its last tick. The player itself reports the end
// only once the last notes have faded, seconds later; the song ends with
// its last event, and a song of no length (its tracks end at their start)
// as soon as the player has read it.
bool SongEnded(MidiSynth* s) {
  if (fluid_player_get_status(s->player) == FLUID_PLAYER_DONE) return true;
  bool read = s->framesPlayed >= fluid_synth_get_internal_bufsize(s->synth);
  return read &&
         fluid_player_get_current_tick(s->player) >= fluid_player_get_total_ticks(s->player);
}

// The team size is a setting of each thread: asked once a thread.
void OneOpenMpThread() {
  static thread_local bool asked = (omp_set_num_threads(1), true);
  (void)asked;
}

inline int16_t ToSample(float v) {
  float scaled = v * 32767.0f;
  // Clamped before the conversion: a float out of the int range has no
  // defined conversion.
  scaled = std::clamp(scaled, -32768.0f, 32767.0f);
  return static_cast<int16_t>(scaled);
}

}  // namespace

const char* MidiSoundFontPath() {
  const char* own = getenv("VANTOR_SOUNDFONT");
  if (own && *own) return own;
  for (const char* path : kSoundFonts)
    if (FileExists(path)) return path;
  return nullptr;
}

MidiSynth* MidiSynthCreate(int rate) {
  QuietLibrary();
  OneOpenMpThread();
  const char* font = MidiSoundFontPath();
  if (!font) {
    DebugTrace("midi: no General MIDI SoundFont installed");
    return nullptr;
  }
  MidiSynth* s = new (std::nothrow) MidiSynth();
  if (!s) return nullptr;
  s->settings = new_fluid_settings();
  if (s->settings) {
    fluid_settings_setnum(s->settings, "synth.sample-rate", rate);
    // Rendered on our own thread only, under our own lock.
    fluid_settings_setint(s->settings, "synth.threadsafe-api", 0);
    fluid_settings_setint(s->settings, "synth.cpu-cores", 1);
    // Timed by the frames rendered, never by the wall clock.
    fluid_settings_setstr(s->settings, "player.timing-source", "sample");
    s->synth = new_fluid_synth(s->settings);
  }
  if (!s->synth || fluid_synth_sfload(s->synth, font, 1) == FLUID_FAILED) {
    DebugTrace("midi: cannot start the synthesizer with %s", font);
    MidiSynthFree(s);
    return nullptr;
  }
  s->scratch.resize(2 * kRenderStep);
  return s;
}

void MidiSynthFree(MidiSynth* s) {
  if (!s) return;
  DropPlayer(s);
  if (s->synth) delete_fluid_synth(s->synth);
  if (s->settings) delete_fluid_settings(s->settings);
  delete s;
}

bool MidiLooksLikeSong(const uint8_t* data, size_t size) {
  if (!data || size < 14 || memcmp(data, "MThd", 4) != 0) return false;
  uint32_t headerSize = (uint32_t{data[4]} << 24) | (data[5] << 16) | (data[6] << 8) | data[7];
  uint32_t tracks = (data[10] << 8) | data[11];
  if (headerSize < 6 || tracks == 0 || headerSize > size - 8 || size - 8 - headerSize < 8)
    return false;
  return memcmp(data + 8 + headerSize, "MTrk", 4) == 0;
}

bool MidiSynthPlay(MidiSynth* s, const uint8_t* song, size_t size) {
  if (!s || !MidiLooksLikeSong(song, size)) return false;
  std::lock_guard<std::mutex> hold(s->lock);
  DropPlayer(s);
  // Every play starts from the same synthesizer state, so a song sounds
  // the same each time.
  fluid_synth_system_reset(s->synth);
  s->endReported = false;
  s->framesPlayed = 0;
  s->player = new_fluid_player(s->synth);
  if (!s->player) return false;
  if (fluid_player_add_mem(s->player, song, size) != FLUID_OK ||
      fluid_player_play(s->player) != FLUID_OK) {
    DropPlayer(s);
    return false;
  }
  return true;
}

void MidiSynthStop(MidiSynth* s) {
  if (!s) return;
  std::lock_guard<std::mutex> hold(s->lock);
  DropPlayer(s);
  fluid_synth_all_notes_off(s->synth, -1);
}

bool MidiSynthPlaying(MidiSynth* s) {
  if (!s) return false;
  std::lock_guard<std::mutex> hold(s->lock);
  return s->player && !SongEnded(s);
}

bool MidiSynthRender(MidiSynth* s, int16_t* frames, int count) {
  OneOpenMpThread();
  std::lock_guard<std::mutex> hold(s->lock);
  float* buf = s->scratch.data();
  while (count > 0) {
    int n = std::min(count, kRenderStep);
    fluid_synth_write_float(s->synth, n, buf, 0, 2, buf, 1, 2);
    s->framesPlayed += n;
    for (int i = 0; i < 2 * n; i++) frames[i] = ToSample(buf[i]);
    frames += 2 * n;
    count -= n;
  }
  if (!s->player || s->endReported || !SongEnded(s)) return false;
  s->endReported = true;
  return true;
}
