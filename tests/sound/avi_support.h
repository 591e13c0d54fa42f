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
inline bool HaveSox() { return system("command -v sox > /dev/null 2>&1") == 0; }

// A movie made by the ffmpeg program with the given video codec and a
// 44,100 Hz sound track of one or two channels (a tone of its own on each)
// encoded as MS ADPCM; beside it, in *pcm, the track as sox decodes it
// (16-bit, interleaved): ffmpeg copies the track out into a WAVE file, and
// sox, an independent decoder, decodes that. False when a program is
// missing or fails.
inline bool MakeAdpcmMovie(const std::string& dir, const std::string& name,
                           const std::string& codec, int channels, double seconds,
                           std::string* pcm) {
  std::string movie = ShellQuote(dir + "/" + name), track = ShellQuote(dir + "/" + name + ".wav"),
              raw = ShellQuote(dir + "/" + name + ".raw");
  std::string tones =
      channels == 1 ? "0.5*sin(2*PI*440*t)" : "0.5*sin(2*PI*440*t)|0.4*sin(2*PI*620*t)";
  std::string command =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=10 -f lavfi -i "
      "'aevalsrc=" +
      tones + ":s=44100' -t " + std::to_string(seconds) + " -c:v " + codec + " -c:a adpcm_ms " +
      movie + " && ffmpeg -nostdin -loglevel error -y -i " + movie + " -vn -c:a copy " + track +
      " && sox " + track + " -t s16 " + raw + " > /dev/null 2>&1";
  if (system(command.c_str()) != 0) return false;
  *pcm = ReadFileText(dir + "/" + name + ".raw");
  return !pcm->empty();
}
