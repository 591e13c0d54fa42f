// The engine's answers to what the screen's buttons, hot spots, hover
// regions, icon sets and cel animations ask (screen/ui_hooks.h).
#pragma once

// Point the screen's table at the engine's input, system words and hooks.
void InstallUiHooks();
