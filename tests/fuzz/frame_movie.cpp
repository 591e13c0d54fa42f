// Arbitrary bytes as a frame-movie entry of the main pack: opened, shown
// through the movie layer with an overlay, sought into and played to its
// end (or for a bounded number of ticks), then freed. No crash, no hang,
// nothing read or written outside the entry, the frame buffer and the
// screen's buffers.
#include "screen/frame_movie.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/bytes.h"
#include "data/pack.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "tests/fuzz/fuzz_pictures.h"
#include "tests/support/packed_entries.h"
#include "tools/packwriter.h"

namespace {

const int kTickLimit = 80;
std::string g_folder;
std::vector<uint8_t> g_overlay;

void Setup() {
  char tmpl[] = "/tmp/vantor-fuzz-movie-XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (!made) abort();
  g_folder = std::string(made) + "/";
  std::vector<uint8_t> bgra(6 * 4 * 4);
  for (size_t i = 0; i < bgra.size(); i++) bgra[i] = uint8_t(i * 29 + 3);
  g_overlay = ShowPictureEntry(PackedKind::CX, 0, 0, 6, 4, bgra.data());
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  g_platform->createWindow("fuzz", 40, 30);
  if (!InitScreenWithSize(40, 30)) abort();
}

// Frames whose pictures claim sizes beyond the fuzzer's memory are legal
// but would only exhaust it: such inputs are skipped.
bool FramesTooLarge(const uint8_t* data, size_t size) {
  for (size_t at = 16; at + 4 <= size;) {
    const uint64_t length = LoadLe32(data + at);
    if (FuzzPackedTooLarge(data + at + 4, size_t(std::min<uint64_t>(length, size - at - 4))))
      return true;
    at += 4 + size_t(std::min<uint64_t>(length, size));
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_folder.empty()) Setup();
  if (FramesTooLarge(data, size)) return 0;
  HeadlessReset();  // drop recorded boxes
  SetBasePath(g_folder.c_str());
  ArchivePackWriter arch;
  arch.Add(arch.AddGroup(), data, size);
  ArchivePackImage image;
  if (!arch.Write(g_folder + "ArchPac.Dat", &image)) abort();
  if (!LoadArchiveIndex(int32_t(image.indexOffset))) return 0;
  // The fourth byte picks the loop switch and where to seek.
  const int pick = size > 3 ? data[3] : 0;
  ResetFrameMovieState();
  g_frameMovie.loop = pick & 1;
  uint32_t now = 1000;
  HeadlessSetClock(now);
  BeginFrameMovieLayer();
  DrawFrameMovieOverlay(g_overlay.data(), g_overlay.size(), pick % 40 - 5, pick / 8 - 3);
  if (OpenFrameMovie(1, 0)) {
    SeekFrameMovie(0, pick >> 1);
    PlayFrameMovie(1, 0);
    StartFrameMovieFade(1, 100, 0x123456);
    for (int tick = 0; tick < kTickLimit && FrameMoviePlaying(); tick++) {
      // A jump now and then, so catching up is taken too.
      now += tick % 7 == 6 ? 200 : 34;
      HeadlessSetClock(now);
      StepFrameMovieFade();
      TickFrameMovie();
    }
  }
  ClearFrameMovieOverlay(0, 0, 40, 30);
  ResetFrameMovieState();
  return 0;
}
