// Handlers of the hot-spot opcodes (47-53), the hover-region opcodes and
// the hook return (98-100), the button opcodes (145-155) and the icon-set
// opcodes (296-325).
#pragma once

#include <cstdint>

// The screen-state words opcode 150 may set.
enum : int32_t {
  // Sets g_screen.transitionSpeed, clamped to at least 0; for example, -5 becomes 0.
  kStateTransitionInterval = 8,
  // Stored unchanged in g_cursor.voiceCursor.
  kStateVoiceWaitCursor = 9,
  // Any nonzero value turns the cursor state on, and 0 turns it off.
  kStateCursor = 11,
  // Size of the setter table, and the bound OpSetScreenState checks before indexing it. Indices
  // 0-7 and 10 exist only to be refused with a trace.
  kScreenStateWordCount = 12,
};

int OpHotspotFace();
int OpAddHotspot();
int OpClearHotspots();
int OpHotspotsSwitch();
int OpAddShortcut();
int OpHotspotWheel();
int OpRedrawHotspots();

int OpAddHoverRegion();
int OpRemoveHoverRegions();
int OpPopHookOrReturn();

int OpAddButtonFace();
int OpLoadButtonHitMap();
int OpAddButton();
int OpHighlightButton();
int OpSelectButton();
int OpSetScreenState();
int OpButtonAtCursor();
int OpClearButtons();
int OpButtonHoverHook();
int OpFreeButtonHitMap();
int OpFreeButtonFaces();

int OpLoadIconImages();
int OpAddIconItem();
int OpIconWheel();
int OpAddIconColorImage();
int OpSetIconOrigin();
int OpEnableIconItem();
int OpShowIcons();
int OpStartIcons();
int OpHideIcons();
int OpIconsDone();
int OpIconResult();
int OpClearIconItems();
int OpWaitIcons();
int OpResetIcons();
int OpAddIconSlider();
int OpSetSlider();
int OpReadSlider();
int OpLoadIconImages2();
int OpAddIconItem2();
int OpIconWheel2();
int OpAddIconColorImage2();
int OpSetIconOrigin2();
int OpEnableIconItem2();
int OpShowIcons2();
int OpStartIcons2();
int OpHideIcons2();
int OpIconsDone2();
int OpIconResult2();
int OpClearIconItems2();
int OpResetIcons2();
