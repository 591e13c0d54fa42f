#include "platform/platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>

#include "platform/dialog/dialog.h"
#include "platform/file.h"
#include "platform/text.h"

const PlatformBackend* g_platform = nullptr;

namespace {
WindowProc g_windowProc = nullptr;
FILE* g_transcript = nullptr;

// Boxes posted by other threads, waiting for the main thread. A worker
// that fails over and over must not fill the memory with its boxes: past
// this many waiting, further ones are only traced.
const size_t kMaxPostedBoxes = 16;
struct PostedBox {
  std::string caption, text;
  int flags;
};
struct PostedBoxes {
  std::mutex lock;
  std::deque<PostedBox> waiting;
};
PostedBoxes& Posted() {
  static PostedBoxes* boxes = new PostedBoxes();
  return *boxes;
}

void DropPostedBoxes() {
  PostedBoxes& p = Posted();
  std::lock_guard<std::mutex> hold(p.lock);
  p.waiting.clear();
}

// The first waiting box, shown (without the lock held: the box waits for
// the player).
void ShowPostedBox() {
  PostedBox box;
  {
    PostedBoxes& p = Posted();
    std::lock_guard<std::mutex> hold(p.lock);
    if (p.waiting.empty()) return;
    box = std::move(p.waiting.front());
    p.waiting.pop_front();
  }
  PlatformMessageBox(box.caption.c_str(), box.text.c_str(), box.flags);
}
}  // namespace

bool PlatformStart(const PlatformBackend* backend) {
  // A new run tells again of the files it cannot use.
  FileForgetRefusals();
  DropPostedBoxes();
  g_platform = backend;
  if (!backend->init()) {
    g_platform = nullptr;
    return false;
  }
  return true;
}

void PlatformStop() {
  // The dialogs' views belong to the backend that ends here.
  DialogReset();
  if (g_platform) g_platform->shutdown();
  g_windowProc = nullptr;
  DropPostedBoxes();
}

void PlatformSetWindowProc(WindowProc proc) { g_windowProc = proc; }

namespace {

// What a disabled window does not take.
bool IsInput(EventKind kind) {
  switch (kind) {
    case EventKind::KeyDown:
    case EventKind::KeyUp:
    case EventKind::ButtonDown:
    case EventKind::ButtonUp:
    case EventKind::MouseMove:
    case EventKind::Wheel:
    case EventKind::MenuCommand:
    case EventKind::Close:
    case EventKind::TextInput:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool PumpOnePending(int* result) {
  *result = 0;
  EngineEvent event;
  // Looking first lets the backend take in what the window system has
  // (and the headless clock move) before the dialogs' share of the pump.
  bool pending = g_platform->peekEvent(&event, false);
  if (DialogPumpOne()) return true;
  if (!pending || !g_platform->peekEvent(&event, true)) return false;
  if (DialogModalOpen()) {
    if (event.kind == EventKind::Quit) {
      DialogQuitWhileModal();
      return true;
    }
    if (IsInput(event.kind)) return true;
  }
  if (event.kind == EventKind::PostedBox) {
    ShowPostedBox();
    return true;
  }
  *result = g_windowProc ? g_windowProc(event) : 0;
  return true;
}

bool PlatformAnswerWhileBusy(uint32_t steps, bool (*match)(const EngineEvent& event)) {
  if (!g_platform->busy(steps) || DialogModalOpen()) return false;
  EngineEvent event;
  if (!g_platform->takeEvent(match, &event)) return false;
  if (g_windowProc) g_windowProc(event);
  return true;
}

int PumpOneMessage() {
  int result = 0;
  PumpOnePending(&result);
  return result;
}

void ScreenCentredOrigin(int w, int h, int* x, int* y) {
  PlatformDesktop d;
  g_platform->getDesktop(&d);
  // C++ division truncates toward zero, as the placement asks.
  *x = static_cast<int>((static_cast<int64_t>(d.width) - w) / 2);
  *y = static_cast<int>((static_cast<int64_t>(d.height) - h) / 2);
}

void CenterWindowOnScreen() {
  if (!g_platform->windowExists()) return;
  PlatformRect r;
  g_platform->getWindowRect(&r);
  int x, y;
  ScreenCentredOrigin(r.w, r.h, &x, &y);
  g_platform->moveWindow(x, y);
}

void PlatformPresent(const PlatformFrame& frame, const PlatformRect& rect, int dstX, int dstY) {
  TranscriptLine("present %d %d %d %d", rect.x, rect.y, rect.w, rect.h);
  g_platform->present(frame, rect, dstX, dstY);
}

void PlatformShowMenuStrip(bool show) {
  TranscriptLine("menu strip %s", show ? "shown" : "hidden");
  if (g_platform->showMenuStrip) g_platform->showMenuStrip(show);
}

int PlatformMessageBox(const char* caption, const char* text, int flags) {
  TranscriptLine("box \"%s\" \"%s\"", caption, text);
  return g_platform->messageBox(caption, text, flags);
}

void PlatformPostMessageBox(const char* caption, const char* text, int flags) {
  {
    PostedBoxes& p = Posted();
    std::lock_guard<std::mutex> hold(p.lock);
    if (p.waiting.size() >= kMaxPostedBoxes) {
      DebugTrace("box not shown (too many waiting): %s: %s", caption, text);
      return;
    }
    p.waiting.push_back({caption ? caption : "", text ? text : "", flags});
  }
  EngineEvent e = {};
  e.kind = EventKind::PostedBox;
  if (g_platform) g_platform->postEvent(e);
}

int PlatformMessageBoxSjis(const char* caption, const char* text, int flags) {
  std::string c = Cp932ToUtf8(caption ? caption : "");
  std::string t = Cp932ToUtf8(text ? text : "");
  return PlatformMessageBox(c.c_str(), t.c_str(), flags);
}

bool TranscriptOpen(const char* path) {
  TranscriptClose();
  g_transcript = fopen(path, "w");
  return g_transcript != nullptr;
}

void TranscriptClose() {
  if (g_transcript) fclose(g_transcript);
  g_transcript = nullptr;
}

bool TranscriptEnabled() { return g_transcript != nullptr; }

static void TranscriptV(const char* format, va_list args) {
  if (g_platform && g_platform == PlatformHeadlessBackend())
    fprintf(g_transcript, "%u ", g_platform->milliseconds());
  vfprintf(g_transcript, format, args);
  fputc('\n', g_transcript);
}

void TranscriptLine(const char* format, ...) {
  if (!g_transcript) return;
  va_list args;
  va_start(args, format);
  TranscriptV(format, args);
  va_end(args);
}

void DebugTrace(const char* format, ...) {
  // Sound workers trace too: a local static is set once, safely.
  static const bool toStderr = getenv("VANTOR_TRACE") != nullptr;
  if (toStderr) {
    va_list args;
    va_start(args, format);
    fputs("trace: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
  }
  if (g_transcript) {
    va_list args;
    va_start(args, format);
    char line[512];
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    TranscriptLine("trace %s", line);
  }
}
