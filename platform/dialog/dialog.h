// The dialog toolkit. A dialog is a plain model, a description of its
// controls and their values, plus a procedure that the toolkit calls with
// what happens to it (opened, a command, a trackbar moved). The model is all
// the game code and the tests see; the backend shows it (Dear ImGui in a
// window of its own on SDL, nothing but transcript lines headless) and turns
// what the user does into input records that reach the procedure through the
// platform pump, one per PumpOneMessage, never from inside the view.
//
// Texts in the model are Shift-JIS bytes, as the game's strings are; the
// descriptions written in the source hold UTF-8 literals and are converted
// when a dialog opens. Every text is cut at kDialogTextMax - 1 bytes at a
// character boundary, as the fixed buffers of the dialogs' callers are.
//
// Main thread only. A handle names one open dialog; handles are not reused,
// so a stale one is refused with a trace rather than reaching a newer dialog.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

using DialogHandle = int;

// The bytes a control's text buffer holds, with its terminating zero.
const size_t kDialogTextMax = 256;

// The commands every dialog knows: OK, and Cancel (also the close box and
// Escape).
enum : int { DialogCommandOk = 1, DialogCommandCancel = 2 };

enum class DialogControlKind : int {
  PushButton,
  StaticText,
  GroupBox,
  RadioButton,
  CheckBox,
  Trackbar,
  ComboBox,
  ListBox,
  ProgressBar,
  Icon,
  Count
};

// Style bits of a control; each kind reads its own.
enum : int {
  DialogStyleDefault = 1,   // push button: the one Return presses
  DialogStyleSunken = 2,    // static text: a sunken edge around it
  DialogStyleVertical = 4,  // trackbar: vertical, its minimum at the top
  DialogStyleEditable = 8,  // combo box: the text may be typed, not only chosen
};

// An icon's picture, held in its style.
enum : int {
  DialogIconError = 1,
  DialogIconQuestion = 2,
  DialogIconWarning = 3,
  DialogIconInformation = 4,
};

// Flags of a dialog.
enum : int {
  DialogModeless = 1,  // stays up while its owner works; no loop of its own
  DialogCloseBox = 2,  // the caption has a close box (it gives command 2)
};

struct DialogRect {
  int x, y, w, h;  // dialog units (a quarter of the average character width,
                   // an eighth of the character height)
};

// A control as the source describes it. Labels are UTF-8.
struct DialogControlTemplate {
  int id;
  DialogControlKind kind;
  const char* label;
  DialogRect rect;
  int group;  // radio buttons of one non-zero group exclude each other
  int style;
  int rangeMin, rangeMax, tickFrequency;  // trackbar and progress bar
};

struct DialogTemplate {
  const char* name;      // ASCII; names the dialog in transcripts and traces
  const char* caption;   // UTF-8
  int width, height;     // dialog units
  const char* fontFace;  // UTF-8 face name as the game writes it ("ＭＳ Ｐゴシック")
  int fontPoints;
  int flags;
  const DialogControlTemplate* controls;
  int controlCount;
};

// What the procedure receives.
enum class DialogMessage : int {
  Init,     // once, before the dialog is shown
  Command,  // id: a button pressed, a box ticked, a choice made, a posted command
  Scroll,   // id: the trackbar moved by the user; position: where it is now
};

struct DialogEvent {
  DialogMessage message;
  int id;
  int position;
  bool posted;  // a command the dialog posted to itself
};

typedef void (*DialogProc)(DialogHandle dialog, const DialogEvent& event, void* user);

// ---------------------------------------------------------------------------
// Opening and ending.

// Runs a modal dialog over its owner (another dialog, or 0 for the main
// window) until its procedure ends it, and returns the end code. Meanwhile
// the owner takes no input; its other events (paint, notifications) still
// reach it. Returns -1 when the dialog cannot be shown.
int DialogRunModal(const DialogTemplate& t, DialogProc proc, void* user, DialogHandle owner);
// Opens a modeless dialog and returns once its Init has run; it stays up
// while the caller works and pumps, until DialogDestroy. 0 when it cannot
// be shown.
DialogHandle DialogOpenModeless(const DialogTemplate& t, DialogProc proc, void* user,
                                DialogHandle owner);
