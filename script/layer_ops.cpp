/*
 * Decodes the operands of the layer, text-canvas, keyframe-track and flying-mesh opcodes from the
 * script position and hands them to the screen and layer services. Each handler reads its operands
 * in the order they are encoded, then makes its calls and returns 0. Optional operands follow a
 * marker byte: 0xFF means the rest are omitted and defaults apply. A resource operand goes through
 * ReadResourceRef, which sets g_machine.currentScn and currentGrp for the call that follows.
 * Operands are always consumed, even when the call they feed is skipped, so the script position
 * stays on the next opcode.
 */
#include "script/layer_ops.h"

#include <cstdint>

#include "core/clip.h"
#include "core/game.h"
#include "core/modes.h"
#include "screen/flyers.h"
#include "screen/layers.h"
#include "screen/mesh.h"
#include "screen/screen.h"
#include "screen/text_canvas.h"
#include "screen/text_window.h"
#include "script/machine.h"

namespace {

// Opcode 237's cases.
enum : int32_t { kLayerModeEnd = 0, kLayerModeBegin = 1, kLayerPause = 2, kLayerResume = 3 };

// Two expressions: an id and a value (the setters' operands).
struct IdValue {
  int32_t id, value;
};
// Separate statements fix the read order. In a call such as f(EvalExpr(), EvalExpr()), C++ leaves
// the order of argument evaluation unspecified, and the id must be read first.
IdValue ReadIdValue() {
  IdValue v;
  v.id = EvalExpr();
  v.value = EvalExpr();
  return v;
}

// A resource reference, then the byte that says whether what follows is
// given: [flags, byte, [x, y]] with the defaults of drawing onto a layer.
struct DrawPlacement {
  int32_t flags = kDrawDefaultFlags, x = 0, y = 0;
};
DrawPlacement ReadDrawPlacement() {
  DrawPlacement p;
  // The first 0xFF keeps every default. A second 0xFF after the flags keeps x = y = 0. For
  // example, the bytes [00, flags expression, FF] give the read flags and the position (0, 0).
  if (FetchScriptByte() == 0xFF) return p;
  p.flags = EvalExpr();
  if (FetchScriptByte() == 0xFF) return p;
  p.x = EvalExpr();
  p.y = EvalExpr();
  return p;
}

// Shared by the one-line key setters. The value is converted to float for the chosen track channel
// of layer id.
int SetKeyChannel(int channel) {
  IdValue v = ReadIdValue();
  SetLayerTrackValue(v.id, channel, float(v.value));
  return 0;
}

}  // namespace

int OpLayerMode() {
  // Values outside the four cases are ignored. Both mode changes free every layer first. Beginning
  // then clips to the full screen size.
  switch (EvalExpr()) {
    case kLayerModeEnd:
      FreeAllLayers();
      EndLayerMode();
      break;
    case kLayerModeBegin:
      FreeAllLayers();
      BeginLayerMode();
      SetClipRect(0, 0, g_game.screenWidth, g_game.screenHeight);
      break;
    case kLayerPause:
      g_layers.updatesPaused = 1;
      break;
    case kLayerResume:
      g_layers.updatesPaused = 0;
      break;
    default:
      break;
  }
  return 0;
}

int OpLayerDisplay() {
  SetLayerDisplay(EvalExpr());
  return 0;
}

int OpSetClipRect() {
  int32_t x = EvalExpr();
  int32_t y = EvalExpr();
  int32_t w = EvalExpr();
  int32_t h = EvalExpr();
  SetClipRect(x, y, w, h);
  return 0;
}

int OpCreateBlankLayer() {
  int32_t id = EvalExpr();
  int32_t withAlpha = EvalExpr();
  int32_t w = EvalExpr();
  int32_t h = EvalExpr();
  CreateBlankLayer(id, withAlpha, w, h);
  return 0;
}

