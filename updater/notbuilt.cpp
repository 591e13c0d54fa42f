/*
 * Placeholders that only trace: the space check returns 1, applying returns 0 so the run fails,
 * and finishing does nothing.
 */
#include "updater/notbuilt.h"

#include "platform/platform.h"

int CheckDiskSpaceNotBuilt() {
  DebugTrace("the free-space check is not built yet");
  return 1;
}

int ApplyUpdateNotBuilt(FileHandle file) {
  DebugTrace("applying an update is not built yet");
  return 0;
}

void FinishUpdateNotBuilt(int ok) {
  DebugTrace("%s is not built yet", ok ? "the commit" : "the rollback");
}
