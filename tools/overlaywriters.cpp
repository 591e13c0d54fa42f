/*
 * Turns decoded picture files into face-sheet and icon-set entries. SurfaceToBgra flattens an
 * indexed or direct-colour surface other than Rgb555 into BGRA bytes, and DecodeFile wraps the
 * image decoders and rejects other types. FaceFileToSheet and IconListToSet decode, check and
 * convert the pictures, then pass the pixels to WriteFaceSheet or WriteIconImageSet. Each surface
 * they decode is freed.
 */
#include "tools/overlaywriters.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "image/decode.h"
#include "platform/file.h"

bool SurfaceToBgra(const Surface* s, std::vector<uint8_t>* bgra) {
  if (!s || s->type < Indexed8 || s->type > Bgra32 || s->type == Rgb555) return false;
  size_t n = size_t(s->width) * size_t(s->height);
  bgra->resize(n * 4);
  for (size_t i = 0; i < n; i++) {
    uint8_t* d = bgra->data() + i * 4;
    if (s->type == Indexed8) {
      // Indexed pixels look up a 4-byte entry in the block palette, copied whole with its fourth
      // byte.
      memcpy(d, s->block + size_t(s->pixels[i]) * 4, 4);
    } else {
      // The type's value is used as the bytes per pixel. The first three bytes are copied, and
      // alpha comes from the fourth byte only for Bgra32, otherwise it is 255.
      memcpy(d, s->pixels + i * size_t(s->type), 3);
      d[3] = s->type == Bgra32 ? s->pixels[i * 4 + 3] : 255;
    }
  }
  return true;
}

namespace {

Surface* DecodeFile(const std::string& bytes, std::string* error) {
  Surface* s = DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // Rgb555 passes this range check; callers reach its refusal in SurfaceToBgra.
  if (!s || s->type < Indexed8 || s->type > Bgra32) {
    FreeSurface(s);
    *error = "not a picture the decoders read";
    return nullptr;
  }
  return s;
}

}  // namespace

bool FaceFileToSheet(const std::string& fileBytes, FaceLayout layout, int rows,
                     std::vector<uint8_t>* entry, std::string* error) {
  Surface* s = DecodeFile(fileBytes, error);
  if (!s) return false;
  bool ok = false;
  // Each face is width by height / rows: a 96-pixel-high picture with 3 rows gives faces 32 high.
  // Both sizes must fit 16 bits.
  if (rows <= 0 || s->height % rows != 0 || s->width > 65535 || s->height / rows > 65535) {
    *error = "the picture's height is not a whole number of face rows";
  } else if (layout == FaceLayout::Sheet32) {
    std::vector<uint8_t> bgra;
    ok = SurfaceToBgra(s, &bgra);
    if (ok) *entry = WriteFaceSheet(layout, s->width, s->height / rows, rows, bgra.data(), nullptr);
  } else if (s->type != Indexed8) {
    *error = "an 8-bit face sheet needs an 8-bit picture";
  } else {
    *entry = WriteFaceSheet(layout, s->width, s->height / rows, rows, s->pixels, s->block);
    ok = true;
  }
  // Any message already set, by the decoder or the checks above, is kept.
  if (!ok && error->empty()) *error = "this picture cannot be a face sheet";
  FreeSurface(s);
  return ok;
}

bool IconListToSet(const std::string& listText, const std::string& dir, std::vector<uint8_t>* entry,
                   std::string* error) {
  std::vector<IconImageSource> images;
  std::vector<std::vector<uint8_t>> pixels;  // kept alive until the set is written
  std::istringstream lines(listText);
  std::string line;
  int lineNo = 0;
  while (std::getline(lines, line)) {
    lineNo++;
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    IconImageSource image;
    std::string files[3];
    if (!(words >> image.name)) continue;
    int x = 0, y = 0;
    if (!(words >> x >> y >> files[0] >> files[1] >> files[2]) || image.name.size() > 32) {
      *error = "icon list line " + std::to_string(lineNo) + ": NAME X Y NORMAL HOVER PRESSED";
      return false;
    }
    for (int k = 0; k < 3; k++) {
      std::string bytes;
      // File names are relative to dir; an empty dir leaves them as written.
      std::string path = dir.empty() ? files[k] : dir + "/" + files[k];
      if (!ReadWholeFile(path.c_str(), &bytes)) {
        *error = "cannot read " + files[k];
        return false;
      }
      Surface* s = DecodeFile(bytes, error);
      // One buffer is added for each file before decoding, so on success image i's part k is
      // buffer i * 3 + k.
      pixels.emplace_back();
      bool ok = s && SurfaceToBgra(s, &pixels.back());
      if (s && !ok) *error = "a pixel type an icon image cannot take";
      // The pixel pointer stays null here and is filled in once every line has been read and
      // pixels no longer grows.
      if (ok) image.parts[k] = {x, y, s->width, s->height, nullptr};
      FreeSurface(s);
      if (!ok) {
        *error = files[k] + ": " + *error;
        return false;
      }
    }
    images.push_back(image);
  }
  if (images.empty()) {
    *error = "the icon list names no images";
    return false;
  }
  for (size_t i = 0; i < images.size(); i++)
    for (int k = 0; k < 3; k++) images[i].parts[k].bgra = pixels[i * 3 + size_t(k)].data();
  *entry = WriteIconImageSet(images);
  return true;
}
