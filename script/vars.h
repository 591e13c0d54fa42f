// The script's variable store: flag bits, global integers and 256 local
// words in one block sized from the game header. The main loop reads and
// writes the system words through g_vars.localVars.
#pragma once

#include <cstdint>

enum : int { kLocalCount = 256, kSystemWordCount = 15, kLocalBaseStart = 128 };

struct VariableStore {
  int32_t* localVars = nullptr;  // 256 local words, null until the engine starts
  int32_t* globalVars = nullptr;
  uint8_t* flagBits = nullptr;
  int32_t globalCount = 0;
  int32_t flagCount = 0;                  // flag bits held: a whole number of bytes
  uint8_t* variableBlock = nullptr;       // the one heap block holding all three
  uint8_t* variableAllocation = nullptr;  // the allocation; the block may start a few bytes in
  int32_t localBase = kLocalBaseStart;    // base index of the current call frame's locals
};
extern VariableStore g_vars;

// The string variables: 32 slots of 17 UTF-16 units (16 characters and the
// terminator). Slots 0-23 go into every save slot; 24-31 receive a queried
// slot's preview. The message display shows them as its name table. They
// belong to the variables: freeing the store clears them.
enum : int { kStringVarCount = 32, kStringVarUnits = 17 };
struct StringVariables {
  char16_t slots[kStringVarCount][kStringVarUnits];
};
extern StringVariables g_stringVars;
// A slot's text, always terminated, or null for a slot outside the area.
const char16_t* ReadStringVar(int32_t slot);

// Whether a game header's counts can describe a variable block: neither
// negative nor beyond what any game holds.
bool VariableCountsValid(int32_t flagBits, int32_t globalCount);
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
