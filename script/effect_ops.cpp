#include "script/effect_ops.h"

#include <algorithm>
#include <cstring>

#include "core/modes.h"
#include "platform/platform.h"
#include "screen/draw.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "script/machine.h"
#include "script/picture_ops.h"
#include "script/services.h"

namespace {

const uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;
const int kLevelNone = 0, kLevelFull = 100;
// Opcode 116 moves the level by this much a step.
const int kPaletteRampStep = 5;
// Opcode 123's short form: the rectangle of the game's original screen,
// whatever the frame's size (the refresh clips it).
const ScriptRect kCrossfadeDefault = {0, 0, 640, 480};

// The three colour bytes of the script's rgb operand (and its unused
// fourth byte) as 0xRRGGBB.
uint32_t ReadRgb() {
  uint32_t red = FetchScriptByte(), green = FetchScriptByte(), blue = FetchScriptByte();
  FetchScriptByte();
  return (red << 16) | (green << 8) | blue;
}

int32_t Negated(int32_t v) { return v == INT32_MIN ? INT32_MAX : -v; }

// Start mode 3's ramp of the level toward end by step every time x 10 ms.
// The values come from the script: any level outside 0-100 tints as its
// nearest end, and one step beyond 100 ends any ramp, so both are bounded
// where the sums cannot overflow.
void StartTintRamp(int32_t time, int32_t level, int32_t step, int32_t endLevel, int32_t first,
                   int32_t count, uint32_t color) {
  StopPaletteAnimation(-1, 1);
  TintRamp& t = g_services.tint;
  t.nextTime = PlatformMilliseconds();
  t.interval = uint32_t(std::clamp<int64_t>(int64_t(time) * 10, 0, INT32_MAX));
  t.level = std::clamp(level, -(1 << 24), 1 << 24);
  t.step = std::clamp(step, -(kLevelFull + 1), kLevelFull + 1);
  t.endLevel = endLevel;
  t.first = first;
  t.count = count;
  t.color = color;
  PushMode(kModeTintRamp, 0);
}

void TintRampOpcode(bool fromColor) {
  int32_t time = EvalExpr();
  int32_t white = EvalExpr();
  int32_t step = EvalExpr();
  uint32_t color = white ? kWhite : kBlack;
  if (fromColor)
    StartTintRamp(time, kLevelFull, Negated(step), kLevelNone, 0, 256, color);
  else
    StartTintRamp(time, kLevelNone, step, kLevelFull, 0, 256, color);
}

// The first palette animation record that is not running.
int FreePaletteAnim() {
  for (int index = 0; index < kPaletteAnimCount; index++) {
    const int* list = g_palettes.paletteAnimList;
    const int* end = list + g_palettes.paletteAnimCount;
    if (std::find(list, end, index) == end) return index;
  }
  return -1;
}

size_t FrameBytes() {
  return size_t(g_screen.frameWidth) * size_t(g_screen.frameHeight) * size_t(ScreenBpp());
}

// Copy a whole frame buffer onto another (in the current pixel size).
void CopyWhole(const uint8_t* from, uint8_t* to) {
  if (from && to && from != to) memcpy(to, from, FrameBytes());
}

}  // namespace

int OpTintToColor() {
  TintRampOpcode(false);
  return 0;
}

int OpTintFromColor() {
  TintRampOpcode(true);
  return 0;
}

int OpTintRect() {
  int32_t useSaved = EvalExpr();
  ScriptRect r = ReadScriptRect();
  int32_t percent = EvalExpr();
  uint32_t c = ReadRgb();
  TintBufferRect(useSaved, r.x, r.y, r.w, r.h, percent, (c >> 16) & 0xFF, (c >> 8) & 0xFF,
                 c & 0xFF);
  return 0;
}

int OpTintPaletteRamp() {
  int32_t direction = EvalExpr();
  int32_t time = EvalExpr();
  int32_t first = EvalExpr();
  int32_t count = EvalExpr();
  int32_t level = EvalExpr();
  uint32_t color = ReadRgb();
  // The range comes from the script: only the palette's 256 entries exist.
  int64_t from = std::clamp<int64_t>(first, 0, 256);
  int64_t to = std::clamp<int64_t>(int64_t(first) + count, from, 256);
  bool down = direction < 2;
  StartTintRamp(time, level, down ? -kPaletteRampStep : kPaletteRampStep,
                down ? kLevelNone : kLevelFull, int32_t(from), int32_t(to - from), color);
  return 0;
}

