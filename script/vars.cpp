#include "script/vars.h"

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

VariableStore g_vars;
StringVariables g_stringVars;

namespace {
// Far beyond any game (the save slot stores the whole block), small enough
// that a damaged header cannot ask for gigabytes.
const int32_t kMaxFlagBits = 8 * 1024 * 1024;
const int32_t kMaxGlobals = 4 * 1024 * 1024;
}  // namespace

bool VariableCountsValid(int32_t flagBits, int32_t globalCount) {
  return flagBits >= 0 && globalCount >= 0 && flagBits <= kMaxFlagBits &&
         globalCount <= kMaxGlobals;
}

bool CreateVariableStore(int32_t flagBits, int32_t globalCount) {
  if (!VariableCountsValid(flagBits, globalCount)) {
    DebugTrace("variable counts %d flags, %d globals refused", flagBits, globalCount);
    return false;
  }
  size_t flagBytes = static_cast<size_t>(flagBits / 8);
  size_t size = flagBytes + 4 * static_cast<size_t>(globalCount) + 4 * kLocalCount;
  // The integers follow the flag bytes directly (saves hold the block as it
  // is), and the flag bytes need not be a multiple of four: the block starts
  // a little into its allocation so that the integers are 32-bit aligned.
  size_t lead = (4 - flagBytes % 4) % 4;
  uint8_t* allocation = static_cast<uint8_t*>(calloc(1, lead + size));
  if (!allocation) return false;
  FreeVariableStore();
  g_vars.variableAllocation = allocation;
  uint8_t* block = allocation + lead;
  g_vars.variableBlock = block;
  g_vars.flagBits = block;
  g_vars.globalVars = reinterpret_cast<int32_t*>(block + flagBytes);
  g_vars.localVars = g_vars.globalVars + globalCount;
  // Only whole bytes of flags are stored; counting the bits of a partial
  // byte would read past the flags into the globals.
  g_vars.flagCount = static_cast<int32_t>(flagBytes * 8);
  g_vars.globalCount = globalCount;
  g_vars.localBase = kLocalBaseStart;
  return true;
}

void FreeVariableStore() {
  free(g_vars.variableAllocation);
  g_vars.variableAllocation = nullptr;
  g_vars.variableBlock = nullptr;
  g_vars.flagBits = nullptr;
  g_vars.globalVars = nullptr;
  g_vars.localVars = nullptr;
  g_vars.flagCount = 0;
  g_vars.globalCount = 0;
  g_vars.localBase = kLocalBaseStart;
  g_stringVars = StringVariables{};
}

const char16_t* ReadStringVar(int32_t slot) {
  if (slot < 0 || slot >= kStringVarCount) return nullptr;
  char16_t* text = g_stringVars.slots[slot];
  text[kStringVarUnits - 1] = 0;
  return text;
}

int32_t ReadLocal(uint32_t index) {
  return g_vars.localVars && index < static_cast<uint32_t>(kLocalCount) ? g_vars.localVars[index]
                                                                        : 0;
}

void WriteLocal(uint32_t index, int32_t value) {
  if (g_vars.localVars && index < static_cast<uint32_t>(kLocalCount))
    g_vars.localVars[index] = value;
}

int32_t ReadGlobal(uint32_t index) {
  return g_vars.globalVars && index < static_cast<uint32_t>(g_vars.globalCount)
             ? g_vars.globalVars[index]
             : 0;
}

void WriteGlobal(uint32_t index, int32_t value) {
  if (g_vars.globalVars && index < static_cast<uint32_t>(g_vars.globalCount))
    g_vars.globalVars[index] = value;
}

uint8_t ReadFlagByte(uint32_t byteIndex) {
  return g_vars.flagBits && byteIndex < static_cast<uint32_t>(g_vars.flagCount / 8)
             ? g_vars.flagBits[byteIndex]
             : 0;
}

void WriteFlagByte(uint32_t byteIndex, uint8_t value) {
  if (g_vars.flagBits && byteIndex < static_cast<uint32_t>(g_vars.flagCount / 8))
    g_vars.flagBits[byteIndex] = value;
}

int ReadFlag(uint32_t bit) { return (ReadFlagByte(bit / 8) >> (bit % 8)) & 1; }

void WriteFlag(uint32_t bit, int on) {
  uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
  uint8_t b = ReadFlagByte(bit / 8);
  WriteFlagByte(bit / 8, on ? (b | mask) : (b & ~mask));
}

void ClearFlagsAndGlobals() {
  if (!g_vars.variableBlock) return;
  memset(g_vars.variableBlock, 0,
         static_cast<size_t>(g_vars.flagCount / 8) + 4 * static_cast<size_t>(g_vars.globalCount));
}
