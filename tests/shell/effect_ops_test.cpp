// The tint, palette-animation, cel-animation, particle, digit, buffer and
// tone opcodes, assembled by vasm and run in-process on a small screen with
// a scenario pack of their entries.
#include <cstdio>
#include <cstring>

#include "core/game.h"
#include "engine/mainloop.h"
#include "screen/anim.h"
#include "screen/digits.h"
#include "screen/draw.h"
#include "screen/palette.h"
#include "screen/particles.h"
#include "screen/screen.h"
#include "screen/tone.h"
#include "screen/transition.h"
#include "tests/script/fixture.h"
#include "tests/support/packed_entries.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/tempdir.h"
#include "tools/effectwriters.h"
#include "tools/packwriter.h"

namespace {

// Scenario entries of the effects.
enum : int {
  // Entries 0 to 3 are one-character placeholders written first by WritePack, so these numbers
  // follow the order of its Add calls from 4 on.
  kEntryPicture = 4,  // CF 2 x 2 of (5, 6, 7) at (0, 0)
  kEntryAnim,         // draw frame 0 at (1, 1), end
  kEntrySprites,      // one 2 x 2 frame of index 9
  kEntryDigits,       // plain sheet, 1 x 1 cells of index 40 + d
  kEntryToneTable,    // (c + m) & 255
  kEntryShortTable,   // a byte short
  kEntryToneMap,      // 8-bit, frame-sized, m = 3
};

// Each test builds a screen and a scenario pack in its own temporary folder, then assembles script
// lines and runs them against the global screen, palette, animation, particle, digit and tone
// state.
class EffectOps : public ScriptTest {
 protected:
  // Opens a window, sizes the screen and sets its colour mode before writing the pack. The base
  // path ends in a slash so that file names such as ScnPac.Dat are looked up inside the temporary
  // folder.
  void Screen(int w, int h, bool trueColor) {
    ASSERT_TRUE(g_platform->createWindow("effects", w, h));
    ASSERT_EQ(InitScreenWithSize(w, h), 1);
    ASSERT_EQ(SetColorMode(trueColor ? 1 : 0), 1);
    WritePack(w, h);
    SetBasePath((dir_.path() + "/").c_str());
  }
  void WritePack(int w, int h) {
    ScenarioPackWriter scn;
    // These placeholders push the real entries to the numbers in the enum above.
    for (int i = 0; i < kEntryPicture; i++) scn.Add(std::string("x"));
    const uint8_t px[12] = {5, 6, 7, 5, 6, 7, 5, 6, 7, 5, 6, 7};
    scn.Add(ShowPictureEntry(PackedKind::CF, 0, 0, 2, 2, px));
    std::vector<uint8_t> program;
    AnimDrawFrame(&program, 0, 0, 0);
    AnimEndByte(&program);
    // The animation block names kEntryPicture as its picture, so the anim entry depends on entry 4
    // being the 2 x 2 picture.
    scn.Add(WriteAnimBlock({{0, 0, kEntryPicture, 1, 1}}, program));
    scn.Add(WriteSpriteSheet(2, 2, {std::vector<uint8_t>(4, 9)}));
    uint8_t cells[10];
    for (int d = 0; d < 10; d++) cells[d] = uint8_t(40 + d);
    scn.Add(WriteDigitSheet(DigitSheetLayout::Plain, 1, 1, cells, nullptr));
    std::vector<uint8_t> table(kToneTableSize);
    // The value at index i is its low byte plus its high byte. This lets a tone map value m shift
    // a colour byte c by m: with m = 3, c = 254 gives (254 + 3) & 255 = 1.
    for (size_t i = 0; i < table.size(); i++) table[i] = uint8_t((i & 0xFF) + (i >> 8));
    scn.Add(table);
    // Dropping the last byte makes the next entry one byte shorter than kToneTableSize.
    // ToneOpcodes relies on this entry being refused.
    table.pop_back();
    scn.Add(table);
    // A map the size of the frame, with every byte set to 3, written as an 8-bit picture entry.
    std::vector<uint8_t> map(size_t(w) * h, 3);
    scn.Add(ShowPictureEntry(PackedKind::CB, 0, 0, w, h, map.data()));
    ASSERT_TRUE(scn.Write(dir_.file("ScnPac.Dat")));
  }
  // Gives each buffer its own pattern: seed 1 for back, 2 for saved and 3 for display. Holds can
  // then tell which buffer a pixel came from.
  void Patterns() {
    FillPattern(g_screen.backBuffer, 1);
    FillPattern(g_screen.savedBuffer, 2);
    FillPattern(g_screen.displayBuffer, 3);
  }
  // Run a script of the given lines to its end.
  void RunLines(const std::string& lines) {
    // An end is appended so each script stops on its own. The mode stack is reset before running,
    // so modes pushed by earlier lines of the test don't stay under the new ones.
    Load(lines + "\nend");
    ResetModeStack();
    Run();
  }
  // Checks every pixel of the frame against the seed's pattern and stops at the first mismatch.
  bool Holds(const uint8_t* buffer, int seed) {
    for (int y = 0; y < g_screen.frameHeight; y++)
      for (int x = 0; x < g_screen.frameWidth; x++)
        if (GetPixel(buffer, x, y) != PatternValue(x, y, seed)) return false;
    return true;
  }
  // Lists the mode numbers from the bottom of the stack up to and including index top.
  std::vector<int> Modes() {
    std::vector<int> m;
    for (int i = 0; i <= g_modes.top; i++) m.push_back(g_modes.stack[i].mode);
    return m;
  }
  // A new folder for each test, holding the ScnPac.Dat that WritePack writes.
  TempDir dir_;
};

TEST_F(EffectOps, CopyBufferCopiesOneOrThreeBytesPerPixel) {
  for (bool trueColor : {false, true}) {
    SCOPED_TRACE(trueColor ? "24-bit" : "8-bit");
    Screen(5, 3, trueColor);
    // Every buffer is filled for the full three bytes a pixel. In 8-bit mode, the bytes past the
    // first 15 then show whether the copy wrote beyond one byte per pixel.
    const size_t pixels = 15, all = pixels * 3;
    memset(g_screen.backBuffer, 0xAB, all);
    memset(g_screen.savedBuffer, 0x11, all);
    RunLines("copy_buffer 2");
    size_t copied = trueColor ? all : pixels;
    for (size_t i = 0; i < all; i++)
      ASSERT_EQ(g_screen.backBuffer[i], i < copied ? 0x11 : 0xAB) << i;
    memset(g_screen.displayBuffer, 0x22, all);
    // After these kinds the saved buffer ends with display's 0x22 while back still starts with
    // saved's 0x11.
    RunLines("copy_buffer 5\ncopy_buffer 1\ncopy_buffer 3\ncopy_buffer -1");
    EXPECT_EQ(g_screen.savedBuffer[copied - 1], 0x22);
    if (!trueColor) {
      // In 8-bit mode the byte just past the copied span keeps saved's old fill.
      EXPECT_EQ(g_screen.savedBuffer[copied], 0x11);
    }
    EXPECT_EQ(g_screen.backBuffer[0], 0x11);
    RunLines("copy_buffer 4");
    EXPECT_EQ(g_screen.backBuffer[copied - 1], 0x22);
    // Resets the screen so the next colour mode starts from a new screen.
    ResetScreenLayer();
  }
}

TEST_F(EffectOps, CopyWholeBufferKindsOnATinyFrame) {
  struct Case {
    int kind;
    // Every buffer not named by to must still hold its own pattern, which checks that each kind
    // writes only its target. Kinds 0 and 7 leave all three untouched.
    int from, to;  // seeds: 1 back, 2 saved, 3 display; 0 no copy
  } cases[] = {{1, 1, 2}, {2, 2, 1}, {3, 2, 3}, {4, 1, 3},
               {5, 3, 1}, {6, 3, 2}, {0, 0, 0}, {7, 0, 0}};
  for (bool trueColor : {false, true}) {
    Screen(3, 2, trueColor);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.kind);
      Patterns();
      RunLines("copy_whole_buffer 0, " + std::to_string(c.kind));
      // Slot 0 is empty so that buffers can be indexed by the seed numbers 1 to 3.
      uint8_t* buffers[4] = {nullptr, g_screen.backBuffer, g_screen.savedBuffer,
                             g_screen.displayBuffer};
      for (int b = 1; b <= 3; b++) EXPECT_TRUE(Holds(buffers[b], b == c.to ? c.from : b)) << b;
    }
    // The short form shows the whole back buffer.
    Patterns();
    RunLines("copy_whole_buffer 255");
    EXPECT_TRUE(Holds(g_screen.displayBuffer, 1));
    ResetScreenLayer();
  }
}

