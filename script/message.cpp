#include "script/message.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/clip.h"
#include "engine/input.h"
#include "engine/mainloop.h"
#include "engine/window.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "screen/digits.h"
#include "screen/draw.h"
#include "screen/kanji.h"
#include "screen/layers.h"
#include "screen/screen.h"
#include "screen/text_canvas.h"
#include "screen/text_window.h"
#include "screen/transition.h"
#include "script/machine.h"
#include "script/message_text.h"
#include "script/services.h"
#include "script/system_ops.h"
#include "script/system_words.h"
#include "script/vars.h"
#include "sound/channels.h"
#include "sound/mci.h"

MessageDisplay g_messageDisplay;

namespace {

const char16_t kFullWidthZero = u'０';
const char16_t kFullWidthMinus = u'－';
const char16_t kIdeographicSpace = u'\u3000';
const int kClearIndex = 255;
const int kFullOpacity = 100;
// Command 14 moves the pen by this many pixels a step.
const int kIndentStep = 8;
// The page-end wait's cursor: the blinking click cursor.
const int kPageCursorOn = 1;

int VoiceDataPresent() { return g_channels.voiceAvailable; }

void DrawWithWriter() {
  if (TextCanvasExists())
    DrawMessageText(g_message.drawText);
  else
    KanjiPut();
}

// What one command brings: its operands are read before it runs, so a block
// that runs off its code ends wherever the read stopped.
struct Command {
  int code;
  int32_t value;
  int textResult;  // command 1's expression produced a text
  uint32_t dword;
};

enum class Step { Next, End, Text };

const MessageDevices& Devices() {
  return g_messageDisplay.devices ? *g_messageDisplay.devices : kMessageDevices;
}

bool SkipOn() { return g_window.skipMode != 0; }
const TextWindow& Slot0() { return g_textWindows.windows[0]; }

// Copies a 0-terminated text into dst, cut to leave room for the terminator.
size_t CopyCut(char16_t* dst, size_t capacity, const char16_t* src) {
  size_t n = 0;
  while (src[n] && n + 1 < capacity) {
    dst[n] = src[n];
    n++;
  }
  dst[n] = 0;
  return n;
}

size_t TextLength(const char16_t* text) {
  size_t n = 0;
  while (text[n]) n++;
  return n;
}

uint32_t RgbOf(uint8_t index) {
  const ColorEntry& c = g_screen.colorTable[index];
  return uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
}

Command ReadCommand() {
  Command c{FetchScriptByte(), 0, 0, 0};
  if (c.code == kMsgText) {
    FetchScriptWideText(g_message.pendingText, kPendingTextUnits);
  } else if (c.code >= kMsgNumber && c.code <= kMsgLastWithValue) {
    c.value = EvalExpr();
    c.textResult = g_machine.resultKind == 1;
  } else if (c.code == kMsgVoice) {
    c.dword = FetchScriptDword();
  }
  return c;
}

// Command 1: the evaluator's text, or the number padded to the number
// width with ideographic spaces. The number width is the one word opcode
// 75 sets for the digit sheets and the message text alike.
void PendingNumber(const Command& c) {
  MessageState& m = g_message;
  if (c.textResult) {
    CopyCut(m.pendingText, kPendingTextUnits, g_machine.stringResult);
    return;
  }
  int digits = NumberToWideText(c.value);
  int64_t pad =
      std::clamp<int64_t>(int64_t(g_digits.digitCount) - digits, 0, kPendingTextUnits - 1 - digits);
  for (int64_t i = 0; i < pad; i++) m.pendingText[i] = kIdeographicSpace;
  memcpy(m.pendingText + pad, m.drawText, sizeof(char16_t) * size_t(digits + 1));
}

// Command 17: a name of the name table; the number width pads it with
// space before it. A name outside the table shows nothing.
Step PendingName(int32_t slot) {
  MessageState& m = g_message;
  const char16_t* name = ReadStringVar(slot);
  if (!name) {
    DebugTrace("message name %d outside the name table", slot);
    return Step::Next;
  }
  size_t length = CopyCut(m.pendingText, kPendingTextUnits, name);
  int64_t pad = int64_t(g_digits.digitCount) - int64_t(length);
  if (pad > 0) m.penX = SaturateInt32(m.penX + pad * m.cellWidth);
  return Step::Text;
}

Step SoundFile(int32_t index) {
  MessageDisplay& d = g_messageDisplay;
  if (d.pageFastForward || ReadLocal(kWordSoundEffects) == 0 || SkipOn() ||
      GetClickState() == kClickStateBoth || !d.effectsGate)
    return Step::Next;
  // The index comes from the script: outside the sound-name table nothing
  // plays.
  if (index < 0 || index >= kNameRows || !g_services.effectNames) {
    DebugTrace("message sound %d outside the sound-name table", index);
    return Step::Next;
  }
  char stem[kNameLength];
  memcpy(stem, g_services.effectNames[index].name, sizeof stem);
  stem[kNameLength - 1] = 0;
  std::string name = std::string(stem) + ".wav";
  TranscriptLine("message sound \"%s\" channel %d", ShownPath(name).c_str(), kSoundFileChannel);
  Devices().stopChannel(kSoundFileChannel);
  Devices().playChannelSound(name.c_str(), kSoundFileChannel, 0);
  return Step::End;
}

Step Voice(uint32_t number) {
  MessageDisplay& d = g_messageDisplay;
  g_message.currentVoice = int32_t(number);
  if (d.pageFastForward || ReadLocal(kWordVoice) != 1 || !Devices().voiceAvailable() || SkipOn() ||
      GetClickState() == kClickStateBoth || !d.effectsGate)
    return Step::Next;
  TranscriptLine("message voice %u", number);
  Devices().playVoice(int(number), 1);
  return Step::End;
}

void NewPage() {
  MessageState& m = g_message;
  RecordBacklogEntry();
  const TextWindow& w = Slot0();
  if (g_textWindows.windows[g_textWindows.currentWindow].open == 1) {
    DrawFrameBox(0);
  } else {
    m.penX = w.x;
    m.penY = w.y;
  }
  if (!g_screen.maskPlaneEnabled) return;
  int64_t x = int64_t(w.x) + w.marginX - 16;
  int64_t y = int64_t(w.y) + w.marginY - m.cellHeight / 2;
  int64_t width = int64_t(w.columns) * w.columnPitch + 32;
  int64_t height = int64_t(w.rows) * w.linePitch + m.cellHeight;
  FillRectColor(kClearIndex, kFullOpacity, 0, SaturateInt32(x), SaturateInt32(y),
                SaturateInt32(width), SaturateInt32(height));
}

Step PageEnd() {
  MessageState& m = g_message;
  MessageDisplay& d = g_messageDisplay;
  m.blockRunning = 0;
  Step step = Step::Next;
  if (d.pageFastForward && g_machine.pc > m.pageStartPc) {
    // The page was passed over: the screen catches up in one go.
    if (LayerModeOn()) SetLayerDisplay(1);
    BringScreenUpToDate(LayerModeOn());
    d.effectsGate = 1;
    step = Step::End;
  }
  d.pageFastForward = 0;
  m.pageStartPc = g_machine.pc;
  if (GetClickState() == kClickStateBoth || SkipOn()) {
    m.currentVoice = kNoMessageVoice;
    return step;
  }
  if (g_cursor.autoMode) {
    // The timed wait runs first, then the wait for the voice's end.
    PushMode(kModeWaitVoice, kVoiceChannel);
    uint32_t due = PlatformMilliseconds() + d.autoPageDelay + kAutoPageWaitMs;
    PushMode(kModeTimedWait, int32_t(due));
  } else {
    SetCursorState(kPageCursorOn);
    PushMode(kModeWaitClick, 0);
    PushMode(kModeWaitRelease, 0);
  }
  return Step::End;
}

Step BlockEnd() {
  g_message.blockRunning = 0;
  Devices().stopSystemSound();
  PopMode();
  g_services.messageResumePc = g_machine.pc;
  // The message is whole: the next one recorded keeps this entry.
  g_services.backlogComplete = 1;
  return Step::End;
}

// The commands as a table, one row per command byte 0-25; 26-254 are
// ignored and 255 ends the block.
typedef Step (*CommandHandler)(const Command& c);
struct CommandRow {
  const char* name;
  CommandHandler handler;
};

template <int32_t MessageState::*Field>
Step SetWord(const Command& c) {
  g_message.*Field = c.value;
  return Step::Next;
}

template <uint8_t MessageState::*Field>
Step SetColor(const Command& c) {
  g_message.*Field = uint8_t(c.value);
  return Step::Next;
}

// 7, 12 and 13 have read their expression and do nothing with it.
Step Ignored(const Command&) { return Step::Next; }
Step Text(const Command&) { return Step::Text; }

Step Number(const Command& c) {
  PendingNumber(c);
  return Step::Text;
}

Step TextMode(const Command& c) {
  g_message.textMode = c.value;
  g_message.autoWrap = c.value == kTextModeInstant;
  return Step::Next;
}

Step Indent(const Command& c) {
  g_message.penX = SaturateInt32(int64_t(g_message.penX) + int64_t(kIndentStep) * c.value);
  return Step::Next;
}

Step SoundFileCommand(const Command& c) { return SoundFile(c.value); }
Step NameCommand(const Command& c) { return PendingName(c.value); }
Step VoiceCommand(const Command& c) { return Voice(c.dword); }
Step PageEndCommand(const Command&) { return PageEnd(); }

Step LineFeedCommand(const Command&) {
  LineFeed();
  return Step::Next;
}

Step Centre(const Command&) {
  g_message.centreNext = 1;
  return Step::Next;
}

Step NewPageCommand(const Command&) {
  NewPage();
  return Step::Next;
}

Step Shake(const Command&) {
  if (!g_messageDisplay.pageFastForward && g_messageDisplay.effectsGate)
    ShakeScreen(kMessageShakeAmplitude, kMessageShakeAmplitude);
  return Step::End;
}

const int kCommandRows = kMsgShake + 1;
// clang-format off
const CommandRow kCommands[kCommandRows] = {
    /*  0 */ {"text", Text},
    /*  1 */ {"number", Number},
    /*  2 */ {"text colour", SetColor<&MessageState::textColorIndex>},
    /*  3 */ {"shadow colour", SetColor<&MessageState::shadowColorIndex>},
    /*  4 */ {"background colour", SetColor<&MessageState::backgroundColorIndex>},
    /*  5 */ {"cell width", SetWord<&MessageState::cellWidth>},
    /*  6 */ {"cell height", SetWord<&MessageState::cellHeight>},
    /*  7 */ {"unused 7", Ignored},
    /*  8 */ {"text speed", SetWord<&MessageState::textSpeed>},
    /*  9 */ {"shadow", SetWord<&MessageState::shadowOn>},
    /* 10 */ {"text mode", TextMode},
    /* 11 */ {"wrap", SetWord<&MessageState::autoWrap>},
    /* 12 */ {"unused 12", Ignored},
    /* 13 */ {"unused 13", Ignored},
    /* 14 */ {"indent", Indent},
    /* 15 */ {"sound file", SoundFileCommand},
    /* 16 */ {"force typing", SetWord<&MessageState::forceTyping>},
    /* 17 */ {"name", NameCommand},
    /* 18 */ {"outline width", SetWord<&MessageState::outlineWidth>},
    /* 19 */ {"outline colour", SetColor<&MessageState::outlineColorIndex>},
    /* 20 */ {"line feed", LineFeedCommand},
    /* 21 */ {"page end", PageEndCommand},
    /* 22 */ {"centre", Centre},
    /* 23 */ {"new page", NewPageCommand},
    /* 24 */ {"voice", VoiceCommand},
    /* 25 */ {"shake", Shake},
};
// clang-format on

Step RunCommand(const Command& c) {
  if (c.code == kMsgBlockEnd) return BlockEnd();
  if (c.code < 0 || c.code >= kCommandRows) return Step::Next;
  return kCommands[c.code].handler(c);
}

// The canvas takes the block's font and style.
void ApplyCanvasStyle(int32_t oldCellWidth, int32_t oldCellHeight) {
  if (!TextCanvasExists()) return;
  const MessageState& m = g_message;
  if (m.cellWidth != oldCellWidth || m.cellHeight != oldCellHeight)
    SetCanvasFont(m.fontFace, m.cellWidth, m.cellHeight, Slot0().columnPitch, Slot0().linePitch);
  SetCanvasTextStyle(m.backgroundColorIndex != 0, m.shadowOn, m.outlineWidth,
                     RgbOf(m.textColorIndex), RgbOf(m.backgroundColorIndex),
                     RgbOf(m.outlineColorIndex), RgbOf(m.shadowColorIndex));
}

bool TypeText() {
  const MessageState& m = g_message;
  const MessageDisplay& d = g_messageDisplay;
  if (g_cursor.autoMode) return !d.pageFastForward;
  if (d.pageFastForward || m.textMode == kTextModeInstant || m.textSpeed == 0) return false;
  if (m.forceTyping) return true;
  return ReadLocal(kWordTextDisplay) != kTextDisplayNoWait && !SkipOn() && GetClickState() == 0;
}

// The pending text appears: typed (mode 2) or drawn at once.
int ShowPendingText() {
  MessageState& m = g_message;
  if (m.centreNext == 1) {
    const TextWindow& w = Slot0();
    int64_t c = int64_t(w.columns) * w.columnPitch - MessageTextWidth(m.pendingText, m.cellWidth);
    if (c > 0) m.penX = SaturateInt32(m.penX + c / 2);
    m.centreNext = 0;
  }
  if (TypeText()) {
    PushMode(kModeMessageTyping, 0);
    return 1;
  }
  CopyCut(m.drawText, kDrawTextUnits, m.pendingText);
  DrawMessageBuffer();
  return 0;
}

}  // namespace

