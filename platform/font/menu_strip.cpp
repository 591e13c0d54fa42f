// The window menu drawn as pixels. See menu_strip.h.
#include "platform/font/menu_strip.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/font/font.h"
#include "platform/text.h"

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// Colours of a light classic menu.
const Rgb kStripBackground = {240, 240, 240};
const Rgb kStripBottomLine = {218, 218, 218};
const Rgb kHighlightFill = {204, 232, 255};
const Rgb kHighlightBorder = {153, 209, 255};
const Rgb kTextEnabled = {0, 0, 0};
const Rgb kTextDisabled = {160, 160, 160};
const Rgb kPopupBackground = {242, 242, 242};
const Rgb kPopupBorder = {151, 151, 151};
const Rgb kSeparator = {215, 215, 215};

const char kMenuFace[] = "IPAGothic";
const int kSeparatorHeight = 7;

// The menu keeps one font open at the size last asked for.
struct MenuFont {
  FontHandle handle = 0;
  int cellHeight = 0;
};

MenuFont g_menuFont;

// Pixels of one caller image, with everything drawn clipped to it.
struct Canvas {
  uint8_t* bgr;
  int width;
  int height;
};

// Clips the rectangle to the canvas first, so a negative origin, a rectangle running past an edge
// or a zero or negative size draws only the overlapping part or nothing. Each pixel is written
// blue, green, red, the reverse of the field order of Rgb.
void FillRect(const Canvas& canvas, int x, int y, int w, int h, Rgb color) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, canvas.width), y1 = std::min(y + h, canvas.height);
  for (int row = y0; row < y1; ++row) {
    uint8_t* p = canvas.bgr + (static_cast<size_t>(row) * canvas.width + x0) * 3;
    for (int col = x0; col < x1; ++col, p += 3) {
      p[0] = color.b;
      p[1] = color.g;
      p[2] = color.r;
    }
  }
}

// A one-pixel outline made of four one-pixel fills: top, bottom, left, right. A width or height of
// 1 makes opposite edges coincide.
void FrameRect(const Canvas& canvas, int x, int y, int w, int h, Rgb color) {
  FillRect(canvas, x, y, w, 1, color);
  FillRect(canvas, x, y + h - 1, w, 1, color);
  FillRect(canvas, x, y, 1, h, color);
  FillRect(canvas, x + w - 1, y, 1, h, color);
}

// Mixes color into a pixel by coverage 0..64.
void BlendPixel(const Canvas& canvas, int x, int y, Rgb color, int coverage) {
  // Out-of-canvas pixels and zero coverage are skipped. The mix is integer and linear: with p =
  // 240, target 0 and coverage 32, the result is 240 + (0 - 240) * 32 / 64 = 120. Coverage 64
  // gives the target colour exactly.
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height || coverage <= 0) return;
  uint8_t* p = canvas.bgr + (static_cast<size_t>(y) * canvas.width + x) * 3;
  const uint8_t target[3] = {color.b, color.g, color.r};
  for (int i = 0; i < 3; ++i)
    p[i] = static_cast<uint8_t>(p[i] + (target[i] - p[i]) * coverage / 64);
}

// Keeps the open handle only when the size matches and FontMetrics still accepts it; otherwise
// closes it and opens IPA Gothic at the new size. A failed open leaves handle 0, which fails the
// check, so the next call with that size tries again.
FontHandle MenuFontFor(int cellHeight) {
  FontTextMetrics metrics;
  if (g_menuFont.handle && g_menuFont.cellHeight == cellHeight &&
      FontMetrics(g_menuFont.handle, &metrics)) {
    return g_menuFont.handle;
  }
  FontClose(g_menuFont.handle);
  g_menuFont.handle = FontOpen(kMenuFace, cellHeight, FontWeightNormal);
  g_menuFont.cellHeight = cellHeight;
  return g_menuFont.handle;
}

// Glyph height for a row of the given height: about three fifths of it.
int GlyphCellFor(int rowHeight) { return std::max(1, (rowHeight * 3 + 2) / 5); }

