// Frame-sequence movies from the main pack: opening and refusing entries,
// the frame shown as the clock runs (30 frames a second, catch-up from the
// last multiple of 5, looping), the overlay and the fade, and the damaged
// movies the writer can make.
#include "screen/frame_movie.h"

#include <gtest/gtest.h>

#include "image/blit.h"
#include "platform/platform.h"
#include "screen/current_picture.h"
#include "tests/screen/layer_fixture.h"
#include "tests/support/packed_entries.h"
#include "tools/framemoviewriter.h"

namespace {

uint32_t FrameColour(int k) {
  return uint32_t(20 * k + 10) << 16 | uint32_t(255 - 20 * k) << 8 | 7u * k;
}

// A frame of the screen's size in one colour (show side).
std::vector<uint8_t> Frame(int w, int h, uint32_t rgb) {
  std::vector<uint8_t> bgr;
  for (int i = 0; i < w * h; i++)
    bgr.insert(bgr.end(), {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)});
  return ShowPictureEntry(PackedKind::CF, 0, 0, w, h, bgr.data());
}

class FrameMovies : public LayerScreenTest {
 protected:
  // A movie of n frames in FrameColour order; frames listed in `garbage`
  // cannot be unpacked.
  FrameMovieSource Movie(int n, std::vector<int> garbage = {}) {
    FrameMovieSource m;
    for (int k = 0; k < n; k++) {
      bool bad = std::find(garbage.begin(), garbage.end(), k) != garbage.end();
      m.frames.push_back(bad ? std::vector<uint8_t>(40, 0xEE) : Frame(kW, kH, FrameColour(k)));
    }
    return m;
  }
  void Open(const std::vector<std::vector<uint8_t>>& entries) {
    WriteMainPack(entries);
    BeginFrameMovieLayer();
    ASSERT_TRUE(FrameMovieLayerOn());
  }
  void TickAt(uint32_t ms) {
    HeadlessSetClock(start_ + ms);
    TickFrameMovie();
  }
  uint32_t ShownNow() { return WindowPixel(5, 5); }
  FrameMovie& Current() { return g_frameMovie.movies[g_frameMovie.current]; }
  uint32_t start_ = 1000;
};

TEST_F(FrameMovies, OpeningRefusesTheTagCMAMovieWithoutFramesAndEntriesThatCannotBeRead) {
  FrameMovieSource cm = Movie(2), empty = Movie(0), good = Movie(2);
  cm.tag[0] = 'C';
  cm.tag[1] = 'M';
  std::vector<uint8_t> packed = WriteFrameMovie(good);
  ArchivePackWriter arch;
  int g = arch.AddGroup();
  arch.Add(g, WriteFrameMovie(cm));
  arch.Add(g, WriteFrameMovie(empty));
  arch.Add(g, packed, PackStore::Zlib);
  arch.Add(g, std::vector<uint8_t>(10, 0));
  arch.Add(g, packed);
  ArchivePackImage image;
  ASSERT_TRUE(arch.Write(dir_.file("ArchPac.Dat"), &image));
  ASSERT_EQ(LoadArchiveIndex(int32_t(image.indexOffset)), 1);
  for (int entry : {0, 1, 2, 3, 99}) {
    SCOPED_TRACE(entry);
    g_frameMovie.movieError = 0;
    EXPECT_EQ(OpenFrameMovie(1, entry), 0);
    EXPECT_EQ(g_frameMovie.movieError, kMovieErrorBadEntry);
    EXPECT_EQ(g_frameMovie.count, 0);
  }
  ASSERT_EQ(OpenFrameMovie(1, 4), 1);
  EXPECT_EQ(g_frameMovie.count, 1);
  EXPECT_EQ(g_frameMovie.movies[0].framesRead, 1) << "the first frame is read at once";
  EXPECT_EQ(g_frameMovie.movies[0].frameIndex, 0);
  EXPECT_TRUE(HeadlessBoxes().empty());
}

TEST_F(FrameMovies, FramesFollowTheClockAtThirtyASecond) {
  Open({WriteFrameMovie(Movie(10))});
  HeadlessSetClock(start_);
  ASSERT_EQ(OpenFrameMovie(1, 0), 1);
  PlayFrameMovie(1, 0);
  EXPECT_EQ(ShownNow(), FrameColour(0));
  // Frame k is shown once (now - start) x 30 / 1000 reaches k + 1.
  struct Step {
    uint32_t ms;
    int32_t index;
  };
  const Step steps[] = {{33, 1}, {34, 1}, {66, 1}, {67, 2}, {100, 3}, {133, 3}, {134, 4}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.ms);
    TickAt(s.ms);
    EXPECT_EQ(Current().frameIndex, s.index);
    EXPECT_EQ(ShownNow(), FrameColour(s.index - 1));
  }
  EXPECT_TRUE(FrameMoviePlaying());
}

