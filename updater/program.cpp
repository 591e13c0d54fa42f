// The updater runs as one hidden window: it posts itself the start command,
// whose work (and dialogs) runs inside the window's procedure; the program
// ends when the window goes.
#include "updater/program.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/run_options.h"
#include "updater/notbuilt.h"

namespace {

const char kUsage[] =
    "usage: updater [options]\n"
    "\n"
    "Run in the folder that holds the update files.\n"
    "\n"
    "options:\n"
    "  --headless         no window system: a virtual clock, scripted input,\n"
    "                     recorded message boxes and dialogs\n"
    "  --run-ms N         end after N milliseconds of (virtual) time\n"
    "  --input FILE       scripted input, as for vantor: lines such as\n"
    "                       pump 1 dialog press 1     dialog set 1003 1\n"
    "                       dialog scroll 1104 7      pump 3 answer ok\n"
    "                       500 quit\n"
    "  --transcript FILE  write a line-oriented record of the run: dialogs\n"
    "                     opened, changed and ended, message boxes\n"
    "  --help             show this text\n";

// The start command the window posts itself once it exists.
const int kStartCommand = 40001;

struct UpdaterRun {
  bool ended = false;
  int exitCode = 0;
};

UpdaterRun g_updaterRun;

void ResetUpdaterRun() { g_updaterRun = UpdaterRun(); }

int UpdaterWindowProc(const EngineEvent& e) {
  switch (e.kind) {
    case EventKind::MenuCommand:
      if (e.command == kStartCommand) {
        // Whatever the start command did, the window goes and the program
        // ends with it.
        g_updaterRun.exitCode = StartUpdateNotBuilt() ? 0 : 1;
        g_updaterRun.ended = true;
      }
      break;
    case EventKind::Close:
    case EventKind::Quit:
      g_updaterRun.ended = true;
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace

int RunUpdater(int argc, char** argv) {
  RunOptions options;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      fputs(kUsage, stdout);
      return 0;
    }
    RunOptionResult r = ParseRunOption("updater", argc, argv, &i, &options);
    if (r == RunOptionResult::Bad) return 2;
    if (r == RunOptionResult::NotOurs) {
      fprintf(stderr, "updater: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    }
  }
  int started = StartRun("updater", options);
  if (started != 0) return started;
  ResetUpdaterRun();
  if (!g_platform->createWindow("updater", 1, 1)) {
    fputs("updater: cannot make its window\n", stderr);
    EndRun();
    return 1;
  }
  PlatformSetWindowProc(UpdaterWindowProc);
  EngineEvent start;
  memset(&start, 0, sizeof start);
  start.kind = EventKind::MenuCommand;
  start.command = kStartCommand;
  g_platform->postEvent(start);
  while (!g_updaterRun.ended) {
    int result = 0;
    if (!PumpOnePending(&result)) PlatformSleep(1);
  }
  g_platform->destroyWindow();
  PlatformSetWindowProc(nullptr);
  EndRun();
  return g_updaterRun.exitCode;
}
