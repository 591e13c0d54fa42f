/*
 * Handles the script opcodes for cel animations, sprites and particles, digit sheets and tone
 * tables. Each handler reads its operands from the script in a fixed order, through EvalExpr and
 * FetchScriptByte, and then passes them to the screen modules that own the state (g_anim,
 * g_particles, g_digits). Loading opcodes first read a resource reference, which sets the current
 * pack and entry, and then load that entry. Only the sprite-sheet handler frees the loaded block
 * here. Every handler returns 0.
 */
#include "script/anim_ops.h"

#include <cstdlib>

#include "data/pack.h"
#include "platform/platform.h"
#include "screen/anim.h"
#include "screen/digits.h"
#include "screen/particles.h"
#include "screen/screen.h"
#include "screen/tone.h"
#include "script/machine.h"
#include "script/picture_ops.h"

namespace {

// A 255 operand byte selects the short form: every slot, or a motion without its optional
// operands.
const int kShortForm = 0xFF;

// The pack entry a resource reference names; null, after its box, when it
// cannot be read.
uint8_t* ReadRefEntry(uint32_t* length) {
  // ReadResourceRef leaves the pack and entry in g_machine.currentScn and currentGrp, which the
  // load reads right after.
  ReadResourceRef();
  return LoadPackEntryOrReport(g_machine.currentScn, g_machine.currentGrp, length);
}

// The byte 255 picks every slot of the active list (-1); any other byte is
// followed by an expression naming one slot.
int32_t ReadSlotOrAll() { return FetchScriptByte() == kShortForm ? -1 : EvalExpr(); }

// Script values outside 0 to kAnimSlotCount-1, including the all-slots -1, are refused before
// g_anim.slots is indexed.
bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kAnimSlotCount; }

}  // namespace

int OpSetNumberWidth() {
  g_digits.digitCount = EvalExpr();
  return 0;
}

int OpLoadCelAnim() {
  uint32_t length = 0;
  uint8_t* data = ReadRefEntry(&length);
  // The slot is read before the null check, so a failed load still consumes this operand.
  int32_t slot = EvalExpr();
  if (!data) return 0;
  // LoadAnimSlot frees the block of a slot outside 0-31.
  if (LoadAnimSlot(slot, data, length)) ListAnimSlot(slot);
  return 0;
}

int OpSetCelOffset() {
  int32_t slot = EvalExpr();
  int32_t x = EvalExpr();
  int32_t y = EvalExpr();
  if (!ValidSlot(slot)) return 0;
  g_anim.slots[slot].x = x;
  g_anim.slots[slot].y = y;
  return 0;
}

int OpStartCelAnim() {
  int32_t slot = ReadSlotOrAll();
  if (slot == -1) {
    for (int i = 0; i < g_anim.activeCount; i++) StartAnimSlot(g_anim.activeList[i]);
  } else if (ValidSlot(slot) && AnimSlotListed(slot)) {
    StartAnimSlot(slot);
  }
  return 0;
}

int OpFinishCelAnim() {
  int32_t slot = ReadSlotOrAll();
  if (slot == -1) {
    for (int pos = 0; pos < g_anim.activeCount; pos++) FinishAnimSlot(pos);
  } else if (ValidSlot(slot) && g_anim.slots[slot].state == kAnimRunning) {
    // Only a slot in kAnimRunning changes, to kAnimStopAtEnd; slots in any other state are left as
    // they are.
    g_anim.slots[slot].state = kAnimStopAtEnd;
  }
  return 0;
}

int OpFreeCelAnim() {
  int32_t slot = ReadSlotOrAll();
  if (slot == -1) {
    FreeAllAnimSlots();
  } else if (ValidSlot(slot)) {
    FreeAnimSlot(slot);
    // The slot also leaves the active list, so the all-slot loops above no longer reach it.
    UnlistAnimSlot(slot);
  }
  return 0;
}

int OpCelRedrawSwitch() {
  // Only the byte 1 turns redrawing on; any other byte turns it off.
  g_anim.redrawOn = FetchScriptByte() == 1;
  return 0;
}

int OpLoadSpriteSheet() {
  uint32_t length = 0;
  uint8_t* data = ReadRefEntry(&length);
  if (data) LoadSpriteSheet(data, length);
  // free does nothing on null, so a failed load needs no separate branch.
  free(data);
  return 0;
}

int OpAllocSprites() {
  AllocSprites(EvalExpr());
  return 0;
}

