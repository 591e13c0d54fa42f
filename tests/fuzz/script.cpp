// Arbitrary bytes run as a scenario script (and as the system script and a
// data buffer) for a bounded number of steps: no crash, no hang, whatever
// the bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/pack.h"
#include "engine/mainloop.h"
#include "engine/window.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "script/machine.h"
#include "script/services.h"
#include "script/vars.h"

namespace {

const int kStepLimit = 4000;

void SetUpMachine(const uint8_t* data, size_t size) {
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  ResetMainLoopState();
  ResetWindowState();
  ResetPackState();
  // No scenario pack exists in the fuzzing folder: loads fail, as they must
  // be able to.
  SetBasePath("/nonexistent/");
  ResetScriptServices();
  ResetScriptMachine();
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
  SelectScriptCode();
  ResetModeStack();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpMachine(data, size);
  for (int step = 0; step < kStepLimit; step++) {
    ModeEntry* top = TopMode();
    if (!top || top->mode != 0) break;
    if (!StepScript()) break;
    // The frame tick's script work runs between steps as in the game.
    if (step % 64 == 0) {
      CheckClickInterrupt();
      if (g_machine.timerArmed) CheckFrameTimer();
      if (g_services.pendingCallArmed) RunPendingSystemCall();
    }
  }
  ResetScriptServices();
  ResetScriptMachine();
  FreeVariableStore();
  ResetMainLoopState();
  PlatformStop();
  return 0;
}
