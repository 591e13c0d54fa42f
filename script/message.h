// The message display: the script's message blocks (style commands, text,
// numbers, names, voices, line and page ends, closed by the byte 255) turned
// into text on screen, drawn at once or typed out a character at a time;
// the text choices; the script's click areas. Main-loop mode 1 runs a block
// (ExecMessageCommands), mode 2 types (RevealMessageStep).
//
// The message state itself (pen, cell, colours, the pending and draw
// buffers) lives with the window records in screen/text_window.h, where the
// text writers read it.
#pragma once

#include <cstdint>

#include "sound/channels.h"

// Command bytes of a message block. Commands 1-19 take one expression;
// 24 a 32-bit voice number; 0 a UTF-16 text; 26-254 are ignored.
enum : int {
  kMsgText = 0,
  kMsgNumber = 1,
  kMsgTextColor = 2,
  kMsgShadowColor = 3,
  kMsgBackgroundColor = 4,
  kMsgCellWidth = 5,
  kMsgCellHeight = 6,
  kMsgUnused7 = 7,
  kMsgTextSpeed = 8,
  kMsgShadow = 9,
  kMsgTextMode = 10,
  kMsgAutoWrap = 11,
  kMsgUnused12 = 12,
  kMsgUnused13 = 13,
  kMsgIndent = 14,
  kMsgSoundFile = 15,
  kMsgForceTyping = 16,
  kMsgName = 17,
  kMsgOutlineWidth = 18,
  kMsgOutlineColor = 19,
  kMsgLineFeed = 20,
  kMsgPageEnd = 21,
  kMsgCentre = 22,
  kMsgNewPage = 23,
  kMsgVoice = 24,
  kMsgShake = 25,
  kMsgBlockEnd = 255,
  kMsgLastWithValue = kMsgOutlineColor,
};

// Bytes of a choice block list.
enum : int { kChoiceListEnd = 255, kChoiceAlways = 254, kChoiceConditionEnd = 255 };

enum : int {
  kClickAreaLimit = 64,
  // Command 15's sound files play on the first effect channel.
  kSoundFileChannel = kFirstEffectChannel,
  kDefaultAutoModeSpeed = 5,
  kAutoModeSpeedMin = 1,
  kAutoModeSpeedMax = 10,
  // An automatic page waits this long beyond its page delay.
  kAutoPageWaitMs = 3000,
  // The shake of command 25.
  kMessageShakeAmplitude = 5,
  // The page end's catch-up flushes with this transition when one waits.
  kCatchUpTransition = 7,
};

// What the display asks of the sound channels and of the text writers: the
// channels' routines and the writer of the draw buffer (the canvas writer
// with the text canvas, else the direct drawing). Tests put recorders here.
struct MessageDevices {
  int (*voiceAvailable)();
  int (*playVoice)(int voiceNumber, int wait);
  void (*stopChannel)(int channel);
  void (*playChannelSound)(const char* name, int channel, int loop);
  void (*stopSystemSound)();
  // Draws g_message.drawText at the pen.
  void (*drawText)();
};
extern const MessageDevices kMessageDevices;

struct ClickArea {
  uint8_t value;
  int32_t left, top, right, bottom;
};

// The display's flags and tables besides the message state.
struct MessageDisplay {
  const MessageDevices* devices;
  // Set while the script passes over the rest of a page: nothing is typed,
  // voiced or shaken, and the page end brings the screen up to date at once.
  int pageFastForward;
  // Voices, sound files and shakes act only while it is open; each
  // caught-up page end opens it.
  int effectsGate;
  // Milliseconds an automatic page waits beyond its 3 s; cleared when
  // automatic mode starts.
  uint32_t autoPageDelay;
  // The settings' automatic-mode speed, 1 (slow) to 10 (fast).
  int32_t autoModeSpeed;
  // Every text choice may be cancelled while this is set.
  int choiceCancelOverride;
  ClickArea clickAreas[kClickAreaLimit];
  int32_t clickAreaCount;
};
extern MessageDisplay g_messageDisplay;

// Runs the block at the script position until it must wait or it ends: 1
// when it pushed a wait or ended the pass, 0 when its text was drawn at once
// and the block goes on.
int ExecMessageCommands();
// One typewriter step (mode 2); always 1.
int RevealMessageStep();
// The decimal digits of value in full-width characters into the draw
// buffer, without leading zeros; a full-width minus before a negative
// value. Returns the characters written.
int NumberToWideText(int32_t value);
// Command 20: the next line, or the window's text scrolled up a line.
void LineFeed();
// The width the writers give a text: a full cell for a full-width
// character, half of one (truncated) for a single-byte one.
int64_t MessageTextWidth(const char16_t* text, int32_t cellWidth);
// Draws the draw buffer with the writer the devices name.
void DrawMessageBuffer();
// The whole screen brought up to date at once: the layer track started
// (layerTrack) or the frame flushed, with the catch-up transition when a
// loaded game asked for one (its track request); presented at once, any
// transition run to its end, the request cleared.
void BringScreenUpToDate(int layerTrack);

// The text choice at the script position (opcode 88): five expressions,
// the end offset, then the choice blocks.
void BeginTextChoice();

// Click areas: the value of the first area holding the point, else 0.
int ClickAreaAt(int x, int y);
// The click's area (or -1, -2 for a right click) into system word 0.
void PollClickAreas();
// Appends an area; false when the table is full.
bool AddClickArea(uint8_t value, int32_t left, int32_t top, int32_t right, int32_t bottom);

// Opcode 41: automatic mode starts with no page delay left over.
void ClearAutoWait();
// Steps of the reload of a saved screen and of the picture opcodes that
// nothing in this engine gives work to; each says so where it is defined.
void RestoreTextSetting();
void AllowPictureRefresh();

// The message-window records and click areas at start-up; the records of
// the (unwound) stack of open windows at a game reset.
void InitMessageWindows();
void ReleaseMessageWindows();

void ResetMessageDisplay();
