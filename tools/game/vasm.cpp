/*
 * Assembles a text script language into the byte code read by the script evaluator, and builds a
 * game's ScnPac.Dat from a sectioned game text. Each operand text goes through the Parser into a
 * Node tree, and EmitExpr writes that tree in reverse-Polish order with end bytes for nested
 * parts. Instruction looks up an opcode and walks its signature, and the EncodeOperand and
 * EncodeListEntry callbacks take the operand texts one by one from an OperandStream. AssemblePass
 * runs twice over the same text on one Asm. The first run records the label offsets and the second
 * writes the code with them and checks that every label landed at the same offset.
 */
#include "tools/game/vasm.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/file.h"
#include "platform/text.h"
#include "script/expr_codes.h"
#include "script/opcodes.h"
#include "script/signature.h"
#include "tools/lzpack.h"
#include "tools/packwriter.h"

namespace {

// ---------------------------------------------------------------------------
// Expressions: parsed into a tree, then written in the evaluator's
// reverse-Polish encoding.

enum class NodeKind {
  Const,      // kExprConst
  Local,      // kExprLocal
  Arg,        // kExprFrameLocal
  FlagBit,    // kExprFlag, kFlagFormBit
  FlagByte,   // kExprFlag, kFlagFormByte
  Global,     // kExprGlobal
  GlobalArr,  // kExprGlobalArray
  GlobalMat,  // kExprGlobalMatrix
  Field,      // kExprField
  Rand,       // kExprRandom
  Binary,     // the operators kExprAdd to kExprOr
  Cond,       // kExprSkipJumpIfTrue and kExprJump
  // Not and Neg have no evaluator code of their own. EmitExpr writes them as a comparison with 0
  // and a subtraction from 0.
  Not,
  Neg,
};

// One parsed expression. The meaning of consts and kids depends on kind, and their order is the
// order in which EmitExpr writes them. For Cond, kids holds the condition, the true branch and the
// false branch.
struct Node {
  NodeKind kind;
  int64_t value = 0;                        // Const; Binary: the operator code
  std::vector<int64_t> consts;              // constant operands
  std::vector<std::unique_ptr<Node>> kids;  // nested expressions
  bool unresolved = false;                  // holds a label not yet known
};

typedef std::unique_ptr<Node> NodePtr;

// The state of one assembly. out is cleared at the start of each pass, but labels carries over
// from the first pass to the second, so a label can be used before the line that defines it.
struct Asm {
  std::vector<uint8_t> out;
  std::map<std::string, uint32_t> labels;
  bool finalPass = false;
  std::string error;

  // Only the first message is kept, so a later failure on the way back up cannot hide the cause.
  // It always returns false, which lets callers write return a->Fail(...).
  bool Fail(const std::string& message) {
    if (error.empty()) error = message;
    return false;
  }
  void Byte(uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
  // Little-endian, low byte first. For example, Word(0x1234) writes 34 12, and Dword(0x11223344)
  // writes 44 33 22 11.
  void Word(uint32_t v) {
    Byte(v);
    Byte(v >> 8);
  }
  void Dword(uint32_t v) {
    Word(v);
    Word(v >> 16);
  }
  // The offset of the next byte from the start of the script. This is the value a label gets.
  uint32_t Here() const { return static_cast<uint32_t>(out.size()); }
};

bool IsIdentStart(char c) { return isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// The dot counts as an identifier character after the first one, so a name like a.b is one label.
// A leading dot still marks a directive, because IsIdentStart refuses it.
bool IsIdent(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && isspace(static_cast<unsigned char>(s[a]))) a++;
  while (b > a && isspace(static_cast<unsigned char>(s[b - 1]))) b--;
  return s.substr(a, b - a);
}

// Split at commas outside brackets and strings.
std::vector<std::string> SplitOperands(const std::string& s) {
  // Brackets of both kinds raise and lower one shared depth. Inside quotes, a backslash and the
  // character after it are copied together, so \" does not end the string and a comma in a string
  // never splits. For example, f(1, 2), "x,y" splits into two parts.
  std::vector<std::string> parts;
  int depth = 0;
  bool quote = false;
  std::string cur;
  for (size_t i = 0; i < s.size(); i++) {
    char c = s[i];
    if (quote) {
      cur += c;
      if (c == '\\' && i + 1 < s.size()) {
        cur += s[++i];
      } else if (c == '"') {
        quote = false;
      }
      continue;
    }
    if (c == '"') quote = true;
    if (c == '(' || c == '[') depth++;
    if (c == ')' || c == ']') depth--;
    if (c == ',' && depth == 0) {
      parts.push_back(Trim(cur));
      cur.clear();
      continue;
    }
    cur += c;
  }
  // Empty input gives no operands at all. A trailing empty part is kept once any comma was seen,
  // so "1," yields two operands and the operand count check reports it.
  if (!Trim(cur).empty() || !parts.empty()) parts.push_back(Trim(cur));
  return parts;
}

// A recursive-descent parser over one operand text, with C precedence. Label names are looked up
// in the Asm. In the first pass an unknown label becomes a constant 0 marked unresolved; in the
// final pass it is an error. After the first failure ok_ stays false and err_ keeps that first
// message together with the whole text.
class Parser {
 public:
  Parser(Asm* a, const std::string& s) : a_(a), s_(s) {}

  NodePtr Expression() { return Ternary(); }

  bool AtEnd() {
    Blanks();
    return i_ >= s_.size();
  }
  size_t Position() const { return i_; }
  bool Ok() const { return ok_; }
  const std::string& Error() const { return err_; }

  bool Fail(const std::string& m) {
    if (ok_) err_ = m + " in \"" + s_ + "\"";
    ok_ = false;
    return false;
  }

  // A constant: an expression made of numbers and labels only.
  bool ConstValue(const Node& n, int64_t* v) {
    // Folds only literals, negation and the operators + - * & |. Variables, rand(), comparisons,
    // division and ?: make the value non-constant. For example, with label base at 0x100, base+2*4
    // folds to 0x108.
    switch (n.kind) {
      case NodeKind::Const:
        *v = n.value;
        return true;
      case NodeKind::Neg: {
        int64_t x;
        if (!ConstValue(*n.kids[0], &x)) return false;
        *v = -x;
        return true;
      }
      case NodeKind::Binary: {
        int64_t l, r;
        if (!ConstValue(*n.kids[0], &l) || !ConstValue(*n.kids[1], &r)) return false;
        switch (n.value) {
          case kExprAdd:
            *v = l + r;
            return true;
          case kExprSubtract:
            *v = l - r;
            return true;
          case kExprMultiply:
            *v = l * r;
            return true;
          case kExprBitAnd:
            *v = l & r;
            return true;
          case kExprBitOr:
            *v = l | r;
            return true;
          default:
            return false;
        }
      }
      default:
        return false;
    }
  }

  // Leaves the cursor after the expression. The caller checks AtEnd to refuse trailing text.
  bool Const(int64_t* v) {
    NodePtr n = Expression();
    if (!n || !ok_) return false;
    if (!ConstValue(*n, v)) return Fail("a constant is needed");
    return true;
  }

 private:
  Asm* a_;
  std::string s_;
  size_t i_ = 0;
  bool ok_ = true;
  std::string err_;

  void Blanks() {
    while (i_ < s_.size() && isspace(static_cast<unsigned char>(s_[i_]))) i_++;
  }
  // Blanks are skipped first, so operators may have spaces on either side.
  bool Peek(const char* t) {
    Blanks();
    return s_.compare(i_, strlen(t), t) == 0;
  }
  bool Take(const char* t) {
    if (!Peek(t)) return false;
    i_ += strlen(t);
    return true;
  }
  // On a miss it records "expected X" through Fail and returns false.
  bool Expect(const char* t) { return Take(t) || Fail(std::string("expected ") + t); }

