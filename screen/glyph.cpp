#include "screen/glyph.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/fill.h"
#include "platform/platform.h"
#include "platform/text.h"

TextRenderState g_textRender;

namespace {

const char kDefaultFaceUtf8[] = "ＭＳ 明朝";
const int kDefaultCell = 16;
const uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// The grid is four times the cell each way. Levels of the glyph source run
// 0-64, so a full 4 x 4 block sums to 1024.
const int kGridScale = 4;

void ShowWorkAreaError() {
  // Text and caption stand as the system has always shown them.
  PlatformMessageBox("フォントのワークエリアの取得に失敗しました。", "Error", BoxOk);
}

void StoreFace(const char* faceSjis) {
  std::string cut = Cp932Cut(faceSjis ? faceSjis : "", kGlyphFaceBytes - 1);
  memset(g_textRender.faceName, 0, sizeof g_textRender.faceName);
  memcpy(g_textRender.faceName, cut.data(), cut.size());
}

bool SameFace(const char* faceSjis) {
  return strncmp(faceSjis ? faceSjis : "", g_textRender.faceName, kGlyphFaceBytes) == 0;
}

void CloseFont() {
  if (g_textRender.font) g_glyphSource->close(g_textRender.font);
  g_textRender.font = 0;
}

// What one glyph draw reads of the state, taken once at its start.
struct GlyphStyle {
  int cellWidth, cellHeight, bottomUp;
  uint32_t textColor, backgroundColor, shadowColor;
  int backgroundOn, shadowOn, outlineWidth;
};

GlyphStyle TakeStyle() {
  const TextRenderState& s = g_textRender;
  return GlyphStyle{s.cellWidth,         s.cellHeight,      s.bottomUp,
                    s.textColor,         s.backgroundColor, s.shadowColor,
                    s.backgroundOn != 0, s.shadowOn != 0,   s.outlineWidth};
}

// The grid is kept with a margin of two columns left and right and a row
// above and below, so the smear's writes need no test of their own: a
// source pixel is taken when any of its four cells can lie inside the grid,
// and whatever lands in the margin is never read.
const int kGridMarginX = 2, kGridMarginY = 1;

// By value, without a branch, so that loops of it vectorise.
inline uint8_t Max8(uint8_t a, uint8_t b) { return a > b ? a : b; }

size_t GridBytes(int cellWidth, int cellHeight) {
  return (size_t(kGridScale) * cellWidth + 2 * kGridMarginX) *
         (size_t(kGridScale) * (cellHeight + 1) + 2 * kGridMarginY);
}

// Copies the source's 8-bit bitmap of the 4x font into the grid, each level
// also raising its right neighbour and the two cells below-right of it (the
// smear that thickens thin strokes). Every write is clipped to the grid: an
// origin left of or above the cell, the smear's extra cells and a box taller
// than the grid are dropped there.
//
// Taken a row at a time: grid cell c of the row takes the larger of source
// columns i and i - 1, the cell below it the larger of i - 1 and i - 2 (with
// zeros outside the row), which is the same as raising the four cells of
// each source pixel in turn.
void FillGrid(const GlyphStyle& st, const FontTextMetrics& m, const GlyphBitmap& g,
              const std::vector<uint8_t>& bits, uint8_t* grid) {
  const int gridWidth = kGridScale * st.cellWidth;
  const int gridHeight = kGridScale * (st.cellHeight + 1);
  const size_t stride = size_t(gridWidth) + 2 * kGridMarginX;
  const int64_t top = int64_t(m.ascent) - g.originY;
  const int64_t firstRow =
      st.bottomUp ? int64_t(kGridScale) * st.cellWidth - g.blackBoxHeight - top : top;
  // Source columns whose cells can reach the grid: c from -2 to gridWidth - 1.
  const int64_t i0 = std::max<int64_t>(0, -kGridMarginX - int64_t(g.originX));
  const int64_t i1 = std::min<int64_t>(g.blackBoxWidth, int64_t(gridWidth) - g.originX);
  if (i0 >= i1) return;
  const int n = int(i1 - i0);
  const size_t column = size_t(kGridMarginX + int64_t(g.originX) + i0);  // of source column i0
  uint8_t padded[kGridScale * kMaxGlyphCell + 2 * kGridMarginX + 4] = {};
  for (int k = 0; k < g.blackBoxHeight; k++) {
    int64_t r = firstRow + (st.bottomUp ? g.blackBoxHeight - 1 - k : k);
    if (r < -kGridMarginY || r >= gridHeight) continue;
    memcpy(padded + 2, bits.data() + size_t(k) * size_t(g.pitch) + i0, size_t(n));
    padded[n + 2] = padded[n + 3] = 0;
    uint8_t* row = grid + size_t(r + kGridMarginY) * stride + column;
    uint8_t* below = row + stride;
    // Two passes, one row each, so that each is a plain element-wise loop.
    for (int j = 0; j < n + 2; j++) row[j] = Max8(row[j], Max8(padded[j + 2], padded[j + 1]));
    for (int j = 0; j < n + 2; j++) below[j] = Max8(below[j], Max8(padded[j + 1], padded[j]));
  }
}

// Each cell pixel is the sum s of its 4 x 4 block, stored as (s - 1) / 4
// (0 for an empty block): sixteen full cells of 64 give 255.
void ReduceGrid(const uint8_t* grid, int cellWidth, int cellHeight, uint8_t* coverage) {
  const int gridWidth = kGridScale * cellWidth;
  const size_t stride = size_t(gridWidth) + 2 * kGridMarginX;
  uint16_t columnSums[kGridScale * kMaxGlyphCell];
  for (int oy = 0; oy < cellHeight; oy++) {
    const uint8_t* rows = grid + (size_t(oy) * kGridScale + kGridMarginY) * stride + kGridMarginX;
    for (int c = 0; c < gridWidth; c++)
      columnSums[c] =
          uint16_t(rows[c] + rows[stride + c] + rows[2 * stride + c] + rows[3 * stride + c]);
    uint8_t* out = coverage + size_t(oy) * cellWidth;
    for (int ox = 0; ox < cellWidth; ox++) {
      const uint16_t* s4 = &columnSums[size_t(ox) * kGridScale];
      int s = s4[0] + s4[1] + s4[2] + s4[3];
      out[ox] = s ? uint8_t((s - 1) / 4) : 0;
    }
  }
}

// The coverage of one character at the current cell: zero for a blank
// glyph, a missing font or work buffer, or a bitmap the source describes
// inconsistently.
void RenderCoverage(const GlyphStyle& st, uint16_t code, uint8_t* coverage) {
  memset(coverage, 0, size_t(st.cellWidth) * st.cellHeight);
  TextRenderState& s = g_textRender;
  if (!s.font || !s.glyphWork) return;
  FontTextMetrics m;
  GlyphBitmap g;
  std::vector<uint8_t> bits;
  if (!g_glyphSource->metrics(s.font, &m) || !g_glyphSource->gray8(s.font, code, &g, &bits)) return;
  if (g.blackBoxWidth <= 0 || g.blackBoxHeight <= 0 || g.pitch < g.blackBoxWidth ||
      bits.size() < size_t(g.pitch) * size_t(g.blackBoxHeight))
    return;
  memset(s.glyphWork, 0, GridBytes(st.cellWidth, st.cellHeight));
  FillGrid(st, m, g, bits, s.glyphWork);
  ReduceGrid(s.glyphWork, st.cellWidth, st.cellHeight, coverage);
}

void FreeNode(GlyphCacheNode* node) {
  free(node->coverage);
  free(node);
}

void Unlink(GlyphCacheNode* node) {
  if (node->prev) node->prev->next = node->next;
  if (node->next) node->next->prev = node->prev;
  if (g_textRender.cacheHead == node) g_textRender.cacheHead = node->next;
  node->prev = node->next = nullptr;
}

void LinkAtHead(GlyphCacheNode* node) {
  node->prev = nullptr;
  node->next = g_textRender.cacheHead;
  if (node->next) node->next->prev = node;
  g_textRender.cacheHead = node;
}

GlyphCacheNode* LastNode() {
  GlyphCacheNode* node = g_textRender.cacheHead;
  while (node && node->next) node = node->next;
  return node;
}

// The clipped overlap of a w x h rectangle at (x, y) with the surface.
struct Clip {
  int x0, y0, x1, y1;  // surface columns x0 <= x < x1, rows y0 <= y < y1
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Clip ClipToSurface(const Surface* s, int64_t x, int64_t y, int64_t w, int64_t h) {
  Clip c;
  c.x0 = int(std::clamp<int64_t>(x, 0, s->width));
  c.y0 = int(std::clamp<int64_t>(y, 0, s->height));
  c.x1 = int(std::clamp<int64_t>(x + w, 0, s->width));
  c.y1 = int(std::clamp<int64_t>(y + h, 0, s->height));
  return c;
}

}  // namespace

void InitTextRenderer() {
  ResetTextRenderer();
  TextRenderState& s = g_textRender;
  s.textColor = kOpaqueWhite;
  s.spacingA = s.spacingB = kDefaultCell;
  s.spacingSet = 1;
  // A face other than the stored one (none yet) opens the font.
  SelectTextFont(Utf8ToCp932(kDefaultFaceUtf8).c_str(), kDefaultCell, kDefaultCell);
}

void ShutdownTextRenderer() {
  TextRenderState& s = g_textRender;
  free(s.glyphWork);
  free(s.outlineWork);
  s.glyphWork = s.outlineWork = nullptr;
  s.outlineWorkWidth = 0;
  ClearGlyphCache();
  CloseFont();
}

void ResetTextRenderer() {
  ShutdownTextRenderer();
  g_textRender = TextRenderState{};
}

void SelectTextFont(const char* faceSjis, int width, int height) {
  TextRenderState& s = g_textRender;
  if (width < 1 || width > kMaxGlyphCell || height < 1 || height > kMaxGlyphCell) {
    DebugTrace("glyph cell %d x %d refused", width, height);
    return;
  }
  if (!SameFace(faceSjis)) {
    ClearGlyphCache();
  } else if (width == s.cellWidth && height == s.cellHeight) {
    StoreFace(faceSjis);
    AllocateOutlineBuffer(s.outlineWidth);
    return;
  }
  CloseFont();
  // The font is asked for at four times the cell, its height taken from the
  // cell width; a cell that is not square gets glyphs of half the width.
  int averageWidth = width == height ? 0 : kGridScale * (width / 2);
  s.font = g_glyphSource->open(faceSjis ? faceSjis : "", kGridScale * width, averageWidth,
                               FontWeightNormal);
  free(s.glyphWork);
  s.glyphWork = static_cast<uint8_t*>(malloc(GridBytes(width, height)));
  if (!s.glyphWork) ShowWorkAreaError();
  StoreFace(faceSjis);
  s.cellWidth = width;
  s.cellHeight = height;
  AllocateOutlineBuffer(s.outlineWidth);
}

int AllocateOutlineBuffer(int outlineWidth) {
  TextRenderState& s = g_textRender;
  if (outlineWidth < 0 || outlineWidth > kMaxOutlineWidth) {
    DebugTrace("outline width %d refused", outlineWidth);
    return 0;
  }
  s.outlineWidth = outlineWidth;
  free(s.outlineWork);
  s.outlineWork = nullptr;
  s.outlineWorkWidth = 0;
  size_t w = size_t(s.cellWidth) + 2 * size_t(outlineWidth) + 1;
  size_t h = size_t(s.cellHeight) + 2 * size_t(outlineWidth) + 2;
  s.outlineWork = static_cast<uint8_t*>(malloc(w * h));
  if (!s.outlineWork) {
    ShowWorkAreaError();
    return 0;
  }
  s.outlineWorkWidth = outlineWidth;
  return 1;
}

void SetGlyphColor(int index, uint32_t argb) {
  TextRenderState& s = g_textRender;
  switch (index) {
    case kGlyphText:
      s.textColor = argb;
      break;
    case kGlyphBackground:
      s.backgroundColor = argb;
      break;
    case kGlyphShadow:
      s.shadowColor = argb;
      break;
    case kGlyphOutline:
      s.outlineColor = argb;
      break;
    default:
      DebugTrace("glyph colour %d refused", index);
      break;
  }
}

GlyphCacheNode* FindCachedGlyph(uint16_t code, int width, int height) {
  for (GlyphCacheNode* node = g_textRender.cacheHead; node; node = node->next) {
    if (node->code != code) continue;
    return node->width == width && node->height == height ? node : nullptr;
  }
  return nullptr;
}

GlyphCacheNode* CacheGlyph(uint16_t code, int width, int height, uint8_t* coverage) {
  TextRenderState& s = g_textRender;
  GlyphCacheNode* node = s.cacheHead;
  while (node && node->code != code) node = node->next;
  if (node) {
    if (node->coverage != coverage) free(node->coverage);
    Unlink(node);
  } else {
    node = static_cast<GlyphCacheNode*>(calloc(1, sizeof(GlyphCacheNode)));
    if (!node) {
      free(coverage);
      return nullptr;
    }
    if (++s.cacheCount > kGlyphCacheSize) {
      GlyphCacheNode* last = LastNode();
      Unlink(last);
      FreeNode(last);
      s.cacheCount = kGlyphCacheSize;
    }
  }
  node->code = code;
  node->width = width;
  node->height = height;
  node->coverage = coverage;
  LinkAtHead(node);
  return node;
}

void ClearGlyphCache() {
  GlyphCacheNode* node = g_textRender.cacheHead;
  while (node) {
    GlyphCacheNode* next = node->next;
    FreeNode(node);
    node = next;
  }
  g_textRender.cacheHead = nullptr;
  g_textRender.cacheCount = 0;
}

void BlendGlyphCoverage(Surface* surface, const uint8_t* coverage, int width, int height, int x,
                        int y, uint32_t argb) {
  if (!surface || !coverage || surface->type != Bgra32 || width <= 0 || height <= 0) return;
  Clip c = ClipToSurface(surface, x, y, width, height);
  if (c.empty()) return;
  const uint32_t cb = argb & 0xFF, cg = (argb >> 8) & 0xFF, cr = (argb >> 16) & 0xFF,
                 ca = argb >> 24;
  for (int row = c.y0; row < c.y1; row++) {
    const uint8_t* cov = coverage + size_t(row - y) * width + (c.x0 - x);
    uint8_t* p = surface->pixels + (size_t(row) * surface->width + c.x0) * 4;
    // No test for a coverage of 0, which leaves the pixel as it is anyway:
    // the loop stays free of branches.
    for (int col = c.x0; col < c.x1; col++, p += 4) {
      uint32_t k = *cov++;
      uint32_t keep = 256 - k;
      p[0] = uint8_t(std::min<uint32_t>(255, ((k * cb) >> 8) + ((keep * p[0]) >> 8)));
      p[1] = uint8_t(std::min<uint32_t>(255, ((k * cg) >> 8) + ((keep * p[1]) >> 8)));
      p[2] = uint8_t(std::min<uint32_t>(255, ((k * cr) >> 8) + ((keep * p[2]) >> 8)));
      uint32_t t = p[3];
      p[3] = uint8_t(t + ((((k * ca) >> 8) * (256 - t)) >> 8));
    }
  }
}

namespace {

// Each of count elements (bytes, or rows of step bytes when step > 1) at v
// becomes the largest of the span elements ending at it, those before the
// first counting as 0. Windows of 1, 2, 4 ... elements are built in place,
// the last element first, and the last two joined to make the span.
void RunningMax(uint8_t* v, int count, size_t step, int span) {
  auto take = [&](int distance) {
    if (step == 1) {
      for (int i = count - 1; i >= distance; i--) v[i] = Max8(v[i], v[i - distance]);
      return;
    }
    for (int i = count - 1; i >= distance; i--) {
      uint8_t* a = v + size_t(i) * step;
      const uint8_t* b = v + size_t(i - distance) * step;
      for (size_t k = 0; k < step; k++) a[k] = Max8(a[k], b[k]);
    }
  };
  int window = 1;
  for (; 2 * window <= span; window *= 2) take(window);
  if (span > window) take(span - window);
}

}  // namespace

void DrawGlyphOutline(int outlineWidth, const GlyphCacheNode* glyph, int x, int y,
                      Surface* surface) {
  TextRenderState& s = g_textRender;
  if (!glyph || outlineWidth <= 0 || outlineWidth > kMaxOutlineWidth || !s.outlineWork) return;
  const int w0 = glyph->width, h0 = glyph->height;
  // The buffer is sized for the current cell and width; a glyph of another
  // size or a width the buffer was not made for has no room in it.
  if (w0 != s.cellWidth || h0 != s.cellHeight || outlineWidth != s.outlineWorkWidth) return;
  const int span = 2 * outlineWidth + 1;
  const int w = w0 + span, h = h0 + span;
  uint8_t* out = s.outlineWork;
  // Every glyph pixel raises the span x span square whose top-left it is:
  // each outline pixel is the largest glyph pixel of the square that ends at
  // it, taken along the rows and then down the columns.
  for (int j = 0; j < h0; j++) {
    uint8_t* row = out + size_t(j) * w;
    memcpy(row, glyph->coverage + size_t(j) * w0, size_t(w0));
    memset(row + w0, 0, size_t(w - w0));
    RunningMax(row, w, 1, span);
  }
  memset(out + size_t(h0) * w, 0, size_t(h - h0) * w);
  RunningMax(out, h, size_t(w), span);
  BlendGlyphCoverage(surface, out, w, h, x - w / 2, y - h / 2, s.outlineColor);
}

void DrawGlyph(Surface* surface, int x, int y, uint16_t code) {
  if (!surface || surface->type != Bgra32) return;
  const GlyphStyle st = TakeStyle();
  if (st.cellWidth < 1 || st.cellHeight < 1) return;
  if (x > surface->width || x < -(st.cellWidth / 2) || y > surface->height ||
      y < -(st.cellHeight / 2))
    return;
  GlyphCacheNode* node = FindCachedGlyph(code, st.cellWidth, st.cellHeight);
  if (node) {
    node = CacheGlyph(node->code, node->width, node->height, node->coverage);
  } else {
    uint8_t* coverage = static_cast<uint8_t*>(malloc(size_t(st.cellWidth) * st.cellHeight + 4));
    if (!coverage) return;
    RenderCoverage(st, code, coverage);
    node = CacheGlyph(code, st.cellWidth, st.cellHeight, coverage);
  }
  if (!node) return;
  const int left = x - st.cellWidth / 2, top = y - st.cellHeight / 2;
  Clip cell = ClipToSurface(surface, left, top, st.cellWidth, st.cellHeight);
  if (cell.empty()) return;
  if (st.backgroundOn)
    FillSurfaceRect(surface, cell.x0, cell.y0, cell.x1 - cell.x0, cell.y1 - cell.y0,
                    st.backgroundColor);
  if (st.shadowOn) {
    // Right and down as the glyph is seen: on a bottom-up surface down on
    // screen is toward the lower rows in memory.
    int d = (st.cellWidth - 1) / 16 + 1;
    BlendGlyphCoverage(surface, node->coverage, node->width, node->height, left + d,
                       st.bottomUp ? top - d : top + d, st.shadowColor);
  }
  if (st.outlineWidth != 0) DrawGlyphOutline(st.outlineWidth, node, x, y, surface);
  BlendGlyphCoverage(surface, node->coverage, node->width, node->height, left, top, st.textColor);
}
