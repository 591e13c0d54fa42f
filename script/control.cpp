// The control-flow, variable and scene opcodes.
#include <cstring>

#include "core/clip.h"
#include "data/pack.h"
#include "engine/mainloop.h"
#include "platform/platform.h"
#include "screen/icon.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "script/handlers.h"
#include "script/machine.h"
#include "script/message.h"
#include "script/services.h"
#include "script/system_words.h"
#include "script/vars.h"

namespace {

// 1 while a system call is under way (systemDepth nonzero), so nested calls keep the system kind;
// 0 otherwise.
int32_t CallKind() { return g_machine.systemDepth != 0 ? 1 : 0; }

// Read a jump table (word count, count dwords). Returns the entry number
// index (1-based, taken unsigned) or false when the index is outside it;
// the position is left after the table either way.
bool ReadJumpTable(int32_t index, uint32_t* target) {
  uint16_t count = FetchScriptWord();
  uint32_t start = g_machine.pc;
  // Every entry is read first, so the position ends past the table even when the index is refused;
  // an overrun stops the reading and refuses the jump.
  for (uint32_t i = 0; i < count && !g_machine.codeOverrun; i++) FetchScriptDword();
  if (g_machine.codeOverrun) return false;
  uint32_t after = g_machine.pc;
  // Taking the index as unsigned makes 0 and negative values fail one check: -1 becomes
  // 4294967295, above any 16-bit count.
  uint32_t u = static_cast<uint32_t>(index);
  if (u < 1 || u > count) return false;
  // For example, index 3 with count 5 seeks start + 8 and reads the third dword; the position then
  // returns to after the table.
  g_machine.pc = start + 4 * (u - 1);
  *target = FetchScriptDword();
  g_machine.pc = after;
  return true;
}

}  // namespace

int OpAssign() {
  ExecAssignment();
  return 0;
}

int OpIf() {
  int32_t e = EvalExpr();
  uint32_t target = FetchScriptDword();
  // A zero condition jumps past the body, and a nonzero one falls into it.
  if (e == 0) g_machine.pc = target;
  return 0;
}

int OpSwitch() {
  g_services.switchValue = EvalExpr();
  return 0;
}

int OpCase() {
  int32_t e = EvalExpr();
  uint32_t target = FetchScriptDword();
  // A case that differs from the last switch value jumps past its body.
  if (e != g_services.switchValue) g_machine.pc = target;
  return 0;
}

int OpGoto() {
  g_machine.pc = FetchScriptDword();
  return 0;
}

int OpCall() {
  CallWithArguments(CallKind());
  return 0;
}

int OpReturn() {
  // Inside a system call, returning goes through the resuming return; otherwise the frame is
  // popped and any hook script is ended.
  if (g_machine.systemDepth != 0) return OpReturnResume();
  PopCallFrame(nullptr, nullptr);
  EndHookScript();
  return 0;
}

int OpComputedGoto() {
  int32_t index = EvalExpr();
  uint32_t target;
  if (ReadJumpTable(index, &target)) g_machine.pc = target;
  return 0;
}

int OpComputedCall() {
  int32_t index = EvalExpr();
  uint32_t target;
  if (ReadJumpTable(index, &target)) PushCallFrame(CallKind(), target);
  return 0;
}

int OpSystemCall() {
  CallWithArguments(1);
  return 0;
}

int OpReturnResume() {
  // The screen refresh and icon restart happen only when a frame was popped back to the ordinary
  // level while a button event was pending.
  if (PopCallFrame(nullptr, nullptr) && g_machine.systemDepth == 0 && g_services.buttonEvent) {
    g_screen.presentMode = 0;
    g_services.deferredRefresh = 1;
    g_services.buttonEvent = 0;
    StartIcon2();
  }
  EndHookScript();
  return 0;
}

int OpSkipDword() {
  FetchScriptDword();
  return 0;
}