  NodePtr Make(NodeKind k) {
    NodePtr n(new Node);
    n->kind = k;
    return n;
  }
  // Operand order is kept: l is written before r, so a - b becomes a b subtract.
  NodePtr Binary(int op, NodePtr l, NodePtr r) {
    NodePtr n = Make(NodeKind::Binary);
    n->value = op;
    if (l->unresolved || r->unresolved) n->unresolved = true;
    n->kids.push_back(std::move(l));
    n->kids.push_back(std::move(r));
    return n;
  }

  // The condition is Level(0), so ?: binds more loosely than ||. Both branches are parsed with
  // Ternary, which makes the operator right-associative: a ? b : c ? d : e groups as a ? b : (c ?
  // d : e).
  NodePtr Ternary() {
    NodePtr c = Level(0);
    if (!c) return nullptr;
    if (!Take("?")) return c;
    NodePtr t = Ternary();
    if (!t || !Expect(":")) return nullptr;
    NodePtr f = Ternary();
    if (!f) return nullptr;
    NodePtr n = Make(NodeKind::Cond);
    n->kids.push_back(std::move(c));
    n->kids.push_back(std::move(t));
    n->kids.push_back(std::move(f));
    return n;
  }

  // Binary levels, loosest first.
  NodePtr Level(int level) {
    // Level 0 is || and the last row is * / %. One step past the table, parsing goes to Unary. The
    // loop makes each level left-associative: 1 - 2 - 3 parses as (1 - 2) - 3.
    struct OpName {
      const char* text;
      int code;
    };
    static const std::vector<std::vector<OpName>> kLevels = {
        {{"||", kExprOr}},
        {{"&&", kExprAnd}},
        {{"|", kExprBitOr}},
        {{"^", kExprBitXor}},
        {{"&", kExprBitAnd}},
        {{"==", kExprEqual}, {"!=", kExprNotEqual}},
        {{"<=", kExprLessOrEqual},
         {">=", kExprGreaterOrEqual},
         {"<", kExprLess},
         {">", kExprGreater}},
        {{"+", kExprAdd}, {"-", kExprSubtract}},
        {{"*", kExprMultiply}, {"/", kExprDivide}, {"%", kExprRemainder}},
    };
    // Every level first parses a full operand at the next tighter level, then loops over operators
    // of its own row.
    if (level == static_cast<int>(kLevels.size())) return Unary();
    NodePtr l = Level(level + 1);
    while (l && ok_) {
      int code = 0;
      for (const OpName& op : kLevels[level]) {
        // "|" must not take "||", "&" not "&&", "<" not "<=".
        if (Peek(op.text)) {
          // Within a row, two-character operators are listed before the one-character ones, so <=
          // is matched before < is tried.
          size_t len = strlen(op.text);
          char next = i_ + len < s_.size() ? s_[i_ + len] : 0;
          // A one-character operator followed by itself or by '=' is skipped. For example, at "||"
          // the | row finds no operator and returns, and level 0 then takes "||". Text such as
          // "&=" or "--" is left unconsumed and is later reported as junk.
          if (len == 1 && (next == op.text[0] || next == '=')) continue;
          i_ += len;
          code = op.code;
          break;
        }
      }
      if (!code) break;
      NodePtr r = Level(level + 1);
      if (!r) return nullptr;
      l = Binary(code, std::move(l), std::move(r));
    }
    // A failure deeper down sets ok_ to false, and the partial tree is dropped here.
    return ok_ ? std::move(l) : nullptr;
  }

  // Unary operators are right-recursive, so --x and !-x nest.
  NodePtr Unary() {
    if (Take("-")) {
      NodePtr x = Unary();
      if (!x) return nullptr;
      // A minus before a constant folds into the constant. This includes a label that is still
      // unresolved, whose value is 0 in the first pass. Both passes therefore give a Const of the
      // same five-byte size.
      if (x->kind == NodeKind::Const) {
        x->value = -x->value;
        return x;
      }
      NodePtr n = Make(NodeKind::Neg);
      n->unresolved = x->unresolved;
      n->kids.push_back(std::move(x));
      return n;
    }
    if (Take("+")) return Unary();
    // "!" is refused when it starts "!=", so a stray != reaches Primary and is reported as
    // unexpected.
    if (Peek("!") && !Peek("!=")) {
      Take("!");
      NodePtr x = Unary();
      if (!x) return nullptr;
      NodePtr n = Make(NodeKind::Not);
      n->kids.push_back(std::move(x));
      return n;
    }
    return Primary();
  }

  // Parses a full expression inside a bracket or call and requires it to fold. This is what makes
  // L[3] and garr(base, 4, e) take only constants in their 'c' places.
  bool ConstArg(int64_t* v) {
    NodePtr n = Ternary();
    if (!n) return false;
    if (!ConstValue(*n, v)) return Fail("a constant is needed");
    return true;
  }

  NodePtr Nested(NodePtr n) {
    NodePtr e = Ternary();
    if (!e) return nullptr;
    n->kids.push_back(std::move(e));
    return n;
  }

  // The operands of name(c, c, expr, ...) or name[c, expr, ...], after the
  // opening bracket: 'c' a constant, 'e' an expression; close is the
  // closing bracket.
  NodePtr Operands(NodeKind kind, const char* shape, const char* close) {
    // The shape string gives the operands in order, and consts and kids fill in that same order.
    // For example, gmat with "ccece" reads base, rows, a row expression, cols and a column
    // expression.
    NodePtr n = Make(kind);
    for (const char* p = shape; *p; p++) {
      if (p != shape && !Expect(",")) return nullptr;
      if (*p == 'c') {
        int64_t v = 0;
        if (!ConstArg(&v)) return nullptr;
        n->consts.push_back(v);
      } else {
        n = Nested(std::move(n));
        if (!n) return nullptr;
      }
    }
    if (!Expect(close)) return nullptr;
    return n;
  }

  NodePtr Call(NodeKind kind, const char* shape) {
    if (!Expect("(")) return nullptr;
    return Operands(kind, shape, ")");
  }

  NodePtr Indexed(NodeKind kind, const char* shape) { return Operands(kind, shape, "]"); }

