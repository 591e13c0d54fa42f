// The glyph renderer over a glyph source of chosen boxes: the 4x grid, its
// smear and reduction, the blends, shadow and outline placement, the cache
// and the culling.
#include "screen/glyph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "tests/support/fake_glyphs.h"

namespace {

const char kFace[] = "face";

class Glyph : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeGlyphs();
    ResetTextRenderer();
    InitTextRenderer();
  }
  void TearDown() override {
    for (Surface* s : surfaces_) FreeSurface(s);
    ResetTextRenderer();
    RemoveFakeGlyphs();
  }
  // A surface of w x h pixels, every byte fill.
  Surface* MakeSurface(int w, int h, uint8_t fill = 0) {
    Surface* s = CreateSurface(Bgra32, w, h);
    memset(s->pixels, fill, size_t(w) * h * 4);
    surfaces_.push_back(s);
    return s;
  }
  // The glyph of code at the current cell, as the cache holds it.
  std::vector<uint8_t> Coverage(uint16_t code) {
    const TextRenderState& s = g_textRender;
    GlyphCacheNode* node = FindCachedGlyph(code, s.cellWidth, s.cellHeight);
    if (!node) return {};
    return std::vector<uint8_t>(node->coverage, node->coverage + s.cellWidth * s.cellHeight);
  }
  // Put a coverage of the current cell into the cache, as if rendered.
  void Seed(uint16_t code, const std::vector<uint8_t>& coverage) {
    uint8_t* block = static_cast<uint8_t*>(malloc(coverage.size() + 4));
    memcpy(block, coverage.data(), coverage.size());
    CacheGlyph(code, g_textRender.cellWidth, g_textRender.cellHeight, block);
  }

  std::vector<Surface*> surfaces_;
};

