/*
 * Keeps the mode stack as a growable array whose top index is -1 when empty, and traces each push,
 * pop and top write to the transcript. A push that cannot grow the array shows the memory box,
 * marks the run as failed, and sets capacity to 0, so TopMode and ModeStackLive then report no
 * stack. It then calls the engine's hook. ResetCoreLayer frees the stack before it resets the game
 * facts, cursor words and random source.
 */
#include "core/modes.h"

#include <cstdlib>

#include "core/game.h"
#include "core/random.h"
#include "platform/platform.h"

ModeStack g_modes;
void (*g_modeStackFullHook)() = nullptr;

int32_t PushMode(int32_t mode, int32_t param) {
  // A mode outside the table would index past it; keep the stack as it is.
  if (mode < 0 || mode >= kModeCount) {
    DebugTrace("push of mode %d refused", mode);
    return param;
  }
  int32_t top = g_modes.top + 1;
  if (top >= g_modes.capacity) {
    // Grows by one entry at a time, so capacity becomes top + 1: pushing at top 3 into capacity 3
    // reallocates to 4 entries.
    void* grown = realloc(g_modes.stack, sizeof(ModeEntry) * static_cast<size_t>(top + 1));
    if (!grown) {
      PlatformMessageBox("Error", "メモリの取得に失敗しました", BoxOk);
      g_game.endedByFault = 1;
      g_modes.capacity = 0;
      if (g_modeStackFullHook) g_modeStackFullHook();
      return param;
    }
    g_modes.stack = static_cast<ModeEntry*>(grown);
    g_modes.capacity = top + 1;
  }
  g_modes.top = top;
  g_modes.stack[top] = {mode, param};
  TranscriptLine("push %d %d", mode, param);
  return param;
}

void PopMode() {
  // Popping an empty stack would leave the top below -1 and the next read
  // outside the array; a stray pop is traced and ignored instead.
  if (g_modes.top < 0 || !g_modes.stack) {
    DebugTrace("pop of an empty mode stack ignored");
    return;
  }
  TranscriptLine("pop %d", g_modes.stack[g_modes.top].mode);
  g_modes.top--;
}

void ResetModeStack() {
  if (g_modes.top < 0 || !g_modes.stack) {
    g_modes.top = -1;
    // On an empty or freed stack, the push allocates the first entry.
    PushMode(kModeScript, 0);
    return;
  }
  g_modes.stack[0].mode = kModeScript;
  g_modes.top = 0;
  TranscriptLine("reset");
}

ModeEntry* TopMode() {
  if (!g_modes.stack || g_modes.capacity == 0 || g_modes.top < 0) return nullptr;
  return &g_modes.stack[g_modes.top];
}

void SetTopMode(int32_t mode, int32_t param) {
  ModeEntry* top = TopMode();
  if (!top) return;
  top->mode = mode;
  top->param = param;
  TranscriptLine("set %d %d", mode, param);
}

void FreeModeStack() {
  free(g_modes.stack);
  g_modes.stack = nullptr;
  g_modes.top = -1;
  g_modes.capacity = 0;
}

bool ModeStackLive() { return g_modes.capacity != 0 && g_modes.stack && g_modes.top >= 0; }

void ResetModeStackState() {
  FreeModeStack();
  g_modes = ModeStack{};
}

void ResetCoreLayer() {
  ResetModeStackState();
  ResetGameFacts();
  ResetCursorWords();
  ResetRandom();
}

void EndGameAfterFatal() {
  g_game.endedByFault = 1;
  // The top mode is overwritten rather than pushed, so the loop ends without unwinding the stack.
  SetTopMode(kModeEnd, 0);
}
