// The glyph renderer: single characters of the message font drawn
// anti-aliased onto 32-bit surfaces (the text canvas). A character is asked
// of the glyph source at four times the cell, smeared and averaged down to
// the cell, kept in a most-recently-used cache, and blended onto the target
// with an optional background box, drop shadow and outline.
#pragma once

#include <cstdint>

#include "image/surface.h"
#include "platform/font/font.h"

enum : int {
  kGlyphCacheSize = 256,
  kGlyphFaceBytes = 256,
  // Cells and outlines size the work buffers; larger ones are refused.
  kMaxGlyphCell = 256,
  kMaxOutlineWidth = 64,
};

// The colours SetGlyphColor names.
enum : int { kGlyphText = 0, kGlyphBackground = 1, kGlyphShadow = 2, kGlyphOutline = 3 };

// A cached glyph: its coverage at one cell size (width x height bytes,
// 0-255, rows in the order the renderer stored them, plus 4 spare bytes).
struct GlyphCacheNode {
  uint16_t code;
  int width, height;
  uint8_t* coverage;  // owned by the node
  GlyphCacheNode* prev;
  GlyphCacheNode* next;
};

// The renderer's one record. Colours are ARGB words.
struct TextRenderState {
  char faceName[kGlyphFaceBytes];  // Shift-JIS
  FontHandle font;
  int bottomUp;  // 1: coverage rows are stored bottom-up, for bottom-up surfaces
  int cellWidth, cellHeight;
  uint32_t textColor;
  int backgroundOn;
  uint32_t backgroundColor;
  int shadowOn;
  uint32_t shadowColor;
  int outlineWidth;
  uint32_t outlineColor;
  // Stored for the canvas's callers; glyph drawing does not read them.
  int spacingA, spacingB, spacingSet;
  // The 4x grid of one glyph: 4 cellWidth columns by 4 (cellHeight + 1)
  // rows, within a margin that takes the writes falling outside it.
  uint8_t* glyphWork;
  // The outline of one glyph.
  uint8_t* outlineWork;
  int outlineWorkWidth;  // the outline width the buffer was sized for
  // The cache: most recently used first.
  GlyphCacheNode* cacheHead;
  int cacheCount;
};
extern TextRenderState g_textRender;

// Clears the state, selects "ＭＳ 明朝" at 16 x 16 and sets the defaults.
void InitTextRenderer();
// Frees both work buffers and the cache and closes the font.
void ShutdownTextRenderer();
// A new face or cell size (cells outside 1-256 are refused and the previous
// ones kept). The font is opened at four times the cell width.
void SelectTextFont(const char* faceSjis, int width, int height);
// Sizes the outline buffer for the current cell and stores the width;
// widths outside 0-64 are refused and the previous one kept. 0 on refusal
// or when memory runs out (the buffer is then missing: no outline).
int AllocateOutlineBuffer(int outlineWidth);
void SetGlyphColor(int index, uint32_t argb);
// Draws a UTF-16 character centred on (x, y) of a 32-bit surface.
void DrawGlyph(Surface* surface, int x, int y, uint16_t code);

GlyphCacheNode* FindCachedGlyph(uint16_t code, int width, int height);
// Stores coverage (taken over by the cache) as the glyph of code at that
// size, at the head of the list; evicts the least recently used past 256.
GlyphCacheNode* CacheGlyph(uint16_t code, int width, int height, uint8_t* coverage);
void ClearGlyphCache();

// Blends width x height coverage bytes with their top-left at (x, y) onto a
// 32-bit surface in one colour, clipped to the surface.
void BlendGlyphCoverage(Surface* surface, const uint8_t* coverage, int width, int height, int x,
                        int y, uint32_t argb);
// The outline of a cached glyph drawn around its centre (x, y).
void DrawGlyphOutline(int outlineWidth, const GlyphCacheNode* glyph, int x, int y,
                      Surface* surface);

// Everything freed and the record zeroed (the screen layer's reset).
void ResetTextRenderer();
