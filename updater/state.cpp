#include "updater/state.h"

#include "platform/file.h"
#include "updater/journal.h"
#include "updater/messages.h"

UpdaterState g_updater;

void ResetUpdaterState() {
  g_updater = UpdaterState();
  ResetJournal();
  // The file layer's boxes are the updater's, like its own.
  FileSetBoxCaption(kErrorCaption);
}

void DestroyUpdaterWindow() { g_updater.windowDestroyed = true; }
