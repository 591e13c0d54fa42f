#include "engine/state.h"

#include "core/game.h"
#include "core/modes.h"
#include "data/pack.h"
#include "engine/choice.h"
#include "engine/input.h"
#include "engine/mainloop.h"
#include "engine/menu.h"
#include "engine/name_entry.h"
#include "engine/picture.h"
#include "engine/shortcut.h"
#include "engine/ui_hooks.h"
#include "engine/window.h"
#include "image/surface.h"
#include "screen/current_picture.h"
#include "screen/mask.h"
#include "screen/screen.h"
#include "script/machine.h"
#include "script/message.h"
#include "script/message_ops.h"
#include "script/save_ops.h"
#include "script/services.h"
#include "script/sound_ops.h"
#include "script/system_ops.h"
#include "script/system_words.h"
#include "script/vars.h"
#include "script/wait_ops.h"
#include "sound/channels.h"
#include "sound/state.h"

namespace {

int32_t MusicSourceWord() { return g_vars.localVars ? g_vars.localVars[kWordMusicSource] : 0; }

}  // namespace

void ResetEngineState() {
  // The script machine and the engine, which drive everything below.
  ResetScriptServices();
  ResetScriptMachine();
  FreeVariableStore();
  ResetSystemOps();
  ResetMessageDisplay();
  ResetMessageOps();
  ResetSoundOps();
  ResetSaveOps();
  ResetScriptTimers();
  ResetPictureState();
  ResetChoiceState();
  ResetNameEntry();
  DestroyShortcutKeys();
  ResetMenuState();
  ResetInputState();
  ResetWindowState();
  ResetMainLoopState();
  // The layers below: sound, the screen, the image library, the data packs
  // and the core, each resetting the next.
  ResetSoundLayer();
  // The screen's clickable elements ask the engine for input and hooks.
  InstallUiHooks();
  // The sound layer's calls up into the engine are wiring, not state: they
  // are made again after every reset.
  g_soundEngineCalls.updateCursorShape = UpdateCursorShape;
  g_soundEngineCalls.musicSource = MusicSourceWord;
}
