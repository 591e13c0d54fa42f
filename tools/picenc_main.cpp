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

bool HasTransparency(const Surface* s) {
  if (s->type != Bgra32) return false;
  for (size_t i = 0; i < size_t(s->width) * size_t(s->height); i++)
    if (s->pixels[i * 4 + 3] != 255) return true;
  return false;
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
  Surface* s = DecodeImage(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  if (!s || s->type < Indexed8 || s->type > Bgra32) {
    fprintf(stderr, "picenc: %s is not a picture picenc reads (error %d)\n", input.c_str(),
            g_imageError);
    FreeSurface(s);
    return 1;
  }
  if (s->width > 65535 || s->height > 65535) {
    fprintf(stderr, "picenc: %s is larger than 65535 pixels\n", input.c_str());
    FreeSurface(s);
    return 1;
  }
  PackedKind kind;
  if (kindTag.empty()) {
    kind = s->type == Indexed8  ? PackedKind::CB
           : HasTransparency(s) ? PackedKind::CX
                                : PackedKind::CF;
  } else if (!ParsePackedKind(kindTag, &kind)) {
    FreeSurface(s);
    return Usage();
  }
  // A 32-bit picture asked for as CF loses its alpha.
  Surface* source = s;
  Surface* rgb = nullptr;
  if (kind == PackedKind::CF && s->type == Bgra32) {
    rgb = CreateSurface(Bgr24, s->width, s->height);
    if (rgb)
      for (size_t i = 0; i < size_t(s->width) * size_t(s->height); i++)
        memcpy(rgb->pixels + i * 3, s->pixels + i * 4, 3);
    source = rgb;
  }
  std::vector<uint8_t> entry =
      source ? EncodeSurfacePacked(source, kind, side, x, y, literal) : std::vector<uint8_t>();
  FreeSurface(rgb);
  FreeSurface(s);
  if (entry.empty()) {
    fprintf(stderr, "picenc: a %s picture cannot be written as %s\n", input.c_str(),
            PackedKindTag(kind));
    return 1;
  }
  if (!WriteWholeFile(output.c_str(), entry.data(), entry.size())) {
    fprintf(stderr, "picenc: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
