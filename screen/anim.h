// Cel animations: 32 slots, each a set of frames and a byte program that
// draws frames straight into the back buffer, waits and loops. The frame
// tick runs the programs of the slots in the active list.
//
// A slot's data block (a pack entry): one byte, then 10-byte frame records
// {kind (0 packed picture, other: BMP), pack, u16 entry, s16 x, s16 y (-1
// centres)} ended by the byte 255, then the program. Program commands: 1
// loop point here; 2 u16 frame, s16 dx, s16 dy: draw; 3 u16 n, u16 r: wait
// (n + a random 0..r-1) x 10 ms; 4 byte condition: stop at the end once it
// holds (1 no voice playing, 2 no message running, 3 both); 255 the end
// (loop, or stop without a loop point). Any other byte, and the end of the
// block, act as 255.
#pragma once

#include <cstdint>

enum : int {
  kAnimSlotCount = 32,
  kAnimMaxFrames = 128,
  kAnimRecordSize = 10,
  kAnimRecordsEnd = 255,
};

// Slot states.
enum : uint8_t { kAnimOff = 0, kAnimRunning = 1, kAnimStopAtEnd = 2 };

// Program commands.
enum : uint8_t {
  kAnimLoopPoint = 1,
  kAnimDraw = 2,
  kAnimWait = 3,
  kAnimCheck = 4,
  kAnimEnd = 255,
};

// Conditions of the check command.
enum : int { kAnimNoVoice = 1, kAnimNoMessage = 2, kAnimNoVoiceNoMessage = 3 };

// Frame record kinds and frame pixel kinds.
enum : int { kAnimRecordPacked = 0 };
enum : int { kAnimFrame8 = 0, kAnimFrame24 = 1 };

// A frame: palette indexes (kAnimFrame8) or blue, green, red (kAnimFrame24)
// at its screen position, rows bottom-up as the frame buffers store them.
struct AnimFrame {
  int kind;
  int32_t x, y;
  int32_t width, height;
  uint8_t* pixels;  // owned
};

struct AnimSlot {
  uint8_t state;
  uint8_t* data;  // the data block, owned
  uint32_t dataLength;
  AnimFrame* frames[kAnimMaxFrames];  // null where a record gave no frame
  int frameCount;
  uint32_t nextTime;                     // the clock value before which the slot waits
  uint32_t programStart, pc, loopPoint;  // offsets in data; loopPoint 0: none
  int32_t x, y;                          // added to every frame; -1 centres
};

struct AnimState {
  AnimSlot slots[kAnimSlotCount];
  int activeList[kAnimSlotCount];  // the loaded slots, in load order
  int activeCount;
  int redrawOn = 1;  // the script's redraw switch: off, the programs wait
};
extern AnimState g_anim;

// Load slot from its data block (taken over, freed with the slot): the
// frames of the records (at most kAnimMaxFrames) and the program's start.
// The slot is left off. 0 for a slot outside 0-31 (the block is freed).
int LoadAnimSlot(int slot, uint8_t* data, uint32_t length);
// The current picture as a new frame of the kind; its buffers are freed.
AnimFrame* CaptureAnimFrame(int kind);
void FreeAnimSlot(int slot);
void StartAnimSlot(int slot);
// The slot at position pos of the active list stops, and the rest of its
// program runs at once: every frame it would draw is drawn.
void FinishAnimSlot(int pos);
// Draw a frame at x, y (-1 centres on that axis) plus its own position,
// clipped, and refresh it.
void DrawAnimFrame(const AnimFrame* frame, int x, int y);
// Draw a frame with its top-left corner at (x, y) of the screen.
void DrawAnimFrameAt(const AnimFrame* frame, int64_t x, int64_t y);
// Where a frame of the slot lands when drawn with the offsets dx, dy: the
// slot's offsets plus dx, dy and the frame's own position, or centred on
// an axis whose slot offset is -1.
void AnimFramePosition(const AnimSlot& s, const AnimFrame& f, int dx, int dy, int64_t* x,
                       int64_t* y);
// One frame tick of every running slot of the active list.
void TickAnimSlots();

// The active list. Appending a listed slot changes nothing.
int AnimSlotListed(int slot);
void ListAnimSlot(int slot);
void UnlistAnimSlot(int slot);

// The engine's start, reset and teardown: every slot empty; every running
// slot finished; every slot freed.
void InitAnimSlots();
void FinishRunningAnimSlots();
void FreeAllAnimSlots();
void ResetAnimState();