TEST_F(EffectOps, RectanglesPastTheFrameWriteNothingOutsideIt) {
  // 320 x 240: opcode 123's short form is 640 x 480 whatever the frame.
  Screen(320, 240, true);
  // The bytes after each buffer's last pixel (their slack) stay untouched.
  const size_t end = size_t(320) * 240 * 3;
  // Checks the four bytes after each buffer's last pixel. Any nonzero byte there means a write ran
  // past the frame.
  auto slackClear = [&] {
    for (const uint8_t* b : {g_screen.backBuffer, g_screen.savedBuffer, g_screen.displayBuffer})
      for (size_t i = end; i < end + 4; i++)
        if (b[i]) return false;
    return true;
  };
  Patterns();
  RunLines("crossfade_saved 50, 255");
  EXPECT_TRUE(slackClear());
  // Expected blend per channel: saved + (back - saved) * 50 / 100, with integer division. For back
  // 40 and saved 100 this gives 100 + (-60 * 50 / 100) = 70.
  uint32_t back = PatternValue(319, 239, 1), saved = PatternValue(319, 239, 2), want = 0;
  for (int k = 0; k < 3; k++) {
    int b = (back >> (8 * k)) & 0xFF, s = (saved >> (8 * k)) & 0xFF;
    want |= uint32_t(s + (b - s) * 50 / 100) << (8 * k);
  }
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 319, 239), want);
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 319, 239), want) << "flushed";
  // Copies, moves and presentations reaching past every edge.
  Patterns();
  RunLines("copy_rect 1, 300, 230, 100, 100, 310, 235");
  // Kind 1: the saved buffer's (300, 230) lands at (310, 235) of the back
  // buffer, clipped, and is shown.
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 319, 239), PatternValue(309, 234, 2));
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 319, 239), PatternValue(309, 234, 2));
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 309, 239), PatternValue(309, 239, 1));
  // The operands reach past every edge, up to the largest and smallest 32-bit values. Only the
  // slack and the one moved pixel are checked afterwards.
  RunLines(
      "copy_rect 0, -50, -50, 1000, 1000, 10, 10\n"
      "copy_rect 2, 0x7fffffff, 5, 10, 10, 0, 0\n"
      "copy_rect 3, 0, 0, 2000, 2000, -5, -5\n"
      "copy_rect -2147483648, 0, 0, 1, 1, 0, 0\n"
      "present_stretched 300, 200, 100, 100, -10, -10, 700, 500\n"
      "copy_window_area 300, 220, 100, 100, -20, -20\n"
      "scroll_window -2147483648, 5");
  // The move: the back buffer's top-left corner went to (60, 60).
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 60, 60), PatternValue(0, 0, 1));
  EXPECT_TRUE(slackClear());
}