  // Numbers go through strtoll with base 0, so 123, 0x7b and 0173 (octal) are all accepted. 'c'
  // gives one source byte. An identifier followed by [ or ( is a variable or a function; otherwise
  // it is a label.
  NodePtr Primary() {
    Blanks();
    if (i_ >= s_.size()) {
      Fail("expression expected");
      return nullptr;
    }
    char c = s_[i_];
    if (c == '(') {
      i_++;
      NodePtr e = Ternary();
      if (!e || !Expect(")")) return nullptr;
      return e;
    }
    if (isdigit(static_cast<unsigned char>(c))) {
      char* end;
      int64_t v = strtoll(s_.c_str() + i_, &end, 0);
      i_ = static_cast<size_t>(end - s_.c_str());
      NodePtr n = Make(NodeKind::Const);
      n->value = v;
      return n;
    }
    // Only the three-character form 'x' is a character literal. Anything else starting with a
    // quote mark falls through to the "unexpected" error.
    if (c == '\'' && i_ + 2 < s_.size() && s_[i_ + 2] == '\'') {
      NodePtr n = Make(NodeKind::Const);
      n->value = static_cast<unsigned char>(s_[i_ + 1]);
      i_ += 3;
      return n;
    }
    if (!IsIdentStart(c)) {
      Fail(std::string("unexpected '") + c + "'");
      return nullptr;
    }
    size_t start = i_;
    while (i_ < s_.size() && IsIdent(s_[i_])) i_++;
    std::string name = s_.substr(start, i_ - start);
    // Each variable has a short name and a long name, for example L and local.
    if (Take("[")) {
      if (name == "L" || name == "local") return Indexed(NodeKind::Local, "c");
      if (name == "A" || name == "arg") return Indexed(NodeKind::Arg, "c");
      if (name == "F" || name == "flag") return Indexed(NodeKind::FlagBit, "e");
      if (name == "FB" || name == "flagbyte") return Indexed(NodeKind::FlagByte, "cc");
      if (name == "G" || name == "global") return Indexed(NodeKind::Global, "c");
      Fail("unknown variable " + name);
      return nullptr;
    }
    // garr takes base and length constants and an index expression. field takes table and size
    // constants, an expression, and then sel, off and width constants.
    if (Peek("(")) {
      if (name == "garr") return Call(NodeKind::GlobalArr, "cce");
      if (name == "gmat") return Call(NodeKind::GlobalMat, "ccece");
      if (name == "field") return Call(NodeKind::Field, "cceccc");
      if (name == "rand") return Call(NodeKind::Rand, "c");
      Fail("unknown function " + name);
      return nullptr;
    }
    // A bare identifier can only be a label.
    NodePtr n = Make(NodeKind::Const);
    auto it = a_->labels.find(name);
    if (it != a_->labels.end()) {
      n->value = it->second;
    } else if (a_->finalPass) {
      Fail("unknown label " + name);
      return nullptr;
    } else {
      n->unresolved = true;
    }
    return n;
  }
};

// EmitExpr and EmitNested call each other.
void EmitExpr(Asm* a, const Node& n);

// A nested expression inside an item carries its own kExprEnd, which marks where that operand
// stops in the byte stream.
void EmitNested(Asm* a, const Node& n) {
  EmitExpr(a, n);
  a->Byte(kExprEnd);
}

// Writes postfix order, with operands before operators. For example, L[1]+2 gives kExprLocal 01,
// kExprConst 02 00 00 00, kExprAdd. The width of each item is fixed by its kind and never by its
// value, and the two-pass layout relies on this.
void EmitExpr(Asm* a, const Node& n) {
  switch (n.kind) {
    case NodeKind::Const:
      a->Byte(kExprConst);
      // The value is truncated to 32 bits, so -1 is written as FF FF FF FF.
      a->Dword(static_cast<uint32_t>(n.value));
      break;
    case NodeKind::Local:
      a->Byte(kExprLocal);
      a->Byte(static_cast<uint32_t>(n.consts[0]));
      break;
    case NodeKind::Arg:
      a->Byte(kExprFrameLocal);
      a->Dword(static_cast<uint32_t>(n.consts[0]));
      break;
    case NodeKind::FlagBit:
      a->Byte(kExprFlag);
      a->Byte(kFlagFormBit);
      EmitNested(a, *n.kids[0]);
      break;
    case NodeKind::FlagByte:
      a->Byte(kExprFlag);
      a->Byte(kFlagFormByte);
      a->Word(static_cast<uint32_t>(n.consts[0]));
      a->Byte(static_cast<uint32_t>(n.consts[1]));
      break;
    case NodeKind::Global:
      a->Byte(kExprGlobal);
      a->Word(static_cast<uint32_t>(n.consts[0]));
      break;
    case NodeKind::GlobalArr:
      a->Byte(kExprGlobalArray);
      a->Word(static_cast<uint32_t>(n.consts[0]));
      a->Word(static_cast<uint32_t>(n.consts[1]));
      EmitNested(a, *n.kids[0]);
      break;
    case NodeKind::GlobalMat:
      a->Byte(kExprGlobalMatrix);
      a->Word(static_cast<uint32_t>(n.consts[0]));
      a->Word(static_cast<uint32_t>(n.consts[1]));
      EmitNested(a, *n.kids[0]);
      a->Word(static_cast<uint32_t>(n.consts[2]));
      EmitNested(a, *n.kids[1]);
      break;
    case NodeKind::Field:
      a->Byte(kExprField);
      a->Word(static_cast<uint32_t>(n.consts[0]));
      a->Word(static_cast<uint32_t>(n.consts[1]));
      EmitNested(a, *n.kids[0]);
      a->Byte(static_cast<uint32_t>(n.consts[2]));
      a->Word(static_cast<uint32_t>(n.consts[3]));
      a->Word(static_cast<uint32_t>(n.consts[4]));
      break;
    case NodeKind::Rand:
      a->Byte(kExprRandom);
      a->Dword(static_cast<uint32_t>(n.consts[0]));
      break;
    case NodeKind::Binary:
      EmitExpr(a, *n.kids[0]);
      EmitExpr(a, *n.kids[1]);
      a->Byte(static_cast<uint32_t>(n.value));
      break;
    // !x is written as x == 0, which gives 1 for zero and 0 otherwise.
    case NodeKind::Not:
      EmitExpr(a, *n.kids[0]);
      a->Byte(kExprConst);
      a->Dword(0);
      a->Byte(kExprEqual);
      break;
    // -x is written as 0 - x. The 0 is pushed first so the subtraction has the right operand
    // order.
    case NodeKind::Neg:
      a->Byte(kExprConst);
      a->Dword(0);
      EmitExpr(a, *n.kids[0]);
      a->Byte(kExprSubtract);
      break;
    case NodeKind::Cond: {
      // c skip [jump else] a [jump end] else: b end: -- the skip passes
      // over the jump to the else branch when c is non-zero. Jump targets
      // are positions in the code, so they are patched once the branches
      // are laid out.
      EmitExpr(a, *n.kids[0]);
      // The targets are absolute offsets from the start of the script. For example, if c is a
      // constant at offset 100, the skip is at 105, the else jump at 106 with its target at
      // 107-110, a at 111-115, the end jump at 116 with its target at 117-120, the else branch at
      // 121, and the end at 126.
      a->Byte(kExprSkipJumpIfTrue);
      a->Byte(kExprJump);
      size_t toElse = a->out.size();
      a->Dword(0);
      EmitExpr(a, *n.kids[1]);
      a->Byte(kExprJump);
      size_t toEnd = a->out.size();
      a->Dword(0);
      uint32_t elseAt = a->Here();
      EmitExpr(a, *n.kids[2]);
      uint32_t endAt = a->Here();
      // Both targets are patched in little-endian order over the zero placeholders.
      for (int i = 0; i < 4; i++) {
        a->out[toElse + i] = static_cast<uint8_t>(elseAt >> (8 * i));
        a->out[toEnd + i] = static_cast<uint8_t>(endAt >> (8 * i));
      }
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Operands.

bool ParseConst(Asm* a, const std::string& text, int64_t lo, int64_t hi, int64_t* v) {
  // The whole text must be one constant, and it must lie in [lo, hi]. The ranges accept both
  // signed and unsigned spellings: for a byte, -1 and 255 both pass and both are written as FF. In
  // the first pass, an unknown label counts as 0 for the range check.
  Parser p(a, text);
  if (!p.Const(v)) return a->Fail(p.Error());
  if (!p.AtEnd()) return a->Fail("junk after constant \"" + text + "\"");
  if (*v < lo || *v > hi) return a->Fail("value " + text + " out of range");
  return true;
}

bool AssembleExpr(Asm* a, const std::string& text) {
  // Empty text and "()" both produce the lone end byte of the empty expression.
  if (Trim(text).empty() || Trim(text) == "()") {
    a->Byte(kExprEnd);  // the empty expression
    return true;
  }
  Parser p(a, text);
  NodePtr n = p.Expression();
  if (!n || !p.Ok()) return a->Fail(p.Error());
  if (!p.AtEnd()) return a->Fail("junk after expression \"" + text + "\"");
  EmitNested(a, *n);
  return true;
}

bool ParseString(Asm* a, const std::string& text, std::string* out) {
  std::string t = Trim(text);
  if (t.size() < 2 || t.front() != '"' || t.back() != '"')
    return a->Fail("a \"string\" is needed, not " + text);
  out->clear();
  for (size_t i = 1; i + 1 < t.size(); i++) {
    char c = t[i];
    if (c == '\\' && i + 2 < t.size()) {
      char e = t[++i];
      *out += e == 'n' ? '\n' : e;
    } else {
      *out += c;
    }
  }
  return true;
}

// The source is UTF-8. A narrow string is converted to Shift-JIS (CP932) and ends with a 0 byte. A
// wide string is written as little-endian UTF-16 words and ends with a 0 word.
bool AssembleText(Asm* a, const std::string& text, bool wide) {
  std::string s;
  if (!ParseString(a, text, &s)) return false;
  if (wide) {
    for (char16_t c : Utf8ToUtf16(s)) a->Word(c);
    a->Word(0);
  } else {
    for (char c : Utf8ToCp932(s)) a->Byte(static_cast<uint8_t>(c));
    a->Byte(0);
  }
  return true;
}

// Either the single byte 0xFE or a pack byte followed by an entry word. For example, 3:12 gives 03
// 0C 00.
bool AssembleRef(Asm* a, const std::string& text) {
  std::string t = Trim(text);
  if (t == "default" || t == "-2") {
    a->Byte(0xFE);
    return true;
  }
  size_t colon = t.find(':');
  if (colon == std::string::npos) return a->Fail("a reference is pack:entry or default, not " + t);
  int64_t pack, entry;
  if (!ParseConst(a, t.substr(0, colon), -128, 255, &pack) ||
      !ParseConst(a, t.substr(colon + 1), 0, 65535, &entry))
    return false;
  // The pack -2 (or 254) would write the byte 0xFE, which reads as default, so it cannot carry an
  // entry.
  if (static_cast<uint8_t>(pack) == 0xFE) return a->Fail("pack -2 takes no entry");
  a->Byte(static_cast<uint32_t>(pack));
  a->Word(static_cast<uint32_t>(entry));
  return true;
}

// Replaces *items with the comma-split contents between the outer brackets. [] gives an empty
// list.
bool BracketList(Asm* a, const std::string& text, std::vector<std::string>* items) {
  std::string t = Trim(text);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']')
    return a->Fail("a [list] is needed, not " + text);
  *items = SplitOperands(t.substr(1, t.size() - 2));
  return true;
}

// The assignment statement: target, operator, operand.
bool AssembleAssignment(Asm* a, const std::string& text) {
  // The table lists the two-character operators before "=" so that "+=" is never read as "+"
  // followed by "=". The output is the target item, a 0 separator, the operator byte and then the
  // operand.
  static const struct {
    const char* text;
    int code;
  } kOps[] = {{"++", kAssignIncrement}, {"--", kAssignDecrement}, {"+=", kAssignAdd},
              {"-=", kAssignSubtract},  {"*=", kAssignMultiply},  {"/=", kAssignDivide},
              {"&=", kAssignAnd},       {"|=", kAssignOr},        {"^=", kAssignXor},
              {"=", kAssignSet}};
  int depth = 0;
  size_t at = std::string::npos;
  int op = -1;
  size_t opLen = 0;
  // Only bracket depth 0 is scanned, and the first operator found wins. So the "=" in L[a==b] or
  // field(...) never splits the statement.
  for (size_t i = 0; i < text.size() && at == std::string::npos; i++) {
    char c = text[i];
    if (c == '(' || c == '[') depth++;
    if (c == ')' || c == ']') depth--;
    if (depth != 0) continue;
    for (const auto& o : kOps) {
      size_t len = strlen(o.text);
      if (text.compare(i, len, o.text) != 0) continue;
      // "=" inside "==", "<=", ">=", "!=" is not the assignment.
      if (o.code == kAssignSet &&
          ((i + 1 < text.size() && text[i + 1] == '=') || (i > 0 && strchr("<>!=", text[i - 1]))))
        continue;
      // For example, in "G[1] += 2" the operator is found at the "+" with length 2, which leaves
      // target "G[1]" and operand "2".
      at = i;
      op = o.code;
      opLen = len;
      break;
    }
  }
  if (at == std::string::npos) return a->Fail("no assignment operator in \"" + text + "\"");
  std::string target = Trim(text.substr(0, at));
  std::string rhs = Trim(text.substr(at + opLen));
  // The target.
  bool field = false;
  // "_" discards the value: kAssignDiscard is written in place of a target item.
  if (target == "_") {
    a->Byte(kAssignDiscard);
  } else {
    Parser p(a, target);
    NodePtr n = p.Expression();
    if (!n || !p.Ok()) return a->Fail(p.Error());
    if (!p.AtEnd()) return a->Fail("junk after target \"" + target + "\"");
    switch (n->kind) {
      case NodeKind::Local:
        a->Byte(kExprLocal);
        a->Byte(static_cast<uint32_t>(n->consts[0]));
        break;
      case NodeKind::Arg:
        a->Byte(kExprFrameLocal);
        a->Dword(static_cast<uint32_t>(n->consts[0]));
        break;
      case NodeKind::FlagBit:
      case NodeKind::FlagByte:
      case NodeKind::Global:
      case NodeKind::GlobalArr:
      case NodeKind::GlobalMat:
      case NodeKind::Field: {
        static const std::map<NodeKind, int> kKinds = {
            {NodeKind::FlagBit, kExprFlag},           {NodeKind::FlagByte, kExprFlag},
            {NodeKind::Global, kExprGlobal},          {NodeKind::GlobalArr, kExprGlobalArray},
            {NodeKind::GlobalMat, kExprGlobalMatrix}, {NodeKind::Field, kExprField}};
        a->Byte(static_cast<uint32_t>(kKinds.at(n->kind)));
        // The target's operands are those of its expression item, less the
        // item's code byte.
        size_t mark = a->out.size();
        EmitExpr(a, *n);
        // This removes the item code that EmitExpr wrote itself. Together with the code byte
        // written just before, the target's bytes are the same as the expression item's.
        a->out.erase(a->out.begin() + static_cast<long>(mark));
        field = n->kind == NodeKind::Field;
        break;
      }
      default:
        return a->Fail("\"" + target + "\" cannot be assigned to");
    }
  }
  // The 0 byte ends the target part. It comes after every kind of target, including "_".
  a->Byte(0);  // separator
  if (op == kAssignIncrement || op == kAssignDecrement) {
    if (!rhs.empty()) return a->Fail("++ and -- take no operand");
    a->Byte(static_cast<uint32_t>(op));
    return true;
  }
  // Text can only go into a field() target. "=" stores the UTF-16 string and "+=" appends it.
  if (!rhs.empty() && rhs[0] == '"') {
    if (!field || (op != kAssignSet && op != kAssignAdd))
      return a->Fail("strings go into field() with = or +=");
    a->Byte(op == kAssignSet ? kAssignText : kAssignAppendText);
    return AssembleText(a, rhs, true);
  }
  // ref(pack, entry) writes a pack byte and an entry word, the same layout as a resource reference
  // operand.
  if (rhs.compare(0, 4, "ref(") == 0 && rhs.back() == ')') {
    if (!field || op != kAssignSet) return a->Fail("ref() goes into field() with =");
    std::vector<std::string> parts = SplitOperands(rhs.substr(4, rhs.size() - 5));
    int64_t pack, entry;
    if (parts.size() != 2 || !ParseConst(a, parts[0], -128, 255, &pack) ||
        !ParseConst(a, parts[1], 0, 65535, &entry))
      return a->Fail("ref(pack, entry) expected");
    a->Byte(kAssignReference);
    a->Byte(static_cast<uint32_t>(pack));
    a->Word(static_cast<uint32_t>(entry));
    return true;
  }
  // For any other operator, the operator byte is followed by the operand expression with its end
  // byte.
  a->Byte(static_cast<uint32_t>(op));
  return AssembleExpr(a, rhs);
}

// A cursor over the operand texts of one instruction. It is passed as the void* context of the
// signature walker's callbacks, so each signature kind takes the next text. opName is used only in
// messages.
struct OperandStream {
  Asm* a;
  const std::vector<std::string>* operands;
  size_t next;
  const char* opName;
};

// Running out of texts is an error, and the message names the operand kind the signature expected.
bool NextOperand(OperandStream* s, const char* what, std::string* out) {
  if (s->next >= s->operands->size())
    return s->a->Fail(std::string(s->opName) + ": missing operand (" + what + ")");
  *out = (*s->operands)[s->next++];
  return true;
}

// Called by WalkSignature for each operand kind in the signature. Every kind except 'm' takes one
// operand text and appends its encoding. Only 'b' reports *byteValue, the value the walker
// compares for conditional parts of the signature.
bool EncodeOperand(void* context, char kind, int* byteValue) {
  OperandStream* s = static_cast<OperandStream*>(context);
  Asm* a = s->a;
  // 'm' takes no text: the message block is written by the .msg lines that follow.
  if (kind == 'm') return true;  // the message block follows as data lines
  std::string text;
  static const char* const kNames[] = {"byte", "word", "dword", "expression"};
  const char* what = kind == 'b'   ? kNames[0]
                     : kind == 'w' ? kNames[1]
                     : kind == 'e' ? kNames[3]
                                   : kNames[2];
  if (!NextOperand(s, what, &text)) return false;
  int64_t v;
  switch (kind) {
    case 'b':
      if (!ParseConst(a, text, -128, 255, &v)) return false;
      *byteValue = static_cast<uint8_t>(v);
      // The byte value is reported unsigned, so -1 is reported as 255.
      a->Byte(static_cast<uint32_t>(v));
      return true;
    case 'w':
      if (!ParseConst(a, text, -32768, 65535, &v)) return false;
      a->Word(static_cast<uint32_t>(v));
      return true;
    case 'd':
    // 'J' is encoded like a plain dword. It is normally a label further on in the script.
    case 'J':
      if (!ParseConst(a, text, INT32_MIN, UINT32_MAX, &v)) return false;
      a->Dword(static_cast<uint32_t>(v));
      return true;
    case 'e':
      return AssembleExpr(a, text);
    case 'r':
      return AssembleRef(a, text);
    case 't':
      return AssembleText(a, text, false);
    case 'u':
      return AssembleText(a, text, true);
    case 'c': {
      std::string t = Trim(text);
      // rgb(a, b, c) writes a, b, c and then 0. This is exactly the dword a + (b << 8) + (c <<
      // 16), so rgb(1, 2, 3) and 0x030201 give the same four bytes.
      if (t.compare(0, 4, "rgb(") == 0 && t.back() == ')') {
        std::vector<std::string> parts = SplitOperands(t.substr(4, t.size() - 5));
        if (parts.size() != 3) return a->Fail("rgb(a, b, c) expected");
        for (const std::string& part : parts) {
          if (!ParseConst(a, part, 0, 255, &v)) return false;
          a->Byte(static_cast<uint32_t>(v));
        }
        a->Byte(0);
        return true;
      }
      if (!ParseConst(a, t, 0, 0xFFFFFF, &v)) return false;
      a->Dword(static_cast<uint32_t>(v));
      return true;
    }
    // A 24-bit number written as a byte, a word and a 0 byte. For example, 0x123456 gives 56 34 12
    // 00, the same bytes as the dword.
    case 'k':
      if (!ParseConst(a, text, 0, 0xFFFFFF, &v)) return false;
      a->Byte(static_cast<uint32_t>(v));
      a->Word(static_cast<uint32_t>(v >> 8));
      a->Byte(0);
      return true;
    // A count word followed by one dword per target. Targets are usually labels, so they take
    // their offsets in the second pass.
    case 'T': {
      std::vector<std::string> items;
      if (!BracketList(a, text, &items)) return false;
      if (items.size() > 65535) return a->Fail("jump table too long");
      a->Word(static_cast<uint32_t>(items.size()));
      for (const std::string& item : items) {
        if (!ParseConst(a, item, 0, UINT32_MAX, &v)) return false;
        a->Dword(static_cast<uint32_t>(v));
      }
      return true;
    }
    // A count byte followed by each argument as a full expression with its end byte. [] gives the
    // count 0.
    case 'a': {
      std::vector<std::string> items;
      if (!BracketList(a, text, &items)) return false;
      if (items.size() > 255) return a->Fail("more than 255 arguments");
      a->Byte(static_cast<uint32_t>(items.size()));
      for (const std::string& item : items)
        if (!AssembleExpr(a, item)) return false;
      return true;
    }
    case 'A':
      return AssembleAssignment(a, text);
    default:
      return a->Fail(std::string("unknown operand kind ") + kind);
  }
}

// Each list entry starts with a byte taken from the next operand text. The result is true while
// the list goes on and false at the 255 that ends it. *stop is set only on a failure, which tells
// an error apart from the normal end of the list.
bool EncodeListEntry(void* context, int* byteValue, bool* stop) {
  OperandStream* s = static_cast<OperandStream*>(context);
  std::string text;
  int64_t v;
  // The terminating 255 is itself written to the output before the function returns false.
  if (!NextOperand(s, "list entry or 255", &text) || !ParseConst(s->a, text, 0, 255, &v)) {
    *stop = true;
    return false;
  }
  s->a->Byte(static_cast<uint32_t>(v));
  *byteValue = static_cast<int>(v);
  return v != 255;
}

// ---------------------------------------------------------------------------
// Lines.

std::string StripComment(const std::string& line) {
  // ';' or '#' starts a comment only outside a string. Inside a string, a backslash skips the
  // character after it so that \" does not end the string early.
  bool quote = false;
  for (size_t i = 0; i < line.size(); i++) {
    char c = line[i];
    if (quote) {
      if (c == '\\')
        i++;
      else if (c == '"')
        quote = false;
      continue;
    }
    if (c == '"') quote = true;
    if (c == ';' || c == '#') return line.substr(0, i);
  }
  return line;
}

// Message block items: "text" is command 0 with its UTF-16 string; N is
// the command byte N alone; N(expr) is command N with its expression (1-19);
// voice(n) is command 24 with its number.
bool MessageItems(Asm* a, const std::vector<std::string>& items) {
  // For example, .msg "Hi", 3(L[0]), voice(7), 255 gives 00 followed by UTF-16 "Hi" and a 0 word,
  // then 03 with the expression and its end byte, then 24 with the dword 7, then FF.
  int64_t v;
  for (const std::string& item : items) {
    if (!item.empty() && item[0] == '"') {
      a->Byte(0);
      if (!AssembleText(a, item, true)) return false;
      continue;
    }
    size_t open = item.find('(');
    if (open == std::string::npos) {
      if (!ParseConst(a, item, 0, 255, &v)) return false;
      a->Byte(static_cast<uint32_t>(v));
      continue;
    }
    if (item.back() != ')') return a->Fail("bad message item " + item);
    std::string head = Trim(item.substr(0, open));
    std::string inner = item.substr(open + 1, item.size() - open - 2);
    if (head == "voice") {
      if (!ParseConst(a, inner, 0, UINT32_MAX, &v)) return false;
      a->Byte(24);
      a->Dword(static_cast<uint32_t>(v));
      continue;
    }
    // The text before '(' must be a command number from 1 to 19. Any other name fails here.
    if (!ParseConst(a, head, 1, 19, &v)) return false;
    a->Byte(static_cast<uint32_t>(v));
    if (!AssembleExpr(a, inner)) return false;
  }
  return true;
}

// A choice block after begin_choice: "always" (the byte 254) or [k, ...]
// (condition bytes, 255 after them), then the choices' strings. The count
// and the offset of the next block are worked out; "end" ends the list.
bool ChoiceBlock(Asm* a, const std::vector<std::string>& ops) {
  // The block is laid out as its condition (FE, or key bytes followed by FF), a count byte, a
  // dword with the absolute offset just past the block, and the strings.
  if (ops.empty()) return a->Fail(".choice needs always, [keys] or end");
  const std::string head = Trim(ops[0]);
  if (head == "end") {
    if (ops.size() != 1) return a->Fail(".choice end takes nothing more");
    a->Byte(255);
    return true;
  }
  // ops is known to be non-empty here, so ops.size() - 1 is the number of choice strings and
  // cannot wrap around.
  if (ops.size() - 1 > 255) return a->Fail("more than 255 choices in a block");
  if (head == "always") {
    a->Byte(254);
  } else {
    std::vector<std::string> keys;
    if (!BracketList(a, head, &keys)) return false;
    if (keys.empty()) return a->Fail("a choice block needs a condition byte");
    int64_t v;
    for (const std::string& key : keys) {
      // 254 and 255 would read as "always" and as the list's end.
      if (!ParseConst(a, key, 0, 253, &v)) return false;
      // Keys are limited to 0-253, so the FF written after them is the only end mark.
      a->Byte(static_cast<uint32_t>(v));
    }
    a->Byte(255);
  }
  a->Byte(static_cast<uint32_t>(ops.size() - 1));
  // This is a placeholder for the next-block offset. The offset is patched in once all the strings
  // are written.
  size_t next = a->out.size();
  a->Dword(0);
  for (size_t i = 1; i < ops.size(); i++)
    if (!AssembleText(a, ops[i], true)) return false;
  uint32_t end = a->Here();
  // end is the offset just past this block's last string. For example, a block at 200 with one
  // string "A" ends at 200 + 1 + 1 + 1 + 4 + 4 = 210.
  for (int i = 0; i < 4; i++) a->out[next + i] = static_cast<uint8_t>(end >> (8 * i));
  return true;
}

bool Directive(Asm* a, const std::string& name, const std::string& rest) {
  std::vector<std::string> ops = SplitOperands(rest);
  int64_t v;
  // Each operand is checked against the range of its own width, so .db -1 and .db 255 both write
  // FF.
  if (name == ".db" || name == ".dw" || name == ".dd") {
    for (const std::string& op : ops) {
      if (name == ".db") {
        if (!ParseConst(a, op, -128, 255, &v)) return false;
        a->Byte(static_cast<uint32_t>(v));
      } else if (name == ".dw") {
        if (!ParseConst(a, op, -32768, 65535, &v)) return false;
        a->Word(static_cast<uint32_t>(v));
      } else {
        if (!ParseConst(a, op, INT32_MIN, UINT32_MAX, &v)) return false;
        a->Dword(static_cast<uint32_t>(v));
      }
    }
    return true;
  }
  if (name == ".text" || name == ".wtext") {
    for (const std::string& op : ops)
      if (!AssembleText(a, op, name == ".wtext")) return false;
    return true;
  }
  // .expr and .ref take the whole rest of the line unsplit, since they consist of a single item.
  if (name == ".expr") return AssembleExpr(a, rest);
  if (name == ".msg") return MessageItems(a, ops);
  if (name == ".choice") return ChoiceBlock(a, ops);
  if (name == ".ref") return AssembleRef(a, rest);
  return a->Fail("unknown directive " + name);
}

// The first whitespace-delimited word chooses the form: a directive, "end", a mnemonic, opN or N,
// or else a bare assignment. The caller passes a non-empty body, so word[0] is always there.
bool Instruction(Asm* a, const std::string& body) {
  size_t sp = 0;
  while (sp < body.size() && !isspace(static_cast<unsigned char>(body[sp]))) sp++;
  std::string word = body.substr(0, sp);
  std::string rest = Trim(body.substr(sp));
  if (word[0] == '.') return Directive(a, word, rest);
  if (word == "end") {
    if (!rest.empty()) return a->Fail("end takes no operands");
    // end writes the word 0xFFFF in place of an opcode, and it takes no signature.
    a->Word(0xFFFF);
    return true;
  }
  int op = FindOpcode(word.c_str());
  // Only digits may follow the optional "op", and the number must be below kOpcodeCount. "op"
  // alone leaves digits empty and is refused.
  if (op < 0 && (isdigit(static_cast<unsigned char>(word[0])) || word.compare(0, 2, "op") == 0)) {
    const char* digits = word.c_str() + (word[0] == 'o' ? 2 : 0);
    char* end;
    long n = strtol(digits, &end, 10);
    if (*digits && !*end && n >= 0 && n < kOpcodeCount) op = static_cast<int>(n);
  }
  if (op < 0) {
    // A bare assignment statement: "L[3] = 5".
    if (body.find('=') != std::string::npos || body.find("++") != std::string::npos ||
        body.find("--") != std::string::npos) {
      // A bare assignment is opcode 0. The whole body, target included, becomes its operand text.
      op = 0;
      rest = body;
    } else {
      return a->Fail("unknown opcode " + word);
    }
  }
  const OpcodeRow& row = g_opcodeTable[op];
  std::vector<std::string> operands = SplitOperands(rest);
  // Opcode 0 gets its text as one operand, so commas inside its expression are not split. This
  // also holds when it is written by its mnemonic.
  if (op == 0) operands = {rest};
  OperandStream stream{a, &operands, 0, row.name};
  // The opcode word comes first, and the operands follow in signature order.
  a->Word(static_cast<uint32_t>(op));
  SignatureVisitor v{&stream, EncodeOperand, EncodeListEntry};
  if (!WalkSignature(row.signature, v)) return a->Fail(std::string(row.name) + ": bad operands");
  // The signature decides how many texts are read. Any text left over is reported, along with the
  // signature for reference.
  if (stream.next != operands.size())
    return a->Fail(std::string(row.name) + ": too many operands (signature \"" + row.signature +
                   "\")");
  return true;
}

bool AssemblePass(Asm* a, const std::string& text) {
  // Labels are not cleared here, because the second pass checks against the offsets the first pass
  // recorded.
  a->out.clear();
  std::vector<std::string> lines;
  size_t start = 0;
  // "<=" keeps the last segment after the final newline, even when it is empty. So text of n
  // newlines gives n + 1 lines and the line numbers in errors match the source.
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  std::string pending;
  int pendingLine = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    // Comments are stripped before the continuation test, so "a, ; note" still goes on to the next
    // line.
    std::string line = Trim(StripComment(lines[i]));
    if (!pending.empty()) {
      line = pending + " " + line;
    } else {
      pendingLine = static_cast<int>(i + 1);
    }
    // A line ending in a comma goes on on the next line.
    if (!line.empty() && line.back() == ',' && i + 1 < lines.size()) {
      // The last line never waits for a continuation. A trailing comma there stays in the text and
      // shows up as an extra empty operand.
      pending = line;
      continue;
    }
    pending.clear();
    // Labels at the start of the line.
    for (;;) {
      // A label is an identifier followed by ':' that is not ':='. The loop allows several labels
      // on one line, and all of them get the same offset.
      size_t j = 0;
      if (line.empty() || !IsIdentStart(line[0])) break;
      while (j < line.size() && IsIdent(line[j])) j++;
      if (j >= line.size() || line[j] != ':' || (j + 1 < line.size() && line[j + 1] == '=')) break;
      std::string label = line.substr(0, j);
      // The first pass records the labels and refuses duplicates. The second pass only compares
      // offsets.
      if (!a->finalPass) {
        if (a->labels.count(label)) {
          a->Fail("line " + std::to_string(pendingLine) + ": label " + label + " defined twice");
          return false;
        }
        a->labels[label] = a->Here();
      } else if (a->labels[label] != a->Here()) {
        a->Fail("line " + std::to_string(pendingLine) + ": layout changed between passes");
        return false;
      }
      line = Trim(line.substr(j + 1));
    }
    if (line.empty()) continue;
    if (!Instruction(a, line)) {
      a->error = "line " + std::to_string(pendingLine) + ": " + a->error;
      return false;
    }
  }
  return true;
}

}  // namespace

// out->labels maps each label to its byte offset in out->code. On failure, *error gets the message
// prefixed with the source line, and out is not changed.
bool AssembleScriptLabels(const std::string& text, VasmOutput* out, std::string* error) {
  Asm a;
  // Pass one places the labels (every encoding has a fixed size whatever a
  // label's value); pass two writes the code with them.
  if (!AssemblePass(&a, text)) {
    if (error) *error = a.error;
    return false;
  }
  // The second pass runs on the same Asm so that it reads the labels the first pass recorded.
  a.finalPass = true;
  if (!AssemblePass(&a, text)) {
    if (error) *error = a.error;
    return false;
  }
  out->code = std::move(a.out);
  out->labels = std::move(a.labels);
  return true;
}

// The same as AssembleScriptLabels, with the label table dropped.
bool AssembleScript(const std::string& text, std::vector<uint8_t>* code, std::string* error) {
  VasmOutput out;
  if (!AssembleScriptLabels(text, &out, error)) return false;
  *code = std::move(out.code);
  return true;
}

// ---------------------------------------------------------------------------
// Games.

VasmGame::VasmGame() : header(DefaultGameHeader()) {}

bool BuildGameFolder(const VasmGame& game, const std::string& dir, std::string* error) {
  // Entries 2 and 3 are required because MakeScenarioPack takes them as the system script and the
  // first scenario.
  if (!game.scripts.count(2) || !game.scripts.count(3)) {
    if (error) *error = "a game needs scripts for entries 2 (system) and 3 (first scenario)";
    return false;
  }
  ScenarioBasics basics;
  basics.header = game.header;
  basics.ranges = game.ranges;
  // packed holds the script sections, which are LZ-packed later, and raw holds the sections stored
  // as they are. Both maps are keyed by entry number.
  std::map<int, std::vector<uint8_t>> packed, raw;
  for (const auto& [entry, text] : game.scripts) {
    std::vector<uint8_t> code;
    std::string e;
    if (!AssembleScript(text, &code, &e)) {
      if (error) *error = "entry " + std::to_string(entry) + ": " + e;
      return false;
    }
    packed[entry] = code;
  }
  for (const auto& [entry, text] : game.rawEntries) {
    std::vector<uint8_t> code;
    std::string e;
    if (!AssembleScript(text, &code, &e)) {
      if (error) *error = "entry " + std::to_string(entry) + ": " + e;
      return false;
    }
    // Raw entries below 4, and raw entries whose number is also a script section, are refused,
    // since both would compete for the same slot.
    if (entry < 4 || packed.count(entry)) {
      if (error) *error = "raw entry " + std::to_string(entry) + " clashes with a fixed entry";
      return false;
    }
    raw[entry] = code;
  }
  basics.systemScript = packed[2];
  basics.firstScript = packed[3];
  ScenarioPackWriter w = MakeScenarioPack(basics);
  // Entries 2 and 3 already went in through basics. Every other script is LZ-packed and then
  // stored, while raw entries are stored without packing.
  for (const auto& [entry, code] : packed) {
    if (entry < 4) continue;
    std::vector<uint8_t> lz = LzPack(code);
    w.SetRawEntry(entry, MakePackEntry(lz.data(), lz.size(), PackStore::Stored));
  }
  for (const auto& [entry, code] : raw)
    w.SetRawEntry(entry, MakePackEntry(code.data(), code.size(), PackStore::Stored));
  if (!w.Write(dir + "/ScnPac.Dat")) {
    if (error) *error = "cannot write " + dir + "/ScnPac.Dat";
    return false;
  }
  return true;
}

bool ParseGameText(const std::string& text, VasmGame* game, std::string* error) {
  // section points at the text of the current .script or .raw entry in game, and all later plain
  // lines are appended to it.
  std::string* section = nullptr;
  size_t start = 0;
  int lineNo = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    start = nl + 1;
    lineNo++;
    std::string t = Trim(StripComment(line));
    bool isScript = t.compare(0, 8, ".script ") == 0;
    bool isRaw = t.compare(0, 5, ".raw ") == 0;
    if (isScript || isRaw) {
      // atoi gives 0 for text that is not a number, which falls outside 2-65535 and is reported.
      int entry = atoi(t.c_str() + (isScript ? 8 : 5));
      if (entry < 2 || entry > 65535) {
        if (error) *error = "line " + std::to_string(lineNo) + ": entry number 2-65535 expected";
        return false;
      }
      // Repeating .script N or .raw N starts that entry over, dropping its earlier text.
      section = isScript ? &game->scripts[entry] : &game->rawEntries[entry];
      section->clear();
      continue;
    }
    if (t.compare(0, 5, ".game") == 0) {
      // .game width=640 height=480 flags=2048 globals=1024 query=20 grey=0
      char key[32];
      long value;
      const char* p = t.c_str() + 5;
      int used;
      // %n gives the number of characters used, so p moves past each key=value pair in turn. For
      // example, ".game width=320 height=240" sets two header fields. Keys are lowercase letters
      // only, up to 31 of them.
      while (sscanf(p, " %31[a-z]=%ld%n", key, &value, &used) == 2) {
        p += used;
        std::string k = key;
        int32_t v = static_cast<int32_t>(value);
        if (k == "width")
          game->header.screenWidth = v;
        else if (k == "height")
          game->header.screenHeight = v;
        else if (k == "flags")
          game->header.flagBitCount = v;
        else if (k == "globals")
          game->header.globalCount = v;
        else if (k == "query")
          game->header.saveQueryLocal = v;
        else if (k == "grey")
          game->header.greyscaleSave = v;
        else {
          if (error) *error = "line " + std::to_string(lineNo) + ": unknown .game key " + k;
          return false;
        }
      }
      // Text left after the last pair, such as "width=abc" or an uppercase key, makes the whole
      // line bad.
      if (*p) {
        if (error) *error = "line " + std::to_string(lineNo) + ": bad .game line";
        return false;
      }
      continue;
    }
    // .game and .keep lines are handled the same way inside and outside sections, so they are
    // never appended to a script.
    if (t.compare(0, 6, ".keep ") == 0) {
      // .keep FIRST COUNT: a range of globals the settings file keeps
      long first, count;
      // The extra %c catches trailing text: a valid line converts exactly two fields.
      char extra;
      if (sscanf(t.c_str() + 6, "%ld %ld %c", &first, &count, &extra) != 2 || first < INT32_MIN ||
          first > INT32_MAX || count < INT32_MIN || count > INT32_MAX) {
        if (error) *error = "line " + std::to_string(lineNo) + ": .keep FIRST COUNT expected";
        return false;
      }
      game->ranges.push_back({static_cast<int32_t>(first), static_cast<int32_t>(count)});
      continue;
    }
    // Text before the first .script or .raw header must be blank or comment only.
    if (!section) {
      if (!t.empty()) {
        if (error) *error = "line " + std::to_string(lineNo) + ": text before any .script";
        return false;
      }
      continue;
    }
    // Keep the line as written (a blank line keeps the numbering of the
    // section's own errors meaningful).
    *section += line + "\n";
  }
  return true;
}

bool BuildGameFromText(const std::string& text, const std::string& dir, std::string* error) {
  VasmGame game;
  if (!ParseGameText(text, &game, error)) return false;
  return BuildGameFolder(game, dir, error);
}

// The help text printed for -h, --help and for usage errors.
const char* VasmUsage() {
  return "usage: vasm [-o OUT] FILE        assemble one script into OUT (default FILE.bin)\n"
         "       vasm --game DIR FILE      build DIR/ScnPac.Dat from a game text\n"
         "       vasm --help\n"
         "\n"
         "A script: one instruction a line; ';' or '#' starts a comment; a line\n"
         "ending in ',' goes on on the next line. 'name:' at the start of a line\n"
         "defines a label (its byte offset in the script).\n"
         "\n"
         "  OPCODE operand, operand, ...   OPCODE is a mnemonic of the opcode table\n"
         "                                 (e.g. goto, call, if, computed_goto),\n"
         "                                 opN or N; operands follow its signature\n"
         "  TARGET OP VALUE                an assignment (opcode 0, 'set')\n"
         "  end                            the end word 0xFFFF\n"
         "  .db/.dw/.dd v, ...             raw bytes, words, dwords (labels allowed)\n"
         "  .text \"s\"  .wtext \"s\"          Shift-JIS / UTF-16 string with its 0\n"
         "  .expr E   .ref P:E             one expression / resource reference\n"
         "  .msg item, ...                 message block commands: \"text\" (command 0\n"
         "                                 and the text), N (the byte N), N(expr) for\n"
         "                                 the commands 1-19, voice(n); 255 ends a block\n"
         "  .choice always|[k, ...], \"s\", ...  a choice block after begin_choice: always\n"
         "                                 or when the key is the (last) condition byte;\n"
         "                                 its count and next-block offset are worked out\n"
         "  .choice end                    ends the choice blocks (before the end label)\n"
         "\n"
         "Operands by signature kind:\n"
         "  b w d     constants: numbers (123, 0x7b, 'c'), labels, + - * & |\n"
         "  e         an expression (below); () is the empty expression\n"
         "  r         P:E (pack P, entry E) or default (pack -2)\n"
         "  t u       \"string\" (UTF-8 in the source; stored Shift-JIS or UTF-16)\n"
         "  c         rgb(a, b, c)    k  a 24-bit number\n"
         "  T         [label, label, ...]   jump table\n"
         "  a         [expr, expr, ...]     call arguments\n"
         "  A         an assignment\n"
         "  m         nothing inline: the message block follows as data lines\n"
         "  J         the end label of what follows (the text choice's blocks)\n"
         "  (=N:x|y)  x follows when the last byte operand is N, else y ('!' not)\n"
         "  L(x)      a list: each entry starts with a byte; write 255 to end it\n"
         "\n"
         "Expressions (C precedence): numbers, labels, ( ), unary - !,\n"
         "  * / %  + -  < > <= >=  == !=  &  ^  |  && (non-zero AND)  || (either\n"
         "  non-zero)  c ? a : b (through the evaluator's codes 18 and 9),\n"
         "  L[n] local word, A[k] local word base+k (k may be negative), F[e] flag\n"
         "  bit, FB[byte, mask] flag byte test, G[i] global, garr(base, len, e),\n"
         "  gmat(base, rows, r, cols, c), field(table, size, e, sel, off, width),\n"
         "  rand(n).\n"
         "\n"
         "Assignments: TARGET = += -= *= /= &= |= ^= EXPR, TARGET++ or TARGET--;\n"
         "  TARGET is L[n], A[k], F[e], FB[i, m], G[i], garr(), gmat(), field() or _;\n"
         "  field(...) = \"text\" / += \"text\" / = ref(pack, entry).\n"
         "\n"
         "A game text (--game): '.game width=640 height=480 flags=2048 globals=1024\n"
         "query=20 grey=0' (all optional), '.keep FIRST COUNT' lines (the ranges of\n"
         "globals the settings file keeps), then sections '.script N' (assembled and\n"
         "LZ-packed; 2 the system script, 3 the first scenario, more from 4) and\n"
         "'.raw N' (assembled and stored as is: jump tables, data).\n";
}

// The exit code is 0 on success, 1 when a file cannot be read or written or the text fails to
// assemble, and 2 for bad arguments. With --game only DIR/ScnPac.Dat is written, and -o has no
// effect.
int VasmMain(int argc, char** argv) {
  std::string out, in, gameDir;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      fputs(VasmUsage(), stdout);
      return 0;
    } else if (a == "-o" && i + 1 < argc) {
      out = argv[++i];
    } else if (a == "--game" && i + 1 < argc) {
      gameDir = argv[++i];
    } else if (in.empty() && a[0] != '-') {
      in = a;
    } else {
      fprintf(stderr, "vasm: unexpected argument %s\n%s", a.c_str(), VasmUsage());
      return 2;
    }
  }
  // The first argument not starting with '-' is the input. A second such argument is reported as
  // unexpected.
  if (in.empty()) {
    fputs(VasmUsage(), stderr);
    return 2;
  }
  std::string text, error;
  if (!ReadWholeFile(in.c_str(), &text)) {
    fprintf(stderr, "vasm: cannot read %s\n", in.c_str());
    return 1;
  }
  // The game text format is the one ParseGameText reads, and not a single script.
  if (!gameDir.empty()) {
    if (!BuildGameFromText(text, gameDir, &error)) {
      fprintf(stderr, "vasm: %s: %s\n", in.c_str(), error.c_str());
      return 1;
    }
    return 0;
  }
  std::vector<uint8_t> code;
  if (!AssembleScript(text, &code, &error)) {
    fprintf(stderr, "vasm: %s: %s\n", in.c_str(), error.c_str());
    return 1;
  }
  // Without -o, the output goes next to the input as FILE.bin.
  if (out.empty()) out = in + ".bin";
  if (!WriteWholeFile(out.c_str(), code.data(), code.size())) {
    fprintf(stderr, "vasm: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
