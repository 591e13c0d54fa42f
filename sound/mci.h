// Music through the three MCI devices: the MIDI sequencer (a song rendered
// by the synthesizer of platform/midi into the output), the wave device (a
// WAVE file played once by a voice of the output) and the CD audio device
// (the game's track files, sound/cd_tracks.h; without any it does not
// open). Each is opened once and played with a notification to the main
// window at its end, which plays it again when its loop flag is set
// (HandleMciNotify).
//
// Every operation does nothing when its device is not in the state it
// needs: closed to open, open to play, stop or close. Errors are shown only
// with the error-display setting on (no one sets it), except the MIDI open
// failure, which always shows its two boxes. Main thread only.
#pragma once

#include <cstdint>

struct MidiSynth;
struct SoundBuffer;

enum MciDevice : int { kMciMidi = 0, kMciWave = 1, kMciCd = 2, kMciDeviceCount = 3 };

struct MciDeviceState {
  int open;    // usable: cleared while a command runs and after a failure
  int opened;  // cleared only by closing
  int loop;    // set by the music opcodes: play again at the end
  int id;      // given at each open; the notification names it
  int playing;
  // Counts the plays, so a notification left over from an earlier play
  // (one stopped since) is told apart.
  int playSerial;
};

struct MciState {
  MciDeviceState devices[kMciDeviceCount];
  int nextDeviceId;
  int showErrors;  // the error-display setting
  // The MIDI song: its name as the script set it (without the suffix),
  // the file read at the open.
  char midiName[256];
  uint8_t* midiSong;
  uint32_t midiSongBytes;
  MidiSynth* synth;  // made at the first open, kept for the run
  // The wave device's voice.
  SoundBuffer* waveBuffer;
  // The CD: its tracks (read at the open), the track to play, a one-track
  // offset and play-to-the-end.
  int cdTrackCount;
  int cdTrack;
  int cdTrackOffset;
  int cdPlayToEnd;
  int systemSound;  // a system sound is playing
};
extern MciState g_mci;

// The MIDI file's suffix for system word 11 (the music source).
const char* MidiSuffix(int32_t musicSource);

void OpenMidi();
void PlayMidi();
void StopMidi();
void CloseMidi();
// Whether the MIDI song is playing (has not ended or been stopped).
int MidiPlaying();

// path: the file as the caller built it.
void OpenWaveMci(const char* path);
void PlayWaveMci();
void StopWaveMci();
void CloseWaveMci();

void OpenCdAudio();
void PlayCdTrack();
void StopCdAudio();
void CloseCdAudio();
// Whether the CD plays (has not ended or been stopped).
int CdAudioPlaying();
// The tracks PlayCdTrack asks the drive for: from, and to (0 when it plays
// to the disc's end without one). False when the track lies beyond the disc.
bool CdPlayRange(int track, int trackCount, int offset, int toEnd, int* from, int* to);

void StopSystemSound();

// The main window's MCI notification (an event of kind MciNotify: x the
// device id, y the play it ends). Returns the device it was for, or -1
// when no device is waiting for it.
int HandleMciNotify(int deviceId, int playSerial);

// Close every device and free the synthesizer.
void ResetMci();
