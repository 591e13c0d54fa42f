#include "updater/state.h"

#include "updater/journal.h"

UpdaterState g_updater;

void ResetUpdaterState() {
  g_updater = UpdaterState();
  ResetJournal();
}

void DestroyUpdaterWindow() { g_updater.windowDestroyed = true; }
