// The MCI devices: the MIDI sequencer, the wave device and CD audio.
#include "sound/mci.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "data/pack.h"
#include "platform/file.h"
#include "platform/midi/midi.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "sound/cd_tracks.h"
#include "sound/channels.h"
#include "sound/midi_file.h"
#include "sound/mixer.h"
#include "sound/sound.h"
#include "sound/state.h"
#include "sound/wave.h"
#include "sound/wavefile.h"

MciState g_mci;

namespace {

// Our own texts for the device's errors.
const char kNoDevice[] = "The device is not present.";
const char kFileMissing[] = "The file cannot be found or read.";
const char kNotPlayable[] = "The file is not one this device plays.";
const char kNoSynthesizer[] = "The synthesizer cannot start.";

const char* const kDeviceNames[kMciDeviceCount] = {"midi", "wave", "cd"};

// A song larger than this is no song the sequencer would take.
const int64_t kMaxMidiBytes = 16 << 20;

enum : int32_t { kSourceXMid = 1, kSourceSMid = 2 };

// What the mixing thread needs to name a play in its notification; written
// by the main thread before the play starts.
struct PlayTag {
  std::atomic<int> id, serial;
};
PlayTag g_midiTag, g_waveTag, g_cdTag;

MciDeviceState& Device(int d) { return g_mci.devices[d]; }

void ShowError(const char* caption, const char* text) {
  if (g_mci.showErrors) PlatformMessageBox(caption, text, BoxOk);
}

// The end of a play reaches the main window as its notification.
void PostEnd(const PlayTag& tag) {
  EngineEvent e = {};
  e.kind = EventKind::MciNotify;
  e.x = tag.id.load();
  e.y = tag.serial.load();
  g_platform->postEvent(e);
}

void RenderMidi(void*, int16_t* frames, int count) {
  if (MidiSynthRender(g_mci.synth, frames, count)) PostEnd(g_midiTag);
}

void WaveEnded(void*) { PostEnd(g_waveTag); }
// The end of each CD track: the main window goes on with the next track of
// the range, or takes it as the end of the play.
void CdTrackEnded(void*) { PostEnd(g_cdTag); }

void StartPlay(int d, PlayTag* tag) {
  MciDeviceState& dev = Device(d);
  dev.playSerial++;
  tag->id = dev.id;
  tag->serial = dev.playSerial;
}

// The end of a play with notification, whose start cleared the open flag:
// open again, and playing when the play started; when it did not, its
// error is shown and the device closed.
bool PlayStarted(int d, bool started, const char* caption, const char* why, void (*close)()) {
  MciDeviceState& dev = Device(d);
  dev.open = 1;
  if (!started) {
    ShowError(caption, why);
    close();
    return false;
  }
  dev.playing = 1;
  return true;
}

void Opened(int d) {
  MciDeviceState& dev = Device(d);
  dev.open = dev.opened = 1;
  dev.playing = 0;
  dev.id = ++g_mci.nextDeviceId;
}

// The device closed: after a failure or by closing.
void Closed(int d) {
  MciDeviceState& dev = Device(d);
  int loop = dev.loop;
  dev = MciDeviceState();
  dev.loop = loop;  // the opcodes' setting outlives the device
}

void MidiOpenFailed(const char* text, const char* path) {
  // This failure is always shown, whatever the error-display setting says.
  PlatformMessageBox("Midi Open Error", text, BoxOk);
  PlatformMessageBox("Midi Open", ShownPath(path).c_str(), BoxOk);
}

// The wave device's voice over the converted image; null when the file is
// not a WAVE image the output plays.
SoundBuffer* MakeWaveVoice(const char* path, const char** why) {
  *why = kFileMissing;
  // Probe the header first: the converter's own boxes are for the engine's
  // sounds, not for this device.
  WaveFile* probe = OpenWaveFile(path);
  if (!probe) return nullptr;
  uint16_t tag = probe->format.formatTag;
  CloseWaveFile(probe);
  *why = kNotPlayable;
  if (tag != kWaveFormatPcm && tag != kWaveFormatMsAdpcm) return nullptr;
  uint32_t size = 0;
  uint8_t* image = ReadSoundFile(path, INT32_MAX, &size);
  *why = kFileMissing;
  if (!image) return nullptr;
  int converted = DecodeWave(image, size);
  delete[] image;
  *why = kNotPlayable;
  if (!converted) return nullptr;
  const uint8_t* wave = g_sound.convertedWave;
  uint32_t length = WaveImageDataLength(wave);
  SoundBuffer* buffer = nullptr;
  BufferResult r = CreateSoundBuffer(WaveImageFormat(wave), length, &buffer);
  if (r != kBufferOk) {
    *why = r == kBufferNoDevice ? kNoDevice : kNotPlayable;
    return nullptr;
  }
  void *part1, *part2;
  uint32_t bytes1, bytes2;
  if (LockSoundBuffer(buffer, 0, 0, &part1, &bytes1, &part2, &bytes2, true) != kBufferOk) {
    ReleaseSoundBuffer(buffer);
    return nullptr;
  }
  memcpy(part1, WaveImageData(wave), bytes1);
  UnlockSoundBuffer(buffer, part1, bytes1, part2, bytes2);
  SetSoundBufferEndHook(buffer, WaveEnded, nullptr);
  return buffer;
}

}  // namespace

