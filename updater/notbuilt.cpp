#include "updater/notbuilt.h"

#include <cstdio>

#include "platform/platform.h"

int StartUpdateNotBuilt() {
  DebugTrace("the search for an update and its dialogs are not built yet");
  fputs("updater: applying updates is not built yet\n", stderr);
  return 0;
}
