// The glyph renderer and the direct text drawing on arbitrary metrics, cell
// sizes, outline widths, pens, window records and face names, over a glyph
// source whose boxes and origins come from the bytes too. Targets are framed
// by canary rows that must come out untouched.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/surface.h"
#include "platform/font/font.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/glyph.h"
#include "screen/kanji.h"
#include "screen/screen.h"
#include "screen/text_window.h"

namespace {

const int kFrameW = 40, kFrameH = 30;
const int kMaxBox = 320;  // a glyph box up to this many pixels a side
const uint8_t kCanary = 0xA5;

// The bytes, read as far as they go (zeros after the end).
struct Bytes {
  const uint8_t* data;
  size_t size, pos = 0;
  uint8_t U8() { return pos < size ? data[pos++] : 0; }
  int32_t I32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= uint32_t(U8()) << (8 * i);
    return int32_t(v);
  }
  // Mostly small values, sometimes any 32-bit one.
  int32_t Small(int range) {
    uint8_t kind = U8();
    if (kind >= 240) return I32();
    return int32_t(U8()) % range - range / 4;
  }
};

// The glyph the source answers with, from the bytes.
struct FuzzGlyph {
  FontTextMetrics metrics;
  GlyphBitmap box;
  std::vector<uint8_t> bits;
  bool fails;
} g_glyph;

FontHandle Open(const char*, int, int, int) { return 1; }
void Close(FontHandle) {}
bool Metrics(FontHandle, FontTextMetrics* out) {
  *out = g_glyph.metrics;
  return true;
}
bool Gray8(FontHandle, uint32_t, GlyphBitmap* out, std::vector<uint8_t>* bits) {
  if (g_glyph.fails) return false;
  *out = g_glyph.box;
  *bits = g_glyph.bits;
  return true;
}
bool Supported() { return !g_glyph.fails; }
const GlyphSource kFuzzSource = {Open, Close, Metrics, Gray8, Gray8, Supported};

void ReadGlyph(Bytes* in) {
  g_glyph.metrics = FontTextMetrics{in->Small(400), in->Small(100), in->Small(400), in->Small(100),
                                    in->Small(400)};
  GlyphBitmap& b = g_glyph.box;
  b.blackBoxWidth = in->U8() % 2 ? in->Small(kMaxBox) : in->U8();
  b.blackBoxHeight = in->U8() % 2 ? in->Small(kMaxBox) : in->U8();
  b.originX = in->Small(300);
  b.originY = in->Small(400);
  b.pitch = (b.blackBoxWidth + 3) & ~3;
  if (in->U8() == 7) b.pitch = in->Small(64);  // a source that lies about its rows
  size_t n = b.blackBoxWidth > 0 && b.blackBoxHeight > 0 && b.pitch > 0 &&
                     b.blackBoxHeight <= kMaxBox && b.pitch <= kMaxBox
                 ? size_t(b.pitch) * b.blackBoxHeight
                 : 0;
  if (in->U8() == 9 && n) n--;  // one byte short
  g_glyph.bits.resize(n);
  for (uint8_t& v : g_glyph.bits) v = in->U8() % 65;
  g_glyph.fails = in->U8() == 3;
}

std::string Face(Bytes* in) {
  std::string s(in->U8() % 300, '\0');
  for (char& c : s) c = char(in->U8() | 1);
  return s;
}

// A 32-bit surface of w x h rows between canary rows.
struct Framed {
  std::vector<uint8_t> block;
  Surface surface;
  Framed(int w, int h) : block(size_t(w) * (h + 2) * 4, kCanary) {
    memset(block.data() + size_t(w) * 4, 0, size_t(w) * h * 4);
    surface = Surface{Bgra32, w, h, block.data() + size_t(w) * 4, nullptr, 255};
  }
  bool Intact() const {
    size_t row = size_t(surface.width) * 4;
    for (size_t i = 0; i < row; i++)
      if (block[i] != kCanary || block[block.size() - 1 - i] != kCanary) return false;
    return true;
  }
};

int ClickBoth() { return kClickStateBoth; }
int NoSkip() { return 0; }

void DrawGlyphs(Bytes* in) {
  ResetTextRenderer();
  InitTextRenderer();
  std::string face = Face(in);
  FontFamilyForFace(face.c_str());
  SelectTextFont(face.c_str(), in->Small(300), in->Small(300));
  AllocateOutlineBuffer(in->Small(80));
  g_textRender.bottomUp = in->U8() & 1;
  g_textRender.backgroundOn = in->U8() & 1;
  g_textRender.shadowOn = in->U8() & 1;
  Framed target(1 + in->U8() % 48, 1 + in->U8() % 48);
  for (int i = 0; i < 4; i++) {
    ReadGlyph(in);
    DrawGlyph(&target.surface, in->Small(120), in->Small(120), uint16_t(in->U8()));
  }
  if (!target.Intact()) abort();
  ResetTextRenderer();
}

void PutText(Bytes* in) {
  ResetKanjiState();
  ResetTextWindows();
  std::string face = Face(in);
  SetMessageFontFace(face.c_str());
  ReadGlyph(in);
  DetectGlyphOutlineSupport();
  MessageState& m = g_message;
  m.cellWidth = in->Small(300);
  m.cellHeight = in->Small(300);
  m.penX = in->Small(80);
  m.penY = in->Small(80);
  m.textMode = in->U8() % 4;
  m.autoWrap = in->U8() & 1;
  m.shadowOn = in->U8() & 1;
  m.backgroundColorIndex = in->U8();
  g_screen.maskPlaneEnabled = in->U8() % 3;
  TextWindow& w = g_textWindows.windows[0];
  w = TextWindow{
      in->Small(60), in->Small(60), in->Small(20), in->Small(8), in->Small(20), in->Small(20), 0, 0,
      in->Small(20), in->Small(20)};
  int units = in->U8() % 24;
  for (int i = 0; i < units; i++) m.drawText[i] = char16_t(in->U8() | in->U8() << 8);
  m.drawText[units] = 0;
  KanjiPut();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    HeadlessReset();
    PlatformStart(PlatformHeadlessBackend());
    g_platform->createWindow("fuzz", kFrameW, kFrameH);
    started = true;
  }
  g_glyphSource = &kFuzzSource;
  // Scrolls step at once: a present per step only costs time.
  g_textHooks = TextHooks{ClickBoth, NoSkip};
  ResetScreenLayer();
  if (!InitScreenWithSize(kFrameW, kFrameH)) return 0;
  Bytes in{data, size};
  SetColorMode(in.U8() & 1);
  DrawGlyphs(&in);
  PutText(&in);
  ResetScreenLayer();
  return 0;
}