// Sixteen animations fill the list without any message box. The seventeenth leaves the count at 16
// and raises one error box with this caption and text.
TEST_F(EffectOps, ASeventeenthPaletteAnimationIsRefusedWithItsMessage) {
  Screen(8, 4, false);
  std::string lines;
  for (int i = 0; i < 16; i++)
    lines += "start_palette_anim 2, " + std::to_string(i) + ", 1, 1, 5, rgb(1, 2, 3)\n";
  RunLines(lines);
  EXPECT_EQ(g_palettes.paletteAnimCount, 16);
  EXPECT_EQ(Boxes(), 0u);
  RunLines("start_palette_anim 2, 20, 1, 1, 5, rgb(1, 2, 3)");
  EXPECT_EQ(g_palettes.paletteAnimCount, 16);
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_EQ(HeadlessBoxes()[0].caption, "Error");
  EXPECT_EQ(HeadlessBoxes()[0].text, "パレットアニメ数が最大数を超えました");
  // A stopped record is the one taken next, never a running one.
  RunLines("stop_palette_anim 0, 0, 3\nstart_palette_anim 2, 99, 1, 1, 5, rgb(4, 5, 6)");
  EXPECT_EQ(g_palettes.paletteAnimCount, 16);
  EXPECT_EQ(g_palettes.paletteAnims[3].first, 99);
  EXPECT_EQ(g_palettes.paletteAnims[4].first, 4);
  // The short form with 255 stops every animation, bringing the count to 0.
  RunLines("stop_palette_anim 0, 255");
  EXPECT_EQ(g_palettes.paletteAnimCount, 0);
}

