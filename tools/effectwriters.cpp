/*
 * Builds the byte entries of the screen effects: cel-animation blocks, sprite sheets and digit
 * sheets. The packtool path runs in a fixed order. SplitEffectWords takes the trailing words off a
 * manifest line into an EffectWords, then EffectFileToEntry converts the file's bytes by kind.
 * Animation text goes line by line through LineWords and then ParseFrameLine or ParseProgramLine,
 * and the result is WriteAnimBlock's output. Pictures are decoded and then cut into sprite cells
 * or rearranged into digit cells. Multi-byte values are written little-endian, and every failure
 * is reported as false with a message in error.
 */
#include "tools/effectwriters.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "data/bytes.h"
#include "image/decode.h"
#include "image/surface.h"

namespace {

// Low byte first; only the low 16 bits of v are kept.
void PutLe16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(uint8_t(v));
  out->push_back(uint8_t(v >> 8));
}

// The words of a line, its comment cut off.
std::vector<std::string> LineWords(const std::string& line) {
  // Cuts at the first '#' or ';'. Commas become spaces so that "byte 1, 2" splits into three
  // words, and '\r' goes so that CRLF text reads the same.
  std::string text = line.substr(0, line.find_first_of("#;"));
  for (char& c : text)
    if (c == ',' || c == '\t' || c == '\r') c = ' ';
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Base 0 accepts "0x10" and octal "010" (8), so "08" fails. The whole word must parse, the empty
// word fails, and the bounds are inclusive.
bool Number(const std::string& word, long low, long high, long* value) {
  char* end = nullptr;
  long v = strtol(word.c_str(), &end, 0);
  if (word.empty() || *end != 0 || v < low || v > high) return false;
  *value = v;
  return true;
}

// Needs exactly five words: "frame bmp -1:12 -1 -1" gives kind 1, pack -1, entry 12, x -1, y -1.
bool ParseFrameLine(const std::vector<std::string>& w, AnimFrameRecord* r) {
  long kind, pack, entry, x, y;
  if (w.size() != 5) return false;
  if (w[1] == "packed")
    kind = 0;
  else if (w[1] == "bmp")
    kind = 1;
  else if (!Number(w[1], 0, 254, &kind))
    return false;
  size_t colon = w[2].find(':');
  if (colon == std::string::npos || !Number(w[2].substr(0, colon), -128, 127, &pack) ||
      !Number(w[2].substr(colon + 1), 0, 65535, &entry) || !Number(w[3], -32768, 32767, &x) ||
      !Number(w[4], -32768, 32767, &y))
    return false;
  *r = {uint8_t(kind), int8_t(pack), uint16_t(entry), int16_t(x), int16_t(y)};
  return true;
}

// One program line; false when it is not one.
bool ParseProgramLine(const std::vector<std::string>& w, std::vector<uint8_t>* program) {
  // The caller passes only non-empty word lists. Each keyword needs its exact word count, and a
  // bad "byte" value returns false after the earlier bytes were appended, which AssembleAnimBlock
  // then discards.
  long a, b, c;
  if (w[0] == "loop" && w.size() == 1) {
    AnimLoopPoint(program);
  } else if (w[0] == "draw" && w.size() == 4 && Number(w[1], 0, 65535, &a) &&
             Number(w[2], -32768, 32767, &b) && Number(w[3], -32768, 32767, &c)) {
    AnimDrawFrame(program, int(a), int(b), int(c));
  } else if (w[0] == "wait" && w.size() == 3 && Number(w[1], 0, 65535, &a) &&
             Number(w[2], 0, 65535, &b)) {
    AnimWaitSteps(program, int(a), int(b));
  } else if (w[0] == "check" && w.size() == 2 && Number(w[1], 0, 255, &a)) {
    AnimCheck(program, int(a));
  } else if (w[0] == "end" && w.size() == 1) {
    AnimEndByte(program);
  } else if (w[0] == "byte" && w.size() >= 2) {
    for (size_t i = 1; i < w.size(); i++) {
      if (!Number(w[i], 0, 255, &a)) return false;
      program->push_back(uint8_t(a));
    }
  } else {
    return false;
  }
  return true;
}

// Every cell of a picture cut into cells of w x h, left to right and top
// to bottom; each cell's rows top-down.
std::vector<std::vector<uint8_t>> CutCells(const Surface* s, int w, int h, int bpp) {
  std::vector<std::vector<uint8_t>> cells;
  for (int top = 0; top + h <= s->height; top += h)
    for (int left = 0; left + w <= s->width; left += w) {
      std::vector<uint8_t> cell(size_t(w) * h * bpp);
      for (int r = 0; r < h; r++)
        memcpy(&cell[size_t(r) * w * bpp], s->pixels + (size_t(top + r) * s->width + left) * bpp,
               size_t(w) * bpp);
      cells.push_back(std::move(cell));
    }
  return cells;
}

// Accepts surface types from Indexed8 to Bgra32 inclusive; on success the caller owns the surface
// and must free it.
Surface* DecodePicture(const std::string& fileBytes, std::string* error) {
  Surface* s = DecodeImage(reinterpret_cast<const uint8_t*>(fileBytes.data()), fileBytes.size());
  if (!s || s->type < Indexed8 || s->type > Bgra32) {
    *error = "not a picture the decoders read";
    FreeSurface(s);
    return nullptr;
  }
  return s;
}

bool PictureToSpriteSheet(const std::string& fileBytes, long w, long h, std::vector<uint8_t>* out,
                          std::string* error) {
  Surface* s = DecodePicture(fileBytes, error);
  if (!s) return false;
  // w and h arrive from SplitEffectWords already within 1 to 65535.
  bool ok = s->type == Indexed8 && w <= s->width && h <= s->height;
  if (ok) *out = WriteSpriteSheet(int(w), int(h), CutCells(s, int(w), int(h), 1));
  if (!ok) *error = "sprites need an 8-bit picture at least one frame large";
  FreeSurface(s);
  return ok;
}

bool PictureToDigitSheet(const std::string& fileBytes, DigitSheetLayout layout,
                         std::vector<uint8_t>* out, std::string* error) {
  Surface* s = DecodePicture(fileBytes, error);
  if (!s) return false;
  const bool want32 = layout == DigitSheetLayout::Cp32;
  // The width must split into ten equal cells; Cp32 wants any colour picture, while Cp8 and Plain
  // want an 8-bit one.
  bool ok = s->width % 10 == 0 && s->width / 10 <= 65535 && s->height <= 65535 &&
            (want32 ? s->type != Indexed8 : s->type == Indexed8);
  if (!ok) {
    *error = want32 ? "cp32 digits need a colour picture ten cells wide"
                    : "8-bit digits need an 8-bit picture ten cells wide";
    FreeSurface(s);
    return false;
  }
  // Repacked to exactly 1 or 4 bytes a pixel, the layout WriteDigitSheet reads.
  std::vector<uint8_t> pixels(size_t(s->width) * s->height * (want32 ? 4 : 1));
  for (size_t i = 0; i < size_t(s->width) * s->height; i++) {
    if (!want32) {
      pixels[i] = s->pixels[i];
      continue;
    }
    // 24-bit pictures are opaque.
    memcpy(&pixels[i * 4], s->pixels + i * s->type, 3);
    pixels[i * 4 + 3] = s->type == Bgra32 ? s->pixels[i * 4 + 3] : 255;
  }
  *out = WriteDigitSheet(layout, s->width / 10, s->height, pixels.data(),
                         s->type == Indexed8 ? s->block : nullptr);
  FreeSurface(s);
  return true;
}

}  // namespace

