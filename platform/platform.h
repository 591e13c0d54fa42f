// The seam between the game code and the machine it runs on.
//
// Game code calls the Platform* functions below and never asks which backend
// answers them. Two backends fill the PlatformBackend record: platform/sdl/
// (a real window, keyboard, mouse and audio device) and platform/headless/
// (a virtual clock, scripted input, a kept window image and recorded message
// boxes, for tests and CI). Everything that is the same for both (files, text
// encodings, the single-instance lock, the transcript) lives in platform/ and
// is not part of the record.
//
// All entries are called from the main thread unless their comment says
// otherwise. No entry ever ends the process: closing the window, the menu's
// quit and fatal conditions reach the engine as events or return values.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Keys. Our own codes; the first 37 follow the order of the engine's key
// table so that a key number and its code are the same value.
enum PlatformKey : int {
  KeyNumpad0 = 0,  // ..KeyNumpad9 = 9
  KeyHome = 10,
  KeyHelp = 11,
  KeySubtract = 12,
  KeyDivide = 13,
  KeyMultiply = 14,
  KeyAdd = 15,
  KeyKanji = 16,
  KeyReturn = 17,
  KeyInsert = 18,
  KeyDecimal = 19,
  KeyUp = 20,
  KeyDown = 21,
  KeyLeft = 22,
  KeyRight = 23,
  KeyEscape = 24,
  KeySpace = 25,
  KeyShift = 26,
  KeyF1 = 27,  // ..KeyF10 = 36
  KeyControl = 37,
  KeyTab = 38,
  KeyBackspace = 39,
  KeyDelete = 40,
  KeyEnd = 41,
  KeyPageUp = 42,
  KeyPageDown = 43,
  KeyF11 = 44,
  KeyF12 = 45,
  KeyLetterA = 46,  // ..KeyLetterZ = 71
  KeyDigit0 = 72,   // ..KeyDigit9 = 81 (the main row)
  KeyCount = 82
};

// Mouse buttons, as bits of PlatformMouseButtons().
enum : int { ButtonLeft = 1, ButtonRight = 2, ButtonMiddle = 4 };

// ---------------------------------------------------------------------------
// Events: what the main window's procedure receives. One record for every
// kind; the fields a kind does not use are 0.
enum class EventKind : int {
  None = 0,
  KeyDown,      // key
  KeyUp,        // key
  ButtonDown,   // buttons (the one pressed), x, y
  ButtonUp,     // buttons (the one released), x, y
  MouseMove,    // x, y
  Wheel,        // wheel: signed, 120 per notch (positive away from the user)
  MenuCommand,  // command: the menu item id
  Activate,     // the window became the active window
  Deactivate,   // the window lost activation
  Close,        // the user asked to close the window (asks before ending)
  Quit,         // end now without asking (headless end of run, signals)
  Paint,        // the window image must be drawn again whole
  Notify,       // notify: a code posted by a subsystem (sound, movie); x, y carry data
  Raise,        // another instance asked this one to come to the front
  TextInput,    // text: UTF-8 of typed characters (only while text input is on)
  WaveOutDone,  // the sound queue played a buffer to its end: x its tag, y the queue's generation
  MciNotify,    // a music device finished playing: x the device's id, y the play it ends
  PostedBox,    // a box another thread posted (PlatformPostMessageBox): the pump shows it
};

struct EngineEvent {
  EventKind kind;
  int key;
  int buttons;
  int x, y;
  int wheel;
  int command;
  int notify;
  char text[32];
};

// The main window's procedure: takes one event, returns its result.
typedef int (*WindowProc)(const EngineEvent& event);

// ---------------------------------------------------------------------------
// Presentation. A frame buffer as the screen code keeps it: rows bottom-up
// (the first row in memory is the bottom row on screen), 3 bytes per pixel
// blue-green-red, or 1 byte per pixel indexing a 256-entry palette of
// blue, green, red, unused.
struct PlatformFrame {
  const uint8_t* pixels;   // first byte of the first row in memory (the bottom row)
  int width, height;       // in pixels
  int bytesPerPixel;       // 3 or 1
  int stride;              // bytes from one row in memory to the next
  const uint8_t* palette;  // 1024 bytes when bytesPerPixel is 1, else null
};

struct PlatformRect {
  int x, y, w, h;
};

