// The frame-movie, layer, text-canvas and keyframe-track opcodes (226-289),
// assembled by vasm and run in-process on a small screen with a scenario
// pack of pictures and a main pack of a movie; the end-deferred-refresh
// opcode's track start and the paint message in layer mode.
#include <cstdio>
#include <functional>

#include "core/game.h"
#include "engine/input.h"
#include "engine/mainloop.h"
#include "engine/window.h"
#include "screen/frame_movie.h"
#include "screen/layers.h"
#include "screen/screen.h"
#include "screen/text_canvas.h"
#include "screen/text_window.h"
#include "script/services.h"
#include "script/system_words.h"
#include "tests/script/fixture.h"
#include "tests/support/packed_entries.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/tempdir.h"
#include "tools/framemoviewriter.h"
#include "tools/packwriter.h"

namespace {

// A small screen: the window, the screen, the full-screen movie frames and the bottom-up overlay
// row arithmetic in the cases all use these sizes.
const int kW = 64, kH = 48;

// Scenario entries: 4 a 6 x 4 picture (library side), 5 an 8-bit mask.
// Main pack: 0 a movie of three frames, 1 a 4 x 2 overlay picture.
std::vector<uint8_t> SolidShow(PackedKind kind, int w, int h, std::vector<uint8_t> pixel) {
  // Repeats the one pixel's bytes w * h times, so the pixel's length sets the bytes per pixel:
  // three for the grey CF frames and four for the 4 x 2 CX overlay, 32 bytes in all.
  std::vector<uint8_t> px;
  for (int i = 0; i < w * h; i++) px.insert(px.end(), pixel.begin(), pixel.end());
  return ShowPictureEntry(kind, 0, 0, w, h, px.data());
}

// SetUp builds the window, the screen and both packs once per test, and RunLines runs script text
// against them.
class LayerOps : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    ASSERT_TRUE(g_platform->createWindow("layers", kW, kH));
    ASSERT_EQ(InitScreenWithSize(kW, kH), 1);
    g_vars.localVars[kWordGraphicEffects] = kGraphicEffectsFull;
    // Colour entry 3 has bytes 1, 2, 3, which the cases read back as 0x030201 on the screen; the
    // paint test changes it to 9, 9, 9 to see whether the screen is composed again.
    g_screen.colorTable[3] = ColorEntry{1, 2, 3, 0};
    ScenarioPackWriter scn;
    // Four filler entries, so the picture lands at index 4 and the mask at 5, the 0:4 and 0:5 the
    // scripts name.
    for (int i = 0; i < 4; i++) scn.Add(std::string("x"));
    Surface* picture = CreateSurface(Bgr24, 6, 4);
    // Every picture byte is 0x40, the value the drawing cases look for.
    memset(picture->pixels, 0x40, 6 * 4 * 3);
    scn.Add(EncodeSurfacePacked(picture, PackedKind::CF, PackedSide::Library, 0, 0, false));
    FreeSurface(picture);
    Surface* mask = CreateSurface(Indexed8, 6, 4);
    memset(mask->block, 255, 1024);
    // Mask bytes of 200: load_layer_mask is expected to copy this value into the layer's mask.
    memset(mask->pixels, 200, 6 * 4);
    scn.Add(EncodeSurfacePacked(mask, PackedKind::CB, PackedSide::Library, 0, 0, false));
    FreeSurface(mask);
    ASSERT_TRUE(scn.Write(dir_.file("ScnPac.Dat")));
    FrameMovieSource movie;
    // Greys 10, 20 and 30 are 0x0A, 0x14 and 0x1E, so a pixel on the display shows which frame is
    // up: 0x0A0A0A after playing from frame 0, 0x1E1E1E after seeking to frame 2.
    for (uint8_t k : {10, 20, 30})
      movie.frames.push_back(SolidShow(PackedKind::CF, kW, kH, {k, k, k}));
    ArchivePackWriter arch;
    // One group holds the movie at entry 0 and the overlay at entry 1, which the scripts address
    // as 1:0 and 1:1; 1:1 is also the entry that is no movie.
    int g = arch.AddGroup();
    arch.Add(g, WriteFrameMovie(movie));
    arch.Add(g, SolidShow(PackedKind::CX, 4, 2, {0, 0, 255, 255}));
    ArchivePackImage image;
    // Writing the pack yields the index offset, which LoadArchiveIndex needs; the base path ends
    // with a slash so the pack name can be appended to it.
    ASSERT_TRUE(arch.Write(dir_.file("ArchPac.Dat"), &image));
    SetBasePath((dir_.path() + "/").c_str());
    ASSERT_EQ(LoadArchiveIndex(int32_t(image.indexOffset)), 1);
  }
  // Appends end to the lines, and clears the mode stack between Load and Run so that modes left by
  // an earlier run, such as a wait, are not on it.
  void RunLines(const std::string& lines) {
    Load(lines + "\nend");
    ResetModeStack();
    Run();
  }
  // Keeps the two pack files on disk for the life of the fixture.
  TempDir dir_;
};

