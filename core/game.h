// Facts about the running game that every layer reads: the game's screen
// size from the scenario pack, whether it ended by a fault, and the words
// that choose the pointer's shape.
#pragma once

#include <cstdint>

struct GameFacts {
  // The game's screen size as the scenario pack's header gives it; the frame
  // buffers may be resized later, this stays the game's own size.
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  // Set when the game ends after a fatal condition (damaged or missing
  // data, no memory): the program's exit status then tells that end from
  // the game's own.
  int endedByFault = 0;
};
extern GameFacts g_game;

// The cursor words: which frame of the blinking click cursor shows (0, 1 or
// 2), whether it blinks, whether the next pointer move starts the blinking,
// automatic text advance, the voice cursor shown while a voice plays, and
// when the shape last changed.
struct CursorWords {
  int cursorFrame = 0;
  int cursorBlinking = 0;
  int clickCursorArmed = 0;
  int autoMode = 0;
  int voiceCursor = 0;
  uint32_t cursorBlinkTime = 0;
};
extern CursorWords g_cursor;

void ResetGameFacts();
void ResetCursorWords();
