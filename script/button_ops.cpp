// The hot-spot, hover-region and button opcodes. Each reads every operand
// of its signature, also when it refuses the values, so the script position
// stays on the next instruction.
#include "script/button_ops.h"

#include <algorithm>
#include <cstdlib>

#include "core/game.h"
#include "core/modes.h"
#include "data/pack.h"
#include "engine/input.h"
#include "engine/shortcut.h"
#include "image/packed.h"
#include "platform/platform.h"
#include "screen/buttons.h"
#include "screen/current_picture.h"
#include "screen/icon.h"
#include "screen/screen.h"
#include "script/handlers.h"
#include "script/machine.h"
#include "script/services.h"
#include "script/system_ops.h"
#include "script/system_words.h"
#include "script/vars.h"

namespace {

// A face: byte 255 and a colour face's colour, width and height, or a
// resource reference to a face entry.
void ReadFace(void (*colorFace)(int32_t, int32_t, int32_t),
              int (*imageFace)(const uint8_t*, size_t)) {
  if (FetchScriptByte() == 0xFF) {
    int32_t color = EvalExpr();
    int32_t width = EvalExpr();
    int32_t height = EvalExpr();
    colorFace(color, width, height);
    return;
  }
  ReadResourceRef();
  uint32_t length = 0;
  uint8_t* data = LoadPackEntryOrReport(g_machine.currentScn, g_machine.currentGrp, &length);
  if (data) imageFace(data, length);
  free(data);
}

void AddColorButtonFaceOp(int32_t color, int32_t width, int32_t height) {
  AddColorButtonFace(color, width, height);
}

// The screen-state words of opcode 150, by index; the indices no word
// answers to refuse the value.
void SetTransitionIntervalWord(int32_t value) {
  // Negative times would only make every step due at once.
  g_screen.transitionSpeed = std::max(value, 0);
}
void SetVoiceWaitCursorWord(int32_t value) { g_cursor.voiceCursor = value; }
void SetCursorStateWord(int32_t value) { SetCursorState(value != 0); }
void RefuseScreenStateWord(int32_t) { DebugTrace("screen-state word refused"); }

typedef void (*ScreenStateSetter)(int32_t value);
const ScreenStateSetter kScreenStateWords[kScreenStateWordCount] = {
    /*  0 */ RefuseScreenStateWord,
    /*  1 */ RefuseScreenStateWord,
    /*  2 */ RefuseScreenStateWord,
    /*  3 */ RefuseScreenStateWord,
    /*  4 */ RefuseScreenStateWord,
    /*  5 */ RefuseScreenStateWord,
    /*  6 */ RefuseScreenStateWord,
    /*  7 */ RefuseScreenStateWord,
    /*  8 */ SetTransitionIntervalWord,
    /*  9 */ SetVoiceWaitCursorWord,
    /* 10 */ RefuseScreenStateWord,
    /* 11 */ SetCursorStateWord,
};

}  // namespace

// ---------------------------------------------------------------------------
// Hot spots.

int OpHotspotFace() {
  ReadFace(SetHotspotColorFace, LoadHotspotFace);
  return 0;
}

int OpAddHotspot() {
  int32_t v[6];
  for (int32_t& x : v) x = EvalExpr();
  int32_t imageX = v[2], imageY = v[3];
  if (FetchScriptByte() != 0xFF) {
    imageX = EvalExpr();
    imageY = EvalExpr();
  }
  AddHotspot(v[0], v[1], v[2], v[3], v[4], v[5], imageX, imageY);
  return 0;
}

int OpClearHotspots() {
  ResetHotspotFace();
  g_buttons.hotspotCount = 0;
  ClearShortcuts();
  return 0;
}

int OpHotspotsSwitch() {
  if (FetchScriptByte() != 0) {
    g_buttons.hotspotsShown = 1;
    StartIcon2();
  } else {
    g_buttons.hotspotsShown = 0;
    HideIcon2();
  }
  return 0;
}

int OpAddShortcut() {
  int32_t key = EvalExpr();
  int32_t value = EvalExpr();
  RegisterShortcut(key, value);
  return 0;
}

