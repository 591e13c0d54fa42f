// Handlers of the message-window, text, backlog and input opcodes: windows
// opened and closed on the save stack of the areas under them, message
// blocks and text choices, text colours and sizes, the mask plane, the
// backlog and its replay, keys, click areas, the cursor and the pixel under
// it.
#pragma once

#include <cstdint>

struct MessageOpsState {
  // The copy of the mask plane opcode 82 keeps, and the frame it was taken
  // of.
  uint16_t* maskCopy;
  int32_t maskCopyWidth, maskCopyHeight;
};
extern MessageOpsState g_messageOps;

// The cursor frame a text choice shows in automatic mode: past the
// cursors, so the arrow.
enum : int { kChoiceCursorFrame = 8 };

int OpOpenMessageWindow();
int OpCloseMessageWindow();
int OpDropMessageWindows();
int OpRedrawSavedWindows();
int OpShowMessage();
int OpSetTextColors();
int OpSetFontSize();
int OpMaskPlaneSwitch();
int OpClearWindowArea();
int OpMaskPlaneOpacity();
int OpCopyPaletteToColors();
int OpFillScreenArea();
int OpScrollMaskPlane();
int OpSaveMaskPlane();
int OpRestoreMaskPlane();
int OpReplayBacklog();
int OpSetBacklogTag();
int OpClearScriptWork();
int OpCountBacklog();
int OpBeginChoice();
int OpScanKeys();
int OpAddClickArea();
int OpPollClickAreas();
int OpClickAreaAtCursor();
int OpClearClickAreas();
int OpReadCursor();
int OpReadPixel();

void ResetMessageOps();
