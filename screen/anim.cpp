#include "screen/anim.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/game.h"
#include "core/random.h"
#include "data/bytes.h"
#include "data/pack.h"
#include "image/packed.h"
#include "platform/platform.h"
#include "screen/clip64.h"
#include "screen/current_picture.h"
#include "screen/draw.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/text_window.h"
#include "screen/ui_hooks.h"

AnimState g_anim;

namespace {

// Operand bytes after each command byte.
const uint32_t kDrawOperands = 6, kWaitOperands = 4, kCheckOperands = 1;
const int kCentred = -1;

bool ValidSlot(int slot) { return slot >= 0 && slot < kAnimSlotCount; }

// A record's position: -1 centres the frame on the game's screen.
int32_t RecordPosition(int16_t value, int32_t screen, int32_t size) {
  return value == kCentred ? (screen - size) / 2 : value;
}

// Decode the picture of one frame record into the current picture and take
// it as a frame; null when the record gives none. The first entry of a
// block that cannot be read, or is no frame picture, shows its box
// (*reported then set); the others are only traced.
AnimFrame* LoadFrameRecord(const uint8_t* record, bool* reported) {
  int kind = record[0];
  // The pack number is a signed byte, as in the script's references.
  int scn = static_cast<int8_t>(record[1]);
  int grp = LoadLe16(record + 2);
  int16_t x = static_cast<int16_t>(LoadLe16(record + 4));
  int16_t y = static_cast<int16_t>(LoadLe16(record + 6));
  uint32_t length = 0;
  uint8_t* entry = LoadPackEntry(scn, grp, &length);
  if (!entry) {
    if (!*reported) ReportPackFault();
    *reported = true;
    return nullptr;
  }
  FreePictureBuffers();
  int frameKind = -1;
  bool ownPosition = false;
  if (kind == kAnimRecordPacked) {
    switch (UnpackImage(0, entry, length)) {
      case PictureCF:
        frameKind = kAnimFrame24;
        break;
      case PictureCT:
        // The alpha plane is composed into the picture itself, over the
        // saved screen at the frame's place.
        g_picture.pictureX = RecordPosition(x, g_game.screenWidth, g_picture.pictureWidth);
        g_picture.pictureY = RecordPosition(y, g_game.screenHeight, g_picture.pictureHeight);
        ComposePictureAlpha(1, kBlendIntoPicture, 0, 0);
        frameKind = kAnimFrame24;
        break;
      case PictureCB:
      case PictureCC:
        frameKind = kAnimFrame8;
        ownPosition = true;
        break;
      default:
        // A 32-bit picture is no frame kind the slots draw.
        break;
    }
  } else if (LoadPictureFromBmp(entry, length)) {
    // The BMP loader takes only the screen mode's own depth.
    frameKind = g_screen.trueColor ? kAnimFrame24 : kAnimFrame8;
  }
  free(entry);
  if (frameKind < 0) {
    FreePictureBuffers();
    NotePackDamage("it is no picture a cel frame can show");
    if (!*reported) ReportPackFault();
    *reported = true;
    return nullptr;
  }
  if (!ownPosition) {
    g_picture.pictureX = RecordPosition(x, g_game.screenWidth, g_picture.pictureWidth);
    g_picture.pictureY = RecordPosition(y, g_game.screenHeight, g_picture.pictureHeight);
  }
  return CaptureAnimFrame(frameKind);
}

void FreeFrame(AnimFrame* frame) {
  if (!frame) return;
  free(frame->pixels);
  free(frame);
}

// The program byte at offset, the end of the block acting as the end byte.
uint8_t ProgramByte(const AnimSlot& s, uint32_t at) {
  return at < s.dataLength ? s.data[at] : uint8_t(kAnimEnd);
}

// Whether a command at pc has all its operands inside the block; one that
// does not acts as the end byte.
bool OperandsFit(const AnimSlot& s, uint32_t operands) {
  return uint64_t(s.pc) + 1 + operands <= s.dataLength;
}

// Command 2 at s.pc: the frame at the slot's offsets plus dx, dy.
void DrawCommand(const AnimSlot& s) {
  const uint8_t* p = s.data + s.pc + 1;
  int frame = LoadLe16(p);
  int dx = static_cast<int16_t>(LoadLe16(p + 2));
  int dy = static_cast<int16_t>(LoadLe16(p + 4));
  // A frame that was never loaded draws nothing.
  if (frame >= s.frameCount || !s.frames[frame]) return;
  int64_t x, y;
  AnimFramePosition(s, *s.frames[frame], dx, dy, &x, &y);
  DrawAnimFrameAt(s.frames[frame], x, y);
}

bool CheckHolds(int condition) {
  switch (condition) {
    case kAnimNoVoice:
      return !g_uiHooks->voicePlaying();
    case kAnimNoMessage:
      return !g_message.blockRunning;
    case kAnimNoVoiceNoMessage:
      return !g_uiHooks->voicePlaying() && !g_message.blockRunning;
    default:
      return false;
  }
}

// Run the program of a slot that is due until it waits, checks or ends.
void RunProgram(AnimSlot& s, uint32_t now) {
  for (;;) {
    uint8_t command = ProgramByte(s, s.pc);
    if (command == kAnimLoopPoint) {
      s.pc++;
      s.loopPoint = s.pc;
    } else if (command == kAnimDraw && OperandsFit(s, kDrawOperands)) {
      DrawCommand(s);
      s.pc += 1 + kDrawOperands;
    } else if (command == kAnimWait && OperandsFit(s, kWaitOperands)) {
      uint32_t n = LoadLe16(s.data + s.pc + 1), r = LoadLe16(s.data + s.pc + 3);
      s.nextTime = now + n * 10 + uint32_t(RandomBelow(int32_t(r))) * 10;
      s.pc += 1 + kWaitOperands;
      return;
    } else if (command == kAnimCheck && OperandsFit(s, kCheckOperands)) {
      if (CheckHolds(s.data[s.pc + 1])) s.state = kAnimStopAtEnd;
      s.pc += 1 + kCheckOperands;
      return;
    } else {
      // The end byte, an unknown byte or a command cut off by the block's
      // end. A stopped slot keeps pc here, so nothing runs past the end.
      if (s.loopPoint == 0 || s.state == kAnimStopAtEnd)
        s.state = kAnimOff;
      else
        s.pc = s.loopPoint;
      return;
    }
  }
}

}  // namespace