const char* MidiSuffix(int32_t musicSource) {
  switch (musicSource) {
    case kSourceXMid:
      return "X.Mid";
    case kSourceSMid:
      return "S.Mid";
    default:
      return "M.Mid";
  }
}

// --- the MIDI sequencer ---

void OpenMidi() {
  if (Device(kMciMidi).opened) return;
  int32_t source = g_soundEngineCalls.musicSource ? g_soundEngineCalls.musicSource() : 0;
  char name[sizeof g_mci.midiName + 8];
  snprintf(name, sizeof name, "%s%s", g_mci.midiName, MidiSuffix(source));
  // A name that leaves the data folder is a file that is not there.
  std::string path;
  uint32_t size = 0;
  uint8_t* song =
      GameFilePath(name, &path) ? ReadSoundFile(path.c_str(), kMaxMidiBytes, &size) : nullptr;
  if (path.empty()) path = name;
  if (!song) return MidiOpenFailed(kFileMissing, path.c_str());
  // The song as the synthesizer gets it: what a sequencer would read of
  // it. A song without a note still plays, as silence for its length.
  std::vector<uint8_t> clean;
  int notes = 0;
  bool readable = CleanMidiSong(song, size, &clean, &notes);
  delete[] song;
  if (!readable) return MidiOpenFailed(kNotPlayable, path.c_str());
  if (!g_mci.synth) g_mci.synth = MidiSynthCreate(kAudioRate);
  if (!g_mci.synth) return MidiOpenFailed(kNoSynthesizer, path.c_str());
  uint8_t* kept = new (std::nothrow) uint8_t[clean.size()];
  if (!kept) return MidiOpenFailed(kFileMissing, path.c_str());
  memcpy(kept, clean.data(), clean.size());
  g_mci.midiSong = kept;
  g_mci.midiSongBytes = static_cast<uint32_t>(clean.size());
  Opened(kMciMidi);
  SetSoundGenerator(RenderMidi, nullptr);
  TranscriptLine("mci midi open %s", ShownPath(name).c_str());
}

void PlayMidi() {
  MciDeviceState& dev = Device(kMciMidi);
  if (!dev.open) return;
  dev.open = 0;
  PumpOneMessage();
  StartPlay(kMciMidi, &g_midiTag);
  bool started = MidiSynthPlay(g_mci.synth, g_mci.midiSong, g_mci.midiSongBytes);
  if (PlayStarted(kMciMidi, started, "Midi Play Error", kNotPlayable, CloseMidi))
    TranscriptLine("mci midi play");
}

void StopMidi() {
  MciDeviceState& dev = Device(kMciMidi);
  if (!dev.open) return;
  MidiSynthStop(g_mci.synth);
  dev.playing = 0;
  TranscriptLine("mci midi stop");
  PumpOneMessage();
}

void CloseMidi() {
  if (!Device(kMciMidi).open) return;
  SetSoundGenerator(nullptr, nullptr);
  MidiSynthStop(g_mci.synth);
  delete[] g_mci.midiSong;
  g_mci.midiSong = nullptr;
  g_mci.midiSongBytes = 0;
  Closed(kMciMidi);
  TranscriptLine("mci midi close");
  PumpOneMessage();
}

int MidiPlaying() { return Device(kMciMidi).open && Device(kMciMidi).playing; }

// --- the wave device ---

void OpenWaveMci(const char* path) {
  if (Device(kMciWave).opened) return;
  const char* why = kFileMissing;
  g_mci.waveBuffer = MakeWaveVoice(path, &why);
  if (!g_mci.waveBuffer) return ShowError("Wave Open Error", why);
  Opened(kMciWave);
  TranscriptLine("mci wave open");
}

