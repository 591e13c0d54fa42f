// The dialog model: descriptions made into records, the changes a procedure
// makes, the input the views deliver, and the transcript lines of all three.
#include "platform/dialog/dialog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/dialog/dialog_internal.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace {

// A range may arrive upside down from a caller; an empty one holds its
// minimum, so clamping never needs lo <= hi from outside.
int ClampToRange(int value, int lo, int hi) {
  // With a range upside down, the lower bound wins: ClampToRange(5, 10, 3) gives 10.
  if (hi < lo) return lo;
  return std::max(lo, std::min(value, hi));
}

// Every stored string passes through here, so labels, items and captions never exceed
// kDialogTextMax - 1 bytes.
std::string CutText(const std::string& sjis) { return Cp932Cut(sjis, kDialogTextMax - 1); }

// The first control with a matching id wins, so later duplicates cannot be reached by id.
DialogControl* FindControl(DialogRecord* r, int id) {
  for (DialogControl& c : r->model.controls)
    if (c.id == id) return &c;
  return nullptr;
}

// Each change of the model bumps changeCount and then calls the platform's dialogChanged hook, if
// one is installed.
void Changed(DialogRecord* r) {
  r->model.changeCount++;
  if (g_platform && g_platform->dialogChanged) g_platform->dialogChanged(r->model.handle);
}

// --- what each kind does with input and values ---

using InputHandler = void (*)(DialogRecord* r, DialogControl* c, const DialogInput& in);
using ValueHandler = void (*)(DialogRecord* r, DialogControl* c, int value);
using Describer = std::string (*)(const DialogControl& c);

// For each kind, DialogApplyInput chooses press, set or scroll, DialogSetValue calls value, and
// WriteOpening calls describe.
struct ControlKindRow {
  const char* name;
  InputHandler press;
  InputHandler set;
  InputHandler scroll;
  ValueHandler value;  // a procedure's DialogSetValue
  Describer describe;  // the value part of the opening line
};

// Any kind other than press, set or scroll is named "command".
const char* InputName(DialogInputKind kind) {
  switch (kind) {
    case DialogInputKind::Press:
      return "press";
    case DialogInputKind::Set:
      return "set";
    case DialogInputKind::Scroll:
      return "scroll";
    default:
      return "command";
  }
}

// Declared ahead of its definition because the refusal functions need the kind's name before the
// table is defined.
const ControlKindRow& KindRow(DialogControlKind kind);

void RefuseInput(DialogRecord* r, DialogControl* c, const DialogInput& in) {
  DialogRefuse(*r, "a %s takes no %s (control %d)", KindRow(c->kind).name, InputName(in.kind),
               c->id);
}

void RefuseValue(DialogRecord* r, DialogControl* c, int value) {
  DialogRefuse(*r, "a %s has no value (control %d)", KindRow(c->kind).name, c->id);
}

// The procedure runs synchronously inside this call, so it sees the model exactly as the handler
// has already left it.
void Command(DialogRecord* r, int id) {
  DialogCall(r->model.handle, {DialogMessage::Command, id, 0, false});
}

// Choosing a radio button clears the others of its group.
void StoreRadio(DialogRecord* r, DialogControl* c, int value) {
  // Any nonzero value counts as chosen. Group 0 means no group, so nothing else is cleared, and
  // storing 0 clears only this button.
  int v = value != 0;
  if (v && c->group != 0)
    for (DialogControl& other : r->model.controls)
      if (&other != c && other.kind == DialogControlKind::RadioButton && other.group == c->group)
        other.value = 0;
  c->value = v;
}

void StoreCheck(DialogRecord* r, DialogControl* c, int value) { c->value = value != 0; }

void StorePosition(DialogRecord* r, DialogControl* c, int value) {
  c->value = ClampToRange(value, c->rangeMin, c->rangeMax);
}

