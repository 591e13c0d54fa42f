// A single-line text box as both backends keep it: its text, the caret and
// the selection, the input method's text being composed, and the drawing of
// the box as pixels. The backends hold the open boxes and feed them; nothing
// here knows the window system.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

// Longest text a box holds; typing past it is dropped.
enum : int { kTextBoxMaxUnits = 1024 };

struct TextBoxModel {
  int id = 0;
  int x = 0, y = 0, w = 0, h = 0;
  uint32_t textColor = 0, backgroundColor = 0;
  std::string faceSjis;
  int cellWidth = 0, cellHeight = 0;
  std::u16string text;
  size_t caret = 0;   // in units, never inside a surrogate pair
  size_t anchor = 0;  // the selection runs between anchor and caret
  std::u16string composition;
};

enum class TextBoxEdit { Backspace, Delete, Left, Right, Home, End };

// A box as opened: the default text (cut to kTextBoxMaxUnits), all selected.
TextBoxModel TextBoxStart(int id, const PlatformTextBox& box);
// Typed text: replaces the selection, or goes in at the caret.
void TextBoxInsert(TextBoxModel* box, const std::u16string& text);
void TextBoxEditKey(TextBoxModel* box, TextBoxEdit edit);
// The text as textBoxText gives it (see platform.h).
int TextBoxCopyText(const TextBoxModel& box, char16_t* text, int capacity);

// Draws the box into w x h pixels (top-down blue-green-red): its background,
// the text in its face and cell (the selection reversed, the text being
// composed underlined at the caret) and a caret, scrolled so that the caret
// shows.
void RenderTextBox(const TextBoxModel& box, uint8_t* bgrTopDown);
// Closes the font the drawing keeps open (tests).
void TextBoxFontReset();