void AnimFramePosition(const AnimSlot& s, const AnimFrame& f, int dx, int dy, int64_t* x,
                       int64_t* y) {
  // Centring is the slot's offset of -1, not a sum that happens to be -1.
  *x = s.x == kCentred ? (int64_t(g_game.screenWidth) - f.width) / 2 : int64_t(s.x) + dx + f.x;
  *y = s.y == kCentred ? (int64_t(g_game.screenHeight) - f.height) / 2 : int64_t(s.y) + dy + f.y;
}

void DrawAnimFrameAt(const AnimFrame* frame, int64_t x, int64_t y) {
  VisibleRect v;
  if (!frame || !g_screen.backBuffer ||
      !ClipRect64(x, y, frame->width, frame->height, 0, 0, g_screen.frameWidth,
                  g_screen.frameHeight, &v))
    return;
  const bool trueColor = g_screen.trueColor;
  // An 8-bit screen has no place for 24-bit colours.
  if (!trueColor && frame->kind == kAnimFrame24) return;
  const int fbpp = frame->kind == kAnimFrame24 ? 3 : 1, bpp = ScreenBpp();
  for (int r = 0; r < v.h; r++) {
    const uint8_t* s =
        frame->pixels + (size_t(frame->height - 1 - (v.skipY + r)) * frame->width + v.skipX) * fbpp;
    uint8_t* d = ScreenRow(g_screen.backBuffer, v.y + r, bpp) + size_t(v.x) * bpp;
    const uint8_t* saved =
        g_screen.savedBuffer ? ScreenRow(g_screen.savedBuffer, v.y + r, bpp) + v.x : nullptr;
    for (int c = 0; c < v.w; c++, s += fbpp, d += bpp) {
      if (fbpp == 3) {
        if (s[0] == 255 && s[1] == 0 && s[2] == 255) continue;
        memcpy(d, s, 3);
      } else if (!trueColor) {
        // Index 255 shows the saved screen through the frame.
        if (*s != 255)
          *d = *s;
        else if (saved)
          *d = saved[c];
      } else if (*s != 255 && g_palettes.palette) {
        const PaletteEntry& p = g_palettes.palette[*s];
        d[0] = p.blue;
        d[1] = p.green;
        d[2] = p.red;
      }
    }
  }
  RefreshRect(0, v.x, v.y, v.w, v.h);
}

int LoadAnimSlot(int slot, uint8_t* data, uint32_t length) {
  if (!ValidSlot(slot)) {
    free(data);
    return 0;
  }
  FreeAnimSlot(slot);
  AnimSlot& s = g_anim.slots[slot];
  s.data = data;
  s.dataLength = data ? length : 0;
  // One byte, then the records until the byte 255. Records past the frame
  // table are passed over, so the program still starts after the end byte.
  uint32_t at = 1;
  bool reported = false;
  while (at < s.dataLength && s.data[at] != kAnimRecordsEnd &&
         uint64_t(at) + kAnimRecordSize <= s.dataLength) {
    if (s.frameCount < kAnimMaxFrames)
      s.frames[s.frameCount++] = LoadFrameRecord(s.data + at, &reported);
    at += kAnimRecordSize;
  }
  // Without the end byte there is no program: it reads as the end at once.
  s.programStart = at < s.dataLength && s.data[at] == kAnimRecordsEnd ? at + 1 : s.dataLength;
  s.pc = s.programStart;
  return 1;
}

