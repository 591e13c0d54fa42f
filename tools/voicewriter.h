// The voice archives: "voice0.dat" starts with the voice index (a u16
// count, then one 12-byte VoiceIndexEntry per voice, data/packformat.h) and
// may hold clips after it; "voiceN.dat" holds the clips of archive N at the
// offsets the index gives. A clip is a whole RIFF WAVE or Ogg Vorbis image.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct VoiceArchiveWriter {
  struct Clip {
    uint32_t archive;
    std::vector<uint8_t> bytes;
  };
  std::vector<Clip> clips;  // voice n is clips[n]

  // Adds the next voice; returns its number, -1 past the index's 65,535.
  int Add(uint32_t archive, std::vector<uint8_t> clip);
  // The files by name ("voice0.dat", "voice1.dat", ...).
  std::map<std::string, std::vector<uint8_t>> Files() const;
  // Write them into dir; false (and *error) when one cannot be written.
  bool Write(const std::string& dir, std::string* error) const;
};

// The name of archive n: "voice" and the number in decimal, ".dat".
std::string VoiceArchiveName(uint32_t archive);