int OpCreateImageLayer() {
  int32_t id = EvalExpr();
  ReadResourceRef();
  const int scn = g_machine.currentScn, grp = g_machine.currentGrp;
  // The pair is copied right after ReadResourceRef, before the five optional operands are
  // evaluated. The five operands are x, y, priority, opacity and blend mode.
  const bool placed = FetchScriptByte() != 0xFF;
  int32_t v[5] = {};
  if (placed)
    for (int32_t& x : v) x = EvalExpr();
  // All five operands have already been consumed at this point. So a failed creation (a negative
  // result) or an omitted placement only skips the setters, and the position stays on the next
  // opcode.
  if (CreateImageLayer(id, scn, grp) < 0 || !placed) return 0;
  SetLayerPosition(id, v[0], v[1], kAnchorCentre);
  SetLayerPriority(id, v[2]);
  SetLayerOpacity(id, v[3]);
  SetLayerBlendMode(id, v[4]);
  return 0;
}

int OpCopyLayer() {
  int32_t newId = EvalExpr();
  int32_t sourceId = EvalExpr();
  CopyLayer(newId, sourceId);
  return 0;
}

int OpResizeLayer() {
  int32_t id = EvalExpr();
  int32_t width = EvalExpr();
  // An omitted height is passed on as -1.
  int32_t height = FetchScriptByte() == 0xFF ? -1 : EvalExpr();
  ResizeLayer(id, width, height);
  return 0;
}

int OpCaptureScreenLayer() {
  CaptureScreenLayer(EvalExpr());
  return 0;
}

int OpDrawImageOnLayer() {
  int32_t id = EvalExpr();
  ReadResourceRef();
  const int scn = g_machine.currentScn, grp = g_machine.currentGrp;
  DrawPlacement p = ReadDrawPlacement();
  DrawImageOnLayer(id, scn, grp, p.x, p.y, 0, p.flags);
  return 0;
}

int OpDrawLayerOnLayer() {
  int32_t dst = EvalExpr();
  int32_t src = EvalExpr();
  DrawPlacement p = ReadDrawPlacement();
  DrawLayerOnLayer(dst, src, p.x, p.y, p.flags);
  return 0;
}

int OpFillLayer() {
  int32_t id = EvalExpr();
  int32_t alpha = EvalExpr();
  int32_t index = EvalExpr();
  // The index names one of the table's 256 colours.
  const ColorEntry& c = g_screen.colorTable[index & 0xFF];
  // Packed as alpha, red, green, blue from the top byte down. For example, alpha 0x180 keeps 0x80,
  // and colour 300 selects entry 44 (300 & 0xFF). An entry of (10, 20, 30) then gives 0x800A141E.
  FillLayer(id,
            uint32_t(alpha & 0xFF) << 24 | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue);
  return 0;
}

int OpLoadLayerMask() {
  int32_t id = EvalExpr();
  ReadResourceRef();
  LoadLayerMask(id, g_machine.currentScn, g_machine.currentGrp);
  return 0;
}

int OpPatternLayerMask() {
  IdValue v = ReadIdValue();
  SetLayerPatternMask(v.id, v.value);
  return 0;
}

int OpClearLayerMask() {
  ClearLayerMask(EvalExpr());
  return 0;
}

int OpLayerFollowsView() {
  IdValue v = ReadIdValue();
  SetLayerFollowView(v.id, v.value);
  return 0;
}

int OpSetViewOffset() {
  int32_t x = EvalExpr();
  int32_t y = EvalExpr();
  SetViewOffset(x, y);
  return 0;
}

int OpMoveViewOffset() {
  int32_t x = EvalExpr();
  int32_t y = EvalExpr();
  int32_t duration = EvalExpr();
  int32_t curve = FetchScriptByte() == 0xFF ? kCurveLinear : EvalExpr();
  MoveViewOffset(x, y, duration, curve);
  return 0;
}

int OpSetLayerParent() {
  IdValue v = ReadIdValue();
  SetLayerParent(v.id, v.value);
  return 0;
}

int OpSetLayerVisible() {
  IdValue v = ReadIdValue();
  SetLayerVisible(v.id, v.value);
  return 0;
}

