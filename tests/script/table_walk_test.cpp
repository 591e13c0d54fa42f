// Every opcode of the table, in every form its signature allows, assembled
// from the signature and run for one step (a message block to its end): the
// script position must land on the next instruction, built handlers and
// not-built ones alike.
#include <functional>

#include "script/message.h"
#include "script/opcodes.h"
#include "script/signature.h"
#include "tests/script/fixture.h"

namespace {

// One sample operand text per kind; conditional groups are expanded by the
// choices below.
struct FormBuilder {
  std::vector<std::string> operands;
  std::vector<std::string> dataLines;  // what follows the instruction
  std::vector<int> choices;            // the byte value to give each byte operand
  size_t nextChoice = 0;
  int listEntries = 0;
};

bool SampleOperand(void* context, char kind, int* byteValue) {
  FormBuilder* f = static_cast<FormBuilder*>(context);
  switch (kind) {
    case 'b': {
      int v = f->nextChoice < f->choices.size() ? f->choices[f->nextChoice] : 1;
      f->nextChoice++;
      *byteValue = v;
      f->operands.push_back(std::to_string(v));
      return true;
    }
    case 'w':
      f->operands.push_back("0");
      return true;
    case 'd':
      f->operands.push_back("next");
      return true;
    case 'e':
      f->operands.push_back("0");
      return true;
    case 'r':
      f->operands.push_back("1:1");
      return true;
    case 't':
      f->operands.push_back("\"name\"");
      return true;
    case 'u':
      f->operands.push_back("\"text\"");
      return true;
    case 'c':
      f->operands.push_back("rgb(1, 2, 3)");
      return true;
    case 'k':
      f->operands.push_back("0x102030");
      return true;
    case 'T':
      f->operands.push_back("[next]");
      return true;
    case 'a':
      f->operands.push_back("[1]");
      return true;
    case 'A':
      f->operands.push_back("L[20] = 1");
      return true;
    case 'm':
      f->dataLines.push_back(".msg 2(5), \"hi\", 20, voice(7), 30, 255");
      return true;
    case 'J':
      f->operands.push_back("next");
      f->dataLines.push_back(".db 255");
      return true;
  }
  return false;
}

// One list entry, then the end byte.
bool SampleListEntry(void* context, int* byteValue, bool*) {
  FormBuilder* f = static_cast<FormBuilder*>(context);
  int v = f->listEntries++ % 2 == 0 ? 1 : 255;
  f->operands.push_back(std::to_string(v));
  *byteValue = v;
  return v != 255;
}

// Byte values that take each branch of the groups: 255, 0, 2 and 1.
const int kByteValues[] = {255, 0, 2, 1};

std::vector<std::vector<int>> ChoiceSets(const char* signature) {
  // Count the byte operands of the longest form, then try each value for
  // each byte (forms differ only through these values).
  FormBuilder probe;
  probe.choices.assign(16, 0);
  SignatureVisitor v{&probe, SampleOperand, SampleListEntry};
  WalkSignature(signature, v);
  size_t bytes = probe.nextChoice;
  std::vector<std::vector<int>> sets{std::vector<int>(bytes, 1)};
  for (size_t i = 0; i < bytes; i++)
    for (int value : kByteValues) {
      std::vector<int> c(bytes, 1);
      for (size_t j = 0; j < i; j++) c[j] = 0;
      c[i] = value;
      sets.push_back(c);
    }
  return sets;
}

class TableWalkTest : public ScriptTest {};

TEST_F(TableWalkTest, EverySignatureIsWellFormedAndEveryNameUnique) {
  for (int op = 0; op < kOpcodeCount; op++) {
    EXPECT_TRUE(SignatureWellFormed(g_opcodeTable[op].signature)) << op;
    ASSERT_NE(g_opcodeTable[op].handler, nullptr) << op;
    EXPECT_EQ(FindOpcode(g_opcodeTable[op].name), op) << g_opcodeTable[op].name;
  }
  for (int op : {2, 7, 8, 9, 22, 23, 180, 194, 205, 218}) {
    EXPECT_EQ(g_opcodeTable[op].handler, OpNop) << op;
    EXPECT_STREQ(g_opcodeTable[op].signature, "") << op;
  }
  EXPECT_EQ(g_opcodeTable[1].handler, g_opcodeTable[3].handler);
  EXPECT_EQ(g_opcodeTable[1].handler, g_opcodeTable[4].handler);
  EXPECT_EQ(g_opcodeTable[184].handler, g_opcodeTable[185].handler);
}

TEST_F(TableWalkTest, EveryOpcodeInEveryFormLandsOnTheNextInstruction) {
  int forms = 0;
  for (int op = 0; op < kOpcodeCount; op++) {
    // Whole-script loads move to another script; their own tests cover them.
    if (op == 184 || op == 185 || op == 186 || op == 201) continue;
    for (const std::vector<int>& choices : ChoiceSets(g_opcodeTable[op].signature)) {
      FormBuilder f;
      f.choices = choices;
      SignatureVisitor v{&f, SampleOperand, SampleListEntry};
      ASSERT_TRUE(WalkSignature(g_opcodeTable[op].signature, v)) << op;
      std::string line = std::string(g_opcodeTable[op].name);
      for (size_t i = 0; i < f.operands.size(); i++) line += (i ? ", " : " ") + f.operands[i];
      std::string text = line + "\n";
      for (const std::string& d : f.dataLines) text += d + "\n";
      text += "next: end\n";
      SCOPED_TRACE(text);
      Load(text);
      ResetModeStack();
      g_machine.callDepth = 0;
      g_machine.systemDepth = 0;
      g_vars.localBase = kLocalBaseStart;
      SelectScriptCode();
      StepScript();
      // A message block runs in mode 1 until its end byte, its typing (an
      // opcode before may have left automatic mode on) shown at once.
      for (int pass = 0; pass < 64; pass++) {
        if (TopModeNumber() == kModeMessageBlock)
          ExecMessageCommands();
        else if (TopModeNumber() == kModeMessageTyping)
          RevealMessageStep();
        else if (TopModeNumber() == kModeTimedWait && g_modes.top > 0)
          PopMode();
        else
          break;
      }
      EXPECT_FALSE(g_machine.codeOverrun);
      EXPECT_EQ(g_machine.pc, Label("next"));
      forms++;
    }
  }
  EXPECT_GT(forms, kOpcodeCount);
}

}  // namespace
