/*
 * Writes frame-sequence movies and builds them from a list of picture files. FrameListToMovie
 * reads each listed file, packs it as a show-side picture, and hands the frames to
 * WriteFrameMovie, which lays out the header and the length-prefixed frames.
 */
#include "tools/framemoviewriter.h"

#include <sstream>

#include "data/bytes.h"
#include "platform/file.h"
#include "tools/picenc.h"

std::vector<uint8_t> WriteFrameMovie(const FrameMovieSource& source) {
  uint64_t all = 0;
  // Each frame takes 4 bytes of length plus its bytes: frames of 100 and 50 bytes give 158.
  for (const std::vector<uint8_t>& f : source.frames) all += 4 + f.size();
  // Tag at 0 and 1, frame count at 4, buffer size at 12; bytes 2, 3 and 8 to 11 stay zero.
  std::vector<uint8_t> out(16, 0);
  out[0] = uint8_t(source.tag[0]);
  out[1] = uint8_t(source.tag[1]);
  StoreLe32(&out[4], uint32_t(source.frameCount >= 0 ? source.frameCount : source.frames.size()));
  StoreLe32(&out[12], uint32_t(source.bufferSize >= 0 ? uint64_t(source.bufferSize) : all));
  for (const std::vector<uint8_t>& f : source.frames) {
    uint8_t length[4];
    StoreLe32(length, uint32_t(f.size()));
    out.insert(out.end(), length, length + 4);
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

bool FrameListToMovie(const std::string& listText, const std::string& dir,
                      std::vector<uint8_t>* entry, std::string* error) {
  FrameMovieSource movie;
  std::istringstream lines(listText);
  std::string line;
  // Only the first word of a line names a file. The first unreadable or unpackable file stops the
  // whole list, and its name is put in front of the error.
  while (std::getline(lines, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string file;
    if (!(words >> file)) continue;
    std::string bytes, path = dir.empty() ? file : dir + "/" + file;
    if (!ReadWholeFile(path.c_str(), &bytes)) {
      *error = "cannot read " + file;
      return false;
    }
    std::vector<uint8_t> frame;
    if (!PictureFileToPacked(bytes, "", PackedSide::Show, 0, 0, false, &frame, error)) {
      *error = file + ": " + *error;
      return false;
    }
    movie.frames.push_back(std::move(frame));
  }
  if (movie.frames.empty()) {
    *error = "the frame list names no pictures";
    return false;
  }
  *entry = WriteFrameMovie(movie);
  return true;
}
