// The MIDI file reader on arbitrary bytes: the song it writes reads back
// unchanged, with the same notes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sound/midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);  // exactly sized: reads past it are caught
  std::vector<uint8_t> clean, again;
  int notes = 0, notesAgain = 0;
  if (!CleanMidiSong(image.data(), image.size(), &clean, &notes)) return 0;
  if (!CleanMidiSong(clean.data(), clean.size(), &again, &notesAgain) || again != clean ||
      notesAgain != notes)
    abort();
  return 0;
}