int OpShowLayer() {
  ShowLayer(EvalExpr());
  return 0;
}

int OpSetLayerProperties() {
  int32_t v[6];
  for (int32_t& x : v) x = EvalExpr();
  // The six operands are id, x, y, priority, opacity and scale. The anchor is always the centre,
  // and unlike OpCreateImageLayer no blend mode is read.
  SetLayerPosition(v[0], v[1], v[2], kAnchorCentre);
  SetLayerPriority(v[0], v[3]);
  SetLayerOpacity(v[0], v[4]);
  SetLayerScale(v[0], float(v[5]));
  return 0;
}

int OpSetLayerPosition() {
  int32_t id = EvalExpr();
  int32_t x = EvalExpr();
  int32_t y = EvalExpr();
  // When the anchor is omitted, the centre is used.
  int32_t anchor = FetchScriptByte() == 0xFF ? kAnchorCentre : EvalExpr();
  SetLayerPosition(id, x, y, anchor);
  return 0;
}

int OpSetLayerPriority() {
  IdValue v = ReadIdValue();
  SetLayerPriority(v.id, v.value);
  return 0;
}

int OpSetLayerOpacity() {
  IdValue v = ReadIdValue();
  SetLayerOpacity(v.id, v.value);
  return 0;
}

int OpSetLayerScale() {
  IdValue v = ReadIdValue();
  SetLayerScale(v.id, float(v.value));
  return 0;
}

int OpSetLayerMaskLevel() {
  IdValue v = ReadIdValue();
  SetLayerMaskLevel(v.id, v.value);
  return 0;
}

int OpSetLayerBlend() {
  IdValue v = ReadIdValue();
  SetLayerBlendMode(v.id, v.value);
  return 0;
}

int OpLayerBackdrop() {
  SetLayerBackdrop(EvalExpr());
  return 0;
}

int OpClearPresented() {
  ClearDisplayBuffer();
  return 0;
}

int OpDestroyLayer() {
  int32_t id = EvalExpr();
  // The kAllLayers id frees every layer instead of destroying one.
  if (id == kAllLayers)
    FreeAllLayers();
  else
    DestroyLayer(id);
  return 0;
}

int OpPresentLayers() {
  PresentLayers(1);
  g_modes.runAgain = 0;
  return 0;
}

int OpTextCanvasSwitch() {
  if (EvalExpr() == 0) {
    EndTextCanvas();
    return 0;
  }
  BeginTextCanvas();
  // The canvas takes its font from the message settings and its spacing from text window 0.
  const TextWindow& current = g_textWindows.windows[0];
  SetCanvasFont(g_message.fontFace, g_message.cellWidth, g_message.cellHeight, current.columnPitch,
                current.linePitch);
  return 0;
}

int OpTextCanvasInUse() {
  SetTextCanvasInUse(EvalExpr());
  return 0;
}

int OpComposeTextCanvas() {
  ComposeTextCanvas();
  return 0;
}

int OpLayerTextRect() {
  int32_t window = EvalExpr();
  // The window number names one of the records.
  if (window < 0 || window >= kTextWindowCount) return 0;
  const TextWindow& w = g_textWindows.windows[window];
  // The products are formed in 64 bits and then saturated, so large column or row counts cannot
  // wrap. For example, 20 columns at pitch 24 give a width of 496, and 3 rows at pitch 28 give a
  // height of 85.
  SetLayerTextRect(SaturatedAdd(w.x, w.marginX), SaturatedAdd(w.y, w.marginY),
                   SaturateInt32(int64_t{w.columns} * w.columnPitch + 16),
                   SaturateInt32(int64_t{w.rows} * w.linePitch + 1));
  return 0;
}

// ---------------------------------------------------------------------------
// Keyframe tracks.

int OpClearLayerKeys() {
  ClearLayerKeys(EvalExpr());
  return 0;
}

int OpSetTrackState() {
  IdValue v = ReadIdValue();
  SetLayerTrackState(v.id, v.value);
  return 0;
}

