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
};

struct CallFrame {
  int32_t kind;  // 0 scenario call, 1 system call
  uint32_t returnPc;
  int32_t savedBase;
};

extern uint8_t* g_scriptBuffer;  // kScriptBufferSize bytes
extern uint8_t* g_systemBlock;   // kSystemBlockSize bytes
extern uint32_t g_scriptLength;  // bytes of the current scenario script
extern uint32_t g_systemLength;  // bytes of the system script
extern const uint8_t* g_scriptCode;
extern uint32_t g_scriptCodeSize;  // every fetch is checked against this
extern uint32_t g_pc;
extern uint16_t g_currentOpcode;
// Set when a fetch ran past the end of the code; the step then ends the
// script as the end word does.
extern int g_codeOverrun;

extern int32_t g_currentScn, g_currentGrp;  // the reference last read
extern int32_t g_defaultScn, g_defaultGrp;  // what pack number -2 stands for
extern int32_t g_exprScn, g_exprGrp;        // reference produced by field selector 2

extern CallFrame g_callFrames[kCallFrameCapacity];
extern int32_t g_callDepth;
extern int32_t g_systemDepth;

extern int32_t g_resultKind;  // 0 number, 1 text in g_stringResult, 2 reference
extern char16_t g_stringResult[kStringResultSize];

// Click interrupt and timer hook, shared by the step, the frame tick and
// their opcodes.
extern int g_interruptible, g_interruptPending;
extern uint32_t g_interruptTarget;
extern int32_t g_interruptDepth;
extern int g_timerArmed;
extern uint32_t g_timerTarget;
extern int32_t g_timerThreshold;
extern uint32_t g_timerResumePc;

// Point the machine at a code buffer of size bytes.
void SetScriptCode(const uint8_t* code, uint32_t size);
// g_scriptCode = the system block while a system call runs, else the script.
void SelectScriptCode();

uint8_t FetchScriptByte();
uint16_t FetchScriptWord();
uint32_t FetchScriptDword();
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

// A typed read of a data-buffer field: the address of `bytes` bytes at
// table + recordSize * record + offset, or null when the slot is not
// loaded or the field lies outside the loaded buffer.
uint8_t* DataBufferField(uint32_t table, uint32_t recordSize, int32_t record, uint32_t offset,
                         uint32_t bytes, uint32_t* room);

// Back to the start state (tests, engine start).
void ResetScriptMachine();