struct PlatformDesktop {
  int width, height;  // pixels of the primary screen
  int bitsPerPixel;   // colour depth of the desktop
};

// Message box flags and answers.
enum : int {
  BoxOk = 0,
  BoxOkCancel = 1,
  BoxYesNo = 4,
  BoxYesNoCancel = 3,
  BoxButtonsMask = 0x0f,
  BoxIconError = 0x10,
  BoxIconQuestion = 0x20,
  BoxIconWarning = 0x30,
  BoxIconInfo = 0x40,
  BoxIconMask = 0xf0,
  BoxDefaultButton2 = 0x100,
};
enum : int { AnswerOk = 1, AnswerCancel = 2, AnswerYes = 6, AnswerNo = 7 };

// Cursor shapes the screen code can ask for; 0 is the system arrow, 1-7 the
// engine's own cursors in the order the engine loads them.
enum : int { CursorArrow = 0, CursorCount = 8 };

// A single-line text input box over the window image, as the script opens
// one: its client rectangle, text and background colours (0x00RRGGBB), the
// face (Shift-JIS) and cell of its font, and the text it starts with.
struct PlatformTextBox {
  int x, y, w, h;
  uint32_t textColor, backgroundColor;
  const char* faceSjis;
  int cellWidth, cellHeight;
  const char16_t* defaultText;  // 0-terminated UTF-16
};

// ---------------------------------------------------------------------------
// Sound output: one device for the whole run, playing 44,100 frames a
// second of 16-bit signed stereo (left, right interleaved).
enum : int { kAudioRate = 44100, kAudioChannels = 2 };

// Fills count frames (2 x count samples) of output. The SDL backend calls it
// from its own audio thread; the headless backend calls it on the main
// thread, as its virtual clock advances, in blocks of at most 10 ms.
typedef void (*AudioPull)(int16_t* frames, int count);
// Returns once the work that the sound layer's worker threads were given
// (by pulled frames or by calls of the main thread) is done. Only the
// headless backend calls it: before each pulled block and after the last,
// so that what the workers write lands at the same frame in every run.
typedef void (*AudioSettle)();

// A script that never waits keeps the engine from polling for events. It
// looks in every kBusyCheckSteps instructions run without a wait (see
// PlatformAnswerWhileBusy); a headless run counts kBusyBlockMs of virtual
// time for each kBusyBlockSteps of them, so that its end time comes.
enum : uint32_t { kBusyCheckSteps = 256, kBusyBlockSteps = 4096, kBusyBlockMs = 1 };

// A calendar date and time of day in the machine's time zone (month 1-12,
// day 1-31, hour 0-23).
struct PlatformLocalTime {
  int year, month, day, hour, minute;
};

// ---------------------------------------------------------------------------
struct PlatformBackend {
  const char* name;

  // Start and end the backend. init is called once before any other entry.
  bool (*init)();
  void (*shutdown)();

  // The main window. createWindow makes it (hidden) with a UTF-8 caption and
  // a client area of w x h pixels; the window image starts black and keeps
  // its pixels until a present overwrites them. Sizes below 1 are taken as 1.
  bool (*createWindow)(const char* caption, int w, int h);
  void (*destroyWindow)();
  bool (*windowExists)();
  void (*showWindow)(bool show);
  void (*setCaption)(const char* caption);
  void (*setClientSize)(int w, int h);  // the window image is resized, black
  void (*getClientSize)(int* w, int* h);
  // The outer rectangle (frame included) in screen coordinates.
  void (*getWindowRect)(PlatformRect* rect);
  // Move so that the outer rectangle's top-left lies at (x, y).
  void (*moveWindow)(int x, int y);
  // Screen position of the client area's top-left corner.
  void (*clientOrigin)(int* x, int* y);
  // Full screen at the game's size on or off; false when refused.
  bool (*setFullScreen)(bool on, int w, int h);
  void (*getDesktop)(PlatformDesktop* desktop);
  void (*raiseWindow)();