// -1 is accepted and means no item is chosen. For example, with three items, -1, 0, 1 and 2 pass,
// while 3 and -2 are refused with a trace.
bool ItemInRange(DialogRecord* r, DialogControl* c, int item) {
  if (item >= -1 && item < static_cast<int>(c->items.size())) return true;
  DialogRefuse(*r, "control %d has no item %d", c->id, item);
  return false;
}

void StoreListChoice(DialogRecord* r, DialogControl* c, int value) {
  if (ItemInRange(r, c, value)) c->value = value;
}

void StoreComboChoice(DialogRecord* r, DialogControl* c, int value) {
  if (!ItemInRange(r, c, value)) return;
  c->value = value;
  // A choice of -1 leaves the label text as it was.
  if (value >= 0) c->label = c->items[static_cast<size_t>(value)];
}

// A press changes no value, so it skips Changed and only logs the press and sends a command.
void PressButton(DialogRecord* r, DialogControl* c, const DialogInput& in) {
  DialogLine(*r, "press %d", c->id);
  Command(r, c->id);
}

// Every input handler keeps the same order: store the value, report the change, write the
// transcript line, and only then send the event, so the procedure reads the new state.
void ToggleCheck(DialogRecord* r, DialogControl* c, const DialogInput& in) {
  c->value = !c->value;
  Changed(r);
  DialogLine(*r, "press %d", c->id);
  Command(r, c->id);
}

void ChooseRadio(DialogRecord* r, DialogControl* c, const DialogInput& in) {
  StoreRadio(r, c, 1);
  Changed(r);
  DialogLine(*r, "press %d", c->id);
  Command(r, c->id);
}

void SetCheck(DialogRecord* r, DialogControl* c, const DialogInput& in) {
  if (in.value != 0 && in.value != 1) {
    DialogRefuse(*r, "a check box is 0 or 1, not %d (control %d)", in.value, c->id);
    return;
  }
  c->value = in.value;
  Changed(r);
  DialogLine(*r, "set %d %d", c->id, in.value);
  Command(r, c->id);
}

// A radio button is cleared by choosing another of its group.
void SetRadio(DialogRecord* r, DialogControl* c, const DialogInput& in) {
  if (in.value != 1) {
    DialogRefuse(*r, "a radio button is set by choosing it (control %d)", c->id);
    return;
  }
  StoreRadio(r, c, 1);
  Changed(r);
  DialogLine(*r, "set %d 1", c->id);
  Command(r, c->id);
}

// The stored value is clamped and the clamped value is what gets reported. In a range of 0 to 10,
// a scroll to 15 writes "scroll <id> 10" and sends Scroll with 10. The line says "set" or "scroll"
// to match the input that arrived.
void ScrollTrackbar(DialogRecord* r, DialogControl* c, const DialogInput& in) {
  StorePosition(r, c, in.value);
  Changed(r);
  DialogLine(*r, "%s %d %d", InputName(in.kind), c->id, c->value);
  DialogCall(r->model.handle, {DialogMessage::Scroll, c->id, c->value, false});
}

void SetListItem(DialogRecord* r, DialogControl* c, const DialogInput& in) {
  if (!ItemInRange(r, c, in.value)) return;
  c->value = in.value;
  Changed(r);
  DialogLine(*r, "set %d %d", c->id, in.value);
  Command(r, c->id);
}

// An editable combo box takes any text; a list-only one one of its items.
void SetComboText(DialogRecord* r, DialogControl* c, const DialogInput& in) {
  // The text is cut before it is matched, so an item that is exactly as long as the limit can
  // still be found.
  std::string text = CutText(in.text);
  auto at = std::find(c->items.begin(), c->items.end(), text);
  // The first item with equal text is taken. Text not in the list leaves value at -1, which only
  // an editable box accepts.
  int item = at == c->items.end() ? -1 : static_cast<int>(at - c->items.begin());
  if (item < 0 && !(c->style & DialogStyleEditable)) {
    DialogRefuse(*r, "%s is not an item of list-only combo box %d", DialogQuoted(text).c_str(),
                 c->id);
    return;
  }
  c->label = text;
  c->value = item;
  Changed(r);
  DialogLine(*r, "set %d %s", c->id, DialogQuoted(text).c_str());
  Command(r, c->id);
}

