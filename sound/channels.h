// The sixteen sound channels the rest of the engine plays on (channel 0 the
// voice, 1 the music, the others effects), voice clips read by number from
// the voice archives, the four levels, and the start and stop of the whole
// sound system for the main window.
//
// Main thread only.
#pragma once

#include <cstdint>

struct SoundObject;

enum : int {
  kChannelCount = 16,
  kVoiceChannel = 0,
  kMusicChannel = 1,
  kFirstEffectChannel = 2,
  // The channels ReapplyChannelVolumes gives the levels to (the voice, the
  // music and the first two effect channels).
  kReappliedChannels = 4,
  kChannelNameBytes = 64,
};

// What a channel holds, so a saved game could name it again.
struct SoundChannel {
  int loaded;  // 1 while it holds a sound worth restoring
  char fileName[kChannelNameBytes];
  int volume;  // the level given at the load
  int isStream;
  int loop;
};

// The player's four levels, in hundredths of a decibel (-10000..0).
struct SoundLevels {
  int voice;
  int stream;  // the music
  int effect;
  int master;
};

struct ChannelState {
  SoundObject* channelSounds[kChannelCount];
  SoundChannel soundChannels[kChannelCount];
  SoundLevels volumes;
  // Where the voice index starts in the first voice archive.
  uint32_t voiceIndexBase;
  // Whether music and voices can be heard at all: set before the window
  // exists, cleared when the sound device cannot start. They choose the
  // defaults of the voice and music system words.
  int soundAvailable;
  int voiceAvailable;
  // Voices from an installed disc: 0 at start, set by nothing yet.
  int soundFromDisc;
  // Copies of the data folder made at start-up: music and movies, voices,
  // and the install container. Heap copies, null until then: a folder path
  // may be as long as the system allows, and a copy cut short would name
  // another folder.
  char* musicFolder;
  char* voiceFolder;
  char* installFolder;
};
extern ChannelState g_channels;

// What the sound layer asks of the engine above it, filled by the engine.
// Empty entries are skipped (music source 0).
struct SoundEngineCalls {
  void (*updateCursorShape)();  // the voice cursor was switched on
  int32_t (*musicSource)();     // system word 11
};
extern SoundEngineCalls g_soundEngineCalls;

// The three folder copies, from the data folder (data/pack.h).
void CopySoundFolders();

// Start the sound device and its keep-alive stream; without a device, the
// box "DirectSoundの初期化に失敗しました" and music and voices off.
void StartSoundSystem();
// Free channels 0-15, then stop the device.
void FreeAllChannels();
// At a game reset and the scene's teardown: channels 0-3, the MCI devices
// and the system sound.
void FreeChannelsAndMci();

// name is the file's name in the data folder as the script gives it.
void LoadChannelSound(const char* name, int channel, int loop, int isStream);
void PlayChannelSound(const char* name, int channel, int loop);
void PlayChannel(int channel, int loop);
void StopChannel(int channel);
void FreeChannel(int channel);
// Play voice clip voiceNumber on channel 0; wait switches the voice cursor
// on. Returns wait when the voice plays, 0 when it does not.
int PlayVoice(int32_t voiceNumber, int wait);
void ReapplyChannelVolumes();
// How often channel's sound has played through since it started (1 for an
// empty channel or one outside the table).
int GetChannelLoops(int channel);
// Whether channel 0 holds a voice that has not played through yet.
int VoiceChannelPlaying();
void SetStreamChannelPosition(int milliseconds);

void ResetChannels();
