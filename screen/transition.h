// Screen transitions: a newly drawn rectangle revealed step by step, and the
// opacity tables every blend of the screen looks up.
#pragma once

#include <cstdint>

// 101 tables of 512 signed bytes: table k at index v + 255 holds v * k / 100
// truncated toward zero, so a byte d blended toward n at k percent is
// d + OpacityTable(k)[n - d + 255].
extern int8_t (*g_opacityTables)[512];
void BuildOpacityTables();
void FreeOpacityTables();
// Table k, clamped to 0..100 (building the tables when they are missing).
const int8_t* OpacityTable(int percent);
// d moved toward n by percent, through the tables.
inline uint8_t BlendToward(const int8_t* table, int d, int n) {
  return static_cast<uint8_t>(d + table[n - d + 255]);
}

// The running transition.
struct TransitionState {
  int transitionActive = 0;
  int transitionType = 0;
  uint32_t transitionDue = 0;         // when the next step runs
  uint8_t* transitionData = nullptr;  // the new picture of types 20 and above
  int transitionStep = 0, transitionLimit = 0, transitionAux = 0;
  // The rectangle: x, y, width, height; types 13-15 turn width and height
  // into the right and bottom edges.
  int rectX = 0, rectY = 0, rectW = 0, rectH = 0;
  // The rectangle as first asked for, shown whole at the end: some patterns
  // miss columns or rows (odd widths, frames that are not a multiple of the
  // band height), which would otherwise stay stale.
  int fullX = 0, fullY = 0, fullW = 0, fullH = 0;
  int transitionSweeps[48] = {}, transitionSweeps2[48] = {};
  int8_t* crossfadeDelta = nullptr;
  uint8_t* transitionTarget = nullptr;  // the shown buffer the transition writes
};
extern TransitionState g_transition;

// Whether the type starts a transition in the current colour mode.
bool TransitionTypeExists(int type);
// Types 20 and above keep the new picture in g_transition.transitionData.
inline bool TransitionUsesNewPicture(int type) { return type >= 20; }
// Record the transition over the clipped rectangle (the new picture, for
// types 20 and above, already composed into g_transition.transitionData).
void StartTransition(int type, int x, int y, int w, int h);
// One step when due.
void StepTransition();
// Step the running transition until it has ended.
void FinishTransition();
void ResetTransitionState();

void CopyEveryNth(const uint8_t* src, uint8_t* dst, int width, int height, int stepX, int stepY,
                  int rowStride, int offsetX, int offsetY);
void MosaicCopy(const uint8_t* src, uint8_t* dst, int x, int y, int width, int height, int blockW,
                int blockH);
void PresentLine(int x0, int x1, int y0, int y1, int size);