TEST_F(FrameMovies, AJumpIsCaughtUpWithOneDecodeFromTheLastMultipleOfFive) {
  // Frames 1-4 cannot be unpacked: decoding any of them would show a box.
  Open({WriteFrameMovie(Movie(12, {1, 2, 3, 4}))});
  HeadlessSetClock(start_);
  ASSERT_EQ(OpenFrameMovie(1, 0), 1);
  PlayFrameMovie(1, 0);
  TickAt(200);  // due 6
  EXPECT_EQ(Current().frameIndex, 6);
  EXPECT_EQ(ShownNow(), FrameColour(5));
  EXPECT_EQ(Current().decodedRun, 0);
  EXPECT_TRUE(HeadlessBoxes().empty());
  // Past the multiple of 5, frames are skipped undecoded until the next one.
  TickAt(300);  // due 9
  EXPECT_EQ(Current().frameIndex, 9);
  EXPECT_EQ(ShownNow(), FrameColour(5));
  EXPECT_EQ(Current().decodedRun, 1);
  TickAt(334);  // due 10
  EXPECT_EQ(ShownNow(), FrameColour(10));
}

TEST_F(FrameMovies, ALoopingMovieStartsAgainAndAnotherStopsOnItsLastFrame) {
  for (int loop : {1, 0}) {
    SCOPED_TRACE(loop);
    Open({WriteFrameMovie(Movie(10))});
    g_frameMovie.loop = loop;
    HeadlessSetClock(start_);
    ASSERT_EQ(OpenFrameMovie(1, 0), 1);
    PlayFrameMovie(1, g_frameMovie.count - 1);
    for (uint32_t ms = 1; ms <= 340; ms++) TickAt(ms);
    if (loop) {
      EXPECT_TRUE(FrameMoviePlaying());
      EXPECT_EQ(ShownNow(), FrameColour(0));
      EXPECT_EQ(Current().startTime, start_ + 333) << "the timing is kept";
    } else {
      EXPECT_FALSE(FrameMoviePlaying());
      EXPECT_EQ(ShownNow(), FrameColour(9));
    }
    ResetFrameMovieState();
  }
}

TEST_F(FrameMovies, TheOverlayIsLaidOverEveryFrameByItsAlphaAndTheMaskPlaneOverIt) {
  g_screen.colorTable[3] = ColorEntry{0, 200, 0, 0};
  Open({WriteFrameMovie(Movie(2))});
  ASSERT_EQ(OpenFrameMovie(1, 0), 1);
  // A 4 x 2 overlay of blue at alpha 128, its top-left at (10, 20).
  std::vector<uint8_t> bgra;
  for (int i = 0; i < 8; i++) bgra.insert(bgra.end(), {255, 0, 0, 128});
  std::vector<uint8_t> overlay = ShowPictureEntry(PackedKind::CX, 0, 0, 4, 2, bgra.data());
  DrawFrameMovieOverlay(overlay.data(), overlay.size(), 10, 20);
  PlayFrameMovie(1, 0);
  const uint32_t f = FrameColour(0);
  // (over x a + under x (256 - a)) >> 8 per byte.
  auto mix = [](uint32_t over, uint32_t under, int a) {
    uint32_t out = 0;
    for (int c = 0; c < 32; c += 8)
      out |= ((((over >> c) & 0xFF) * a + ((under >> c) & 0xFF) * (256 - a)) >> 8) << c;
    return out;
  };
  EXPECT_EQ(WindowPixel(10, 20), mix(0x0000FF, f, 128));
  EXPECT_EQ(WindowPixel(13, 21), mix(0x0000FF, f, 128));
  EXPECT_EQ(WindowPixel(10, 19), f);
  EXPECT_EQ(WindowPixel(14, 20), f);
  // Text in the mask plane (colour 3 at 100 %, weight 250) is laid over the
  // overlay, opaque in its own right, and shows with the next frame.
  MaskRow(30)[30] = uint16_t((100 << 8) | 3);
  MaskRow(20)[11] = uint16_t((100 << 8) | 3);
  RefreshRect(0, 0, 0, kW, kH);
  EXPECT_EQ(WindowPixel(30, 30), f) << "the refresh only marks the area";
  PresentPass();
  ShowMovieFrame();
  const uint32_t text = 0xFF00C800;  // alpha, red, green, blue
  const uint32_t overText = mix(text, 0, 250), overBlue = mix(text, 0x800000FF, 250);
  EXPECT_EQ(WindowPixel(30, 30), mix(overText & 0xFFFFFF, f, overText >> 24));
  EXPECT_EQ(WindowPixel(11, 20), mix(overBlue & 0xFFFFFF, f, overBlue >> 24));
  // Cleared, the overlay leaves the frame as it is; the text stays.
  ClearFrameMovieOverlay(0, 0, kW, kH);
  ShowMovieFrame();
  EXPECT_EQ(WindowPixel(10, 20), f);
  EXPECT_EQ(WindowPixel(11, 20), mix(overText & 0xFFFFFF, f, overText >> 24));
  // With the composition switch off nothing is laid over the frame.
  g_frameMovie.useOverlay = 0;
  ShowMovieFrame();
  EXPECT_EQ(WindowPixel(30, 30), f);
}

