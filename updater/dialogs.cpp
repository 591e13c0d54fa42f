#include "updater/dialogs.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "updater/apply.h"
#include "updater/install_settings.h"
#include "updater/journal.h"
#include "updater/messages.h"
#include "updater/search.h"
#include "updater/state.h"

namespace {

const char kFontFace[] = "ＭＳ Ｐゴシック";
const int kFontPoints = 9;

const DialogControlTemplate kCheckControls[] = {
    {kBarItems, DialogControlKind::ProgressBar, "", {5, 5, 230, 14}, 0, 0, 0, 100, 0},
    {kBarPhases, DialogControlKind::ProgressBar, "", {5, 25, 230, 14}, 0, 0, 0, 100, 0},
};

const DialogControlTemplate kRunControls[] = {
    {kBarItems, DialogControlKind::ProgressBar, "", {5, 5, 230, 14}, 0, 0, 0, 100, 0},
    {kBarPhases, DialogControlKind::ProgressBar, "", {5, 25, 230, 14}, 0, 0, 0, 100, 0},
    {kButtonEnd, DialogControlKind::PushButton, "キャンセル", {95, 45, 50, 14}, 0, 0, 0, 0, 0},
};

const DialogControlTemplate kUpdateControls[] = {
    {kButtonUpdate,
     DialogControlKind::PushButton,
     "アップデート",
     {75, 50, 50, 14},
     0,
     DialogStyleDefault,
     0,
     0,
     0},
    {kButtonEnd, DialogControlKind::PushButton, "終了", {130, 50, 50, 14}, 0, 0, 0, 0, 0},
    {kUpdateText,
     DialogControlKind::StaticText,
     "",
     {5, 5, 175, 40},
     0,
     DialogStyleSunken,
     0,
     0,
     0},
};

const char kCaptionFormat[] = "%s アップデーター %d.%02d";
const char kOfferFormat[] =
    "「%s」をVer %d.%02dへアップデートします。\nよろしければ、アップデートボタンを押して下さい。";
const char kChainedOfferFormat[] =
    "続けて「%s」をVer %d.%02dへアップデートします。\nよろしければ、アップデートボタンを押して下さ"
    "い。";
const char kFailedText[] =
    "アップデートは失敗しました。\nインストールしなおして実行してみてください";
const char kFinishedText[] = "アップデートが終了しました";
const char kRunFailedText[] = "アップデートに失敗しました";
const char kCancelledText[] = "キャンセルされました";

// A text of our own (UTF-8) around Shift-JIS words from the update file,
// in Shift-JIS.
std::string SjisFormat(const char* utf8Format, ...) {
  std::string format = Utf8ToCp932(utf8Format);
  va_list args;
  va_start(args, utf8Format);
  va_list again;
  va_copy(again, args);
  int n = vsnprintf(nullptr, 0, format.c_str(), args);
  va_end(args);
  std::vector<char> text(static_cast<size_t>(n < 0 ? 0 : n) + 1);
  vsnprintf(text.data(), text.size(), format.c_str(), again);
  va_end(again);
  return text.data();
}

// The caption and the offer of the update in g_updater.updateHeader.
void ShowOffer(DialogHandle dialog, bool chained) {
  const UpdateFileHeader& h = g_updater.updateHeader;
  int major = h.toVersion / 100, minor = h.toVersion % 100;
  DialogSetCaption(dialog, SjisFormat(kCaptionFormat, h.title, major, minor).c_str());
  DialogSetText(
      dialog, kUpdateText,
      SjisFormat(chained ? kChainedOfferFormat : kOfferFormat, h.title, major, minor).c_str());
}

void InitUpdate(DialogHandle dialog) {
  FileHandle f = FileOpen(g_updater.updateFileName.c_str(), OpenRead);
  UpdateFileHeader h;
  // The header the search read stays when the file cannot be read again.
  if (f >= 0 && ReadUpdateHeader(f, &h)) g_updater.updateHeader = h;
  FileClose(f);
  g_updater.voiceCD = 0;
  ReadInstallSettings(kInstallSettingsName);
  ShowOffer(dialog, false);
  DialogCenterOnScreen(dialog);
}

void RunUpdate(DialogHandle dialog) {
  DialogEnable(dialog, kButtonUpdate, false);
  int ended = DialogRunModal(kRunDialog, RunDialogProc, nullptr, dialog);
  g_updater.runDialog = 0;
  if (ended != 1) {
    DialogSetTextUtf8(dialog, kUpdateText, kFailedText);
    return;
  }
  const UpdateFileHeader& h = g_updater.updateHeader;
  if (FindNextUpdate(h.appKey, h.toVersion)) {
    ShowOffer(dialog, true);
    DialogEnable(dialog, kButtonUpdate, true);
    return;
  }
  DialogSetTextUtf8(dialog, kUpdateText, kFinishedText);
  g_updater.updateResult = 1;
}

// RUN's work: the head read again, the space checked, the listed files
// loaded, the update applied and committed or rolled back.
void StartRun(DialogHandle dialog) {
  FileHandle f = FileOpen(g_updater.updateFileName.c_str(), OpenRead);
  UpdateFileHeader h;
  bool readable = f >= 0 && ReadUpdateHeader(f, &h);
  if (readable) g_updater.updateHeader = h;
  int ok = 0;
  if (readable && CheckDiskSpace()) {
    // The file may have changed since it was checked: its records are
    // taken only when they all lie in it.
    readable = ReadUpdateEntries(f, &g_updater.updateEntries);
    if (readable) {
      g_updater.updateRunning = 1;
      ok = ApplyUpdate(f);
      // A commit that cannot be made rolls the update back.
      ok = FinishUpdate(ok);
    }
  }
  FileClose(f);
  if (ok) {
    DialogEnd(dialog, 1);
    return;
  }
  // A file that can no longer be read failed; it was not cancelled.
  bool failed = !readable || g_updater.updateRunning;
  PlatformMessageBox(kErrorCaption, failed ? kRunFailedText : kCancelledText, BoxOk);
  DialogEnd(dialog, 0);
}

}  // namespace