int OpArmInterrupt() {
  int32_t e = EvalExpr();
  uint32_t target = FetchScriptDword();
  g_machine.interruptible = e != 0;
  g_machine.interruptPending = 0;
  g_machine.interruptTarget = target;
  // The call depth at arming time is kept with the target, and any pending interrupt is cleared.
  g_machine.interruptDepth = g_machine.callDepth;
  return 0;
}

int OpSetTimerHook() {
  g_machine.timerTarget = FetchScriptDword();
  g_machine.timerThreshold = EvalExpr();
  return 0;
}

int OpTimerHookReturn() {
  // Byte 1 re-arms the timer hook and any other byte leaves it alone; the hook's frame and mode
  // are popped either way.
  if (FetchScriptByte() == 1) g_machine.timerArmed = 1;
  PopCallFrame(nullptr, nullptr);
  PopMode();
  return 0;
}

int OpTimerHookSwitch() {
  // Here, unlike the hook return, any byte other than 1 disarms the timer.
  g_machine.timerArmed = FetchScriptByte() == 1;
  return 0;
}

int OpLoadPackIndex() {
  int32_t offset = EvalExpr();
  if (LoadArchiveIndex(offset)) {
    ModeEntry* top = TopMode();
    if (top) top->param = 0;
  } else {
    // The game cannot go on without its main pack: say why it ends.
    EndForPackFault();
  }
  return 0;
}

int OpDiskCache() {
  SetDiskCache(FetchScriptByte());
  return 0;
}

int OpClearFlagsGlobals() {
  ClearFlagsAndGlobals();
  return 0;
}

int OpSetFlagBits() {
  uint8_t form = FetchScriptByte();
  uint32_t byteIndex;
  uint8_t mask;
  if (form == 255) {
    // Short form: a bit number, for example 19, gives byte 2 and mask 0x08. The long form reads
    // the byte index and mask directly.
    uint32_t n = static_cast<uint32_t>(EvalExpr());
    byteIndex = n / 8;
    mask = static_cast<uint8_t>(1u << (n % 8));
  } else {
    byteIndex = FetchScriptWord();
    mask = FetchScriptByte();
  }
  uint8_t set = FetchScriptByte();
  // All operands are read before this check, so the position moves on; on overrun no flag byte is
  // written.
  if (g_machine.codeOverrun) return 0;
  uint8_t b = ReadFlagByte(byteIndex);
  WriteFlagByte(byteIndex, set ? (b | mask) : (b & ~mask));
  return 0;
}

int OpFillMusicNames() {
  ReadNameTable(g_services.musicNames);
  return 0;
}

int OpFillEffectNames() {
  ReadNameTable(g_services.effectNames);
  return 0;
}

int OpFillColorTable() {
  for (;;) {
    uint8_t index = FetchScriptByte();
    // Byte 255 ends the list, so only entries 0-254 can be set.
    if (index == 255 || g_machine.codeOverrun) return 0;
    uint32_t value = FetchScriptDword();
    // The screen's colour table: the one 8-bit pictures, fills, the mask
    // plane and the window skin are drawn through in 24-bit mode.
    if (!g_machine.codeOverrun)
      g_screen.colorTable[index] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                    static_cast<uint8_t>(value >> 16),
                                    static_cast<uint8_t>(value >> 24)};
  }
}

int OpSetDefaultRef() {
  int8_t pack = static_cast<int8_t>(FetchScriptByte());
  uint16_t entry = FetchScriptWord();
  int32_t add = EvalExpr();
  g_machine.defaultScn = pack;
  // The sum is taken unsigned, so a negative addend wraps instead of overflowing; entry 10 plus -3
  // gives 7.
  g_machine.defaultGrp = static_cast<int32_t>(entry + static_cast<uint32_t>(add));
  return 0;
}

int OpSetNumberBase() {
  // The first byte is read and dropped.
  FetchScriptByte();
  g_services.numberBase = FetchScriptWord();
  return 0;
}

