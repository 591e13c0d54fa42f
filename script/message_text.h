// The message text writer: a 0-terminated UTF-16 text drawn character by
// character onto the text canvas inside record 0 of the message windows,
// wrapping at the window's right edge and scrolling its text area when the
// last line is full.
#pragma once

#include <cstdint>

// What the writer draws with: one character, and the scroll of an area by
// a line (the canvas's own routines; tests record them instead).
struct MessageCanvas {
  void (*drawChar)(uint16_t code, int x, int y);
  void (*scroll)(int x, int y, int width, int height, int linePitch);
};
extern const MessageCanvas kTextCanvasWriter;

// Draws text at the message state's pen onto the text canvas. 0 for an
// empty text, else 1.
int DrawMessageText(const char16_t* text);
int DrawMessageTextTo(const MessageCanvas& canvas, const char16_t* text);
