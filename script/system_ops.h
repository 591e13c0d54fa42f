// Handlers of the system opcodes: screen size and colour mode, display
// mode, skip and automatic mode, presentation control and deferred
// refresh, resume points, the transition pattern and timing, data buffers,
// the cursor, and the click waits of opcodes 90 and 91.
#pragma once

#include <cstdint>

struct SystemOpState {
  int messageMode;             // 1: messages wait with deferred refresh
  uint8_t* transitionPattern;  // raw pack entry for the pattern transitions
  uint32_t transitionPatternLength;
};

extern SystemOpState g_systemOps;

// The cursor state of the click and automatic-mode cursors: on shows the
// blinking frame 1, off the arrow.
void SetCursorState(int on);

int OpSetScreenSize();
int OpApplyDisplayMode();
int OpSetColorMode();
int OpSetSkipPermission();
int OpToggleSkip();
int OpAutoMode();
int OpRefreshControl();
int OpSetMessageMode();
int OpRecordResumePoint();
int OpDeferredJump();
int OpEndDeferredRefresh();
int OpLoadTransitionPattern();
int OpAllocDataBuffer();
int OpLoadDataBuffer();
int OpTransitionTiming();
int OpCursorSwitch();
int OpAddMessageWindow();
int OpSetWindowOffset();
int OpSelectMessageWindow();
int OpWaitClickRelease();
int OpWaitRelease();

void ResetSystemOps();