const MessageDevices kMessageDevices = {
    VoiceDataPresent, PlayVoice, StopChannel, PlayChannelSound, StopSystemSound, DrawWithWriter,
};

int64_t MessageTextWidth(const char16_t* text, int32_t cellWidth) {
  int64_t width = 0;
  for (const char16_t* p = text; *p; p++) width += *p >= 256 ? cellWidth : cellWidth / 2;
  return width;
}

void DrawMessageBuffer() { Devices().drawText(); }

int NumberToWideText(int32_t value) {
  char16_t* out = g_message.drawText;
  int n = 0;
  int64_t v = value;
  if (v < 0) {
    out[n++] = kFullWidthMinus;
    v = -v;
  }
  char digits[16];
  int count = snprintf(digits, sizeof digits, "%lld", static_cast<long long>(v));
  for (int i = 0; i < count; i++) out[n++] = char16_t(kFullWidthZero + (digits[i] - '0'));
  out[n] = 0;
  return n;
}

void LineFeed() {
  MessageState& m = g_message;
  const TextWindow& w = Slot0();
  if (int64_t(m.penY) < int64_t(w.y) + int64_t(w.linePitch) * (int64_t(w.rows) - 1))
    m.penY = WrapAdd32(m.penY, w.linePitch);
  else
    ScrollTextWindow(SelectTextTarget());
  m.penX = w.x;
}

