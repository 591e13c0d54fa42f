// Digit sheets: pictures of the ten digits side by side whose cells the
// script draws as numbers.
//
// Sheet entries, little-endian. "CP" sheets: the tag, a 16-bit kind at 2
// (4: 32-bit cells of blue, green, red, alpha from byte 24; any other kind:
// a 1,024-byte palette from byte 24 and 8-bit cells from byte 1,048), the
// cell width at 12 and the height at 16 (16 bits each). Plain sheets (any
// other tag): the cell width and height (16 bits each), 8-bit cells from
// byte 4. The ten cells follow one another, cell d at d x cell width x
// height pixels, each with its rows bottom-up; index 255 is see-through.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int {
  kDigitSheetSlots = 256,  // the work table of 3,072 bytes holds 256 sheets
  kDigitCells = 10,
  kDigitCpHeaderSize = 24,
  kDigitCpPaletteSize = 1024,
  kDigitPlainHeaderSize = 4,
  kDigitCpKind32 = 4,
};

// Where 8-bit cells go: the back buffer, the saved buffer, or the mask
// plane's colour indexes (only while the mask plane is laid over the
// screen).
enum : int { kDigitTargetBack = 0, kDigitTargetSaved = 1, kDigitTargetMask = 2 };

struct DigitSheet {
  int is32Bit;
  uint8_t* pixels;  // the ten cells, owned
  uint16_t cellWidth, height;
};

struct DigitState {
  DigitSheet sheets[kDigitSheetSlots];
  int sheetCount;
  // No opcode sets the target or the background: both stay 0 (the back
  // buffer, no colour under see-through cells). The field width is the
  // number width of opcode 75 (the digits of numbers in text), read here.
  int drawTarget;
  int32_t digitCount;
  int digitBackground;  // 0 none, else 1 + the colour index under see-through cells
};
extern DigitState g_digits;

// Fill the next slot from a sheet entry (the pixels are copied). 0 when the
// entry is damaged or too short for its ten cells, or every slot is taken.
int LoadDigitSheetData(const uint8_t* data, size_t size);
// The same from pack entry (scn, grp), which is freed again.
int LoadDigitSheet(int scn, int grp);
// all != 0: every sheet; 0: only the last one.
void FreeDigitSheets(int all);
// Draw value with the cells of sheet at (x, y): zero-padded to the field
// width (the value taken as 16-bit unsigned) or right-aligned in it; every
// cell is refreshed as it is drawn.
void DrawNumber(int x, int y, int32_t value, int colourOffset, int sheet, int zeroPad);
void ResetDigitState();