  // Copy rect of the frame to the window image at (dstX, dstY) in client
  // coordinates and show it. Rect coordinates are screen coordinates of the
  // frame (y down). The caller clips to the frame; the backend clips to the
  // window image.
  void (*present)(const PlatformFrame& frame, const PlatformRect& rect, int dstX, int dstY);
  // The kept window image: top-down rows of 3 bytes (blue, green, red). It
  // outlives the window's destruction until a new window is made, so a run
  // can write its last frame. Returns false when no window was ever made.
  bool (*windowImage)(const uint8_t** pixels, int* w, int* h);

  // Events. peekEvent returns the next pending event without waiting; it
  // removes it when remove is true. postEvent appends one; it may also be
  // called from the thread that pulls the sound output.
  bool (*peekEvent)(EngineEvent* event, bool remove);
  void (*postEvent)(const EngineEvent& event);

  // Live input state. Pointer positions are client coordinates and may lie
  // outside the client area.
  bool (*isKeyDown)(int key);
  int (*mouseButtons)();
  void (*pointerPosition)(int* x, int* y);
  void (*setPointerPosition)(int x, int y);
  void (*setCursorShape)(int shape);
  // Typed text is delivered as TextInput events only while this is on.
  void (*setTextInput)(bool on);
  // Text input boxes. textBoxOpen shows one with its default text, all of it
  // selected, and gives it the typed text (the newest open box takes it
  // from older ones until it closes); it returns the box's id, never 0, or
  // 0 when no box can be shown. The SDL backend draws the box over the
  // window image and feeds it from the keyboard and the input method; the
  // headless one records it in the transcript and feeds it from scripted
  // "type" lines. textBoxText copies at most capacity - 1 units of the
  // box's text and a terminator and returns the units copied; textBoxClose
  // removes the box. An id that names no open box gives 0 units and does
  // nothing.
  int (*textBoxOpen)(const PlatformTextBox& box);
  int (*textBoxText)(int box, char16_t* text, int capacity);
  void (*textBoxClose)(int box);

  // Time: a wrapping 32-bit millisecond clock, and a sleep. The headless
  // clock is virtual: it moves only through sleep and event polling.
  uint32_t (*milliseconds)();
  void (*sleep)(uint32_t ms);
  // An idle wait: return after ms milliseconds, or sooner when an event
  // arrives (or one is already pending). The headless backend moves its
  // clock 1 ms a call whatever ms is, as the main loop's 1 ms sleep did, so
  // scripted runs keep their timings.
  void (*waitEvent)(uint32_t ms);

  // A modal message box; caption and text are UTF-8. Returns an Answer*.
  int (*messageBox)(const char* caption, const char* text, int flags);

  // The window's menu: enable or grey an item, change its label (UTF-8).
  void (*setMenuItemEnabled)(int id, bool enabled);
  void (*setMenuItemLabel)(int id, const char* label);
  // In full screen the menu strip is a pop-up over the top of the screen,
  // shown and hidden by the engine as the pointer moves. In a window the
  // strip is always there and this does nothing.
  void (*showMenuStrip)(bool show);

  // Dialog views (platform/dialog/dialog.h holds the models and the loops).
  // dialogOpen makes the view of a dialog that has just opened, hidden;
  // false when it cannot be shown. dialogShow shows it once its Init has
  // run, dialogChanged says its model changed, dialogClose removes it.
  // dialogPump runs once per pump, before any dialog input is delivered:
  // the views draw and queue what the user did (DialogQueueInput); the
  // headless backend queues its scripted dialog lines instead. None of them
  // calls a dialog procedure.
  bool (*dialogOpen)(int dialog);
  void (*dialogShow)(int dialog);
  void (*dialogChanged)(int dialog);
  void (*dialogClose)(int dialog);
  void (*dialogPump)();

  // Open the sound output device with the routine that fills it; false when
  // the machine has none. The device stays open until shutdown: a second
  // call only replaces the routines and returns true. Until it is opened
  // nothing is pulled; the headless backend pulls frame floor(t x 44.1) by
  // virtual time t, counted from the call that opened it.
  bool (*openAudio)(AudioPull pull, AudioSettle settle);

  // The engine has run steps script instructions since it last waited
  // (called at every kBusyCheckSteps-th). The headless backend counts
  // kBusyBlockMs of virtual time at each whole kBusyBlockSteps, which fires
  // the scripted input, the end time and the end signals as a sleep does;
  // the SDL backend takes the window system's events into its queue, at
  // most every few milliseconds of real time. Nothing is dispatched.
  // Returns whether events are pending.
  bool (*busy)(uint32_t steps);
  // Remove and return the first pending event that match accepts; the
  // others keep their order. false when none does.
  bool (*takeEvent)(bool (*match)(const EngineEvent& event), EngineEvent* out);

