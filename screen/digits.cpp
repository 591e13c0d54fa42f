#include "screen/digits.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/bytes.h"
#include "data/pack.h"
#include "platform/platform.h"
#include "screen/clip64.h"
#include "screen/screen.h"
#include "screen/text_canvas.h"

DigitState g_digits;

namespace {

const uint8_t kSeeThrough = 255;

// The sheet's layout read from its entry: the pixel size, the cell size and
// where the cells start.
struct SheetLayout {
  int is32Bit;
  uint16_t cellWidth, height;
  size_t pixelOffset;
};

bool ReadSheetLayout(const uint8_t* data, size_t size, SheetLayout* layout) {
  if (size >= 2 && data[0] == 'C' && data[1] == 'P') {
    if (size < kDigitCpHeaderSize) return false;
    layout->is32Bit = LoadLe16(data + 2) == kDigitCpKind32;
    layout->cellWidth = LoadLe16(data + 12);
    layout->height = LoadLe16(data + 16);
    layout->pixelOffset =
        layout->is32Bit ? kDigitCpHeaderSize : kDigitCpHeaderSize + kDigitCpPaletteSize;
    return true;
  }
  if (size < kDigitPlainHeaderSize) return false;
  layout->is32Bit = 0;
  layout->cellWidth = LoadLe16(data);
  layout->height = LoadLe16(data + 2);
  layout->pixelOffset = kDigitPlainHeaderSize;
  return true;
}

// The colour offset comes from the script: the sum wraps to 0-255.
int Wrapped(int colourOffset, int index) {
  return static_cast<int>((static_cast<uint32_t>(colourOffset) + static_cast<uint32_t>(index)) &
                          0xFF);
}

size_t CellBytes(const DigitSheet& s) {
  return size_t(s.cellWidth) * s.height * (s.is32Bit ? 4 : 1);
}

// An 8-bit cell into the mask plane or a frame buffer.
void DrawDigit8(const DigitSheet& sheet, int digit, const VisibleRect& v, int colourOffset) {
  const uint8_t* cell = sheet.pixels + CellBytes(sheet) * size_t(digit);
  const int cw = sheet.cellWidth, h = sheet.height;
  const bool toMask = g_digits.drawTarget == kDigitTargetMask && g_screen.maskPlaneEnabled;
  uint8_t* buffer =
      g_digits.drawTarget == kDigitTargetSaved ? g_screen.savedBuffer : g_screen.backBuffer;
  if (!toMask && !buffer) return;
  const int bpp = ScreenBpp();
  const int background = g_digits.digitBackground;
  for (int r = 0; r < v.h; r++) {
    // Cell rows are bottom-up: screen row r of the cell is stored row h-1-r.
    const uint8_t* s = cell + size_t(h - 1 - (v.skipY + r)) * cw + v.skipX;
    for (int c = 0; c < v.w; c++) {
      int index = s[c];
      if (toMask) {
        uint16_t& m = MaskRow(v.y + r)[v.x + c];
        int low = index == kSeeThrough ? kSeeThrough : Wrapped(colourOffset, index);
        m = static_cast<uint16_t>((m & 0xFF00) | low);
        continue;
      }
      if (index == kSeeThrough) {
        if (!background) continue;
        index = (background - 1) & 0xFF;
      } else {
        index = Wrapped(colourOffset, index);
      }
      uint8_t* d = ScreenRow(buffer, v.y + r, bpp) + size_t(v.x + c) * bpp;
      if (bpp == 1) {
        *d = static_cast<uint8_t>(index);
      } else {
        const ColorEntry& col = g_screen.colorTable[index];
        d[0] = col.blue;
        d[1] = col.green;
        d[2] = col.red;
      }
    }
  }
}

// A 32-bit cell blended by its alpha over the saved buffer (or, while the
// layers are shown, the display buffer) into the back buffer. The screen
// must be 24-bit: an 8-bit screen has no colours to blend.
void DrawDigit32(const DigitSheet& sheet, int digit, const VisibleRect& v) {
  const uint8_t* under = LayerDisplayOn() ? g_screen.displayBuffer : g_screen.savedBuffer;
  if (!g_screen.trueColor || !under || !g_screen.backBuffer) return;
  const uint8_t* cell = sheet.pixels + CellBytes(sheet) * size_t(digit);
  const int cw = sheet.cellWidth, h = sheet.height;
  for (int r = 0; r < v.h; r++) {
    const uint8_t* s = cell + (size_t(h - 1 - (v.skipY + r)) * cw + v.skipX) * 4;
    const uint8_t* b = ScreenRow(const_cast<uint8_t*>(under), v.y + r, 3) + size_t(v.x) * 3;
    uint8_t* d = ScreenRow(g_screen.backBuffer, v.y + r, 3) + size_t(v.x) * 3;
    for (int c = 0; c < v.w; c++, s += 4, b += 3, d += 3) {
      int a = s[3];
      for (int k = 0; k < 3; k++) d[k] = static_cast<uint8_t>((b[k] * (255 - a) + s[k] * a) >> 8);
    }
  }
}

void DrawDigitCell(const DigitSheet& sheet, int64_t x, int64_t y, int digit, int colourOffset) {
  VisibleRect v;
  if (!ClipRect64(x, y, sheet.cellWidth, sheet.height, 0, 0, g_screen.frameWidth,
                  g_screen.frameHeight, &v))
    return;
  if (sheet.is32Bit)
    DrawDigit32(sheet, digit, v);
  else
    DrawDigit8(sheet, digit, v, colourOffset);
  RefreshRect(0, v.x, v.y, v.w, v.h);
}

}  // namespace

