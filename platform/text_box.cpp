// The text box model and its drawing. See text_box.h.
#include "platform/text_box.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/font/font.h"

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c < 0xE000; }

// Steps back one character: if the unit before i is a low surrogate preceded by a high one, both
// are passed over. For example, with "a" followed by a surrogate pair, i = 3 gives 1, and i = 0
// stays 0.
size_t PrevBoundary(const std::u16string& s, size_t i) {
  if (i == 0) return 0;
  --i;
  if (i > 0 && IsLowSurrogate(s[i]) && IsHighSurrogate(s[i - 1])) --i;
  return i;
}

// Steps forward one character, over both units of a surrogate pair, and returns the size at or
// past the end.
size_t NextBoundary(const std::u16string& s, size_t i) {
  if (i >= s.size()) return s.size();
  ++i;
  if (i < s.size() && IsLowSurrogate(s[i]) && IsHighSurrogate(s[i - 1])) ++i;
  return i;
}

// At most max units, not ending inside a surrogate pair.
std::u16string CutUnits(const std::u16string& s, size_t max) {
  if (s.size() <= max) return s;
  size_t n = max;
  // A lone high surrogate at the cut is dropped. For example, max 3 with s[2] a high surrogate
  // keeps 2 units.
  if (n > 0 && IsHighSurrogate(s[n - 1])) --n;
  return s.substr(0, n);
}

// With no selection this erases nothing but still sets anchor to caret.
void DeleteSelection(TextBoxModel* box) {
  size_t a = std::min(box->anchor, box->caret), b = std::max(box->anchor, box->caret);
  box->text.erase(a, b - a);
  box->caret = box->anchor = a;
}

struct BoxFont {
  FontHandle handle = 0;
  std::string face;
  int cellHeight = 0, width = 0;
};
BoxFont g_boxFont;

// One font is cached for all boxes and reopened only when the face, the cell height or the derived
// width changes. A square cell asks for width 0; otherwise half the cell width is used, so a 24x16
// cell asks for 12.
FontHandle BoxFontFor(const TextBoxModel& box) {
  int width = box.cellWidth == box.cellHeight ? 0 : box.cellWidth / 2;
  if (g_boxFont.handle && g_boxFont.face == box.faceSjis &&
      g_boxFont.cellHeight == box.cellHeight && g_boxFont.width == width)
    return g_boxFont.handle;
  // The old handle is closed first. A failed open leaves the handle 0, so the next call tries
  // again.
  FontClose(g_boxFont.handle);
  g_boxFont.handle = FontOpenSized(box.faceSjis.c_str(), box.cellHeight, width, FontWeightNormal);
  g_boxFont.face = box.faceSjis;
  g_boxFont.cellHeight = box.cellHeight;
  g_boxFont.width = width;
  return g_boxFont.handle;
}

struct Pixels {
  uint8_t* bgr;
  int w, h;
};

// Clipped to the pixels, so a scrolled rectangle may start at a negative x. The low byte of rgb
// goes to the first byte of each pixel.
void Fill(const Pixels& p, int x, int y, int w, int h, uint32_t rgb) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, p.w), y1 = std::min(y + h, p.h);
  for (int row = y0; row < y1; row++)
    for (int col = x0; col < x1; col++) {
      uint8_t* d = p.bgr + (size_t(row) * p.w + col) * 3;
      d[0] = rgb & 0xFF;
      d[1] = (rgb >> 8) & 0xFF;
      d[2] = (rgb >> 16) & 0xFF;
    }
}

// The glyph's origin sits ascent rows below the box's top. Each covered pixel moves toward the ink
// by v/64 of the way: 0 toward 255 at v = 32 gives 127.
void DrawGlyphAt(const Pixels& p, FontHandle font, uint32_t c, int penX, int ascent, uint32_t rgb) {
  GlyphBitmap g;
  std::vector<uint8_t> bits;
  if (!FontGlyphGray8(font, c, &g, &bits)) return;
  const int ink[3] = {int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)};
  for (int j = 0; j < g.blackBoxHeight; j++) {
    int y = ascent - g.originY + j;
    if (y < 0 || y >= p.h) continue;
    for (int i = 0; i < g.blackBoxWidth; i++) {
      int x = penX + g.originX + i, v = bits[size_t(j) * g.pitch + i];
      if (v == 0 || x < 0 || x >= p.w) continue;
      uint8_t* d = p.bgr + (size_t(y) * p.w + x) * 3;
      for (int k = 0; k < 3; k++) d[k] = uint8_t(d[k] + (ink[k] - d[k]) * v / 64);
    }
  }
}

// One code point of what the box shows, where it starts in the text
// (composition units count at the caret) and how it is drawn.
struct Shown {
  uint32_t c;
  int x, advance;
  bool selected, composed;
};

}  // namespace

