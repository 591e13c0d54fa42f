// The overlays' share of a pass at 800 x 600 against the 10 ms frame tick:
// 16 hot spots with an image face tracked at the pointer and redrawn (one of
// them hovered) with their flush, and two icon sets of 12 items each drawn
// over the saved picture. The reference blits the same images onto the same
// places with BlitSurface, so the ratio shows what the bookkeeping costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/screen_support.h"
#include "image/blit.h"
#include "image/surface.h"
#include "image/view.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/buttons.h"
#include "screen/icon.h"
#include "screen/screen.h"
#include "tools/picwriters.h"

namespace {

const int kW = 800, kH = 600;
const int kFaceW = 96, kFaceH = 40;  // hot-spot faces
const int kIconW = 80, kIconH = 32;  // icon images
const int kHotspots = 16, kItemsPerSet = 12;

// Pixels with alpha varying across the image, so every blend does work.
std::vector<uint8_t> Pattern(int w, int h, int rows) {
  std::vector<uint8_t> px(size_t(w) * h * rows * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = uint8_t(i * 3);
    px[i + 1] = uint8_t(i * 5);
    px[i + 2] = uint8_t(i * 7);
    px[i + 3] = uint8_t(64 + (i / 4) % 160);
  }
  return px;
}

void FillIconSet(Icon* icon, int top) {
  std::vector<uint8_t> px = Pattern(kIconW, kIconH, 1);
  std::vector<IconImageSource> images(kItemsPerSet);
  for (int i = 0; i < kItemsPerSet; i++) {
    images[size_t(i)].name = "img" + std::to_string(i);
    for (PartSource& p : images[size_t(i)].parts)
      p = {20 + (i % 6) * 130, top + (i / 6) * 50, kIconW, kIconH, px.data()};
  }
  std::vector<uint8_t> set = WriteIconImageSet(images);
  LoadIconImages(icon, set.data(), set.size());
  for (int i = 0; i < kItemsPerSet; i++) {
    std::string name = "img" + std::to_string(i);
    AddIconItemAtImage(icon, name.c_str(), name.c_str(), i);
  }
  ShowIcon(icon);
}

void Setup() {
  StartBenchScreen(kW, kH);
  for (size_t i = 0; i < size_t(kW) * kH * 3; i++) {
    g_screen.backBuffer[i] = uint8_t(i * 7);
    g_screen.savedBuffer[i] = uint8_t(i * 13);
  }
  std::vector<uint8_t> face = Pattern(kFaceW, kFaceH, 3);
  std::vector<uint8_t> sheet =
      WriteFaceSheet(FaceLayout::Sheet32, kFaceW, kFaceH, 3, face.data(), nullptr);
  LoadHotspotFace(sheet.data(), sheet.size());
  ClearHotspotRecords();
  for (int i = 0; i < kHotspots; i++) {
    int x = 10 + (i % 8) * 98, y = 20 + (i / 8) * 50;
    AddHotspot(i + 1, 0, x, y, x + kFaceW, y + kFaceH, x, y);
  }
  g_buttons.hotspotsShown = 1;
  CreateIconSet();
  CreateIcon2();
  FillIconSet(g_iconSets.first, 300);
  FillIconSet(g_iconSets.second, 420);
}

void Teardown() { StopBenchScreen(); }

void BM_OverlayPass(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    // The pointer over the sixth hot spot.
    benchmark::DoNotOptimize(TrackHotspots(500, 30));
    g_iconSets.first->changed = g_iconSets.second->changed = 1;
    RedrawIconSets();
  }
  Teardown();
}
BENCHMARK(BM_OverlayPass)->Unit(benchmark::kMicrosecond);

// The pass's two halves alone.
void BM_HotspotsTracked(benchmark::State& state) {
  Setup();
  for (auto _ : state) benchmark::DoNotOptimize(TrackHotspots(500, 30));
  Teardown();
}
BENCHMARK(BM_HotspotsTracked)->Unit(benchmark::kMicrosecond);

void BM_IconSetsDrawn(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    g_iconSets.first->changed = g_iconSets.second->changed = 1;
    RedrawIconSets();
  }
  Teardown();
}
BENCHMARK(BM_IconSetsDrawn)->Unit(benchmark::kMicrosecond);

// The reference: the same images blitted onto the same places.
void BM_BlitSameAreas(benchmark::State& state) {
  Setup();
  PixelView back = BottomUpView(g_screen.backBuffer, kW, kH, 3);
  Surface* face = CreateSurface(Bgra32, kFaceW, kFaceH);
  std::vector<uint8_t> px = Pattern(kFaceW, kFaceH, 1);
  std::copy(px.begin(), px.end(), face->pixels);
  const PartSetEntry* icons[2] = {g_iconSets.first->imageSet->entries,
                                  g_iconSets.second->imageSet->entries};
  for (auto _ : state) {
    for (int i = 0; i < kHotspots; i++)
      BlitSurfaceToView(back, face, 10 + (i % 8) * 98 + kFaceW / 2, 20 + (i / 8) * 50 + kFaceH / 2,
                        0);
    for (const PartSetEntry* set : icons)
      for (int i = 0; i < kItemsPerSet; i++) {
        const PartSetPart& p = set[i].parts[0];
        BlitSurfaceToView(back, p.surface, p.x + kIconW / 2, p.y + kIconH / 2, 0);
      }
  }
  FreeSurface(face);
  Teardown();
}
BENCHMARK(BM_BlitSameAreas)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
