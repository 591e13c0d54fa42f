/*
 * Walks an opcode's operand signature: kind letters with optional repeat counts, groups "(=n:…|…)"
 * or "(!n:…|…)" that test the latest byte operand, and lists "L(…)" that repeat while the visitor
 * supplies an entry byte. A SignatureVisitor's two callbacks receive each operand and each list
 * entry as WalkSignature reaches them. SignatureWellFormed passes callbacks that do nothing and
 * end every list at once, so it only checks the syntax. SkipOperands passes fetchers that move the
 * script position past an opcode's operands, and SkipMessageBlock does the same for a message
 * block.
 */
#include "script/signature.h"

#include <cctype>
#include <cstring>

#include "platform/platform.h"
#include "script/machine.h"

namespace {

// Every letter here has a case in SkipOne, so a signature that passes the syntax check can always
// be skipped.
const char kKinds[] = "bwdertuckTaAmJ";
// Lists and groups nest only a level or two in the table; the limit keeps a
// malformed signature from recursing without end.
const int kNestLimit = 8;

// lastByte holds the latest 'b' operand or list entry byte, which groups test; ok turns false at
// the first error and every loop then stops.
struct Walk {
  const char* s;
  size_t i;
  const SignatureVisitor* v;
  int lastByte;
  bool ok;
  int depth;
};

void SkipBlanks(Walk* w) {
  while (w->s[w->i] == ' ') w->i++;
}

// Leaves the cursor where it is when no digit follows; "12b" yields 12 and stops on 'b'.
bool ReadNumber(Walk* w, int* out) {
  if (!isdigit(static_cast<unsigned char>(w->s[w->i]))) return false;
  int n = 0;
  while (isdigit(static_cast<unsigned char>(w->s[w->i]))) n = n * 10 + (w->s[w->i++] - '0');
  *out = n;
  return true;
}

// Walk items until ')', '|' or the end. With run false the items are only
// parsed (the branch not taken).
void WalkSeq(Walk* w, bool run);

// Both branches are always parsed, so the cursor ends past ')'. With lastByte 3, "(=3:b|w)" runs b
// and only parses w.
void WalkGroup(Walk* w, bool run) {
  w->i++;  // '('
  char op = w->s[w->i++];
  int value;
  if ((op != '=' && op != '!') || !ReadNumber(w, &value) || w->s[w->i] != ':') {
    w->ok = false;
    return;
  }
  w->i++;
  bool pass = op == '=' ? w->lastByte == value : w->lastByte != value;
  WalkSeq(w, run && pass);
  if (!w->ok) return;
  if (w->s[w->i] == '|') {
    w->i++;
    WalkSeq(w, run && !pass);
    if (!w->ok) return;
  }
  if (w->s[w->i] != ')') {
    w->ok = false;
    return;
  }
  w->i++;
}

// Each entry re-walks the body from its start. A final pass that does not run finds the closing
// ')' even when no entry came. A false listEntry with stop set is an error; otherwise it ends the
// list.
void WalkList(Walk* w, bool run) {
  w->i += 2;  // "L("
  size_t body = w->i;
  if (run) {
    for (;;) {
      int intro = 0;
      bool stop = false;
      if (!w->v->listEntry(w->v->context, &intro, &stop)) {
        if (stop) w->ok = false;
        break;
      }
      w->lastByte = intro;
      w->i = body;
      WalkSeq(w, true);
      if (!w->ok) return;
    }
  }
  w->i = body;
  WalkSeq(w, false);
  if (!w->ok) return;
  if (w->s[w->i] != ')') {
    w->ok = false;
    return;
  }
  w->i++;
}

// Depth grows by one for each nested sequence, so nesting deeper than kNestLimit fails instead of
// recursing without end.
void WalkSeq(Walk* w, bool run) {
  if (++w->depth > kNestLimit) {
    w->ok = false;
    return;
  }
  for (;;) {
    SkipBlanks(w);
    char c = w->s[w->i];
    if (c == 0 || c == ')' || c == '|') break;
    if (c == '(') {
      WalkGroup(w, run);
    } else if (c == 'L' && w->s[w->i + 1] == '(') {
      WalkList(w, run);
    } else {
      int count = 1;
      // "3d" takes three dwords; a count of 0, as in "0b", is rejected.
      if (ReadNumber(w, &count) && count == 0) w->ok = false;
      char kind = w->s[w->i];
      if (kind == 0 || !strchr(kKinds, kind)) {
        w->ok = false;
        break;
      }
      w->i++;
      for (int n = 0; run && n < count && w->ok; n++) {
        int byteValue = w->lastByte;
        if (!w->v->operand(w->v->context, kind, &byteValue))
          w->ok = false;
        else if (kind == 'b')
          w->lastByte = byteValue;
      }
    }
    if (!w->ok) break;
  }
  w->depth--;
}

bool NoOperand(void*, char, int*) { return true; }
bool NoList(void*, int*, bool*) { return false; }

// --- Skipping at the script position.

void SkipTable() {
  uint16_t count = FetchScriptWord();
  for (uint32_t i = 0; i < count && !g_machine.codeOverrun; i++) FetchScriptDword();
}

// 'J' moves the position to the fetched dword instead of past it; false on an unknown kind or an
// overrun.
bool SkipOne(void*, char kind, int* byteValue) {
  switch (kind) {
    case 'b':
      *byteValue = FetchScriptByte();
      break;
    case 'w':
      FetchScriptWord();
      break;
    case 'd':
      FetchScriptDword();
      break;
    case 'e':
      EvalExpr();
      break;
    case 'r':
      ReadResourceRef();
      break;
    case 't':
      SkipScriptString(1);
      break;
    case 'u':
      SkipScriptString(2);
      break;
    case 'c':
    case 'k':
      FetchScriptDword();
      break;
    case 'T':
      SkipTable();
      break;
    case 'a': {
      uint8_t count = FetchScriptByte();
      for (int i = 0; i < count && !g_machine.codeOverrun; i++) EvalExpr();
      break;
    }
    case 'A':
      SkipAssignment();
      break;
    case 'm':
      SkipMessageBlock();
      break;
    case 'J':
      g_machine.pc = FetchScriptDword();
      break;
    default:
      return false;
  }
  return !g_machine.codeOverrun;
}

// Byte 255 ends the list normally; an overrun sets stop so the walk fails.
bool SkipListEntry(void*, int* byteValue, bool* stop) {
  uint8_t b = FetchScriptByte();
  if (g_machine.codeOverrun) {
    *stop = true;
    return false;
  }
  *byteValue = b;
  return b != 255;
}

}  // namespace

