// Pictures named by resource reference: the show-picture opcodes' bodies
// (a packed picture from a pack entry or from the data-buffer stack, a BMP
// picture with opacity), the palette load, and the numbered screen
// rectangles that save and restore parts of the back buffer. Each body reads
// its own operands at the script position.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int {
  kScreenSlotCount = 128,
  // Drawing targets of ShowPicture.
  kTargetBack = 0,
  kTargetSaved = 1,
  kTargetMask = 2,
};

struct ScreenSlot {
  int32_t x, y, width, height;  // clipped to the frame when saved
  int32_t skipX, skipY;         // columns and rows the clipping cut from its start
  uint8_t* pixels;              // width * height * bpp, rows bottom-up
  int bpp;                      // bytes per pixel of the mode it was taken in
  int inUse;
};

struct PictureState {
  ScreenSlot slots[kScreenSlotCount];
  int32_t slotCount;  // slots in use
};

extern PictureState g_pictureState;

struct PicturePosition {
  int32_t x, y;  // -1 centres on that axis
};

// Unpack a packed picture into the current picture and draw it into the
// target; position null keeps the picture's own. Returns 1 when drawn.
int ShowPicture(const uint8_t* data, size_t length, int target, int transition, int value,
                int option, const PicturePosition* position);

// Opcode bodies; each reads its operands.
int ShowPictureByRef();
// Index of the data-buffer stack (read by the caller); the four expressions
// and the position follow in the script.
int ShowBufferedPicture(int32_t index);
int ShowBmpPictureBlended();
int LoadPaletteByRef();
// The slot number is read by the caller; the rest of the operands here.
int SaveScreenRect(int32_t slot);
int RestoreScreenRect(int32_t slot);
// all: every slot; else one expression names the slot.
int FreeScreenRects(int all);

// Whether a transition asked for may run now: not while skipping, with the
// effects level at 0, or while presentation is held back.
int EffectiveTransition(int transition);

// Free every slot and restore the start state (tests, scene teardown).
void ResetPictureState();