// Each case runs its lines alone and then checks the state that its opcodes should have left
// behind.
TEST_F(LayerOps, EachOpcodeReadsItsOperandsAndCallsItsOperation) {
  struct Case {
    const char* lines;
    std::function<void()> check;
  };
  // Window record 1 for the layer_text_rect cases, which expect X 13 = 10 + 3, Y 24 = 20 + 4,
  // width 5 * 16 + 16 = 96 and height 2 * 20 + 1 = 41.
  g_textWindows.windows[1] = TextWindow{10, 20, 5, 2, 16, 20, 0, 0, 3, 4};
  const Case cases[] = {
      // Frame movies.
      {"movie_layer_switch 1", [] { EXPECT_TRUE(FrameMovieLayerOn()); }},
      {"movie_layer_switch 1\nmovie_layer_switch 2", [] { EXPECT_FALSE(FrameMovieLayerOn()); }},
      {"open_frame_movie 1:0\nopen_frame_movie 1:0", [] { EXPECT_EQ(g_frameMovie.count, 2); }},
      // An entry that is no movie opens nothing and says so.
      {"open_frame_movie 1:1",
       [] {
         // A failed open leaves no movie and shows a headless box with the pack name and the
         // entry; the count of boxes at the end of the test counts this box.
         EXPECT_EQ(g_frameMovie.count, 0);
         ASSERT_FALSE(HeadlessBoxes().empty());
         EXPECT_EQ(HeadlessBoxes().back().text,
                   "File Damaged. [ArchPac.Dat] entry 1: it is no frame movie");
       }},
      {"movie_layer_switch 1\nmovie_overlay 1:1, 10, 20",
       [] {
         // The overlay is stored bottom-up with four bytes per pixel and alpha at offset 3: screen
         // row 20 is memory row 27 and holds the picture, while row 19 (memory row 28) lies above
         // it and stays clear.
         const Surface* o = g_frameMovie.overlay;
         // Top-left at (10, 20): memory row kH - 1 - 20 from the bottom.
         EXPECT_EQ(o->pixels[(size_t(kH - 1 - 20) * o->width + 10) * 4 + 3], 255);
         EXPECT_EQ(o->pixels[(size_t(kH - 1 - 19) * o->width + 10) * 4 + 3], 0);
       }},
      {"movie_layer_switch 1\nopen_frame_movie 1:0\nplay_frame_movie 0, 1",
       [] {
         EXPECT_TRUE(FrameMoviePlaying());
         EXPECT_EQ(GetPixel(g_screen.displayBuffer, 3, 3), 0x0A0A0Au);
       }},
      {"movie_layer_switch 1\nopen_frame_movie 1:0\nseek_frame_movie 2, 0",
       [] { EXPECT_EQ(GetPixel(g_screen.displayBuffer, 3, 3), 0x1E1E1Eu); }},
      {"movie_compose_switch 0", [] { EXPECT_EQ(g_frameMovie.useOverlay, 0); }},
      {"movie_layer_switch 1\nopen_frame_movie 1:0\nmovie_fade 1, 500, 0xFF",
       [this] {
         // With a 500 ms duration the fade pushes its mode and keeps the colour; with duration 0
         // it pushes no mode and the level is at 255 at once.
         EXPECT_EQ(TopModeNumber(), kModeMovieFade);
         EXPECT_EQ(g_frameMovie.movies[0].fadeColour, 0xFFu);
       }},
      {"movie_layer_switch 1\nopen_frame_movie 1:0\nmovie_fade 1, 0, 0xFF",
       [this] {
         EXPECT_NE(TopModeNumber(), kModeMovieFade);
         EXPECT_EQ(g_frameMovie.movies[0].fadeLevel, 255);
       }},
      {"movie_loop_switch 0", [] { EXPECT_EQ(g_frameMovie.loop, 0); }},
      {"wait_frame_movie", [this] { EXPECT_EQ(TopModeNumber(), kModeWaitMovie); }},
      {"open_frame_movie 1:0\nfree_frame_movies", [] { EXPECT_EQ(g_frameMovie.count, 0); }},
      {"movie_layer_switch 1\nmovie_overlay 1:1, 0, 0\nclear_movie_overlay 1, 0, 0, 2, 1",
       [] {
         // The 4 x 2 overlay at (0, 0) fills the top memory row. After the clear, column 1 has
         // alpha 0 while column 2 still has 255.
         const Surface* o = g_frameMovie.overlay;
         EXPECT_EQ(o->pixels[(size_t(kH - 1) * o->width + 1) * 4 + 3], 0);
         EXPECT_EQ(o->pixels[(size_t(kH - 1) * o->width + 2) * 4 + 3], 255);
       }},
      {"movie_layer_switch 1\nmovie_overlay 1:1, 0, 0\nclear_movie_overlay 255",
       [] { EXPECT_EQ(g_frameMovie.overlay->pixels[(size_t(kH - 1) * kW + 2) * 4 + 3], 0); }},
      // Layer mode, display and the clip rectangle.
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nlayer_mode 1",
       [] {
         // Starting layer mode a second time leaves an empty list, so the layer created between
         // the two starts is gone; the clip rectangle again spans the full width.
         EXPECT_TRUE(LayerModeOn());
         EXPECT_EQ(g_layers.count, 0) << "started twice: an empty list both times";
         EXPECT_EQ(g_layers.clip.right, kW);
       }},
      {"layer_mode 1\nlayer_mode 2", [] { EXPECT_EQ(g_layers.updatesPaused, 1); }},
      {"layer_mode 1\nlayer_mode 2\nlayer_mode 3", [] { EXPECT_EQ(g_layers.updatesPaused, 0); }},
      {"layer_mode 1\nlayer_mode 0", [] { EXPECT_FALSE(LayerModeOn()); }},
      {"layer_mode 1\nlayer_display 1", [] { EXPECT_TRUE(LayerDisplayOn()); }},
      {"set_clip_rect 1, 2, 3, 4",
       [] {
         // The operands give left 1 and bottom 6, that is 2 + 4.
         EXPECT_EQ(g_layers.clip.left, 1);
         EXPECT_EQ(g_layers.clip.bottom, 6);
       }},
      // Creators.
      {"layer_mode 1\ncreate_blank_layer 1, 1, 8, 6",
       [] { EXPECT_EQ(FindLayer(1)->surface->type, Bgra32); }},
      {"layer_mode 1\ncreate_image_layer 2, 0:4, 255",
       [] {
         // With byte 255 the optional operands take their defaults: hidden, centred at x = kW / 2
         // = 32, scale 100.
         const Layer* l = FindLayer(2);
         EXPECT_EQ(l->visible, 0);
         EXPECT_EQ(l->x, kW / 2);
         EXPECT_EQ(l->scale, 100.0f);
       }},
      {"layer_mode 1\ncreate_image_layer 3, 0:4, 0, 10, 20, 5, 128, 1",
       [] {
         const Layer* l = FindLayer(3);
         EXPECT_EQ(l->x, 10);
         EXPECT_EQ(l->y, 20);
         EXPECT_EQ(l->priority, 5);
         EXPECT_EQ(l->surface->opacity, 128);
         EXPECT_EQ(l->blendMode, 1);
       }},
      {"layer_mode 1\ncreate_image_layer 2, 0:4, 255\ncopy_layer 4, 2",
       [] { EXPECT_EQ(FindLayer(4)->surface->width, 6); }},
      {"layer_mode 1\ncreate_image_layer 2, 0:4, 255\nresize_layer 2, 12, 0, 8",
       [] { EXPECT_EQ(FindLayer(2)->surface->height, 8); }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 8, 6\ncreate_image_layer 2, 0:4, 255\n"
       "resize_layer 2, 1, 255",
       [] { EXPECT_EQ(FindLayer(2)->surface->width, 8); }},
      {"layer_mode 1\ncapture_screen_layer 5", [] { EXPECT_EQ(FindLayer(5)->surface->width, kW); }},
      // Drawing into layers.
      {"layer_mode 1\ncreate_blank_layer 1, 0, 8, 6\ndraw_image_on_layer 1, 0:4, 255",
       [] {
         // Centred on (0, 0), the 6 x 4 picture covers x -3..2 and y -2..1, so the 8 x 6 layer
         // gets only its top-left quarter: byte 0 is drawn, and pixel 3 (byte 9) is not.
         const Surface* s = FindLayer(1)->surface;
         EXPECT_EQ(s->pixels[0], 0x40) << "centred at (0, 0)";
         EXPECT_EQ(s->pixels[3 * 3], 0) << "only a quarter drawn";
       }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 8, 6\ndraw_image_on_layer 1, 0:4, 0, 0, 0, 2, 1",
       [] {
         // Rows are 8 pixels of 3 bytes here: pixel (2, 1) is drawn and (1, 1) is not, so the
         // picture's corner lands at (2, 1).
         const Surface* s = FindLayer(1)->surface;
         EXPECT_EQ(s->pixels[(8 + 2) * 3], 0x40);
         EXPECT_EQ(s->pixels[(8 + 1) * 3], 0);
       }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 8, 6\ncreate_image_layer 2, 0:4, 255\n"
       "draw_layer_on_layer 1, 2, 0, 0, 255",
       [] { EXPECT_EQ(FindLayer(1)->surface->pixels[5 * 3], 0x40); }},
      {"layer_mode 1\ncreate_blank_layer 1, 1, 2, 2\nfill_layer 1, 0x80, 259",
       [] {
         // On the four-byte layer the colour bytes 1 and 3 of entry 3 show up at offsets 0 and 2,
         // and 0x80 at offset 3.
         const uint8_t* p = FindLayer(1)->surface->pixels;
         EXPECT_EQ(p[0], 1);
         EXPECT_EQ(p[2], 3);
         EXPECT_EQ(p[3], 0x80);
       }},
      {"layer_mode 1\ncreate_image_layer 2, 0:4, 255\nload_layer_mask 2, 0:5",
       [] { EXPECT_EQ(FindLayer(2)->mask[0], 200); }},
      {"layer_mode 1\ncreate_image_layer 2, 0:4, 255\npattern_layer_mask 2, 23",
       [] { EXPECT_EQ(FindLayer(2)->mask[0], 32); }},
      {"layer_mode 1\ncreate_image_layer 2, 0:4, 255\npattern_layer_mask 2, 23\n"
       "clear_layer_mask 2",
       [] { EXPECT_EQ(FindLayer(2)->masked, 0); }},
      // Setters and the view.
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nlayer_follows_view 1, 1",
       [] { EXPECT_EQ(FindLayer(1)->followView, 1); }},
      {"layer_mode 1\nset_view_offset 3, 4", [] { EXPECT_EQ(g_layerMode.viewY, 4); }},
      {"layer_mode 1\nmove_view_offset 10, 20, 100, 255",
       [] {
         // Curve byte 255 selects the linear curve; the explicit 2 in the next case selects
         // kCurveAccelerate.
         EXPECT_EQ(g_layers.viewMove.curve, kCurveLinear);
         EXPECT_EQ(g_layers.viewMove.targetY, 20);
       }},
      {"layer_mode 1\nmove_view_offset 10, 20, 100, 0, 2",
       [] { EXPECT_EQ(g_layers.viewMove.curve, kCurveAccelerate); }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nset_layer_parent 1, 99",
       [] { EXPECT_EQ(FindLayer(1)->parentId, kNoParent); }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nset_layer_visible 1, 1",
       [] { EXPECT_EQ(FindLayer(1)->visible, 1); }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nshow_layer 1",
       [] {
         // Unlike set_layer_visible, show_layer also leaves a non-empty dirty rectangle.
         EXPECT_EQ(FindLayer(1)->visible, 1);
         EXPECT_FALSE(ScreenRectEmpty(g_layers.dirty));
       }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nset_layer_properties 1, 5, 6, 7, 8, 150",
       [] {
         const Layer* l = FindLayer(1);
         EXPECT_EQ(l->y, 6);
         EXPECT_EQ(l->priority, 7);
         EXPECT_EQ(l->surface->opacity, 8);
         EXPECT_EQ(l->scale, 150.0f);
       }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 4, 2\nset_layer_position 1, 5, 6, 255",
       [] { EXPECT_EQ(FindLayer(1)->x, 5); }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 4, 2\nset_layer_position 1, 5, 6, 0, 1",
       [] { EXPECT_EQ(FindLayer(1)->x, 3); }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nset_layer_priority 1, -1\n"
       "set_layer_opacity 1, 9\nset_layer_scale 1, 50\nset_layer_mask_level 1, 300\n"
       "set_layer_blend 1, 4",
       [] {
         // Mask level 300 is stored as 255.
         const Layer* l = FindLayer(1);
         EXPECT_EQ(l->priority, -1);
         EXPECT_EQ(l->surface->opacity, 9);
         EXPECT_EQ(l->scale, 50.0f);
         EXPECT_EQ(l->maskLevel, 255);
         EXPECT_EQ(l->blendMode, 4);
       }},
      {"layer_backdrop 1", [] { EXPECT_EQ(g_layers.backdrop, 1); }},
      {"clear_presented", [] { EXPECT_EQ(GetPixel(g_screen.displayBuffer, 5, 5), 0u); }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\ncreate_blank_layer 2, 0, 2, 2\n"
       "destroy_layer 2",
       [] { EXPECT_EQ(g_layers.count, 1); }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\ncreate_blank_layer 2, 0, 2, 2\n"
       "destroy_layer -1",
       [] { EXPECT_EQ(g_layers.count, 0); }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 64, 48\nfill_layer 1, 0, 3\n"
       "set_layer_visible 1, 1\npresent_layers",
       [] {
         // Presenting composes the full-screen layer of entry 3 into the display buffer and leaves
         // runAgain at 0.
         EXPECT_EQ(GetPixel(g_screen.displayBuffer, 5, 5), 0x030201u);
         EXPECT_EQ(g_modes.runAgain, 0);
       }},
      // The text canvas.
      {"text_canvas_switch 1", [] { EXPECT_TRUE(TextCanvasExists()); }},
      {"text_canvas_switch 1\ntext_canvas_switch 0", [] { EXPECT_FALSE(TextCanvasExists()); }},
      {"text_canvas_switch 1\ntext_canvas_in_use 0",
       [] {
         // Switching the canvas out of use keeps it in existence and only clears its on flag.
         EXPECT_TRUE(TextCanvasExists());
         EXPECT_EQ(g_textCanvas.on, 0);
       }},
      {"text_canvas_switch 1\ncompose_text_canvas", [] { EXPECT_TRUE(TextCanvasExists()); }},
      {"layer_mode 1\nlayer_text_rect 1",
       [] {
         EXPECT_EQ(g_layerMode.textRectX, 13);
         EXPECT_EQ(g_layerMode.textRectY, 24);
         EXPECT_EQ(g_layerMode.textRectWidth, 5 * 16 + 16);
         EXPECT_EQ(g_layerMode.textRectHeight, 2 * 20 + 1);
       }},
      {"layer_mode 1\nlayer_text_rect 1\nlayer_text_rect 128\nlayer_text_rect -1",
       [] { EXPECT_EQ(g_layerMode.textRectX, 13) << "no such window record"; }},
      // Keyframe tracks.
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nset_layer_key 1, 1, 2, 3, 4, 5, 6, 7, 8\n"
       "next_layer_key 1, 0",
       [] {
         // The operands after the layer id are the channel targets, then duration 7 and curve 8;
         // the mask level target reads back as 6. With next_layer_key's 0 the key carries
         // kKeyDropAfterPlay, whereas the 255 cases below keep only the position mask 3.
         const Layer* l = FindLayer(1);
         EXPECT_EQ(l->keyCount, 1);
         EXPECT_EQ(l->keys[0].mask, kKeyChannelBits | kKeyDropAfterPlay);
         EXPECT_EQ(l->keys[0].target[kChannelMaskLevel], 6.0f);
         EXPECT_EQ(l->keys[0].duration, 7);
         EXPECT_EQ(l->keys[0].curve, 8);
       }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nset_key_position 1, 4, 5, 255\n"
       "next_layer_key 1, 255\nclear_layer_keys 1",
       [] { EXPECT_EQ(FindLayer(1)->keyCount, 0); }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nset_key_position 1, 4, 5, 255\n"
       "next_layer_key 1, 255\nselect_layer_key 1, 0",
       [] {
         // Selecting key 0 makes it current again after next_layer_key moved past it.
         const Layer* l = FindLayer(1);
         EXPECT_EQ(l->currentKey, 0);
         EXPECT_EQ(l->keys[0].mask, 3u);
         EXPECT_EQ(l->keys[0].target[kChannelX], 4.0f) << "byte 255: not offset";
       }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nset_key_position 1, 4, 5, 0",
       [] { EXPECT_EQ(FindLayer(1)->keys[0].target[kChannelX], 4.0f + kW / 2); }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nset_key_priority 1, 2\n"
       "set_key_opacity 1, 3\nset_key_scale 1, 4\nset_key_mask_level 1, 5\n"
       "set_key_scroll 1, 6\nset_key_timing 1, 70, 1",
       [] {
         // Four setters leave four mask bits, 0x3C in all; scroll 6 gives directions -1 and 1, and
         // timing sets a duration of 70.
         const LayerKey& k = FindLayer(1)->keys[0];
         EXPECT_EQ(k.mask, 0x3Cu);
         EXPECT_EQ(k.target[kChannelScale], 4.0f);
         EXPECT_EQ(k.scrollDirX, -1);
         EXPECT_EQ(k.scrollDirY, 1);
         EXPECT_EQ(k.duration, 70);
       }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nlayer_auto_destroy 1\n"
       "layer_track_loop 1, 1",
       [] {
         EXPECT_EQ(FindLayer(1)->autoDestroy, 1);
         EXPECT_EQ(FindLayer(1)->loop, 1);
       }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nset_key_opacity 1, 3\nset_key_timing 1, 70, "
       "1\n"
       "next_layer_key 1, 255\nplay_layer_track 255",
       [] { EXPECT_TRUE(IsLayerTrackPlaying(1)); }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nset_key_opacity 1, 3\nset_key_timing 1, 70, "
       "1\n"
       "next_layer_key 1, 255\nplay_layer_track 0, 2, 255",
       [] { EXPECT_FALSE(IsLayerTrackPlaying(1)) << "id 2 has no track"; }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nset_key_opacity 1, 3\nset_key_timing 1, 70, "
       "1\n"
       "next_layer_key 1, 255\nplay_layer_track 0, 1, 0, 0\nwait_layer_track 1",
       [this] {
         // The wait pushes its mode with the layer id as the parameter.
         EXPECT_EQ(TopModeNumber(), kModeWaitLayerTrack);
         EXPECT_EQ(TopMode()->param, 1);
       }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nset_key_opacity 1, 3\nset_key_timing 1, 70, "
       "1\n"
       "next_layer_key 1, 255\nplay_layer_track 255\nfinish_layer_track 255",
       [] {
         // Finishing stops the track and jumps to the key's target, opacity 3.
         EXPECT_FALSE(IsLayerTrackPlaying(1));
         EXPECT_EQ(FindLayer(1)->surface->opacity, 3);
       }},
      {"layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nset_key_position 1, 9, 8, 255\n"
       "apply_layer_key 1",
       [] {
         // Applying a key moves the layer to the position target and leaves its track playing.
         EXPECT_EQ(FindLayer(1)->x, 9);
         EXPECT_TRUE(IsLayerTrackPlaying(1));
       }},
  };
  // Each check runs before the resets because it reads the state the run left; the resets then
  // clear the movie, the layer mode and the layers, and set presentMode back to 1, so every case
  // starts from the same state.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    RunLines(c.lines);
    c.check();
    ResetFrameMovieState();
    EndLayerMode();
    ResetLayerState();
    g_screen.presentMode = 1;
  }
  // The one box is that of the entry that is no movie.
  EXPECT_EQ(Boxes(), 1u);
}

