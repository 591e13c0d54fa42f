#include "engine/ui_hooks.h"

#include "engine/input.h"
#include "engine/shortcut.h"
#include "screen/ui_hooks.h"
#include "script/machine.h"
#include "script/services.h"
#include "script/vars.h"
#include "sound/channels.h"

namespace {

int32_t ReadSystemWord(int word) { return ReadLocal(static_cast<uint32_t>(word)); }
void WriteSystemWord(int word, int32_t value) { WriteLocal(static_cast<uint32_t>(word), value); }
int SystemScriptRuns() { return g_machine.systemDepth != 0; }

const UiHooks kEngineUiHooks = {
    GetClickState,  GetCursorX,       GetCursorY,          ScanKeys,       FindPressedShortcut,
    GetWheelDelta,  SetWheelDelta,    MoveCursorTo,        ReadSystemWord, WriteSystemWord,
    EnterHoverHook, SystemScriptRuns, VoiceChannelPlaying,
};

}  // namespace

void InstallUiHooks() { g_uiHooks = &kEngineUiHooks; }