// A pixel as 0xAARRGGBB.
uint32_t Px(const Surface* s, int x, int y) {
  const uint8_t* p = s->pixels + (size_t(y) * s->width + x) * 4;
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

void SetPx(Surface* s, int x, int y, uint32_t argb) {
  uint8_t* p = s->pixels + (size_t(y) * s->width + x) * 4;
  p[0] = argb & 0xFF;
  p[1] = (argb >> 8) & 0xFF;
  p[2] = (argb >> 16) & 0xFF;
  p[3] = argb >> 24;
}

FakeGlyph Levels(int w, int h, int originX, int originY, std::vector<uint8_t> levels) {
  FakeGlyph g = SolidGlyph(w, h, originX, originY);
  g.levels = std::move(levels);
  return g;
}

TEST_F(Glyph, GridSmearAndReductionOnAHandComputedCell) {
  // A 2 x 2 cell: the font is 8 pixels, ascent 8; the box's top is grid row
  // 8 - 6 = 2, its left column 3.
  FakeGlyphs().fixedMetrics = true;
  FakeGlyphs().metrics = FontTextMetrics{8, 0, 8, 4, 8};
  FakeGlyphs().glyphs['A'] = Levels(2, 2, 3, 6, {64, 40, 8, 0});
  SelectTextFont(kFace, 2, 2);
  Surface* s = MakeSurface(4, 4);
  DrawGlyph(s, 1, 1, 'A');
  // Grid after the smear: row 2 = {c3 64, c4 64, c5 40}, row 3 = {c3 8,
  // c4 64, c5 64, c6 40}, row 4 = {c4 8, c5 8}. Block sums 72, 272, 0, 16.
  EXPECT_EQ(Coverage('A'), (std::vector<uint8_t>{17, 67, 0, 3}));
  // Bottom-up: the box starts at row 4 * 2 - 2 - 2 = 4, rows taken last to
  // first; the smear still runs down the grid. Sums 0, 0, 72, 280.
  g_textRender.bottomUp = 1;
  ClearGlyphCache();
  DrawGlyph(s, 1, 1, 'A');
  EXPECT_EQ(Coverage('A'), (std::vector<uint8_t>{0, 0, 17, 69}));
  // Sixteen full grid cells give 255.
  FakeGlyphs().glyphs['B'] = SolidGlyph(8, 8, 0, 8);
  g_textRender.bottomUp = 0;
  DrawGlyph(s, 1, 1, 'B');
  EXPECT_EQ(Coverage('B')[0], 255);
}

// The coverage as written, on an unbounded grid read back inside its
// bounds: what clipping every write must give.
std::vector<uint8_t> ReferenceCoverage(const FakeGlyph& g, int ascent, int cw, int ch,
                                       bool bottomUp) {
  std::map<std::pair<int64_t, int64_t>, uint8_t> grid;
  int64_t top = int64_t(ascent) - g.originY;
  int64_t first = bottomUp ? 4LL * cw - g.height - top : top;
  for (int k = 0; k < g.height; k++) {
    int64_t r = first + (bottomUp ? g.height - 1 - k : k);
    for (int i = 0; i < g.width; i++) {
      uint8_t v = g.levels[size_t(k) * g.width + i];
      if (!v) continue;
      int64_t c = int64_t(g.originX) + i;
      for (auto [dc, dr] : {std::pair{0, 0}, {1, 0}, {1, 1}, {2, 1}}) {
        uint8_t& cell = grid[{c + dc, r + dr}];
        cell = std::max(cell, v);
      }
    }
  }
  std::vector<uint8_t> out(size_t(cw) * ch);
  for (int oy = 0; oy < ch; oy++)
    for (int ox = 0; ox < cw; ox++) {
      int s = 0;
      for (int r = 4 * oy; r < 4 * oy + 4; r++)
        for (int c = 4 * ox; c < 4 * ox + 4; c++) {
          auto it = grid.find({c, r});
          if (it != grid.end()) s += it->second;
        }
      out[size_t(oy) * cw + ox] = s ? uint8_t((s - 1) / 4) : 0;
    }
  return out;
}

TEST_F(Glyph, GridWritesAreClippedAndNothingOutsideTheCellChanges) {
  struct Case {
    const char* what;
    int cw, ch;
    FakeGlyph glyph;
    bool bottomUp;
  } cases[] = {
      {"left of the grid", 4, 4, SolidGlyph(10, 6, -3, 10), false},
      {"smear past the right edge", 4, 4, SolidGlyph(3, 3, 15, 8), false},
      {"above the grid", 4, 4, SolidGlyph(6, 6, 2, 14), false},
      {"taller than the grid, cell wider than high", 8, 2, SolidGlyph(20, 40, 4, 30), false},
      {"taller than the grid, bottom-up", 8, 2, SolidGlyph(20, 40, 4, 30), true},
      {"far outside", 4, 4, SolidGlyph(4, 4, -100000, -100000), true},
  };
  const uint32_t kCanary = 0x5A5A5A5A;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetTextRenderer();
    InitTextRenderer();
    FakeGlyphs().glyphs['G'] = c.glyph;
    SelectTextFont(kFace, c.cw, c.ch);
    g_textRender.bottomUp = c.bottomUp;
    Surface* s = MakeSurface(c.cw + 8, c.ch + 8, 0x5A);
    DrawGlyph(s, 4 + c.cw / 2, 4 + c.ch / 2, 'G');
    int ascent = 4 * c.cw * 3 / 4;  // the fake's ascent at the 4x font
    EXPECT_EQ(Coverage('G'), ReferenceCoverage(c.glyph, ascent, c.cw, c.ch, c.bottomUp));
    for (int y = 0; y < s->height; y++)
      for (int x = 0; x < s->width; x++)
        if (x < 4 || y < 4 || x >= 4 + c.cw || y >= 4 + c.ch) {
          EXPECT_EQ(Px(s, x, y), kCanary);
        }
  }
}

TEST_F(Glyph, BlendFormulas) {
  struct Case {
    uint8_t coverage;
    uint32_t color, target, want;
  } cases[] = {
      // Colour channels by coverage alone; alpha t + ((c*a >> 8) * (256 - t) >> 8).
      {255, 0xFF102030, 0x00643296, 0xFE0F1F2F},
      {128, 0xFFFFFFFF, 0x80646464, 0xBFB1B1B1},
      {200, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFEFEFE},
      // The colour's alpha reaches only the alpha channel.
      {255, 0x00FF0000, 0x0A000000, 0x0AFE0000},
      {0, 0xFFFFFFFF, 0x12345678, 0x12345678},
      {1, 0xFF000000, 0x00FFFFFF, 0x00FEFEFE},
  };
  for (const Case& c : cases) {
    Surface* s = MakeSurface(1, 1);
    SetPx(s, 0, 0, c.target);
    BlendGlyphCoverage(s, &c.coverage, 1, 1, 0, 0, c.color);
    EXPECT_EQ(Px(s, 0, 0), c.want) << std::hex << c.color << " over " << c.target;
  }
}