int ExecMessageCommands() {
  MessageState& m = g_message;
  const int32_t oldCellWidth = m.cellWidth, oldCellHeight = m.cellHeight;
  m.blockRunning = 1;
  g_machine.codeOverrun = 0;
  int last = kMsgBlockEnd;
  // An expression may jump (code 9), so a damaged block could lead back to
  // itself; after as many commands as the code has bytes it is no block.
  for (uint32_t items = 0;; items++) {
    Command c = ReadCommand();
    if (g_machine.codeOverrun || items > g_machine.scriptCodeSize) {
      DebugTrace("message block runs off its code at %u", g_machine.pc);
      c.code = kMsgBlockEnd;
    }
    last = c.code;
    Step step = RunCommand(c);
    if (step == Step::Next) continue;
    if (step == Step::Text) last = kMsgText;
    break;
  }
  ApplyCanvasStyle(oldCellWidth, oldCellHeight);
  if (last >= kMsgTextColor) return 1;
  return ShowPendingText();
}

int RevealMessageStep() {
  MessageState& m = g_message;
  const MessageDisplay& d = g_messageDisplay;
  bool typing =
      (m.textSpeed != 0 && !d.pageFastForward && ReadLocal(kWordTextDisplay) == kTextDisplayTyped &&
       !SkipOn() && GetClickState() == 0) ||
      m.forceTyping || g_cursor.autoMode;
  if (typing) {
    m.drawText[0] = m.pendingText[0];
    m.drawText[1] = 0;
    size_t pending = TextLength(m.pendingText);
    if (pending <= 1) PopMode();
    if (pending > 0) memmove(m.pendingText, m.pendingText + 1, sizeof(char16_t) * pending);
    uint32_t delay = uint32_t(m.textSpeed) * 10u;
    if (g_cursor.autoMode) {
      // The settings keep the speed within 1-10; held there, the unsigned
      // arithmetic cannot wrap to a wait of weeks.
      uint32_t speed = uint32_t(std::clamp(g_messageDisplay.autoModeSpeed,
                                           int32_t(kAutoModeSpeedMin), int32_t(kAutoModeSpeedMax)));
      delay = (11u - speed) * delay * 20u / 100u;
    }
    PushMode(kModeTimedWait, int32_t(PlatformMilliseconds() + delay));
  } else {
    CopyCut(m.drawText, kDrawTextUnits, m.pendingText);
    m.pendingText[0] = 0;
    PopMode();
  }
  DrawMessageBuffer();
  return 1;
}

