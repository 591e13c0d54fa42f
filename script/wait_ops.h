// Handlers of the timed-wait and timer opcodes.
#pragma once

#include <cstdint>

enum : int { kScriptTimerCount = 64 };

int OpWait();
int OpSetTimer();
int OpWaitTimer();
int OpNoteTime();
int OpWaitFromNoted();

void ResetScriptTimers();
