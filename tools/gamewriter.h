// Whole game folders made from a few lines: a scenario pack with the game
// header, the persistent ranges and the scripts, for tests, the demo game
// and benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GameSpec {
  int width = 640, height = 480;
  std::vector<uint8_t> firstScript = {0xFF, 0xFF};   // scenario entry 3
  std::vector<uint8_t> systemScript = {0xFF, 0xFF};  // scenario entry 2
  // Further scenario entries from 4 on (stored as given).
  std::vector<std::vector<uint8_t>> moreEntries;
};

// Write dir/ScnPac.Dat for the game; false when it cannot be written.
bool WriteGame(const std::string& dir, const GameSpec& spec);

// Script bytes by hand, for fixtures that need no assembler.
struct ScriptBytes {
  std::vector<uint8_t> bytes;
  ScriptBytes& Op(uint16_t opcode);
  ScriptBytes& Byte(uint8_t b);
  ScriptBytes& Word(uint16_t w);
  ScriptBytes& Dword(uint32_t d);
  // A constant expression.
  ScriptBytes& Const(int32_t v);
  // A script that waits t hundredths of a second, over and over.
  static ScriptBytes WaitForever(int32_t t);
};
