// The main loop's stack of modes and the names of the modes: the one
// mechanism by which every layer makes the game wait, end or reset.
//
// The handlers of the modes and the loop that runs them live in the engine;
// this leaf keeps only the stack, so that the screen (a transition to wait
// for), the data packs (an out-of-memory end) and the engine all push and
// read modes without naming one another.
#pragma once

#include <cstdint>

// One constant per row of the engine's mode table, in table order.
enum : int32_t {
  kModeScript = 0,            // one script instruction per call
  kModeMessageBlock = 1,      // a message block being laid out
  kModeMessageTyping = 2,     // message text typed out
  kModeTintRamp = 3,          // the timed tint ramp
  kModeAviMovie = 4,          // an AVI movie plays
  kModeTimedWait = 5,         // until a deadline (parameter) or a click
  kModeWaitClick = 6,         // until a click, Return or Space
  kModeWaitClickRelease = 7,  // until a click is released
  kModeChoiceInput = 8,       // a choice is being made
  kModeWaitRelease = 9,       // until the click that ended a wait is released
  kModeIconInput = 10,        // an icon set takes input
  kModeIconHook = 11,         // a button's hook script
  kModeSliderCallback = 12,   // a slider's callback script
  kModeSliderReturn = 13,     // back from the slider's callback
  kModeNameEntry = 14,        // the name entry screen
  kModeWaitMci = 15,          // until the music device notifies
  kModeWaitVoice = 16,        // until the voice ends
  kModeClickReload = 17,      // a click, then the saved screen back
  kModeWaitTransition = 18,   // until the screen transition ends
  kModeWaitPalette = 19,      // until the palette animations end
  kModeButtonRelease = 20,    // until a pressed button is released
  kModeMovieFade = 21,        // a frame movie's fade
  kModeWaitMovie = 22,        // until a frame movie ends
  kModeWaitLayerTrack = 23,   // until a layer's keyframe track ends
  kModeHoverHook = 24,        // a hover region's hook script
  kModeHookReturn = 25,       // back from a hover hook
  kModeReset = 26,            // reset the game
  kModeEnd = 27,              // end the script and close the window
  kModeCount = 28,
  // Not a row: a top entry holding it ends the main loop.
  kModeLoopEnd = -2,
};

// The first mode whose handler sleeps a millisecond after each call.
constexpr int32_t kFirstSleepingMode = 5;

struct ModeEntry {
  int32_t mode;
  int32_t param;
};

struct ModeStack {
  ModeEntry* stack = nullptr;
  int32_t top = -1;      // -1 when empty
  int32_t capacity = 0;  // entries allocated
  // Set by the loop before each handler call; a handler (or drawing that
  // must let a frame pass) clears it to end the pass's run of calls.
  int runAgain = 0;
};
extern ModeStack g_modes;

// Called when the stack cannot grow, after the memory box: the engine ends
// the game (it fills this at start-up; the core cannot name the window).
extern void (*g_modeStackFullHook)();

int32_t PushMode(int32_t mode, int32_t param);
void PopMode();
// Reset the stack to {0}: push {0, 0} when empty, else entry 0 becomes mode 0
// (its param kept) and the top index 0.
void ResetModeStack();
// The top entry, or null when the stack is empty or gone.
ModeEntry* TopMode();
void SetTopMode(int32_t mode, int32_t param);
void FreeModeStack();
// The stack exists and holds at least one entry.
bool ModeStackLive();
// Free the stack and restore the start state.
void ResetModeStackState();

// Every record of the core back to its start state: the mode stack, the
// game facts, the cursor words and the random source. Each layer has one
// such routine, which resets its own records and then the layer below, so
// a test of any layer starts clean through one call (the engine's is
// ResetEngineState).
void ResetCoreLayer();

// End the game after a fatal condition's box: the top mode becomes the end
// mode, which closes the window at the next pass, and the run counts as
// failed (g_game.endedByFault).
void EndGameAfterFatal();