// True only if the walk consumed the whole string, so a stray ')' at top level fails.
bool WalkSignature(const char* signature, const SignatureVisitor& visitor) {
  Walk w{signature, 0, &visitor, 0, true, 0};
  WalkSeq(&w, true);
  return w.ok && signature[w.i] == 0;
}

bool SignatureWellFormed(const char* signature) {
  SignatureVisitor v{nullptr, NoOperand, NoList};
  return WalkSignature(signature, v);
}

void SkipOperands(const char* signature) {
  SignatureVisitor v{nullptr, SkipOne, SkipListEntry};
  WalkSignature(signature, v);
}

void SkipMessageBlock() {
  // An expression may jump (code 9), so a damaged block could lead back to
  // itself for ever; after as many items as the code has bytes it cannot be
  // a block, and the script ends as at the end of its code.
  for (uint32_t items = 0;; items++) {
    if (items > g_machine.scriptCodeSize) {
      DebugTrace("message block at %u does not end", g_machine.pc);
      g_machine.codeOverrun = 1;
      g_machine.pc = g_machine.scriptCodeSize;
      return;
    }
    uint8_t c = FetchScriptByte();
    if (c == 255 || g_machine.codeOverrun) return;
    // Code 0 has a two-byte string, codes 1 to 19 an expression, 24 a dword; any other code has no
    // operand.
    if (c == 0)
      SkipScriptString(2);
    else if (c <= 19)
      EvalExpr();
    else if (c == 24)
      FetchScriptDword();
  }
}
