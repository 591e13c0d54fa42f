/*
 * Builds the small game the opcode sweep runs in, and runs it. WriteSweepGame writes the main pack
 * and sound file, assembles a first scenario of prelude, the set's script and a closing tail, and
 * packs it with the fixed entries into the scenario pack; PlaySweepGame then plays that folder on
 * the headless platform. StepLandsOnNext skips the packs and runs one instruction on a bare script
 * machine to check where the script position ends up. NoteSweepRun and ClearSweepRun keep the text
 * of the run in progress under a lock. Two statics are shared across calls: the kept index offset
 * in WriteSweepGame and the entries FixedEntries builds once.
 */
#include "tests/sweep/sweep_game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "data/pack.h"
#include "engine/mainloop.h"
#include "engine/state.h"
#include "engine/window.h"
#include "image/bmp.h"
#include "image/surface.h"
#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/run_options.h"
#include "screen/screen.h"
#include "script/machine.h"
#include "script/message.h"
#include "script/services.h"
#include "script/vars.h"
#include "tools/effectwriters.h"
#include "tools/framemoviewriter.h"
#include "tools/game/mkdemo.h"
#include "tools/game/vasm.h"
#include "tools/packwriter.h"
#include "tools/picwriters.h"
#include "tools/soundwriters.h"