void DialogDestroy(DialogHandle dialog);
// Ends the dialog with code once control returns to its own loop: a box or a
// dialog opened over it runs to its end first.
void DialogEnd(DialogHandle dialog, int code);
// Queue a command to the dialog's own procedure; it arrives at a later pump,
// after the Init that may have posted it.
void DialogPostCommand(DialogHandle dialog, int id);

// ---------------------------------------------------------------------------
// What the procedure may change. Each change that changes something is a
// transcript line. An id that the dialog does not have, or a call that does
// not fit the control's kind, is refused with a trace.

// Check box and radio button: 0 or 1 (choosing a radio button clears the
// others of its group). Trackbar and progress bar: the position, clamped to
// the range. List and combo box: the chosen item, -1 for none (a combo's
// text becomes the item's).
void DialogSetValue(DialogHandle dialog, int id, int value);
void DialogSetRange(DialogHandle dialog, int id, int rangeMin, int rangeMax);
// A control's label; for a combo box its text.
void DialogSetText(DialogHandle dialog, int id, const char* sjis);
void DialogSetTextUtf8(DialogHandle dialog, int id, const char* utf8);
void DialogAddItem(DialogHandle dialog, int id, const char* sjis);
void DialogClearItems(DialogHandle dialog, int id);
void DialogEnable(DialogHandle dialog, int id, bool enabled);
void DialogShow(DialogHandle dialog, int id, bool visible);
void DialogSetCaption(DialogHandle dialog, const char* sjis);
void DialogSetCaptionUtf8(DialogHandle dialog, const char* utf8);
// The control the keyboard starts on.
void DialogSetFocus(DialogHandle dialog, int id);
// Place the dialog's window in the middle of the primary screen, as
// CenterWindowOnScreen places the main window: its size in pixels (its
// dialog units through its font) centred by ScreenCentredOrigin, each
// division truncated. The model keeps the place; the view moves there.
void DialogCenterOnScreen(DialogHandle dialog);

// What the procedure may read. Unknown ids give 0 and an empty text.
int DialogGetValue(DialogHandle dialog, int id);
// Copies the text into buffer (size bytes with the zero, cut at a character
// boundary) and returns its length.
size_t DialogGetText(DialogHandle dialog, int id, char* buffer, size_t size);
bool DialogIsEnabled(DialogHandle dialog, int id);
bool DialogIsVisible(DialogHandle dialog, int id);

// ---------------------------------------------------------------------------
// Input from the views (the user, or scripted lines in headless runs). Each
// is checked when it is delivered: a control that is missing, disabled,
// hidden or of the wrong kind refuses it with a trace. Input for a dialog
// that a modal dialog lies over waits until that one has gone.
enum class DialogInputKind : int {
  Press,    // id: a push button, a check box (toggles) or a radio button
  Set,      // id, value or text: a check box or radio button 0/1, a trackbar
            // position, a list box item, a combo box's text
  Scroll,   // id, value: a trackbar position
  Command,  // id: a command without a control (Escape and the close box: 2)
};

struct DialogInput {
  DialogHandle dialog;
  DialogInputKind kind;
  int id;
  int value;
  std::string text;  // Set on a combo box: Shift-JIS
};

void DialogQueueInput(const DialogInput& input);

// ---------------------------------------------------------------------------
// Message boxes as dialogs of the toolkit, for a backend that draws its boxes
// with it. flags and answers are the message box's (platform.h).

// The buttons of a box's kind, left to right, with their answers and labels
// (UTF-8), and the answer Escape and the close box give.
struct DialogBoxButtons {
  int count;
  int answers[3];
  const char* labels[3];
  int onEscape;
};
DialogBoxButtons DialogBoxButtonsOf(int flags);
// The button Return presses while no other has the focus: 0 or 1.
int DialogBoxDefaultIndex(int flags);

