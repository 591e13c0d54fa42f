// MIDI songs rendered by a software synthesizer with the General MIDI
// SoundFont the machine has: a Standard MIDI File in memory is played from
// its first tick by a fresh player, timed by the frames rendered (so a song
// lasts the same in every run, on the virtual clock as on a real device),
// and rendered as 16-bit stereo frames at the rate the synthesizer was made
// with. Backend-neutral: both backends mix it through the sound layer.
//
// Threads: a synthesizer is made, played, stopped and freed on the main
// thread and rendered on the thread that mixes the output (the device's
// thread, or the main thread headless). One lock inside each synthesizer
// keeps the two apart.
#pragma once

#include <cstddef>
#include <cstdint>

struct MidiSynth;

// The SoundFont the synthesizer loads: VANTOR_SOUNDFONT from the
// environment when set, else the first General MIDI SoundFont installed;
// null when there is none.
const char* MidiSoundFontPath();

// A synthesizer rendering rate frames a second with the SoundFont loaded;
// null (traced) when it cannot be made or no SoundFont loads.
MidiSynth* MidiSynthCreate(int rate);
void MidiSynthFree(MidiSynth* synth);

// Whether size bytes begin as a Standard MIDI File: an "MThd" chunk of at
// least 6 bytes with at least one track, followed by an "MTrk" chunk.
bool MidiLooksLikeSong(const uint8_t* data, size_t size);

// Play song (copied) from its first tick: the synthesizer is reset to its
// start state and a new player made. False when the player refuses it.
bool MidiSynthPlay(MidiSynth* synth, const uint8_t* song, size_t size);
// Stop the song: its player is dropped and every sounding note released
// (their release tails go on sounding in later renders).
void MidiSynthStop(MidiSynth* synth);
// Whether a song plays and has not reached its end.
bool MidiSynthPlaying(MidiSynth* synth);

// Render count frames (left, right interleaved). Returns true in the one
// call during which the playing song's last event was played (a song whose
// tracks end at their first tick: the first call that renders a block of
// the synthesizer); false otherwise (also when stopped: the synthesizer
// then renders what still sounds, or silence). A song without a note
// renders as silence for its length.
bool MidiSynthRender(MidiSynth* synth, int16_t* frames, int count);
