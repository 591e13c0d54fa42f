/*
 * Supplies the default hook table that g_uiHooks points at until the engine installs its own.
 * Every query answers "nothing" (no click, cursor 0, key -1, no hook or voice), and every write is
 * dropped.
 */
#include "screen/ui_hooks.h"

namespace {

int NoClick() { return 0; }
int NoCursor() { return 0; }
int NoKey() { return -1; }
int NoShortcut() { return 0; }
int NoWheel() { return 0; }
void IgnoreWheel(int) {}
void IgnoreCursorMove(int, int) {}
int32_t NoSystemWord(int) { return 0; }
void IgnoreSystemWord(int, int32_t) {}
int NoHoverHook() { return 0; }
int NoSystemScript() { return 0; }
// All four outputs are zeroed, so width 0 reads as "no highlight".
void NoChoiceHighlight(int* x, int* y, int* width, int* height) { *x = *y = *width = *height = 0; }
int NoVoice() { return 0; }

// The table of routines that answer "nothing happens".
const UiHooks kNoUiHooks = {
    NoClick,     NoCursor,       NoCursor,          NoKey,        NoShortcut,
    NoWheel,     IgnoreWheel,    IgnoreCursorMove,  NoSystemWord, IgnoreSystemWord,
    NoHoverHook, NoSystemScript, NoChoiceHighlight, NoVoice,
};

}  // namespace

const UiHooks* g_uiHooks = &kNoUiHooks;
