#include "script/wait_ops.h"

#include "engine/mainloop.h"
#include "platform/platform.h"
#include "script/machine.h"
#include "script/system_words.h"
#include "script/vars.h"

namespace {

uint32_t g_timers[kScriptTimerCount];
uint32_t g_notedTime;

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
  if (TimerSlotOk(slot)) g_timers[slot] = PlatformMilliseconds() + Ticks(t);
  return 1;
}

int OpWaitTimer() {
  int32_t slot = EvalExpr();
  uint32_t due = TimerSlotOk(slot) ? g_timers[slot] : PlatformMilliseconds();
  PushMode(kModeTimedWait, static_cast<int32_t>(due));
  return 1;
}

int OpNoteTime() {
  g_notedTime = PlatformMilliseconds();
  return 1;
}

int OpWaitFromNoted() {
  int32_t t = EvalExpr();
  uint32_t due = g_notedTime + Ticks(t);
  PushMode(kModeTimedWait, static_cast<int32_t>(due));
  if (g_localVars) g_localVars[kWordResult] = static_cast<int32_t>(PlatformMilliseconds() - due);
  return 1;
}

void ResetScriptTimers() {
  for (uint32_t& t : g_timers) t = 0;
  g_notedTime = 0;
}
