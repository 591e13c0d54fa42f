// The glyph source: character outlines rendered to grey coverage bitmaps, the
// way the text drawing code expects to receive them from the system. Faces
// are found through fontconfig and rendered by FreeType; the Windows face
// names the games ask for (Shift-JIS bytes) are mapped to the IPA fonts first.
//
// Nothing here depends on the window system, so the SDL and headless
// backends get byte-identical glyphs. Hinting is off and fixed, so a glyph
// renders the same on every run. Main thread only: FreeType faces are not
// shared between threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An open font at one size; 0 is never a valid handle. Handles are not
// reused after FontClose, so a stale one is refused rather than aliasing a
// newer font.
using FontHandle = int;

enum : int { FontWeightNormal = 0, FontWeightBold = 700 };

// The font's text metrics in pixels. height is the cell height in the sense
// of the Windows font mapper: ascent + descent.
struct FontTextMetrics {
  int ascent = 0;
  int descent = 0;
  int height = 0;
  int averageCharWidth = 0;
  int maxCharWidth = 0;
};

// One glyph's coverage bitmap, as the 8-bit grey outline call describes it.
struct GlyphBitmap {
  int blackBoxWidth = 0;   // columns of the inked box; 0 for a blank glyph
  int blackBoxHeight = 0;  // rows of the inked box; 0 for a blank glyph
  int originX = 0;         // left of the box relative to the pen
  int originY = 0;         // top of the box relative to the baseline, y up
  int advance = 0;         // horizontal pen advance in whole pixels
  int pitch = 0;           // bytes per coverage row: blackBoxWidth rounded up to 4
};

// The alias table: the fontconfig family a face name (Shift-JIS bytes)
// maps to, one of "IPAGothic", "IPAMincho", "IPAPGothic", "IPAPMincho".
// Unknown and empty names give "IPAGothic". Spaces (half and full width) and
// the width and case of Latin letters are ignored, so "ＭＳ ゴシック",
// "ＭＳゴシック" and "MS Gothic" are one name.
const char* FontFamilyForFace(const char* faceSjis);

// The file (and face index inside it) that FontOpen loads for a face name:
// the alias table's family; for a non-empty name the table does not know,
// the face fontconfig offers for that name with lang=ja when it covers
// Japanese; else IPA Gothic. False when no face is installed at all.
bool FontFaceFile(const char* faceSjis, std::string* path, int* index);

// The faces a player may choose for message text, as the settings dialog
// lists them: installed outline faces that cover Japanese and are
// monospaced or dual-width (full-width kana and kanji beside half-width
// Latin), each family once under its Japanese name where it has one, in
// Shift-JIS, sorted. Names beginning with "@" (vertical-writing faces) and
// names with characters Shift-JIS cannot hold are left out. Empty when
// fontconfig cannot start.
std::vector<std::string> FontListFixedJapaneseFaces();

// Opens the mapped face so that ascent + descent equals cellHeight pixels
// (cellHeight is clamped to 1..1024). weight >= 600 draws a synthetic bold.
// Returns 0 when no face can be loaded.
FontHandle FontOpen(const char* faceSjis, int cellHeight, int weight);
// As FontOpen, with the average character width forced to averageCharWidth
// pixels by scaling the glyphs horizontally (0 keeps the face's own
// proportions), as a font asked for with an explicit width is drawn.
FontHandle FontOpenSized(const char* faceSjis, int cellHeight, int averageCharWidth, int weight);
void FontClose(FontHandle font);

bool FontMetrics(FontHandle font, FontTextMetrics* out);

// Renders one character (a UTF-16 unit or a code point) with 65 coverage
// levels, 0..64. bits receives blackBoxHeight rows of pitch bytes, top row
// first; a blank glyph leaves bits empty but still has an advance. A
// character the face lacks renders as the face's missing-glyph box. False
// only for an invalid handle or a glyph FreeType cannot load.
bool FontGlyphGray8(FontHandle font, uint32_t codepoint, GlyphBitmap* out,
                    std::vector<uint8_t>* bits);

// The same glyph rendered with one bit a pixel: each level is 0 or 64. The
// fallback path of the direct text drawing draws with it.
bool FontGlyphMono(FontHandle font, uint32_t codepoint, GlyphBitmap* out,
                   std::vector<uint8_t>* bits);

// The advance of one character in pixels; 0 for an invalid handle.
int FontAdvance(FontHandle font, uint32_t codepoint);

// Whether glyph outlines can be produced at all: a face opens and the glyph
// of U+3042 renders. The engine's start-up probe asks this.
bool FontGlyphOutlineSupported();

// Closes every open font and forgets the cached face lookups (tests).
void FontReset();

// The glyph source as the text drawing code reaches it: these routines
// through one table, so that tests can put a source of chosen boxes and
// origins in its place (tests/support/fake_glyphs.h). Main thread only.
struct GlyphSource {
  FontHandle (*open)(const char* faceSjis, int cellHeight, int averageCharWidth, int weight);
  void (*close)(FontHandle font);
  bool (*metrics)(FontHandle font, FontTextMetrics* out);
  bool (*gray8)(FontHandle font, uint32_t codepoint, GlyphBitmap* out, std::vector<uint8_t>* bits);
  bool (*mono)(FontHandle font, uint32_t codepoint, GlyphBitmap* out, std::vector<uint8_t>* bits);
  bool (*outlineSupported)();
};

// FreeType over fontconfig: the routines above.
const GlyphSource* FreeTypeGlyphSource();
// The source in use; FreeTypeGlyphSource() unless a test has put another.
extern const GlyphSource* g_glyphSource;
