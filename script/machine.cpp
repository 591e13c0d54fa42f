#include "script/machine.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/random.h"
#include "data/pack.h"
#include "engine/input.h"
#include "engine/mainloop.h"
#include "engine/menu.h"
#include "engine/window.h"
#include "platform/platform.h"
#include "script/expr_codes.h"
#include "script/opcodes.h"
#include "script/services.h"
#include "script/vars.h"

ScriptMachine g_machine;

// ---------------------------------------------------------------------------
// Code and fetches. Every read at the script position is checked against
// the current code's size (jump and call targets included, since they are
// only ever read through these fetches): a read past the end marks the code
// overrun, yields 0 and leaves the position at the end, and the step then
// ends the script as the end word does.

void SetScriptCode(const uint8_t* code, uint32_t size) {
  g_machine.scriptCode = code;
  g_machine.scriptCodeSize = code ? size : 0;
}

void SelectScriptCode() {
  if (g_machine.systemDepth != 0)
    SetScriptCode(g_machine.systemBlock, g_machine.systemLength);
  else
    SetScriptCode(g_machine.scriptBuffer, g_machine.scriptLength);
}

uint32_t FetchPastEnd() {
  if (!g_machine.codeOverrun)
    DebugTrace("script read past the end of its code at %u", g_machine.pc);
  g_machine.codeOverrun = 1;
  g_machine.pc = g_machine.scriptCodeSize;
  return 0;
}

void SkipScriptString(int unitSize) {
  for (;;) {
    uint32_t unit = unitSize == 2 ? FetchScriptWord() : FetchScriptByte();
    if (unit == 0 || g_machine.codeOverrun) return;
  }
}

size_t FetchScriptText(char* dst, size_t capacity) {
  size_t n = 0, kept = 0;
  for (;;) {
    uint8_t c = FetchScriptByte();
    if (c == 0 || g_machine.codeOverrun) break;
    n++;
    if (kept + 1 < capacity) dst[kept++] = static_cast<char>(c);
  }
  if (capacity) dst[kept] = 0;
  return n;
}

size_t FetchScriptWideText(char16_t* dst, size_t capacity) {
  size_t n = 0, kept = 0;
  for (;;) {
    uint16_t c = FetchScriptWord();
    if (c == 0 || g_machine.codeOverrun) break;
    n++;
    if (kept + 1 < capacity) dst[kept++] = c;
  }
  if (capacity) dst[kept] = 0;
  return n;
}

// ---------------------------------------------------------------------------
// Data-buffer fields (expression code 7 and assignment kind 7).

uint8_t* DataBufferField(uint32_t table, uint32_t recordSize, int32_t record, uint32_t offset,
                         uint32_t bytes, uint32_t* room) {
  if (table >= static_cast<uint32_t>(kDataBufferSlots)) return nullptr;
  const DataBuffer& b = g_services.dataBuffers[table];
  if (!b.data || record < 0) return nullptr;
  // Every part of the address comes from the script: compute it wide and
  // check the field against the buffer actually loaded.
  uint64_t at = static_cast<uint64_t>(recordSize) * static_cast<uint64_t>(record) + offset;
  if (at > b.length || b.length - at < bytes) return nullptr;
  if (room) *room = static_cast<uint32_t>(b.length - at);
  return b.data + at;
}

static uint32_t ReadLe(const uint8_t* p, uint32_t bytes) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < bytes; i++) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

static uint32_t WidthBytes(uint32_t width) { return width >= 1 && width <= 3 ? width : 4; }

// The operands shared by expression code 7 and assignment kind 7.
struct FieldRef {
  uint16_t table, recordSize;
  int32_t record;
  uint8_t selector;
  uint16_t offset, width;
};

static FieldRef FetchFieldRef() {
  FieldRef f;
  f.table = FetchScriptWord();
  f.recordSize = FetchScriptWord();
  f.record = EvalExpr();
  f.selector = FetchScriptByte();
  f.offset = FetchScriptWord();
  f.width = FetchScriptWord();
  return f;
}