  // The local date and time, read when a save slot is stamped. The headless
  // backend answers a fixed date (kHeadlessLocalTime), so runs repeat.
  void (*localTime)(PlatformLocalTime* out);

  // The run's end time, set once at its start by the run options: ms
  // milliseconds from now on the backend's clock, a Quit is posted to the
  // main window (and to each modal loop open then); 0 sets none.
  void (*setRunEnd)(uint32_t ms);
};

extern const PlatformBackend* g_platform;

const PlatformBackend* PlatformHeadlessBackend();
const PlatformBackend* PlatformSdlBackend();

// Choose and start a backend; false when it cannot start.
bool PlatformStart(const PlatformBackend* backend);
void PlatformStop();

// ---------------------------------------------------------------------------
// The main window's procedure, set by the engine when it makes its window.
void PlatformSetWindowProc(WindowProc proc);

// Remove and dispatch at most one pending message: a dialog's input or a
// command a dialog posted to itself (to its procedure), else an event (to
// the window procedure). While a modal dialog is open the main window takes
// no input: its key, button, pointer, wheel, menu and close events are
// dropped, and a Quit goes to the innermost dialog as command 2 and comes
// back once the last modal dialog has ended. Returns the window
// procedure's result, or 0 at once when nothing is pending.
int PumpOneMessage();
// The same, telling whether anything was pending (the dialog loops sleep
// when nothing was).
bool PumpOnePending(int* result);
// For a script that runs without waiting, at every kBusyCheckSteps-th
// instruction with the count since its last wait: the backend takes in what
// the window system has (headless: counts the busy time), and the first
// pending event that match accepts is removed and dispatched to the window
// procedure ahead of the others, which wait for the loop's next pass.
// Nothing is taken while a modal dialog is open. Returns whether an event
// was dispatched.
bool PlatformAnswerWhileBusy(uint32_t steps, bool (*match)(const EngineEvent& event));

// The top-left corner that centres a window of w x h pixels on the primary
// screen: (screen size - window size) / 2 on each axis, each division
// truncated toward zero (a window larger than the screen starts left of or
// above it).
void ScreenCentredOrigin(int w, int h, int* x, int* y);
// Move the main window, without resizing it, so that its outer rectangle is
// centred on the primary screen. A dialog's window is centred the same way
// by DialogCenterOnScreen (platform/dialog/dialog.h).
void CenterWindowOnScreen();

// Present through the backend, recording the rectangle in the transcript.
void PlatformPresent(const PlatformFrame& frame, const PlatformRect& rect, int dstX, int dstY);

// Show or hide the full-screen menu strip (see the backend entry).
void PlatformShowMenuStrip(bool show);

// Convenience wrappers over the backend record.
inline uint32_t PlatformMilliseconds() { return g_platform->milliseconds(); }
inline void PlatformSleep(uint32_t ms) { g_platform->sleep(ms); }

// A message box whose caption and text are Shift-JIS (code page 932) bytes,
// as the game's own strings are. Converted at this boundary.
int PlatformMessageBoxSjis(const char* caption, const char* text, int flags);
// The same with UTF-8 strings (the system's own messages in the source).
int PlatformMessageBox(const char* caption, const char* text, int flags);
// A box raised by a thread that must not wait for the player's answer (a
// sound worker, which may hold a lock the main thread needs): kept, and
// shown by the main thread at its next pump (PumpOneMessage) through
// PlatformMessageBox; its answer goes nowhere. UTF-8 strings. Any thread.
// Boxes left unshown when the backend stops are dropped.
void PlatformPostMessageBox(const char* caption, const char* text, int flags);

// ---------------------------------------------------------------------------
// The transcript: a line-oriented record of a run that tests compare. Lines
// carry the virtual time in headless runs. Nothing is written unless a
// transcript file is open.
bool TranscriptOpen(const char* path);
void TranscriptClose();
bool TranscriptEnabled();
void TranscriptLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The debug trace: goes to stderr when VANTOR_TRACE is set in the
// environment, and to the transcript when one is open.
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
