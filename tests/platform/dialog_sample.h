// A sample dialog with one control of every kind (two trackbars: one of each
// direction), as the toolkit's tests and its benchmark show it. Its
// procedure fills the lists at Init, posts itself a command, shows the
// trackbar's position in the static text and ends on 1 and 2.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"

// Control ids, except kSampleGroup, the radio group number both radio buttons carry, and
// kSamplePosted, the command the procedure posts to itself at Init.
enum : int {
  kSampleStatic = 1000,
  kSampleCheck = 1003,
  kSampleFullScreen = 1010,
  kSampleWindowed = 1011,
  kSampleGroupBox = 1020,
  kSampleGroup = 1,
  kSampleSpeed = 1104,
  kSampleVolume = 1090,
  kSampleCombo = 1100,
  kSampleList = 1200,
  kSampleProgress = 1007,
  kSamplePosted = 40001,
};

// Fields run id, kind, text, rectangle in dialog units (x, y, w, h), group, style, then minimum,
// maximum and tick, as the transcript's "range 1 10 tick 1" for the speed trackbar shows.
inline const DialogControlTemplate kSampleControls[] = {
    {kSampleGroupBox, DialogControlKind::GroupBox, "画面", {5, 4, 104, 40}, 0, 0, 0, 0, 0},
    {kSampleFullScreen,
     DialogControlKind::RadioButton,
     "ﾌﾙｽｸﾘｰﾝﾓｰﾄﾞ",
     {12, 15, 92, 10},
     kSampleGroup,
     0,
     0,
     0,
     0},
    {kSampleWindowed,
     DialogControlKind::RadioButton,
     "標準ｽｸﾘｰﾝﾓｰﾄﾞ",
     {12, 28, 92, 10},
     kSampleGroup,
     0,
     0,
     0,
     0},
    {kSampleCheck, DialogControlKind::CheckBox, "音声を鳴らす", {116, 6, 90, 10}, 0, 0, 0, 0, 0},
    {kSampleStatic,
     DialogControlKind::StaticText,
     "音量調整",
     {116, 20, 70, 12},
     0,
     DialogStyleSunken,
     0,
     0,
     0},
    {kSampleSpeed, DialogControlKind::Trackbar, "", {5, 50, 104, 16}, 0, 0, 1, 10, 1},
    {kSampleVolume,
     DialogControlKind::Trackbar,
     "",
     {196, 20, 16, 60},
     0,
     DialogStyleVertical,
     0,
     100,
     10},
    {kSampleCombo,
     DialogControlKind::ComboBox,
     "",
     {116, 38, 74, 60},
     0,
     DialogStyleEditable,
     0,
     0,
     0},
    {kSampleList, DialogControlKind::ListBox, "", {116, 56, 74, 28}, 0, 0, 0, 0, 0},
    {kSampleProgress, DialogControlKind::ProgressBar, "", {5, 72, 104, 10}, 0, 0, 0, 100, 0},
    {DialogCommandOk,
     DialogControlKind::PushButton,
     "アップデート",
     {60, 92, 60, 14},
     0,
     DialogStyleDefault,
     0,
     0,
     0},
    {DialogCommandCancel, DialogControlKind::PushButton, "終了", {130, 92, 50, 14}, 0, 0, 0, 0, 0},
};

// Name, caption, size in dialog units, font face and points, then window flags and the controls.
// The count comes from the array's size, so it follows any added control.
inline const DialogTemplate kSampleDialog = {
    "SAMPLE",
    "サンプル",
    220,
    112,
    "ＭＳ Ｐゴシック",
    9,
    DialogCloseBox,
    kSampleControls,
    static_cast<int>(sizeof kSampleControls / sizeof kSampleControls[0]),
};

// What the sample's procedure saw, in order ("init", "command 1",
// "command 40001 posted", "scroll 1104 7").
struct SampleLog {
  std::vector<std::string> events;
  // When true, commands 1 and 2 end the dialog with their own id; the modeless tests clear it so
  // that a button press leaves the dialog open.
  bool endOnButtons = true;
};

// Builds one log line per message. A null user still fills the controls at Init but logs nothing.
inline void SampleDialogProc(DialogHandle dialog, const DialogEvent& event, void* user) {
  SampleLog* log = static_cast<SampleLog*>(user);
  char line[64];
  switch (event.message) {
    case DialogMessage::Init:
      snprintf(line, sizeof line, "init");
      // Items are numbered in the order they are added, so value 0 picks this first item, and its
      // text becomes the combo's.
      DialogAddItem(dialog, kSampleCombo, "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e");
      DialogAddItem(dialog, kSampleCombo, "IPAGothic");
      DialogSetValue(dialog, kSampleCombo, 0);
      DialogAddItem(dialog, kSampleList, "save");
      DialogAddItem(dialog, kSampleList, "old");
      // Selecting one radio button of group 1 clears the other.
      DialogSetValue(dialog, kSampleFullScreen, 1);
      DialogSetValue(dialog, kSampleSpeed, 5);
      DialogSetValue(dialog, kSampleVolume, 30);
      DialogSetValue(dialog, kSampleProgress, 40);
      // The posted command arrives only after Init has returned, and it reaches the log as
      // "command 40001 posted".
      DialogPostCommand(dialog, kSamplePosted);
      break;
    case DialogMessage::Command:
      snprintf(line, sizeof line, "command %d%s", event.id, event.posted ? " posted" : "");
      if (log && log->endOnButtons &&
          (event.id == DialogCommandOk || event.id == DialogCommandCancel))
        DialogEnd(dialog, event.id);
      break;
    case DialogMessage::Scroll:
      snprintf(line, sizeof line, "scroll %d %d", event.id, event.position);
      // Only the speed trackbar writes its position into the static text, as in the transcript's
      // "text 1000 "7"".
      if (event.id == kSampleSpeed) {
        char number[16];
        snprintf(number, sizeof number, "%d", event.position);
        DialogSetText(dialog, kSampleStatic, number);
      }
      break;
  }
  if (log) log->events.push_back(line);
}