int OpStoreLessBase() {
  FetchScriptByte();
  uint16_t w = FetchScriptWord();
  // The local word's index comes from the game header: the store checks it.
  WriteLocal(static_cast<uint32_t>(g_services.header.saveQueryLocal), w - g_services.numberBase);
  return 0;
}

int OpSetVoiceNumber() {
  int32_t voice = static_cast<int32_t>(FetchScriptDword());
  // Both parts come from the script: their sum wraps as the 32-bit word
  // it is stored in.
  if (FetchScriptByte() != 255) voice = WrapAdd32(voice, EvalExpr());
  g_services.voiceNumber = voice;
  return 0;
}

int OpSetPresentOffset() {
  int32_t x = EvalExpr();
  int32_t y = EvalExpr();
  g_screen.presentOffsetX = x;
  g_screen.presentOffsetY = y;
  return 0;
}

// 184 load script and 185 call script (pushing a scene record first).
int OpLoadScript() {
  // Opcode 185 differs only in pushing a scene record so that OpReturnScript can come back.
  bool call = g_machine.currentOpcode == 185;
  ClearScriptWork();
  AllowPictureRefresh();
  StopPaletteAnimation(-1, 1);
  ReadResourceRef();
  uint8_t mode = FetchScriptByte();
  uint32_t target = mode == 2 ? FetchScriptDword() : 0;
  // On overrun no scene state changes, though the work and palette have already been reset above.
  if (g_machine.codeOverrun) return 0;
  if (call) {
    // A 17th nested call has no record to go to: refused, the script goes on.
    if (g_services.sceneDepth >= kSceneStackCapacity) {
      DebugTrace("scene stack full: call script refused");
      return 0;
    }
    // The record keeps the current script's pack and entry, plus the position after this
    // instruction.
    g_services.sceneStack[g_services.sceneDepth++] = {g_services.scriptScn, g_services.scriptGrp,
                                                      g_machine.pc};
  }
  // Mode 1 reloads the script named in g_services, in place of the reference just read.
  if (mode == 1) {
    g_machine.currentScn = g_services.scriptScn;
    g_machine.currentGrp = g_services.scriptGrp;
  }
  if (!LoadScenario()) {
    // A failed load takes the pushed record back off, so the stack holds no scene that was never
    // entered.
    if (call) g_services.sceneDepth--;
    return 0;
  }
  WriteLocal(kWordResult, -1);
  if (mode == 0) {
    g_machine.pc = 0;
  } else if (mode == 1) {
    // The script resumes at the stored button position inside a system frame, with the result word
    // set to 0.
    if (g_services.buttonResumeSet) {
      g_machine.pc = g_services.buttonResumePc;
      PushCallFrame(1, 0);
      WriteLocal(kWordResult, 0);
      g_services.deferredRefresh = 1;
      g_services.trackRequest = 1;
    }
  } else if (mode == 2) {
    g_services.buttonEvent = 0;
    g_machine.pc = target;
  }
  return 0;
}

int OpReturnScript() {
  if (g_services.sceneDepth <= 0) {
    PlatformMessageBox("Error", "LoadStackError", BoxOk);
    return 0;
  }
  // The top record is popped only after LoadScenario succeeds; a failed load leaves it on the
  // stack.
  const SceneRecord& r = g_services.sceneStack[g_services.sceneDepth - 1];
  g_machine.currentScn = r.scn;
  g_machine.currentGrp = r.grp;
  if (!LoadScenario()) return 0;
  g_services.sceneDepth--;
  g_machine.pc = r.position;
  g_services.buttonEvent = 0;
  return 0;
}

int OpClearSceneStack() {
  g_services.sceneDepth = 0;
  return 0;
}

int OpEndGame() {
  SetTopMode(kModeEnd, 0);
  return 0;
}

int OpRunByConditions() {
  RunJumpTable();
  return 0;
}

int OpArmSystemCall() {
  // Any nonzero value arms the pending call, and 0 disarms it.
  g_services.pendingCallArmed = EvalExpr() != 0;
  return 0;
}
