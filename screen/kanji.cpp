#include "screen/kanji.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/clip.h"
#include "platform/platform.h"
#include "screen/glyph.h"
#include "screen/screen.h"
#include "screen/text_window.h"
#include "screen/transition.h"

KanjiState g_kanji;

namespace {

const int kFullLevel = 100;
const int kClearIndex = 255;
// A source level v of 1-64 is drawn at (v + 32) * 255 / 96: faint edges are
// lifted, a full level stays full.
const int kLevelLift = 32, kLevelSpan = 96;
const int kMonoOn = 255;

int TargetBpp(const TextTarget& t) {
  switch (t.kind) {
    case TextTargetKind::Frame24:
      return 3;
    case TextTargetKind::Mask:
      return 2;
    default:
      return 1;
  }
}

uint8_t* TargetRow(const TextTarget& t, int y) {
  return t.pixels +
         size_t(g_screen.frameHeight - 1 - y) * size_t(g_screen.frameWidth) * size_t(TargetBpp(t));
}

// The font for the message state's face and cell, opened once and kept
// while they stay the same.
FontHandle KanjiFont(int cellWidth, int cellHeight) {
  KanjiState& k = g_kanji;
  if (k.font && k.fontCellWidth == cellWidth && k.fontCellHeight == cellHeight &&
      strncmp(k.fontFace, g_message.fontFace, sizeof k.fontFace) == 0)
    return k.font;
  if (k.font) g_glyphSource->close(k.font);
  memcpy(k.fontFace, g_message.fontFace, sizeof k.fontFace);
  k.fontFace[sizeof k.fontFace - 1] = 0;
  k.fontCellWidth = cellWidth;
  k.fontCellHeight = cellHeight;
  k.font = g_glyphSource->open(k.fontFace, cellHeight, cellWidth == cellHeight ? 0 : cellWidth / 2,
                               FontWeightNormal);
  return k.font;
}

bool BitmapUsable(const GlyphBitmap& g, const std::vector<uint8_t>& bits) {
  return g.blackBoxWidth > 0 && g.blackBoxHeight > 0 && g.pitch >= g.blackBoxWidth &&
         bits.size() >= size_t(g.pitch) * size_t(g.blackBoxHeight);
}

// Places a glyph bitmap in the cell the way text is drawn at the cell's
// top-left: column originX + i, row ascent - originY + j, clipped.
template <typename Level>
void PlaceInCell(const FontTextMetrics& m, const GlyphBitmap& g, const std::vector<uint8_t>& bits,
                 int cellWidth, int cellHeight, uint8_t* cell, Level level) {
  int64_t top = int64_t(m.ascent) - g.originY;
  for (int j = 0; j < g.blackBoxHeight; j++) {
    int64_t row = top + j;
    if (row < 0 || row >= cellHeight) continue;
    for (int i = 0; i < g.blackBoxWidth; i++) {
      int64_t col = int64_t(g.originX) + i;
      uint8_t v = bits[size_t(j) * g.pitch + i];
      if (v == 0 || col < 0 || col >= cellWidth) continue;
      cell[row * cellWidth + col] = level(v);
    }
  }
}

// The character's cell: the 8-bit outline bitmap when the system draws
// them and has one for the character, else the one-bit drawing (a blank
// character draws nothing either way).
void RenderCell(FontHandle font, const FontTextMetrics& m, char16_t c, int cw, int ch,
                uint8_t* cell) {
  memset(cell, 0, size_t(cw) * ch);
  if (!font) return;
  GlyphBitmap g;
  std::vector<uint8_t> bits;
  if (g_kanji.outlineSupported && g_glyphSource->gray8(font, c, &g, &bits) &&
      BitmapUsable(g, bits)) {
    PlaceInCell(m, g, bits, cw, ch, cell,
                [](uint8_t v) { return uint8_t((v + kLevelLift) * 255 / kLevelSpan); });
    return;
  }
  if (g_glyphSource->mono(font, c, &g, &bits) && BitmapUsable(g, bits))
    PlaceInCell(m, g, bits, cw, ch, cell, [](uint8_t) { return uint8_t(kMonoOn); });
}

void FillCell(const TextTarget& target, int x, int y, int cw, int ch, int colorIndex) {
  for (int r = 0; r < ch; r++)
    for (int c = 0; c < cw; c++)
      PutTextPixel(target, WrapAdd32(x, c), WrapAdd32(y, r), colorIndex, kFullLevel);
}

// Wrap before a character that no longer fits on the line, unless it is
// closing punctuation, which stays at the line's end.
void WrapBefore(char16_t c, const TextTarget& target) {
  MessageState& m = g_message;
  const TextWindow& w = g_textWindows.windows[0];
  int64_t left = int64_t(w.x) + w.marginX;
  int64_t lineEnd = left + int64_t(w.columns) * w.columnPitch;
  if (!m.autoWrap || m.penX < lineEnd || IsNoBreakChar(c)) return;
  int64_t lastLine = int64_t(w.y) + w.marginY + (int64_t(w.rows) - 1) * w.linePitch;
  if (m.penY < lastLine)
    m.penY = WrapAdd32(m.penY, w.linePitch);
  else
    ScrollTextWindow(target);
  m.penX = int32_t(left);
}

}  // namespace

