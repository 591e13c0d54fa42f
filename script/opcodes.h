// The opcode table: one row per opcode 0-325 with its name (the assembler's
// mnemonic), its operand signature (script/signature.h) and its handler.
#pragma once

#include <cstdint>

typedef int (*OpcodeHandler)();

struct OpcodeRow {
  const char* name;
  const char* signature;
  OpcodeHandler handler;
};

enum : int { kOpcodeCount = 326 };

extern const OpcodeRow g_opcodeTable[kOpcodeCount];

// Call the handler of an opcode. Opcodes past the table end the script in
// an orderly way (traced, mode 27) instead of indexing past it.
int DispatchOpcode(uint16_t opcode);
// The opcode with this mnemonic, or -1.
int FindOpcode(const char* name);

// The shared empty handler of the no-operation opcodes.
int OpNop();
