/*
 * Helpers build single events, each a complete MIDI message, and WriteSmf sorts every track's
 * events by tick and turns them into delta-timed "MTrk" chunks under one "MThd" header.
 * SmfTuneTrack and SmfDenseSong use those helpers to build fixed test songs at 480 ticks per
 * quarter note and 500000 microseconds per quarter, which is 120 beats a minute.
 */
#include "tools/smfwriter.h"

#include <algorithm>

#include "sound/midi_file.h"

namespace {

const uint16_t kDivision = kSmfTuneDivision;
const uint32_t kQuarterUs = 500000;

void Be32(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

void Be16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(static_cast<uint8_t>(v >> 8));
  out->push_back(static_cast<uint8_t>(v));
}

// Data bytes are clamped to 0..127, so a key of 200 becomes 127 and a negative velocity becomes 0.
uint8_t Data7(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 127)); }
// Only the low four bits of channel are kept, so channel 16 becomes channel 0.
uint8_t Status(int kind, int channel) { return static_cast<uint8_t>(kind | (channel & 15)); }

}  // namespace

SmfEvent SmfNoteOn(uint32_t tick, int channel, int key, int velocity) {
  return {tick, {Status(0x90, channel), Data7(key), Data7(velocity)}};
}

SmfEvent SmfNoteOff(uint32_t tick, int channel, int key) {
  // Note-off always carries release velocity 0x40.
  return {tick, {Status(0x80, channel), Data7(key), 0x40}};
}

SmfEvent SmfProgram(uint32_t tick, int channel, int program) {
  return {tick, {Status(0xC0, channel), Data7(program)}};
}

SmfEvent SmfTempo(uint32_t tick, uint32_t us) {
  // Only the low 24 bits of us are stored, as the three data bytes of the tempo meta event.
  return {tick,
          {0xFF, 0x51, 3, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8),
           static_cast<uint8_t>(us)}};
}

std::vector<uint8_t> WriteSmf(const std::vector<SmfTrack>& tracks, uint16_t division, int format) {
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
  Be32(&out, 6);
  Be16(&out, static_cast<uint16_t>(format));
  // The track count is cut to 16 bits.
  Be16(&out, static_cast<uint16_t>(tracks.size()));
  Be16(&out, division);
  for (const SmfTrack& track : tracks) {
    std::vector<SmfEvent> events = track.events;
    // A stable sort keeps events with equal ticks in the order given, so a program change added
    // before a note at the same tick stays ahead of it.
    std::stable_sort(events.begin(), events.end(),
                     [](const SmfEvent& a, const SmfEvent& b) { return a.tick < b.tick; });
    std::vector<uint8_t> body;
    uint32_t now = 0;
    for (const SmfEvent& e : events) {
      // Deltas come from the sorted ticks, so they are never negative; an event at the same tick
      // as the one before gets delta 0.
      AppendMidiVarLength(&body, e.tick - now);
      now = e.tick;
      body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    }
    // The end-of-track event has delta 0, so it falls at the tick of the last event.
    const uint8_t endOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};
    body.insert(body.end(), endOfTrack, endOfTrack + sizeof endOfTrack);
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    Be32(&out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

SmfTrack SmfTuneTrack(int notes, int program) {
  static const int kScale[] = {60, 62, 64, 65, 67, 69, 71, 72};
  SmfTrack t;
  t.events.push_back(SmfTempo(0, kQuarterUs));
  t.events.push_back(SmfProgram(0, 0, program));
  for (int i = 0; i < notes; i++) {
    uint32_t at = static_cast<uint32_t>(i) * kDivision;
    int key = kScale[i % 8];
    t.events.push_back(SmfNoteOn(at, 0, key, 100));
    // Each note ends one tick before the next one starts, so notes never overlap. For example,
    // note 9 plays key 62 from tick 4320 to tick 4799.
    t.events.push_back(SmfNoteOff(at + kDivision - 1, 0, key));
  }
  return t;
}

std::vector<uint8_t> SmfTune(int notes, int program) {
  return WriteSmf({SmfTuneTrack(notes, program)}, kDivision, 0);
}

std::vector<uint8_t> SmfDenseSong(int seconds) {
  std::vector<SmfTrack> tracks(17);
  tracks[0].events.push_back(SmfTempo(0, kQuarterUs));
  const uint32_t eighth = kDivision / 2;
  // With eighth = 240 ticks, each eighth lasts 250 ms, so 10 seconds give 40 steps.
  const uint32_t steps = static_cast<uint32_t>(seconds) * 4;  // eighths at 120 beats a minute
  for (int ch = 0; ch < 16; ch++) {
    SmfTrack& t = tracks[static_cast<size_t>(ch) + 1];
    t.events.push_back(SmfProgram(0, ch, (ch * 8) % 128));
    for (uint32_t s = 0; s < steps; s++) {
      uint32_t at = s * eighth;
      // A triad a channel, moving through the octave.
      int root = 36 + ch * 3 + static_cast<int>((s * 5 + static_cast<uint32_t>(ch)) % 12);
      for (int k : {0, 4, 7}) {
        t.events.push_back(SmfNoteOn(at, ch, root + k, 90));
        t.events.push_back(SmfNoteOff(at + eighth - 1, ch, root + k));
      }
    }
  }
  // Track 0 holds only the tempo, and tracks 1 to 16 hold channels 0 to 15, written as format 1.
  return WriteSmf(tracks, kDivision, 1);
}