// A label split into what is drawn: the characters, the one to underline
// (-1 for none) and, for pop-up items, the part after a tab.
struct LabelText {
  std::vector<uint32_t> main;
  int underline = -1;
  std::vector<uint32_t> shortcut;
};

// Goes through UTF-16 and joins each high-low surrogate pair into one code point: D83D DE00 gives
// 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate is passed on unchanged.
std::vector<uint32_t> CodePoints(const std::string& utf8) {
  std::u16string units = Utf8ToUtf16(utf8);
  std::vector<uint32_t> points;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    points.push_back(c);
  }
  return points;
}

// A null label is treated as empty. Only the first tab splits off a shortcut, and the shortcut's
// ampersands are kept as written.
LabelText ParseLabel(const char* label) {
  LabelText text;
  std::string utf8 = label ? label : "";
  size_t tab = utf8.find('\t');
  if (tab != std::string::npos) {
    text.shortcut = CodePoints(utf8.substr(tab + 1));
    utf8.resize(tab);
  }
  // "&X" marks X as the access key, "&&" is one ampersand.
  std::vector<uint32_t> raw = CodePoints(utf8);
  for (size_t i = 0; i < raw.size(); ++i) {
    // A trailing '&' stays as a literal character. Only the first marked character is underlined:
    // "&File" gives "File" with underline 0, and "A&&B" gives "A&B" with no underline.
    if (raw[i] == '&' && i + 1 < raw.size()) {
      ++i;
      if (raw[i] != '&' && text.underline < 0) text.underline = static_cast<int>(text.main.size());
    }
    text.main.push_back(raw[i]);
  }
  return text;
}

int TextWidth(FontHandle font, const std::vector<uint32_t>& text) {
  int width = 0;
  // FontAdvance gives 0 for an invalid handle, so without a font every width here is 0.
  for (uint32_t c : text) width += FontAdvance(font, c);
  return width;
}

// Draws text with its pen starting at x on the baseline; returns the width.
int DrawText(const Canvas& canvas, FontHandle font, int x, int baseline,
             const std::vector<uint32_t>& text, int underline, Rgb color) {
  GlyphBitmap glyph;
  std::vector<uint8_t> bits;
  int pen = x;
  for (size_t i = 0; i < text.size(); ++i) {
    // A glyph that cannot be rendered is dropped without moving the pen, so later characters close
    // up.
    if (!FontGlyphGray8(font, text[i], &glyph, &bits)) continue;
    int left = pen + glyph.originX;
    // originY counts up from the baseline and rows go down, so the box's top row sits originY
    // pixels above the baseline.
    int top = baseline - glyph.originY;
    for (int r = 0; r < glyph.blackBoxHeight; ++r) {
      // Rows lie pitch bytes apart; only the first blackBoxWidth bytes of each row are coverage.
      const uint8_t* row = bits.data() + static_cast<size_t>(r) * glyph.pitch;
      for (int c = 0; c < glyph.blackBoxWidth; ++c)
        BlendPixel(canvas, left + c, top + r, color, row[c]);
    }
    // The access-key underline is one pixel below the baseline and spans the character's advance.
    if (static_cast<int>(i) == underline)
      FillRect(canvas, pen, baseline + 1, glyph.advance, 1, color);
    pen += glyph.advance;
  }
  return pen - x;
}

// A check mark inside a size x size box at (x, y), two pixels thick.
void DrawCheckMark(const Canvas& canvas, int x, int y, int size, Rgb color) {
  // Sizes under 6 are raised to 6 so both strokes have length. For size 12, the stroke runs from
  // (x+2, y+6) to (x+4, y+9) and then to (x+10, y+2).
  int s = std::max(size, 6);
  // Down stroke from the left middle to the bottom third, then up to the
  // top right.
  int ax = x + s / 6, ay = y + s / 2;
  int bx = x + s * 2 / 5, by = y + s * 4 / 5;
  int cx = x + s * 5 / 6, cy = y + s / 5;
  // One column at a time, with y interpolated along the stroke; each column gets a two-pixel-tall
  // fill, which gives the thickness.
  for (int i = 0; i <= bx - ax; ++i) {
    int py = ay + (by - ay) * i / std::max(1, bx - ax);
    FillRect(canvas, ax + i, py, 1, 2, color);
  }
  for (int i = 0; i <= cx - bx; ++i) {
    int py = by + (cy - by) * i / std::max(1, cx - bx);
    FillRect(canvas, bx + i, py, 1, 2, color);
  }
}