// wait_palette_anim pushes mode 19 above mode 0. The handler must keep that mode while the
// animation runs and pop it once the animation list empties.
TEST_F(EffectOps, WaitForPaletteAnimationHoldsUntilTheListEmpties) {
  Screen(8, 4, false);
  HeadlessSetClock(1000);
  // Mode 4: stop at the end; from 0 by 50 percent a 10 ms interval.
  RunLines("start_palette_anim 4, 0, 4, 1, 50, rgb(200, 0, 0)\nwait_palette_anim");
  EXPECT_EQ(Modes(), (std::vector<int>{0, 19}));
  RunModeHandler();
  EXPECT_EQ(TopModeNumber(), 19);
  // Each pass sleeps 11 ms, just over the 10 ms interval, so every tick advances the animation.
  // The loop is capped at 100 passes so a stuck animation fails the test instead of hanging it.
  for (int i = 0; i < 100 && PaletteAnimationRunning(); i++) {
    PlatformSleep(11);
    FrameTick();
    RunModeHandler();
    if (PaletteAnimationRunning()) {
      EXPECT_EQ(TopModeNumber(), 19);
    }
  }
  EXPECT_FALSE(PaletteAnimationRunning());
  EXPECT_EQ(Modes(), (std::vector<int>{0}));
}

