// Routines of parts of the engine that are not built yet. Each does nothing that a
// player could see and says so in its name; the change that builds the real routine replaces its
// callers and removes it from here.
#pragma once

// Mode handlers whose waits belong to subsystems not built yet.
void ModeNotBuilt();

// Dialogs of the menu.
void SettingsDialogNotBuilt();