// Each item is quoted after a leading space, and an empty list gives just " items".
std::string Items(const DialogControl& c) {
  std::string out = " items";
  for (const std::string& item : c.items) out += " " + DialogQuoted(item);
  return out;
}

std::string DescribeNothing(const DialogControl& c) { return ""; }

std::string DescribeButton(const DialogControl& c) {
  return c.style & DialogStyleDefault ? " default" : "";
}

std::string DescribeStatic(const DialogControl& c) {
  return c.style & DialogStyleSunken ? " sunken" : "";
}

// The group is left out when it is 0, as in " value 1" instead of " group 2 value 1".
std::string DescribeTicked(const DialogControl& c) {
  std::string group = c.group ? " group " + std::to_string(c.group) : "";
  return group + " value " + std::to_string(c.value);
}

std::string DescribeRange(const DialogControl& c) {
  char text[96];
  snprintf(text, sizeof text, "%s range %d %d tick %d value %d",
           c.style & DialogStyleVertical ? " vertical" : "", c.rangeMin, c.rangeMax,
           c.tickFrequency, c.value);
  return text;
}

std::string DescribeList(const DialogControl& c) {
  std::string out = c.style & DialogStyleEditable ? " editable" : "";
  return out + " value " + std::to_string(c.value) + Items(c);
}

std::string DescribeIcon(const DialogControl& c) {
  // The whole style word is compared, so an icon with any other style bits set is described as "
  // blank".
  switch (c.style) {
    case DialogIconError:
      return " error";
    case DialogIconQuestion:
      return " question";
    case DialogIconWarning:
      return " warning";
    case DialogIconInformation:
      return " information";
    default:
      return " blank";
  }
}

// One row per control kind, in the order of DialogControlKind.
const ControlKindRow kControlKinds[] = {
    /* PushButton */ {"button", PressButton, RefuseInput, RefuseInput, RefuseValue, DescribeButton},
    /* StaticText */ {"static", RefuseInput, RefuseInput, RefuseInput, RefuseValue, DescribeStatic},
    /* GroupBox */ {"group", RefuseInput, RefuseInput, RefuseInput, RefuseValue, DescribeNothing},
    /* RadioButton */ {"radio", ChooseRadio, SetRadio, RefuseInput, StoreRadio, DescribeTicked},
    /* CheckBox */ {"check", ToggleCheck, SetCheck, RefuseInput, StoreCheck, DescribeTicked},
    /* Trackbar */
    {"trackbar", RefuseInput, ScrollTrackbar, ScrollTrackbar, StorePosition, DescribeRange},
    /* ComboBox */
    {"combo", RefuseInput, SetComboText, RefuseInput, StoreComboChoice, DescribeList},
    /* ListBox */ {"list", RefuseInput, SetListItem, RefuseInput, StoreListChoice, DescribeList},
    /* ProgressBar */
    {"progress", RefuseInput, RefuseInput, RefuseInput, StorePosition, DescribeRange},
    /* Icon */ {"icon", RefuseInput, RefuseInput, RefuseInput, RefuseValue, DescribeIcon},
};
// Keeps the table and the enum the same length, since KindRow indexes the table without a check.
static_assert(sizeof kControlKinds / sizeof kControlKinds[0] ==
              static_cast<size_t>(DialogControlKind::Count));

// DialogMake drops controls that fail this test, so every stored control can be passed to KindRow.
bool KindKnown(DialogControlKind kind) {
  return static_cast<int>(kind) >= 0 && kind < DialogControlKind::Count;
}

const ControlKindRow& KindRow(DialogControlKind kind) {
  return kControlKinds[static_cast<size_t>(kind)];
}