// Each tint opcode pushes mode 3 and fills g_services.tint. An operand of 3 gives an interval of
// 30 here.
TEST_F(EffectOps, TintRampsStartModeThree) {
  Screen(8, 4, true);
  RunLines("tint_to_color 3, 1, 20");
  EXPECT_EQ(Modes(), (std::vector<int>{0, 3}));
  const TintRamp& t = g_services.tint;
  EXPECT_EQ(t.interval, 30u);
  EXPECT_EQ(t.level, 0);
  EXPECT_EQ(t.step, 20);
  EXPECT_EQ(t.endLevel, 100);
  EXPECT_EQ(t.color, 0xFFFFFFu);
  // The from form runs the other way: from 100 down to 0 with a negative step.
  RunLines("tint_from_color 2, 0, 25");
  EXPECT_EQ(t.level, 100);
  EXPECT_EQ(t.step, -25);
  EXPECT_EQ(t.endLevel, 0);
  EXPECT_EQ(t.color, 0u);
  // The palette range is kept to the 256 entries; the step is 5 a time.
  RunLines("tint_palette_ramp 1, 1, -10, 300, 70, rgb(9, 8, 7)");
  EXPECT_EQ(t.first, 0);
  EXPECT_EQ(t.count, 256);
  EXPECT_EQ(t.step, -5);
  EXPECT_EQ(t.level, 70);
  EXPECT_EQ(t.color, 0x090807u);
  // Starting at 250, only 256 - 250 = 6 entries remain, however large the requested count.
  RunLines("tint_palette_ramp 2, 1, 250, 0x7fffffff, 0x7fffffff, rgb(9, 8, 7)");
  EXPECT_EQ(t.first, 250);
  EXPECT_EQ(t.count, 6);
  EXPECT_EQ(t.step, 5);
  // The ramp runs to its end and pops.
  ResetModeStack();
  RunLines("tint_to_color 0, 0, 60");
  // With a step of 60 the ramp needs only two steps to pass 100. The loop runs the handler at most
  // five times, then expects the mode to have popped.
  for (int i = 0; i < 5 && TopModeNumber() == 3; i++) RunModeHandler();
  EXPECT_EQ(TopModeNumber(), 0);
  // Tint of the whole screen: black when the byte is 255.
  Patterns();
  RunLines("tint_palette 300, 255");
  EXPECT_TRUE(Holds(g_screen.backBuffer, 2)) << "100 percent shows the saved screen";
  RunLines("tint_palette 0, 1, rgb(1, 2, 3)");
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 3, 3), 0x010203u);
  Patterns();
  // Only the saved buffer's pixels inside the rectangle take the colour; the one to their right
  // keeps its pattern.
  RunLines("tint_rect 1, 2, 1, 2, 2, 0, rgb(9, 8, 7)");
  EXPECT_EQ(GetPixel(g_screen.savedBuffer, 3, 2), 0x090807u);
  EXPECT_EQ(GetPixel(g_screen.savedBuffer, 4, 2), PatternValue(4, 2, 2));
}

// Slot 40 is out of range and entry 99 doesn't exist. Neither load leaves anything behind, and
// loading into slot 3 twice lists it only once.
TEST_F(EffectOps, CelAnimationOpcodesKeepSlotsInRange) {
  Screen(8, 4, true);
  Patterns();
  HeadlessSetClock(500);
  RunLines(
      "load_cel_anim 0:5, 40\n"  // no such slot: the entry is freed
      "load_cel_anim 0:5, 3\n"
      "load_cel_anim 0:5, 3\n"   // listed once
      "load_cel_anim 0:99, 4\n"  // no such entry
      "set_cel_offset 3, 2, 0\n"
      "set_cel_offset 77, 2, 0\n"
      "start_cel_anim 0, 4\n"  // not listed: nothing
      "start_cel_anim 0, 3");
  ASSERT_EQ(g_anim.activeCount, 1);
  EXPECT_EQ(g_anim.activeList[0], 3);
  EXPECT_EQ(g_anim.slots[3].x, 2);
  EXPECT_EQ(g_anim.slots[4].state, kAnimOff);
  EXPECT_EQ(g_anim.slots[3].state, kAnimRunning);
  // One tick draws frame 0 and then meets the end byte, so the slot turns itself off.
  TickAnimSlots();
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 4, 2), 0x070605u) << "frame 0 at 2 + 1 + 1, 0 + 1 + 1";
  EXPECT_EQ(g_anim.slots[3].state, kAnimOff);
  // Finish, stop request, redraw switch and free.
  RunLines("start_cel_anim 255\nfinish_cel_anim 0, 3");
  EXPECT_EQ(g_anim.slots[3].state, kAnimStopAtEnd);
  RunLines("finish_cel_anim 255");
  EXPECT_EQ(g_anim.slots[3].state, kAnimOff);
  RunLines("cel_redraw_switch 0");
  EXPECT_EQ(g_anim.redrawOn, 0);
  RunLines("cel_redraw_switch 1\nfree_cel_anim 0, 3\nfree_cel_anim 0, -5");
  EXPECT_EQ(g_anim.activeCount, 0);
  EXPECT_EQ(g_anim.slots[3].data, nullptr);
  // The 255 form frees every loaded slot, not just one.
  RunLines("load_cel_anim 0:5, 1\nload_cel_anim 0:5, 2\nfree_cel_anim 255");
  EXPECT_EQ(g_anim.activeCount, 0);
  EXPECT_EQ(g_anim.slots[1].data, nullptr);
}

