// Operand sets for every row of the opcode table, made from the row's
// operand signature (script/signature.h): each operand in turn takes the
// values at the edges of its kind (INT_MIN, INT_MAX, -1, 0 and huge counts
// for an expression; missing and odd entries for a reference; empty and
// over-long texts) while the others keep a plain value, and every byte
// that chooses a form takes the values that choose each form. A new row
// or a changed signature is swept without a change here.
#pragma once

#include <string>
#include <vector>

struct OperandSet {
  int opcode = 0;
  std::string line;               // the instruction, as the assembler reads it
  std::vector<std::string> data;  // lines that belong to it (a message block)
  // Every jump target names the instruction after it, so the script
  // position must land there after one step.
  bool landsOnNext = true;
};

// The label the plain jump targets name: the instruction after the set.
inline constexpr const char kNextLabel[] = "next";

// The operand texts a kind's edges take (for the figures and the tests).
const std::vector<std::string>& EdgeTexts(char kind);
// Every set of one row, the plain one first.
std::vector<OperandSet> OperandSetsOf(int opcode);
