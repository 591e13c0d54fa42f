#include "updater/state.h"

UpdaterState g_updater;

void ResetUpdaterState() { g_updater = UpdaterState(); }

void DestroyUpdaterWindow() { g_updater.windowDestroyed = true; }
