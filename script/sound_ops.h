// Handlers of the sound, music and CD-track opcodes: music from name table
// A (a ".wav" name streams on channel 1, any other plays as MIDI or, with
// the CD as the music source, from the disc), effects from name table B,
// voices, the MCI wave device and the four levels.
#pragma once

#include <cstdint>

enum : int { kMusicNameBytes = 256 };

struct SoundOpState {
  int32_t musicIndex;               // into name table A
  char musicName[kMusicNameBytes];  // its name, lower-cased
  int32_t musicLoop;                // the play opcode's loop flag: 1 looped, 0 once
  int musicAwaitsLoad;              // named while music was off, not loaded since
};
extern SoundOpState g_soundOps;

int OpSetCdTrack();
int OpLoadMusic();
int OpPlayMusic();
// Before a movie: the music stops as its source plays it (CD audio, a
// ".wav" stream on the music channel, or MIDI) and the music-ended flag is
// cleared.
void StopMusicBySource();
int OpStopMusic();
int OpFreeMusic();
int OpWaitMidi();
int OpMusicEnded();
int OpSetMusicPosition();
int OpPlayEffect();
int OpFreeChannel();
int OpPlayVoice();
int OpWaitVoice();
int OpPlayWaveFile();
int OpStopWaveFile();
int OpPlayLoopingSound();
int OpFreeMusicChannel();
int OpSkipExpr();
int OpReadVolume();
int OpSetVolume();

void ResetSoundOps();
