// The updater runs as one hidden window's procedure: it posts itself the
// start command, whose work (and dialogs) runs inside the procedure; the
// program ends when the window is destroyed.
#include "updater/program.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/platform.h"
#include "platform/run_options.h"
#include "platform/text.h"
#include "updater/dialogs.h"
#include "updater/install_settings.h"
#include "updater/journal.h"
#include "updater/messages.h"
#include "updater/search.h"
#include "updater/state.h"

namespace {

const char kUsage[] =
    "usage: updater [options]\n"
    "\n"
    "Run in the folder that holds the update files (names ending in .dat that\n"
    "contain \"update\").\n"
    "\n"
    "options:\n"
    "  --headless         no window system: a virtual clock, scripted input,\n"
    "                     recorded message boxes and dialogs\n"
    "  --run-ms N         end after N milliseconds of (virtual) time\n"
    "  --input FILE       scripted input, as for vantor: lines such as\n"
    "                       pump 1 dialog press 1    the update button of UPDATE\n"
    "                       pump 12 dialog press 2   cancel RUN at its 12th pump\n"
    "                       pump 0 answer ok         the next message box\n"
    "                       500 quit\n"
    "  --transcript FILE  write a line-oriented record of the run: dialogs\n"
    "                     opened, changed and ended, progress, message boxes\n"
    "                     and the exit status\n"
    "  --let-go           give up the updates cut short whose install folders\n"
    "                     are away (deleted, or on a drive not mounted): their\n"
    "                     journals are kept aside and hold back no update\n"
    "  --help             show this text\n";

const char kSettingsNote[] =
    "\n"
    "The install settings file VantorInstall.ini (any case) is read from the\n"
    "folder $VANTOR_WINDOWS_DIR names, else $XDG_CONFIG_HOME/vantor, else\n"
    "~/.config/vantor; here that is\n";

void PrintUsage(FILE* out) {
  fprintf(out, "%s%s  %s\n", kUsage, kSettingsNote, DiskPath(WindowsFolder().c_str()).c_str());
}

// The start command the window posts itself once it exists.
const int kStartCommand = 40001;

const char kAlreadyUpdatedText[] = "既にアップデートされています。";
const char kCannotUpdateText[] = "このバージョンはアップデートできません";

// "--let-go": what was let go is told on the standard output.
void LetGo() {
  std::vector<LetGoJournal> let = LetWaitingJournalsGo();
  for (const LetGoJournal& j : let) {
    TranscriptLine("let go: the update of %s cut short", ShownPath(j.install).c_str());
    printf("updater: the update of %s cut short is let go; its journal is kept as %s\n",
           DiskPath(j.install.c_str()).c_str(), DiskPath(j.keptAs.c_str()).c_str());
  }
  if (let.empty()) printf("updater: no update cut short waits for its install folder\n");
  fflush(stdout);
}

// The window's work: find the update that fits and offer it, or say why
// there is none. The window goes either way, and the program with it.
void StartCommand() {
  // An update cut short is finished or undone before anything is checked
  // against the install; one that cannot be leaves nothing to search.
  int recovered = RecoverUpdate();
  if (recovered == kRecoveryStays || recovered == kRecoveryInstallAway) {
    if (recovered == kRecoveryStays) PlatformMessageBox(kErrorCaption, kRecoveryFailedText, BoxOk);
    DestroyUpdaterWindow();
    return;
  }
  if (g_updater.letGo) {
    LetGo();
  } else if (FindApplicableUpdate()) {
    if (!g_updater.windowDestroyed) DialogRunModal(kUpdateDialog, UpdateDialogProc, nullptr, 0);
  } else if (!g_updater.windowDestroyed && (g_updater.candidatesHeld == 0 ||
                                            g_updater.candidatesSeen > g_updater.candidatesHeld)) {
    PlatformMessageBox(kErrorCaption,
                       g_updater.alreadyUpdated == 1 ? kAlreadyUpdatedText : kCannotUpdateText,
                       BoxOk);
  }
  DestroyUpdaterWindow();
}

int UpdaterWindowProc(const EngineEvent& e) {
  switch (e.kind) {
    case EventKind::MenuCommand:
      if (e.command == kStartCommand) StartCommand();
      break;
    // Closing the window destroys it; a quit ends the loop.
    case EventKind::Close:
    case EventKind::Quit:
      DestroyUpdaterWindow();
      break;
    default:
      break;
  }
  return 0;
}

// The working folder at start, with its one trailing '/'.
std::string WorkingFolder() {
  std::string dir = CurrentDirectory();
  if (dir.empty()) return "./";
  return dir.back() == '/' ? dir : dir + "/";
}

}  // namespace

int RunUpdater(int argc, char** argv) {
  RunOptions options;
  bool letGo = false;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      PrintUsage(stdout);
      return 0;
    }
    if (strcmp(argv[i], "--let-go") == 0) {
      letGo = true;
      continue;
    }
    RunOptionResult r = ParseRunOption("updater", kUsage, argc, argv, &i, &options);
    if (r == RunOptionResult::Bad) return 2;
    if (r == RunOptionResult::NotOurs) {
      fprintf(stderr, "updater: unknown option %s\n", argv[i]);
      PrintUsage(stderr);
      return 2;
    }
  }
  int started = StartRun("updater", options);
  if (started != 0) return started;
  ResetUpdaterState();
  g_updater.letGo = letGo;
  g_updater.updaterDir = WorkingFolder();
  // The "window" is its procedure alone: nothing is shown but dialogs and
  // boxes, so the platform makes no window for it.
  PlatformSetWindowProc(UpdaterWindowProc);
  EngineEvent start;
  memset(&start, 0, sizeof start);
  start.kind = EventKind::MenuCommand;
  start.command = kStartCommand;
  g_platform->postEvent(start);
  while (!g_updater.windowDestroyed) {
    int result = 0;
    if (!PumpOnePending(&result)) PlatformSleep(1);
  }
  PlatformSetWindowProc(nullptr);
  // Every way out of the loop ends the program normally.
  const int exitCode = 0;
  TranscriptLine("exit %d", exitCode);
  EndRun();
  return exitCode;
}
