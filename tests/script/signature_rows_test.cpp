// The operand layouts of the opcodes whose rows are easy to get wrong,
// written out byte by byte without the assembler: the table walk checks that
// each handler reads what its row's signature says, this checks that the
// signature says what the scripts hold (conditional bytes, lists, resource
// references behind a selector byte, 24-bit colours, message blocks and the
// text choice's end offset).
#include <string>

#include "script/opcodes.h"
#include "script/signature.h"
#include "tests/script/fixture.h"

namespace {

struct Code {
  std::vector<uint8_t> v;
  Code& b(uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    return *this;
  }
  Code& w(uint32_t x) {
    PutU16(&v, x);
    return *this;
  }
  Code& d(uint32_t x) {
    PutU32(&v, x);
    return *this;
  }
  // A constant expression: code 6, the value, the end byte.
  Code& e(int32_t x = 0) { return b(6).d(static_cast<uint32_t>(x)).b(0xFF); }
  Code& ref(int pack, uint32_t entry) {
    b(static_cast<uint32_t>(pack));
    return pack == -2 ? *this : w(entry);
  }
  Code& text(const std::string& s) {
    for (char c : s) b(static_cast<uint8_t>(c));
    return b(0);
  }
  Code& wtext(const std::string& s) {
    for (char c : s) w(static_cast<uint8_t>(c));
    return w(0);
  }
};

struct Case {
  const char* what;
  uint16_t opcode;
  std::vector<uint8_t> operands;
};

// Operands written as the scripts hold them; each must be read exactly.
std::vector<Case> Cases() {
  std::vector<Case> c;
  auto add = [&c](const char* what, uint16_t op, const Code& code) {
    c.push_back({what, op, code.v});
  };
  add("27 long form", 27, Code().b(255).e(13).b(1));
  add("27 short form", 27, Code().b(0).w(1).b(0x20).b(0));
  add("28 word only after flag 0", 28,
      Code().b(3).text("bgm01").b(0).w(7).b(4).text("x").b(1).b(255));
  add("30 index and dword", 30, Code().b(1).d(0x00FF00FF).b(2).d(5).b(255));
  add("31 byte word expr", 31, Code().b(1).w(2).e(3));
  add("34 short", 34, Code().d(5).b(255));
  add("34 long", 34, Code().d(5).b(0).e(2));
  add("42 short", 42, Code().e(0).b(255));
  add("42 effect only", 42, Code().e(0).b(0).e(1).b(255));
  add("42 rectangle", 42, Code().e(0).b(0).e(1).b(0).e(0).e(0).e(8).e(8));
  add("47 colour face", 47, Code().b(255).e(1).e(2).e(3));
  add("47 image face", 47, Code().b(0).ref(1, 2));
  add("47 image face, default pair", 47, Code().b(0).ref(-2, 0));
  add("55 words then expr", 55, Code().w(1).w(4).e(2));
  add("56 ref and two words", 56, Code().ref(1, 9).w(1).w(0));
  add("57 delay follows 0", 57, Code().e(1).b(0).e(5));
  add("57 no delay", 57, Code().e(1).b(1));
  add("67 y follows 0", 67, Code().e(0).b(0).e(0));
  add("67 window", 67, Code().e(0).b(1));
  add("98 key target rect", 98, Code().e(1).d(0).e(0).e(0).e(4).e(4));
  add("109 index, four values, own place", 109, Code().e(0).e(0).e(0).e(0).e(0).b(255));
  add("109 index, four values, place", 109, Code().e(0).e(0).e(0).e(0).e(0).b(0).e(1).e(2));
  add("110 mask byte then short", 110, Code().e(0).e(1).b(0).b(255));
  add("117 black", 117, Code().e(50).b(255));
  add("117 colour", 117, Code().e(50).b(0).b(1).b(2).b(3).b(0));
  add("145 colour face", 145, Code().b(255).e(1).e(2).e(3));
  add("145 image face", 145, Code().b(1).ref(0, 300));
  add("173 numbered voice", 173, Code().e(0).b(255));
  add("173 voice dword", 173, Code().e(0).b(0).d(77));
  add("207 six values two dwords", 207, Code().e(1).e(2).e(3).e(4).e(5).e(6).d(0).d(0));
  add("209 rgb24 twice and wide text", 209,
      Code().e(0).e(0).e(0).e(0).e(0).b(1).w(2).b(0).b(3).w(4).b(0).wtext("name"));
  add("213 wide text", 213, Code().e(1).wtext("abc"));
  add("216 off", 216, Code().b(255));
  add("216 on", 216, Code().b(0).e(8));
  add("219 prefix and number", 219, Code().text("shot").e(7));
  add("232 dword colour", 232, Code().e(1).e(0).d(0xFFFFFF));
  add("241 short", 241, Code().e(1).ref(1, 2).b(255));
  add("241 long", 241, Code().e(1).ref(1, 2).b(0).e(0).e(0).e(0).e(0).e(0));
  add("245 defaults", 245, Code().e(1).ref(1, 2).b(255));
  add("245 flags", 245, Code().e(1).ref(1, 2).b(0).e(3).b(255));
  add("245 flags and place", 245, Code().e(1).ref(-2, 0).b(0).e(3).b(0).e(1).e(2));
  add("274 byte", 274, Code().e(1).b(0));
  add("277 byte", 277, Code().e(1).e(2).e(3).b(255));
  add("286 every layer", 286, Code().b(255));
  add("286 one layer", 286, Code().b(0).e(1).b(255));
  add("286 one layer from a key", 286, Code().b(0).e(1).b(0).e(2));
  add("297 place", 297, Code().text("item").text("img").e(1).b(0).e(10).e(20));
  add("299 name rect colour", 299, Code().text("c").e(0).e(0).e(4).e(4).d(0xFF));
  add("303 first set takes an expr", 303, Code().e(1));
  add("310 dword before the rect", 310, Code().text("s").text("img").d(9).e(0).e(0).e(4).e(4));
  add("320 second set takes none", 320, Code());
  return c;
}

class SignatureRowsTest : public ScriptTest {
 protected:
  // Load one instruction followed by the end word and run it once.
  void StepOne(uint16_t opcode, const std::vector<uint8_t>& operands) {
    std::vector<uint8_t> code;
    PutU16(&code, opcode);
    code.insert(code.end(), operands.begin(), operands.end());
    PutU16(&code, 0xFFFF);
    LoadBytes(code);
    ResetModeStack();
    StepScript();
  }
};

TEST_F(SignatureRowsTest, HandWrittenOperandsAreReadExactly) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    StepOne(c.opcode, c.operands);
    EXPECT_FALSE(g_machine.codeOverrun);
    EXPECT_EQ(g_machine.pc, 2 + c.operands.size());
  }
}

