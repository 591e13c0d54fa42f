/*
 * Handlers for the opcodes of pictures, screen rectangles, fills, the data-buffer stack and
 * palette entries. Each reads its operands from the script and hands them to the screen and
 * picture routines. A rectangle comes as four expressions, or as a leading 255 byte that picks a
 * default such as the whole frame or the last picture shown. An unloaded picture index ends the
 * game after its box.
 */
#include "script/picture_ops.h"

#include <algorithm>

#include "engine/mainloop.h"
#include "engine/picture.h"
#include "image/packed.h"
#include "platform/platform.h"
#include "screen/current_picture.h"
#include "screen/draw.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "script/machine.h"
#include "script/services.h"

ScriptRect ReadScriptRect() {
  ScriptRect r;
  r.x = EvalExpr();
  r.y = EvalExpr();
  r.w = EvalExpr();
  r.h = EvalExpr();
  return r;
}

ScriptRect ReadScriptRectOr(const ScriptRect& fallback) {
  if (FetchScriptByte() == 0xFF) return fallback;
  return ReadScriptRect();
}

ScriptRect WholeFrameRect() { return {0, 0, g_screen.frameWidth, g_screen.frameHeight}; }

namespace {

// The position and size of the last picture shown: the default area that OpRefreshPictureArea
// refreshes.
ScriptRect LastPicture() {
  return {g_picture.pictureX, g_picture.pictureY, g_picture.pictureWidth, g_picture.pictureHeight};
}

}  // namespace

int OpShowPicture() {
  ShowPictureByRef();
  return 0;
}

int OpShowBmp() {
  ShowBmpPictureBlended();
  return 0;
}

int OpRefreshPictureArea() {
  int32_t effect = EvalExpr();
  ScriptRect r = ReadScriptRectOr(LastPicture());
  if (effect) ApplyPalette();
  CopyScreenRect(0, r.x, r.y, r.w, r.h, r.x, r.y);
  RefreshRect(EffectiveTransition(effect), r.x, r.y, r.w, r.h);
  return 0;
}

int OpGrabArea() {
  int32_t slot = EvalExpr();
  // Slot -1 copies a rectangle given in the script through layer 1; any other slot is saved by
  // SaveScreenRect.
  if (slot == -1) {
    ScriptRect r = ReadScriptRect();
    CopyScreenRect(1, r.x, r.y, r.w, r.h, r.x, r.y);
    return 0;
  }
  SaveScreenRect(slot);
  return 0;
}

int OpPutGrabbed() {
  RestoreScreenRect(EvalExpr());
  return 0;
}

int OpFreeGrabbed() {
  FreeScreenRects(FetchScriptByte() == 0xFF);
  return 0;
}

int OpFillRect() {
  int32_t colour = EvalExpr();
  ScriptRect r = ReadScriptRect();
  FillRectIndex(0, colour & 0xFF, r.x, r.y, r.w, r.h, 0);
  return 0;
}

int OpLoadPictureSet() {
  ReadResourceRef();
  // Checked before the push, since a failed push alone cannot tell a full stack from a missing
  // entry.
  const bool full = DataBufferStackFull();
  if (PushDataBuffer() < 0) {
    // A missing entry has been reported in its box and ends the game; a
    // push onto the full stack is only refused.
    if (!full) EndGameAfterFatal();
    return 0;
  }
  if (ModeEntry* top = TopMode()) top->param = 0;
  return 0;
}

int OpShowSetPicture() {
  int32_t n = EvalExpr();
  if (n < 0 || n >= g_services.bufferStackCount) {
    // The show's own operands follow the index; read them all the same so
    // the script position stays on the next instruction.
    ShowBufferedPicture(-1);
    PlatformMessageBox("Error", "グラフィック読んでない", BoxOk);
    EndGameAfterFatal();
    return 0;
  }
  ShowBufferedPicture(n);
  return 0;
}

int OpFillRectTransition() {
  int32_t effect = EvalExpr();
  int32_t colour = EvalExpr();
  int mask = FetchScriptByte();
  ScriptRect r = ReadScriptRectOr(WholeFrameRect());
  FillRectIndex(EffectiveTransition(effect), colour & 0xFF, r.x, r.y, r.w, r.h, mask);
  return 0;
}

int OpPopDataBuffer() {
  PopDataBuffers(FetchScriptByte());
  return 0;
}

int OpWaitTransition() {
  PushMode(kModeWaitTransition, 0);
  return 0;
}

int OpLoadPalette() {
  LoadPaletteByRef();
  return 0;
}

int OpSetPalette() {
  int32_t first = EvalExpr();
  int32_t count = EvalExpr();
  uint8_t red = FetchScriptByte(), green = FetchScriptByte(), blue = FetchScriptByte();
  // The fourth colour byte is read and ignored to keep the script position. The range is clipped
  // to 0-255: first -2 with count 5 sets entries 0 to 2, and first 250 with count 10 sets 250 to
  // 255. Each entry keeps its flags.
  FetchScriptByte();
  if (!g_palettes.palette) return 0;
  // The range comes from the script: only entries 0-255 exist.
  int64_t from = std::max<int64_t>(first, 0);
  int64_t to = std::min<int64_t>(static_cast<int64_t>(first) + count, 256);
  for (int64_t i = from; i < to; i++)
    g_palettes.palette[i] = {red, green, blue, g_palettes.palette[i].flags};
  ApplyPalette();
  return 0;
}
