// Text costs with the real glyph source (the IPA fonts): microseconds per
// glyph drawn through the renderer onto the text canvas, cache misses and
// hits, at 16 and 24 pixels with shadow and outline 2 over 400 distinct
// kanji, beside the glyph source's bare render of the same characters at
// the 4x size the renderer asks for; the direct drawing per character; and
// the composition of a 1280 x 720 canvas beside pixman's OVER. One
// iteration is one glyph (one character), so Time is the time per glyph;
// but for the message pages (in milliseconds): a 400-character page shown at
// once by the message display through the direct drawing and through the
// canvas, one iteration a page, beside 400 draws of cached glyphs onto the
// canvas.
#include "platform/text.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/screen_support.h"
#include "core/game.h"
#include "engine/mainloop.h"
#include "platform/font/font.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/glyph.h"
#include "screen/kanji.h"
#include "screen/screen.h"
#include "screen/text_canvas.h"
#include "screen/text_window.h"
#include "script/machine.h"
#include "script/message.h"
#include "script/services.h"
#include "script/vars.h"
#include "tools/game/vasm.h"

namespace {

// The first 400 kanji of JIS level 1, in code order.
const std::u16string& Kanji400() {
  static std::u16string text;
  if (text.empty()) {
    std::string sjis;
    for (int lead = 0x88; text.size() < 400 && lead <= 0x98; lead++)
      for (int trail = 0x40; trail <= 0xFC; trail++) {
        if (trail == 0x7F || (lead == 0x88 && trail < 0x9F)) continue;
        sjis.push_back(char(lead));
        sjis.push_back(char(trail));
      }
    text = Cp932ToUtf16(sjis).substr(0, 400);
  }
  return text;
}

const std::string& Mincho() {
  static const std::string face = Utf8ToCp932("ＭＳ 明朝");
  return face;
}

void Start(int w, int h) { StartBenchScreen(w, h); }

void Stop() { StopBenchScreen(); }

// Glyphs through the renderer onto the canvas with shadow and outline 2:
// cycling 400 characters through a cache of 256 misses every time; 200
// characters, once warm, hit every time.
void DrawOnCanvas(benchmark::State& state, int cell, size_t distinct) {
  Start(800, 600);
  BeginTextCanvas();
  SetCanvasFont(Mincho().c_str(), cell, cell, cell, cell);
  SetCanvasTextStyle(0, 1, 2, 0xFFFFFF, 0, 0x202020, 0x000000);
  const std::u16string& text = Kanji400();
  for (size_t i = 0; i < distinct; i++) DrawGlyph(g_textCanvas.canvas, 100, 100, text[i]);
  size_t i = 0;
  for (auto _ : state) {
    DrawGlyph(g_textCanvas.canvas, 100 + int(i % 20) * cell, 100, text[i]);
    if (++i == distinct) i = 0;
  }
  Stop();
}

void BM_GlyphMiss16(benchmark::State& s) { DrawOnCanvas(s, 16, 400); }
void BM_GlyphMiss24(benchmark::State& s) { DrawOnCanvas(s, 24, 400); }
void BM_GlyphHit16(benchmark::State& s) { DrawOnCanvas(s, 16, 200); }
void BM_GlyphHit24(benchmark::State& s) { DrawOnCanvas(s, 24, 200); }

// The reference: the glyph source alone rendering the same characters at the
// 4x size.
void SourceRender(benchmark::State& state, int cell) {
  FontReset();
  FontHandle font = FontOpen(Mincho().c_str(), 4 * cell, FontWeightNormal);
  const std::u16string& text = Kanji400();
  GlyphBitmap glyph;
  std::vector<uint8_t> bits;
  size_t i = 0;
  for (auto _ : state) {
    FontGlyphGray8(font, text[i], &glyph, &bits);
    benchmark::DoNotOptimize(bits.data());
    if (++i == text.size()) i = 0;
  }
  FontReset();
}

void BM_SourceRender16(benchmark::State& s) { SourceRender(s, 16); }
void BM_SourceRender24(benchmark::State& s) { SourceRender(s, 24); }

// The direct drawing of one character at a time (a typed message) into the
// back buffer through the mask plane, 24-pixel cells with a shadow.
void BM_KanjiPutPerCharacter(benchmark::State& state) {
  Start(800, 600);
  DetectGlyphOutlineSupport();
  SetMessageFontFace(Utf8ToCp932("ＭＳゴシック").c_str());
  g_message.cellWidth = g_message.cellHeight = 24;
  g_message.shadowOn = 1;
  g_message.shadowColorIndex = 1;
  g_message.textColorIndex = 15;
  DefineTextWindow(0, 40, 400, 30, 4, 24, 28);
  TextPositionFromWindow();
  const std::u16string& text = Kanji400();
  size_t i = 0;
  for (auto _ : state) {
    g_message.drawText[0] = text[i];
    g_message.drawText[1] = 0;
    g_message.penX = 40 + int(i % 30) * 24;
    KanjiPut();
    if (++i == text.size()) i = 0;
  }
  Stop();
}

// A canvas as text leaves it: a quarter of it opaque strokes, a tenth edges.
void FillCanvasLikeText(uint8_t* bgra, size_t pixels) {
  std::mt19937 rng(5);
  for (size_t i = 0; i < pixels; i++) {
    uint32_t r = rng() % 100;
    uint8_t a = r < 25 ? 255 : r < 35 ? uint8_t(rng()) : 0;
    uint8_t* p = bgra + i * 4;
    p[0] = uint8_t(rng()), p[1] = uint8_t(rng()), p[2] = uint8_t(rng()), p[3] = a;
  }
}

const int kCanvasW = 1280, kCanvasH = 720;

void BM_ComposeTextCanvas1280x720(benchmark::State& state) {
  Start(kCanvasW, kCanvasH);
  BeginTextCanvas();
  FillCanvasLikeText(g_textCanvas.canvas->pixels, size_t(kCanvasW) * kCanvasH);
  for (auto _ : state) {
    ComposeTextCanvas();
    benchmark::ClobberMemory();
  }
  state.counters["Mpixel/s"] = benchmark::Counter(
      double(kCanvasW) * kCanvasH * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  Stop();
}

// pixman's OVER of the same canvas (premultiplied, as pixman wants it) onto a
// 24-bit picture of the same size.
void BM_PixmanOver1280x720(benchmark::State& state) {
  size_t pixels = size_t(kCanvasW) * kCanvasH;
  std::vector<uint32_t> src(pixels);
  FillCanvasLikeText(reinterpret_cast<uint8_t*>(src.data()), pixels);
  for (uint32_t& p : src) {
    uint32_t a = p >> 24;
    uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255,
             b = (p & 0xFF) * a / 255;
    p = a << 24 | r << 16 | g << 8 | b;
  }
  int stride = (kCanvasW * 3 + 3) & ~3;
  std::vector<uint32_t> dst(size_t(stride) * kCanvasH / 4 + 1, 0x40404040);
  pixman_image_t* s =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kCanvasW, kCanvasH, src.data(), kCanvasW * 4);
  pixman_image_t* d =
      pixman_image_create_bits(PIXMAN_r8g8b8, kCanvasW, kCanvasH, dst.data(), stride);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kCanvasW, kCanvasH);
    benchmark::ClobberMemory();
  }
  state.counters["Mpixel/s"] = benchmark::Counter(double(pixels) * double(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
  pixman_image_unref(s);
  pixman_image_unref(d);
}

// A page of 400 characters as a message block holds it: a new page, then
// two texts of 200 (the pending text holds 255), shown at once.
const int kPageCell = 24;

bool StartMessagePage(bool canvas) {
  Start(800, 600);
  g_game.screenWidth = 800;
  g_game.screenHeight = 600;
  DetectGlyphOutlineSupport();
  SetMessageFontFace(Utf8ToCp932("ＭＳゴシック").c_str());
  CreateVariableStore(256, 16);
  g_machine.scriptBuffer = static_cast<uint8_t*>(calloc(1, kScriptBufferSize));
  const std::u16string& text = Kanji400();
  std::string block = ".msg 23, 5(24), 6(24), 9(1), 3(1), 2(15), 11(1), \"" +
                      Utf16ToUtf8(text.substr(0, 200)) + "\", \"" +
                      Utf16ToUtf8(text.substr(200, 200)) + "\", 255\n";
  std::vector<uint8_t> code;
  std::string error;
  if (!AssembleScript(block, &code, &error)) return false;
  memcpy(g_machine.scriptBuffer, code.data(), code.size());
  g_machine.scriptLength = uint32_t(code.size());
  SetScriptCode(g_machine.scriptBuffer, g_machine.scriptLength);
  // 30 columns of 24 pixels, 16 lines of 28: the page fits without a scroll.
  DefineTextWindow(0, 20, 60, 30, 16, kPageCell, 28);
  g_screen.colorTable[15] = ColorEntry{255, 255, 255, 0};
  if (canvas) {
    BeginTextCanvas();
    SetCanvasFont(g_message.fontFace, kPageCell, kPageCell, kPageCell, 28);
  }
  ResetModeStack();
  return true;
}

void StopMessagePage() {
  ResetScriptServices();
  ResetScriptMachine();
  FreeVariableStore();
  ResetMessageDisplay();
  ResetMainLoopState();
  Stop();
}

void ShowPage(benchmark::State& state, bool canvas) {
  if (!StartMessagePage(canvas)) {
    state.SkipWithError("the page's block did not assemble");
    return;
  }
  for (auto _ : state) {
    g_machine.pc = 0;
    PushMode(kModeMessageBlock, 0);
    while (TopMode() && TopMode()->mode == kModeMessageBlock) ExecMessageCommands();
    ClearDirtyRect();
  }
  StopMessagePage();
}

void BM_MessagePageKanjiPut(benchmark::State& s) { ShowPage(s, false); }
void BM_MessagePageCanvas(benchmark::State& s) { ShowPage(s, true); }

// The reference: 400 draws of glyphs already in the cache (200 characters
// twice), shadow on, at the same cell, onto the canvas.
void BM_CachedGlyphDraws400(benchmark::State& state) {
  Start(800, 600);
  BeginTextCanvas();
  SetCanvasFont(Mincho().c_str(), kPageCell, kPageCell, kPageCell, kPageCell);
  SetCanvasTextStyle(0, 1, 0, 0xFFFFFF, 0, 0, 0x101830);
  const std::u16string& text = Kanji400();
  for (size_t i = 0; i < 200; i++) DrawGlyph(g_textCanvas.canvas, 100, 100, text[i]);
  for (auto _ : state) {
    for (int i = 0; i < 400; i++)
      DrawGlyph(g_textCanvas.canvas, 32 + (i % 30) * kPageCell, 72 + (i / 30) * 28, text[i % 200]);
    benchmark::ClobberMemory();
  }
  Stop();
}

}  // namespace

BENCHMARK(BM_GlyphMiss16);
BENCHMARK(BM_GlyphMiss24);
BENCHMARK(BM_GlyphHit16);
BENCHMARK(BM_GlyphHit24);
BENCHMARK(BM_SourceRender16);
BENCHMARK(BM_SourceRender24);
BENCHMARK(BM_KanjiPutPerCharacter);
BENCHMARK(BM_ComposeTextCanvas1280x720);
BENCHMARK(BM_PixmanOver1280x720);
BENCHMARK(BM_MessagePageKanjiPut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessagePageCanvas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedGlyphDraws400)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
