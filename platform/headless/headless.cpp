// The headless backend: no window system, a virtual clock, scripted input, a
// kept window image and recorded message boxes. Runs are deterministic: the
// clock moves only through sleeps and through event polls of passes that did
// not sleep, and scripted events fire when the clock reaches their time.
#include "platform/headless/headless.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/dialog/dialog.h"
#include "platform/instance.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "platform/present.h"
#include "platform/text.h"
#include "platform/text_box.h"

namespace {

enum class Act {
  Move,
  Press,
  Release,
  KeyDown,
  KeyUp,
  Wheel,
  Menu,
  Answer,
  Activate,
  Deactivate,
  Close,
  Quit,
  Dialog,  // a: the DialogInputKind, b: the control id; text: the value as written
  Type     // text: UTF-8 typed into the newest text box (or as text input)
};

struct Scripted {
  uint32_t time;
  uint32_t order;
  Act act;
  int a, b;
  std::string text;
};

// A line that acts at the k-th pump of the innermost loop instead of at a
// time.
struct PumpLine {
  int k;
  Scripted action;
};

struct HeadlessState {
  uint32_t now;
  // Whether the clock moved by a sleep since the last poll decides whether
  // a poll adds a millisecond: a busy pass still takes time.
  bool sleptSincePoll;
  uint64_t sleepCalls;
  uint32_t endTime;
  bool endPosted;
  bool windowExists, windowShown, fullScreen;
  int clientW, clientH, winX, winY;
  std::vector<uint8_t> image;
  PlatformDesktop desktop;
  std::deque<EngineEvent> queue;
  std::vector<Scripted> script;  // sorted by time, then order
  size_t scriptPos;
  uint32_t scriptOrder;
  bool keys[KeyCount];
  int buttons;
  int pointerX, pointerY;
  int cursorShape;
  bool textInput;
  std::vector<TextBoxModel> textBoxes;  // open, oldest first
  int nextTextBox;
  std::deque<int> answers;
  std::vector<HeadlessBox> boxes;
  std::map<int, HeadlessMenuItem> menu;
  uint64_t boxesNotRecorded;
  bool menuStripShown;
  std::deque<PumpLine> pumpLines;
  // Timed dialog lines that came due while the dialog they act on lay under
  // a modal one; they act, in order, once it takes input.
  std::deque<Scripted> heldDialogLines;
  int timedDialogLines;  // dialog lines of the timed script not fired yet
  int pumpDialogLines;   // dialog lines among pumpLines
  int dialogIdle;        // pumps of idleDialog with no scripted line left
  DialogHandle idleDialog;
  std::thread::id mainThread;
  // Sound output.
  bool audioAbsent;  // the machine has no sound device
  bool audioOpen;
  AudioPull audioPull;
  AudioSettle audioSettle;
  uint64_t audioMs;      // milliseconds the clock moved since the device opened
  uint64_t audioFrames;  // frames pulled since then
  bool keepAudio;
  std::vector<int16_t> audio;  // the kept frames, left and right
  bool quietBoxes;             // boxes are recorded but not printed
};

// Boxes may come from sound workers; the record of them is shared.
std::mutex g_boxLock;

HeadlessState* S() {
  static HeadlessState* s = nullptr;
  if (!s) {
    s = new HeadlessState();
    HeadlessReset();
  }
  return s;
}

EngineEvent MakeEvent(EventKind kind) {
  EngineEvent e;
  memset(&e, 0, sizeof e);
  e.kind = kind;
  return e;
}

void Post(const EngineEvent& e) { S()->queue.push_back(e); }

const char* InputVerb(int kind) {
  switch (static_cast<DialogInputKind>(kind)) {
    case DialogInputKind::Press:
      return "press";
    case DialogInputKind::Set:
      return "set";
    default:
      return "scroll";
  }
}

// A scripted dialog line goes to the innermost dialog it can act on as it
// stands when the line fires. A set names a combo box's text or, for every
// other kind, a number; which is known only now.
void ApplyDialogLine(const Scripted& s) {
  HeadlessState* st = S();
  st->dialogIdle = 0;
  DialogHandle dialog = DialogScriptTarget();
  const DialogModel* model = DialogFind(dialog);
  if (!model) {
    DebugTrace("scripted dialog %s %d: no dialog is open", InputVerb(s.a), s.b);
    return;
  }
  DialogInput in{dialog, static_cast<DialogInputKind>(s.a), s.b, 0, ""};
  bool combo = false;
  for (const DialogControl& c : model->controls)
    if (c.id == s.b) {
      combo = c.kind == DialogControlKind::ComboBox;
      break;
    }
  if (combo && in.kind == DialogInputKind::Set) {
    in.text = Utf8ToCp932(s.text);
  } else if (in.kind != DialogInputKind::Press) {
    char* end = nullptr;
    long v = strtol(s.text.c_str(), &end, 10);
    if (s.text.empty() || *end || v < INT32_MIN || v > INT32_MAX) {
      DebugTrace("scripted dialog %s %d: %s is not a number", InputVerb(s.a), s.b, s.text.c_str());
      return;
    }
    in.value = static_cast<int>(v);
  }
  DialogQueueInput(in);
}

// Whether a dialog line must wait: the dialog it would act on lies under a
// modal one (one that shows only progress, or one that has ended and not
// yet closed), which takes the input until it goes.
bool DialogLineMustWait() {
  DialogHandle target = DialogScriptTarget();
  return target && !DialogTakesInput(target);
}

void ReleaseHeldDialogLines() {
  HeadlessState* st = S();
  while (!st->heldDialogLines.empty() && !DialogLineMustWait()) {
    Scripted line = st->heldDialogLines.front();
    st->heldDialogLines.pop_front();
    ApplyDialogLine(line);
  }
}

// Typed text goes to the newest open box; with none, to the window while
// text input is on.
void TypeText(const std::string& utf8) {
  HeadlessState* st = S();
  if (!st->textBoxes.empty()) {
    TextBoxModel& box = st->textBoxes.back();
    TextBoxInsert(&box, Utf8ToUtf16(utf8));
    TranscriptLine("textbox %d type \"%s\"", box.id, utf8.c_str());
    return;
  }
  if (!st->textInput) {
    DebugTrace("typed text with no text box and text input off: %s", utf8.c_str());
    return;
  }
  // In events of whole characters: a UTF-8 sequence is not split.
  for (size_t start = 0; start < utf8.size();) {
    EngineEvent e = MakeEvent(EventKind::TextInput);
    size_t n = std::min(utf8.size() - start, sizeof e.text - 1);
    while (n > 0 && start + n < utf8.size() &&
           (static_cast<unsigned char>(utf8[start + n]) & 0xC0) == 0x80)
      n--;
    if (n == 0) break;
    memcpy(e.text, utf8.data() + start, n);
    Post(e);
    start += n;
  }
}

void Apply(const Scripted& s) {
  HeadlessState* st = S();
  switch (s.act) {
    case Act::Move: {
      st->pointerX = s.a;
      st->pointerY = s.b;
      EngineEvent e = MakeEvent(EventKind::MouseMove);
      e.x = s.a;
      e.y = s.b;
      Post(e);
      break;
    }
    case Act::Press:
    case Act::Release: {
      if (s.act == Act::Press)
        st->buttons |= s.a;
      else
        st->buttons &= ~s.a;
      EngineEvent e = MakeEvent(s.act == Act::Press ? EventKind::ButtonDown : EventKind::ButtonUp);
      e.buttons = s.a;
      e.x = st->pointerX;
      e.y = st->pointerY;
      Post(e);
      break;
    }
    case Act::KeyDown:
    case Act::KeyUp: {
      if (s.a >= 0 && s.a < KeyCount) st->keys[s.a] = s.act == Act::KeyDown;
      EngineEvent e = MakeEvent(s.act == Act::KeyDown ? EventKind::KeyDown : EventKind::KeyUp);
      e.key = s.a;
      Post(e);
      break;
    }
    case Act::Wheel: {
      EngineEvent e = MakeEvent(EventKind::Wheel);
      e.wheel = s.a;
      Post(e);
      break;
    }
    case Act::Menu: {
      EngineEvent e = MakeEvent(EventKind::MenuCommand);
      e.command = s.a;
      Post(e);
      break;
    }
    case Act::Answer:
      st->answers.push_back(s.a);
      break;
    case Act::Activate:
      Post(MakeEvent(EventKind::Activate));
      break;
    case Act::Deactivate:
      Post(MakeEvent(EventKind::Deactivate));
      break;
    case Act::Close:
      Post(MakeEvent(EventKind::Close));
      break;
    case Act::Quit:
      Post(MakeEvent(EventKind::Quit));
      break;
    case Act::Dialog:
      // Behind the lines already waiting, in their order.
      if (!st->heldDialogLines.empty() || DialogLineMustWait())
        st->heldDialogLines.push_back(s);
      else
        ApplyDialogLine(s);
      break;
    case Act::Type:
      TypeText(s.text);
      break;
  }
}

// Fire every scripted action whose time has come, and the end of the run.
void RunScript() {
  HeadlessState* st = S();
  if (TakeRaiseRequest()) Post(MakeEvent(EventKind::Raise));
  if (TakeEndRequest()) Post(MakeEvent(EventKind::Quit));
  ReleaseHeldDialogLines();
  while (st->scriptPos < st->script.size() && st->script[st->scriptPos].time <= st->now) {
    const Scripted& s = st->script[st->scriptPos++];
    if (s.act == Act::Dialog) st->timedDialogLines--;
    Apply(s);
  }
  if (st->endTime && !st->endPosted && st->now >= st->endTime) {
    st->endPosted = true;
    Post(MakeEvent(EventKind::Quit));
  }
}

void AddScripted(uint32_t time, Act act, int a, int b, const std::string& text = "") {
  HeadlessState* st = S();
  if (act == Act::Dialog) st->timedDialogLines++;
  Scripted s{time, st->scriptOrder++, act, a, b, text};
  auto it = std::upper_bound(st->script.begin() + static_cast<long>(st->scriptPos),
                             st->script.end(), s, [](const Scripted& x, const Scripted& y) {
                               return x.time != y.time ? x.time < y.time : x.order < y.order;
                             });
  st->script.insert(it, s);
}

const uint32_t kClickHold = 30;  // a scripted click holds its button this long
const size_t kMaxRecordedBoxes = 1000;
// A modal dialog with no scripted dialog line left gets command 2 after this
// many pumps, so that every headless run ends.
const int kDialogIdlePumps = 100;

struct MenuName {
  const char* name;
  int id;
};
const MenuName kMenuNames[] = {
    {"quit", 40001}, {"settings", 40005}, {"skip", 40006}, {"volume", 40030}, {"restart", 40048},
};

// The clock moved by ms: pull the frames that belong before the new time,
// letting the sound workers finish their work before each block, so the
// mix is the same in every run.
void AdvanceAudio(uint32_t ms) {
  HeadlessState* st = S();
  if (!st->audioOpen) return;
  st->audioMs += ms;
  const uint64_t target = st->audioMs * kAudioRate / 1000;
  const int kBlock = kAudioRate / 100;
  int16_t block[kBlock * kAudioChannels];
  while (st->audioFrames < target) {
    int n = static_cast<int>(std::min<uint64_t>(kBlock, target - st->audioFrames));
    if (st->audioSettle) st->audioSettle();
    st->audioPull(block, n);
    st->audioFrames += static_cast<uint64_t>(n);
    if (st->keepAudio) st->audio.insert(st->audio.end(), block, block + n * kAudioChannels);
  }
  if (st->audioSettle) st->audioSettle();
}

// --- the backend record's entries ---

bool Init() { return true; }
void Shutdown() {}

bool CreateWindow(const char* caption, int w, int h) {
  HeadlessState* st = S();
  st->windowExists = true;
  st->clientW = std::max(1, w);
  st->clientH = std::max(1, h);
  st->image.assign(static_cast<size_t>(st->clientW) * st->clientH * 3, 0);
  st->winX = st->winY = 0;
  return true;
}

void DestroyWindow() {
  HeadlessState* st = S();
  st->windowExists = false;
  st->windowShown = false;
}

bool WindowExists() { return S()->windowExists; }
void ShowWindow(bool show) { S()->windowShown = show; }
void SetCaption(const char*) {}

void SetClientSize(int w, int h) {
  HeadlessState* st = S();
  w = std::max(1, w);
  h = std::max(1, h);
  if (w == st->clientW && h == st->clientH) return;
  st->clientW = w;
  st->clientH = h;
  st->image.assign(static_cast<size_t>(w) * h * 3, 0);
}

void GetClientSize(int* w, int* h) {
  *w = S()->clientW;
  *h = S()->clientH;
}

void GetWindowRect(PlatformRect* r) {
  HeadlessState* st = S();
  *r = {st->winX, st->winY, st->clientW, st->clientH};
}

void MoveWindow(int x, int y) {
  S()->winX = x;
  S()->winY = y;
}

void ClientOrigin(int* x, int* y) {
  *x = S()->winX;
  *y = S()->winY;
}

bool SetFullScreen(bool on, int w, int h) {
  S()->fullScreen = on;
  return true;
}

void GetDesktop(PlatformDesktop* d) { *d = S()->desktop; }
// A headless window has no place among others to come forward to.
void RaiseWindow() {}

void Present(const PlatformFrame& f, const PlatformRect& rect, int dstX, int dstY) {
  HeadlessState* st = S();
  PresentSpan span;
  if (!st->windowExists || !ClipPresent(f, rect, dstX, dstY, st->clientW, st->clientH, &span))
    return;
  for (int y = span.y0; y < span.y1; y++) {
    uint8_t* dst =
        st->image.data() + (static_cast<size_t>(dstY + y) * st->clientW + dstX + span.x0) * 3;
    FrameRowToBgr(f, FrameRowAt(f, rect.y + y, rect.x + span.x0), span.x1 - span.x0, dst);
  }
}

bool WindowImage(const uint8_t** pixels, int* w, int* h) {
  HeadlessState* st = S();
  if (st->image.empty()) return false;
  *pixels = st->image.data();
  *w = st->clientW;
  *h = st->clientH;
  return true;
}

bool PeekEvent(EngineEvent* e, bool remove) {
  HeadlessState* st = S();
  if (!remove) {
    if (!st->sleptSincePoll) {
      st->now++;
      AdvanceAudio(1);
    }
    st->sleptSincePoll = false;
    RunScript();
  }
  if (st->queue.empty()) return false;
  *e = st->queue.front();
  if (remove) st->queue.pop_front();
  return true;
}

void PostEvent(const EngineEvent& e) { Post(e); }

bool IsKeyDown(int key) { return key >= 0 && key < KeyCount && S()->keys[key]; }
int MouseButtons() { return S()->buttons; }

void PointerPosition(int* x, int* y) {
  *x = S()->pointerX;
  *y = S()->pointerY;
}

void SetPointerPosition(int x, int y) {
  // The engine moves the pointer onto choices, buttons and icons: a run's
  // record shows where.
  TranscriptLine("warp %d %d", x, y);
  S()->pointerX = x;
  S()->pointerY = y;
}

void SetCursorShape(int shape) { S()->cursorShape = shape; }
void SetTextInput(bool on) { S()->textInput = on; }

TextBoxModel* FindTextBox(int id) {
  for (TextBoxModel& box : S()->textBoxes)
    if (box.id == id) return &box;
  return nullptr;
}

int TextBoxOpen(const PlatformTextBox& spec) {
  HeadlessState* st = S();
  st->textBoxes.push_back(TextBoxStart(++st->nextTextBox, spec));
  const TextBoxModel& box = st->textBoxes.back();
  TranscriptLine("textbox %d open %d %d %d %d text %06X back %06X cell %d %d \"%s\"", box.id, box.x,
                 box.y, box.w, box.h, box.textColor, box.backgroundColor, box.cellWidth,
                 box.cellHeight, Utf16ToUtf8(box.text).c_str());
  return box.id;
}

int TextBoxText(int id, char16_t* text, int capacity) {
  TextBoxModel* box = FindTextBox(id);
  if (!box) return 0;
  return TextBoxCopyText(*box, text, capacity);
}

void TextBoxClose(int id) {
  HeadlessState* st = S();
  for (size_t i = 0; i < st->textBoxes.size(); i++) {
    if (st->textBoxes[i].id != id) continue;
    TranscriptLine("textbox %d close \"%s\"", id, Utf16ToUtf8(st->textBoxes[i].text).c_str());
    st->textBoxes.erase(st->textBoxes.begin() + static_cast<long>(i));
    return;
  }
}

uint32_t Milliseconds() { return S()->now; }

void Sleep(uint32_t ms) {
  HeadlessState* st = S();
  st->now += ms;
  st->sleptSincePoll = true;
  st->sleepCalls++;
  AdvanceAudio(ms);
  RunScript();
}

void WaitEvent(uint32_t ms) { Sleep(1); }

const char* ButtonsName(int flags) {
  switch (flags & BoxButtonsMask) {
    case BoxOkCancel:
      return "okcancel";
    case BoxYesNo:
      return "yesno";
    case BoxYesNoCancel:
      return "yesnocancel";
    default:
      return "ok";
  }
}

bool AnswerFits(int answer, int flags) {
  switch (flags & BoxButtonsMask) {
    case BoxOkCancel:
      return answer == AnswerOk || answer == AnswerCancel;
    case BoxYesNo:
      return answer == AnswerYes || answer == AnswerNo;
    case BoxYesNoCancel:
      return answer == AnswerYes || answer == AnswerNo || answer == AnswerCancel;
    default:
      return answer == AnswerOk;
  }
}

int MessageBox(const char* caption, const char* text, int flags) {
  HeadlessState* st = S();
  // A box from another thread (a sound worker) never blocks and takes
  // what the scripted input has queued so far.
  if (std::this_thread::get_id() == st->mainThread) RunScript();
  std::lock_guard<std::mutex> hold(g_boxLock);
  int buttons = flags & BoxButtonsMask;
  int answer = (buttons == BoxYesNo || buttons == BoxYesNoCancel) ? AnswerYes : AnswerOk;
  if (!st->answers.empty()) {
    int a = st->answers.front();
    st->answers.pop_front();
    if (AnswerFits(a, flags)) answer = a;
  }
  // A damaged script can raise a box in a loop; keep the first ones, which
  // tell what went wrong, and count the rest.
  if (st->boxes.size() >= kMaxRecordedBoxes) {
    if (st->boxesNotRecorded++ == 0 && !st->quietBoxes)
      fprintf(stderr, "[box] further boxes are answered but not recorded\n");
    return answer;
  }
  st->boxes.push_back({caption ? caption : "", text ? text : "", flags, answer, st->now});
  if (!st->quietBoxes)
    fprintf(stderr, "[box %s] %s: %s -> %s\n", ButtonsName(flags), caption ? caption : "",
            text ? text : "",
            answer == AnswerYes      ? "yes"
            : answer == AnswerNo     ? "no"
            : answer == AnswerCancel ? "cancel"
                                     : "ok");
  TranscriptLine("answer %s", answer == AnswerYes      ? "yes"
                              : answer == AnswerNo     ? "no"
                              : answer == AnswerCancel ? "cancel"
                                                       : "ok");
  return answer;
}

void SetMenuItemEnabled(int id, bool enabled) {
  HeadlessMenuItem& m = S()->menu[id];
  m.id = id;
  m.enabled = enabled;
}

void SetMenuItemLabel(int id, const char* label) {
  HeadlessMenuItem& m = S()->menu[id];
  m.id = id;
  m.label = label ? label : "";
  TranscriptLine("menu %d \"%s\"", id, m.label.c_str());
}

void ShowMenuStrip(bool show) { S()->menuStripShown = show; }

bool DialogOpenView(int dialog) { return true; }
void DialogViewChange(int dialog) {}

// Pumped lines fire in their order, each once the innermost loop has been
// pumped k times; a dialog line also waits for a dialog to act on (one
// that shows only progress is none) that takes input.
void FirePumpLines() {
  HeadlessState* st = S();
  while (!st->pumpLines.empty()) {
    const PumpLine& head = st->pumpLines.front();
    if (head.action.act == Act::Dialog && (!DialogScriptTarget() || DialogLineMustWait())) break;
    if (DialogInnermostPumps() < head.k) break;
    Scripted action = head.action;
    st->pumpLines.pop_front();
    if (action.act == Act::Dialog) st->pumpDialogLines--;
    Apply(action);
  }
}

void CancelIdleDialog() {
  HeadlessState* st = S();
  DialogHandle dialog = DialogInnermost();
  if (!dialog || !DialogIsModal(dialog) || st->timedDialogLines > 0 || st->pumpDialogLines > 0 ||
      !st->heldDialogLines.empty()) {
    st->dialogIdle = 0;
    return;
  }
  if (dialog != st->idleDialog) {
    st->idleDialog = dialog;
    st->dialogIdle = 0;
  }
  if (++st->dialogIdle < kDialogIdlePumps) return;
  st->dialogIdle = 0;
  DebugTrace("dialog %s: no scripted line left; command 2", DialogFind(dialog)->name.c_str());
  DialogQueueInput({dialog, DialogInputKind::Command, DialogCommandCancel});
}

void DialogPump() {
  ReleaseHeldDialogLines();
  FirePumpLines();
  CancelIdleDialog();
}

bool OpenAudio(AudioPull pull, AudioSettle settle) {
  HeadlessState* st = S();
  if (st->audioAbsent || !pull) return false;
  if (!st->audioOpen) {
    st->audioOpen = true;
    st->audioMs = 0;
    st->audioFrames = 0;
  }
  st->audioPull = pull;
  st->audioSettle = settle;
  return true;
}

// The virtual time a script spends without waiting: a block of
// instructions counts a fixed time, so the end time and the scripted input
// come however long the script runs.
bool Busy(uint32_t steps) {
  HeadlessState* st = S();
  if (steps == 0 || steps % kBusyBlockSteps != 0) return false;
  st->now += kBusyBlockMs;
  AdvanceAudio(kBusyBlockMs);
  RunScript();
  return !st->queue.empty();
}

bool TakeEvent(bool (*match)(const EngineEvent& event), EngineEvent* out) {
  std::deque<EngineEvent>& queue = S()->queue;
  for (auto it = queue.begin(); it != queue.end(); ++it)
    if (match(*it)) {
      *out = *it;
      queue.erase(it);
      return true;
    }
  return false;
}

void LocalTime(PlatformLocalTime* out) { *out = kHeadlessLocalTime; }
void SetRunEnd(uint32_t ms) { HeadlessSetEndTime(ms == 0 ? 0 : S()->now + ms); }

const PlatformBackend kHeadless = {
    "headless",
    Init,
    Shutdown,
    CreateWindow,
    DestroyWindow,
    WindowExists,
    ShowWindow,
    SetCaption,
    SetClientSize,
    GetClientSize,
    GetWindowRect,
    MoveWindow,
    ClientOrigin,
    SetFullScreen,
    GetDesktop,
    RaiseWindow,
    Present,
    WindowImage,
    PeekEvent,
    PostEvent,
    IsKeyDown,
    MouseButtons,
    PointerPosition,
    SetPointerPosition,
    SetCursorShape,
    SetTextInput,
    TextBoxOpen,
    TextBoxText,
    TextBoxClose,
    Milliseconds,
    Sleep,
    WaitEvent,
    MessageBox,
    SetMenuItemEnabled,
    SetMenuItemLabel,
    ShowMenuStrip,
    DialogOpenView,
    DialogViewChange,
    DialogViewChange,
    DialogViewChange,
    DialogPump,
    OpenAudio,
    Busy,
    TakeEvent,
    LocalTime,
    SetRunEnd,
};

// The rest of a dialog line: "press ID", "set ID VALUE" (the value may hold
// blanks: a combo box's text) or "scroll ID POS".
bool ParseDialogAction(std::istringstream& in, Scripted* out) {
  std::string verb;
  long id;
  if (!(in >> verb >> id) || id < INT32_MIN || id > INT32_MAX) return false;
  out->act = Act::Dialog;
  out->b = static_cast<int>(id);
  if (verb == "press") {
    out->a = static_cast<int>(DialogInputKind::Press);
    std::string extra;
    return !(in >> extra);
  }
  if (verb != "set" && verb != "scroll") return false;
  out->a = static_cast<int>(verb == "set" ? DialogInputKind::Set : DialogInputKind::Scroll);
  std::getline(in >> std::ws, out->text);
  return !out->text.empty();
}

int AnswerFromWord(const std::string& w) {
  return w == "yes"      ? AnswerYes
         : w == "no"     ? AnswerNo
         : w == "ok"     ? AnswerOk
         : w == "cancel" ? AnswerCancel
                         : 0;
}

// A line without a time: "pump K ACTION", or a dialog or answer line alone
// (as "pump 0": a dialog line at the next pump that has a dialog to act
// on, an answer for the next box). Only dialog lines and answers.
bool ParsePumpedLine(std::istringstream& in, const std::string& first, const std::string& line,
                     std::string* error) {
  long k = 0;
  std::string act = first;
  if (first == "pump" && (!(in >> k >> act) || k < 0 || k > INT32_MAX)) {
    *error = "expected 'pump K <action>': " + line;
    return false;
  }
  PumpLine p{static_cast<int>(k), {0, 0, Act::Dialog, 0, 0, ""}};
  bool ok = false;
  if (act == "dialog") {
    ok = ParseDialogAction(in, &p.action);
  } else if (act == "answer") {
    std::string w;
    p.action.act = Act::Answer;
    ok = (in >> w) && (p.action.a = AnswerFromWord(w)) != 0;
  } else {
    *error = "only dialog and answer lines act at a pump: " + line;
    return false;
  }
  if (!ok) {
    *error = "bad input line: " + line;
    return false;
  }
  if (p.action.act == Act::Dialog) S()->pumpDialogLines++;
  S()->pumpLines.push_back(p);
  return true;
}

bool ParseLine(const std::string& line, std::string* error) {
  std::istringstream in(line);
  std::string first;
  if (!(in >> first) || first[0] == '#') return true;
  if (first == "pump" || first == "dialog" || first == "answer")
    return ParsePumpedLine(in, first, line, error);
  char* end = nullptr;
  unsigned long t = strtoul(first.c_str(), &end, 10);
  std::string act;
  if (*end || !(in >> act)) {
    *error = "expected '<ms> <action>': " + line;
    return false;
  }
  uint32_t time = static_cast<uint32_t>(t);
  auto button = [&](int* b) {
    std::string w;
    if (!(in >> w)) return false;
    *b = w == "left" ? ButtonLeft : w == "right" ? ButtonRight : w == "middle" ? ButtonMiddle : 0;
    return *b != 0;
  };
  auto key = [&](int* k) {
    std::string w;
    if (!(in >> w)) return false;
    *k = PlatformKeyFromName(w.c_str());
    return *k >= 0;
  };
  int x = 0, y = 0, b = 0, k = 0;
  bool ok = true;
  if (act == "move") {
    ok = static_cast<bool>(in >> x >> y);
    if (ok) AddScripted(time, Act::Move, x, y);
  } else if (act == "click" || act == "rclick") {
    ok = static_cast<bool>(in >> x >> y);
    b = act == "click" ? ButtonLeft : ButtonRight;
    if (ok) {
      AddScripted(time, Act::Move, x, y);
      AddScripted(time, Act::Press, b, 0);
      AddScripted(time + kClickHold, Act::Release, b, 0);
    }
  } else if (act == "press" || act == "release") {
    ok = button(&b);
    if (ok) AddScripted(time, act == "press" ? Act::Press : Act::Release, b, 0);
  } else if (act == "key") {
    ok = key(&k);
    if (ok) {
      AddScripted(time, Act::KeyDown, k, 0);
      AddScripted(time + kClickHold, Act::KeyUp, k, 0);
    }
  } else if (act == "keydown" || act == "keyup") {
    ok = key(&k);
    if (ok) AddScripted(time, act == "keydown" ? Act::KeyDown : Act::KeyUp, k, 0);
  } else if (act == "wheel") {
    ok = static_cast<bool>(in >> x);
    if (ok) AddScripted(time, Act::Wheel, x, 0);
  } else if (act == "menu") {
    std::string w;
    ok = static_cast<bool>(in >> w);
    int id = -1;
    for (const MenuName& m : kMenuNames)
      if (w == m.name) id = m.id;
    if (ok && id < 0) id = static_cast<int>(strtol(w.c_str(), &end, 10)), ok = !*end;
    if (ok) AddScripted(time, Act::Menu, id, 0);
  } else if (act == "answer") {
    std::string w;
    ok = static_cast<bool>(in >> w);
    int a = AnswerFromWord(w);
    ok = ok && a;
    if (ok) AddScripted(time, Act::Answer, a, 0);
  } else if (act == "dialog") {
    Scripted s{};
    ok = ParseDialogAction(in, &s);
    if (ok) AddScripted(time, Act::Dialog, s.a, s.b, s.text);
  } else if (act == "type") {
    std::string text;
    std::getline(in >> std::ws, text);
    ok = !text.empty();
    if (ok) AddScripted(time, Act::Type, 0, 0, text);
  } else if (act == "activate") {
    AddScripted(time, Act::Activate, 0, 0);
  } else if (act == "deactivate") {
    AddScripted(time, Act::Deactivate, 0, 0);
  } else if (act == "close") {
    AddScripted(time, Act::Close, 0, 0);
  } else if (act == "quit") {
    AddScripted(time, Act::Quit, 0, 0);
  } else {
    ok = false;
  }
  if (!ok) *error = "bad input line: " + line;
  return ok;
}

}  // namespace

