// The writer of frame-sequence movies: a 16-byte header (tag, frame count,
// the size of the buffer all frames take) and the frames, each a 32-bit
// length and a packed picture as the show-picture side reads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FrameMovieSource {
  std::vector<std::vector<uint8_t>> frames;  // packed pictures (show side)
  char tag[2] = {'F', 'M'};                  // any tag but "CM", which the engine refuses
  // Written in place of the true values when not -1 (damaged movies for
  // tests): the frame count and the frame buffer's size.
  int64_t frameCount = -1;
  int64_t bufferSize = -1;
};

std::vector<uint8_t> WriteFrameMovie(const FrameMovieSource& source);

// packtool: a list of picture files, one a line ('#' starts a comment), read
// from dir; each becomes a frame (a show-side packed picture of the kind its
// pixels pick).
bool FrameListToMovie(const std::string& listText, const std::string& dir,
                      std::vector<uint8_t>* entry, std::string* error);