// The deferred refresh and the track request are set directly on g_services rather than by script.
TEST_F(LayerOps, EndingADeferredRefreshWithByte255StartsTheRequestedTracks) {
  RunLines(
      "layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nset_key_opacity 1, 3\n"
      "set_key_timing 1, 1000, 0\nnext_layer_key 1, 255");
  g_services.deferredRefresh = 1;
  g_services.trackRequest = 1;
  // Ending the refresh with byte 255 while a request is pending starts the key's track, turns the
  // layer display on and clears the request.
  RunLines("end_deferred_refresh 255");
  EXPECT_TRUE(IsLayerTrackPlaying(1));
  EXPECT_TRUE(LayerDisplayOn());
  EXPECT_EQ(g_services.trackRequest, 0);
  // Without the request the frame is flushed and no track starts.
  ClearLayerKeys(1);
  g_services.deferredRefresh = 1;
  RunLines("set_key_opacity 1, 3\nnext_layer_key 1, 255\nend_deferred_refresh 255");
  EXPECT_FALSE(IsLayerTrackPlaying(1));
}

TEST_F(LayerOps, APaintMessageInLayerModeComposesTheWholeScreenAgain) {
  RunLines(
      "layer_mode 1\ncreate_blank_layer 1, 0, 64, 48\nfill_layer 1, 0, 3\n"
      "set_layer_visible 1, 1\nlayer_display 1");
  // Turning the layer display on composes the filled layer into the window.
  ASSERT_EQ(WindowPixel(40, 40), 0x030201u);
  // Entry 3 now gives 9, 9, 9, but filling the layer again marks nothing, so a plain present keeps
  // the old pixel.
  g_screen.colorTable[3] = ColorEntry{9, 9, 9, 0};
  RunLines("fill_layer 1, 0, 3");
  PresentPass();
  EXPECT_EQ(WindowPixel(40, 40), 0x030201u) << "nothing marked, nothing composed";
  EngineEvent paint = {};
  paint.kind = EventKind::Paint;
  // The paint message makes the next present compose the whole screen again, so the new colour
  // shows.
  MainWndProc(paint);
  PresentPass();
  EXPECT_EQ(WindowPixel(40, 40), 0x090909u);
}