namespace {

// The prelude spells this name out in its fill_music_names line rather than using this constant,
// so the two must be changed together.
const char kSoundFile[] = "s.wav";

// What every set finds: pictures shown and kept, a grab slot, a picture set,
// a running cel animation, particles, digits, a message window, both icon
// sets with an item, a button, two layers, a frame movie, the 3D scene with
// its mesh and texture, and names in both name tables, in the colour mode
// (the main pack's index lies at indexOffset). A script that comes back to
// its start (a jump to 0) ends there instead of running its prelude again.
std::string Prelude(bool trueColor, int64_t indexOffset) {
  // The pack references are the entries named in sweep_game.h: 0:4 is the picture larger than the
  // screen, 0:5 the picture set, 0:9 the cel animation, 0:10 the sprites, 0:11 the digits, 0:7 the
  // icons, 0:6 the layer picture, 0:8 the mesh, and 1:1 is the frame movie in the main pack. The
  // `again` label is defined in kAfterSet, and load_pack_index takes the offset WriteFiles found,
  // so this text depends on the main pack's content.
  return "  if G[9] == 0, again\n"
         "  G[9] = 1\n"
         "  set_color_mode " +
         std::string(trueColor ? "1" : "0") +
         "\n"
         "  load_pack_index " +
         std::to_string(indexOffset) +
         "\n"
         "  fill_music_names 1, \"s.wav\", 1, 255\n"
         "  fill_effect_names 1, \"s\", 1, 255\n"
         "  show_picture 0:4, 0, 0, 0, 0, 255\n"
         "  grab_area 1, 0, 0, 16, 16\n"
         "  load_picture_set 0:5\n"
         "  load_cel_anim 0:9, 1\n"
         "  start_cel_anim 255\n"
         "  load_sprite_sheet 0:10\n"
         "  alloc_particles 4\n"
         "  set_particle 1, 0, 10, 10, 1, 0\n"
         "  particles_switch 1, 1\n"
         "  load_digit_sheet 0:11\n"
         "  add_message_window 0, 0, 4, 2, 12, 16\n"
         "  open_message_window 1, 1\n"
         "  load_icon_images 0:7\n"
         "  add_icon_item \"a\", \"a\", 1, 255\n"
         "  load_icon_images_2 0:7\n"
         "  add_icon_item_2 \"a\", \"a\", 1, 255\n"
         "  add_button_face 255, 5, 8, 8\n"
         "  add_button 1, 0, 0, 8, 8\n"
         "  create_image_layer 1, 0:6, 255\n"
         "  create_blank_layer 2, 1, 8, 8\n"
         "  open_frame_movie 1:1\n"
         "  setup_3d\n"
         "  load_mesh 0:8\n"
         "  load_mesh_texture 0:6\n";
}

// After the set: time for the frame tick to step what it started.
const char kAfterSet[] =
    "next:\n"
    "  wait 5\n"
    "  end\n"
    "again:\n"
    "  end\n";

// Writes the reason only when error is non-null and always returns false, so callers can write
// `return Fail(...)`.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Every part of the one image "a" points at the same 6 x 4 buffer of 4 bytes per pixel (96 bytes,
// all 200), placed at 10, 10.
std::vector<uint8_t> IconSet() {
  static std::vector<uint8_t> bgra(6 * 4 * 4, 200);
  IconImageSource image;
  image.name = "a";
  for (PartSource& part : image.parts) part = {10, 10, 6, 4, bgra.data()};
  return WriteIconImageSet({image});
}

// A looping program that draws frame 0 at 0, 0, waits a step, draws frame 1 at 2, 2 and waits
// again. The two records name scenario entries 4 and 5 in pack 0, the second with -1, -1 as its
// last two numbers, in the same record layout the assembler test checks.
std::vector<uint8_t> Anim() {
  std::vector<uint8_t> program;
  AnimLoopPoint(&program);
  AnimDrawFrame(&program, 0, 0, 0);
  AnimWaitSteps(&program, 1, 0);
  AnimDrawFrame(&program, 1, 2, 2);
  AnimWaitSteps(&program, 1, 0);
  AnimEndByte(&program);
  return WriteAnimBlock({{0, 0, kSweepPicture, 0, 0}, {0, 0, kSweepIndexed, -1, -1}}, program);
}

// Two identical 4 x 4 frames of 16 bytes, all 3 except the first byte.
std::vector<uint8_t> Sprites() {
  std::vector<uint8_t> frame(16, 3);
  frame[0] = 255;
  return WriteSpriteSheet(4, 4, {frame, frame});
}

// Sixty cells of 7, ten cells of 2 x 3 in the plain layout, which takes no palette.
std::vector<uint8_t> Digits() {
  std::vector<uint8_t> cells(2 * 10 * 3, 7);
  return WriteDigitSheet(DigitSheetLayout::Plain, 2, 3, cells.data(), nullptr);
}

// The two frames are of different kinds, an 8-bit checker and a 24-bit canvas, both 8 x 6.
std::vector<uint8_t> FrameMovie() {
  FrameMovieSource movie;
  movie.frames = {EncodeIndexedChecker(8, 6), EncodeCanvas(MakeCanvas(8, 6, {10, 200, 30}), 0, 0)};
  return WriteFrameMovie(movie);
}

// Makes the BMP bytes by saving a 5 x 4 surface of 3 bytes per pixel (60 bytes of 90) to a file in
// dir and reading it back. The file is deleted and out is assigned whether or not the save worked,
// so on failure out may be empty.
bool Bmp(const std::string& dir, std::vector<uint8_t>* out) {
  Surface* s = CreateSurface(3, 5, 4);
  if (!s) return false;
  memset(s->pixels, 90, 5 * 4 * 3);
  std::string path = dir + "/sweep.bmp", bytes;
  bool ok = SaveBmp(nullptr, path.c_str(), s) == 0 && ReadWholeFile(path.c_str(), &bytes);
  FreeSurface(s);
  FileDelete(path.c_str());
  out->assign(bytes.begin(), bytes.end());
  return ok;
}

// The main pack and the sound file; the main pack's index offset.
bool WriteFiles(const std::string& dir, int64_t* indexOffset, std::string* error) {
  // One group holding the 20 x 10 zlib picture and then the movie; the order must give entry
  // numbers 0 and 1, which the prelude's 1:1 and the header's constants rely on.
  ArchivePackWriter arch;
  int group = arch.AddGroup();
  arch.Add(group, EncodeCanvas(MakeCanvas(20, 10, {250, 250, 0}), 0, 0), PackStore::Zlib);
  arch.Add(group, FrameMovie());
  ArchivePackImage image;
  std::string e;
  if (!arch.Build(&image, &e)) return Fail(error, "main pack: " + e);
  if (arch.EntryNumber(group, 0) != kSweepMainPicture ||
      arch.EntryNumber(group, 1) != kSweepFrameMovie)
    return Fail(error, "the main pack's entries are out of order");
  if (!WriteBytesToFile(dir + "/ArchPac.Dat", image.bytes))
    return Fail(error, "cannot write the main pack");
  // 400 zero bytes of sample data, enough for the music name table to find a playable file.
  std::vector<uint8_t> silence(400, 0);
  if (!WriteBytesToFile(dir + "/" + kSoundFile, WritePcmWave(1, 22050, 16, silence)))
    return Fail(error, "cannot write the sound file");
  *indexOffset = image.indexOffset;
  return true;
}

// The run being made, shown when it does not come back.
std::mutex g_runLock;
// Holds the text NoteSweepRun writes; snprintf cuts longer texts to 8191 characters.
char g_runText[8192] = "";

// The scenario entries from 4 on but the second scenario, made once.
const std::vector<std::vector<uint8_t>>& FixedEntries(const std::string& dir) {
  // Built on the first call and kept for the process, so only the first call's dir is used for the
  // temporary BMP file. The ten entries land at scenario entries 4 to 13 in order; the empty one
  // sits at 12, kSweepScenario, and WriteSweepGame puts the second scenario there instead.
  static std::vector<std::vector<uint8_t>> entries;
  if (entries.empty()) {
    DemoCanvas wide = MakeCanvas(80, 60, {30, 60, 120});
    Checker(&wide, 4, 4, 72, 52, 6, {250, 250, 250}, {255, 0, 255});
    std::vector<uint8_t> bmp;
    Bmp(dir, &bmp);
    entries = {EncodeCanvas(wide, -8, -6),
               EncodeIndexedChecker(16, 12),
               EncodeLayerCanvas(MakeCanvas(12, 8, {200, 30, 30})),
               IconSet(),
               DemoKiteMesh(),
               Anim(),
               Sprites(),
               Digits(),
               {},
               bmp};
  }
  return entries;
}

}  // namespace

