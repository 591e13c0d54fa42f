// Sound channels, voice clips and the sound system's start and stop.
#include "sound/channels.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/game.h"
#include "data/bytes.h"
#include "data/pack.h"
#include "data/packformat.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "sound/mci.h"
#include "sound/sound.h"

ChannelState g_channels;
SoundEngineCalls g_soundEngineCalls;

namespace {

enum : int { kMusicSourceFromDisk = 2 };  // system word 11: music files read piecewise
enum : uint32_t { kClipTagBytes = 4, kMinClipBytes = 12 };

bool ChannelOk(int channel) { return channel >= 0 && channel < kChannelCount; }

int32_t MusicSource() {
  return g_soundEngineCalls.musicSource ? g_soundEngineCalls.musicSource() : 0;
}

void ClearRecord(int channel) { g_channels.soundChannels[channel] = SoundChannel(); }

// A file of the data folder (a folder copy, null before start-up).
std::string FolderFile(const char* folder, const std::string& name) {
  return std::string(folder ? folder : "") + name;
}

char* CopyFolder(char* old, const char* base) {
  free(old);
  return strdup(base ? base : "");
}

// Read exactly n bytes; a short read is a failure.
bool ReadExactly(FileHandle file, void* out, size_t n) {
  return FileRead(file, out, n) == static_cast<long>(n);
}

// The voice index entry of voiceNumber, read whole from the first archive.
bool ReadVoiceEntry(int32_t voiceNumber, VoiceIndexEntry* entry) {
  std::string path = FolderFile(g_channels.voiceFolder, "voice0.dat");
  FileHandle file = FileOpen(path.c_str(), OpenRead);
  if (file < 0) return false;
  uint8_t bytes[kVoiceIndexEntrySize];
  uint16_t count = 0;
  bool ok = FileSeek(file, g_channels.voiceIndexBase, SeekSet) >= 0 &&
            ReadExactly(file, bytes, kVoiceIndexCountSize);
  if (ok) count = LoadLe16(bytes);
  // Numbers are 16 bits: one the index does not hold is no voice.
  ok = ok && voiceNumber >= 0 && voiceNumber < count;
  int64_t at = int64_t{g_channels.voiceIndexBase} + kVoiceIndexCountSize +
               int64_t{kVoiceIndexEntrySize} * voiceNumber;
  // An entry the file does not hold whole is no entry.
  ok = ok && FileSeek(file, at, SeekSet) == at && ReadExactly(file, bytes, sizeof bytes);
  FileClose(file);
  if (!ok) return false;
  ByteReader in(bytes, sizeof bytes);
  return ReadRecord(in, entry);
}

// The clip an entry names, as a new[] block of entry.size bytes; null when
// the archive is missing or does not hold the clip whole. The size comes
// from the file: it is checked against the archive before anything is
// allocated.
uint8_t* ReadVoiceClip(const VoiceIndexEntry& entry) {
  std::string path =
      FolderFile(g_channels.voiceFolder, "voice" + std::to_string(entry.voiceFileNo) + ".dat");
  FileHandle file = FileOpen(path.c_str(), OpenRead);
  if (file < 0) return nullptr;
  int64_t at = int64_t{entry.offset} + g_channels.voiceIndexBase;
  int64_t fileSize = FileSize(file);
  if (entry.size < kMinClipBytes || fileSize < 0 || at > fileSize ||
      int64_t{entry.size} > fileSize - at || FileSeek(file, at, SeekSet) != at) {
    FileClose(file);
    return nullptr;
  }
  uint8_t* clip = new (std::nothrow) uint8_t[entry.size];
  if (!clip) {
    FileClose(file);
    PlatformMessageBox("エラー", "読み込み用メモリの確保に失敗しました。", BoxOk);
    return nullptr;
  }
  bool whole = ReadExactly(file, clip, entry.size);
  FileClose(file);
  if (!whole) {
    delete[] clip;
    return nullptr;
  }
  return clip;
}

}  // namespace

void CopySoundFolders() {
  const char* base = g_gameFiles.basePath;
  g_channels.musicFolder = CopyFolder(g_channels.musicFolder, base);
  g_channels.voiceFolder = CopyFolder(g_channels.voiceFolder, base);
  g_channels.installFolder = CopyFolder(g_channels.installFolder, base);
}

void StartSoundSystem() {
  // Already running (a start without the stop that a movie makes): a second
  // keep-alive stream would only be lost.
  if (g_sound.directSound) return;
  if (!StartDirectSound()) {
    PlatformMessageBox("DirectX", "DirectSoundの初期化に失敗しました", BoxOk);
    g_channels.soundAvailable = 0;
    g_channels.voiceAvailable = 0;
    return;
  }
  g_channels.voiceIndexBase = 0;
}

void FreeAllChannels() {
  for (int c = 0; c < kChannelCount; c++) FreeChannel(c);
  StopDirectSound();
}

void FreeChannelsAndMci() {
  for (int c = 0; c < kReappliedChannels; c++) FreeChannel(c);
  CloseWaveMci();
  StopMidi();
  CloseMidi();
  StopSystemSound();
  StopCdAudio();
  CloseCdAudio();
}

