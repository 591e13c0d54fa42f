// The updater's three dialogs: CHECK (progress while a candidate's files
// are summed), UPDATE (the offer of an update, and what came of it) and RUN
// (an application under way, with its Cancel button).
#pragma once

#include "platform/dialog/dialog.h"

// Controls and commands of the three dialogs.
enum : int {
  kButtonUpdate = DialogCommandOk,   // UPDATE: "アップデート"
  kButtonEnd = DialogCommandCancel,  // UPDATE: "終了"; RUN: "キャンセル"; close box, Escape
  kUpdateText = 1000,                // UPDATE: what is offered, or what came of it
  kBarPhases = 1002,                 // CHECK, RUN: the files or the phases
  kBarItems = 1007,                  // CHECK, RUN: the items of the current step
  kRunStartCommand = 40001,          // RUN posts it to itself once it is up
};

extern const DialogTemplate kCheckDialog;
extern const DialogTemplate kRunDialog;
extern const DialogTemplate kUpdateDialog;

// UPDATE: shows the update in g_updater.updateFileName; "アップデート" runs
// RUN over it, then offers a chained update or says how it ended; "終了"
// ends it with g_updater.updateResult.
void UpdateDialogProc(DialogHandle dialog, const DialogEvent& event, void* user);
// RUN: once shown, applies the update in g_updater.updateFileName and ends
// with 1 when it was applied and committed, else 0 after saying why;
// "キャンセル" stops the application at its next step.
void RunDialogProc(DialogHandle dialog, const DialogEvent& event, void* user);