TEST_F(LayerOps, TheMovieAndTrackWaitsEndWithTheirConditionsOrAClick) {
  RunLines(
      "layer_mode 1\ncreate_blank_layer 1, 0, 2, 2\nset_key_opacity 1, 3\n"
      "set_key_timing 1, 1000, 0\nnext_layer_key 1, 255\nplay_layer_track 255\n"
      "movie_layer_switch 1\nopen_frame_movie 1:0\nplay_frame_movie 0, 1\n"
      "movie_fade 1, 100, 0");
  ASSERT_EQ(TopModeNumber(), kModeMovieFade);
  // The 100 ms fade stays on the mode stack until the headless clock has moved on by its duration.
  RunModeHandler();
  EXPECT_EQ(TopModeNumber(), kModeMovieFade);
  HeadlessSetClock(PlatformMilliseconds() + 100);
  RunModeHandler();
  EXPECT_NE(TopModeNumber(), kModeMovieFade);
  // Mode 22 waits while the movie plays.
  PushMode(kModeWaitMovie, 0);
  RunModeHandler();
  EXPECT_EQ(TopModeNumber(), kModeWaitMovie);
  // Clearing the playing flag is all it takes to end the movie wait.
  g_frameMovie.playing = 0;
  RunModeHandler();
  EXPECT_NE(TopModeNumber(), kModeWaitMovie);
  // Mode 23 waits for the track; a click ends it and is the result word.
  HeadlessSetPointer(5, 5);
  SetActiveState(1);
  SetInputEnabled(1);
  PushMode(kModeWaitLayerTrack, 1);
  RunModeHandler();
  EXPECT_EQ(TopModeNumber(), kModeWaitLayerTrack);
  // While the track plays and no button is down, the wait stays and the result word is 0.
  EXPECT_EQ(g_vars.localVars[kWordResult], 0);
  HeadlessSetButtons(ButtonLeft);
  RunModeHandler();
  EXPECT_NE(TopModeNumber(), kModeWaitLayerTrack);
  EXPECT_EQ(g_vars.localVars[kWordResult], 1);
  // After the button is released, finishing the track ends a fresh wait on its own, with result 0.
  HeadlessSetButtons(0);
  PushMode(kModeWaitLayerTrack, 1);
  FinishLayerTrack(1);
  RunModeHandler();
  EXPECT_NE(TopModeNumber(), kModeWaitLayerTrack);
  EXPECT_EQ(g_vars.localVars[kWordResult], 0);
}

}  // namespace
