// The script's single-line text input boxes and the name buffer that a
// closed box's text goes to (the name entry screen fills it too).
#pragma once

#include <cstdint>

enum : int {
  kNameBufferUnits = 36,  // 35 UTF-16 units and the terminator
  kTextInputBoxLimit = 16,
};

// What the opening opcode stores for the next box: its position, width in
// characters, font cell and colours (0x00RRGGBB).
struct TextInputRequest {
  int32_t x, y, columns, cellWidth, cellHeight;
  uint32_t textColor, backgroundColor;
};

struct TextInputBox {
  int platformBox;  // the backend's id; 0 when it could not show the box
  uint32_t textColor, backgroundColor;
  char16_t defaultText[kNameBufferUnits];
};

struct TextInputState {
  TextInputRequest request;
  TextInputBox boxes[kTextInputBoxLimit];  // a stack, newest last
  int count;
  char16_t nameBuffer[kNameBufferUnits];
};
extern TextInputState g_textInput;

// Opens a box as the request describes, with the name buffer's text as its
// default, all of it selected.
void CreateTextInputEdit();
// The newest box's text (at most 35 units) goes to the name buffer and the
// box closes. Nothing happens when no box is open.
void CloseTextInputEdit();

// Every open box closed and the record cleared.
void ResetTextInput();
