#include "script/sound_ops.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/mainloop.h"
#include "engine/window.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "screen/text_window.h"
#include "script/machine.h"
#include "script/services.h"
#include "script/system_words.h"
#include "script/vars.h"
#include "sound/channels.h"
#include "sound/mci.h"
#include "sound/mixer.h"

SoundOpState g_soundOps;

namespace {

// Kinds of opcodes 181 and 182 (any other kind is the effects level).
enum : int32_t { kVolumeKindMaster = -1, kVolumeKindVoice = 0, kVolumeKindMusic = 1 };
// Opcode 173's modes.
enum : int32_t { kVoiceModeMessage = -1, kVoiceModeWait = 1 };
// Opcode 173's byte that takes the voice number of opcode 34.
enum : uint8_t { kVoiceFromOpcode34 = 255 };
// Opcode 175's name, and the path built from it.
enum : size_t { kWaveNameBytes = 256 };

int32_t Word(int index) { return g_vars.localVars ? g_vars.localVars[index] : 0; }

bool MusicOn() { return Word(kWordMusic) == 1 && g_channels.soundAvailable; }
bool FromCd() { return Word(kWordMusicSource) == kMusicSourceCd; }
bool MusicIsWave() { return strstr(g_soundOps.musicName, ".wav") != nullptr; }

// Name table rows come from the script: one outside the table names nothing.
const NameRow* NameTableRow(const NameRow* table, int32_t index) {
  if (!table || index < 0 || index >= kNameRows) return nullptr;
  return &table[index];
}

// An effect's file: its name in table B and ".wav"; false when the row is
// missing or the name does not fit the buffer.
bool EffectFileName(int32_t index, char* out, size_t size) {
  const NameRow* row = NameTableRow(g_services.effectNames, index);
  if (!row) return false;
  int n =
      snprintf(out, size, "%.*s.wav", static_cast<int>(strnlen(row->name, kNameLength)), row->name);
  return n >= 0 && static_cast<size_t>(n) < size;
}

bool ChannelOk(int32_t channel) { return channel >= 0 && channel < kChannelCount; }

// The CD device starts over: stopped, closed and opened again.
void ReopenCd() {
  StopCdAudio();
  CloseCdAudio();
  OpenCdAudio();
}

int* VolumeOf(int32_t kind) {
  SoundLevels& v = g_channels.volumes;
  switch (kind) {
    case kVolumeKindMaster:
      return &v.master;
    case kVolumeKindVoice:
      return &v.voice;
    case kVolumeKindMusic:
      return &v.stream;
    default:
      return &v.effect;
  }
}

// The recorded music made ready for the source now chosen: the CD device
// opened afresh, the wave music on channel 1 from the loop point of its
// row, or the MIDI song opened.
void LoadRecordedMusic() {
  if (FromCd()) {
    ReopenCd();
  } else if (MusicIsWave()) {
    LoadChannelSound(g_soundOps.musicName, kMusicChannel, 0, 1);
    const NameRow* row = NameTableRow(g_services.musicNames, g_soundOps.musicIndex);
    SetStreamChannelPosition(row ? row->value : 0);
  } else {
    StopMidi();
    CloseMidi();
    snprintf(g_mci.midiName, sizeof g_mci.midiName, "%s", g_soundOps.musicName);
    OpenMidi();
  }
}

// Whether the recorded music is what the source's device holds.
bool RecordedMusicLoaded() {
  if (FromCd()) return g_mci.devices[kMciCd].opened != 0;
  if (MusicIsWave()) {
    const SoundChannel& r = g_channels.soundChannels[kMusicChannel];
    return g_channels.channelSounds[kMusicChannel] && r.loaded &&
           strcmp(r.fileName, g_soundOps.musicName) == 0;
  }
  return g_mci.devices[kMciMidi].opened && strcmp(g_mci.midiName, g_soundOps.musicName) == 0;
}

}  // namespace

int OpSetCdTrack() {
  g_mci.cdTrack = EvalExpr();
  return 1;
}

int OpLoadMusic() {
  int32_t index = EvalExpr();
  const NameRow* row = NameTableRow(g_services.musicNames, index);
  if (!row) return 1;
  g_soundOps.musicIndex = index;
  std::string lower = LowerCaseName(std::string_view(row->name, strnlen(row->name, kNameLength)));
  snprintf(g_soundOps.musicName, sizeof g_soundOps.musicName, "%s", lower.c_str());
  g_soundOps.musicAwaitsLoad = !MusicOn();
  if (MusicOn()) LoadRecordedMusic();
  return 1;
}