int TextPixelLevel(int v) {
  if (g_kanji.outlineSupported) return v * kFullLevel / 255;
  if (v == 255) return 100;
  if (v >= 191) return 75;
  if (v >= 141) return 50;
  return 25;
}

TextTarget SelectTextTarget() {
  TextTargetKind frame = g_screen.trueColor ? TextTargetKind::Frame24 : TextTargetKind::Frame8;
  if (g_message.textMode == kTextModeInstant) return TextTarget{g_screen.savedBuffer, frame};
  if (g_screen.maskPlaneEnabled && g_message.textMode != kTextModeNormal)
    return TextTarget{reinterpret_cast<uint8_t*>(g_screen.maskPlane), TextTargetKind::Mask};
  return TextTarget{g_screen.backBuffer, frame};
}

// The pixel takes the form of the buffer it lands in: a mask-plane entry in
// the mask plane, a colour index in an 8-bit frame, a blend toward the
// colour in a 24-bit one. (A form chosen by the colour or text mode alone
// would write two-byte entries into one-byte pixels, or three-byte pixels
// into the mask plane.)
void PutTextPixel(const TextTarget& target, int x, int y, int colorIndex, int level) {
  if (!target.pixels || x < 0 || y < 0 || x >= g_screen.frameWidth || y >= g_screen.frameHeight)
    return;
  uint8_t index = uint8_t(colorIndex);
  level = std::clamp(level, 0, kFullLevel);
  uint8_t* row = TargetRow(target, y);
  switch (target.kind) {
    case TextTargetKind::Mask: {
      uint16_t entry = uint16_t((level << 8) | index);
      memcpy(row + size_t(x) * 2, &entry, sizeof entry);
      break;
    }
    case TextTargetKind::Frame8:
      row[x] = index;
      break;
    case TextTargetKind::Frame24: {
      const ColorEntry& col = g_screen.colorTable[index];
      const int8_t* t = OpacityTable(level);
      uint8_t* p = row + size_t(x) * 3;
      p[0] = BlendToward(t, p[0], col.blue);
      p[1] = BlendToward(t, p[1], col.green);
      p[2] = BlendToward(t, p[2], col.red);
      break;
    }
  }
}

