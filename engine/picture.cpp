// Pictures named by resource reference and the numbered screen rectangles.
#include "engine/picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/clip.h"
#include "data/pack.h"
#include "engine/mainloop.h"
#include "engine/window.h"
#include "image/bmp.h"
#include "image/packed.h"
#include "platform/platform.h"
#include "screen/current_picture.h"
#include "screen/draw.h"
#include "screen/mask.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "script/machine.h"
#include "script/services.h"
#include "script/system_words.h"
#include "script/vars.h"

PictureState g_pictureState;

namespace {

const char kPictureCaption[] = "Miravel";

void PictureBox(const char* format) {
  char text[96];
  snprintf(text, sizeof text, format, g_machine.currentScn, g_machine.currentGrp);
  PlatformMessageBox(kPictureCaption, text, BoxOk | BoxIconError);
}

void DropPicturePlane() {
  free(g_picture.picturePalette);
  g_picture.picturePalette = nullptr;
}

uint8_t* TargetBuffer(int target) {
  return target == kTargetSaved ? g_screen.savedBuffer : g_screen.backBuffer;
}

// Place the current picture: -1 centres on that axis. The picture's size
// comes from its file, so the centring is worked out in 64 bits.
void PlacePicture(const PicturePosition& p) {
  g_picture.pictureX =
      p.x == -1 ? SaturateInt32((int64_t{g_screen.frameWidth} - g_picture.pictureWidth) / 2) : p.x;
  g_picture.pictureY =
      p.y == -1 ? SaturateInt32((int64_t{g_screen.frameHeight} - g_picture.pictureHeight) / 2)
                : p.y;
}

// The position byte and, unless it is 255, the two expressions after it.
bool ReadPosition(PicturePosition* p) {
  if (FetchScriptByte() == 0xFF) return false;
  p->x = EvalExpr();
  p->y = EvalExpr();
  return true;
}

struct PictureOperands {
  int32_t target, transition, value, option;
  bool hasPosition;
  PicturePosition position;
};

void ReadPictureOperands(PictureOperands* o) {
  o->target = EvalExpr();
  o->transition = EvalExpr();
  o->value = EvalExpr();
  o->option = EvalExpr();
  o->hasPosition = ReadPosition(&o->position);
}

int ShowWithOperands(const uint8_t* data, size_t length, const PictureOperands& o) {
  return ShowPicture(data, length, o.target, o.transition, o.value, o.option,
                     o.hasPosition ? &o.position : nullptr);
}

// The picture's 256 palette colours become the colour table the mask plane
// is drawn with.
void PaletteToColorTable() {
  if (!g_palettes.palette) return;
  for (int i = 0; i < 256; i++) {
    const PaletteEntry& p = g_palettes.palette[i];
    g_screen.colorTable[i] = {p.blue, p.green, p.red, p.flags};
  }
}

void DrawPicture24(int kind, int target, int value, int option) {
  switch (kind) {
    case PictureCB:
      BlendPicture8(target, target, value);
      break;
    case PictureCF:
      BlendPicture24(target, target, value, option);
      break;
    case PictureCT:
      ComposePictureAlpha(target, target, value, option);
      break;
    case PictureCC:
      BlendPicture8Alpha(target, target, value);
      break;
    case PictureCX:
      BlendImage32(g_picture.picturePixels, TargetBuffer(target), value);
      break;
    default:
      break;
  }
}

// A slot number of 128 or more (or below 0) falls back to slot 0.
ScreenSlot& SlotFor(int32_t slot) {
  uint32_t n = static_cast<uint32_t>(slot);
  return g_pictureState.slots[n < static_cast<uint32_t>(kScreenSlotCount) ? n : 0];
}

void FreeSlot(ScreenSlot& s) {
  free(s.pixels);
  s = ScreenSlot{};
}

}  // namespace

int EffectiveTransition(int transition) {
  if (g_window.skipMode || ReadLocal(kWordGraphicEffects) == kGraphicEffectsOff ||
      g_screen.presentMode != 1)
    return 0;
  return transition;
}