TEST_F(FrameMovies, TheFadeMovesEveryPixelTowardItsColour) {
  Open({WriteFrameMovie(Movie(2))});
  HeadlessSetClock(start_);
  ASSERT_EQ(OpenFrameMovie(1, 0), 1);
  PlayFrameMovie(0, 0);
  SeekFrameMovie(0, 0);
  const uint32_t f = FrameColour(0);
  auto faded = [&](int level) {
    uint32_t out = 0;
    const uint32_t to = 0x0000FF;
    for (int c = 0; c < 24; c += 8)
      out |= ((((f >> c) & 0xFF) * (256 - level) + ((to >> c) & 0xFF) * level) >> 8) << c;
    return out;
  };
  StartFrameMovieFade(1, 1000, 0x0000FF);
  HeadlessSetClock(start_ + 500);
  EXPECT_EQ(StepFrameMovieFade(), 1);
  EXPECT_EQ(Current().fadeLevel, 127);
  ShowMovieFrame();
  EXPECT_EQ(ShownNow(), faded(127));
  HeadlessSetClock(start_ + 1000);
  EXPECT_EQ(StepFrameMovieFade(), 0);
  EXPECT_EQ(Current().fadeLevel, 255);
  StartFrameMovieFade(0, 1000, 0x0000FF);
  HeadlessSetClock(start_ + 1250);
  StepFrameMovieFade();
  EXPECT_EQ(Current().fadeLevel, 255 - 63);
  // Without a duration the fade's end is set at once; a negative one ends
  // at its first step.
  StartFrameMovieFade(1, 0, 0x0000FF);
  EXPECT_EQ(Current().fadeLevel, 255);
  EXPECT_EQ(StepFrameMovieFade(), 0);
  StartFrameMovieFade(0, -5, 0x0000FF);
  EXPECT_EQ(StepFrameMovieFade(), 0);
  EXPECT_EQ(Current().fadeLevel, 0);
}

TEST_F(FrameMovies, DamagedMoviesShowTheFramesReadWholeAndNoMore) {
  // Frame 3 claims more bytes than the entry holds; the second movie's
  // buffer holds two frames; the third claims a buffer of 4 GiB.
  std::vector<uint8_t> longFrame = WriteFrameMovie(Movie(6));
  const size_t third = 16 + 3 * (4 + Frame(kW, kH, 0).size());
  longFrame[third + 3] = 0x7F;
  FrameMovieSource shortBuffer = Movie(6);
  shortBuffer.bufferSize = int64_t(2 * (4 + shortBuffer.frames[0].size()));
  FrameMovieSource hugeBuffer = Movie(3);
  hugeBuffer.bufferSize = 0xFFFFFFFF;
  Open({longFrame, WriteFrameMovie(shortBuffer), WriteFrameMovie(hugeBuffer)});
  struct Case {
    int entry;
    int lastWhole;
  };
  for (const Case& c : {Case{0, 2}, Case{1, 1}, Case{2, 2}}) {
    SCOPED_TRACE(c.entry);
    ASSERT_EQ(OpenFrameMovie(1, c.entry), 1);
    const int index = g_frameMovie.count - 1;
    SeekFrameMovie(index, 50);
    EXPECT_EQ(ShownNow(), FrameColour(c.lastWhole));
    EXPECT_LE(g_frameMovie.movies[index].readPos, g_frameMovie.movies[index].framesSize);
  }
  EXPECT_TRUE(HeadlessBoxes().empty());
}

TEST_F(FrameMovies, SeekingPastTheEndShowsTheLastFrameAndUnknownMoviesAreIgnored) {
  Open({WriteFrameMovie(Movie(10))});
  ASSERT_EQ(OpenFrameMovie(1, 0), 1);
  SeekFrameMovie(0, 4);
  EXPECT_EQ(ShownNow(), FrameColour(4));
  SeekFrameMovie(0, 1000);
  EXPECT_EQ(ShownNow(), FrameColour(9));
  SeekFrameMovie(0, -3);
  EXPECT_EQ(ShownNow(), FrameColour(0));
  PlayFrameMovie(1, 3);
  SeekFrameMovie(-1, 2);
  EXPECT_FALSE(FrameMoviePlaying());
  EXPECT_EQ(g_frameMovie.current, 0);
  g_frameMovie.current = 7;  // names no movie: the tick does nothing
  TickAt(5000);
  FreeFrameMovies();
  g_frameMovie.current = 0;
  TickAt(6000);
  EXPECT_EQ(g_frameMovie.count, 0);
}

