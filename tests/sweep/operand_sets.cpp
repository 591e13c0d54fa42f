#include "tests/sweep/operand_sets.h"

#include <cstddef>
#include <map>
#include <set>

#include "script/message.h"
#include "script/opcodes.h"
#include "script/signature.h"
#include "tests/sweep/sweep_game.h"

namespace {

const size_t kNoSlot = static_cast<size_t>(-1);

// The values a byte takes: those the signatures test (0, 2, 255), the base
// 1, and the two halves of a signed byte.
const int kByteValues[] = {0, 2, 255, 127, 128};
// The intro bytes of list entries (255 would end the list).
const int kListIntroValues[] = {0, 127, 128, 254};
// Entries a list holds apart from the plain one: none, and more than the
// 128 rows of the name tables.
const int kListLengths[] = {0, 130};
const int kPlainByte = 1;
// An expression's edges: the ends of the 32-bit range, -1, 0, the first
// count past 16 bits and a count that overflows 32 bits once multiplied.
const std::vector<std::string> kExprEdges = {"-2147483648", "2147483647", "-1",
                                             "0",           "65536",      "300000000"};
const std::vector<std::string> kDwordEdges = {"0", "0x7FFFFFFF", "0x80000000", "0xFFFFFFFF"};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A jump table or an argument list of n copies of item.
std::string Bracketed(const std::string& item, int n) {
  std::string out = "[";
  for (int i = 0; i < n; i++) out += (i ? ", " : "") + item;
  return out + "]";
}

std::vector<std::string> ReferenceEdges() {
  std::vector<std::string> refs;
  for (int e = kSweepPicture; e < kSweepEntryEnd; e++) refs.push_back("0:" + std::to_string(e));
  for (const char* odd :
       {"0:0", "0:1", "0:2", "0:3", "0:65535", "1:65535", "-1:0", "127:1", "-128:65535", "default"})
    refs.push_back(odd);
  for (int e : {kSweepMainPicture, kSweepFrameMovie}) refs.push_back("1:" + std::to_string(e));
  return refs;
}

std::vector<std::string> AssignmentEdges() {
  std::vector<std::string> out;
  for (const char* target :
       {"L[255]", "A[-2147483648]", "A[2147483647]", "F[-1]", "F[2147483647]", "FB[65535, 255]",
        "G[65535]", "garr(65535, 65535, -1)", "gmat(65535, 65535, 2147483647, 65535, -2147483648)",
        "field(255, 65535, 2147483647, 0, 4294967295, 4)"})
    for (const char* op : {" = -2147483648", " *= 2147483647", " /= -1", " -= -2147483648"})
      out.push_back(std::string(target) + op);
  out.push_back("field(1, 2, -1, 1, 0, 0) = \"" + Repeat("x", 300) + "\"");
  out.push_back("field(0, 65535, 65535, 2, 0, 0) = ref(127, 65535)");
  return out;
}

// Message blocks: each command that takes an expression with each edge,
// a voice of each edge and texts of no length and of great length.
std::vector<std::string> MessageEdges() {
  std::vector<std::string> out;
  for (int c = kMsgNumber; c <= kMsgLastWithValue; c++)
    for (const std::string& e : kExprEdges)
      out.push_back(".msg " + std::to_string(c) + "(" + e + "), \"x\", 20, 255");
  for (const std::string& d : kDwordEdges) out.push_back(".msg voice(" + d + "), 255");
  out.push_back(".msg \"\", 21, 255");
  out.push_back(".msg 10(0), \"" + Repeat("あ", 600) + "\", 255");
  for (int c = kMsgLineFeed; c <= kMsgShake; c++)
    if (c != kMsgVoice) out.push_back(".msg " + std::to_string(c) + ", 255");
  return out;
}

std::string PlainText(char kind) {
  switch (kind) {
    case 'w':
      return "1";
    case 'd':
    case 'J':
      return kNextLabel;
    case 'e':
      return "1";
    case 'r':
      return "0:" + std::to_string(kSweepPicture);
    case 't':
      return Quoted("a");
    case 'u':
      return Quoted("text");
    case 'c':
      return "rgb(1, 2, 3)";
    case 'k':
      return "0x102030";
    case 'T':
      return Bracketed(kNextLabel, 1);
    case 'a':
      return "[1]";
    case 'A':
      return "L[20] = 1";
    case 'm':
      return ".msg 2(5), \"hi\", 20, voice(7), 30, 255";
  }
  return "";
}

// What one walk of a signature writes. Bytes (of 'b' and list intros) and
// at most one other operand take the plan's values; the rest are plain.
struct Plan {
  std::map<size_t, int> bytes;  // slot -> byte value
  size_t editSlot = kNoSlot;
  std::string editText;
  int listLength = 1;
};

struct Emit {
  const Plan* plan;
  size_t slot = 0;
  int inList = 0;
  std::vector<std::string> operands, data;
  std::vector<char> kinds;  // of every slot, in walk order
  bool landsOnNext = true;

