#include "engine/notbuilt.h"

#include "engine/mainloop.h"
#include "platform/platform.h"

void ModeNotBuilt() {
  // Say it once per mode, not once per pass.
  static bool said[kModeCount];
  ModeEntry* top = TopMode();
  if (!top || top->mode < 0 || top->mode >= kModeCount || said[top->mode]) return;
  said[top->mode] = true;
  DebugTrace("mode %d (%s) not built", top->mode, g_modeHandlers[top->mode].name);
}

void RunPendingSystemCallNotBuilt() {}
void ClickInterruptNotBuilt() {}
void CheckFrameTimerNotBuilt() {}
void AnimatePaletteStepNotBuilt() {}
void TickAnimSlotsNotBuilt() {}
void UpdateParticlesNotBuilt() {}
void VoiceCursorCheckNotBuilt() {}
void TrackHoverRegionsNotBuilt() {}
void UpdateIconNotBuilt() {}
void UpdateIcon2NotBuilt() {}
void UpdateLayersNotBuilt() {}
void TickFrameMovieNotBuilt() {}
void StepTransitionNotBuilt() {}
void RasterWaveNotBuilt() {}
void PresentPassNotBuilt() {}
void DropDirtyRectNotBuilt() {}
void UpdateCursorShapeNotBuilt() {}
int PollButtonClickNotBuilt() { return 0; }
int IsPointerOverButtonsNotBuilt() { return 0; }
void ToggleSkipNotBuilt() { DebugTrace("skip toggle not built"); }
void ResetGameNotBuilt() { DebugTrace("game reset not built"); }
void TeardownSceneNotBuilt() {}
void FreeAllChannelsNotBuilt() {}
void FreeScreenBuffersNotBuilt() {}