TEST_F(SignatureRowsTest, FlagBitsLongAndShortFormsSetTheSameBit) {
  StepOne(27, Code().b(255).e(13).b(1).v);
  EXPECT_EQ(ReadFlagByte(1), 0x20);
  StepOne(27, Code().b(0).w(1).b(0x20).b(0).v);
  EXPECT_EQ(ReadFlagByte(1), 0);
}

TEST_F(SignatureRowsTest, NameTableWordOnlyAfterFlagZero) {
  StepOne(28, Code().b(3).text("bgm01").b(0).w(7).b(4).text("x").b(1).b(255).v);
  EXPECT_STREQ(g_services.musicNames[3].name, "bgm01");
  EXPECT_EQ(g_services.musicNames[3].value, 7);
  EXPECT_STREQ(g_services.musicNames[4].name, "x");
  EXPECT_EQ(g_services.musicNames[4].value, 0);
}

// A message block: text, numbers, the style commands with their expression,
// the bare commands, a voice number and ignored bytes, up to the end byte.
TEST_F(SignatureRowsTest, MessageBlockIsSkippedToItsEndByte) {
  Code block;
  block.b(0).wtext("hi").b(1).e(5).b(2).e(3).b(19).e(1).b(20).b(21).b(22).b(23);
  block.b(24).d(1234).b(25).b(26).b(254).b(255);
  LoadBytes(block.v);
  SkipOperands(g_opcodeTable[72].signature);
  EXPECT_FALSE(g_machine.codeOverrun);
  EXPECT_EQ(g_machine.pc, block.v.size());
}

// The text choice: five expressions and the end offset; its blocks of
// conditions and choices lie before that offset and are not read.
TEST_F(SignatureRowsTest, TextChoiceGoesToItsEndOffset) {
  Code c;
  c.e(0).e(1).e(0).e(0).e(1);
  size_t endAt = c.v.size();
  c.d(0);
  // One always-matching block with one choice, then the list's end byte.
  c.b(254).b(1);
  size_t nextAt = c.v.size();
  c.d(0).wtext("yes").b(255);
  uint32_t end = static_cast<uint32_t>(2 + c.v.size());
  for (int i = 0; i < 4; i++) {
    c.v[endAt + i] = static_cast<uint8_t>(end >> (8 * i));
    c.v[nextAt + i] = static_cast<uint8_t>((end - 1) >> (8 * i));
  }
  StepOne(88, c.v);
  EXPECT_FALSE(g_machine.codeOverrun);
  EXPECT_EQ(g_machine.pc, end);
}

}  // namespace