int OpNextLayerKey() {
  int32_t id = EvalExpr();
  // The byte after the id is itself the flag. Anything but 0xFF passes true, and no expression
  // follows it.
  NextLayerKey(id, FetchScriptByte() != 0xFF);
  return 0;
}

int OpSelectLayerKey() {
  IdValue v = ReadIdValue();
  SelectLayerKey(v.id, v.value);
  return 0;
}

int OpSetLayerKey() {
  int32_t v[9];
  for (int32_t& x : v) x = EvalExpr();
  // The nine operands are the id, six values converted to float, then two integers passed
  // unchanged.
  SetLayerKey(v[0], float(v[1]), float(v[2]), float(v[3]), float(v[4]), float(v[5]), float(v[6]),
              v[7], v[8]);
  return 0;
}

int OpSetKeyPosition() {
  int32_t id = EvalExpr();
  int32_t x = EvalExpr();
  int32_t y = EvalExpr();
  const bool offset = FetchScriptByte() != 0xFF;
  SetLayerTrackValue(id, kChannelX, float(x));
  SetLayerTrackValue(id, kChannelY, float(y));
  // Both channels are written before the offset is applied, and only when the flag byte was not
  // 0xFF.
  if (offset) OffsetLayerKeys(id);
  return 0;
}

int OpSetKeyPriority() { return SetKeyChannel(kChannelPriority); }
int OpSetKeyOpacity() { return SetKeyChannel(kChannelOpacity); }
int OpSetKeyScale() { return SetKeyChannel(kChannelScale); }
int OpSetKeyMaskLevel() { return SetKeyChannel(kChannelMaskLevel); }

int OpSetKeyScroll() {
  IdValue v = ReadIdValue();
  SetLayerKeyScroll(v.id, v.value);
  return 0;
}

int OpSetKeyTiming() {
  int32_t id = EvalExpr();
  int32_t duration = EvalExpr();
  int32_t curve = EvalExpr();
  SetLayerKeyTiming(id, duration, curve);
  return 0;
}

int OpLayerAutoDestroy() {
  SetLayerAutoDestroy(EvalExpr(), 1);
  return 0;
}

int OpLayerTrackLoop() {
  IdValue v = ReadIdValue();
  SetLayerTrackLoop(v.id, v.value);
  return 0;
}

int OpPlayLayerTrack() {
  // With no operands, the track plays for every layer from 0. A start value can only be given
  // after an id.
  int32_t id = kAllLayers, start = 0;
  if (FetchScriptByte() != 0xFF) {
    id = EvalExpr();
    if (FetchScriptByte() != 0xFF) start = EvalExpr();
  }
  PlayLayerTrack(id, start);
  return 0;
}

int OpWaitLayerTrack() {
  // The operand is the mode's argument.
  PushMode(kModeWaitLayerTrack, EvalExpr());
  return 0;
}

int OpFinishLayerTrack() {
  // When the id is omitted, every layer's track is finished.
  int32_t id = FetchScriptByte() == 0xFF ? kAllLayers : EvalExpr();
  FinishLayerTrack(id);
  return 0;
}

int OpApplyLayerKey() {
  SetLayerTrackState(EvalExpr(), kTrackApplyNow);
  return 0;
}

int OpSetup3D() {
  Setup3DScene();
  return 0;
}

int OpLoadMesh() {
  ReadResourceRef();
  // The mesh is stored under kFlyerMeshKey. The resource comes from the reference that follows the
  // opcode.
  LoadMesh(kFlyerMeshKey, g_machine.currentScn, g_machine.currentGrp);
  return 0;
}

int OpLoadMeshTexture() {
  ReadResourceRef();
  LoadMeshTexture(0, g_machine.currentScn, g_machine.currentGrp);
  return 0;
}

int OpStartFlyers() {
  StartMeshFlyers();
  return 0;
}

int OpStopFlyers() {
  StopMeshFlyers();
  return 0;
}

int OpEnd3D() {
  // The flyers are stopped before the scene is shut down.
  StopMeshFlyers();
  Shutdown3DScene();
  return 0;
}