void BringScreenUpToDate(int layerTrack) {
  // Presentation comes back on before the flush: a flush made while it is
  // still held back would only be collected, and the screen would stay
  // behind what the deferral drew.
  g_screen.presentMode = 1;
  if (layerTrack)
    PlayLayerTrack(kAllLayers, 0);
  else
    RefreshRect(g_services.trackRequest ? kCatchUpTransition : 0, 0, 0, g_screen.frameWidth,
                g_screen.frameHeight);
  // The frame tick steps the transition on; the sleep lets the clock move
  // between its steps.
  while (g_transition.transitionActive && g_platform->windowExists()) {
    FrameTick();
    PlatformSleep(1);
  }
  g_services.trackRequest = 0;
}

void ClearAutoWait() { g_messageDisplay.autoPageDelay = 0; }

// No saved text setting exists for the reload of a saved screen to bring
// back: nothing saves one. The step stays named where the reload takes it.
void RestoreTextSetting() {}

// Nothing reads a switch that allows picture refresh: the picture opcodes
// refresh as they always do. The step stays named where the opcodes take it.
void AllowPictureRefresh() {}

void InitMessageWindows() {
  g_textWindows = TextWindows{};
  g_messageDisplay.clickAreaCount = 0;
}

void ReleaseMessageWindows() {
  // The stack of open windows has been unwound; its records go. The window
  // records stay: the script that starts again counts on the windows it
  // defined, as the system words that count them stay.
  for (WindowSave& s : g_frameBoxes.textWindowSaves) {
    free(s.pixels);
    s = WindowSave{};
  }
  g_frameBoxes.textWindowSaveCount = 0;
}

void ResetMessageDisplay() {
  g_messageDisplay = MessageDisplay{};
  g_messageDisplay.devices = &kMessageDevices;
  g_messageDisplay.effectsGate = 1;
  g_messageDisplay.autoModeSpeed = kDefaultAutoModeSpeed;
}
