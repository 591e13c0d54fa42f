#include "script/wait_ops.h"

#include "engine/mainloop.h"
#include "platform/platform.h"
#include "script/machine.h"
#include "script/system_words.h"
#include "script/vars.h"

namespace {

// The script's timers and the time a wait opcode noted.
struct ScriptTimers {
  uint32_t timers[kScriptTimerCount] = {};
  uint32_t notedTime = 0;
};
ScriptTimers g_scriptTimers;

// Times in scripts count hundredths of a second.
uint32_t Ticks(int32_t t) { return static_cast<uint32_t>(t) * 10u; }

bool TimerSlotOk(int32_t slot) { return slot >= 0 && slot < kScriptTimerCount; }

}  // namespace

int OpWait() {
  int32_t t = EvalExpr();
  PushMode(kModeTimedWait, static_cast<int32_t>(PlatformMilliseconds() + Ticks(t)));
  return 1;
}

int OpSetTimer() {
  int32_t slot = EvalExpr();
  int32_t t = EvalExpr();
  // The slot comes from the script; one outside the table sets nothing.
  if (TimerSlotOk(slot)) g_scriptTimers.timers[slot] = PlatformMilliseconds() + Ticks(t);
  return 1;
}

int OpWaitTimer() {
  int32_t slot = EvalExpr();
  uint32_t due = TimerSlotOk(slot) ? g_scriptTimers.timers[slot] : PlatformMilliseconds();
  PushMode(kModeTimedWait, static_cast<int32_t>(due));
  return 1;
}

int OpNoteTime() {
  g_scriptTimers.notedTime = PlatformMilliseconds();
  return 1;
}

int OpWaitFromNoted() {
  int32_t t = EvalExpr();
  uint32_t due = g_scriptTimers.notedTime + Ticks(t);
  PushMode(kModeTimedWait, static_cast<int32_t>(due));
  if (g_vars.localVars)
    g_vars.localVars[kWordResult] = static_cast<int32_t>(PlatformMilliseconds() - due);
  return 1;
}

void ResetScriptTimers() { g_scriptTimers = ScriptTimers{}; }
