// Controls of the headless backend, for the program's --headless options and
// for tests. The backend itself is reached through g_platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// The date and time the headless backend gives as local time: a fixed one,
// so save slots stamped in a run are the same in every run.
inline constexpr PlatformLocalTime kHeadlessLocalTime = {2001, 2, 3, 4, 5};

struct HeadlessBox {
  std::string caption, text;  // UTF-8
  int flags;
  int answer;
  uint32_t time;
};

struct HeadlessMenuItem {
  int id;
  bool enabled;
  std::string label;  // UTF-8; empty until the engine sets one
};

// Restore the backend's whole state: clock at 0, no window, no input, no
// recorded boxes, a 1920 x 1080 desktop of 32 bits.
void HeadlessReset();

// Scripted input, one event a line: "<ms> <action> [args]". Actions:
//   move X Y | click X Y | rclick X Y | press left|right | release left|right
//   key NAME | keydown NAME | keyup NAME | wheel N | menu ID-or-NAME
//   answer yes|no|ok|cancel | activate | deactivate | close | quit
//   type TEXT (UTF-8, the rest of the line: into the newest text box, which
//   replaces its selection; with no box, a TextInput event while text input
//   is on)
//   dialog press ID | dialog set ID VALUE | dialog scroll ID POS
// A dialog line acts on the innermost dialog open when it fires (passing over
// one of progress bars and texts alone, which takes no input), and waits
// while a modal dialog lies over that one: set takes 0/1 for a check box or
// radio button, a position for a trackbar, an item for a list box, the
// (UTF-8) text for a combo box. Dialog and answer lines
// may stand without a time, as "pump K <action>": they then fire in their
// order, each at the K-th pump of the innermost loop (a dialog's pumps are
// counted from its opening, the main window's from the start); a dialog
// line also waits for a dialog to be open. A dialog or answer line alone is
// "pump 0".
// A modal dialog with no dialog line left gets command 2 after 100 pumps.
// Blank lines and lines starting with '#' are skipped. Returns false and
// fills *error with the first bad line.
bool HeadlessLoadInput(const std::string& text, std::string* error);
// Add one scripted line (same syntax).
bool HeadlessAddInput(const std::string& line, std::string* error);

// End the run at this virtual time: a Quit event is posted once the clock
// reaches it. 0 means never.
void HeadlessSetEndTime(uint32_t ms);
void HeadlessSetDesktop(int width, int height, int bitsPerPixel);
void HeadlessSetClock(uint32_t ms);
void HeadlessSetKeyDown(int key, bool down);
void HeadlessSetButtons(int buttons);
void HeadlessSetPointer(int x, int y);
// Answer the next message boxes in order (AnswerYes, ...); after the queue
// is empty, boxes take their first button.
void HeadlessQueueAnswer(int answer);

const std::vector<HeadlessBox>& HeadlessBoxes();
// Record boxes without printing them (until the next reset): for runs that
// raise thousands of them, such as fuzzing, where the printing would cost
// more than the run.
void HeadlessQuietBoxes(bool quiet);
// The open text boxes' count (see PlatformBackend::textBoxOpen).
int HeadlessTextBoxCount();
bool HeadlessMenuItemState(int id, HeadlessMenuItem* out);
int HeadlessCursorShape();
bool HeadlessMenuStripShown();
bool HeadlessFullScreen();
// Count of sleep calls and milliseconds slept, for pacing tests.
uint64_t HeadlessSleepCalls();

// Sound output. The backend has a device unless this says otherwise
// (HeadlessReset gives it one); a missing device cannot be opened.
void HeadlessSetAudioDevice(bool present);
// Keep every pulled frame (left, right) from now on, for tests and for a
// run's --audio file.
void HeadlessKeepAudio(bool keep);
const std::vector<int16_t>& HeadlessAudio();
void HeadlessClearAudio();
bool HeadlessAudioOpen();
// Frames pulled since the device opened.
uint64_t HeadlessAudioFrames();
