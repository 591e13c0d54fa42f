// Script instructions per second on a tight arithmetic-and-branch loop, and
// a check that the evaluator allocates nothing on the heap (every operator
// new of this program is counted). Run a Release build:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOR_SANITIZE=OFF
//   ninja -C build-rel bench_script && build-rel/bench/bench_script
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "data/bytes.h"
#include "engine/mainloop.h"
#include "platform/platform.h"
#include "script/expr_codes.h"
#include "script/machine.h"
#include "script/services.h"
#include "script/vars.h"
#include "tools/game/vasm.h"

static std::atomic<uint64_t> g_newCalls{0};

// The replaced pair allocates with malloc and frees with free, which the
// compiler cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
  g_newCalls++;
  void* p = malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
#pragma GCC diagnostic pop

namespace {

// A loop of 4 instructions: two assignments with arithmetic, a comparison
// and a branch back; about every fourth instruction is a branch.
const char kLoop[] = R"(
loop:
  L[20] = L[20] + 3 * (L[21] & 7) - 1
  L[21] = L[21] + 1
  G[0] = G[0] ^ L[20]
  if L[21] >= 1000000000, loop
  end
)";

void SetUp() {
  PlatformStart(PlatformHeadlessBackend());
  ResetMainLoopState();
  ResetScriptServices();
  ResetScriptMachine();
  CreateVariableStore(64, 16);
  g_machine.scriptBuffer = static_cast<uint8_t*>(calloc(1, kScriptBufferSize));
  std::vector<uint8_t> code;
  std::string error;
  if (!AssembleScript(kLoop, &code, &error)) abort();
  memcpy(g_machine.scriptBuffer, code.data(), code.size());
  g_machine.scriptLength = static_cast<uint32_t>(code.size());
  SetScriptCode(g_machine.scriptBuffer, g_machine.scriptLength);
  g_machine.pc = 0;
  ResetModeStack();
}

void TearDown() {
  ResetScriptServices();
  ResetScriptMachine();
  FreeVariableStore();
  ResetMainLoopState();
  PlatformStop();
}

void BM_ScriptLoop(benchmark::State& state) {
  SetUp();
  uint64_t before = g_newCalls.load();
  for (auto _ : state) {
    for (int i = 0; i < 1000; i++) StepScript();
  }
  uint64_t allocations = g_newCalls.load() - before;
  state.SetItemsProcessed(state.iterations() * 1000);
  state.counters["allocations"] = static_cast<double>(allocations);
  if (allocations != 0) state.SkipWithError("the script loop allocated on the heap");
  TearDown();
}
BENCHMARK(BM_ScriptLoop);

// The reference: a plain switch loop over the same bytecode, with only what
// the loop above uses (locals and globals, constants, the operators, the
// assignment and the conditional jump) and no checks at all.
int32_t PlainExpr(const uint8_t* code, uint32_t* pc, int32_t* locals, int32_t* globals) {
  int32_t stack[kEvalStackSize];
  int n = 0;
  for (;;) {
    uint8_t item = code[(*pc)++];
    int32_t r;
    switch (item) {
      case kExprLocal:
        stack[n++] = locals[code[(*pc)++]];
        continue;
      case kExprGlobal:
        stack[n++] = globals[LoadLe16(code + *pc)];
        *pc += 2;
        continue;
      case kExprConst:
        stack[n++] = static_cast<int32_t>(LoadLe32(code + *pc));
        *pc += 4;
        continue;
      case kExprEnd:
        return stack[0];
      default:
        r = stack[--n];
        break;
    }
    int32_t& l = stack[n - 1];
    switch (item) {
      case kExprAdd:
        l = static_cast<int32_t>(static_cast<uint32_t>(l) + static_cast<uint32_t>(r));
        break;
      case kExprSubtract:
        l = static_cast<int32_t>(static_cast<uint32_t>(l) - static_cast<uint32_t>(r));
        break;
      case kExprMultiply:
        l = static_cast<int32_t>(static_cast<uint32_t>(l) * static_cast<uint32_t>(r));
        break;
      case kExprBitAnd:
        l &= r;
        break;
      case kExprBitXor:
        l ^= r;
        break;
      case kExprGreaterOrEqual:
        l = l >= r;
        break;
      default:
        abort();
    }
  }
}

void BM_PlainSwitchLoop(benchmark::State& state) {
  SetUp();
  const uint8_t* code = g_machine.scriptBuffer;
  int32_t* locals = g_vars.localVars;
  int32_t* globals = g_vars.globalVars;
  uint32_t pc = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; i++) {
      uint16_t op = LoadLe16(code + pc);
      pc += 2;
      switch (op) {
        case 0: {  // set: target kind, index, separator, operator, expression
          uint8_t kind = code[pc];
          uint32_t index = kind == kExprLocal ? code[pc + 1] : LoadLe16(code + pc + 1);
          pc += kind == kExprLocal ? 4 : 5;
          int32_t v = PlainExpr(code, &pc, locals, globals);
          (kind == kExprLocal ? locals : globals)[index] = v;
          break;
        }
        case 1: {  // if: expression, target
          int32_t e = PlainExpr(code, &pc, locals, globals);
          uint32_t target = LoadLe32(code + pc);
          pc = e == 0 ? target : pc + 4;
          break;
        }
        default:
          pc = 0;
          break;
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  TearDown();
}
BENCHMARK(BM_PlainSwitchLoop);

void BM_EvalExpr(benchmark::State& state) {
  SetUp();
  std::vector<uint8_t> code;
  std::string error;
  if (!AssembleScript(".expr (L[1] + 7) * (L[2] - 3) / 5 % 11 == G[1] ? rand(5) : F[3]", &code,
                      &error))
    abort();
  memcpy(g_machine.scriptBuffer, code.data(), code.size());
  SetScriptCode(g_machine.scriptBuffer, static_cast<uint32_t>(code.size()));
  uint64_t before = g_newCalls.load();
  for (auto _ : state) {
    g_machine.pc = 0;
    benchmark::DoNotOptimize(EvalExpr());
  }
  uint64_t allocations = g_newCalls.load() - before;
  state.SetItemsProcessed(state.iterations());
  state.counters["allocations"] = static_cast<double>(allocations);
  if (allocations != 0) state.SkipWithError("the evaluator allocated on the heap");
  TearDown();
}
BENCHMARK(BM_EvalExpr);

}  // namespace

BENCHMARK_MAIN();