int OpPlaceSprite() {
  int32_t i = EvalExpr();
  int32_t sheet = EvalExpr();
  int32_t frame = EvalExpr();
  int32_t x = EvalExpr();
  int32_t y = EvalExpr();
  int32_t front = EvalExpr();
  // The script gives x and y before front, but PlaceSprite takes front first.
  PlaceSprite(i, sheet, frame, front, x, y);
  return 0;
}

int OpRemoveSprite() {
  // Removal is a placement with sheet -1, with frame, depth and position all 0.
  PlaceSprite(EvalExpr(), -1, 0, 0, 0, 0);
  return 0;
}

int OpRedrawSprites() {
  RedrawParticleLayer();
  return 0;
}

int OpFreeParticleEffect() {
  FreeParticleEffect();
  return 0;
}

int OpSetParticleClip() {
  ScriptRect r = ReadScriptRectOr(WholeFrameRect());
  // The four values are the rectangle's edges: left, top, right, bottom.
  SetParticleClip(r.x, r.y, r.w, r.h);
  return 0;
}

int OpAllocParticles() {
  // Only the low 16 bits count; for example, -1 becomes 65535. The same number of sprites is
  // allocated before the particles.
  int32_t n = EvalExpr() & 0xFFFF;
  AllocSprites(n);
  AllocParticles(n);
  return 0;
}

int OpSetParticle() {
  int32_t i = EvalExpr();
  Particle p = {};
  p.sheet = EvalExpr();
  p.firstFrame = EvalExpr();
  p.frameCount = EvalExpr();
  p.front = EvalExpr();
  p.delay = EvalExpr();
  SetParticle(i, p);
  return 0;
}

int OpSetParticleMotion() {
  int32_t kind = EvalExpr();
  int32_t i = EvalExpr();
  int32_t axis = EvalExpr();
  int32_t start = EvalExpr();
  int32_t speed = 0, wave = 0, amplitude = 0, phaseStep = 0;
  // With the short-form byte, speed, wave, amplitude and phase step all stay 0.
  if (FetchScriptByte() != kShortForm) {
    speed = EvalExpr();
    wave = EvalExpr();
    amplitude = EvalExpr();
    phaseStep = EvalExpr();
  }
  // The period is left at 0, a full circle.
  SetParticleMotion(i, axis, kind == 1, start, speed, wave, amplitude, 0, phaseStep);
  return 0;
}

int OpParticlesSwitch() {
  int on = FetchScriptByte();
  // The interval is read even when switching off, so the operand is consumed.
  int32_t interval = EvalExpr();
  if (on == 1)
    StartParticles(interval);
  else
    g_particles.on = 0;
  return 0;
}

int OpEndParticleEffect() {
  EndParticleEffect();
  return 0;
}

int OpLoadDigitSheet() {
  ReadResourceRef();
  LoadDigitSheet(g_machine.currentScn, g_machine.currentGrp);
  return 0;
}

int OpDrawNumber() {
  int32_t value = EvalExpr();
  int32_t x = EvalExpr();
  int32_t y = EvalExpr();
  int32_t colourOffset = EvalExpr();
  int32_t sheet = EvalExpr();
  int32_t zeroPad = EvalExpr();
  // The value comes first in the script, but DrawNumber takes x and y before it.
  DrawNumber(x, y, value, colourOffset, sheet, zeroPad);
  return 0;
}

int OpFreeDigitSheets() {
  FreeDigitSheets(FetchScriptByte());
  return 0;
}

int OpLoadToneTable() {
  uint32_t length = 0;
  uint8_t* data = ReadRefEntry(&length);
  // Unlike the sprite sheet's block, this one is not freed here.
  if (data) SetToneTable(data, length);
  return 0;
}

int OpFreeToneTable() {
  FreeToneTable();
  return 0;
}

int OpLoadToneMap() {
  uint32_t length = 0;
  uint8_t* data = ReadRefEntry(&length);
  if (data) LoadToneMap(data, length);
  return 0;
}

int OpFreeToneMap() {
  FreeToneMap();
  return 0;
}

int OpApplyToneRect() {
  int32_t target = EvalExpr();
  ScriptRect r = ReadScriptRectOr(WholeFrameRect());
  ApplyToneRect(target, r.x, r.y, r.w, r.h);
  return 0;
}

int OpApplyToneCel() {
  // The short form's -1 passes straight through to ApplyToneToAnimSlots.
  ApplyToneToAnimSlots(ReadSlotOrAll());
  return 0;
}
