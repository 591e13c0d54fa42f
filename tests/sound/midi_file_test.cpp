// The MIDI file reader on track bodies written byte by byte: what it keeps,
// what it skips and where a track it cannot read further ends.
#include "sound/midi_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// A format 0 file, 96 ticks a quarter note, with the given track bodies.
Bytes Song(const std::vector<Bytes>& tracks, uint16_t division = 96) {
  Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, static_cast<uint8_t>(tracks.size())};
  out.push_back(static_cast<uint8_t>(division >> 8));
  out.push_back(static_cast<uint8_t>(division));
  for (const Bytes& t : tracks) {
    out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, static_cast<uint8_t>(t.size() >> 8),
                           static_cast<uint8_t>(t.size())});
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

// The one track of a clean song, without its chunk header.
Bytes TrackOf(const Bytes& song) { return Bytes(song.begin() + 22, song.end()); }

TEST(CleanMidiSong, KeepsWhatASequencerReadsAtItsTicks) {
  struct Case {
    const char* what;
    Bytes in, out;
    int notes;
  } cases[] = {
      {"running status written out, end of track kept at its tick",
       {0, 0x90, 60, 100, 10, 60, 0, 20, 0xFF, 0x2F, 0},
       {0, 0x90, 60, 100, 10, 0x90, 60, 0, 20, 0xFF, 0x2F, 0},
       1},
      {"a skipped real-time byte's delta goes to the next event",
       {0, 0x90, 60, 100, 5, 0xF8, 7, 60, 0, 0, 0xFF, 0x2F, 0},
       {0, 0x90, 60, 100, 12, 0x90, 60, 0, 0, 0xFF, 0x2F, 0},
       1},
      {"a song position skips its two data bytes",
       {0, 0xF2, 1, 2, 0, 0xC0, 5, 0, 0xFF, 0x2F, 0},
       {0, 0xC0, 5, 0, 0xFF, 0x2F, 0},
       0},
      {"sysex and meta kept whole, the running status going on after them",
       {0, 0x90, 60, 100, 0, 0xF0, 2, 0x7E, 0xF7, 0, 0xFF, 0x01, 1, 'a', 0, 62, 90},
       {0,    0x90, 60,  100, 0,    0xF0, 2,  0x7E, 0xF7, 0,    0xFF,
        0x01, 1,    'a', 0,   0x90, 62,   90, 0,    0xFF, 0x2F, 0},
       2},
      {"a message cut short by a status byte is dropped",
       {0, 0x90, 60, 0x80, 61, 0, 3, 0xFF, 0x2F, 0},
       {0, 0x80, 61, 0, 3, 0xFF, 0x2F, 0},
       0},
      {"data with no status ends the track at its tick",
       {0, 0xFF, 0x51, 3, 7, 0xA1, 0x20, 4, 60, 100, 0, 0x90, 60, 100},
       {0, 0xFF, 0x51, 3, 7, 0xA1, 0x20, 4, 0xFF, 0x2F, 0},
       0},
      {"a meta longer than the track ends it",
       {0, 0x90, 60, 1, 9, 0xFF, 0x01, 50, 'a'},
       {0, 0x90, 60, 1, 9, 0xFF, 0x2F, 0},
       1},
      {"a delta of five bytes ends it",
       {0, 0x90, 60, 1, 0x81, 0x81, 0x81, 0x81, 0x01, 0x80, 60, 0},
       {0, 0x90, 60, 1, 0, 0xFF, 0x2F, 0},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes clean;
    int notes = -1;
    ASSERT_TRUE(CleanMidiSong(Song({c.in}).data(), Song({c.in}).size(), &clean, &notes));
    EXPECT_EQ(TrackOf(clean), c.out);
    EXPECT_EQ(notes, c.notes);
  }
}

TEST(CleanMidiSong, TheFileAroundTheTracks) {
  Bytes track = {0, 0x90, 60, 100, 0, 0xFF, 0x2F, 0};
  Bytes clean;
  int notes;
  // Other chunks are passed over; a header longer than 6 bytes, and tracks
  // beyond the header's count, are left out.
  Bytes song = Song({track, track});
  song[7] = 8;
  song[11] = 1;
  song.insert(song.begin() + 14, {0xAA, 0xBB});
  song.insert(song.begin() + 16, {'X', 'x', 'x', 'x', 0, 0, 0, 1, 0});
  ASSERT_TRUE(CleanMidiSong(song.data(), song.size(), &clean, &notes));
  EXPECT_EQ(clean, Song({track}));
  // A last track that runs past the file is read as far as it goes.
  song = Song({track});
  song[21] = 200;
  ASSERT_TRUE(CleanMidiSong(song.data(), song.size(), &clean, &notes));
  EXPECT_EQ(clean, Song({track}));
  // No song: not "MThd", a short header, no time base, no track.
  Bytes bad[] = {Bytes(), Bytes(song.begin(), song.begin() + 13), Song({track}, 0), Song({}),
                 Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}};
  for (const Bytes& b : bad) {
    EXPECT_FALSE(CleanMidiSong(b.data(), b.size(), &clean, &notes)) << b.size();
    EXPECT_TRUE(clean.empty());
  }
}

}  // namespace