int ShowPicture(const uint8_t* data, size_t length, int target, int transition, int value,
                int option, const PicturePosition* position) {
  FreePictureBuffers();
  int kind = UnpackImage(value, data, length);
  if (kind == 0) {
    PictureBox("Graphics No Error Scn[%d] Grp[%d]");
    return 0;
  }
  if (position) PlacePicture(*position);
  if (transition) ApplyPalette();
  transition = EffectiveTransition(transition);
  const int x = g_picture.pictureX, y = g_picture.pictureY, w = g_picture.pictureWidth,
            h = g_picture.pictureHeight;
  TranscriptLine("picture %d %d %d %d kind %d target %d transition %d", x, y, w, h, kind, target,
                 transition);

  if (target == kTargetMask && PictureIsIndexed(kind)) {
    PaletteToColorTable();
    PutPictureToMaskPlane(transition, w, h, x, y, kind);
    if (kind == PictureCC) DropPicturePlane();
    return 1;
  }
  if (g_screen.trueColor) {
    DrawPicture24(kind, target, value, option);
  } else {
    PutPicture(TargetBuffer(target), x, y, option);
    DropPicturePlane();
  }
  if (target == kTargetBack) RefreshRect(transition, x, y, w, h);
  if (kind == PictureCX) {
    // The 32-bit pixels are not kept past the draw; the size and place stay
    // for the opcodes that refresh the last picture's rectangle.
    free(g_picture.picturePixels);
    g_picture.picturePixels = nullptr;
  }
  return 1;
}

int ShowPictureByRef() {
  ReadResourceRef();
  PictureOperands o;
  ReadPictureOperands(&o);
  uint32_t length = 0;
  uint8_t* data = LoadPackEntry(g_machine.currentScn, g_machine.currentGrp, &length);
  if (!data) {
    PictureBox("DummyFiles Error Scn[%d] Grp[%d]");
    return 0;
  }
  // A disk-cache copy that is no picture gives way to the main pack's.
  if (!ImageTagType(data, length))
    data = RefetchPackEntry(g_machine.currentScn, g_machine.currentGrp, data, &length);
  int shown = ShowWithOperands(data, length, o);
  free(data);
  return shown;
}

int ShowBufferedPicture(int32_t index) {
  PictureOperands o;
  ReadPictureOperands(&o);
  // The index comes from the script: one beyond the stack is an empty
  // entry rather than a read past the pushed buffers.
  if (index < 0 || index >= g_services.bufferStackCount) return 0;
  const DataBuffer& b = g_services.bufferStack[index];
  if (!b.data || b.length == 0) return 0;
  return ShowWithOperands(b.data, b.length, o);
}

int ShowBmpPictureBlended() {
  ReadResourceRef();
  int32_t target = EvalExpr();
  int32_t transition = EvalExpr();
  int32_t opacity = EvalExpr();
  int32_t option = EvalExpr();
  PicturePosition position;
  bool hasPosition = ReadPosition(&position);
  uint32_t length = 0;
  uint8_t* data = LoadPackEntryOrReport(g_machine.currentScn, g_machine.currentGrp, &length);
  if (!data) return 0;
  // The loader places a new picture at the origin; without a position the
  // last picture's place is kept.
  const int32_t lastX = g_picture.pictureX, lastY = g_picture.pictureY;
  FreePictureBuffers();
  int ok = LoadPictureFromBmp(data, length);
  free(data);
  if (!ok) {
    NotePackDamage("it is no BMP picture of the screen's depth");
    ReportPackFault();
    return 0;
  }
  if (hasPosition) {
    PlacePicture(position);
  } else {
    g_picture.pictureX = lastX;
    g_picture.pictureY = lastY;
  }
  if (transition) ApplyPalette();
  transition = EffectiveTransition(transition);
  // The 8-bit path knows two buffers: every target but 0 is the saved one.
  if (g_screen.trueColor)
    BlendPicture24(target, target, opacity, option);
  else
    PutPicture(target != kTargetBack ? g_screen.savedBuffer : g_screen.backBuffer,
               g_picture.pictureX, g_picture.pictureY, option);
  if (target == kTargetBack)
    RefreshRect(transition, g_picture.pictureX, g_picture.pictureY, g_picture.pictureWidth,
                g_picture.pictureHeight);
  free(g_picture.picturePixels);
  g_picture.picturePixels = nullptr;
  return 1;
}

