// Standard MIDI Files read the way a sequencer reads them: what cannot be
// read is skipped and the rest of the song plays. The synthesizer's own
// file player gives up at the first event it does not know (a system
// common or real-time status byte inside a track, data bytes that go on
// with a running status after a meta event), which leaves such songs
// silent; it is handed the song rewritten instead: every event that could
// be read, each with its own status byte, at its own tick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Read the file (size bytes) and write the song into *out: "MThd" (6
// bytes: the file's format and division, the tracks found), then each
// track the header counts, its events in order and an end-of-track event
// at the tick the track ends. *notes counts the note-ons with a velocity.
// False (nothing written) when the bytes are no Standard MIDI File: no
// "MThd" chunk of at least 6 bytes, a division of 0, or no "MTrk" chunk.
//
// Within a track: a running status carries over sysex and meta events; a
// status byte of the system common or real-time kind (F1-FE but F7) is
// skipped with the data bytes its kind has; a channel message cut short by
// a status byte is dropped and that byte starts the next event at the same
// tick. A data byte with no running status, or an event or length that
// runs past the track, ends the track there. A chunk that runs past the
// file is read as far as it goes.
bool CleanMidiSong(const uint8_t* data, size_t size, std::vector<uint8_t>* out, int* notes);

// Append a delta time or length as a file writes it: seven bits a byte,
// the high bit set on all but the last (values to 0x0FFFFFFF).
void AppendMidiVarLength(std::vector<uint8_t>* out, uint32_t value);