// Starts with one 0 byte, then 10 bytes per frame record, then 255: one frame gives 12 bytes
// before the program.
std::vector<uint8_t> WriteAnimBlock(const std::vector<AnimFrameRecord>& frames,
                                    const std::vector<uint8_t>& program) {
  std::vector<uint8_t> out = {0};
  for (const AnimFrameRecord& f : frames) {
    out.push_back(f.kind);
    out.push_back(uint8_t(f.pack));
    PutLe16(&out, f.entry);
    PutLe16(&out, uint16_t(f.x));
    PutLe16(&out, uint16_t(f.y));
    // Two bytes the engine does not read complete the 10-byte record.
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(255);
  out.insert(out.end(), program.begin(), program.end());
  return out;
}

void AnimLoopPoint(std::vector<uint8_t>* program) { program->push_back(1); }

// Seven bytes: opcode 2 and three 16-bit values; negative offsets go in as their two's-complement
// low 16 bits.
void AnimDrawFrame(std::vector<uint8_t>* program, int frame, int dx, int dy) {
  program->push_back(2);
  PutLe16(program, uint16_t(frame));
  PutLe16(program, uint16_t(dx));
  PutLe16(program, uint16_t(dy));
}

// Five bytes: opcode 3, then n and r.
void AnimWaitSteps(std::vector<uint8_t>* program, int n, int r) {
  program->push_back(3);
  PutLe16(program, uint16_t(n));
  PutLe16(program, uint16_t(r));
}

void AnimCheck(std::vector<uint8_t>* program, int condition) {
  program->push_back(4);
  program->push_back(uint8_t(condition));
}

void AnimEndByte(std::vector<uint8_t>* program) { program->push_back(255); }

// Frames and program are gathered apart, so frame lines can sit between program lines. Line
// numbers count blank lines from 1, and block is left untouched on failure.
bool AssembleAnimBlock(const std::string& text, std::vector<uint8_t>* block, std::string* error) {
  std::vector<AnimFrameRecord> frames;
  std::vector<uint8_t> program;
  std::istringstream in(text);
  int lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    lineNo++;
    std::vector<std::string> w = LineWords(line);
    if (w.empty()) continue;
    bool ok;
    if (w[0] == "frame") {
      AnimFrameRecord r;
      ok = ParseFrameLine(w, &r);
      if (ok) frames.push_back(r);
    } else {
      ok = ParseProgramLine(w, &program);
    }
    if (!ok) {
      *error = "line " + std::to_string(lineNo) + ": cannot read '" + line + "'";
      return false;
    }
  }
  *block = WriteAnimBlock(frames, program);
  return true;
}

