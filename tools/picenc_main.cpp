// picenc: turn a PNG or BMP file into a packed picture entry file.
//
//   picenc [--kind CB|CC|CF|CT|CX] [--side show|library] [--x N] [--y N]
//          [--literal] input.png|input.bmp output
//
// Without --kind an 8-bit picture becomes CB, a picture with transparency
// CX and any other CF. The show side (the default) writes entries for the
// pictures the script shows by number; the library side writes entries read
// as Surfaces (layers, sprites, motion-clip frames).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/decode.h"
#include "platform/file.h"
#include "tools/picenc.h"

namespace {

int Usage() {
  fprintf(stderr,
          "usage: picenc [--kind CB|CC|CF|CT|CX] [--side show|library] [--x N] [--y N] "
          "[--literal] input output\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string kindTag, input, output;
  PackedSide side = PackedSide::Show;
  int x = 0, y = 0;
  bool literal = false;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--kind" && i + 1 < argc) {
      kindTag = argv[++i];
    } else if (a == "--side" && i + 1 < argc) {
      std::string s = argv[++i];
      if (s == "show")
        side = PackedSide::Show;
      else if (s == "library")
        side = PackedSide::Library;
      else
        return Usage();
    } else if (a == "--x" && i + 1 < argc) {
      x = atoi(argv[++i]);
    } else if (a == "--y" && i + 1 < argc) {
      y = atoi(argv[++i]);
    } else if (a == "--literal") {
      literal = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage();
    } else if (input.empty()) {
      input = a;
    } else if (output.empty()) {
      output = a;
    } else {
      return Usage();
    }
  }
  if (input.empty() || output.empty()) return Usage();
  std::string data;
  if (!ReadWholeFile(input.c_str(), &data)) {
    fprintf(stderr, "picenc: cannot read %s\n", input.c_str());
    return 1;
  }
  std::vector<uint8_t> entry;
  std::string error;
  if (!PictureFileToPacked(data, kindTag, side, x, y, literal, &entry, &error)) {
    if (error.empty()) return Usage();
    fprintf(stderr, "picenc: %s: %s\n", input.c_str(), error.c_str());
    return 1;
  }
  if (!WriteWholeFile(output.c_str(), entry.data(), entry.size())) {
    fprintf(stderr, "picenc: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
