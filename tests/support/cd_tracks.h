// CD tracks for tests: a game folder's track files, each a pure tone of
// its own pitch, and the pitches heard one after another in the output.
// For the test programs that link the project's sound writers.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tools/soundwriters.h"

// The pitch of track N is kCdTrackHz[N - 1].
const int kCdTrackHz[] = {300, 600, 1200, 2400, 4000};

// Tracks 1..count of half a second each, in the forms a player keeps them
// in: track 1 an Ogg Vorbis file in the game folder, the others WAVE files
// (22,050 Hz mono and 44,100 Hz stereo by turns) in its "cd" subfolder,
// their names in several cases. Files written before stay.
inline bool WriteCdTrackFiles(const std::string& dir, int count) {
  std::string folder = dir + "/CD";
  if (count < 1 || count > 5) return false;
  if (!DirectoryExists(folder.c_str()) && !MakeDirectory(folder.c_str())) return false;
  std::vector<uint8_t> ogg =
      EncodeOggVorbis(ToneSamples(2, 44100, 22050, kCdTrackHz[0], 0.3), 2, 44100);
  if (!WriteWholeFile((dir + "/Track01.ogg").c_str(), ogg.data(), ogg.size())) return false;
  const char* const names[] = {"", "TRACK02.WAV", "track03.wav", "Track04.Wav", "track05.WAV"};
  for (int n = 2; n <= count; n++) {
    int channels = n % 2 ? 2 : 1, rate = n % 2 ? 44100 : 22050;
    std::vector<uint8_t> wave =
        WritePcmWave(channels, static_cast<uint32_t>(rate), 16,
                     Pcm16Bytes(ToneSamples16(channels, rate, rate / 2, kCdTrackHz[n - 1], 0.3)));
    std::string path = folder + "/" + names[n - 1];
    if (!WriteWholeFile(path.c_str(), wave.data(), wave.size())) return false;
  }
  return true;
}

// The tracks heard one after another in 44,100 Hz stereo frames: each
// 50 ms window of the left channel that is never silent and crosses zero at
// the rate of a track's pitch (within a sixth of it) counts for the track;
// repeats and windows of no track are left out.
inline std::vector<int> CdTracksHeard(const std::vector<int16_t>& frames) {
  const size_t window = 2205;  // 50 ms
  std::vector<int> heard;
  for (size_t start = 0; start + window <= frames.size() / 2; start += window) {
    int crossings = 0, quiet = 0;
    for (size_t i = start; i < start + window; i++) {
      int16_t s = frames[2 * i];
      if (std::abs(s) < 50) quiet++;
      if (i > start && (s < 0) != (frames[2 * i - 2] < 0)) crossings++;
    }
    if (quiet > static_cast<int>(window / 20)) continue;
    int hz = crossings * 10;  // two crossings a period, 20 windows a second
    for (int n = 1; n <= 5; n++) {
      int want = kCdTrackHz[n - 1];
      if (std::abs(hz - want) * 6 > want) continue;
      if (heard.empty() || heard.back() != n) heard.push_back(n);
    }
  }
  return heard;
}