static uint8_t* FieldAt(const FieldRef& f, uint32_t bytes, uint32_t* room) {
  return DataBufferField(f.table, f.recordSize, f.record, f.offset, bytes, room);
}

// ---------------------------------------------------------------------------
// The evaluator.

namespace {

struct EvalStack {
  int32_t values[kEvalStackSize];
  int count;
  bool guarded;  // an underflow or overflow was refused
  void Push(int32_t v) {
    // A 65th value has no room: it is dropped and the expression reported.
    if (count >= kEvalStackSize) {
      guarded = true;
      return;
    }
    values[count++] = v;
  }
  int32_t Pop() {
    // A pop on an empty stack yields 0 instead of reading below the stack.
    if (count <= 0) {
      guarded = true;
      return 0;
    }
    return values[--count];
  }
};

int32_t ApplyOperator(int code, int32_t l, int32_t r) {
  uint32_t ul = static_cast<uint32_t>(l), ur = static_cast<uint32_t>(r);
  switch (code) {
    case kExprAdd:
      return static_cast<int32_t>(ul + ur);
    case kExprSubtract:
      return static_cast<int32_t>(ul - ur);
    case kExprMultiply:
      return static_cast<int32_t>(ul * ur);
    case kExprDivide:
    case kExprRemainder:
      // Division by zero and INT_MIN / -1 would trap; both yield 0.
      if (r == 0 || (l == INT32_MIN && r == -1)) return 0;
      return code == kExprDivide ? l / r : l % r;
    case kExprBitAnd:
      return l & r;
    case kExprBitOr:
      return l | r;
    case kExprBitXor:
      return l ^ r;
    case kExprEqual:
      return l == r;
    case kExprNotEqual:
      return l != r;
    case kExprLessOrEqual:
      return l <= r;
    case kExprGreaterOrEqual:
      return l >= r;
    case kExprLess:
      return l < r;
    case kExprGreater:
      return l > r;
    case kExprAnd:
      return (l & r) != 0;
    case kExprOr:
      return l != 0 || r != 0;
    default:
      return 0;
  }
}

int32_t ReadFieldValue(const FieldRef& f, EvalStack* stack) {
  // A table that is not loaded yields one 0 whatever the selector, so the
  // expression around it stays balanced.
  if (f.table >= kDataBufferSlots || !g_services.dataBuffers[f.table].data) {
    stack->Push(0);
    return 0;
  }
  switch (f.selector) {
    case 0: {
      uint32_t bytes = WidthBytes(f.width);
      const uint8_t* p = FieldAt(f, bytes, nullptr);
      stack->Push(p ? static_cast<int32_t>(ReadLe(p, bytes)) : 0);
      return 0;
    }
    case 1: {
      uint32_t room = 0;
      const uint8_t* p = FieldAt(f, 0, &room);
      stack->Push(0);
      if (!p) return 0;
      // The copy stops at the terminator, the end of the buffer or the
      // result buffer's room, whichever comes first.
      uint32_t n = 0;
      while (n + 1 < kStringResultSize && 2 * n + 1 < room) {
        char16_t c = static_cast<char16_t>(p[2 * n] | p[2 * n + 1] << 8);
        if (c == 0) break;
        g_machine.stringResult[n++] = c;
      }
      g_machine.stringResult[n] = 0;
      g_machine.resultKind = 1;
      return 0;
    }
    case 2: {
      const uint8_t* p = FieldAt(f, 3, nullptr);
      if (!p) {
        stack->Push(0);
        return 0;
      }
      g_machine.exprScn = p[0];
      g_machine.exprGrp = p[1] | p[2] << 8;
      stack->Push(g_machine.exprGrp);
      g_machine.resultKind = 2;
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

int32_t EvalExpr() {
  EvalStack stack;
  stack.count = 0;
  stack.guarded = false;
  g_machine.resultKind = 0;
  // Nested expressions recurse; a damaged script could nest without end.
  if (g_machine.exprNesting >= kExprNestLimit) {
    DebugTrace("expression nested too deeply at %u", g_machine.pc);
    g_machine.codeOverrun = 1;
    g_machine.pc = g_machine.scriptCodeSize;
    return 0;
  }
  // Without a jump back every item lies past the one before, so an
  // expression that only runs forward ends within the code, however long it
  // is. Only jumps back can loop: they draw on one budget for the outermost
  // expression and all the expressions nested in it.
  if (g_machine.exprNesting == 0) g_machine.exprBackJumpsLeft = g_machine.exprBackJumpBudget;
  g_machine.exprNesting++;
  for (;;) {
    uint8_t code = FetchScriptByte();
    if (code == kExprEnd || g_machine.codeOverrun) break;
    switch (code) {
      case kExprLocal:
        stack.Push(ReadLocal(FetchScriptByte()));
        break;
      case kExprFrameLocal: {
        uint32_t k = FetchScriptDword();
        stack.Push(ReadLocal(static_cast<uint32_t>(g_vars.localBase) + k));
        break;
      }
      case kExprFlag: {
        uint8_t form = FetchScriptByte();
        if (form == kFlagFormByte) {
          uint16_t index = FetchScriptWord();
          uint8_t mask = FetchScriptByte();
          stack.Push((ReadFlagByte(index) & mask) != 0);
        } else {
          stack.Push(ReadFlag(static_cast<uint32_t>(EvalExpr())));
        }
        break;
      }
      case kExprGlobal:
        stack.Push(ReadGlobal(FetchScriptWord()));
        break;
      case kExprGlobalArray: {
        uint16_t base = FetchScriptWord();
        FetchScriptWord();
        int32_t e = EvalExpr();
        stack.Push(ReadGlobal(base + static_cast<uint32_t>(e)));
        break;
      }
      case kExprGlobalMatrix: {
        uint16_t base = FetchScriptWord();
        FetchScriptWord();
        int32_t r = EvalExpr();
        uint16_t columns = FetchScriptWord();
        int32_t c = EvalExpr();
        stack.Push(
            ReadGlobal(base + static_cast<uint32_t>(r) * columns + static_cast<uint32_t>(c)));
        break;
      }
      case kExprConst:
        stack.Push(static_cast<int32_t>(FetchScriptDword()));
        break;
      case kExprField: {
        FieldRef f = FetchFieldRef();
        ReadFieldValue(f, &stack);
        break;
      }
      case kExprRandom:
        stack.Push(RandomBelow(static_cast<int32_t>(FetchScriptDword())));
        break;
      case kExprJump: {
        uint32_t target = FetchScriptDword();
        if (target < g_machine.pc && --g_machine.exprBackJumpsLeft < 0) {
          DebugTrace("expression jumps back too often at %u; it does not end", g_machine.pc);
          g_machine.codeOverrun = 1;
          g_machine.pc = g_machine.scriptCodeSize;
          break;
        }
        g_machine.pc = target;
        break;
      }
      case kExprSkipJumpIfTrue:
        if (stack.Pop() != 0) g_machine.pc += kExprJumpItemSize;
        break;
      default:
        if (code >= kExprFirstOperator && code <= kExprLastOperator) {
          int32_t r = stack.Pop();
          int32_t l = stack.Pop();
          stack.Push(ApplyOperator(code, l, r));
        }
        // Other codes push nothing and take no operands.
        break;
    }
  }
  g_machine.exprNesting--;
  // Code that ran out ends the script; the box would only repeat that.
  if ((stack.count != 1 || stack.guarded) && !g_machine.codeOverrun)
    PlatformMessageBox("Warning", "計算式が予期せぬエラーを起こしました", BoxOk);
  // An empty expression has no bottom entry: it yields 0.
  return stack.count > 0 ? stack.values[0] : 0;
}

// ---------------------------------------------------------------------------
// Assignment.

namespace {

struct Target {
  uint8_t kind;
  uint32_t index;    // local or global index, flag byte or bit
  uint8_t flagMask;  // kind 2 form 0
  bool flagBitForm;  // kind 2 with a bit number
  FieldRef field;    // kind 7
};

Target FetchTarget() {
  Target t{};
  t.kind = FetchScriptByte();
  switch (t.kind) {
    case kExprLocal:
      t.index = FetchScriptByte();
      break;
    case kExprFrameLocal:
      t.index = static_cast<uint32_t>(g_vars.localBase) + FetchScriptDword();
      break;
    case kExprFlag: {
      uint8_t form = FetchScriptByte();
      if (form == kFlagFormByte) {
        t.index = FetchScriptWord();
        t.flagMask = FetchScriptByte();
      } else {
        t.flagBitForm = true;
        t.index = static_cast<uint32_t>(EvalExpr());
      }
      break;
    }
    case kExprGlobal:
      t.index = FetchScriptWord();
      break;
    case kExprGlobalArray: {
      uint16_t base = FetchScriptWord();
      FetchScriptWord();
      t.index = base + static_cast<uint32_t>(EvalExpr());
      break;
    }
    case kExprGlobalMatrix: {
      uint16_t base = FetchScriptWord();
      FetchScriptWord();
      uint32_t r = static_cast<uint32_t>(EvalExpr());
      uint16_t columns = FetchScriptWord();
      t.index = base + r * columns + static_cast<uint32_t>(EvalExpr());
      break;
    }
    case kExprField:
      t.field = FetchFieldRef();
      break;
    default:
      break;
  }
  return t;
}

int32_t ReadTarget(const Target& t) {
  switch (t.kind) {
    case kExprLocal:
    case kExprFrameLocal:
      return ReadLocal(t.index);
    case kExprFlag:
      return t.flagBitForm ? ReadFlag(t.index) : (ReadFlagByte(t.index) & t.flagMask) != 0;
    case kExprGlobal:
    case kExprGlobalArray:
    case kExprGlobalMatrix:
      return ReadGlobal(t.index);
    case kExprField:
      if (t.field.selector == 0) {
        uint32_t bytes = WidthBytes(t.field.width);
        const uint8_t* p = FieldAt(t.field, bytes, nullptr);
        return p ? static_cast<int32_t>(ReadLe(p, bytes)) : 0;
      }
      return 0;
    default:
      return 0;
  }
}

void StoreTarget(const Target& t, int32_t v) {
  switch (t.kind) {
    case kExprLocal:
    case kExprFrameLocal:
      WriteLocal(t.index, v);
      break;
    case kExprFlag:
      if (t.flagBitForm) {
        WriteFlag(t.index, v != 0);
      } else {
        uint8_t b = ReadFlagByte(t.index);
        WriteFlagByte(t.index, v ? (b | t.flagMask) : (b & ~t.flagMask));
      }
      break;
    case kExprGlobal:
    case kExprGlobalArray:
    case kExprGlobalMatrix:
      WriteGlobal(t.index, v);
      break;
    case kExprField: {
      if (t.field.selector != 0) break;
      uint32_t w = t.field.width;
      if (w < 1 || w > 4) break;
      uint8_t* p = FieldAt(t.field, w, nullptr);
      if (!p) break;
      uint32_t u = static_cast<uint32_t>(v);
      if (w == 3) {
        p[0] = u & 0xFF;
        p[1] = (u >> 8) & 0xFF;
        p[2] = static_cast<uint8_t>(v / 65536);
      } else {
        for (uint32_t i = 0; i < w; i++) p[i] = (u >> (8 * i)) & 0xFF;
      }
      break;
    }
    default:
      break;
  }
}

// kAssignText and kAssignAppendText: copy or append the inline string into the field,
// bounded by the room left in the loaded buffer.
void StringIntoField(const Target& t, bool append) {
  char16_t text[kStringResultSize];
  FetchScriptWideText(text, kStringResultSize);
  if (t.kind != kExprField) return;
  uint32_t room = 0;
  uint8_t* p = FieldAt(t.field, 0, &room);
  if (!p) return;
  uint32_t units = room / 2;  // units the field can hold, terminator included
  if (units == 0) return;
  uint32_t at = 0;
  if (append)
    while (at < units && (p[2 * at] | p[2 * at + 1]) != 0) at++;
  if (at >= units) return;  // no terminator inside the buffer: nothing to append to
  for (uint32_t i = 0; text[i] && at + 1 < units; i++, at++) {
    p[2 * at] = text[i] & 0xFF;
    p[2 * at + 1] = text[i] >> 8;
  }
  p[2 * at] = p[2 * at + 1] = 0;
}

}  // namespace

void ExecAssignment() {
  Target t = FetchTarget();
  FetchScriptByte();  // separator
  uint8_t op = FetchScriptByte();
  int32_t value = ReadTarget(t);
  uint32_t uv = static_cast<uint32_t>(value);
  switch (op) {
    case kAssignSet:
      value = EvalExpr();
      break;
    case kAssignAdd:
      value = static_cast<int32_t>(uv + static_cast<uint32_t>(EvalExpr()));
      break;
    case kAssignSubtract:
      value = static_cast<int32_t>(uv - static_cast<uint32_t>(EvalExpr()));
      break;
    case kAssignMultiply:
      value = static_cast<int32_t>(uv * static_cast<uint32_t>(EvalExpr()));
      break;
    case kAssignDivide:
      value = ApplyOperator(kExprDivide, value, EvalExpr());
      break;
    case kAssignAnd:
      value &= EvalExpr();
      break;
    case kAssignOr:
      value |= EvalExpr();
      break;
    case kAssignXor:
      value ^= EvalExpr();
      break;
    case kAssignIncrement:
      value = static_cast<int32_t>(uv + 1);
      break;
    case kAssignDecrement:
      value = static_cast<int32_t>(uv - 1);
      break;
    // The text and reference operators write the field themselves and store
    // nothing after: writing back the number read before would put it over
    // the first bytes just written.
    case kAssignText:
    case kAssignAppendText:
      StringIntoField(t, op == kAssignAppendText);
      return;
    case kAssignReference: {
      uint8_t pack = FetchScriptByte();
      uint16_t entry = FetchScriptWord();
      if (t.kind != kExprField) return;
      uint8_t* p = FieldAt(t.field, 3, nullptr);
      if (!p) return;
      p[0] = pack;
      p[1] = entry & 0xFF;
      p[2] = entry >> 8;
      return;
    }
    default:
      break;
  }
  if (g_machine.codeOverrun) return;
  StoreTarget(t, value);
}

void SkipAssignment() {
  FetchTarget();
  FetchScriptByte();
  uint8_t op = FetchScriptByte();
  if (op <= kAssignLastWithExpression) {
    EvalExpr();
  } else if (op == kAssignText || op == kAssignAppendText) {
    SkipScriptString(2);
  } else if (op == kAssignReference) {
    FetchScriptByte();
    FetchScriptWord();
  }
}

// ---------------------------------------------------------------------------
// Call frames.

bool PushCallFrame(int32_t kind, uint32_t target) {
  // The frames are a fixed array: a script that nests deeper (runaway
  // recursion) has its call refused and goes on after the call.
  if (g_machine.callDepth < 0 || g_machine.callDepth >= kCallFrameCapacity) {
    DebugTrace("call to %u refused: %d frames in use", target, g_machine.callDepth);
    return false;
  }
  CallFrame& f = g_machine.callFrames[g_machine.callDepth];
  f.kind = kind;
  f.returnPc = g_machine.pc;
  f.savedBase = g_vars.localBase;
  g_machine.systemDepth += kind;
  g_machine.pc = target;
  g_machine.callDepth++;
  SelectScriptCode();
  return true;
}

bool CallWithArguments(int32_t kind) {
  uint32_t target = FetchScriptDword();
  uint8_t count = FetchScriptByte();
  for (int i = 0; i < count; i++) {
    int32_t v = EvalExpr();
    WriteLocal(static_cast<uint32_t>(g_vars.localBase + count - 1 - i), v);
  }
  if (g_machine.codeOverrun) return false;
  if (!PushCallFrame(kind, target)) return false;
  // The base never grows past the store; locals above it then read 0.
  g_vars.localBase =
      g_vars.localBase + count > kLocalCount ? kLocalCount : g_vars.localBase + count;
  return true;
}

bool PopCallFrame(int32_t* kind, uint32_t* position) {
  // A return without a call has nothing to return to: ignored.
  if (g_machine.callDepth <= 0) {
    DebugTrace("return without a call ignored at %u", g_machine.pc);
    return false;
  }
  g_machine.callDepth--;
  const CallFrame& f = g_machine.callFrames[g_machine.callDepth];
  g_machine.systemDepth -= f.kind;
  if (g_machine.systemDepth < 0) g_machine.systemDepth = 0;
  g_vars.localBase = f.savedBase;
  g_machine.pc = f.returnPc;
  SelectScriptCode();
  if (kind) *kind = f.kind;
  if (position) *position = f.returnPc;
  return true;
}

// ---------------------------------------------------------------------------

void ReadResourceRef() {
  int8_t pack = static_cast<int8_t>(FetchScriptByte());
  if (pack == -2) {
    g_machine.currentScn = g_machine.defaultScn;
    g_machine.currentGrp = g_machine.defaultGrp;
    return;
  }
  g_machine.currentScn = pack;
  g_machine.currentGrp = FetchScriptWord();
}

static void EndScript() { SetTopMode(kModeEnd, 0); }

void EndForDamagedScript(const char* format, ...) {
  bool system = g_machine.systemDepth != 0;
  int32_t scn = system ? 0 : g_services.scriptScn;
  int32_t grp = system ? kSystemScriptEntry : g_services.scriptGrp;
  BeginPackFault(scn != 0 ? kMainPackName : kScenarioPackName, grp);
  char what[128];
  va_list args;
  va_start(args, format);
  vsnprintf(what, sizeof what, format, args);
  va_end(args);
  NotePackDamage("%s", what);
  EndForPackFault();
}

int StepScript() {
  if (g_machine.interruptPending) {
    while (g_machine.callDepth > g_machine.interruptDepth && PopCallFrame(nullptr, nullptr)) {
    }
    g_machine.interruptible = 0;
    g_machine.interruptPending = 0;
    g_machine.pc = g_machine.interruptTarget;
  }
  if (g_window.skipMode && GetClickState() != 0) ToggleSkip();
  g_machine.codeOverrun = 0;
  uint32_t start = g_machine.pc;
  uint16_t opcode = FetchScriptWord();
  g_machine.currentOpcode = opcode;
  if (g_machine.codeOverrun) {
    EndForDamagedScript("the script runs past its end (%u bytes)", g_machine.scriptCodeSize);
    return 0;
  }
  if (opcode == 0xFFFF) {
    EndScript();
    return 0;
  }
  DispatchOpcode(opcode);
  if (g_machine.codeOverrun) {
    EndForDamagedScript("opcode %u at %u runs past the end of the script (%u bytes)", opcode, start,
                        g_machine.scriptCodeSize);
    return 0;
  }
  if (g_machine.timerArmed) g_machine.timerResumePc = g_machine.pc;
  return 1;
}

void ResetScriptMachine() {
  // The code buffers are freed by the scene's teardown, which runs first.
  g_machine = ScriptMachine{};
  g_vars.localBase = kLocalBaseStart;
}