int OpHotspotWheel() {
  int32_t which = EvalExpr();
  int32_t key = EvalExpr();
  SetWheelBinding(which, key);
  return 0;
}

int OpRedrawHotspots() {
  RedrawHotspots();
  return 0;
}

// ---------------------------------------------------------------------------
// Hover regions.

int OpAddHoverRegion() {
  int32_t key = EvalExpr();
  uint32_t target = FetchScriptDword();
  int32_t x = EvalExpr(), y = EvalExpr(), w = EvalExpr(), h = EvalExpr();
  AddHoverRegion(key, x, y, w, h, target);
  return 0;
}

int OpRemoveHoverRegions() {
  RemoveHoverRegions(EvalExpr());
  return 0;
}

int OpPopHookOrReturn() {
  // A hover region's hook ends by popping its script mode; the return of
  // the hook mode below it takes the script back.
  if (g_services.hoverHookRunning) {
    PopMode();
    return 0;
  }
  return OpReturnResume();
}

// ---------------------------------------------------------------------------
// Buttons.

int OpAddButtonFace() {
  ReadFace(AddColorButtonFaceOp, AddButtonFace);
  return 0;
}

int OpLoadButtonHitMap() {
  ReadResourceRef();
  int32_t scn = g_machine.currentScn, grp = g_machine.currentGrp;
  bool atOwnPlace = FetchScriptByte() == 0xFF;
  int32_t x = 0, y = 0;
  if (!atOwnPlace) {
    x = EvalExpr();
    y = EvalExpr();
  }
  uint32_t length = 0;
  uint8_t* data = LoadPackEntryOrReport(scn, grp, &length);
  if (!data) return 0;
  // The map's picture becomes the current picture, as any decoded picture.
  ResetPicture();
  if (PictureIsIndexed(UnpackImage(0, data, length))) {
    if (atOwnPlace) {
      x = g_picture.pictureX;
      y = g_picture.pictureY;
    }
    SetButtonHitMap(g_picture.picturePixels, g_picture.pictureWidth, g_picture.pictureHeight, x, y);
  }
  free(data);
  return 0;
}

int OpAddButton() {
  int32_t v[5];
  for (int32_t& x : v) x = EvalExpr();
  AddButton(v[0], v[1], v[2], v[3], v[4]);
  return 0;
}

int OpHighlightButton() {
  int32_t normal = EvalExpr();
  int32_t index = EvalExpr();
  HighlightButton(index, normal, g_buttons.style);
  return 0;
}

int OpSelectButton() {
  int32_t style = EvalExpr();
  int32_t pressEffect = EvalExpr();
  int32_t initial = kNoButton;
  if (FetchScriptByte() != 0xFF) {
    int32_t id = EvalExpr();
    if (ReadLocal(kWordMouseFollow) != 0) initial = id;
  }
  BeginButtonSelect(style, pressEffect, initial);
  // The release wait runs first, then the loop.
  PushMode(kModeIconInput, 0);
  PushMode(kModeWaitRelease, 0);
  return 0;
}

int OpSetScreenState() {
  int32_t index = EvalExpr();
  int32_t value = EvalExpr();
  // The index comes from the script: only the words of the table exist.
  if (index < 0 || index >= kScreenStateWordCount) {
    DebugTrace("screen-state word %d refused", index);
    return 0;
  }
  kScreenStateWords[index](value);
  return 0;
}

int OpButtonAtCursor() {
  WriteLocal(kWordResult, ButtonAtPoint(GetCursorX(), GetCursorY()));
  return 0;
}

int OpClearButtons() {
  int32_t erase = EvalExpr();
  g_buttons.hoverHookOn = 0;
  ClearButtons(erase);
  return 0;
}

int OpButtonHoverHook() {
  int32_t on = EvalExpr();
  uint32_t target = FetchScriptDword();
  g_buttons.hoverHookOn = on != 0;
  g_buttons.hoverHookTarget = target;
  return 0;
}

int OpFreeButtonHitMap() {
  FreeButtonHitMap();
  return 0;
}

int OpFreeButtonFaces() {
  FreeButtonFaces(1);
  FreeButtonHitMap();
  return 0;
}
