// The dialogs' loops: a modal dialog pumps until it ends, a modeless one is
// pumped by its owner's work. Every pump goes through PumpOneMessage, so a
// command handler that pumps to keep its dialog alive (a long run with a
// Cancel button) is served the same way as the loop itself.
#include <algorithm>
#include <cstring>

#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_internal.h"
#include "platform/font/font.h"
#include "platform/platform.h"

namespace {

// How long an idle loop waits before it looks again.
const uint32_t kIdleSleepMs = 10;

void Close(DialogRecord* r) {
  DialogState& s = Dialogs();
  DialogHandle h = r->model.handle;
  if (g_platform && g_platform->dialogClose) g_platform->dialogClose(h);
  s.open.erase(std::find(s.open.begin(), s.open.end(), r));
  delete r;
  // Input still queued for the dialog has nobody to go to.
  s.input.erase(std::remove_if(s.input.begin(), s.input.end(),
                               [h](const DialogInput& in) { return in.dialog == h; }),
                s.input.end());
}

// Makes the record, its view and runs its Init. Null when no view can be
// made or the dialog is gone after Init.
DialogRecord* Open(const DialogTemplate& t, DialogProc proc, void* user, DialogHandle owner,
                   bool modal) {
  if (!g_platform) return nullptr;
  if (owner != 0 && !DialogRecordOf(owner)) {
    DebugTrace("dialog %s: owner dialog %d is not open", t.name ? t.name : "", owner);
    owner = 0;
  }
  DialogRecord* r = DialogMake(t, proc, user, owner, modal);
  DialogHandle h = r->model.handle;
  Dialogs().open.push_back(r);
  if (g_platform->dialogOpen && !g_platform->dialogOpen(h)) {
    DialogLine(*r, "cannot be shown");
    Close(r);
    return nullptr;
  }
  DialogLine(*r, "init");
  DialogCall(h, {DialogMessage::Init, 0, 0, false});
  r = DialogRecordOf(h);
  if (r && !r->ended && g_platform->dialogShow) g_platform->dialogShow(h);
  return r;
}

void Finish(DialogRecord* r) {
  DialogLine(*r, "end %d", r->endCode);
  Close(r);
  DialogState& s = Dialogs();
  if (s.quitPending && !DialogModalOpen()) {
    s.quitPending = false;
    EngineEvent quit;
    memset(&quit, 0, sizeof quit);
    quit.kind = EventKind::Quit;
    g_platform->postEvent(quit);
  }
}

DialogRecord* InnermostRecord() {
  DialogState& s = Dialogs();
  for (auto it = s.open.rbegin(); it != s.open.rend(); ++it)
    if (!(*it)->ended) return *it;
  return nullptr;
}

// A modeless dialog that its procedure ended goes at the next pump.
void CloseEndedModeless() {
  for (DialogRecord* r : Dialogs().open)
    if (!r->modal && r->ended) {
      Finish(r);
      return;
    }
}

bool DeliverPosted() {
  for (DialogRecord* r : Dialogs().open) {
    if (r->ended || r->posted.empty()) continue;
    int id = r->posted.front();
    r->posted.pop_front();
    DialogLine(*r, "command %d posted", id);
    DialogCall(r->model.handle, {DialogMessage::Command, id, 0, true});
    return true;
  }
  return false;
}

long MulDivRound(long a, long b, long c) {
  long n = a * b;
  return n >= 0 ? (n + c / 2) / c : -((-n + c / 2) / c);
}

}  // namespace

int DialogRunModal(const DialogTemplate& t, DialogProc proc, void* user, DialogHandle owner) {
  DialogRecord* r = Open(t, proc, user, owner, true);
  if (!r) return -1;
  DialogHandle h = r->model.handle;
  // Only this dialog's own end ends this loop: a dialog under it that its
  // procedure ended meanwhile waits for this one to close.
  while ((r = DialogRecordOf(h)) && !r->ended) {
    int result = 0;
    if (!PumpOnePending(&result)) PlatformSleep(kIdleSleepMs);
  }
  if (!r) return -1;
  int code = r->endCode;
  Finish(r);
  return code;
}

DialogHandle DialogOpenModeless(const DialogTemplate& t, DialogProc proc, void* user,
                                DialogHandle owner) {
  DialogRecord* r = Open(t, proc, user, owner, false);
  return r ? r->model.handle : 0;
}

void DialogDestroy(DialogHandle dialog) {
  DialogRecord* r = DialogRecordOf(dialog);
  if (!r) {
    DebugTrace("dialog %d is not open", dialog);
    return;
  }
  if (r->modal) {
    // A modal dialog belongs to its loop, which would lose it mid-pump.
    DialogRefuse(*r, "a modal dialog is ended, not destroyed");
    return;
  }
  DialogLine(*r, "closed");
  Close(r);
}

void DialogEnd(DialogHandle dialog, int code) {
  DialogRecord* r = DialogRecordOf(dialog);
  if (!r) {
    DebugTrace("dialog %d is not open", dialog);
    return;
  }
  if (r->ended) return;
  r->ended = true;
  r->endCode = code;
}