bool IsSeparator(const MenuPopupItem& item) { return !item.label || !item.label[0]; }

// Padding around a label: half a glyph cell on each side.
int LabelPadding(int cell) { return std::max(2, cell / 2); }

}  // namespace

void RenderMenuStrip(const MenuStripItem* items, int count, int width, int height,
                     uint8_t* bgrTopDown, MenuStripHit* hits) {
  // On this early return hits is left untouched.
  if (width <= 0 || height <= 0 || !bgrTopDown) return;
  count = std::max(count, 0);
  Canvas canvas = {bgrTopDown, width, height};
  FillRect(canvas, 0, 0, width, height, kStripBackground);
  FillRect(canvas, 0, height - 1, width, 1, kStripBottomLine);
  // For a 20-pixel strip the cell is (60 + 2) / 5 = 12 and the padding 6.
  int cell = GlyphCellFor(height);
  FontHandle font = MenuFontFor(cell);
  FontTextMetrics metrics;
  // If no font opens, metrics stay zero and labels are not drawn, but each entry still gets a
  // width of 2 * padding and a hit record.
  bool haveFont = FontMetrics(font, &metrics);
  // Centres the glyph cell vertically: (20 - 12) / 2 + ascent = 4 + ascent.
  int baseline = (height - cell) / 2 + metrics.ascent;
  int padding = LabelPadding(cell);
  int x = 0;
  for (int i = 0; i < count; ++i) {
    LabelText text = ParseLabel(items[i].label);
    // Only the main text counts toward an entry's width; a shortcut part is ignored in the strip.
    int itemWidth = (haveFont ? TextWidth(font, text.main) : 0) + 2 * padding;
    if (items[i].highlighted) {
      FillRect(canvas, x, 1, itemWidth, height - 2, kHighlightFill);
      FrameRect(canvas, x, 1, itemWidth, height - 2, kHighlightBorder);
    }
    if (haveFont) {
      Rgb color = items[i].enabled ? kTextEnabled : kTextDisabled;
      DrawText(canvas, font, x + padding, baseline, text.main, text.underline, color);
    }
    if (hits) {
      // Clipping means entries beyond the right edge get x0 == x1 == width, so MenuStripHitTest
      // never reports them.
      hits[i].x0 = std::min(x, width);
      hits[i].x1 = std::min(x + itemWidth, width);
      hits[i].id = items[i].id;
    }
    x += itemWidth;
  }
}

int MenuStripHitTest(const MenuStripHit* hits, int count, int x) {
  for (int i = 0; i < count; ++i) {
    // The first matching entry wins.
    if (x >= hits[i].x0 && x < hits[i].x1) return i;
  }
  return -1;
}

void MeasureMenuPopup(const MenuPopupItem* items, int count, int rowHeight, int* width,
                      int* height) {
  rowHeight = std::max(rowHeight, 1);
  int cell = GlyphCellFor(rowHeight);
  FontHandle font = MenuFontFor(cell);
  int padding = LabelPadding(cell);
  // With rowHeight 20, cell 12, padding 6 and widest 50, the width is 2 + 20 + 6 + 50 + 6 + 20 =
  // 104.
  int widest = 0;
  int rows = 0;
  for (int i = 0; i < count; ++i) {
    // A separator adds 7 pixels of height and no width.
    if (IsSeparator(items[i])) {
      rows += kSeparatorHeight;
      continue;
    }
    rows += rowHeight;
    LabelText text = ParseLabel(items[i].label);
    int textWidth = TextWidth(font, text.main);
    // A shortcut adds a gap of two glyph cells plus its own width.
    if (!text.shortcut.empty()) textWidth += 2 * cell + TextWidth(font, text.shortcut);
    widest = std::max(widest, textWidth);
  }
  // Border, the check-mark gutter (one row square), the label, padding and
  // room on the right as wide as the gutter.
  *width = 2 + rowHeight + padding + widest + padding + rowHeight;
  *height = 2 + rows + 2;
}

