// A glyph source of chosen boxes and origins for the text tests: glyphs are
// given by hand per character, metrics follow the size a font is opened at
// (or are fixed), and every call is counted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/font/font.h"

struct FakeGlyph {
  int width = 0, height = 0;  // the black box; 0 for a blank glyph
  int originX = 0, originY = 0;
  int advance = 0;
  std::vector<uint8_t> levels;  // width x height, 0-64, top row first
};

struct FakeFontOpen {
  std::string face;
  int cellHeight, averageCharWidth;
};

struct FakeGlyphSource {
  // Metrics every font reports when fixedMetrics is set; otherwise ascent
  // is three quarters of the cell the font was opened at, the height that
  // cell, the widest character as wide as the cell.
  bool fixedMetrics = false;
  FontTextMetrics metrics;
  std::map<uint32_t, FakeGlyph> glyphs;  // characters not here are blank
  bool outlineSupported = true;
  bool gray8Fails = false;  // the 8-bit call gives nothing (the fallback path)
  std::vector<FakeFontOpen> opens;
  int openFonts = 0;  // opened and not closed
  int gray8Calls = 0, monoCalls = 0;
};

// The fake's state; InstallFakeGlyphs starts it afresh.
FakeGlyphSource& FakeGlyphs();
// Put the fake in place of the glyph source, and FreeType back.
void InstallFakeGlyphs();
void RemoveFakeGlyphs();

// A w x h box of one level with its top-left at (originX, originY) from
// the pen and baseline.
FakeGlyph SolidGlyph(int w, int h, int originX, int originY, uint8_t level = 64);