// The record and control a procedure's call names, or a trace.
DialogControl* Target(DialogHandle dialog, int id, DialogRecord** out) {
  DialogRecord* r = DialogRecordOf(dialog);
  if (!r) {
    DebugTrace("dialog %d is not open", dialog);
    return nullptr;
  }
  *out = r;
  DialogControl* c = FindControl(r, id);
  if (!c) DialogRefuse(*r, "no control %d", id);
  return c;
}

bool HasItems(DialogRecord* r, DialogControl* c) {
  if (c->kind == DialogControlKind::ComboBox || c->kind == DialogControlKind::ListBox) return true;
  DialogRefuse(*r, "a %s has no items (control %d)", KindRow(c->kind).name, c->id);
  return false;
}

bool HasRange(DialogRecord* r, DialogControl* c) {
  if (c->kind == DialogControlKind::Trackbar || c->kind == DialogControlKind::ProgressBar)
    return true;
  DialogRefuse(*r, "a %s has no range (control %d)", KindRow(c->kind).name, c->id);
  return false;
}

// Writes one "open" line, for example `open "Setup" modal closebox 200x120 font "X" 9`, followed
// by one "control" line per control with its kind's describe suffix.
void WriteOpening(const DialogRecord& r) {
  const DialogModel& m = r.model;
  DialogLine(r, "open %s %s%s %dx%d font %s %d", DialogQuoted(m.caption).c_str(),
             r.modal ? "modal" : "modeless", m.flags & DialogCloseBox ? " closebox" : "", m.width,
             m.height, DialogQuoted(m.fontFace).c_str(), m.fontPoints);
  for (const DialogControl& c : m.controls)
    DialogLine(r, "control %d %s %s%s%s%s", c.id, KindRow(c.kind).name,
               DialogQuoted(c.label).c_str(), c.enabled ? "" : " disabled",
               c.visible ? "" : " hidden", KindRow(c.kind).describe(c).c_str());
}

}  // namespace

DialogState& Dialogs() {
  // The state is allocated once and never deleted, so it stays usable even while other statics are
  // destroyed at exit.
  static DialogState* state = new DialogState();
  return *state;
}

// A linear search of the open list. It returns null for any handle not in that list, including one
// made by DialogMake but never added to it.
DialogRecord* DialogRecordOf(DialogHandle dialog) {
  for (DialogRecord* r : Dialogs().open)
    if (r->model.handle == dialog) return r;
  return nullptr;
}

std::string DialogQuoted(const std::string& sjis) {
  // Text is turned into UTF-8 first, and then only newline, carriage return, quote and backslash
  // are escaped. For example, a"b becomes "a\"b".
  std::string utf8 = Cp932ToUtf8(sjis), out = "\"";
  for (char ch : utf8) {
    if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\r') {
      out += "\\r";
    } else {
      if (ch == '"' || ch == '\\') out += '\\';
      out += ch;
    }
  }
  return out + "\"";
}

void DialogLine(const DialogRecord& r, const char* format, ...) {
  // When the transcript is off, formatting is skipped entirely. A line longer than 4095 bytes is
  // truncated.
  if (!TranscriptEnabled()) return;
  char text[4096];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  TranscriptLine("dialog %s %s", r.model.name.c_str(), text);
}

// Refusals go to the debug trace whether or not the transcript is on, and they change nothing in
// the model.
void DialogRefuse(const DialogRecord& r, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  DebugTrace("dialog %s: %s", r.model.name.c_str(), text);
}

