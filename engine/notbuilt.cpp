#include "engine/notbuilt.h"

#include "engine/mainloop.h"
#include "platform/platform.h"

void ModeNotBuilt() {
  // Say it once per mode, not once per pass.
  static bool said[kModeCount];
  ModeEntry* top = TopMode();
  if (!top || top->mode < 0 || top->mode >= kModeCount || said[top->mode]) return;
  said[top->mode] = true;
  DebugTrace("mode %d (%s) not built", top->mode, g_modeHandlers[top->mode].name);
}

void SettingsDialogNotBuilt() { DebugTrace("settings dialog not built"); }