void DialogPostCommand(DialogHandle dialog, int id) {
  DialogRecord* r = DialogRecordOf(dialog);
  if (!r) {
    DebugTrace("dialog %d is not open", dialog);
    return;
  }
  r->posted.push_back(id);
}

void DialogQueueInput(const DialogInput& input) { Dialogs().input.push_back(input); }

DialogHandle DialogInnermost() {
  DialogRecord* r = InnermostRecord();
  return r ? r->model.handle : 0;
}

DialogHandle DialogScriptTarget() {
  DialogState& s = Dialogs();
  for (auto it = s.open.rbegin(); it != s.open.rend(); ++it) {
    if ((*it)->ended) continue;
    for (const DialogControl& c : (*it)->model.controls)
      if (DialogKindTakesInput(c.kind)) return (*it)->model.handle;
  }
  return 0;
}

bool DialogKindTakesInput(DialogControlKind kind) {
  switch (kind) {
    case DialogControlKind::StaticText:
    case DialogControlKind::GroupBox:
    case DialogControlKind::ProgressBar:
    case DialogControlKind::Icon:
      return false;
    default:
      return true;
  }
}

bool DialogIsModal(DialogHandle dialog) {
  DialogRecord* r = DialogRecordOf(dialog);
  return r && r->modal;
}

bool DialogModalOpen() {
  for (DialogRecord* r : Dialogs().open)
    if (r->modal) return true;
  return false;
}

int DialogInnermostPumps() {
  DialogRecord* r = InnermostRecord();
  return r ? r->pumps : Dialogs().mainPumps;
}

bool DialogTakesInput(DialogHandle dialog) {
  DialogState& s = Dialogs();
  auto it = std::find_if(s.open.begin(), s.open.end(),
                         [dialog](DialogRecord* r) { return r->model.handle == dialog; });
  if (it == s.open.end() || (*it)->ended) return false;
  return std::none_of(it + 1, s.open.end(), [](DialogRecord* r) { return r->modal; });
}

bool DialogPumpOne() {
  DialogState& s = Dialogs();
  DialogRecord* inner = InnermostRecord();
  if (inner)
    inner->pumps++;
  else
    s.mainPumps++;
  if (g_platform && g_platform->dialogPump) g_platform->dialogPump();
  CloseEndedModeless();
  if (DeliverPosted()) return true;
  // Input for a dialog that a modal one has come over since it was queued
  // waits until that one has gone; the rest goes in order (and a dialog
  // that is gone or has ended refuses it).
  auto next = std::find_if(s.input.begin(), s.input.end(), [](const DialogInput& in) {
    DialogRecord* r = DialogRecordOf(in.dialog);
    return !r || r->ended || DialogTakesInput(in.dialog);
  });
  if (next == s.input.end()) return false;
  DialogInput in = *next;
  s.input.erase(next);
  DialogApplyInput(in);
  return true;
}

void DialogQuitWhileModal() {
  Dialogs().quitPending = true;
  DialogRecord* inner = InnermostRecord();
  if (inner) DialogQueueInput({inner->model.handle, DialogInputKind::Command, DialogCommandCancel});
}

bool DialogQuitPending() { return Dialogs().quitPending; }

void DialogReset() {
  DialogState& s = Dialogs();
  for (DialogRecord* r : s.open) {
    if (g_platform && g_platform->dialogClose) g_platform->dialogClose(r->model.handle);
    delete r;
  }
  s = DialogState();
}

bool DialogMeasure(const DialogModel& model, DialogMetrics* out) {
  int points = std::clamp(model.fontPoints, 1, 72);
  out->fontPixels = static_cast<int>(MulDivRound(points, 96, 72));
  out->baseX = std::max(1, out->fontPixels / 2);
  out->baseY = out->fontPixels;
  // Windows asks for the em height; the IPA faces' ascent and descent add up
  // to exactly their em, so the em is also the cell the glyph source sizes.
  FontHandle font = FontOpen(model.fontFace.c_str(), out->fontPixels, FontWeightNormal);
  if (!font) return false;
  FontTextMetrics metrics;
  FontMetrics(font, &metrics);
  // The dialog base unit: the average width of the 52 Latin letters,
  // rounded as the font mapper rounds it.
  int sum = 0;
  for (char ch = 'A'; ch <= 'Z'; ch++) sum += FontAdvance(font, ch) + FontAdvance(font, ch + 32);
  FontClose(font);
  out->baseX = std::max(1, (sum / 26 + 1) / 2);
  out->baseY = std::max(1, metrics.height);
  return true;
}

DialogRect DialogToPixels(const DialogMetrics& m, const DialogRect& u) {
  return {static_cast<int>(MulDivRound(u.x, m.baseX, 4)),
          static_cast<int>(MulDivRound(u.y, m.baseY, 8)),
          static_cast<int>(MulDivRound(u.w, m.baseX, 4)),
          static_cast<int>(MulDivRound(u.h, m.baseY, 8))};
}