const DialogTemplate kCheckDialog = {"CHECK",
                                     "チェック中",
                                     239,
                                     45,
                                     kFontFace,
                                     kFontPoints,
                                     DialogModeless,
                                     kCheckControls,
                                     sizeof kCheckControls / sizeof kCheckControls[0]};
const DialogTemplate kRunDialog = {
    "RUN", "処理中です", 239,
    65,    kFontFace,    kFontPoints,
    0,     kRunControls, sizeof kRunControls / sizeof kRunControls[0]};
const DialogTemplate kUpdateDialog = {"UPDATE",
                                      "",
                                      183,
                                      69,
                                      kFontFace,
                                      kFontPoints,
                                      DialogCloseBox,
                                      kUpdateControls,
                                      sizeof kUpdateControls / sizeof kUpdateControls[0]};

void UpdateDialogProc(DialogHandle dialog, const DialogEvent& event, void* user) {
  if (event.message == DialogMessage::Init) {
    InitUpdate(dialog);
    return;
  }
  if (event.message != DialogMessage::Command) return;
  if (event.id == kButtonUpdate) {
    // Return reaches here as command 1 even with the button disabled; a
    // run after a failed one would start from a rolled-back install.
    if (!DialogIsEnabled(dialog, kButtonUpdate)) {
      DebugTrace("dialog UPDATE: command 1 while its button is disabled; ignored");
      return;
    }
    RunUpdate(dialog);
  } else if (event.id == kButtonEnd) {
    DialogEnd(dialog, g_updater.updateResult);
  }
}

void RunDialogProc(DialogHandle dialog, const DialogEvent& event, void* user) {
  if (event.message == DialogMessage::Init) {
    g_updater.runDialog = dialog;
    DialogPostCommand(dialog, kRunStartCommand);
    DialogCenterOnScreen(dialog);
    return;
  }
  if (event.message != DialogMessage::Command) return;
  if (event.id == kButtonEnd) {
    // The application under way sees it at its next step.
    g_updater.updateRunning = 0;
  } else if (event.id == kRunStartCommand) {
    StartRun(dialog);
  }
}
