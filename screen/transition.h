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

extern int g_transitionActive;
extern int g_transitionType;
extern uint32_t g_transitionDue;
extern uint8_t* g_transitionData;
extern int g_transitionStep, g_transitionLimit, g_transitionAux;

// Whether the type starts a transition in the current colour mode.
bool TransitionTypeExists(int type);
// Types 20 and above keep the new picture in g_transitionData.
inline bool TransitionUsesNewPicture(int type) { return type >= 20; }
// Record the transition over the clipped rectangle (the new picture, for
// types 20 and above, already composed into g_transitionData).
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
