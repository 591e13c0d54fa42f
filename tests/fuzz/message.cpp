// Arbitrary bytes run as a message block and as a text choice's operands
// and blocks, on a small headless screen, for a bounded number of passes:
// no crash, no hang, whatever the bytes. Every wait the block pushes (a
// timed wait, a page's click wait, the choice) is taken as over at once.
#include "script/message.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/pack.h"
#include "engine/mainloop.h"
#include "engine/window.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "screen/text_window.h"
#include "script/machine.h"
#include "script/services.h"
#include "script/vars.h"

namespace {

const int kPassLimit = 2000;
const int kW = 64, kH = 48;

void SetUp(const uint8_t* data, size_t size) {
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  g_platform->createWindow("fuzz", kW, kH);
  ResetScreenLayer();
  InitScreenWithSize(kW, kH);
  ResetMainLoopState();
  ResetWindowState();
  ResetPackState();
  SetBasePath("/nonexistent/");
  ResetScriptServices();
  ResetScriptMachine();
  ResetMessageDisplay();
  CreateVariableStore(512, 128);
  g_machine.scriptBuffer = static_cast<uint8_t*>(calloc(1, kScriptBufferSize));
  g_services.musicNames = static_cast<NameRow*>(calloc(kNameRows, sizeof(NameRow)));
  g_services.effectNames = static_cast<NameRow*>(calloc(kNameRows, sizeof(NameRow)));
  size_t n = size < kScriptBufferSize ? size : kScriptBufferSize;
  memcpy(g_machine.scriptBuffer, data, n);
  g_machine.scriptLength = static_cast<uint32_t>(n);
  SetScriptCode(g_machine.scriptBuffer, g_machine.scriptLength);
  // Words the gates read: voices and sound files on.
  WriteLocal(6, 1);
  WriteLocal(7, 1);
  DefineTextWindow(0, 4, 4, 6, 2, 8, 10);
  DefineTextWindow(1, 2, 20, 5, 3, 8, 9);
  TextPositionFromWindow();
  SetActiveState(1);
}

void RunBlock() {
  ResetModeStack();
  PushMode(kModeMessageBlock, 0);
  for (int pass = 0; pass < kPassLimit; pass++) {
    ModeEntry* top = TopMode();
    if (!top || top->mode == kModeScript) return;
    if (top->mode == kModeMessageBlock)
      ExecMessageCommands();
    else if (top->mode == kModeMessageTyping)
      RevealMessageStep();
    else
      PopMode();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUp(data, size);
  RunBlock();
  // The same bytes as a text choice's operands and blocks.
  ResetModeStack();
  g_machine.pc = 0;
  g_machine.codeOverrun = 0;
  BeginTextChoice();
  ResetScriptServices();
  ResetScriptMachine();
  FreeVariableStore();
  ResetMainLoopState();
  ResetScreenLayer();
  PlatformStop();
  return 0;
}