void LoadChannelSound(const char* name, int channel, int loop, int isStream) {
  if (!ChannelOk(channel)) return;
  g_channels.soundChannels[channel].loaded = 0;
  FreeChannel(channel);
  // The record keeps the name as given; one it cannot hold is refused, as
  // is one that leaves the data folder.
  if (strlen(name) >= kChannelNameBytes) {
    DebugTrace("sound: the name %s is too long for a channel", name);
    return;
  }
  std::string path;
  if (!GameFilePath(name, &path)) return;
  SoundObject* sound;
  int level;
  if (isStream) {
    sound = LoadWaveSound(path.c_str(), MusicSource() == kMusicSourceFromDisk ? 1 : 0, loop);
    level = g_channels.volumes.stream;
  } else {
    sound = LoadStaticSound(path.c_str(), loop);
    level = g_channels.volumes.effect;
  }
  if (!sound) return;
  g_channels.channelSounds[channel] = sound;
  SetSoundVolume(sound, level);
  ApplySoundVolumes();
  SoundChannel& r = g_channels.soundChannels[channel];
  snprintf(r.fileName, sizeof r.fileName, "%s", name);
  r.isStream = isStream;
  r.loop = loop;
  r.volume = level;
  r.loaded = 1;
  TranscriptLine("channel %d load %s %s loop %d", channel, ShownPath(name).c_str(),
                 isStream ? "stream" : "static", loop);
}

void PlayChannelSound(const char* name, int channel, int loop) {
  if (!ChannelOk(channel)) return;
  LoadChannelSound(name, channel, loop, 0);
  SetSoundVolume(g_channels.channelSounds[channel], g_channels.volumes.effect);
  ApplySoundVolumes();
  PlayChannel(channel, loop);
  // A one-shot effect is over before a saved game could want it back.
  if (!loop) g_channels.soundChannels[channel].loaded = 0;
}

void PlayChannel(int channel, int loop) {
  if (!ChannelOk(channel)) return;
  SoundObject* sound = g_channels.channelSounds[channel];
  SetSoundLoop(sound, loop);
  PlaySoundObject(sound);
  g_channels.soundChannels[channel].loop = loop;
  if (sound) TranscriptLine("channel %d play loop %d", channel, loop);
}

void StopChannel(int channel) {
  if (!ChannelOk(channel) || !g_channels.channelSounds[channel]) return;
  StopSoundObject(g_channels.channelSounds[channel]);
  TranscriptLine("channel %d stop", channel);
}

void FreeChannel(int channel) {
  if (!ChannelOk(channel)) return;
  if (SoundObject* sound = g_channels.channelSounds[channel]) {
    FreeSoundObject(sound);
    TranscriptLine("channel %d free", channel);
  }
  g_channels.channelSounds[channel] = nullptr;
  ClearRecord(channel);
}

int PlayVoice(int32_t voiceNumber, int wait) {
  FreeChannel(kVoiceChannel);
  VoiceIndexEntry entry;
  if (!ReadVoiceEntry(voiceNumber, &entry)) return 0;
  uint8_t* clip = ReadVoiceClip(entry);
  if (!clip) return 0;
  bool riff = memcmp(clip, "RIFF", kClipTagBytes) == 0;
  if (!riff && memcmp(clip, "OggS", kClipTagBytes) != 0) {
    PlatformMessageBox("Convert", "Read File Unsupported format.", BoxOk);
    delete[] clip;
    return 0;
  }
  PumpOneMessage();
  FreeChannel(kVoiceChannel);
  SoundObject* sound;
  if (riff) {
    sound = CreateStaticSoundFromImage(clip, entry.size);
    delete[] clip;
  } else {
    // The stream keeps the clip.
    sound = CreateStreamSound(clip, entry.size, 0, 0);
  }
  if (!sound) return 0;
  g_channels.channelSounds[kVoiceChannel] = sound;
  SetSoundVolume(sound, g_channels.volumes.voice);
  ApplySoundVolumes();
  TranscriptLine("channel 0 voice %d %s", voiceNumber, riff ? "static" : "stream");
  PlayChannel(kVoiceChannel, g_channels.soundChannels[kVoiceChannel].loop);
  g_cursor.voiceCursor = wait;
  if (wait && g_soundEngineCalls.updateCursorShape) g_soundEngineCalls.updateCursorShape();
  return wait;
}

void ReapplyChannelVolumes() {
  const SoundLevels& v = g_channels.volumes;
  const int levels[kReappliedChannels] = {v.voice, v.stream, v.effect, v.effect};
  SetMasterVolume(v.master);
  for (int c = 0; c < kReappliedChannels; c++) {
    SetSoundVolume(g_channels.channelSounds[c], levels[c]);
    g_channels.soundChannels[c].volume = levels[c];
  }
  ApplySoundVolumes();
}

int GetChannelLoops(int channel) {
  if (!ChannelOk(channel)) return 1;
  return GetSoundLoops(g_channels.channelSounds[channel]);
}

int VoiceChannelPlaying() { return GetChannelLoops(kVoiceChannel) == 0; }

void SetStreamChannelPosition(int milliseconds) {
  SetStreamLoopPoint(g_channels.channelSounds[kMusicChannel], milliseconds);
}

void ResetChannels() {
  // The sound objects themselves go with the sound layer's reset.
  free(g_channels.musicFolder);
  free(g_channels.voiceFolder);
  free(g_channels.installFolder);
  g_channels = ChannelState();
  g_channels.soundAvailable = 1;
  g_channels.voiceAvailable = 1;
  g_soundEngineCalls = SoundEngineCalls();
}
