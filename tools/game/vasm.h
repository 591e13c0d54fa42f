// vasm: the script assembler. One instruction a line, opcode by mnemonic or
// number, operands checked against the interpreter's own opcode table
// (script/opcodes.h), expressions in the evaluator's encoding. VasmUsage()
// documents the syntax. With the pack writer it also builds a whole game
// folder (ScnPac.Dat) from script text.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/packformat.h"

struct VasmOutput {
  std::vector<uint8_t> code;
  std::map<std::string, uint32_t> labels;  // label -> byte offset in the code
};

// Assemble one script. On failure *error names the line and the fault.
bool AssembleScript(const std::string& text, std::vector<uint8_t>* code, std::string* error);
bool AssembleScriptLabels(const std::string& text, VasmOutput* out, std::string* error);

// A game: the header and the scenario entries from 2 on. Script entries are
// assembled and LZ-packed (how the engine reads scripts); raw entries are
// assembled and stored as they are (jump tables, data buffers).
struct VasmGame {
  GameHeader header;
  std::vector<PersistentRange> ranges;  // scenario entry 1
  std::map<int, std::string> scripts;
  std::map<int, std::string> rawEntries;
  VasmGame();
};

// Write dir/ScnPac.Dat for the game; dir must exist.
bool BuildGameFolder(const VasmGame& game, const std::string& dir, std::string* error);
// Parse a game text (see VasmUsage: ".game", ".script N", ".raw N").
bool ParseGameText(const std::string& text, VasmGame* game, std::string* error);
bool BuildGameFromText(const std::string& text, const std::string& dir, std::string* error);

const char* VasmUsage();
int VasmMain(int argc, char** argv);
