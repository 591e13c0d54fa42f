// Glyphs per second from the glyph source: the 4x cell (64 pixels) the text
// renderer asks for when it draws 16-pixel cells, over a line of mixed kana
// and kanji, in the two faces the games use most. The menu strip's 12-pixel
// glyphs are measured beside it as the small-size case.
#include "platform/font/font.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/text.h"

namespace {

const char kMsMincho[] = "\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9";                  // ＭＳ 明朝
const char kMsGothic[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック

const std::u16string& SampleText() {
  static const std::u16string text = Utf8ToUtf16(
      "今日は朝から雨が降っていた。窓の外を眺めながら、彼女はそっと溜息をついた。"
      "「もう行かなくちゃ」と呟いて、傘を手に取る。");
  return text;
}

void GlyphsAt(benchmark::State& state, const char* face, int cell) {
  FontReset();
  FontHandle font = FontOpen(face, cell, FontWeightNormal);
  if (!font) {
    state.SkipWithError("no face");
    return;
  }
  const std::u16string& text = SampleText();
  GlyphBitmap glyph;
  std::vector<uint8_t> bits;
  size_t i = 0;
  for (auto _ : state) {
    FontGlyphGray8(font, text[i], &glyph, &bits);
    benchmark::DoNotOptimize(bits.data());
    if (++i == text.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  FontReset();
}

void BM_GlyphMinchoCell64(benchmark::State& state) { GlyphsAt(state, kMsMincho, 64); }
void BM_GlyphGothicCell64(benchmark::State& state) { GlyphsAt(state, kMsGothic, 64); }
void BM_GlyphGothicCell12(benchmark::State& state) { GlyphsAt(state, kMsGothic, 12); }

}  // namespace

BENCHMARK(BM_GlyphMinchoCell64);
BENCHMARK(BM_GlyphGothicCell64);
BENCHMARK(BM_GlyphGothicCell12);

BENCHMARK_MAIN();
