#include "sound/midi_file.h"

#include <cstring>

#include "data/bytes.h"

namespace {

enum : uint8_t {
  kStatusBit = 0x80,
  kNoteOn = 0x90,
  kSysex = 0xF0,
  kSysexEscape = 0xF7,
  kMeta = 0xFF,
  kMetaEndOfTrack = 0x2F,
};
enum : size_t { kChunkHeaderBytes = 8, kSmfHeaderBytes = 6, kMaxVarLengthBytes = 4 };
// The largest delta time a file can hold (four bytes of seven bits).
const uint64_t kMaxDelta = 0x0FFFFFFF;

// Data bytes after a system status byte F1-FE (F7 and FF aside): a time
// code quarter frame and a song select carry one, a song position two, the
// rest (tune request, real-time messages, undefined bytes) none.
int SystemDataBytes(uint8_t status) {
  switch (status) {
    case 0xF1:
    case 0xF3:
      return 1;
    case 0xF2:
      return 2;
    default:
      return 0;
  }
}

// Channel messages: program change and channel pressure carry one data
// byte, the others two.
int ChannelDataBytes(uint8_t status) { return (status & 0xE0) == 0xC0 ? 1 : 2; }

void PutBe32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) (*out)[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A variable-length quantity of at most four bytes; false (the reader's
// error set) when it is longer or runs past the track.
bool ReadVarLength(ByteReader& in, uint32_t* value) {
  uint32_t v = 0;
  for (size_t i = 0; i < kMaxVarLengthBytes; i++) {
    uint8_t b = in.U8();
    if (in.Failed()) return false;
    v = (v << 7) | (b & 0x7F);
    if (!(b & kStatusBit)) {
      *value = v;
      return true;
    }
  }
  in.Fail();
  return false;
}

// The events of one track written out with their status bytes.
struct TrackWriter {
  std::vector<uint8_t>* out;
  uint64_t written;  // the tick of the last event written

  void Event(uint64_t tick, const uint8_t* bytes, size_t n) {
    // Ticks of skipped events add up; a gap wider than a delta can say is
    // closed at the widest one.
    uint64_t delta = tick - written;
    AppendMidiVarLength(out, static_cast<uint32_t>(delta > kMaxDelta ? kMaxDelta : delta));
    written = tick;
    out->insert(out->end(), bytes, bytes + n);
  }
};

// A sysex or meta event from its status byte at start: its kind bytes, its
// length and its data. False when it runs past the track.
bool SkipLengthEvent(ByteReader& in, size_t kindBytes) {
  uint32_t length;
  return in.Skip(kindBytes) && ReadVarLength(in, &length) && in.Skip(length);
}

// One track's events; returns the track's end tick.
uint64_t CleanTrack(const uint8_t* data, size_t size, TrackWriter* w, int* notes) {
  ByteReader in(data, size);
  uint64_t tick = 0;
  uint8_t running = 0;
  bool sameTick = false;  // the byte at hand starts an event without a delta
  while (in.Remaining() > 0) {
    uint32_t delta = 0;
    if (!sameTick && !ReadVarLength(in, &delta)) break;
    sameTick = false;
    tick += delta;
    size_t start = in.Position();
    uint8_t first = in.U8();
    if (in.Failed()) break;
    if (first == kMeta || first == kSysex || first == kSysexEscape) {
      if (first == kMeta && in.Remaining() > 0 && data[in.Position()] == kMetaEndOfTrack) break;
      if (!SkipLengthEvent(in, first == kMeta ? 1 : 0)) break;
      w->Event(tick, data + start, in.Position() - start);
      continue;
    }
    if (first > kSysex) {
      // No event of a file: skipped, with the data bytes of its kind.
      if (!in.Skip(SystemDataBytes(first))) break;
      continue;
    }
    uint8_t status = first;
    if (first & kStatusBit) {
      running = first;
    } else if (running) {
      status = running;
      in.Seek(start);
    } else {
      break;  // data with no status to belong to
    }
    uint8_t message[3] = {status, 0, 0};
    int count = ChannelDataBytes(status);
    bool whole = true;
    for (int i = 0; i < count && whole; i++) {
      if (in.Remaining() == 0) return tick;
      uint8_t b = data[in.Position()];
      whole = !(b & kStatusBit);
      if (whole) message[1 + i] = in.U8();
    }
    if (!whole) {
      sameTick = true;
      continue;
    }
    if ((status & 0xF0) == kNoteOn && message[2] != 0) ++*notes;
    w->Event(tick, message, static_cast<size_t>(1 + count));
  }
  return tick;
}

}  // namespace

void AppendMidiVarLength(std::vector<uint8_t>* out, uint32_t v) {
  uint8_t bytes[kMaxVarLengthBytes];
  int n = 0;
  do {
    bytes[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v && n < static_cast<int>(kMaxVarLengthBytes));
  for (int i = n - 1; i >= 0; i--) out->push_back(static_cast<uint8_t>(bytes[i] | (i ? 0x80 : 0)));
}

bool CleanMidiSong(const uint8_t* data, size_t size, std::vector<uint8_t>* out, int* notes) {
  out->clear();
  *notes = 0;
  // Running statuses written out make the song longer by a byte a message
  // at most; most songs use them for half their messages or less.
  out->reserve(size + size / 2);
  ByteReader in(data, size);
  const uint8_t* head = in.Take(kChunkHeaderBytes);
  if (!head || memcmp(head, "MThd", 4) != 0) return false;
  uint32_t headerBytes = LoadBe32(head + 4);
  const uint8_t* header = headerBytes >= kSmfHeaderBytes ? in.Take(headerBytes) : nullptr;
  if (!header) return false;
  uint16_t format = LoadBe16(header), tracks = LoadBe16(header + 2),
           division = LoadBe16(header + 4);
  // Ticks are counted in parts of the division: none is no time at all.
  if (division == 0) return false;
  out->insert(out->end(), {'M', 'T', 'h', 'd', 0, 0, 0, kSmfHeaderBytes});
  out->insert(out->end(), {static_cast<uint8_t>(format >> 8), static_cast<uint8_t>(format), 0, 0,
                           static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division)});
  uint16_t found = 0;
  while (found < tracks && in.Remaining() >= kChunkHeaderBytes) {
    const uint8_t* chunk = in.Take(kChunkHeaderBytes);
    size_t length = LoadBe32(chunk + 4);
    if (length > in.Remaining()) length = in.Remaining();
    const uint8_t* body = in.Take(length);
    if (memcmp(chunk, "MTrk", 4) != 0) continue;
    size_t at = out->size();
    out->insert(out->end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
    TrackWriter w = {out, 0};
    uint64_t end = CleanTrack(body, length, &w, notes);
    const uint8_t endOfTrack[] = {kMeta, kMetaEndOfTrack, 0};
    w.Event(end, endOfTrack, sizeof endOfTrack);
    PutBe32(out, at + 4, static_cast<uint32_t>(out->size() - at - kChunkHeaderBytes));
    found++;
  }
  if (found == 0) {
    out->clear();
    *notes = 0;
    return false;
  }
  (*out)[10] = static_cast<uint8_t>(found >> 8);
  (*out)[11] = static_cast<uint8_t>(found);
  return true;
}