  int Byte(int plain) {
    auto at = plan->bytes.find(slot);
    return at != plan->bytes.end() ? at->second : plain;
  }
};

bool EmitOperand(void* context, char kind, int* byteValue) {
  Emit* e = static_cast<Emit*>(context);
  e->kinds.push_back(kind);
  if (kind == 'b') {
    *byteValue = e->Byte(kPlainByte);
    e->operands.push_back(std::to_string(*byteValue));
    e->slot++;
    return true;
  }
  bool edited = e->slot == e->plan->editSlot;
  std::string text = edited ? e->plan->editText : PlainText(kind);
  // A jump target that names a number sends the script elsewhere.
  if (edited && (kind == 'd' || kind == 'J' || kind == 'T')) e->landsOnNext = false;
  if (kind == 'm') {
    e->data.push_back(text);
  } else {
    e->operands.push_back(text);
    // What the text choice reads before its end offset: no blocks.
    if (kind == 'J') e->data.push_back(".db 255");
  }
  e->slot++;
  return true;
}

bool EmitListEntry(void* context, int* byteValue, bool*) {
  Emit* e = static_cast<Emit*>(context);
  if (e->inList == e->plan->listLength) {
    e->inList = 0;
    e->operands.push_back("255");
    return false;
  }
  e->inList++;
  e->kinds.push_back('L');
  *byteValue = e->Byte(kPlainByte);
  e->operands.push_back(std::to_string(*byteValue));
  e->slot++;
  return true;
}

Emit Walk(int opcode, const Plan& plan) {
  Emit e;
  e.plan = &plan;
  WalkSignature(g_opcodeTable[opcode].signature, SignatureVisitor{&e, EmitOperand, EmitListEntry});
  return e;
}

OperandSet SetOf(int opcode, const Emit& e) {
  OperandSet s;
  s.opcode = opcode;
  s.line = g_opcodeTable[opcode].name;
  for (size_t i = 0; i < e.operands.size(); i++) s.line += (i ? ", " : " ") + e.operands[i];
  s.data = e.data;
  s.landsOnNext = e.landsOnNext;
  return s;
}

}  // namespace

const std::vector<std::string>& EdgeTexts(char kind) {
  static const std::map<char, std::vector<std::string>> edges = {
      {'e', kExprEdges},
      {'w', {"0", "0x7FFF", "0x8000", "0xFFFF"}},
      {'d', kDwordEdges},
      {'J', {"0", "0xFFFFFFFF"}},
      {'r', ReferenceEdges()},
      {'t',
       {Quoted(""), Quoted(Repeat("n", 63)), Quoted(Repeat("n", 64)), Quoted(Repeat("n", 300))}},
      {'u',
       {Quoted(""), Quoted(Repeat("u", 16)), Quoted(Repeat("u", 17)), Quoted(Repeat("u", 300))}},
      {'c', {"rgb(0, 0, 0)", "rgb(255, 255, 255)"}},
      {'k', {"0", "0xFFFFFF"}},
      {'T', {Bracketed(kNextLabel, 0), Bracketed("0xFFFFFFFF", 3), Bracketed(kNextLabel, 300)}},
      {'a', {Bracketed("1", 0), "[-2147483648, 2147483647, -1]", Bracketed("65536", 255)}},
      {'A', AssignmentEdges()},
      {'m', MessageEdges()},
  };
  static const std::vector<std::string> none;
  auto at = edges.find(kind);
  return at != edges.end() ? at->second : none;
}

std::vector<OperandSet> OperandSetsOf(int opcode) {
  std::vector<OperandSet> sets;
  std::set<std::string> seen;
  auto add = [&](const Emit& e) {
    OperandSet s = SetOf(opcode, e);
    std::string key = s.line;
    for (const std::string& d : s.data) key += "\n" + d;
    if (seen.insert(key).second) sets.push_back(s);
  };
  // Each operand of a form in turn takes its kind's edges, from the first
  // slot at which the form differs from the plain one (the slots before it
  // were swept in the plain form).
  auto sweepForm = [&](const Plan& form, size_t from) {
    Emit plain = Walk(opcode, form);
    add(plain);
    for (size_t slot = from; slot < plain.kinds.size(); slot++) {
      char kind = plain.kinds[slot];
      if (kind == 'b' || kind == 'L') continue;
      for (const std::string& text : EdgeTexts(kind)) {
        Plan p = form;
        p.editSlot = slot;
        p.editText = text;
        add(Walk(opcode, p));
      }
    }
  };
  Plan plainForm;
  sweepForm(plainForm, 0);
  Emit plain = Walk(opcode, plainForm);
  bool hasList = false;
  for (size_t slot = 0; slot < plain.kinds.size(); slot++) {
    char kind = plain.kinds[slot];
    if (kind == 'L') {
      hasList = true;
      for (int v : kListIntroValues) {
        Plan p;
        p.bytes[slot] = v;
        add(Walk(opcode, p));
      }
    }
    if (kind != 'b') continue;
    for (int v : kByteValues) {
      Plan p;
      p.bytes[slot] = v;
      sweepForm(p, slot + 1);
    }
  }
  if (hasList)
    for (int n : kListLengths) {
      Plan p;
      p.listLength = n;
      add(Walk(opcode, p));
    }
  return sets;
}