int OpTintPalette() {
  int32_t percent = EvalExpr();
  uint32_t color = FetchScriptByte() == 0xFF ? kBlack : ReadRgb();
  TintRange(std::min(percent, kLevelFull), 0, 256, color);
  return 0;
}

int OpStartPaletteAnim() {
  int32_t mode = EvalExpr();
  int32_t first = EvalExpr();
  int32_t count = EvalExpr();
  int32_t interval = EvalExpr();
  int32_t step = EvalExpr();
  uint32_t c = ReadRgb();
  // A record still in the list is never taken again, so two animations
  // cannot share one.
  int index = FreePaletteAnim();
  if (index < 0) {
    PlatformMessageBox("Error", "パレットアニメ数が最大数を超えました", BoxOk);
    return 0;
  }
  SetPaletteAnimation(index, mode, first, count, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF,
                      interval, step);
  StartPaletteAnimation(index);
  return 0;
}

int OpWaitPaletteAnim() {
  PushMode(kModeWaitPalette, 0);
  return 0;
}

int OpStopPaletteAnim() {
  int32_t keep = EvalExpr();
  int32_t index = FetchScriptByte() == 0xFF ? -1 : EvalExpr();
  StopPaletteAnimation(index, keep);
  return 0;
}

int OpCrossfadeSaved() {
  int32_t percent = EvalExpr();
  ScriptRect r = ReadScriptRectOr(kCrossfadeDefault);
  CrossfadeSavedRect(r.x, r.y, r.w, r.h, percent);
  RefreshRect(0, r.x, r.y, r.w, r.h);
  return 0;
}

int OpScrollWindow() {
  int32_t dx = EvalExpr();
  int32_t dy = EvalExpr();
  ScrollScreen(Negated(dx), Negated(dy));
  return 0;
}

int OpShakeScreen() {
  int32_t ax = EvalExpr();
  int32_t ay = EvalExpr();
  ShakeScreen(ax, ay);
  return 0;
}

int OpPresentStretched() {
  int32_t v[8];
  for (int32_t& x : v) x = EvalExpr();
  PresentFrame(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
  return 0;
}

int OpCopyWholeBuffer() {
  if (FetchScriptByte() == 0xFF) {
    RefreshRect(0, 0, 0, g_screen.frameWidth, g_screen.frameHeight);
    return 0;
  }
  uint8_t* back = g_screen.backBuffer;
  uint8_t* saved = g_screen.savedBuffer;
  uint8_t* shown = g_screen.displayBuffer;
  // The buffers hold one byte a pixel in 8-bit mode: the copies are of the
  // pixel size in use.
  switch (EvalExpr()) {
    case 1:
      CopyWhole(back, saved);
      break;
    case 2:
      CopyWhole(saved, back);
      break;
    case 3:
      CopyWhole(saved, shown);
      break;
    case 4:
      CopyWhole(back, shown);
      break;
    case 5:
      CopyWhole(shown, back);
      break;
    case 6:
      CopyWhole(shown, saved);
      break;
    default:
      break;
  }
  return 0;
}

int OpCopyWindowArea() {
  ScriptRect r = ReadScriptRect();
  int32_t sourceX = EvalExpr();
  int32_t sourceY = EvalExpr();
  CopyWindowArea(sourceX, sourceY, r.w, r.h, r.x, r.y);
  return 0;
}

int OpClearSavedBuffer() {
  if (g_screen.savedBuffer) memset(g_screen.savedBuffer, 0, FrameBytes());
  return 0;
}

int OpCopyRect() {
  int32_t kind = EvalExpr();
  ScriptRect r = ReadScriptRect();
  int32_t dx = EvalExpr();
  int32_t dy = EvalExpr();
  if (kind == 0) {
    MoveBackRect(r.x, r.y, r.w, r.h, dx, dy);
    return 0;
  }
  // Kinds 1-3 are the copies saved to back, back to saved and particle
  // background to display; others copy nothing.
  if (kind < 1 || kind > 3) return 0;
  CopyScreenRect(kind - 1, r.x, r.y, r.w, r.h, dx, dy);
  // Kind 1 changed the back buffer at the destination: show it.
  if (kind == 1) RefreshRect(0, dx, dy, r.w, r.h);
  return 0;
}

int OpCopyBuffer() {
  switch (EvalExpr()) {
    case 2:
      CopyWhole(g_screen.savedBuffer, g_screen.backBuffer);
      break;
    case 4:
      CopyWhole(g_screen.displayBuffer, g_screen.backBuffer);
      break;
    case 5:
      CopyWhole(g_screen.displayBuffer, g_screen.savedBuffer);
      break;
    default:
      break;
  }
  return 0;
}