int LoadPaletteByRef() {
  ReadResourceRef();
  int32_t start = EvalExpr();
  uint32_t length = 0;
  uint8_t* data = LoadPackEntryOrReport(g_machine.currentScn, g_machine.currentGrp, &length);
  if (!data) return 0;
  if (g_palettes.palette) {
    // Both the start and the entry's length come from the game: only
    // indices 0-255 of the palette are written.
    uint32_t count = (length < 1024 ? length : 1024) / 4;
    for (uint32_t i = 0; i < count; i++) {
      int64_t at = static_cast<int64_t>(start) + i;
      if (at < 0 || at > 255) continue;
      const uint8_t* e = data + i * 4;
      g_palettes.palette[at] = {e[2], e[1], e[0], e[3]};
    }
  }
  free(data);
  if (!g_palettes.palette) return 0;
  if (g_screen.trueColor) {
    for (int i = 0; i < 236; i++) {
      const PaletteEntry& p = g_palettes.palette[i];
      g_screen.colorTable[i] = {p.blue, p.green, p.red, 0};
    }
  } else {
    // The 8-bit screen shows g_palettes.palette through its colour slots.
    ApplyPalette();
    RefreshRect(0, 0, 0, g_screen.frameWidth, g_screen.frameHeight);
  }
  return 1;
}

int SaveScreenRect(int32_t slot) {
  int32_t x = EvalExpr();
  int32_t y = EvalExpr();
  int32_t w = EvalExpr();
  int32_t h = EvalExpr();
  ScreenSlot& s = SlotFor(slot);
  if (s.inUse) {
    PlatformMessageBox("Error", "その番号は、すでにゲットされています", BoxOk);
    EndGameAfterFatal();
    return 0;
  }
  // The rectangle comes from the script: keep what lies on the frame, so
  // the copy's size is bounded by the screen. When nothing is left the slot
  // is still taken, with an empty copy, so taking it again is refused as
  // for any other grab.
  if (!g_screen.backBuffer) return 0;
  int skipX, skipY;
  int bpp = ScreenBpp();
  if (!ClipToFrame(&x, &y, &w, &h, &skipX, &skipY)) {
    s = {x, y, 0, 0, 0, 0, nullptr, bpp, 1};
    g_pictureState.slotCount++;
    return 1;
  }
  uint8_t* pixels = static_cast<uint8_t*>(malloc(static_cast<size_t>(w) * h * bpp));
  if (!pixels) {
    ShowMemoryError();
    return 0;
  }
  GetImageRect(pixels, g_screen.backBuffer, x, y, w, h);
  s = {x, y, w, h, skipX, skipY, pixels, bpp, 1};
  g_pictureState.slotCount++;
  return 1;
}

int RestoreScreenRect(int32_t slot) {
  ScreenSlot& s = SlotFor(slot);
  PicturePosition p;
  bool hasPosition = ReadPosition(&p);
  // A copy taken in the other colour mode has the wrong pixel size.
  if (!s.inUse || s.bpp != ScreenBpp() || !g_screen.backBuffer) return 0;
  // Put at a place of the script's, the kept part lands where it lay in the
  // rectangle asked for, so the copy moves as a whole; the part that was off
  // the frame was never taken and is not drawn. Far-off places stay far off
  // without overflowing.
  int x = s.x, y = s.y;
  if (hasPosition) {
    x = HoldFarOff(int64_t{p.x} + s.skipX);
    y = HoldFarOff(int64_t{p.y} + s.skipY);
  }
  PutImageRect(g_screen.backBuffer, s.pixels, x, y, s.width, s.height);
  RefreshRect(0, x, y, s.width, s.height);
  return 1;
}

int FreeScreenRects(int all) {
  if (all) {
    for (ScreenSlot& s : g_pictureState.slots)
      if (s.inUse) FreeSlot(s);
    g_pictureState.slotCount = 0;
    return 1;
  }
  int32_t slot = EvalExpr();
  // Only a slot of the table that holds a copy is freed; the count stays
  // the number of slots in use.
  if (slot < 0 || slot >= kScreenSlotCount || !g_pictureState.slots[slot].inUse) return 0;
  FreeSlot(g_pictureState.slots[slot]);
  g_pictureState.slotCount--;
  return 1;
}

void ResetPictureState() {
  // Most of the 128 slots are empty at every reset; a sanitizer build pays
  // for each call, empty or not.
  for (ScreenSlot& s : g_pictureState.slots)
    if (s.pixels) free(s.pixels);
  memset(&g_pictureState, 0, sizeof g_pictureState);
}
