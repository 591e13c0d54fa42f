// Routines of the updater that are not built yet. Each says so in its name;
// the change that builds the real routine replaces its callers and removes
// it from here.
#pragma once

// The start command: the search for an applicable update and the dialogs
// that apply it. Returns 0: nothing was applied.
int StartUpdateNotBuilt();