// Anchor 0 with the caret at the end selects the whole default text. Sizes and cells are at least
// 1, and colours keep 24 bits.
TextBoxModel TextBoxStart(int id, const PlatformTextBox& box) {
  TextBoxModel m;
  m.id = id;
  m.x = box.x;
  m.y = box.y;
  m.w = std::max(box.w, 1);
  m.h = std::max(box.h, 1);
  m.textColor = box.textColor & 0xFFFFFF;
  m.backgroundColor = box.backgroundColor & 0xFFFFFF;
  m.faceSjis = box.faceSjis ? box.faceSjis : "";
  m.cellWidth = std::max(box.cellWidth, 1);
  m.cellHeight = std::max(box.cellHeight, 1);
  m.text = CutUnits(box.defaultText ? std::u16string(box.defaultText) : std::u16string(),
                    kTextBoxMaxUnits);
  m.anchor = 0;
  m.caret = m.text.size();
  return m;
}

void TextBoxInsert(TextBoxModel* box, const std::u16string& text) {
  DeleteSelection(box);
  // The selection is deleted first, so its units count as room. Text never exceeds
  // kTextBoxMaxUnits, so the subtraction cannot wrap.
  std::u16string add = CutUnits(text, kTextBoxMaxUnits - box->text.size());
  box->text.insert(box->caret, add);
  box->caret = box->anchor = box->caret + add.size();
  box->composition.clear();
}

// Backspace and Delete with no selection make the neighbouring character a one-character selection
// and erase it; at the text's start or end nothing goes.
void TextBoxEditKey(TextBoxModel* box, TextBoxEdit edit) {
  bool selection = box->anchor != box->caret;
  switch (edit) {
    case TextBoxEdit::Backspace:
      if (!selection) box->anchor = PrevBoundary(box->text, box->caret);
      DeleteSelection(box);
      return;
    case TextBoxEdit::Delete:
      if (!selection) box->anchor = NextBoundary(box->text, box->caret);
      DeleteSelection(box);
      return;
    case TextBoxEdit::Left:
      box->caret =
          selection ? std::min(box->anchor, box->caret) : PrevBoundary(box->text, box->caret);
      break;
    case TextBoxEdit::Right:
      box->caret =
          selection ? std::max(box->anchor, box->caret) : NextBoundary(box->text, box->caret);
      break;
    case TextBoxEdit::Home:
      box->caret = 0;
      break;
    case TextBoxEdit::End:
      box->caret = box->text.size();
      break;
  }
  // Every move collapses the selection onto the caret.
  box->anchor = box->caret;
}

// Writes at most capacity - 1 units plus a zero and returns the units written, without the zero.
int TextBoxCopyText(const TextBoxModel& box, char16_t* text, int capacity) {
  if (!text || capacity <= 0) return 0;
  std::u16string cut = CutUnits(box.text, size_t(capacity) - 1);
  memcpy(text, cut.data(), cut.size() * sizeof(char16_t));
  text[cut.size()] = 0;
  return int(cut.size());
}

void RenderTextBox(const TextBoxModel& box, uint8_t* bgrTopDown) {
  Pixels p{bgrTopDown, box.w, box.h};
  Fill(p, 0, 0, box.w, box.h, box.backgroundColor);
  FontHandle font = BoxFontFor(box);
  FontTextMetrics m{};
  if (!font || !FontMetrics(font, &m)) return;
  // The composition shows at the caret but is not part of text.
  std::u16string shown = box.text;
  shown.insert(box.caret, box.composition);
  size_t selA = std::min(box.anchor, box.caret), selB = std::max(box.anchor, box.caret);
  size_t compA = box.caret, compB = box.caret + box.composition.size();
  std::vector<Shown> glyphs;
  int x = 0, caretX = 0;
  for (size_t i = 0; i < shown.size(); i = NextBoundary(shown, i)) {
    // The caret is drawn after the composed text, where index compB is reached.
    if (i == compB) caretX = x;
    uint32_t c = shown[i];
    if (IsHighSurrogate(shown[i]) && i + 1 < shown.size() && IsLowSurrogate(shown[i + 1]))
      c = 0x10000 + ((c - 0xD800) << 10) + (shown[i + 1] - 0xDC00);
    bool composed = i >= compA && i < compB;
    // Composed units are never selected.
    size_t t = i < compA ? i : i - box.composition.size();  // the unit's place in the text
    glyphs.push_back({c, x, FontAdvance(font, c), !composed && t >= selA && t < selB, composed});
    x += glyphs.back().advance;
  }
  // The caret sits past the last glyph when compB is the end of the shown text.
  if (compB >= shown.size()) caretX = x;
  // Scrolled so the caret stays inside the box.
  int scroll = std::max(0, caretX - (box.w - 2));
  for (const Shown& g : glyphs) {
    uint32_t ink = box.textColor;
    if (g.selected) {
      // A selected glyph is drawn reversed: its cell in the text colour, its ink in the background
      // colour.
      Fill(p, g.x - scroll, 0, g.advance, box.h, box.textColor);
      ink = box.backgroundColor;
    }
    DrawGlyphAt(p, font, g.c, g.x - scroll, m.ascent, ink);
    if (g.composed) Fill(p, g.x - scroll, box.h - 1, g.advance, 1, box.textColor);
  }
  // The caret is drawn only when nothing is selected.
  if (selA == selB) Fill(p, caretX - scroll, 0, 1, box.h, box.textColor);
}

void TextBoxFontReset() {
  // The next drawing opens the font again.
  FontClose(g_boxFont.handle);
  g_boxFont = BoxFont{};
}
