/*
 * Builds one constant table of engine functions and points the screen's global hook pointer at it,
 * so the screen's controls get input, shortcuts, system words, the choice highlight and voice
 * state from the engine.
 */
#include "engine/ui_hooks.h"

#include "engine/choice.h"
#include "engine/input.h"
#include "engine/shortcut.h"
#include "screen/ui_hooks.h"
#include "script/machine.h"
#include "script/services.h"
#include "script/vars.h"
#include "sound/channels.h"

namespace {

// System words go through the script's local-variable accessors, indexed as unsigned.
int32_t ReadSystemWord(int word) { return ReadLocal(static_cast<uint32_t>(word)); }
void WriteSystemWord(int word, int32_t value) { WriteLocal(static_cast<uint32_t>(word), value); }
int SystemScriptRuns() { return g_machine.systemDepth != 0; }
void ChoiceHighlight(int* x, int* y, int* width, int* height) {
  ChoiceHighlightRect r;
  GetChoiceHighlightRect(&r);
  *x = r.x;
  *y = r.y;
  *width = r.width;
  *height = r.height;
}

// Aggregate initialization fills the fields in declaration order, so these entries must keep the
// order of UiHooks' fields.
const UiHooks kEngineUiHooks = {
    GetClickState,       GetCursorX,          GetCursorY,     ScanKeys,
    FindPressedShortcut, GetWheelDelta,       SetWheelDelta,  MoveCursorTo,
    ReadSystemWord,      WriteSystemWord,     EnterHoverHook, SystemScriptRuns,
    ChoiceHighlight,     VoiceChannelPlaying,
};

}  // namespace

void InstallUiHooks() { g_uiHooks = &kEngineUiHooks; }
