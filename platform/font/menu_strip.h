// The window menu drawn as pixels: the SDL window has no native menu bar, so
// the backend shows this strip above the client area and turns clicks into
// menu commands through the hit records. Pure pixel work into the caller's
// buffers (top-down blue-green-red, 3 bytes a pixel, rows of width * 3
// bytes); no window system is involved.
//
// Labels are UTF-8. As in a classic menu, "&X" underlines X (the access key)
// and "&&" is a literal ampersand; in pop-up items, text after a tab is drawn
// right-aligned (a shortcut such as "Alt+F4").
#pragma once

#include <cstdint>

// A top-level entry of the strip.
struct MenuStripItem {
  const char* label = "";
  int id = 0;
  bool enabled = true;       // false: the label is greyed
  bool highlighted = false;  // its pop-up is open or the pointer is over it
};

// Where a top-level entry lies: columns x0 <= x < x1 of the strip (clipped to
// it; x0 == x1 when the entry does not fit).
struct MenuStripHit {
  int x0 = 0;
  int x1 = 0;
  int id = 0;
};

// Draws count entries left to right into a width x height strip and fills
// hits[0..count-1]. Labels are drawn in IPA Gothic at about three fifths of
// the height (12-pixel glyphs in a 20-pixel strip).
void RenderMenuStrip(const MenuStripItem* items, int count, int width, int height,
                     uint8_t* bgrTopDown, MenuStripHit* hits);
// The index of the entry under column x, or -1.
int MenuStripHitTest(const MenuStripHit* hits, int count, int x);

// An entry of a drop-down list. A null or empty label is a separator line.
struct MenuPopupItem {
  const char* label = "";
  int id = 0;
  bool enabled = true;
  bool checked = false;      // a check mark in the left gutter
  bool highlighted = false;  // under the pointer
};

// An entry's rectangle inside the pop-up image; width and height 0 for a
// separator, which cannot be chosen.
struct MenuPopupHit {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int id = 0;
};

// The pop-up's size for these items with rows of rowHeight pixels (the
// strip's height is a good choice), so the caller can size its buffer.
void MeasureMenuPopup(const MenuPopupItem* items, int count, int rowHeight, int* width,
                      int* height);
// Draws the drop-down list into a width x height image (normally the measured
// size; a smaller one clips) and fills hits[0..count-1].
void RenderMenuPopup(const MenuPopupItem* items, int count, int rowHeight, int width, int height,
                     uint8_t* bgrTopDown, MenuPopupHit* hits);
// The index of the entry (not a separator) under (x, y), or -1.
int MenuPopupHitTest(const MenuPopupHit* hits, int count, int x, int y);

// Closes the fonts the menu keeps open (tests).
void MenuStripReset();
