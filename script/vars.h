// ENGINEERS WORKING IN PARALLEL: read /work/main/ENGINEERS.md first (rules, git, build dirs, hard stop time).
// The script's variable store (flags, globals, locals). The main loop reads
// and writes the system words through g_localVars.
#pragma once

#include <cstdint>

extern int32_t* g_localVars;  // 256 local words, null until the engine starts
extern int32_t* g_globalVars;
extern uint8_t* g_flagBits;
extern int32_t g_globalCount;
extern int32_t g_flagCount;

enum : int { kLocalCount = 256 };