void PlayWaveMci() {
  MciDeviceState& dev = Device(kMciWave);
  if (!dev.open) return;
  dev.open = 0;
  StopSoundBuffer(g_mci.waveBuffer);
  SetSoundBufferCursor(g_mci.waveBuffer, 0);
  PumpOneMessage();
  StartPlay(kMciWave, &g_waveTag);
  bool started = PlaySoundBuffer(g_mci.waveBuffer, false) == kBufferOk;
  if (PlayStarted(kMciWave, started, "Wave Play Error", kNoDevice, CloseWaveMci))
    TranscriptLine("mci wave play");
}

void StopWaveMci() {
  MciDeviceState& dev = Device(kMciWave);
  if (!dev.open) return;
  StopSoundBuffer(g_mci.waveBuffer);
  dev.playing = 0;
  TranscriptLine("mci wave stop");
  PumpOneMessage();
}

void CloseWaveMci() {
  if (!Device(kMciWave).open) return;
  ReleaseSoundBuffer(g_mci.waveBuffer);
  g_mci.waveBuffer = nullptr;
  Closed(kMciWave);
  TranscriptLine("mci wave close");
  PumpOneMessage();
}

// --- CD audio ---

void OpenCdAudio() {
  if (Device(kMciCd).opened) return;
  // The disc is the game's track files: without any there is no disc, and
  // the other devices are left as they are.
  g_mci.cdTrackCount = FindCdTracks();
  if (g_mci.cdTrackCount == 0) {
    TranscriptLine("mci cd open failed");
    return ShowError("CD Open Error", kNoDevice);
  }
  Opened(kMciCd);
  TranscriptLine("mci cd open %d tracks", g_mci.cdTrackCount);
}

bool CdPlayRange(int track, int trackCount, int offset, int toEnd, int* from, int* to) {
  int64_t first = int64_t{track} + (offset ? 1 : 0);
  // A track the disc does not hold plays nothing.
  if (first < 1 || first > trackCount) return false;
  int64_t last = toEnd ? int64_t{trackCount} + 1 : first + 1;
  *from = static_cast<int>(first);
  *to = last <= trackCount ? static_cast<int>(last) : 0;
  return true;
}

void PlayCdTrack() {
  TranscriptLine("mci cd play track %d", g_mci.cdTrack);
  MciDeviceState& dev = Device(kMciCd);
  if (!dev.open) return;
  StopCdAudio();
  int from, to;
  if (!CdPlayRange(g_mci.cdTrack, g_mci.cdTrackCount, g_mci.cdTrackOffset, g_mci.cdPlayToEnd, &from,
                   &to))
    return;
  dev.open = 0;
  StartPlay(kMciCd, &g_cdTag);
  bool started = PlayCdTracks(from, to, CdTrackEnded, nullptr);
  if (PlayStarted(kMciCd, started, "CD Play Error", kNotPlayable, CloseCdAudio))
    TranscriptLine("mci cd track %d", from);
}

void StopCdAudio() {
  MciDeviceState& dev = Device(kMciCd);
  if (!dev.open) return;
  StopCdTracks();
  dev.playing = 0;
  TranscriptLine("mci cd stop");
  PumpOneMessage();
}

void CloseCdAudio() {
  if (!Device(kMciCd).open) return;
  StopCdTracks();
  Closed(kMciCd);
  TranscriptLine("mci cd close");
  PumpOneMessage();
}

int CdAudioPlaying() { return Device(kMciCd).open && Device(kMciCd).playing; }

void StopSystemSound() { g_mci.systemSound = 0; }

int HandleMciNotify(int deviceId, int playSerial) {
  typedef void (*Operation)();
  static const Operation kPlay[kMciDeviceCount] = {PlayMidi, PlayWaveMci, PlayCdTrack};
  static const Operation kStop[kMciDeviceCount] = {StopMidi, StopWaveMci, StopCdAudio};
  for (int d = 0; d < kMciDeviceCount; d++) {
    const MciDeviceState& dev = Device(d);
    if (!dev.open || !dev.playing || dev.id != deviceId || dev.playSerial != playSerial) continue;
    if (d == kMciCd) {
      // A track within the range has ended: the next one plays, and the
      // play goes on.
      StartPlay(kMciCd, &g_cdTag);
      if (int next = PlayNextCdTrack()) {
        TranscriptLine("mci cd track %d", next);
        return -1;
      }
    }
    TranscriptLine("mci %s end", kDeviceNames[d]);
    (dev.loop ? kPlay : kStop)[d]();
    return d;
  }
  return -1;
}

void ResetMci() {
  ResetCdTracks();
  SetSoundGenerator(nullptr, nullptr);
  MidiSynthFree(g_mci.synth);
  delete[] g_mci.midiSong;
  if (g_mci.waveBuffer) ReleaseSoundBuffer(g_mci.waveBuffer);
  g_mci = MciState();
}
