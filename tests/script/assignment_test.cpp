/*
 * Runs single "set" statements through ExecAssignment and checks the variable stores they change.
 * Each test loads one statement, and the fixture's Exec requires the leading word to decode to 0
 * and the statement to be consumed exactly to the script's end with no code overrun. The cases
 * cover every compound operator on local, argument, global, array and matrix targets, flag bits,
 * writes past each store, the block's byte layout, the discard target and typed fields of a data
 * buffer.
 */
#include "tests/script/fixture.h"

namespace {

class AssignTest : public ScriptTest {
 protected:
  // Checking pc against scriptLength afterwards catches an assignment that reads too few or too
  // many operand bytes, even when the stored value happens to be right.
  void Exec(const std::string& statement) {
    Load("set " + statement);
    ASSERT_EQ(FetchScriptWord(), 0);
    ExecAssignment();
    EXPECT_EQ(g_machine.pc, g_machine.scriptLength) << statement;
    EXPECT_FALSE(g_machine.codeOverrun) << statement;
  }
};

TEST_F(AssignTest, EveryOperatorOnEveryIntegerTarget) {
  struct Op {
    const char* text;
    // Worked from 12 and 5: 12 / 5 truncates to 2, 12 & 5 is 4, 12 | 5 is 13 and 12 ^ 5 is 9.
    int32_t want;  // from 12, with operand 5
  } ops[] = {{"= 5", 5},  {"+= 5", 17}, {"-= 5", 7}, {"*= 5", 60}, {"/= 5", 2},
             {"&= 5", 4}, {"|= 5", 13}, {"^= 5", 9}, {"++", 13},   {"--", 11}};
  // With the base at 140, A[-2] resolves to local word 138 (140 - 2); the array and matrix forms
  // below resolve to global words 4 and 36 for these operands.
  g_vars.localBase = 140;
  struct Target {
    const char* text;
    int32_t* cell;
  } targets[] = {
      {"L[20]", &g_vars.localVars[20]},
      {"A[-2]", &g_vars.localVars[138]},
      {"G[3]", &g_vars.globalVars[3]},
      {"garr(1, 9, 1 + 2)", &g_vars.globalVars[4]},
      {"gmat(2, 5, 3, 10, 4)", &g_vars.globalVars[36]},
  };
  for (const Target& t : targets) {
    for (const Op& op : ops) {
      *t.cell = 12;
      Exec(std::string(t.text) + " " + op.text);
      EXPECT_EQ(*t.cell, op.want) << t.text << " " << op.text;
    }
  }
}

TEST_F(AssignTest, FlagTargetsSetOnNonZeroAndClearOnZero) {
  Exec("F[13] = 5");
  // Flag 13 is byte 1, bit 5 (13 = 8 + 5), so the byte reads 0x20.
  EXPECT_EQ(g_vars.flagBits[1], 0x20);
  Exec("F[13] = 0");
  EXPECT_EQ(g_vars.flagBits[1], 0);
  Exec("FB[2, 0x81] = 1");
  EXPECT_EQ(g_vars.flagBits[2], 0x81);
  Exec("FB[2, 0x01] = 0");
  EXPECT_EQ(g_vars.flagBits[2], 0x80);
  // Flag 20 is byte 2, bit 4 (0x10), and the 0 it held plus 1 is non-zero, so 0x80 becomes 0x90.
  Exec("F[20]++");  // 0 + 1: set
  EXPECT_EQ(g_vars.flagBits[2], 0x90);
}

TEST_F(AssignTest, OutsideTheStoresWritesAreDropped) {
  // Copies 32 flag bytes, 64 four-byte globals and 1024 bytes of local words; each statement below
  // addresses one past its store (G[64], flag 4000 beyond 256 bits, local word 260 beyond 256) and
  // must leave every byte as it was.
  std::vector<uint8_t> before(g_vars.variableBlock, g_vars.variableBlock + 32 + 64 * 4 + 1024);
  Exec("G[64] = 9");
  Exec("garr(60, 1, 100) = 9");
  Exec("F[4000] = 1");
  Exec("FB[900, 1] = 1");
  g_vars.localBase = 255;
  Exec("A[5] = 9");
  std::vector<uint8_t> after(g_vars.variableBlock, g_vars.variableBlock + before.size());
  EXPECT_EQ(before, after);
}

TEST_F(AssignTest, FlagBytesOfAnyCountKeepTheBlockContiguous) {
  // Global word 2 is stored low byte first at bytes 9 to 12 after the single flag byte, and local
  // word 20 lies 80 bytes past the start of the locals at 1 + 16.
  ASSERT_TRUE(CreateVariableStore(12, 4));  // one flag byte
  Exec("F[3] = 1");
  Exec("G[2] = 0x01020304");
  Exec("L[20] = 7");
  // The flag byte, the four globals, then the local words, with no gap.
  EXPECT_EQ(g_vars.variableBlock[0], 0x08);
  EXPECT_EQ(g_vars.variableBlock[1 + 8], 0x04);
  EXPECT_EQ(g_vars.variableBlock[1 + 11], 0x01);
  EXPECT_EQ(g_vars.variableBlock[1 + 16 + 80], 7);
  EXPECT_EQ(ReadGlobal(2), 0x01020304);
}

TEST_F(AssignTest, DiscardTargetEvaluatesItsOperand) {
  g_vars.localVars[0] = 3;
  // The operand is still read and evaluated so the statement is consumed to its end, but the
  // discard target stores nothing.
  Exec("_ = L[0] + 1");
  EXPECT_EQ(g_vars.localVars[0], 3);
}

TEST_F(AssignTest, DataBufferFieldsByWidthAndStrings) {
  uint8_t* data = static_cast<uint8_t*>(calloc(1, 24));
  SetDataBuffer(1, data, 24);
  // The last field operand is the width in bytes; width 4 writes the value low byte first.
  Exec("field(1, 8, 0, 0, 0, 4) = 0x12345678");
  EXPECT_EQ(data[0], 0x78);
  EXPECT_EQ(data[3], 0x12);
  Exec("field(1, 8, 0, 0, 0, 1) += 1");
  EXPECT_EQ(data[0], 0x79);
  Exec("field(1, 8, 0, 0, 0, 3) = 0x030201");  // a word, then value / 65536
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(data[1], 2);
  EXPECT_EQ(data[2], 3);
  Exec("field(1, 8, 0, 0, 0, 3) = -1");  // -1 / 65536 is 0, not the top byte of -1
  EXPECT_EQ(data[0], 0xFF);
  EXPECT_EQ(data[1], 0xFF);
  EXPECT_EQ(data[2], 0);
  Exec("field(1, 8, 1, 0, 0, 5) = 7");  // no such width: nothing stored
  EXPECT_EQ(data[8], 0);
  // String fields take two bytes per character: "ab" lands at 8 and 10, and += appends after it at
  // 12 and 14, with a zero at 16.
  Exec("field(1, 8, 1, 1, 0, 0) = \"ab\"");
  EXPECT_EQ(data[8], 'a');
  EXPECT_EQ(data[10], 'b');
  Exec("field(1, 8, 1, 1, 0, 0) += \"cd\"");
  EXPECT_EQ(data[12], 'c');
  EXPECT_EQ(data[14], 'd');
  EXPECT_EQ(data[16], 0);
  // A reference stores three bytes: the first operand, then the 16-bit second operand low byte
  // first.
  Exec("field(1, 8, 2, 2, 0, 0) = ref(3, 0x1234)");
  EXPECT_EQ(data[16], 3);
  EXPECT_EQ(data[17], 0x34);
  EXPECT_EQ(data[18], 0x12);
  // A copy that does not fit is cut at the end of the buffer, terminated.
  Exec("field(1, 2, 9, 1, 0, 0) = \"wxyz\"");
  EXPECT_EQ(data[18], 'w');
  EXPECT_EQ(data[20], 'x');
  EXPECT_EQ(data[22], 0);
  EXPECT_EQ(data[23], 0);
  // A field of a slot not loaded: the operands are consumed, nothing stored.
  Exec("field(7, 8, 0, 1, 0, 0) = \"zz\"");
  Exec("field(7, 8, 0, 0, 0, 4) = 5");
}

}  // namespace
