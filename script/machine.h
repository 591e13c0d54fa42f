// The script machine: code buffers and the script position, operand
// fetches, the expression evaluator, the assignment statement, call frames,
// resource references and the single instruction step.
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t { kScriptBufferSize = 409600, kSystemBlockSize = 65536 };
enum : int {
  kCallFrameCapacity = 256,
  kEvalStackSize = 64,
  kStringResultSize = 256,  // code units, terminator included
  kExprNestLimit = 32,
  // Jumps back one expression may take, those of its nested expressions
  // included. Expressions are built with forward jumps only (conditionals,
  // short circuits); a jump back means damaged code that may loop, and each
  // pass may run through the whole script.
  kExprBackJumpBudget = 256,
};

struct CallFrame {
  int32_t kind;  // 0 scenario call, 1 system call
  uint32_t returnPc;
  int32_t savedBase;
};

struct ScriptMachine {
  uint8_t* scriptBuffer = nullptr;  // kScriptBufferSize bytes
  uint8_t* systemBlock = nullptr;   // kSystemBlockSize bytes
  uint32_t scriptLength = 0;        // bytes of the current scenario script
  uint32_t systemLength = 0;        // bytes of the system script
  const uint8_t* scriptCode = nullptr;
  uint32_t scriptCodeSize = 0;  // every fetch is checked against this
  uint32_t pc = 0;
  uint16_t currentOpcode = 0;
  // Set when a fetch ran past the end of the code; the step then ends the
  // script as the end word does.
  int codeOverrun = 0;

  int32_t currentScn = 0, currentGrp = 3;  // the reference last read
  int32_t defaultScn = 0, defaultGrp = 0;  // what pack number -2 stands for
  int32_t exprScn = 0, exprGrp = 0;        // reference produced by field selector 2

  CallFrame callFrames[kCallFrameCapacity] = {};
  int32_t callDepth = 0;
  int32_t systemDepth = 0;

  int32_t resultKind = 0;  // 0 number, 1 text in stringResult, 2 reference
  char16_t stringResult[kStringResultSize] = {};
  int exprNesting = 0;  // expressions being evaluated inside one another
  // The budget of jumps back each outermost expression starts with (a test
  // harness may lower it), and what the running one has left.
  int exprBackJumpBudget = kExprBackJumpBudget;
  int exprBackJumpsLeft = 0;

  // Click interrupt and timer hook, shared by the step, the frame tick and
  // their opcodes.
  int interruptible = 0, interruptPending = 0;
  uint32_t interruptTarget = 0;
  int32_t interruptDepth = 0;
  int timerArmed = 0;
  uint32_t timerTarget = 0;
  int32_t timerThreshold = 0;
  uint32_t timerResumePc = 0;
};
extern ScriptMachine g_machine;

// Point the machine at a code buffer of size bytes.
void SetScriptCode(const uint8_t* code, uint32_t size);
// g_machine.scriptCode = the system block while a system call runs, else the script.
void SelectScriptCode();

// Whether bytes more can be read at the script position.
inline bool ScriptBytesAvailable(uint32_t bytes) {
  return g_machine.scriptCode && g_machine.pc <= g_machine.scriptCodeSize &&
         g_machine.scriptCodeSize - g_machine.pc >= bytes;
}
// A read past the end of the code: marks the overrun, leaves the position at
// the end and yields 0.
uint32_t FetchPastEnd();
// The fetches are inline: every operand of every instruction goes through
// them, and the check is a compare or two.
inline uint8_t FetchScriptByte() {
  if (!ScriptBytesAvailable(1)) return static_cast<uint8_t>(FetchPastEnd());
  return g_machine.scriptCode[g_machine.pc++];
}
inline uint16_t FetchScriptWord() {
  if (!ScriptBytesAvailable(2)) return static_cast<uint16_t>(FetchPastEnd());
  const uint8_t* p = g_machine.scriptCode + g_machine.pc;
  g_machine.pc += 2;
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t FetchScriptDword() {
  if (!ScriptBytesAvailable(4)) return FetchPastEnd();
  const uint8_t* p = g_machine.scriptCode + g_machine.pc;
  g_machine.pc += 4;
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// Skip a 0-terminated string of units of the given size (1 or 2 bytes).
void SkipScriptString(int unitSize);
// Copy a 0-terminated Shift-JIS string into dst (capacity bytes, always
// terminated; longer strings are cut) and move past it. Returns its length
// in the code.
size_t FetchScriptText(char* dst, size_t capacity);
// The same for a UTF-16 string.
size_t FetchScriptWideText(char16_t* dst, size_t capacity);

int32_t EvalExpr();
void ExecAssignment();
// Read an assignment statement's operands without storing anything.
void SkipAssignment();

// Checked frame push: false (and nothing changes) when the frames are full.
bool PushCallFrame(int32_t kind, uint32_t target);
bool CallWithArguments(int32_t kind);
// Pop a frame; false at depth 0, where nothing changes.
bool PopCallFrame(int32_t* kind, uint32_t* position);

void ReadResourceRef();

// One instruction; 0 when the script ended.
int StepScript();
// End the game over damage found in the running script (printf-style: what
// is wrong): the box names the pack and the entry the code came from.
void EndForDamagedScript(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A typed read of a data-buffer field: the address of `bytes` bytes at
// table + recordSize * record + offset, or null when the slot is not
// loaded or the field lies outside the loaded buffer.
uint8_t* DataBufferField(uint32_t table, uint32_t recordSize, int32_t record, uint32_t offset,
                         uint32_t bytes, uint32_t* room);

// Back to the start state (tests, engine start).
void ResetScriptMachine();
