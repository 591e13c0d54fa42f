#include <algorithm>
#include <climits>

#include "script/expr_codes.h"
#include "tests/script/fixture.h"

namespace {

class EvalTest : public ScriptTest {
 protected:
  // Evaluate hand-made expression bytes; the position must land after them.
  int32_t EvalBytes(const std::vector<uint8_t>& bytes) {
    LoadBytes(bytes);
    int32_t v = EvalExpr();
    EXPECT_EQ(g_machine.pc, bytes.size());
    return v;
  }
  int32_t EvalText(const std::string& expr) {
    Load(".expr " + expr);
    int32_t v = EvalExpr();
    EXPECT_EQ(g_machine.pc, g_machine.scriptLength) << expr;
    return v;
  }
};

std::vector<uint8_t> Binary(int32_t l, int32_t r, uint8_t op) {
  std::vector<uint8_t> v{6};
  PutU32(&v, static_cast<uint32_t>(l));
  v.push_back(6);
  PutU32(&v, static_cast<uint32_t>(r));
  v.push_back(op);
  v.push_back(0xFF);
  return v;
}

TEST_F(EvalTest, OperatorTable) {
  struct Case {
    int32_t l, r;
    uint8_t op;
    int32_t want;
  } cases[] = {
      {2, 3, 12, 6},
      {7, -2, 14, 1},
      {7, -2, 13, -3},
      {-7, 2, 14, -1},
      {2, 1, 25, 0},
      {3, 1, 25, 1},
      {2, 0, 26, 1},
      {0, 0, 26, 0},
      {5, 3, 11, 2},
      {INT_MAX, 1, 10, INT_MIN},
      {0xF0, 0x3C, 15, 0x30},
      {0xF0, 0x0F, 16, 0xFF},
      {6, 3, 17, 5},
      {3, 3, 19, 1},
      {3, 4, 20, 1},
      {3, 3, 21, 1},
      {3, 4, 22, 0},
      {-1, 0, 23, 1},
      {-1, 0, 24, 0},
      // Division and remainder by zero and INT_MIN / -1 yield 0 instead of trapping.
      {5, 0, 13, 0},
      {5, 0, 14, 0},
      {INT_MIN, -1, 13, 0},
      {INT_MIN, -1, 14, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EvalBytes(Binary(c.l, c.r, c.op)), c.want) << c.l << " op" << int(c.op) << " " << c.r;
  EXPECT_EQ(Boxes(), 0u);
}

TEST_F(EvalTest, InfixSyntaxMatchesTheEncoding) {
  EXPECT_EQ(EvalText("2 + 3 * 4"), 14);
  EXPECT_EQ(EvalText("(2 + 3) * 4"), 20);
  EXPECT_EQ(EvalText("-7 / 2"), -3);
  EXPECT_EQ(EvalText("1 < 2 == 1"), 1);
  EXPECT_EQ(EvalText("!0 + !5"), 1);
  EXPECT_EQ(EvalText("1 ? 10 : 20"), 10);
  EXPECT_EQ(EvalText("0 ? 10 : 20"), 20);
  EXPECT_EQ(EvalText("0 ? 1 : 0 ? 2 : 3"), 3);
  EXPECT_EQ(Boxes(), 0u);
}

TEST_F(EvalTest, ImbalanceShowsTheWarningOnceAndKeepsTheBottomValue) {
  std::vector<uint8_t> two{6};
  PutU32(&two, 11);
  two.push_back(6);
  PutU32(&two, 22);
  two.push_back(0xFF);
  EXPECT_EQ(EvalBytes(two), 11);
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_EQ(HeadlessBoxes()[0].caption, "Warning");
  EXPECT_EQ(HeadlessBoxes()[0].text, "計算式が予期せぬエラーを起こしました");

  // Empty: 0 and the box.
  EXPECT_EQ(EvalBytes({0xFF}), 0);
  EXPECT_EQ(Boxes(), 2u);
  // An operator on an empty stack pops nothing real.
  EXPECT_EQ(EvalBytes({10, 0xFF}), 0);
  EXPECT_EQ(Boxes(), 3u);
  // A 65th push is dropped and reported.
  std::vector<uint8_t> many;
  for (int i = 0; i < 65; i++) {
    many.push_back(6);
    PutU32(&many, static_cast<uint32_t>(i + 1));
  }
  for (int i = 0; i < 64; i++) many.push_back(10);
  many.push_back(0xFF);
  EvalBytes(many);
  EXPECT_EQ(Boxes(), 4u);
}

TEST_F(EvalTest, VariablesFlagsAndLocalsBelowTheBase) {
  g_vars.localVars[5] = 55;
  g_vars.localBase = 130;
  g_vars.localVars[129] = -9;
  g_vars.localVars[131] = 31;
  g_vars.globalVars[7] = 70;
  g_vars.globalVars[2 * 4 + 3] = 43;  // gmat base 0, 4 columns, row 2, column 3
  g_vars.flagBits[1] = 0x20;          // bit 13
  EXPECT_EQ(EvalText("L[5]"), 55);
  EXPECT_EQ(EvalText("A[-1]"), -9);
  EXPECT_EQ(EvalText("A[1]"), 31);
  EXPECT_EQ(EvalText("G[7]"), 70);
  EXPECT_EQ(EvalText("garr(5, 10, 2)"), 70);
  EXPECT_EQ(EvalText("gmat(0, 3, 1 + 1, 4, 3)"), 43);
  EXPECT_EQ(EvalText("F[13]"), 1);
  EXPECT_EQ(EvalText("F[12]"), 0);
  EXPECT_EQ(EvalText("FB[1, 0x20]"), 1);
  EXPECT_EQ(EvalText("FB[1, 0x10]"), 0);
  // Outside the stores: 0, no crash.
  EXPECT_EQ(EvalText("G[64]"), 0);
  EXPECT_EQ(EvalText("garr(60, 1, 10)"), 0);
  EXPECT_EQ(EvalText("F[256]"), 0);
  EXPECT_EQ(EvalText("FB[40, 0xFF]"), 0);
  EXPECT_EQ(EvalText("A[200]"), 0);
}

TEST_F(EvalTest, Code18SkipsTheFollowingJump) {
  // 6 1, 18, 9 <to 6 7>, 6 5, FF  -> the jump is skipped, 5 is pushed... and
  // with 0 the jump is taken.
  for (uint32_t cond : {1u, 0u}) {
    std::vector<uint8_t> v{6};
    PutU32(&v, cond);
    v.push_back(18);
    v.push_back(9);
    PutU32(&v, 17);  // offset of the second value
    v.push_back(6);
    PutU32(&v, 5);
    v.push_back(0xFF);
    v.push_back(6);  // offset 17
    PutU32(&v, 7);
    v.push_back(0xFF);
    ASSERT_EQ(v[17], 6);
    LoadBytes(v);
    EXPECT_EQ(EvalExpr(), cond ? 5 : 7);
  }
}

TEST_F(EvalTest, DataBufferFields) {
  uint8_t* data = static_cast<uint8_t*>(calloc(1, 16));
  uint8_t bytes[16] = {0x11, 0x22, 0x33, 0x44, 'H', 0, 'i', 0, 0, 0, 3, 0x34, 0x12, 0, 0, 0};
  memcpy(data, bytes, 16);
  SetDataBuffer(2, data, 16);
  EXPECT_EQ(EvalText("field(2, 4, 0, 0, 0, 1)"), 0x11);
  EXPECT_EQ(EvalText("field(2, 4, 0, 0, 0, 2)"), 0x2211);
  EXPECT_EQ(EvalText("field(2, 4, 0, 0, 0, 3)"), 0x332211);
  EXPECT_EQ(EvalText("field(2, 4, 0, 0, 0, 4)"), 0x44332211);
  EXPECT_EQ(EvalText("field(2, 4, 1, 0, 0, 1)"), 'H');
  EXPECT_EQ(EvalText("field(2, 4, 1, 1, 0, 0)"), 0);
  EXPECT_EQ(g_machine.resultKind, 1);
  EXPECT_EQ(std::u16string(g_machine.stringResult), u"Hi");
  EXPECT_EQ(EvalText("field(2, 5, 2, 2, 0, 0)"), 0x1234);
  EXPECT_EQ(g_machine.resultKind, 2);
  EXPECT_EQ(g_machine.exprScn, 3);
  // Not loaded, past the end, a negative record: 0.
  EXPECT_EQ(EvalText("field(3, 4, 0, 0, 0, 4)"), 0);
  EXPECT_EQ(EvalText("field(2, 4, 3, 0, 2, 4)"), 0);
  EXPECT_EQ(EvalText("field(2, 4, -1, 0, 0, 1)"), 0);
  EXPECT_EQ(EvalText("field(9999, 4, 0, 0, 0, 1)"), 0);
  // A table not loaded gives one 0 whatever the selector; a loaded table
  // with an unknown selector gives nothing, which unbalances the expression.
  size_t boxes = Boxes();
  EXPECT_EQ(EvalText("5 + field(3, 4, 0, 3, 0, 0)"), 5);
  EXPECT_EQ(Boxes(), boxes);
  EXPECT_EQ(EvalText("field(2, 4, 0, 3, 0, 0)"), 0);
  EXPECT_EQ(Boxes(), boxes + 1);
}

// Only the value stack bounds a forward expression: a long sum keeps two
// values on it, and runs whole in an assignment step however many items it
// has.
TEST_F(EvalTest, LongForwardExpressionsRun) {
  // The assignment around a one-term expression, then the end word.
  std::vector<uint8_t> one;
  std::string error;
  ASSERT_TRUE(AssembleScript("G[0] = 1\nend", &one, &error)) << error;
  const std::vector<uint8_t> tail{kExprConst, 1, 0, 0, 0, kExprEnd, 0xFF, 0xFF};
  ASSERT_TRUE(std::equal(tail.begin(), tail.end(), one.end() - 8));
  for (int terms : {2100, 20000}) {
    SCOPED_TRACE(terms);
    std::vector<uint8_t> code(one.begin(), one.end() - 8);
    for (int i = 0; i < terms; i++) {
      code.push_back(kExprConst);
      PutU32(&code, 1);
      if (i > 0) code.push_back(kExprAdd);
    }
    code.insert(code.end(), {kExprEnd, 0xFF, 0xFF});
    LoadBytes(code);
    ResetModeStack();
    g_vars.globalVars[0] = 0;
    Run();
    EXPECT_EQ(g_vars.globalVars[0], terms);
    EXPECT_EQ(TopModeNumber(), kModeEnd);
    EXPECT_EQ(Boxes(), 0u);
  }
}

// An expression whose code 18 takes k jumps back before it ends (a 0 and k
// ones on the stack; each pass pops one), then pushes 7; at position at.
std::vector<uint8_t> BackJumps(uint32_t at, int k) {
  std::vector<uint8_t> v;
  for (int i = 0; i <= k; i++) {
    v.push_back(kExprConst);
    PutU32(&v, i == 0 ? 0 : 1);
  }
  uint32_t loop = at + static_cast<uint32_t>(v.size());
  uint32_t exit = loop + 1 + 2 * kExprJumpItemSize;
  v.push_back(kExprSkipJumpIfTrue);
  v.push_back(kExprJump);
  PutU32(&v, exit);
  v.push_back(kExprJump);
  PutU32(&v, loop);
  v.push_back(kExprConst);
  PutU32(&v, 7);
  v.push_back(kExprEnd);
  return v;
}

// Jumps back are counted over the outermost expression and the expressions
// nested in it together: two nested loops of 3 exceed a budget of 4 that
// either alone fits.
TEST_F(EvalTest, NestedExpressionsShareOneBudgetOfJumpsBack) {
  g_vars.globalVars[7] = 5;
  for (int nested : {1, 2}) {
    SCOPED_TRACE(nested);
    std::vector<uint8_t> v;
    for (int i = 0; i < nested; i++) {
      v.push_back(kExprGlobalArray);
      PutU16(&v, 0);
      PutU16(&v, 0);
      std::vector<uint8_t> inner = BackJumps(static_cast<uint32_t>(v.size()), 3);
      v.insert(v.end(), inner.begin(), inner.end());
      if (i > 0) v.push_back(kExprAdd);
    }
    v.push_back(kExprEnd);
    LoadBytes(v);
    g_machine.exprBackJumpBudget = 4;
    int32_t value = EvalExpr();
    EXPECT_EQ(g_machine.codeOverrun != 0, nested == 2);
    if (nested == 1) {
      EXPECT_EQ(value, 5);
    }
  }
  EXPECT_EQ(Boxes(), 0u);
}

TEST_F(EvalTest, DamagedExpressionsEndWithoutHanging) {
  // A jump back to its own start loops until its budget runs out.
  std::vector<uint8_t> loop{9};
  PutU32(&loop, 0);
  LoadBytes(loop);
  EvalExpr();
  EXPECT_TRUE(g_machine.codeOverrun);
  // An expression that runs off the end of the code.
  LoadBytes({6, 1, 0});
  EvalExpr();
  EXPECT_TRUE(g_machine.codeOverrun);
  // Flag expressions nested past the limit.
  std::vector<uint8_t> deep;
  for (int i = 0; i < 100; i++) {
    deep.push_back(2);
    deep.push_back(1);
  }
  LoadBytes(deep);
  EvalExpr();
  EXPECT_TRUE(g_machine.codeOverrun);
}

}  // namespace