TEST_F(Glyph, ShadowOffsetGrowsWithTheCellAndGoesDownOnScreen) {
  struct Case {
    int cell, offset;
    bool bottomUp;
  } cases[] = {{16, 1, false}, {17, 2, false}, {32, 2, false}, {33, 3, false}, {16, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    SelectTextFont(kFace, c.cell, c.cell);
    g_textRender.bottomUp = c.bottomUp;
    g_textRender.shadowOn = 1;
    SetGlyphColor(kGlyphShadow, 0xFF0000FF);
    SetGlyphColor(kGlyphText, 0xFFFF0000);
    std::vector<uint8_t> cov(size_t(c.cell) * c.cell, 0);
    cov[size_t(5) * c.cell + 5] = 255;  // one pixel at (5, 5) of the cell
    Seed('S', cov);
    Surface* s = MakeSurface(80, 80);
    DrawGlyph(s, 40, 40, 'S');
    int left = 40 - c.cell / 2, top = 40 - c.cell / 2;
    int dy = c.bottomUp ? -c.offset : c.offset;
    EXPECT_EQ(Px(s, left + 5, top + 5) & 0xFFFFFF, 0xFE0000u);
    EXPECT_EQ(Px(s, left + 5 + c.offset, top + 5 + dy) & 0xFFFFFF, 0x0000FEu);
    EXPECT_EQ(Px(s, left + 5 + c.offset + 1, top + 5 + dy), 0u);
    EXPECT_EQ(Px(s, left + 5 + c.offset - 1, top + 5 + dy), 0u);
  }
}

TEST_F(Glyph, OutlineSquareAroundTheGlyph) {
  SelectTextFont(kFace, 4, 4);
  ASSERT_EQ(AllocateOutlineBuffer(2), 1);
  SetGlyphColor(kGlyphOutline, 0xFF00FF00);
  SetGlyphColor(kGlyphText, 0xFFFF0000);
  std::vector<uint8_t> cov(16, 0);
  cov[1 * 4 + 2] = 255;  // the cell's (2, 1)
  cov[3 * 4 + 0] = 64;   // the cell's (0, 3)
  Seed('O', cov);
  Surface* s = MakeSurface(20, 20);
  DrawGlyph(s, 10, 10, 'O');
  // The 9 x 9 outline sits at (10 - 4, 10 - 4); pixel (i, j) of the glyph
  // raises the 5 x 5 square from (i, j) of it: centred on the glyph pixel,
  // which sits at (10 - 2 + i, 10 - 2 + j).
  auto outlineAt = [](int x, int y) {
    int ox = x - 6, oy = y - 6;
    int v = 0;
    if (ox >= 2 && ox <= 6 && oy >= 1 && oy <= 5)
      v = 255;
    else if (ox >= 0 && ox <= 4 && oy >= 3 && oy <= 7)
      v = 64;
    return v;
  };
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 20; x++) {
      uint32_t p = Px(s, x, y);
      bool glyph = (x == 10 && y == 9) || (x == 8 && y == 11);
      int v = outlineAt(x, y);
      if (glyph) {
        EXPECT_NE(p & 0xFF0000, 0u) << x << "," << y;
      } else if (v) {
        uint32_t g = (uint32_t(v) * 255) >> 8;
        EXPECT_EQ(p & 0xFFFFFF, g << 8) << x << "," << y;
      } else {
        EXPECT_EQ(p, 0u) << x << "," << y;
      }
    }
}

TEST_F(Glyph, OutlineIsTheSquareMaximumAtEveryWidth) {
  for (int width : {1, 3, 7, 64}) {
    SCOPED_TRACE(width);
    const int cell = 12;
    SelectTextFont(kFace, cell, cell);
    ASSERT_EQ(AllocateOutlineBuffer(width), 1);
    SetGlyphColor(kGlyphOutline, 0xFFFFFFFF);
    std::vector<uint8_t> cov(cell * cell);
    for (size_t i = 0; i < cov.size(); i++) cov[i] = uint8_t((i * 37 + width) % 7 == 0 ? i * 5 : 0);
    Seed('W', cov);
    const int span = 2 * width + 1, w = cell + span, h = cell + span;
    Surface* s = MakeSurface(w, h);
    DrawGlyphOutline(width, FindCachedGlyph('W', cell, cell), w / 2, h / 2, s);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        int v = 0;
        for (int j = std::max(0, y - span + 1); j <= std::min(y, cell - 1); j++)
          for (int i = std::max(0, x - span + 1); i <= std::min(x, cell - 1); i++)
            v = std::max<int>(v, cov[size_t(j) * cell + i]);
        ASSERT_EQ(Px(s, x, y) & 0xFF, uint32_t(v) * 255 >> 8) << x << "," << y;
      }
  }
}

