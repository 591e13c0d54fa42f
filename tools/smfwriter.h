// A small Standard MIDI File writer for fixtures, benchmarks and the demo:
// tracks of timed events (channel messages and meta events), each ended by
// its end-of-track event, in format 0 or 1.
#pragma once

#include <cstdint>
#include <vector>

struct SmfEvent {
  uint32_t tick;
  std::vector<uint8_t> bytes;  // a whole message: status and data, or FF type length data
};

struct SmfTrack {
  std::vector<SmfEvent> events;  // in any order: written by tick (stable)
};

SmfEvent SmfNoteOn(uint32_t tick, int channel, int key, int velocity);
SmfEvent SmfNoteOff(uint32_t tick, int channel, int key);
SmfEvent SmfProgram(uint32_t tick, int channel, int program);
SmfEvent SmfTempo(uint32_t tick, uint32_t microsecondsPerQuarter);

// The file: "MThd" (format, track count, division in ticks per quarter
// note), then one "MTrk" per track with delta times and an end-of-track
// event at the track's last tick.
std::vector<uint8_t> WriteSmf(const std::vector<SmfTrack>& tracks, uint16_t division,
                              int format = 1);

// SmfTune's ticks per quarter note (a quarter note is 500 ms).
const uint16_t kSmfTuneDivision = 480;
// The track of SmfTune, for songs that add events of their own to it.
SmfTrack SmfTuneTrack(int notes, int program = 0);
// A short tune: notes quarter notes on channel 0 at 120 beats a minute (a
// quarter note is 500 ms; the last note ends a tick before notes x 500 ms,
// which is where the song ends).
std::vector<uint8_t> SmfTune(int notes, int program = 0);
// A dense song for benchmarks: all 16 channels (drums on 10) playing
// chords in eighth notes for the given seconds.
std::vector<uint8_t> SmfDenseSong(int seconds);
