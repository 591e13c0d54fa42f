// Services around the script machine: engine initialisation, scene
// teardown, game reset, scenario loads, conditional jump tables, name
// tables, data buffers, hooks and button events, the frame timer, the
// pending system call, the tint ramp and the text backlog.
#pragma once

#include <cstdint>

#include "data/packformat.h"

enum : int {
  kNameRows = 128,
  kNameLength = 32,  // bytes, terminator included
  kDataBufferSlots = 256,
  kBufferStackCapacity = 64,
  kBacklogEntries = 256,
  kSceneStackCapacity = 16,
};

struct NameRow {
  char name[kNameLength];
  int32_t value;
};

struct DataBuffer {
  uint8_t* data;
  uint32_t length;
};

struct BacklogEntry {
  int32_t position;
  int32_t tag;
};

struct SceneRecord {
  int32_t scn, grp;
  uint32_t position;
};

struct TintRamp {
  uint32_t nextTime;
  uint32_t interval;
  int32_t level;
  int32_t step;
  int32_t endLevel;
  int32_t first, count;
  uint32_t color;
};

struct ScriptServices {
  GameHeader header;
  NameRow* musicNames;   // table A, kNameRows rows
  NameRow* effectNames;  // table B, kNameRows rows
  DataBuffer dataBuffers[kDataBufferSlots];
  DataBuffer bufferStack[kBufferStackCapacity];
  int32_t bufferStackCount;
  BacklogEntry backlog[kBacklogEntries];
  int backlogComplete;
  int backlogRecording;
  int32_t backlogTag;
  int hookScriptRunning;
  int hoverHookRunning;
  int buttonEvent;          // set while a button event's system call runs
  uint32_t buttonResumePc;  // recorded by opcode 44 or a loaded save
  int buttonResumeSet;
  int pendingCallArmed;
  uint32_t messageResumePc;
  TintRamp tint;
  SceneRecord sceneStack[kSceneStackCapacity];
  int32_t sceneDepth;
  int32_t scriptScn, scriptGrp;  // the loaded script's pair
  int32_t switchValue;
  int32_t numberBase;
  int32_t voiceNumber;
  int deferredRefresh;
  int trackRequest;
  int saveSlotSize, thumbnailSize, greyscaleSize;
  // The copy of the whole screen a saved game brings back (rows and pixel
  // size of the frame buffers), taken back into the back buffer by
  // RestoreScreen, which frees it.
  uint8_t* screenCopy;
  size_t screenCopyBytes;
};

extern ScriptServices g_services;

// Read scenario entry 0 into g_services.header and set g_game.screenWidth /
// g_game.screenHeight from it. False when the entry is missing, short or holds
// absurd values.
bool LoadGameHeader();
// The system words a game starts with (words 0 to kSystemWordCount - 1):
// voice and music on where the sound device plays them (else "no device"),
// sound effects on, full graphic effects, the "S.Mid" music source, the
// others 0.
void SetDefaultSystemWords(int32_t* words, int voiceAvailable, int soundAvailable);
int InitEngine();
void TeardownScene();
int ResetGame();
// Load the script of the current reference. False (and the current code and
// position kept) when the entry is missing or damaged.
bool LoadScenario();
void RunJumpTable();
void ReadNameTable(NameRow* table);
// Load the current reference onto the picture-set stack; its index, or -1:
// after a box when the entry cannot be read, with only a trace when the
// stack is full (DataBufferStackFull).
int32_t PushDataBuffer();
bool DataBufferStackFull();
void PopDataBuffers(int which);
void FreeDataBuffers();
void SetDataBuffer(uint32_t slot, uint8_t* data, uint32_t length);

void RunHookScript(uint32_t position);
void EndHookScript();
int EnterHoverHook();
void RunRegionHook(int32_t key);
void ReturnFromHook();
int IsPointerOverButtons();
int GetButtonEvent();
int PollButtonClick();
void RunPendingSystemCall();
void CheckFrameTimer();
void StepTintRamp();
void RestoreScreen();
// The frame tick's click interrupt: a click while interruptible cuts the
// stack back to the script.
void CheckClickInterrupt();

void RecordBacklogEntry();
void ClearScriptWork();

// Free everything and return every service to its start state (tests).
void ResetScriptServices();
