// Calls of the script machine and its opcodes into parts of the engine that
// are not built yet. Each does nothing a player could see and says so in its
// name; the change that builds the real routine replaces its callers here.
#pragma once

#include <cstdint>

#include "screen/notbuilt.h"

// The engine's start-up, scene teardown and game reset reach every
// subsystem's work areas; one routine per subsystem and step, called where
// that step belongs.
// Layers and frame movies (ending the layer mode).
void FreeLayersAndFrameMoviesNotBuilt();
// Sound channels 0-3, the music devices and the system sound.
void FreeChannelsAndMciNotBuilt();
// The music, stopped as its source plays it (CD audio, a ".wav" stream on
// channel 1, or MIDI), with the music-ended flag cleared: before a movie.
void StopMusicBySourceNotBuilt();
// The settings file.
void InitEnvFileNotBuilt();
void WriteEnvFileNotBuilt();
// Sound device presence (the voice and music system words' defaults).
int SoundAvailableNotBuilt();
int VoiceAvailableNotBuilt();
// The system opcodes' and the message display's calls into the layers.
void PlayLayerTrackNotBuilt(int id, int flags);
// The message display's calls into the sound channels: a voice clip on
// channel 0 (returns wait when it plays, else 0), a channel stopped, a
// sound file loaded and played on a channel, the system sound stopped.
int PlayVoiceNotBuilt(int voiceNumber, int wait);
void StopChannelNotBuilt(int channel);
void PlayChannelSoundNotBuilt(const char* name, int channel, int loop);
void StopSystemSoundNotBuilt();
