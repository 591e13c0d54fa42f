// Movies for the movie tests: our writer's files in a temporary folder, and
// real-codec files made by Debian's ffmpeg program.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/support/run.h"
#include "tools/aviwriter.h"

// A movie of width x height frames made by the ffmpeg program with the given
// video codec and 44,100 Hz 16-bit stereo PCM; false when the program is
// missing or fails.
inline bool MakeCodecMovie(const std::string& path, const std::string& codec, int width, int height,
                           int rate, double seconds) {
  std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=" + size +
                        ":rate=" + std::to_string(rate) +
                        " -f lavfi -i sine=sample_rate=44100 -t " + std::to_string(seconds) +
                        " -c:v " + codec + " -c:a pcm_s16le -ac 2 " + ShellQuote(path) +
                        " > /dev/null 2>&1";
  return system(command.c_str()) == 0;
}

inline bool HaveFfmpeg() { return system("command -v ffmpeg > /dev/null 2>&1") == 0; }
