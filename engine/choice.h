// Selection among the text choices on screen (main-loop mode 8): the choice
// rectangles, the highlight drawn over the chosen line, keyboard and pointer
// navigation, and the choice's result in system word 0.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int { kChoiceLimit = 32 };

// One choice's line on screen; the two reserved words keep the record's
// layout of six signed words.
struct ChoiceRecord {
  int32_t reserved[2];
  int32_t left, top, right, bottom;
};

// What the choice set-up hands over when its lines are drawn: the first
// line's left and top, the line width, the distance between lines, the
// height of one line, the number of choices, whether a right click or
// Escape may cancel, and the choice offered first (-1 none).
struct ChoiceArea {
  int left, top, width, linePitch, lineHeight;
  int count;
  int cancelMode;
  int defaultChoice;
};

struct ChoiceHighlightRect {
  int x, y, width, height;
};

struct ChoiceState {
  ChoiceRecord records[kChoiceLimit];
  int count;
  int highlighted;  // the highlighted choice, -1 none
  ChoiceHighlightRect highlightRect;
  int highlightOn;  // a highlight is drawn
  int cancellable;
  // The back-buffer pixels under the highlight, to put back when it moves.
  uint8_t* saveBuffer;
  size_t saveCapacity;
  // The part of the highlight inside the frame that the save buffer holds,
  // and the pixel size of the colour mode it was taken in (0 none).
  int savedX, savedY, savedWidth, savedHeight, savedBpp;
  int cursorBeforeX, cursorBeforeY;  // where the pointer was before the choices
  int lastPointerX, lastPointerY;    // the pointer at the previous pass
};

extern ChoiceState g_choice;

void InitChoiceState();
void FreeChoiceState();
// Lay out the choice lines and offer the default choice; the pointer moves
// onto it (or onto the first choice) when mouse auto-follow is on.
void LayoutChoices(const ChoiceArea& area);
void HighlightChoice(int x, int y, int width, int height);
// The highlight's tint over a rectangle of the back buffer that lies inside
// the frame: halfway toward the highlight colour in 24-bit mode, bit 0 set
// in 8-bit mode.
void TintHighlight(int x, int y, int width, int height);
void UnhighlightChoice();
// The first choice whose line holds the point, or -1.
int ChoiceAtPoint(int x, int y);
// Up/Left and Down/Right move the highlight from current, wrapping.
void NavigateChoices(int current);
// Main-loop mode 8: one pass of the choice wait.
void RunChoiceInput();
// The highlight for the layered composition (empty when none); every
// choice line is marked dirty so the composition redraws it.
void GetChoiceHighlightRect(ChoiceHighlightRect* rect);
void FreeHighlightBuffer();

// Restore the whole choice state to its start (tests).
void ResetChoiceState();