int OpPlayMusic() {
  int loop = FetchScriptByte() == 1;
  g_soundOps.musicLoop = loop;
  g_mci.devices[kMciMidi].loop = loop;
  g_mci.devices[kMciCd].loop = loop;
  if (!MusicOn()) return 1;
  // Music named while it was switched off is loaded now, so switching it on
  // and playing it is heard. Music that was loaded (whether or not its
  // device opened) or freed since is not loaded again: a device that is
  // closed plays nothing, and a song that failed to open is reported once.
  if (g_soundOps.musicAwaitsLoad && !RecordedMusicLoaded()) LoadRecordedMusic();
  g_soundOps.musicAwaitsLoad = 0;
  if (FromCd())
    PlayCdTrack();
  else if (MusicIsWave())
    PlayChannel(kMusicChannel, loop);
  else
    PlayMidi();
  g_loop.mciNotified = 0;
  return 1;
}

void StopMusicBySource() {
  if (FromCd())
    StopCdAudio();
  else if (MusicIsWave())
    FreeChannel(kMusicChannel);
  else
    StopMidi();
  g_loop.mciNotified = 0;
}

int OpStopMusic() {
  StopMidi();
  StopChannel(kMusicChannel);
  StopCdAudio();
  g_loop.mciNotified = 0;
  return 1;
}

int OpFreeMusic() {
  if (FromCd()) {
    CloseCdAudio();
  } else {
    CloseMidi();
    FreeChannel(kMusicChannel);
  }
  return 1;
}

int OpWaitMidi() {
  // Only a MIDI song is waited for: a script's timing does not change with
  // the music source (the CD's end sets the music-ended flag all the same).
  if ((Word(kWordMusic) == 1 || g_channels.soundAvailable) && MidiPlaying())
    PushMode(kModeWaitMci, 0);
  return 1;
}

int OpMusicEnded() {
  if (g_vars.localVars) g_vars.localVars[kWordResult] = g_loop.mciNotified;
  return 1;
}

int OpSetMusicPosition() {
  SetStreamChannelPosition(EvalExpr());
  return 1;
}

int OpPlayEffect() {
  int32_t index = EvalExpr();
  int32_t channel = EvalExpr();
  int32_t loop = EvalExpr();
  char name[kMusicNameBytes];
  if (Word(kWordSoundEffects) == 0 || !ChannelOk(channel) ||
      !EffectFileName(index, name, sizeof name))
    return 1;
  StopChannel(channel);
  PlayChannelSound(name, channel, loop);
  return 1;
}

int OpFreeChannel() {
  int32_t channel = EvalExpr();
  if (ChannelOk(channel)) FreeChannel(channel);
  return 1;
}

int OpPlayVoice() {
  int32_t mode = EvalExpr();
  int32_t voice = FetchScriptByte() == kVoiceFromOpcode34
                      ? g_services.voiceNumber
                      : static_cast<int32_t>(FetchScriptDword());
  if (Word(kWordVoice) != 1 || g_window.skipMode || !g_channels.voiceAvailable) return 1;
  if (mode == kVoiceModeMessage) voice = g_message.currentVoice;
  if (voice < 0) return 1;
  PlayVoice(voice, 1);
  if (mode == kVoiceModeWait) PushMode(kModeWaitVoice, kVoiceChannel);
  return 1;
}

int OpWaitVoice() {
  PushMode(kModeWaitVoice, kVoiceChannel);
  return 1;
}

int OpPlayWaveFile() {
  char name[kWaveNameBytes];
  size_t length = FetchScriptText(name, sizeof name);
  // A name the buffer cannot hold whole, or one that leaves the data
  // folder, opens nothing.
  if (length >= sizeof name || !IsSafeGameName(name)) return 1;
  std::string path =
      std::string(g_channels.musicFolder ? g_channels.musicFolder : "") + "\\" + name;
  OpenWaveMci(path.c_str());
  PlayWaveMci();
  return 1;
}

int OpStopWaveFile() {
  StopWaveMci();
  CloseWaveMci();
  return 1;
}

int OpPlayLoopingSound() {
  int32_t index = EvalExpr();
  char name[kMusicNameBytes];
  if (Word(kWordSoundEffects) == 0 || g_window.skipMode ||
      !EffectFileName(index, name, sizeof name))
    return 1;
  LoadChannelSound(name, kMusicChannel, 1, 1);
  PlayChannel(kMusicChannel, 1);
  return 1;
}

int OpFreeMusicChannel() {
  FreeChannel(kMusicChannel);
  return 1;
}

int OpSkipExpr() {
  EvalExpr();
  return 1;
}

int OpReadVolume() {
  int32_t kind = EvalExpr();
  if (g_vars.localVars) g_vars.localVars[kWordResult] = -*VolumeOf(kind);
  return 1;
}

int OpSetVolume() {
  int32_t kind = EvalExpr();
  int64_t value = EvalExpr();
  // Levels run from silence to full; a value beyond (or one whose negation
  // does not fit) is taken at the nearer end.
  *VolumeOf(kind) = static_cast<int>(std::clamp<int64_t>(-value, kLevelSilent, kLevelFull));
  ReapplyChannelVolumes();
  return 1;
}

void ResetSoundOps() { g_soundOps = SoundOpState(); }