void KanjiPut() {
  MessageState& m = g_message;
  const int cw = m.cellWidth, ch = m.cellHeight;
  // The cell sizes the work block: a size from the script outside what a
  // glyph can be is refused.
  if (cw < 1 || cw > kMaxGlyphCell || ch < 1 || ch > kMaxGlyphCell) {
    DebugTrace("text cell %d x %d refused", cw, ch);
    return;
  }
  uint8_t* cell = static_cast<uint8_t*>(malloc(size_t(cw) * ch));
  if (!cell) {
    PlatformMessageBox("Kanji Put", "Error: Not enough memory for kanji buffer.",
                       BoxOk | BoxIconError);
    return;
  }
  FontHandle font = KanjiFont(cw, ch);
  FontTextMetrics metrics{};
  if (font && !g_glyphSource->metrics(font, &metrics)) metrics = FontTextMetrics{};
  // At most the cell's rows, whatever height the font reports.
  const int rows = std::clamp(metrics.height, 0, ch);
  const int columns = std::clamp(metrics.maxCharWidth, 0, cw);
  const TextTarget target = SelectTextTarget();
  for (int u = 0; u < kDrawTextUnits && m.drawText[u]; u++) {
    char16_t c = m.drawText[u];
    WrapBefore(c, target);
    RenderCell(font, metrics, c, cw, ch, cell);
    const int x = m.penX, y = m.penY;
    if (m.backgroundColorIndex != 0)
      FillCell(target, x, y, cw, ch, m.backgroundColorIndex - 1);
    else if (m.textMode == kTextModeMask && g_screen.maskPlaneEnabled)
      FillCell(target, x, y, cw, ch, kClearIndex);
    for (int r = 0; r < rows; r++) {
      for (int col = 0; col < columns; col++) {
        uint8_t v = cell[size_t(r) * cw + col];
        if (v == 0) continue;
        int level = TextPixelLevel(v);
        int px = WrapAdd32(x, col), py = WrapAdd32(y, r);
        if (m.shadowOn)
          PutTextPixel(target, WrapAdd32(px, 1), WrapAdd32(py, 1), m.shadowColorIndex, level);
        PutTextPixel(target, px, py, m.textColorIndex, level);
      }
    }
    if (m.textMode != kTextModeInstant) RefreshRect(0, x, y, cw, ch);
    m.penX = WrapAdd32(m.penX, cw);
  }
  free(cell);
}

void ScrollTextWindow(const TextTarget& target) {
  if (g_message.textMode == kTextModeInstant || !g_screen.maskPlaneEnabled || !target.pixels)
    return;
  const TextWindow& w = g_textWindows.windows[0];
  // The area as the window gives it, clipped to the frame; the scroll takes
  // at most as many one-row steps as the clipped area has rows.
  int64_t ax = int64_t(w.x) + w.marginX, ay = int64_t(w.y) + w.marginY;
  int64_t aw = int64_t(w.columns) * w.columnPitch + 8, ah = int64_t(w.rows) * w.linePitch;
  int64_t x0 = std::clamp<int64_t>(ax, 0, g_screen.frameWidth);
  int64_t x1 = std::clamp<int64_t>(ax + aw, 0, g_screen.frameWidth);
  int64_t y0 = std::clamp<int64_t>(ay, 0, g_screen.frameHeight);
  int64_t y1 = std::clamp<int64_t>(ay + ah, 0, g_screen.frameHeight);
  if (x0 >= x1 || y0 >= y1 || w.linePitch <= 0) return;
  const int x = int(x0), y = int(y0), width = int(x1 - x0), height = int(y1 - y0);
  const int steps = std::min(w.linePitch, height);
  const size_t bpp = size_t(TargetBpp(target)), bytes = size_t(width) * bpp;
  const bool atOnce = g_textHooks.clickState() == kClickStateBoth || g_textHooks.skipMode() != 0;
  for (int s = 0; s < steps; s++) {
    for (int r = y; r < y + height - 1; r++)
      memcpy(TargetRow(target, r) + x * bpp, TargetRow(target, r + 1) + x * bpp, bytes);
    memset(TargetRow(target, y + height - 1) + x * bpp, 0xFF, bytes);
    if (atOnce) continue;
    RefreshRect(0, x, y, width, height);
    PresentPass();
  }
  if (atOnce) RefreshRect(0, x, y, width, height);
}

void DetectGlyphOutlineSupport() { g_kanji.outlineSupported = g_glyphSource->outlineSupported(); }

void ResetKanjiState() {
  if (g_kanji.font) g_glyphSource->close(g_kanji.font);
  g_kanji = KanjiState{};
}