int LoadDigitSheetData(const uint8_t* data, size_t size) {
  SheetLayout layout;
  if (!data || !ReadSheetLayout(data, size, &layout)) return 0;
  if (g_digits.sheetCount >= kDigitSheetSlots) {
    DebugTrace("digit sheet refused: all %d slots are taken", kDigitSheetSlots);
    return 0;
  }
  DigitSheet sheet = {layout.is32Bit, nullptr, layout.cellWidth, layout.height};
  // The cell size comes from the entry: the ten cells must lie inside it.
  size_t bytes = CellBytes(sheet) * kDigitCells;
  if (bytes == 0 || layout.pixelOffset > size || bytes > size - layout.pixelOffset) {
    DebugTrace("digit sheet refused: %u x %u cells do not fit %zu bytes", sheet.cellWidth,
               sheet.height, size);
    return 0;
  }
  sheet.pixels = static_cast<uint8_t*>(malloc(bytes));
  if (!sheet.pixels) return 0;
  memcpy(sheet.pixels, data + layout.pixelOffset, bytes);
  g_digits.sheets[g_digits.sheetCount++] = sheet;
  return 1;
}

int LoadDigitSheet(int scn, int grp) {
  uint32_t length = 0;
  uint8_t* entry = LoadPackEntryOrReport(scn, grp, &length);
  int ok = entry ? LoadDigitSheetData(entry, length) : 0;
  free(entry);
  return ok;
}

void FreeDigitSheets(int all) {
  if (g_digits.sheetCount == 0) return;
  do {
    DigitSheet& s = g_digits.sheets[--g_digits.sheetCount];
    free(s.pixels);
    s = DigitSheet{};
  } while (all && g_digits.sheetCount > 0);
}

void DrawNumber(int x, int y, int32_t value, int colourOffset, int sheet, int zeroPad) {
  // A negative index names no sheet, as one past the last does not.
  if (sheet < 0 || sheet >= g_digits.sheetCount) return;
  const DigitSheet& s = g_digits.sheets[sheet];
  char digits[16];
  int length = snprintf(digits, sizeof digits, "%d", zeroPad ? value & 0xFFFF : value);
  const int64_t field = std::max<int32_t>(g_digits.digitCount, 0);
  // Zero padding puts field - length zeros first; without it a shorter
  // number moves right by as many cells. The field comes from the script:
  // only the cells that can reach the frame are visited.
  const int64_t pad = std::max<int64_t>(field - length, 0);
  const int64_t cells = zeroPad ? pad + length : length;
  int64_t left = x + (zeroPad ? 0 : pad * s.cellWidth);
  int64_t first = 0;
  if (left < 0 && s.cellWidth > 0) first = std::min<int64_t>(-left / s.cellWidth, cells);
  for (int64_t i = first; i < cells; i++) {
    int64_t cx = left + i * s.cellWidth;
    if (cx >= g_screen.frameWidth) break;
    char c = zeroPad ? (i < pad ? '0' : digits[i - pad]) : digits[i];
    // '-' has no cell: its place stays as it is.
    if (c >= '0' && c <= '9') DrawDigitCell(s, cx, y, c - '0', colourOffset);
  }
}

void ResetDigitState() {
  FreeDigitSheets(1);
  g_digits = DigitState{};
}