TEST_F(FrameMovies, WhileTheLayerIsOffOverlayClearAndFadeDoNothing) {
  WriteMainPack({WriteFrameMovie(Movie(2))});
  ASSERT_EQ(OpenFrameMovie(1, 0), 1);
  std::vector<uint8_t> overlay = Frame(4, 4, kRed);
  DrawFrameMovieOverlay(overlay.data(), overlay.size(), 0, 0);
  ClearFrameMovieOverlay(0, 0, kW, kH);
  StartFrameMovieFade(1, 100, kRed);
  EXPECT_EQ(StepFrameMovieFade(), 0);
  EXPECT_EQ(g_frameMovie.movies[0].fadeLevel, 0);
  EXPECT_EQ(g_frameMovie.overlay, nullptr);
}

TEST_F(FrameMovies, AScreenSizeOrColourModeChangeEndsTheLayerFirst) {
  for (int change = 0; change < 2; change++) {
    SCOPED_TRACE(change);
    BeginFrameMovieLayer();
    ASSERT_EQ(g_screen.displayBuffer, g_screen.backBuffer);
    if (change == 0)
      ASSERT_EQ(SetScreenSize(kW / 2, kH / 2), 1);
    else
      ASSERT_EQ(SetColorMode(0), 1);
    EXPECT_FALSE(FrameMovieLayerOn());
    EXPECT_NE(g_screen.displayBuffer, g_screen.backBuffer);
    ASSERT_EQ(SetColorMode(1), 1);
  }
}

TEST_F(FrameMovies, UnpackedPicturesAreTopDownOfTheKindTheirTagNames) {
  const std::vector<uint32_t> marked = MarkedPixels(3, 2);
  std::vector<uint8_t> indices = {1, 1, 1, 2, 3, 3}, alpha = {9, 9, 9, 8, 8, 8}, bgr, bgra;
  for (uint32_t p : marked) {
    bgr.insert(bgr.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
    bgra.insert(bgra.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), 77});
  }
  std::vector<uint8_t> rgb(256 * 3, 0);
  rgb[1 * 3] = 255;      // index 1 red
  rgb[2 * 3 + 1] = 255;  // index 2 green
  rgb[3 * 3 + 2] = 255;  // index 3 blue
  struct Case {
    PackedKind kind;
    const uint8_t* pixels;
    const uint8_t* alpha;
    int32_t type;
    uint8_t alphaAt0;
  };
  const Case cases[] = {{PackedKind::CB, indices.data(), nullptr, Indexed8, 0},
                        {PackedKind::CF, bgr.data(), nullptr, Bgr24, 0},
                        {PackedKind::CT, bgr.data(), alpha.data(), Bgra32, 9},
                        {PackedKind::CC, indices.data(), alpha.data(), Bgra32, 9},
                        {PackedKind::CX, bgra.data(), nullptr, Bgra32, 77}};
  for (const Case& c : cases) {
    SCOPED_TRACE(PackedKindTag(c.kind));
    std::vector<uint8_t> entry =
        ShowPictureEntry(c.kind, 0, 0, 3, 2, c.pixels, c.alpha, rgb.data());
    Surface* s = UnpackPicture(entry.data(), entry.size());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, c.type);
    // Red along the top row, green at the start of the bottom one.
    BlitSource src = SurfaceSource(s);
    const uint8_t* top = s->type == Indexed8 ? src.palette + s->pixels[0] * 4 : s->pixels;
    const uint8_t* bottom =
        s->type == Indexed8 ? src.palette + s->pixels[3] * 4 : s->pixels + 3 * s->type;
    EXPECT_EQ(top[2], 255);
    EXPECT_EQ(bottom[1], 255);
    if (c.type == Bgra32) {
      EXPECT_EQ(s->pixels[3], c.alphaAt0);
    }
    EXPECT_EQ(g_picture.picturePixels, nullptr) << "the current picture is gone";
    FreeSurface(s);
  }
  const uint8_t junk[20] = {'Z', 'Z'};
  EXPECT_EQ(UnpackPicture(junk, sizeof junk), nullptr);
  ASSERT_FALSE(HeadlessBoxes().empty());
  EXPECT_EQ(HeadlessBoxes().back().caption, "Vantor");
  EXPECT_EQ(HeadlessBoxes().back().text, "Graphics Unpacking Error");
}

}  // namespace