DialogRecord* DialogMake(const DialogTemplate& t, DialogProc proc, void* user, DialogHandle owner,
                         bool modal) {
  DialogRecord* r = new DialogRecord();
  DialogModel& m = r->model;
  // Handles come from a counter that only grows, so a closed dialog's handle is not given out
  // again. The record is returned without being added to Dialogs().open.
  m.handle = Dialogs().nextHandle++;
  m.owner = owner;
  m.name = t.name && t.name[0] ? t.name : "dialog";
  m.caption = CutText(Utf8ToCp932(t.caption ? t.caption : ""));
  m.fontFace = CutText(Utf8ToCp932(t.fontFace ? t.fontFace : ""));
  m.fontPoints = t.fontPoints;
  // A negative width or height becomes 0.
  m.width = std::max(0, t.width);
  m.height = std::max(0, t.height);
  m.flags = t.flags;
  r->proc = proc;
  r->user = user;
  r->modal = modal;
  for (int i = 0; t.controls && i < t.controlCount; i++) {
    const DialogControlTemplate& ct = t.controls[i];
    // A kind no row exists for would index past the kind table.
    if (!KindKnown(ct.kind)) {
      DebugTrace("dialog %s: control %d has no kind %d; left out", m.name.c_str(), ct.id,
                 static_cast<int>(ct.kind));
      continue;
    }
    DialogControl c;
    c.id = ct.id;
    c.kind = ct.kind;
    c.style = ct.style;
    c.rect = ct.rect;
    c.group = ct.group;
    c.label = CutText(Utf8ToCp932(ct.label ? ct.label : ""));
    c.rangeMin = ct.rangeMin;
    // An upside-down range collapses onto its minimum. For example, a minimum of 5 and a maximum
    // of 2 give the range 5 to 5, with a starting value of 5.
    c.rangeMax = std::max(ct.rangeMin, ct.rangeMax);
    c.tickFrequency = std::max(0, ct.tickFrequency);
    bool listed = c.kind == DialogControlKind::ComboBox || c.kind == DialogControlKind::ListBox;
    bool ranged = c.kind == DialogControlKind::Trackbar || c.kind == DialogControlKind::ProgressBar;
    // Lists start with no choice (-1), ranged kinds start at their minimum, and every other kind
    // starts at 0.
    c.value = listed ? -1 : ranged ? c.rangeMin : 0;
    m.controls.push_back(c);
  }
  WriteOpening(*r);
  return r;
}

void DialogCall(DialogHandle dialog, const DialogEvent& event) {
  DialogRecord* r = DialogRecordOf(dialog);
  // An event for a dialog that is not open, or that has no procedure, is dropped without a trace.
  if (!r || !r->proc) return;
  r->proc(dialog, event, r->user);
}

void DialogApplyInput(const DialogInput& in) {
  DialogRecord* r = DialogRecordOf(in.dialog);
  // Checks run in a fixed order: ended or unknown dialog, a dialog above it that takes the input,
  // then commands, which need no control, then a missing control, and finally a disabled or hidden
  // control.
  if (!r || r->ended) {
    DebugTrace("dialog %d is not open: %s %d refused", in.dialog, InputName(in.kind), in.id);
    return;
  }
  if (!DialogTakesInput(in.dialog)) {
    DialogRefuse(*r, "a dialog over it takes the input (%s %d)", InputName(in.kind), in.id);
    return;
  }
  if (in.kind == DialogInputKind::Command) {
    DialogLine(*r, "command %d", in.id);
    Command(r, in.id);
    return;
  }
  DialogControl* c = FindControl(r, in.id);
  if (!c) {
    DialogRefuse(*r, "no control %d (%s)", in.id, InputName(in.kind));
    return;
  }
  if (!c->enabled || !c->visible) {
    // When a control is both disabled and hidden, the message says hidden.
    DialogRefuse(*r, "control %d is %s and takes no %s", c->id, c->visible ? "disabled" : "hidden",
                 InputName(in.kind));
    return;
  }
  const ControlKindRow& row = KindRow(c->kind);
  // Command input has already returned above, so every kind that is not press or set goes to the
  // scroll handler.
  InputHandler handler = in.kind == DialogInputKind::Press ? row.press
                         : in.kind == DialogInputKind::Set ? row.set
                                                           : row.scroll;
  handler(r, c, in);
}

// --- the procedure's calls ---

