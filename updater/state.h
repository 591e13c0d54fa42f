// The updater's state: one record for the whole run.
#pragma once

#include <string>
#include <vector>

#include "data/updateformat.h"
#include "platform/dialog/dialog.h"

struct UpdaterState {
  // The working folder at start-up, ending in '/': the folder searched.
  std::string updaterDir;
  // The install folder ("InstDIR"), ending in '/' once read; empty when the
  // game is not installed. Names are appended to it directly.
  std::string installDir;
  // The update file being considered or applied, as a full path.
  std::string updateFileName;
  // The header of the update file read last, and the listed files of the
  // one being applied.
  UpdateFileHeader updateHeader = {};
  std::vector<UpdateFileEntry> updateEntries;
  // 1 while an application runs and has not been cancelled.
  int updateRunning = 0;
  // Chooses the message when no update fits: 1 when the last candidate
  // looked at is applied already.
  int alreadyUpdated = 0;
  // "Voice" and "VoiceCD" of the install settings.
  int voice = 0;
  int voiceCD = 0;
  // The RUN dialog while it is open; it owns the boxes of an application.
  DialogHandle runDialog = 0;
  // The UPDATE dialog's end code: 1 once a run succeeded and no further
  // update was found.
  int updateResult = 0;
  // The hidden window is gone: the program ends, nothing more is shown.
  bool windowDestroyed = false;
  // "InstDIR" as it names the install folder: absolute, its links not
  // resolved. The journal records it beside installDir, so that an install
  // reached through a link to a drive that is away is still known.
  std::string installNamed;
  // The install folders whose candidates were held back (an update of the
  // install cut short waits, or the folder holds none of the files an
  // update lists), each named in one box.
  std::vector<std::string> heldInstalls;
  // The candidates the search looked at, and those of them held back: when
  // every one was held, their boxes said all there is; otherwise the box
  // that ends a search with no update speaks of the others.
  int candidatesSeen = 0;
  int candidatesHeld = 0;
  // "--let-go": the journals that wait for their install folders are let
  // go, and nothing else is done.
  bool letGo = false;
};

extern UpdaterState g_updater;

// The state as at start; also gives the file layer's boxes the updater's
// caption ("Error").
void ResetUpdaterState();

// The hidden window goes: the message loop ends once the command that is
// running returns.
void DestroyUpdaterWindow();
