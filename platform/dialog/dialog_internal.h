// Inside the dialog toolkit: the open dialogs' records and what the model
// (dialog.cpp) and the loops (dialog_loop.cpp) share.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"

struct DialogRecord {
  DialogModel model;
  DialogProc proc = nullptr;
  void* user = nullptr;
  bool modal = false;
  bool ended = false;
  int endCode = 0;
  std::deque<int> posted;
  int pumps = 0;  // pumps while this dialog was the innermost
};

struct DialogState {
  std::vector<DialogRecord*> open;  // in opening order
  DialogHandle nextHandle = 1;
  int mainPumps = 0;
  bool quitPending = false;
  std::deque<DialogInput> input;
};

DialogState& Dialogs();
DialogRecord* DialogRecordOf(DialogHandle dialog);
// Builds the record from its description (texts converted, kinds checked)
// and writes its opening lines; the caller adds it to the open list.
DialogRecord* DialogMake(const DialogTemplate& t, DialogProc proc, void* user, DialogHandle owner,
                         bool modal);
void DialogCall(DialogHandle dialog, const DialogEvent& event);
// Checks and applies one input, then tells the procedure.
void DialogApplyInput(const DialogInput& input);
// A transcript line about a dialog: "dialog NAME ...".
void DialogLine(const DialogRecord& r, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// A refusal: a trace naming the dialog.
void DialogRefuse(const DialogRecord& r, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// A Shift-JIS text as a quoted UTF-8 transcript word.
std::string DialogQuoted(const std::string& sjis);
