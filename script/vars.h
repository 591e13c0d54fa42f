// The script's variable store: flag bits, global integers and 256 local
// words in one block sized from the game header. The main loop reads and
// writes the system words through g_localVars.
#pragma once

#include <cstdint>

extern int32_t* g_localVars;  // 256 local words, null until the engine starts
extern int32_t* g_globalVars;
extern uint8_t* g_flagBits;
extern int32_t g_globalCount;
extern int32_t g_flagCount;       // flag bits held: a whole number of bytes
extern uint8_t* g_variableBlock;  // the one heap block holding all three
extern int32_t g_localBase;       // base index of the current call frame's locals

enum : int { kLocalCount = 256, kSystemWordCount = 15, kLocalBaseStart = 128 };

// Make the block for the game header's counts: flagBits / 8 bytes of flags,
// globalCount integers and the local words, all zero. False when the counts
// are absurd or the allocation fails; the old block is kept then.
bool CreateVariableStore(int32_t flagBits, int32_t globalCount);
void FreeVariableStore();

// Checked access. An index outside its store reads 0 and a write to it is
// dropped: the indices come from script data.
int32_t ReadLocal(uint32_t index);
void WriteLocal(uint32_t index, int32_t value);
int32_t ReadGlobal(uint32_t index);
void WriteGlobal(uint32_t index, int32_t value);
int ReadFlag(uint32_t bit);
void WriteFlag(uint32_t bit, int on);
uint8_t ReadFlagByte(uint32_t byteIndex);
void WriteFlagByte(uint32_t byteIndex, uint8_t value);
// Zero the flag bits and the globals, keeping the local and system words.
void ClearFlagsAndGlobals();