// A 4-byte header and the frames back to back with no count, so the count follows from the length.
std::vector<uint8_t> WriteSpriteSheet(int width, int height,
                                      const std::vector<std::vector<uint8_t>>& frames) {
  std::vector<uint8_t> out;
  PutLe16(&out, uint16_t(width));
  PutLe16(&out, uint16_t(height));
  for (const std::vector<uint8_t>& f : frames) out.insert(out.end(), f.begin(), f.end());
  return out;
}

bool ParseDigitSheetLayout(const std::string& word, DigitSheetLayout* layout) {
  if (word == "cp8")
    *layout = DigitSheetLayout::Cp8;
  else if (word == "cp32")
    *layout = DigitSheetLayout::Cp32;
  else if (word == "plain")
    *layout = DigitSheetLayout::Plain;
  else
    return false;
  return true;
}

// The 24-byte header holds 'C', 'P', bpp at 2, 10 at 4, 1 at 8, cellWidth at 12 and height at 16,
// with bytes 20 to 23 zero; only the 1-byte layouts other than Plain add the 1024-byte palette.
std::vector<uint8_t> WriteDigitSheet(DigitSheetLayout layout, int cellWidth, int height,
                                     const uint8_t* picture, const uint8_t* paletteBgra) {
  const int bpp = layout == DigitSheetLayout::Cp32 ? 4 : 1;
  std::vector<uint8_t> out;
  if (layout == DigitSheetLayout::Plain) {
    PutLe16(&out, uint16_t(cellWidth));
    PutLe16(&out, uint16_t(height));
  } else {
    out.assign(24, 0);
    out[0] = 'C';
    out[1] = 'P';
    StoreLe16(&out[2], uint16_t(bpp));
    StoreLe32(&out[4], 10);
    StoreLe32(&out[8], 1);
    StoreLe32(&out[12], uint32_t(cellWidth));
    StoreLe32(&out[16], uint32_t(height));
    if (bpp == 1) {
      if (paletteBgra)
        out.insert(out.end(), paletteBgra, paletteBgra + 1024);
      else
        out.resize(out.size() + 1024, 0);
    }
  }
  // Row r of cell d starts at r * pictureRow + d * cellWidth * bpp: with cellWidth 8 and bpp 1,
  // cell 2 of row 0 is at 16.
  const size_t pictureRow = size_t(cellWidth) * 10 * bpp;
  for (int d = 0; d < 10; d++)
    for (int r = height - 1; r >= 0; r--) {
      const uint8_t* row = picture + size_t(r) * pictureRow + size_t(d) * cellWidth * bpp;
      out.insert(out.end(), row, row + size_t(cellWidth) * bpp);
    }
  return out;
}

bool SplitEffectWords(std::vector<std::string>* words, EffectWords* effect, std::string* error) {
  std::vector<std::string>& w = *words;
  *effect = EffectWords();
  long a, b;
  // The minimum word counts, 4, 6 and 5, each leave at least three words of the line after the
  // effect words go. The checks run in the order anim, sprites, digits, and an error leaves words
  // unchanged.
  if (w.size() >= 4 && w.back() == "anim") {
    effect->kind = EffectWords::Anim;
    w.pop_back();
  } else if (w.size() >= 6 && w[w.size() - 3] == "sprites") {
    if (!Number(w[w.size() - 2], 1, 65535, &a) || !Number(w.back(), 1, 65535, &b)) {
      *error = "sprites needs a frame width and height";
      return false;
    }
    *effect = {EffectWords::Sprites, int(a), int(b), DigitSheetLayout::Plain};
    w.resize(w.size() - 3);
  } else if (w.size() >= 5 && w[w.size() - 2] == "digits") {
    if (!ParseDigitSheetLayout(w.back(), &effect->layout)) {
      *error = "digits needs cp8, cp32 or plain";
      return false;
    }
    effect->kind = EffectWords::Digits;
    w.resize(w.size() - 2);
  }
  return true;
}

// Kind None succeeds without touching data; for the other kinds data is replaced only when the
// conversion succeeds.
bool EffectFileToEntry(const EffectWords& effect, std::string* data, std::string* error) {
  std::vector<uint8_t> entry;
  bool ok = true;
  if (effect.kind == EffectWords::Anim)
    ok = AssembleAnimBlock(*data, &entry, error);
  else if (effect.kind == EffectWords::Sprites)
    ok = PictureToSpriteSheet(*data, effect.width, effect.height, &entry, error);
  else if (effect.kind == EffectWords::Digits)
    ok = PictureToDigitSheet(*data, effect.layout, &entry, error);
  else
    return true;
  if (ok) data->assign(entry.begin(), entry.end());
  return ok;
}