// Sprite sheets stop at 16 without a message box, unlike palette animations. A negative sprite
// count leaves no sprite array.
TEST_F(EffectOps, ParticleOpcodesBoundTheirValues) {
  Screen(40, 30, false);
  std::string lines;
  for (int i = 0; i < 17; i++) lines += "load_sprite_sheet 0:6\n";
  RunLines(lines + "alloc_sprites -4");
  EXPECT_EQ(g_particles.sheetCount, 16);
  EXPECT_EQ(Boxes(), 0u);
  EXPECT_EQ(g_particles.sprites, nullptr);
  // 65,538 as 16 bits is 2.
  RunLines(
      "alloc_particles 65538\n"
      "set_particle_clip 0, 2, 3, 30, 20\n"
      "set_particle 1, 0, 0, 0, 1, 0\n"
      "set_particle 2, 0, 0, 0, 1, 0\n"  // no such particle
      "set_particle_motion 1, 1, 0, 12, 0, 20, 0, 0, 0\n"
      "set_particle_motion 0, 1, 1, 7, 255\n"  // position kept, motion 0
      "set_particle_motion 1, 9, 0, 1, 255\n"
      "set_particle_motion 1, 1, 5, 1, 255\n"
      "place_sprite 7, 0, 0, 1, 1, 1\n"
      "place_sprite 0, 0, 0, 5, 5, 1\n"
      "remove_sprite -3");
  // Only the valid sprite and particle indices were set: index 7 and particle 2 are outside the
  // allocated counts.
  EXPECT_EQ(g_particles.spriteCount, 2);
  EXPECT_EQ(g_particles.particleCount, 2);
  EXPECT_EQ(g_particles.clipLeft, 2);
  EXPECT_EQ(g_particles.clipBottom, 20);
  const Particle& p = g_particles.particles[1];
  EXPECT_EQ(p.x, 120);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(p.motion[kAxisX].speed, 20);
  EXPECT_EQ(p.motion[kAxisY].start, 7);
  EXPECT_EQ(p.motion[kAxisY].speed, 0);
  EXPECT_EQ(p.motion[kAxisY].period, 360);
  EXPECT_EQ(g_particles.sprites[0].kind, kSpriteInFront);
  EXPECT_EQ(g_particles.particles[0].sheet, -1);
  // Switching on with 3 gives a 30 ms interval. Moving the clock from 2000 to 2030 is exactly one
  // step, so x grows by the speed of 20, from 120 to 140.
  HeadlessSetClock(2000);
  RunLines("particles_switch 1, 3");
  EXPECT_EQ(g_particles.on, 1);
  EXPECT_EQ(g_particles.interval, 30u);
  HeadlessSetClock(2030);
  UpdateParticles();
  EXPECT_EQ(g_particles.particles[1].x, 140);
  RunLines("particles_switch 0, 99\nredraw_sprites\nremove_sprite 0");
  EXPECT_EQ(g_particles.on, 0);
  EXPECT_EQ(g_particles.sprites[0].kind, kSpriteHidden);
  RunLines("set_particle_clip 255");
  EXPECT_EQ(g_particles.clipRight, 40);
  // Freeing the effect drops the sheets and the background but keeps the particles. Only
  // end_particle_effect clears those.
  RunLines("free_particle_effect");
  EXPECT_EQ(g_particles.sheetCount, 0);
  EXPECT_EQ(ParticleBackground(), nullptr);
  EXPECT_EQ(g_particles.particleCount, 2);
  RunLines("alloc_particles 1\nend_particle_effect");
  EXPECT_EQ(g_particles.particleCount, 0);
}