TEST_F(Glyph, CacheKeepsTheMostRecent256) {
  SelectTextFont(kFace, 8, 8);
  Surface* s = MakeSurface(16, 16);
  for (uint16_t c = 1; c <= 256; c++) DrawGlyph(s, 8, 8, c);
  EXPECT_EQ(g_textRender.cacheCount, 256);
  EXPECT_EQ(FakeGlyphs().gray8Calls, 256);
  // A hit renders nothing and moves the glyph to the front.
  DrawGlyph(s, 8, 8, 1);
  EXPECT_EQ(FakeGlyphs().gray8Calls, 256);
  EXPECT_EQ(g_textRender.cacheHead->code, 1);
  // The 257th evicts the least recently used: 2, not 1.
  DrawGlyph(s, 8, 8, 257);
  EXPECT_EQ(g_textRender.cacheCount, 256);
  EXPECT_NE(FindCachedGlyph(1, 8, 8), nullptr);
  EXPECT_EQ(FindCachedGlyph(2, 8, 8), nullptr);
  // The same character at a new size replaces its entry.
  SelectTextFont(kFace, 12, 12);
  DrawGlyph(s, 8, 8, 1);
  EXPECT_EQ(g_textRender.cacheCount, 256);
  EXPECT_NE(FindCachedGlyph(1, 12, 12), nullptr);
  EXPECT_EQ(FindCachedGlyph(1, 8, 8), nullptr);
  // A new face clears the cache.
  SelectTextFont("other", 12, 12);
  EXPECT_EQ(g_textRender.cacheCount, 0);
}

TEST_F(Glyph, CullingAtHalfACell) {
  Surface* s = MakeSurface(32, 32);
  FakeGlyphs().glyphs['C'] = SolidGlyph(64, 64, 0, 48);
  struct Case {
    int x, y;
    bool rendered;
  } cases[] = {{-8, 16, true}, {-9, 16, false}, {16, -8, true}, {16, -9, false},
               {32, 16, true}, {33, 16, false}, {16, 33, false}};
  for (const Case& c : cases) {
    ClearGlyphCache();
    int before = FakeGlyphs().gray8Calls;
    DrawGlyph(s, c.x, c.y, 'C');
    EXPECT_EQ(FakeGlyphs().gray8Calls - before, c.rendered ? 1 : 0) << c.x << "," << c.y;
  }
  // -8 is processed and clipped away: nothing is drawn.
  for (int y = 0; y < 32; y++) EXPECT_EQ(Px(s, 0, y), 0u);
}

TEST_F(Glyph, ASpaceDrawsOnlyItsBackground) {
  g_textRender.backgroundOn = 1;
  SetGlyphColor(kGlyphBackground, 0x80112233);
  g_textRender.shadowOn = 1;
  ASSERT_EQ(AllocateOutlineBuffer(1), 1);
  Surface* s = MakeSurface(32, 32);
  DrawGlyph(s, 16, 16, ' ');
  EXPECT_EQ(Coverage(' '), std::vector<uint8_t>(256, 0));
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      bool cell = x >= 8 && x < 24 && y >= 8 && y < 24;
      EXPECT_EQ(Px(s, x, y), cell ? 0x80112233u : 0u) << x << "," << y;
    }
}

TEST_F(Glyph, FontAtFourTimesTheCellWidthAndRefusedSizes) {
  FakeGlyphs().opens.clear();
  SelectTextFont(kFace, 24, 16);
  SelectTextFont(kFace, 20, 20);
  ASSERT_EQ(FakeGlyphs().opens.size(), 2u);
  EXPECT_EQ(FakeGlyphs().opens[0].cellHeight, 96);
  EXPECT_EQ(FakeGlyphs().opens[0].averageCharWidth, 48);
  EXPECT_EQ(FakeGlyphs().opens[1].cellHeight, 80);
  EXPECT_EQ(FakeGlyphs().opens[1].averageCharWidth, 0);
  // Unchanged face and size: nothing is opened again.
  SelectTextFont(kFace, 20, 20);
  EXPECT_EQ(FakeGlyphs().opens.size(), 2u);
  for (auto [w, h] : {std::pair{0, 16}, {16, 257}, {-1, -1}, {100000, 16}}) {
    SelectTextFont("else", w, h);
    EXPECT_EQ(g_textRender.cellWidth, 20);
    EXPECT_EQ(g_textRender.cellHeight, 20);
    EXPECT_STREQ(g_textRender.faceName, kFace);
  }
  EXPECT_EQ(AllocateOutlineBuffer(64), 1);
  EXPECT_EQ(AllocateOutlineBuffer(65), 0);
  EXPECT_EQ(AllocateOutlineBuffer(-1), 0);
  EXPECT_EQ(g_textRender.outlineWidth, 64);
  EXPECT_EQ(FakeGlyphs().openFonts, 1);
}

}  // namespace