// Runs a modal box over owner (a dialog, or 0 for the main window): the
// text in lines beside the icon of its kind, its buttons below, sized to
// the text. Returns the answer of the button pressed; Escape, the close box
// and a quit give the kind's onEscape. -1 when it cannot be shown.
int DialogMessageBox(const char* caption, const char* text, int flags, DialogHandle owner);

// ---------------------------------------------------------------------------
// For the platform layer's pump and the views.

// The last dialog opened that is still open and not ended, 0 when none.
DialogHandle DialogInnermost();
// The dialog scripted input acts on: the innermost that has a control the
// user can act on. A dialog of progress bars and texts alone (one that
// shows a long task's progress) is passed over. 0 when none.
DialogHandle DialogScriptTarget();
bool DialogIsModal(DialogHandle dialog);
// Whether a modal dialog is open: the main window then takes no input.
bool DialogModalOpen();
// Pumps counted for the innermost loop: the innermost dialog's since it
// opened, else the main window's since the last reset.
int DialogInnermostPumps();
// Whether the dialog takes input now (open, not ended, no modal dialog over
// it).
bool DialogTakesInput(DialogHandle dialog);
// Whether controls of this kind can be acted on (pressed, set, typed in);
// texts, frames, progress bars and icons only show.
bool DialogKindTakesInput(DialogControlKind kind);

// One pump's share of the dialogs: count it, let the backend's views work,
// then deliver at most one queued input or posted command. True when one
// was delivered.
bool DialogPumpOne();
// A Quit arrived while a modal dialog is open: the innermost gets command 2
// and the Quit is posted again once the last modal loop has returned.
void DialogQuitWhileModal();
// Whether such a Quit waits for the modal loops to return.
bool DialogQuitPending();

// ---------------------------------------------------------------------------
// The model as the views draw it.
struct DialogControl {
  int id = 0;
  DialogControlKind kind = DialogControlKind::StaticText;
  int style = 0;
  DialogRect rect = {};
  int group = 0;
  bool enabled = true;
  bool visible = true;
  std::string label;  // Shift-JIS; a combo box's text
  int value = 0;
  int rangeMin = 0, rangeMax = 0, tickFrequency = 0;
  std::vector<std::string> items;  // Shift-JIS
};

struct DialogModel {
  DialogHandle handle = 0;
  DialogHandle owner = 0;
  std::string name;
  std::string caption;   // Shift-JIS
  std::string fontFace;  // Shift-JIS
  int fontPoints = 9;
  int width = 0, height = 0;
  int flags = 0;
  int focusId = 0;
  // Placed by DialogCenterOnScreen: the screen position of the window's
  // top-left corner, in pixels. Unplaced, the view goes over its owner.
  bool placed = false;
  int screenX = 0, screenY = 0;
  std::vector<DialogControl> controls;
  // Grows with every change, so a view can tell that it must draw again.
  unsigned changeCount = 0;
};

// The open dialog's model; null for a stale handle.
const DialogModel* DialogFind(DialogHandle dialog);
// Every open dialog, in the order they were opened.
std::vector<DialogHandle> DialogOpenHandles();

// Dialog units in pixels: the font's pixel size (96 dots an inch) and its
// dialog base units, the average width of the Latin letters and the cell
// height, as the font mapper gives them.
struct DialogMetrics {
  int fontPixels = 0;
  int baseX = 0, baseY = 0;
};
// False when no font can be opened; the metrics then hold a fallback of
// 12-pixel text with base units 6 x 12.
bool DialogMeasure(const DialogModel& model, DialogMetrics* out);
DialogRect DialogToPixels(const DialogMetrics& metrics, const DialogRect& units);

// The box's dialog as DialogMessageBox lays it out: its size and controls
// in dialog units (the buttons' ids are their answers; the labels of the
// text's lines point into lines, so the record is filled in place, never
// copied) and the metrics of its font.
struct DialogBoxLayout {
  std::vector<std::string> lines;  // UTF-8
  std::vector<DialogControlTemplate> controls;
  int width = 0, height = 0;
  DialogMetrics metrics;
};
void DialogLayOutBox(const char* caption, const char* text, int flags, DialogBoxLayout* out);

// Closes every dialog without calling a procedure and forgets all state.
void DialogReset();
