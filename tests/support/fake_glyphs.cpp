/*
 * Fakes the glyph source through a table of function pointers. InstallFakeGlyphs resets the shared
 * FakeGlyphSource, empties the open-font map and points g_glyphSource at that table, and
 * RemoveFakeGlyphs points it back at FreeType. Open hands out rising handles and records each
 * request. Close, Metrics and both render calls look the handle up in the map, so for an unknown
 * or closed handle Metrics and rendering return false. Both render calls count themselves and
 * share one renderer, which copies hand-made levels into a row-padded buffer.
 */
#include "tests/support/fake_glyphs.h"

namespace {

struct FakeFont {
  int cellHeight, averageCharWidth;
};

FakeGlyphSource g_fake;
std::map<FontHandle, FakeFont> g_fakeFonts;
// InstallFakeGlyphs does not reset this, so handles keep rising across tests and a handle from an
// earlier install finds nothing in the cleared map.
FontHandle g_nextFake = 1;

FontHandle Open(const char* face, int cellHeight, int averageCharWidth, int) {
  g_fake.opens.push_back({face ? face : "", cellHeight, averageCharWidth});
  g_fake.openFonts++;
  FontHandle h = g_nextFake++;
  g_fakeFonts[h] = {cellHeight, averageCharWidth};
  return h;
}

void Close(FontHandle font) {
  // The count drops only when the handle was open, so closing twice or closing an unknown handle
  // leaves openFonts alone.
  if (g_fakeFonts.erase(font)) g_fake.openFonts--;
}

bool Metrics(FontHandle font, FontTextMetrics* out) {
  auto it = g_fakeFonts.find(font);
  if (it == g_fakeFonts.end()) return false;
  if (g_fake.fixedMetrics) {
    *out = g_fake.metrics;
    return true;
  }
  // For cell 16 the fields come out as 12, 4, 16, then the opened average width (or 8 when it was
  // 0), then 16. The first two always sum to the cell because the second is the remainder.
  int cell = it->second.cellHeight;
  *out =
      FontTextMetrics{cell * 3 / 4, cell - cell * 3 / 4, cell,
                      it->second.averageCharWidth ? it->second.averageCharWidth : cell / 2, cell};
  return true;
}

bool Render(FontHandle font, uint32_t c, bool mono, GlyphBitmap* out, std::vector<uint8_t>* bits) {
  if (!g_fakeFonts.count(font)) return false;
  *out = GlyphBitmap{};
  bits->clear();
  auto it = g_fake.glyphs.find(c);
  // A character with no hand-made glyph still succeeds, with a zeroed bitmap, no bits and advance
  // 0.
  if (it == g_fake.glyphs.end()) return true;
  const FakeGlyph& g = it->second;
  out->advance = g.advance;
  // A blank glyph keeps its advance but gets no box and no bits.
  if (g.width <= 0 || g.height <= 0) return true;
  out->blackBoxWidth = g.width;
  out->blackBoxHeight = g.height;
  out->originX = g.originX;
  out->originY = g.originY;
  // Rows are padded to a multiple of 4 bytes, so width 5 gives pitch 8, and the padding bytes stay
  // 0.
  out->pitch = (g.width + 3) & ~3;
  bits->assign(size_t(out->pitch) * g.height, 0);
  for (int r = 0; r < g.height; r++)
    for (int col = 0; col < g.width; col++) {
      // Mono turns any nonzero level into a full 64 and keeps 0 as 0, giving a two-level bitmap in
      // the same layout as the gray one.
      uint8_t v = g.levels[size_t(r) * g.width + col];
      (*bits)[size_t(r) * out->pitch + col] = mono ? (v ? 64 : 0) : v;
    }
  return true;
}

bool Gray8(FontHandle font, uint32_t c, GlyphBitmap* out, std::vector<uint8_t>* bits) {
  g_fake.gray8Calls++;
  // With gray8Fails set, the call is still counted but returns false before rendering, so out and
  // bits are left untouched.
  if (g_fake.gray8Fails) return false;
  return Render(font, c, false, out, bits);
}

bool Mono(FontHandle font, uint32_t c, GlyphBitmap* out, std::vector<uint8_t>* bits) {
  g_fake.monoCalls++;
  return Render(font, c, true, out, bits);
}

bool OutlineSupported() { return g_fake.outlineSupported; }

const GlyphSource kFake = {Open, Close, Metrics, Gray8, Mono, OutlineSupported};

}  // namespace

FakeGlyphSource& FakeGlyphs() { return g_fake; }

void InstallFakeGlyphs() {
  g_fake = FakeGlyphSource{};
  g_fakeFonts.clear();
  g_glyphSource = &kFake;
}

void RemoveFakeGlyphs() { g_glyphSource = FreeTypeGlyphSource(); }

FakeGlyph SolidGlyph(int w, int h, int originX, int originY, uint8_t level) {
  FakeGlyph g;
  g.width = w;
  g.height = h;
  g.originX = originX;
  g.originY = originY;
  // The advance equals the box width, whatever the origin.
  g.advance = w;
  g.levels.assign(size_t(w) * h, level);
  return g;
}
