// Operand signatures of the opcodes: one small grammar read both by the
// interpreter (to skip an opcode's operands) and by the script assembler (to
// check and encode operands), so the two cannot disagree.
//
//   signature := item*              blanks between items are ignored
//   item      := [count] kind       count: decimal repeat, e.g. "6e"
//              | "(" test ":" signature ["|" signature] ")"
//              | "L(" signature ")"
//   test      := ("=" | "!") number applied to the last byte operand read
//   kinds:
//     b byte       w word         d dword (jump target, colour, number)
//     e expression r resource reference (pack -2 alone, else pack and word)
//     t Shift-JIS text, 0-terminated    u UTF-16 text, 0-terminated
//     c rgb: 3 bytes and an ignored byte k rgb24: byte, word, ignored byte
//     T jump table: word count, count dwords
//     a arguments: byte count, count expressions
//     A assignment statement
//     m message block: commands up to the end byte 255
//     J end offset (dword): what lies before it belongs to the opcode
//   "( test : x | y )" reads x when the last byte passes the test, else y.
//   "L(x)" is a list: a byte introduces each entry x; the byte 255 ends it.
#pragma once

struct SignatureVisitor {
  void* context;
  // One operand of a kind. For 'b' the byte's value goes to *byteValue.
  // Returns false to stop the walk.
  bool (*operand)(void* context, char kind, int* byteValue);
  // The introducing byte of the next list entry: false when it is 255 (the
  // end byte, consumed) or the walk must stop; *stop tells the two apart.
  bool (*listEntry)(void* context, int* byteValue, bool* stop);
};

// Walk a signature, calling the visitor for each operand in order. Returns
// false when the visitor stopped or the signature is malformed.
bool WalkSignature(const char* signature, const SignatureVisitor& visitor);
// Whether the text is a well-formed signature (for the table's own test).
bool SignatureWellFormed(const char* signature);
// Skip the operands of a signature at the script position.
void SkipOperands(const char* signature);
// Skip a message block (its commands and their operands, up to byte 255).
void SkipMessageBlock();