void RenderMenuPopup(const MenuPopupItem* items, int count, int rowHeight, int width, int height,
                     uint8_t* bgrTopDown, MenuPopupHit* hits) {
  if (width <= 0 || height <= 0 || !bgrTopDown) return;
  count = std::max(count, 0);
  rowHeight = std::max(rowHeight, 1);
  Canvas canvas = {bgrTopDown, width, height};
  FillRect(canvas, 0, 0, width, height, kPopupBackground);
  FrameRect(canvas, 0, 0, width, height, kPopupBorder);
  int cell = GlyphCellFor(rowHeight);
  FontHandle font = MenuFontFor(cell);
  FontTextMetrics metrics;
  bool haveFont = FontMetrics(font, &metrics);
  int padding = LabelPadding(cell);
  // Starts 2 pixels below the top, matching the 2 pixels MeasureMenuPopup adds at the top.
  int y = 2;
  for (int i = 0; i < count; ++i) {
    const MenuPopupItem& item = items[i];
    // The default hit is zero-sized, so a separator's record can never contain a point.
    MenuPopupHit hit;
    if (IsSeparator(item)) {
      // The line starts after the gutter, ends 2 pixels inside the right edge, and sits 3 pixels
      // down the 7-pixel row.
      FillRect(canvas, 2 + rowHeight, y + kSeparatorHeight / 2, width - 4 - rowHeight, 1,
               kSeparator);
      y += kSeparatorHeight;
      if (hits) hits[i] = hit;
      continue;
    }
    // The row spans the inside of the 2-pixel border, which is also the highlight and hit area.
    hit = {2, y, width - 4, rowHeight, item.id};
    if (item.highlighted) {
      FillRect(canvas, hit.x, hit.y, hit.width, hit.height, kHighlightFill);
      FrameRect(canvas, hit.x, hit.y, hit.width, hit.height, kHighlightBorder);
    }
    Rgb color = item.enabled ? kTextEnabled : kTextDisabled;
    if (item.checked) {
      // The mark is one glyph cell square, centred in the row-square gutter at the left.
      int mark = cell;
      DrawCheckMark(canvas, 2 + (rowHeight - mark) / 2, y + (rowHeight - mark) / 2, mark, color);
    }
    if (haveFont) {
      LabelText text = ParseLabel(item.label);
      int baseline = y + (rowHeight - cell) / 2 + metrics.ascent;
      DrawText(canvas, font, 2 + rowHeight + padding, baseline, text.main, text.underline, color);
      if (!text.shortcut.empty()) {
        // Right-aligned so a gutter-wide margin stays on the right, matching the room
        // MeasureMenuPopup adds.
        int shortcutX = width - 2 - rowHeight - TextWidth(font, text.shortcut);
        DrawText(canvas, font, shortcutX, baseline, text.shortcut, -1, color);
      }
    }
    if (hits) hits[i] = hit;
    y += rowHeight;
  }
}

int MenuPopupHitTest(const MenuPopupHit* hits, int count, int x, int y) {
  for (int i = 0; i < count; ++i) {
    const MenuPopupHit& h = hits[i];
    if (x >= h.x && x < h.x + h.width && y >= h.y && y < h.y + h.height) return i;
  }
  return -1;
}

void MenuStripReset() {
  FontClose(g_menuFont.handle);
  // Handle 0 and size 0 force the next draw or measure to open a fresh font.
  g_menuFont = MenuFont{};
}