TEST_F(EffectOps, DigitOpcodesDrawNumbersInTheNumberWidth) {
  Screen(8, 2, false);
  Patterns();
  // Cells are one pixel wide and worth 40 + digit, so a drawn digit d shows as the value 40 + d.
  RunLines(
      "load_digit_sheet 0:7\n"
      "set_number_width 4\n"
      "draw_number 42, 0, 0, 1, 0, 0\n"
      "draw_number 42, 0, 1, 0, 0, 1\n"
      "draw_number 42, 0, 1, 0, 1, 1\n"  // the sheet count: nothing
      "draw_number 42, 0, 1, 0, -1, 1");
  EXPECT_EQ(g_digits.digitCount, 4);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 1, 0), PatternValue(1, 0, 1));
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 2, 0), 45u);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 3, 0), 43u);
  // In the second row, 42 drawn in width 4 starts with digit 0's cell (40) and ends with digit 2's
  // cell (42).
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 0, 1), 40u);
  EXPECT_EQ(GetPixel(g_screen.backBuffer, 3, 1), 42u);
  EXPECT_EQ(GetPixel(g_screen.displayBuffer, 3, 1), 42u) << "every cell is refreshed";
  // Two sheets are loaded, and free_digit_sheets with 0 leaves one of them.
  RunLines("load_digit_sheet 0:7\nload_digit_sheet 0:4\nfree_digit_sheets 0");
  EXPECT_EQ(g_digits.sheetCount, 1);
  RunLines("free_digit_sheets 1");
  EXPECT_EQ(g_digits.sheetCount, 0);
}

TEST_F(EffectOps, ToneOpcodes) {
  Screen(6, 4, true);
  Patterns();
  // The short table is refused, so applying tone with 255 leaves the back buffer unchanged.
  RunLines("load_tone_table 0:9\nload_tone_map 0:10\napply_tone_rect 0, 255");
  EXPECT_EQ(g_tone.table, nullptr) << "a short table is refused";
  EXPECT_TRUE(Holds(g_screen.backBuffer, 1));
  RunLines("load_tone_table 0:8\napply_tone_rect 1, 0, 1, 1, 1, 1");
  uint32_t plain = PatternValue(1, 1, 2), want = 0;
  // Each channel gains the map's 3, wrapping within its byte. The pixel to the right is outside
  // the one-pixel rectangle and keeps its pattern.
  for (int k = 0; k < 3; k++) want |= (((plain >> (8 * k)) + 3) & 0xFF) << (8 * k);
  EXPECT_EQ(GetPixel(g_screen.savedBuffer, 1, 1), want);
  EXPECT_EQ(GetPixel(g_screen.savedBuffer, 2, 1), PatternValue(2, 1, 2));
  RunLines("apply_tone_rect 4, 255");
  EXPECT_TRUE(Holds(g_screen.backBuffer, 1));
  // The cel's first pixel starts at 5 and ends at 11, so exactly two of the three apply_tone_cel
  // calls added the map's 3.
  RunLines("load_cel_anim 0:5, 0\napply_tone_cel 0, 0\napply_tone_cel 255\napply_tone_cel 0, 55");
  EXPECT_EQ(g_anim.slots[0].frames[0]->pixels[0], 5 + 3 + 3);
  // Freeing both leaves table and map null, so later tone opcodes have nothing to apply.
  RunLines("free_tone_table\nfree_tone_map");
  EXPECT_EQ(g_tone.table, nullptr);
  EXPECT_EQ(g_tone.map, nullptr);
}

}  // namespace