// Appends no label, so StepLandsOnNext and WriteSweepGame each add the `next` target themselves.
std::string SweepScript(const OperandSet& set) {
  std::string text = set.line + "\n";
  for (const std::string& d : set.data) text += d + "\n";
  return text;
}

bool WriteSweepGame(const std::string& dir, const std::string& script, bool trueColor,
                    bool withFiles, std::string* error) {
  // The main pack's index offset only changes with its content: kept from
  // the first write.
  static int64_t indexOffset = -1;
  // The offset starts at -1, so the first call writes the files even when withFiles is false;
  // later calls reuse the kept offset, which is only right while the main pack's content stays the
  // same.
  if (withFiles || indexOffset < 0) {
    if (!WriteFiles(dir, &indexOffset, error)) return false;
  }
  std::vector<uint8_t> first, second;
  std::string e;
  // The set's jumps to `next` resolve against the label at the start of kAfterSet.
  if (!AssembleScript(Prelude(trueColor, indexOffset) + script + kAfterSet, &first, &e))
    return Fail(error, e);
  if (!AssembleScript("  return_script\n", &second, &e)) return Fail(error, e);
  ScenarioBasics basics;
  basics.header = DefaultGameHeader();
  basics.header.screenWidth = kSweepScreenWidth;
  basics.header.screenHeight = kSweepScreenHeight;
  basics.systemScript = {0xFF, 0xFF};
  basics.firstScript = first;
  ScenarioPackWriter scn = MakeScenarioPack(basics);
  // The scenario pack already holds entries 0 to 3, so the first fixed entry lands at 4; when the
  // count reaches 12 the second scenario goes in LZ-compressed in place of the empty entry. Only
  // entry 4 is stored with zlib.
  for (const std::vector<uint8_t>& entry : FixedEntries(dir)) {
    if (static_cast<int>(scn.entries.size()) == kSweepScenario)
      scn.AddLz(second);
    else
      scn.Add(entry, scn.entries.size() == kSweepPicture ? PackStore::Zlib : PackStore::Stored);
  }
  // 4 built-in entries plus 10 fixed ones give 14; any other count means the numbering is off.
  if (scn.entries.size() != kSweepEntryEnd) return Fail(error, "entries out of order");
  if (!scn.Write(dir + "/ScnPac.Dat")) return Fail(error, "cannot write the scenario pack");
  return true;
}

