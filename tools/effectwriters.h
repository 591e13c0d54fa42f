// Writers of the screen effects' entries: cel-animation blocks (with a small
// assembler), sprite sheets and digit sheets in their three layouts, and
// the packtool conversions that make them from text and picture files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Cel-animation blocks: one byte, the frame records, the byte 255, then the
// program.
struct AnimFrameRecord {
  uint8_t kind = 0;  // 0 packed picture, any other BMP
  int8_t pack = 0;
  uint16_t entry = 0;
  int16_t x = 0, y = 0;  // -1 centres
};

std::vector<uint8_t> WriteAnimBlock(const std::vector<AnimFrameRecord>& frames,
                                    const std::vector<uint8_t>& program);
// Program commands, appended to a program.
void AnimLoopPoint(std::vector<uint8_t>* program);
void AnimDrawFrame(std::vector<uint8_t>* program, int frame, int dx, int dy);
void AnimWaitSteps(std::vector<uint8_t>* program, int n, int r);
void AnimCheck(std::vector<uint8_t>* program, int condition);
void AnimEndByte(std::vector<uint8_t>* program);

// The block from text, one item a line ('#' or ';' starts a comment):
//   frame packed|bmp|KIND PACK:ENTRY X Y   a frame record, in frame order
//   loop                                   command 1
//   draw FRAME DX DY                       command 2
//   wait N R                               command 3
//   check CONDITION                        command 4
//   end                                    the end byte
//   byte V, ...                            raw program bytes
// Frame lines may stand anywhere; the program is the other lines in order.
bool AssembleAnimBlock(const std::string& text, std::vector<uint8_t>* block, std::string* error);

// ---------------------------------------------------------------------------
// Sprite sheets: width, height, then the frames (each width x height
// indexes, top-down; 255 see-through).
std::vector<uint8_t> WriteSpriteSheet(int width, int height,
                                      const std::vector<std::vector<uint8_t>>& frames);

// ---------------------------------------------------------------------------
// Digit sheets. The ten cells come from one top-down picture of 10 x
// cellWidth by height pixels (1 byte each, or 4 for Cp32: blue, green, red,
// alpha); each cell is written with its rows bottom-up.
enum class DigitSheetLayout { Cp8, Cp32, Plain };
bool ParseDigitSheetLayout(const std::string& word, DigitSheetLayout* layout);
// paletteBgra: the 1,024-byte palette of a Cp8 sheet (zeros when null).
std::vector<uint8_t> WriteDigitSheet(DigitSheetLayout layout, int cellWidth, int height,
                                     const uint8_t* picture, const uint8_t* paletteBgra);

// ---------------------------------------------------------------------------
// packtool: a manifest line ending in "anim", "sprites W H" or "digits
// LAYOUT" makes its file into that entry: an animation text; an 8-bit
// picture cut into W x H frames, left to right and top to bottom; a picture
// of the ten cells side by side (8-bit for the 8-bit layouts).
struct EffectWords {
  enum Kind { None, Anim, Sprites, Digits } kind = None;
  int width = 0, height = 0;
  DigitSheetLayout layout = DigitSheetLayout::Plain;
};
// Take the trailing words off (none there leaves the line as it is).
bool SplitEffectWords(std::vector<std::string>* words, EffectWords* effect, std::string* error);
// Turn the file's bytes into the entry.
bool EffectFileToEntry(const EffectWords& effect, std::string* data, std::string* error);