void DialogSetValue(DialogHandle dialog, int id, int value) {
  DialogRecord* r;
  DialogControl* c = Target(dialog, id, &r);
  if (!c) return;
  int oldValue = c->value;
  std::string oldLabel = c->label;
  std::vector<int> oldGroup;
  // Every control's value is saved beforehand because choosing a radio button can clear others in
  // its group. A change anywhere then counts as a change.
  for (const DialogControl& other : r->model.controls) oldGroup.push_back(other.value);
  KindRow(c->kind).value(r, c, value);
  bool changed = c->value != oldValue || c->label != oldLabel;
  for (size_t i = 0; i < oldGroup.size(); i++) changed |= r->model.controls[i].value != oldGroup[i];
  // A refused value, or one equal to the old value, writes nothing. Unlike user input, this call
  // never sends an event to the procedure.
  if (!changed) return;
  Changed(r);
  DialogLine(*r, "value %d %d", id, c->value);
}

void DialogSetRange(DialogHandle dialog, int id, int rangeMin, int rangeMax) {
  DialogRecord* r;
  DialogControl* c = Target(dialog, id, &r);
  if (!c || !HasRange(r, c)) return;
  rangeMax = std::max(rangeMin, rangeMax);
  // If the range is unchanged, the function returns before clamping, so the value is left as it
  // is.
  if (c->rangeMin == rangeMin && c->rangeMax == rangeMax) return;
  c->rangeMin = rangeMin;
  c->rangeMax = rangeMax;
  // The value is pulled into the new range. For example, a value of 8 with a new range of 0 to 5
  // becomes 5.
  c->value = ClampToRange(c->value, rangeMin, rangeMax);
  Changed(r);
  DialogLine(*r, "range %d %d %d value %d", id, rangeMin, rangeMax, c->value);
}

void DialogSetText(DialogHandle dialog, int id, const char* sjis) {
  DialogRecord* r;
  DialogControl* c = Target(dialog, id, &r);
  if (!c) return;
  std::string text = CutText(sjis ? sjis : "");
  // The comparison uses the cut text, so setting a text that cuts down to the current label does
  // nothing.
  if (text == c->label) return;
  c->label = text;
  // A combo box's choice follows its text: the text is matched against the items again, and text
  // not in the list leaves -1.
  if (c->kind == DialogControlKind::ComboBox) {
    auto at = std::find(c->items.begin(), c->items.end(), text);
    c->value = at == c->items.end() ? -1 : static_cast<int>(at - c->items.begin());
  }
  Changed(r);
  DialogLine(*r, "text %d %s", id, DialogQuoted(text).c_str());
}

void DialogSetTextUtf8(DialogHandle dialog, int id, const char* utf8) {
  DialogSetText(dialog, id, Utf8ToCp932(utf8 ? utf8 : "").c_str());
}

void DialogAddItem(DialogHandle dialog, int id, const char* sjis) {
  DialogRecord* r;
  DialogControl* c = Target(dialog, id, &r);
  if (!c || !HasItems(r, c)) return;
  // Duplicate items are kept, and the current choice is not changed.
  c->items.push_back(CutText(sjis ? sjis : ""));
  Changed(r);
  DialogLine(*r, "item %d %s", id, DialogQuoted(c->items.back()).c_str());
}

void DialogClearItems(DialogHandle dialog, int id) {
  DialogRecord* r;
  DialogControl* c = Target(dialog, id, &r);
  if (!c || !HasItems(r, c) || c->items.empty()) return;
  c->items.clear();
  // The choice goes back to -1, but a combo box's label keeps its text.
  c->value = -1;
  Changed(r);
  DialogLine(*r, "items %d cleared", id);
}

void DialogEnable(DialogHandle dialog, int id, bool enabled) {
  DialogRecord* r;
  DialogControl* c = Target(dialog, id, &r);
  if (!c || c->enabled == enabled) return;
  c->enabled = enabled;
  Changed(r);
  DialogLine(*r, "enabled %d %d", id, enabled ? 1 : 0);
}

