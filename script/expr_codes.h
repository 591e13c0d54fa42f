// The item codes of the script's reverse-Polish expressions: the evaluator
// (script/machine.cpp) reads them and the assembler (tools/vasm.cpp) writes
// them. Each item is a code byte and the operands its row names; the byte
// kExprEnd ends the expression.
#pragma once

#include <cstdint>

enum ExprCode : uint8_t {
  kExprLocal = 0,         // byte n: push local word n
  kExprFrameLocal = 1,    // u32 k: push the local word at the frame's base + k (k wraps)
  kExprFlag = 2,          // form byte (ExprFlagForm), its operands: push the flag as 0 or 1
  kExprGlobal = 3,        // u16 i: push global i
  kExprGlobalArray = 4,   // u16 base, u16 length (unused), expression e: push global base + e
  kExprGlobalMatrix = 5,  // u16 base, u16 rows (unused), expression r, u16 columns, expression c
  kExprConst = 6,         // u32 v: push v
  kExprField = 7,         // a data-buffer field: table, record size, expression, selector, ...
  kExprRandom = 8,        // u32 n: push a random number below n
  kExprJump = 9,          // u32 p: continue the expression at code position p
  // Binary operators: pop right, pop left, push left op right (signed
  // 32-bit, wrapping).
  kExprAdd = 10,
  kExprSubtract = 11,
  kExprMultiply = 12,
  kExprDivide = 13,     // quotient truncated toward zero
  kExprRemainder = 14,  // sign of the dividend
  kExprBitAnd = 15,
  kExprBitOr = 16,
  kExprBitXor = 17,
  // Pop; when non-zero, skip the kExprJump item that follows. With the jump
  // it builds conditional and short-circuit expressions.
  kExprSkipJumpIfTrue = 18,
  kExprEqual = 19,
  kExprNotEqual = 20,
  kExprLessOrEqual = 21,
  kExprGreaterOrEqual = 22,
  kExprLess = 23,
  kExprGreater = 24,
  kExprAnd = 25,  // 1 when the bitwise AND of the two is non-zero (so 2 and 1 give 0)
  kExprOr = 26,   // 1 when either is non-zero
  kExprEnd = 0xFF,
};

// The first and last binary operator codes (kExprSkipJumpIfTrue lies
// between them and is not one).
constexpr uint8_t kExprFirstOperator = kExprAdd;
constexpr uint8_t kExprLastOperator = kExprOr;
// What kExprSkipJumpIfTrue skips: a kExprJump code and its u32 position.
constexpr uint32_t kExprJumpItemSize = 5;

// The form byte after kExprFlag.
enum ExprFlagForm : uint8_t {
  kFlagFormByte = 0,  // u16 byte index, byte mask: 1 when the byte AND the mask is non-zero
  kFlagFormBit = 1,   // (any non-zero form) an expression n: flag bit n
};

// The target of an assignment is named as its expression item is: a code of
// the same meaning (kExprLocal to kExprGlobalMatrix, kExprField) and that
// item's operands. Any other code names no target: the value is computed
// and dropped (the assembler writes kExprConst for it).
constexpr uint8_t kAssignDiscard = kExprConst;

// The operator byte of an assignment, after the target and a separator.
enum AssignOp : uint8_t {
  kAssignSet = 0,          // expression
  kAssignAdd = 1,          // expression; wrapping
  kAssignSubtract = 2,     // expression; wrapping
  kAssignMultiply = 3,     // expression; wrapping
  kAssignDivide = 4,       // expression; as kExprDivide
  kAssignAnd = 5,          // expression
  kAssignOr = 6,           // expression
  kAssignXor = 7,          // expression
  kAssignIncrement = 8,    // no operand
  kAssignDecrement = 9,    // no operand
  kAssignText = 10,        // inline UTF-16 text into a field
  kAssignAppendText = 11,  // inline UTF-16 text appended to a field's
  kAssignReference = 12,   // byte pack, u16 entry: a resource reference into a field
};
// The operators that take an expression.
constexpr uint8_t kAssignLastWithExpression = kAssignXor;
