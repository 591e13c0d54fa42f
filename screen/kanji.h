// Direct text drawing: without the text canvas, message text goes straight
// into a frame buffer (or the mask plane), character by character, from the
// glyph source at the cell size. Also the scroll of a text window's pixels
// by one line and the start-up probe for anti-aliased glyphs.
#pragma once

#include <cstdint>

#include "platform/font/font.h"

// Where a text pixel lands, and in which form: blended into 24-bit frame
// pixels, as a colour index into 8-bit ones, or as a (level << 8) | index
// entry of the mask plane.
enum class TextTargetKind { Frame24, Frame8, Mask };
struct TextTarget {
  uint8_t* pixels;  // a frame buffer or the mask plane; null draws nothing
  TextTargetKind kind;
};

// The direct drawing's record: the probe's answer and the font it draws
// with, kept open while the face and cell stay the same.
struct KanjiState {
  int outlineSupported;
  FontHandle font;
  char fontFace[256];
  int fontCellWidth, fontCellHeight;
};
extern KanjiState g_kanji;

// The buffer the text mode selects: text mode 1 the saved buffer; else, with
// the mask plane on and a text mode other than 0, the mask plane; else the
// back buffer.
TextTarget SelectTextTarget();
// The level (0-100) a non-zero cell value (1-255) is drawn at: in
// proportion for anti-aliased glyphs, in four steps for drawn ones.
int TextPixelLevel(int value);
// Draws the message state's draw buffer at the pen.
void KanjiPut();
// One text pixel at screen (x, y) with colour index and level 0-100,
// clipped to the frame.
void PutTextPixel(const TextTarget& target, int x, int y, int colorIndex, int level);
// Moves the active window's text area up by one line.
void ScrollTextWindow(const TextTarget& target);
// Whether the glyph source draws anti-aliased glyphs; kept for KanjiPut.
void DetectGlyphOutlineSupport();

void ResetKanjiState();
