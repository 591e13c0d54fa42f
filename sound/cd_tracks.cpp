#include "sound/cd_tracks.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "data/pack.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "sound/ogg.h"
#include "sound/sound.h"
#include "sound/wavefile.h"

namespace {

// Where a track's file lies, best first: the game folder before its "cd"
// subfolder, Ogg Vorbis before WAVE.
struct TrackPlace {
  const char* folder;  // relative to the game folder, with its separator
  const char* extension;
};
const TrackPlace kPlaces[] = {{"", ".ogg"}, {"", ".wav"}, {"cd/", ".ogg"}, {"cd/", ".wav"}};
const int kPlaceCount = static_cast<int>(sizeof kPlaces / sizeof kPlaces[0]);
const char kTrackStem[] = "track";
const size_t kTrackStemBytes = sizeof kTrackStem - 1;
const size_t kExtensionBytes = 4;  // ".ogg", ".wav"
enum : size_t { kTrackNameBytes = 32 };

struct CdTrackState {
  // Each track's file, relative to the game folder ("" for none).
  char names[kCdMaxTracks + 1][kTrackNameBytes];
  int place[kCdMaxTracks + 1];  // into kPlaces
  int count;
  int current;  // the track playing, 0 for none
  int last;     // the track after the range
  BufferEndHook ended;
  void* context;
  SoundObject* stream;
};
CdTrackState g_cd;

// The track of a file name "TrackNN.ext" (any case) and its place in
// folder; 0 when the name is no track's.
int TrackOfName(const std::string& name, const char* folder, int* place) {
  if (name.size() != kTrackStemBytes + 2 + kExtensionBytes) return 0;
  const char* n = name.c_str();
  if (!SameName(std::string_view(n, kTrackStemBytes), kTrackStem)) return 0;
  char tens = n[kTrackStemBytes], ones = n[kTrackStemBytes + 1];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return 0;
  int track = (tens - '0') * 10 + (ones - '0');
  if (track < 1) return 0;
  for (int p = 0; p < kPlaceCount; p++) {
    if (strcmp(kPlaces[p].folder, folder) == 0 &&
        SameName(std::string_view(n + kTrackStemBytes + 2, kExtensionBytes),
                 kPlaces[p].extension)) {
      *place = p;
      return track;
    }
  }
  return 0;
}

void ListTracks(const char* folder) {
  std::string path;
  std::vector<FolderEntry> entries;
  if (!GameFilePath(*folder ? folder : ".", &path) || !ListFolder(path.c_str(), &entries)) return;
  for (const FolderEntry& e : entries) {
    int place;
    int track = e.isFolder ? 0 : TrackOfName(e.name, folder, &place);
    if (!track || (g_cd.names[track][0] && g_cd.place[track] <= place)) continue;
    snprintf(g_cd.names[track], kTrackNameBytes, "%s%s", folder, e.name.c_str());
    g_cd.place[track] = place;
    if (track > g_cd.count) g_cd.count = track;
  }
}

// An Ogg Vorbis track as a stream over its image; quietly nothing when the
// reader refuses it (a copy is tried first: the stream's own failure is
// a box, and a track the disc cannot play only fails to play).
SoundObject* OggTrack(const char* path) {
  uint32_t size = 0;
  uint8_t* image = ReadSoundFile(path, INT32_MAX, &size);
  if (!image) return nullptr;
  uint8_t* probe = new (std::nothrow) uint8_t[size + 1];
  if (probe) memcpy(probe, image, size);
  OggMemReader* reader = probe ? OpenOggMemory(probe, size, true) : nullptr;
  if (!reader) {
    delete[] image;
    return nullptr;
  }
  CloseOggMemory(reader);
  return CreateStreamSound(image, size, 1, 0);
}

// A WAVE track as a stream read from its file; quietly nothing when it is
// not PCM the sound buffers play.
SoundObject* WaveTrack(const char* path) {
  WaveFile* probe = OpenWaveFile(path);
  bool playable = probe && SoundBufferFormatPlayable(probe->format);
  CloseWaveFile(probe);
  return playable ? LoadWaveSound(path, 1, 0) : nullptr;
}

bool StartTrack(int track) {
  if (track < 1 || track > g_cd.count || !g_cd.names[track][0]) return false;
  std::string path;
  if (!GameFilePath(g_cd.names[track], &path)) return false;
  bool ogg = strcmp(kPlaces[g_cd.place[track]].extension, ".ogg") == 0;
  SoundObject* s = ogg ? OggTrack(path.c_str()) : WaveTrack(path.c_str());
  if (!s) {
    DebugTrace("cd: track %d (%s) cannot be played", track, g_cd.names[track]);
    return false;
  }
  SetSoundLine(s, kSoundLineCompactDisc);
  SetStreamEndHook(s, g_cd.ended, g_cd.context);
  g_cd.stream = s;
  g_cd.current = track;
  PlaySoundObject(s);
  return true;
}

}  // namespace

int FindCdTracks() {
  StopCdTracks();
  CdTrackState fresh = {};
  g_cd = fresh;
  ListTracks("");
  ListTracks("cd/");
  return g_cd.count;
}

bool PlayCdTracks(int first, int last, BufferEndHook ended, void* context) {
  StopCdTracks();
  g_cd.ended = ended;
  g_cd.context = context;
  g_cd.last = last > 0 && last <= g_cd.count ? last : g_cd.count + 1;
  return StartTrack(first);
}

int PlayNextCdTrack() {
  int from = g_cd.current;
  StopCdTracks();
  if (from == 0) return 0;
  for (int track = from + 1; track < g_cd.last; track++)
    if (StartTrack(track)) return track;
  return 0;
}

void StopCdTracks() {
  if (g_cd.stream) FreeSoundObject(g_cd.stream);
  g_cd.stream = nullptr;
  g_cd.current = 0;
}

void ResetCdTracks() {
  StopCdTracks();
  CdTrackState fresh = {};
  g_cd = fresh;
}
