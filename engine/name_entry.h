// The name entry screen: a kana keyboard of 11 x 13 cells on which the
// player clicks a name of up to eight characters into the text box's name
// buffer (screen/text_input.h), where the message display's names and the
// saves find it. Main-loop mode 14 runs it.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int {
  kNameGridRows = 11,
  kNameGridColumns = 13,
  kNameCellPitch = 30,   // pixels from one cell to the next
  kNameCellActive = 20,  // the part of a cell, from its top-left, that takes the pointer
  kNamePanelWidth = kNameGridColumns * kNameCellPitch,
  kNamePanelHeight = kNameGridRows * kNameCellPitch,
  kNameLimit = 8,  // characters; the eighth ends the screen
};

// What a cell does when clicked.
enum : uint8_t {
  kNameNoCell = 0,
  kNamePlain = 1,
  kNameTakesVoiced = 2,     // takes the voiced sign (か -> が)
  kNameTakesBothSigns = 3,  // takes the voiced and the semi-voiced sign (は -> ば, ぱ)
  kNameVoicedSign = 4,      // raises the last character by 1, or appends ゛
  kNameSemiVoicedSign = 5,  // raises it by 2, or appends ゜
  kNameDelete = 6,
  kNameEnd = 7,
};

extern const char16_t kNameGrid[kNameGridRows][kNameGridColumns + 1];
extern const uint8_t kNameKinds[kNameGridRows][kNameGridColumns];

struct NameEntryState {
  int panelX, panelY;         // the panel's top-left on screen
  int penX, penY;             // where the name is drawn
  int lastKind;               // the kind of the name's last character
  int hoverColumn, hoverRow;  // -1 when no cell is hovered
  int ended;                  // mode 14 has been popped
  // The back-buffer pixels under the highlight, and the part of the
  // frame they came from (width 0: none).
  uint8_t* highlightSave;
  size_t highlightCapacity;
  int savedX, savedY, savedWidth, savedHeight, savedBpp;
};
extern NameEntryState g_nameEntry;

// Makes record 0 a full-screen window of 16-pixel cells, the text 20 x 20
// in colour 0 without typing, defers presentation, draws the grid, clears
// the name and pushes mode 14.
void OpenNameEntry();
// Mode 14: one step of the screen.
void RunNameEntry();
// The kind of a character as the grid gives it (1 for one not on it).
int NameCharKind(char16_t c);

void ResetNameEntry();