void DialogShow(DialogHandle dialog, int id, bool visible) {
  DialogRecord* r;
  DialogControl* c = Target(dialog, id, &r);
  if (!c || c->visible == visible) return;
  c->visible = visible;
  Changed(r);
  DialogLine(*r, "visible %d %d", id, visible ? 1 : 0);
}

void DialogSetCaption(DialogHandle dialog, const char* sjis) {
  DialogRecord* r = DialogRecordOf(dialog);
  if (!r) {
    DebugTrace("dialog %d is not open", dialog);
    return;
  }
  std::string text = CutText(sjis ? sjis : "");
  if (text == r->model.caption) return;
  r->model.caption = text;
  Changed(r);
  DialogLine(*r, "caption %s", DialogQuoted(text).c_str());
}

void DialogSetCaptionUtf8(DialogHandle dialog, const char* utf8) {
  DialogSetCaption(dialog, Utf8ToCp932(utf8 ? utf8 : "").c_str());
}

void DialogSetFocus(DialogHandle dialog, int id) {
  DialogRecord* r;
  DialogControl* c = Target(dialog, id, &r);
  if (!c) return;
  // Focus is reported as a change even when it moves to the control that already has it, and the
  // control's enabled and visible flags are not checked.
  r->model.focusId = id;
  Changed(r);
  DialogLine(*r, "focus %d", id);
}

void DialogCenterOnScreen(DialogHandle dialog) {
  DialogRecord* r = DialogRecordOf(dialog);
  if (!r) {
    DebugTrace("dialog %d is not open", dialog);
    return;
  }
  DialogMetrics metrics;
  DialogMeasure(r->model, &metrics);
  // The dialog's size, kept in dialog units, is turned into pixels with the measured metrics
  // before it is centred.
  DialogRect size = DialogToPixels(metrics, {0, 0, r->model.width, r->model.height});
  int x, y;
  ScreenCentredOrigin(size.w, size.h, &x, &y);
  // If the dialog is already placed at this origin, nothing is reported.
  if (r->model.placed && r->model.screenX == x && r->model.screenY == y) return;
  r->model.placed = true;
  r->model.screenX = x;
  r->model.screenY = y;
  Changed(r);
  DialogLine(*r, "centred %d %d", x, y);
}

int DialogGetValue(DialogHandle dialog, int id) {
  DialogRecord* r;
  DialogControl* c = Target(dialog, id, &r);
  // An unknown control reads as 0, which cannot be told apart from a real value of 0.
  return c ? c->value : 0;
}

size_t DialogGetText(DialogHandle dialog, int id, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  // The buffer is emptied first so that every failure leaves an empty string.
  buffer[0] = 0;
  DialogRecord* r;
  DialogControl* c = Target(dialog, id, &r);
  if (!c) return 0;
  // At most size - 1 bytes are copied, plus the terminator. The return value counts only the text,
  // so a size of 1 always gives "" and 0.
  std::string text = Cp932Cut(c->label, size - 1);
  memcpy(buffer, text.c_str(), text.size() + 1);
  return text.size();
}

bool DialogIsEnabled(DialogHandle dialog, int id) {
  DialogRecord* r;
  DialogControl* c = Target(dialog, id, &r);
  return c && c->enabled;
}

bool DialogIsVisible(DialogHandle dialog, int id) {
  DialogRecord* r;
  DialogControl* c = Target(dialog, id, &r);
  return c && c->visible;
}

const DialogModel* DialogFind(DialogHandle dialog) {
  DialogRecord* r = DialogRecordOf(dialog);
  // The pointer leads into the record itself and is only good while that record exists.
  return r ? &r->model : nullptr;
}

std::vector<DialogHandle> DialogOpenHandles() {
  // Handles are returned in the order of the open list.
  std::vector<DialogHandle> out;
  for (DialogRecord* r : Dialogs().open) out.push_back(r->model.handle);
  return out;
}
