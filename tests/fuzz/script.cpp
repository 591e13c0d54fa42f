// Arbitrary bytes run as a scenario script (and as the system script and a
// data buffer) for a bounded number of steps, on the headless platform with
// the screen started, once in each colour mode: no crash, no hang, no
// undefined arithmetic, whatever the bytes. The game folder holds a
// scenario pack and a main pack with pictures, so the opcodes that show,
// grab, fill and place reach the drawing and its clipping.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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

const int kStepLimit = 4000;
// Small, so that whole-screen work stays cheap; rectangles from the script
// still reach far past it.
const int kFrameWidth = 160, kFrameHeight = 120;

std::string g_folder;

// The game folder of the mutation run: its scenario pack (pictures of three
// kinds from entry 4) and main pack (index at the offset its script names).
void Setup() {
  char tmpl[] = "/tmp/vantor-fuzz-script-XXXXXX";
  const char* made = mkdtemp(tmpl);
  std::string error;
  if (!made || !WriteMutationGame(made, &error)) abort();
  g_folder = std::string(made) + "/";
  BuildToneTables();
}

void SetUpMachine(const uint8_t* data, size_t size, bool trueColor) {
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  ResetEngineState();
  SetBasePath(g_folder.c_str());
  // Each input starts without the disk cache an earlier one wrote.
  FileDelete((g_folder + "ArchCash.Dat").c_str());
  if (!InitScreenWithSize(kFrameWidth, kFrameHeight) || !SetColorMode(trueColor)) abort();
  CreateVariableStore(512, 128);
  g_machine.scriptBuffer = static_cast<uint8_t*>(calloc(1, kScriptBufferSize));
  g_machine.systemBlock = static_cast<uint8_t*>(calloc(1, kSystemBlockSize));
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
  SelectScriptCode();
  ResetModeStack();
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
  ResetEngineState();
  PlatformStop();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_folder.empty()) Setup();
  Run(data, size, true);
  Run(data, size, false);
  return 0;
}
