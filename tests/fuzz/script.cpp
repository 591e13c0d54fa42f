// Arbitrary bytes run as a scenario script (and as the system script and a
// data buffer) for a bounded number of steps, on the headless platform with
// the screen started, in either colour mode: no crash, no hang, no
// undefined arithmetic, whatever the bytes. The game folder holds a
// scenario pack and a main pack with pictures, so the opcodes that show,
// grab, fill and place reach the drawing and its clipping.
//
// Every run is cheap, so that a short fuzzing run sees many games: a small
// frame and the small form of the game, virtual time only, boxes recorded
// but not printed, and the large code buffers handed from run to run.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/pack.h"
#include "engine/mainloop.h"
#include "engine/state.h"
#include "engine/window.h"
#include "image/blend.h"
#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "screen/transition.h"
#include "script/machine.h"
#include "script/services.h"
#include "script/vars.h"
#include "tools/game/mutants.h"

namespace {

// Past a few hundred steps a script is going round a loop; the steps after
// that find little and would cost most of the time.
const int kStepLimit = 128;
// Jumps back one expression may take. Each pass of a looping expression may
// run through the whole input; a few passes show what the loop does.
const int kExprBackJumps = 4;
// Small, so that whole-screen work stays cheap; rectangles from the script
// still reach far past it.
const int kFrameWidth = 32, kFrameHeight = 24;

// Files a run may leave in the game folder that the next must not find.
const char* const kRunFiles[] = {"ArchCash.Dat", "env.dat", "save.sav"};

std::string g_folder;
std::vector<std::string> g_runFiles;  // their paths
// The scenario code buffer (400 KB) and the system block, kept between
// runs. What lies past a run's code is never read: every fetch is checked
// against the code's length, and a loaded script brings its own.
uint8_t* g_keptScript = nullptr;
uint8_t* g_keptSystem = nullptr;

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(g_folder, ignored);
}

// The game folder of the mutation run in its small form: its scenario pack
// (pictures of three kinds from entry 4) and main pack (index at the offset
// its script names). In memory where the system has a memory file system:
// scripts write the cache, settings and save files, and a disk shared with
// other work would make every run wait on it.
void Setup() {
  std::string tmpl =
      std::string(DirectoryExists("/dev/shm") ? "/dev/shm" : "/tmp") + "/vantor-fuzz-script-XXXXXX";
  const char* made = mkdtemp(tmpl.data());
  std::string error;
  if (!made || !WriteMutationGame(made, &error, MutationGameSize::Small)) abort();
  g_folder = std::string(made) + "/";
  // The engine makes these names as they stand.
  for (const char* name : kRunFiles) g_runFiles.push_back(g_folder + name);
  atexit(RemoveFolder);
  BuildToneTables();
  HeadlessReset();
  ResetEngineState();
}

uint8_t* KeptOrNew(uint8_t** kept, size_t size) {
  uint8_t* b = *kept ? *kept : static_cast<uint8_t*>(calloc(1, size));
  *kept = nullptr;
  return b;
}

void SetUpMachine(const uint8_t* data, size_t size, bool trueColor) {
  HeadlessQuietBoxes(true);
  PlatformStart(PlatformHeadlessBackend());
  SetBasePath(g_folder.c_str());
  for (const std::string& path : g_runFiles) unlink(path.c_str());
  if (!InitScreenWithSize(kFrameWidth, kFrameHeight) || !SetColorMode(trueColor)) abort();
  CreateVariableStore(512, 128);
  g_machine.scriptBuffer = KeptOrNew(&g_keptScript, kScriptBufferSize);
  g_machine.systemBlock = KeptOrNew(&g_keptSystem, kSystemBlockSize);
  g_services.musicNames = static_cast<NameRow*>(calloc(kNameRows, sizeof(NameRow)));
  g_services.effectNames = static_cast<NameRow*>(calloc(kNameRows, sizeof(NameRow)));
  size_t n = size < kScriptBufferSize ? size : kScriptBufferSize;
  memcpy(g_machine.scriptBuffer, data, n);
  g_machine.scriptLength = static_cast<uint32_t>(n);
  size_t s = size < kSystemBlockSize ? size : kSystemBlockSize;
  memcpy(g_machine.systemBlock, data, s);
  g_machine.systemLength = static_cast<uint32_t>(s);
  uint8_t* buffer = static_cast<uint8_t*>(malloc(size ? size : 1));
  memcpy(buffer, data, size);
  SetDataBuffer(0, buffer, static_cast<uint32_t>(size));
  g_screen.presentMode = 1;
  g_machine.exprBackJumpBudget = kExprBackJumps;
  SelectScriptCode();
  ResetModeStack();
}

// Everything back to the start state, so that the next run starts as this
// one did and frees what this one made (the fuzzer counts a run that
// leaves blocks behind as a possible leak and runs it again to check).
void TearDownMachine() {
  // The buffers the engine holds now (a script may have made them anew).
  g_keptScript = g_machine.scriptBuffer;
  g_keptSystem = g_machine.systemBlock;
  g_machine.scriptBuffer = g_machine.systemBlock = nullptr;
  // Without a variable store the teardown writes no settings file.
  FreeVariableStore();
  ResetEngineState();
  PlatformStop();
  HeadlessReset();
}

// A wait the script pushed ends as its condition would end it, so the
// script goes on past it; any other mode ends the run.
bool EndWait(int32_t mode) {
  switch (mode) {
    case kModeTimedWait:
    case kModeWaitRelease:
      PopMode();
      return true;
    case kModeWaitTransition:
      FinishTransition();
      PopMode();
      return true;
    default:
      return false;
  }
}

void Run(const uint8_t* data, size_t size, bool trueColor) {
  SetUpMachine(data, size, trueColor);
  for (int step = 0; step < kStepLimit; step++) {
    ModeEntry* top = TopMode();
    if (!top) break;
    if (top->mode != kModeScript) {
      if (!EndWait(top->mode)) break;
      continue;
    }
    if (!StepScript()) break;
    // The frame tick's script work runs between steps as in the game.
    if (step % 64 == 0) {
      CheckClickInterrupt();
      if (g_machine.timerArmed) CheckFrameTimer();
      if (g_services.pendingCallArmed) RunPendingSystemCall();
      StepTransition();
    }
  }
  TearDownMachine();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_folder.empty()) Setup();
  // One run an input, in the colour mode the parity of its bytes gives:
  // a change of any byte may turn the same script to the other mode, so
  // both are fuzzed, at half the cost of running every input twice.
  uint8_t parity = 0;
  for (size_t i = 0; i < size; i++) parity ^= data[i];
  Run(data, size, (parity & 1) != 0);
  return 0;
}