const PlatformBackend* PlatformHeadlessBackend() { return &kHeadless; }

void HeadlessReset() {
  HeadlessState* st = S();
  *st = HeadlessState();
  st->mainThread = std::this_thread::get_id();
  st->desktop = {1920, 1080, 32};
  st->clientW = st->clientH = 1;
}

void HeadlessQuietBoxes(bool quiet) { S()->quietBoxes = quiet; }

bool HeadlessAddInput(const std::string& line, std::string* error) {
  return ParseLine(line, error);
}

bool HeadlessLoadInput(const std::string& text, std::string* error) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!ParseLine(line, error)) return false;
  return true;
}

void HeadlessSetEndTime(uint32_t ms) {
  S()->endTime = ms;
  S()->endPosted = false;
}
void HeadlessSetDesktop(int width, int height, int bpp) { S()->desktop = {width, height, bpp}; }
void HeadlessSetClock(uint32_t ms) { S()->now = ms; }
void HeadlessSetKeyDown(int key, bool down) {
  if (key >= 0 && key < KeyCount) S()->keys[key] = down;
}
void HeadlessSetButtons(int buttons) { S()->buttons = buttons; }
void HeadlessSetPointer(int x, int y) {
  S()->pointerX = x;
  S()->pointerY = y;
}
void HeadlessQueueAnswer(int answer) { S()->answers.push_back(answer); }
const std::vector<HeadlessBox>& HeadlessBoxes() { return S()->boxes; }
int HeadlessTextBoxCount() { return static_cast<int>(S()->textBoxes.size()); }

void HeadlessSetAudioDevice(bool present) {
  HeadlessState* st = S();
  st->audioAbsent = !present;
  if (!present) st->audioOpen = false;
}
void HeadlessKeepAudio(bool keep) { S()->keepAudio = keep; }
const std::vector<int16_t>& HeadlessAudio() { return S()->audio; }
void HeadlessClearAudio() { S()->audio.clear(); }
bool HeadlessAudioOpen() { return S()->audioOpen; }
uint64_t HeadlessAudioFrames() { return S()->audioFrames; }

bool HeadlessMenuItemState(int id, HeadlessMenuItem* out) {
  auto it = S()->menu.find(id);
  if (it == S()->menu.end()) return false;
  *out = it->second;
  return true;
}

int HeadlessCursorShape() { return S()->cursorShape; }
bool HeadlessFullScreen() { return S()->fullScreen; }
uint64_t HeadlessSleepCalls() { return S()->sleepCalls; }
bool HeadlessMenuStripShown() { return S()->menuStripShown; }