AnimFrame* CaptureAnimFrame(int kind) {
  const int bpp = kind == kAnimFrame24 ? 3 : 1;
  const int32_t w = g_picture.pictureWidth, h = g_picture.pictureHeight;
  AnimFrame* frame = nullptr;
  if (g_picture.picturePixels && w > 0 && h > 0) {
    size_t bytes = size_t(w) * size_t(h) * bpp;
    frame = static_cast<AnimFrame*>(calloc(1, sizeof(AnimFrame)));
    uint8_t* pixels = static_cast<uint8_t*>(malloc(bytes));
    if (frame && pixels) {
      memcpy(pixels, g_picture.picturePixels, bytes);
      *frame = {kind, g_picture.pictureX, g_picture.pictureY, w, h, pixels};
    } else {
      free(frame);
      free(pixels);
      frame = nullptr;
    }
  }
  FreePictureBuffers();
  return frame;
}

void FreeAnimSlot(int slot) {
  if (!ValidSlot(slot)) return;
  AnimSlot& s = g_anim.slots[slot];
  for (int i = 0; i < s.frameCount; i++) FreeFrame(s.frames[i]);
  free(s.data);
  s = AnimSlot{};
}

void StartAnimSlot(int slot) {
  if (!ValidSlot(slot) || !g_anim.slots[slot].data) return;
  AnimSlot& s = g_anim.slots[slot];
  s.state = kAnimRunning;
  s.pc = s.programStart;
  s.loopPoint = 0;
  // Due at once; a stamp of 0 would read as far in the future once the
  // 32-bit clock passes its half.
  s.nextTime = PlatformMilliseconds();
}

void FinishAnimSlot(int pos) {
  if (pos < 0 || pos >= g_anim.activeCount) return;
  AnimSlot& s = g_anim.slots[g_anim.activeList[pos]];
  // A slot that is not running has no rest to show (its position is not
  // inside its program).
  if (s.state == kAnimOff) return;
  s.state = kAnimOff;
  for (;;) {
    uint8_t command = ProgramByte(s, s.pc);
    if (command == kAnimLoopPoint) {
      s.pc++;
    } else if (command == kAnimDraw && OperandsFit(s, kDrawOperands)) {
      DrawCommand(s);
      s.pc += 1 + kDrawOperands;
    } else if (command == kAnimWait && OperandsFit(s, kWaitOperands)) {
      s.pc += 1 + kWaitOperands;
    } else if (command == kAnimCheck && OperandsFit(s, kCheckOperands)) {
      s.pc += 1 + kCheckOperands;
    } else {
      return;
    }
  }
}

void DrawAnimFrame(const AnimFrame* frame, int x, int y) {
  if (!frame) return;
  int64_t fx =
      x == kCentred ? (int64_t(g_game.screenWidth) - frame->width) / 2 : int64_t(x) + frame->x;
  int64_t fy =
      y == kCentred ? (int64_t(g_game.screenHeight) - frame->height) / 2 : int64_t(y) + frame->y;
  DrawAnimFrameAt(frame, fx, fy);
}

void TickAnimSlots() {
  if (!g_anim.redrawOn) return;
  uint32_t now = PlatformMilliseconds();
  for (int i = 0; i < g_anim.activeCount; i++) {
    AnimSlot& s = g_anim.slots[g_anim.activeList[i]];
    // Signed, so the wait survives the wrap of the clock.
    if (s.state == kAnimOff || int32_t(now - s.nextTime) < 0) continue;
    RunProgram(s, now);
  }
}

int AnimSlotListed(int slot) {
  for (int i = 0; i < g_anim.activeCount; i++)
    if (g_anim.activeList[i] == slot) return 1;
  return 0;
}

void ListAnimSlot(int slot) {
  if (!ValidSlot(slot) || AnimSlotListed(slot)) return;
  g_anim.activeList[g_anim.activeCount++] = slot;
}

void UnlistAnimSlot(int slot) {
  int* end = std::remove(g_anim.activeList, g_anim.activeList + g_anim.activeCount, slot);
  g_anim.activeCount = int(end - g_anim.activeList);
}

void InitAnimSlots() { FreeAllAnimSlots(); }

void FinishRunningAnimSlots() {
  for (int pos = 0; pos < g_anim.activeCount; pos++) FinishAnimSlot(pos);
}

void FreeAllAnimSlots() {
  for (int slot = 0; slot < kAnimSlotCount; slot++) FreeAnimSlot(slot);
  g_anim.activeCount = 0;
}

void ResetAnimState() {
  FreeAllAnimSlots();
  g_anim = AnimState{};
}
