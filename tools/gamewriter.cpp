/*
 * Builds scenario packs from a GameSpec and emits hand-made script bytes, little-endian, for
 * fixtures; WriteGame and the ScriptBytes builders share nothing but the byte formats.
 */
#include "tools/gamewriter.h"

#include "script/expr_codes.h"
#include "tools/packwriter.h"

bool WriteGame(const std::string& dir, const GameSpec& spec) {
  ScenarioBasics basics;
  // Width and height replace the default header's screen size; every other header field keeps its
  // default.
  basics.header = DefaultGameHeader();
  basics.header.screenWidth = spec.width;
  basics.header.screenHeight = spec.height;
  basics.systemScript = spec.systemScript;
  basics.firstScript = spec.firstScript;
  ScenarioPackWriter scn = MakeScenarioPack(basics);
  // Extra entries are appended in vector order, so moreEntries[0] becomes entry 4.
  for (const std::vector<uint8_t>& e : spec.moreEntries) scn.Add(e);
  return scn.Write(dir + "/ScnPac.Dat");
}

ScriptBytes& ScriptBytes::Op(uint16_t opcode) { return Word(opcode); }

ScriptBytes& ScriptBytes::Byte(uint8_t b) {
  bytes.push_back(b);
  return *this;
}

// Low byte first: 0x1234 is written as 34 12.
ScriptBytes& ScriptBytes::Word(uint16_t w) {
  bytes.push_back(static_cast<uint8_t>(w));
  bytes.push_back(static_cast<uint8_t>(w >> 8));
  return *this;
}

ScriptBytes& ScriptBytes::Dword(uint32_t d) {
  for (int i = 0; i < 4; i++) bytes.push_back(static_cast<uint8_t>(d >> (8 * i)));
  return *this;
}

ScriptBytes& ScriptBytes::Const(int32_t v) {
  // A number pushed as a 32-bit constant, then the expression's end.
  Byte(kExprConst).Dword(static_cast<uint32_t>(v));
  return Byte(kExprEnd);
}

ScriptBytes ScriptBytes::WaitForever(int32_t t) {
  const uint16_t kWait = 60, kGoto = 10;
  ScriptBytes s;
  // The Dword 0 after the jump opcode is its target, the script's first byte, so the wait repeats
  // without end.
  s.Op(kWait).Const(t).Op(kGoto).Dword(0);
  return s;
}