// Returns false only when the run or the window cannot start; a game that ends early or runs to
// its timeout still returns true.
bool PlaySweepGame(const std::string& dir, uint32_t runMs, bool withSound) {
  RunOptions options;
  options.headless = true;
  if (StartRun("opcode sweep", options) != 0) return false;
  // Damaged values raise boxes by the thousand; they are recorded only.
  HeadlessQuietBoxes(true);
  HeadlessSetAudioDevice(withSound);
  // The engine state is reset both before and after, so one set's globals do not carry into the
  // next run.
  ResetEngineState();
  SetBasePath((dir + "/").c_str());
  g_packs.fileHandle = -1;
  bool started = CreateMainWindow();
  if (started) {
    // The end time is counted in platform milliseconds from now; MainLoop returns at the game's
    // end or when that time is reached.
    HeadlessSetEndTime(PlatformMilliseconds() + runMs);
    MainLoop();
  }
  // The window is destroyed whenever it exists, even if CreateMainWindow reported failure.
  if (g_window.mainWindow) DestroyMainWindow();
  ResetEngineState();
  EndRun();
  return started;
}

bool StepLandsOnNext(const std::string& dir, const OperandSet& set, bool trueColor) {
  VasmOutput out;
  std::string error;
  // The labels let the address of `next` be read back after the step.
  if (!AssembleScriptLabels(SweepScript(set) + kNextLabel + ":\n  end\n", &out, &error))
    return false;
  HeadlessReset();
  HeadlessQuietBoxes(true);
  PlatformStart(PlatformHeadlessBackend());
  ResetEngineState();
  SetBasePath((dir + "/").c_str());
  bool landed = false;
  // The screen, colour mode and variable store are all the set needs; if any fails, the step is
  // skipped and the result is false.
  if (InitScreenWithSize(kSweepScreenWidth, kSweepScreenHeight) && SetColorMode(trueColor) &&
      CreateVariableStore(256, 64)) {
    // The buffers are zero-filled, so unused script and name rows read as zeros.
    g_machine.scriptBuffer = static_cast<uint8_t*>(calloc(1, kScriptBufferSize));
    g_machine.systemBlock = static_cast<uint8_t*>(calloc(1, kSystemBlockSize));
    g_services.musicNames = static_cast<NameRow*>(calloc(kNameRows, sizeof(NameRow)));
    g_services.effectNames = static_cast<NameRow*>(calloc(kNameRows, sizeof(NameRow)));
    memcpy(g_machine.scriptBuffer, out.code.data(), out.code.size());
    g_machine.scriptLength = static_cast<uint32_t>(out.code.size());
    SelectScriptCode();
    ResetModeStack();
    g_vars.localBase = kLocalBaseStart;
    // Runs exactly one instruction, then the loop below settles any modes it pushed.
    StepScript();
    // A message block runs in mode 1 up to its end byte, its typing shown
    // at once; every wait pushed on the way ends as its condition would.
    for (int pass = 0; pass < 64; pass++) {
      // With no mode on the stack, mode is -1. A message block runs its commands, typing is
      // revealed a step at a time, any other pushed mode is popped, and an empty stack ends the
      // loop; 64 passes bound a block that never finishes.
      ModeEntry* top = TopMode();
      int mode = top ? top->mode : -1;
      if (mode == kModeMessageBlock)
        ExecMessageCommands();
      else if (mode == kModeMessageTyping)
        RevealMessageStep();
      else if (g_modes.top > 0)
        PopMode();
      else
        break;
    }
    // A step that read past the code fails even if the position happens to equal the label.
    landed = !g_machine.codeOverrun && g_machine.pc == out.labels[kNextLabel];
  }
  // The cleanup runs whether or not the setup succeeded.
  ResetEngineState();
  PlatformStop();
  return landed;
}

void NoteSweepRun(const OperandSet& set, bool trueColor) {
  std::lock_guard<std::mutex> hold(g_runLock);
  // For example, "opcode 12 in 8-bit mode: " followed by the set's instruction and data lines.
  std::string text = "opcode " + std::to_string(set.opcode) + " in " +
                     (trueColor ? "24-bit" : "8-bit") + " mode: " + SweepScript(set);
  snprintf(g_runText, sizeof g_runText, "%s", text.c_str());
}

void ClearSweepRun() {
  std::lock_guard<std::mutex> hold(g_runLock);
  // Clearing the first byte empties the text while keeping the buffer.
  g_runText[0] = 0;
}

// Reads the buffer without taking the lock.
const char* SweepRunText() { return g_runText; }
