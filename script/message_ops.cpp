/*
 * Handlers for the opcodes of message windows, text display, the mask plane, the backlog and
 * pointer input. Each reads its operands from the script stream and acts on shared global state.
 * Opened windows sit on a stack of saved screen areas in g_frameBoxes; they are closed newest
 * first and can be taken again from the current screen. One copy of the mask plane is kept in
 * g_messageOps between the save and restore opcodes, tagged with the frame size it was taken at.
 * The backlog replay swaps in the script buffer and runs one recorded message block through the
 * mode stack. It then puts back the machine and service state it changed.
 */
#include "script/message_ops.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/clip.h"
#include "engine/input.h"
#include "engine/mainloop.h"
#include "engine/window.h"
#include "platform/platform.h"
#include "screen/draw.h"
#include "screen/mask.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/text_canvas.h"
#include "screen/text_window.h"
#include "script/machine.h"
#include "script/message.h"
#include "script/services.h"
#include "script/system_ops.h"
#include "script/system_words.h"
#include "script/vars.h"

MessageOpsState g_messageOps;

namespace {

const int kShortForm = 0xFF;
const int kFullOpacity = 100;

struct Rect {
  int32_t x, y, w, h;
};

// Accepts 0 to kTextWindowCount - 1. Any other number is traced with the running opcode and
// refused, so callers return without indexing g_textWindows.
bool ValidWindow(int32_t window) {
  if (window >= 0 && window < kTextWindowCount) return true;
  DebugTrace("opcode %u: message window %d refused", g_machine.currentOpcode, window);
  return false;
}

Rect WholeFrame() { return Rect{0, 0, g_screen.frameWidth, g_screen.frameHeight}; }

// A byte, and unless it is 255 four expressions: the rectangle, else the
// one the caller gives.
bool ReadOptionalRect(Rect* r) {
  if (FetchScriptByte() == kShortForm) return false;
  r->x = EvalExpr();
  r->y = EvalExpr();
  r->w = EvalExpr();
  r->h = EvalExpr();
  return true;
}

// The newest open window closes: the screen under it comes back.
void CloseNewestWindow() {
  // The window number is read before the restore. The closing loop relies on the restore shrinking
  // textWindowSaveCount, so only before it runs is this record the one being closed. Callers check
  // that the count is above 0 first.
  int top = g_frameBoxes.textWindowSaveCount - 1;
  int window = g_frameBoxes.textWindowSaves[top].window;
  RestoreUnderWindow(1);
  if (window >= 0 && window < kTextWindowCount) g_textWindows.windows[window].open = 0;
}

void FreeMaskCopy() {
  free(g_messageOps.maskCopy);
  g_messageOps.maskCopy = nullptr;
  g_messageOps.maskCopyWidth = g_messageOps.maskCopyHeight = 0;
}

size_t MaskPlaneBytes() {
  // Two bytes per pixel, computed in size_t so that a large frame's product does not overflow int.
  return size_t(g_screen.frameWidth) * size_t(g_screen.frameHeight) * sizeof(uint16_t);
}

// The replay's loop: the block runs until its text is on screen; typed text
// is drawn at once. Any wait but the block's own (a page end's click or
// timed wait, the end of the block) ends it.
void ReplayBlock(int32_t depth) {
  // Each pass runs at least one command, and a block cannot hold more
  // commands than its code has bytes.
  for (uint32_t pass = 0; pass <= g_machine.scriptCodeSize; pass++) {
    ModeEntry* top = TopMode();
    // Stops once the block and everything it pushed are gone. depth is the mode-stack height from
    // before the replay pushed its block.
    if (!top || g_modes.top <= depth) return;
    if (top->mode == kModeMessageTyping) {
      MessageState& m = g_message;
      size_t n = 0;
      // At most kDrawTextUnits - 1 units are copied, so the terminator always fits. The pending
      // text is then emptied so it is not typed out a second time.
      for (; n + 1 < size_t(kDrawTextUnits) && m.pendingText[n]; n++)
        m.drawText[n] = m.pendingText[n];
      m.drawText[n] = 0;
      m.pendingText[0] = 0;
      DrawMessageBuffer();
      PopMode();
      continue;
    }
    if (top->mode != kModeMessageBlock) return;
    ExecMessageCommands();
  }
  DebugTrace("backlog replay at %u does not end", g_machine.pc);
}

}  // namespace

// Both operands are read before the window is checked, so a refused window still leaves the script
// on the next instruction. A frame of 0 saves nothing, and an already open window is not saved
// twice. Frames of 1 or less have the plain frame box drawn.
int OpOpenMessageWindow() {
  int32_t window = EvalExpr();
  int32_t frame = EvalExpr();
  if (!ValidWindow(window)) return 0;
  SelectTextWindow(window);
  TextPositionFromWindow();
  TextWindow& w = g_textWindows.windows[window];
  // The window is marked open only when its area could be saved.
  if (frame != 0 && w.open == 0 && SaveUnderWindowAs(window, 0, frame)) w.open = frame;
  if (frame <= 1) DrawFrameBox(0);
  return 0;
}

int OpCloseMessageWindow() {
  // A byte of 0 closes every saved window, newest first; any other byte closes only the newest.
  // With nothing saved, both forms do nothing.
  int all = FetchScriptByte() == 0;
  if (g_frameBoxes.textWindowSaveCount <= 0) return 0;
  do CloseNewestWindow();
  while (all && g_frameBoxes.textWindowSaveCount > 0);
  return 0;
}

int OpDropMessageWindows() {
  // Works on the window count kept in a local word: a nonzero byte takes one off and 0 clears it.
  // For example, a count of 0 with the one-window form stays 0.
  int one = FetchScriptByte() != 0;
  // The count never goes below 0: a negative count would make the next
  // window added land on no record at all.
  int32_t count = ReadLocal(kWordMessageWindow);
  WriteLocal(kWordMessageWindow, one ? std::max(count - 1, 0) : 0);
  return 0;
}

int OpRedrawSavedWindows() {
  // The areas are taken again from the screen as it is now, each the size
  // its save had, in stack order.
  int count = g_frameBoxes.textWindowSaveCount;
  // Sized to the save stack's limit. The window numbers are kept aside because each record's
  // pixels are freed before anything is saved again.
  int windows[kWindowSaveLimit];
  for (int i = 0; i < count; i++) {
    WindowSave& s = g_frameBoxes.textWindowSaves[i];
    windows[i] = s.window;
    free(s.pixels);
    s.pixels = nullptr;
  }
  g_frameBoxes.textWindowSaveCount = 0;
  for (int i = 0; i < count; i++) {
    int window = windows[i];
    if (window < 0 || window >= kTextWindowCount) window = 0;
    SaveUnderWindowAs(windows[i], window, 2);
  }
  return 0;
}

int OpShowMessage() {
  RecordBacklogEntry();
  if (g_systemOps.messageMode == 1) g_services.buttonEvent = 0;
  PushMode(kModeMessageBlock, 0);
  return 0;
}

int OpSetTextColors() {
  int32_t text = EvalExpr();
  int32_t shadow = EvalExpr();
  int32_t background = EvalExpr();
  g_message.textColorIndex = uint8_t(text);
  g_message.shadowColorIndex = uint8_t(shadow);
  g_message.backgroundColorIndex = uint8_t(background);
  return 0;
}

int OpSetFontSize() {
  int32_t width = EvalExpr();
  int32_t height = EvalExpr();
  g_message.cellWidth = width;
  g_message.cellHeight = height;
  return 0;
}

int OpMaskPlaneSwitch() {
  g_screen.maskPlaneEnabled = EvalExpr();
  return 0;
}

int OpClearWindowArea() {
  int32_t window = EvalExpr();
  int32_t color = EvalExpr();
  Rect r;
  bool given = ReadOptionalRect(&r);
  if (!ValidWindow(window)) return 0;
  if (!given) {
    const TextWindow& w = g_textWindows.windows[window];
    // The default area is the window's text area from its margin: columns * columnPitch + 16 wide
    // and rows * linePitch + 1 high, saturated from 64 bits. For example, 20 columns of pitch 24
    // and 4 rows of pitch 26 give 496 x 105.
    r = Rect{SaturateInt32(int64_t(w.x) + w.marginX), SaturateInt32(int64_t(w.y) + w.marginY),
             SaturateInt32(int64_t(w.columns) * w.columnPitch + 16),
             SaturateInt32(int64_t(w.rows) * w.linePitch + 1)};
  }
  FillRectColor(color, kFullOpacity, 0, r.x, r.y, r.w, r.h);
  return 0;
}

int OpMaskPlaneOpacity() {
  int32_t opacity = EvalExpr();
  Rect r = WholeFrame();
  ReadOptionalRect(&r);
  SetMaskPlaneOpacity(opacity, r.x, r.y, r.w, r.h);
  RefreshRect(0, r.x, r.y, r.w, r.h);
  return 0;
}

int OpCopyPaletteToColors() {
  if (!g_palettes.palette) return 0;
  // The palette's red, green and blue become the colour table's blue, green and red for all 256
  // entries, and the flags carry over.
  for (int i = 0; i < 256; i++) {
    const PaletteEntry& p = g_palettes.palette[i];
    g_screen.colorTable[i] = ColorEntry{p.blue, p.green, p.red, p.flags};
  }
  return 0;
}

int OpFillScreenArea() {
  int32_t color = EvalExpr();
  int32_t opacity = EvalExpr();
  Rect r = WholeFrame();
  ReadOptionalRect(&r);
  FillRectColor(color, opacity, 0, r.x, r.y, r.w, r.h);
  return 0;
}

int OpScrollMaskPlane() {
  int32_t mode = EvalExpr();
  int32_t dx = EvalExpr();
  int32_t dy = EvalExpr();
  ScrollMaskPlane(mode, dx, dy);
  return 0;
}

int OpSaveMaskPlane() {
  if (g_textCanvas.on) SaveTextCanvas();
  // The previous copy is freed first, so at most one copy exists. A failed allocation leaves none,
  // and the restore then only restores the text canvas.
  FreeMaskCopy();
  if (!g_screen.maskPlane) return 0;
  size_t bytes = MaskPlaneBytes();
  g_messageOps.maskCopy = static_cast<uint16_t*>(malloc(bytes));
  if (!g_messageOps.maskCopy) return 0;
  memcpy(g_messageOps.maskCopy, g_screen.maskPlane, bytes);
  g_messageOps.maskCopyWidth = g_screen.frameWidth;
  g_messageOps.maskCopyHeight = g_screen.frameHeight;
  return 0;
}

int OpRestoreMaskPlane() {
  // The byte is read on every path. A nonzero value keeps the copy, and is passed to the canvas
  // restore, so the same copy can be restored again.
  int keep = FetchScriptByte();
  if (g_textCanvas.on) RestoreTextCanvas(keep);
  if (!g_messageOps.maskCopy) return 0;
  // A copy of a frame of another size would be read or written past its
  // end: it is dropped.
  bool fits = g_screen.maskPlane && g_messageOps.maskCopyWidth == g_screen.frameWidth &&
              g_messageOps.maskCopyHeight == g_screen.frameHeight;
  if (!fits) {
    DebugTrace("kept mask plane of %d x %d dropped", g_messageOps.maskCopyWidth,
               g_messageOps.maskCopyHeight);
    FreeMaskCopy();
    return 0;
  }
  memcpy(g_screen.maskPlane, g_messageOps.maskCopy, MaskPlaneBytes());
  if (!keep) FreeMaskCopy();
  RefreshRect(0, 0, 0, g_screen.frameWidth, g_screen.frameHeight);
  return 0;
}

int OpReplayBacklog() {
  // Read unsigned: a negative entry number, like one above 255, is the
  // newest entry.
  uint32_t n = uint32_t(EvalExpr());
  // Entry 0 is the newest and is stored at the array's end, so n = 2 reads backlog[kBacklogEntries
  // - 3].
  if (n >= uint32_t(kBacklogEntries)) n = 0;
  g_message.currentVoice = kNoMessageVoice;
  const BacklogEntry entry = g_services.backlog[kBacklogEntries - 1 - n];
  // Position 0 marks an empty entry. Nothing is replayed, and only the current voice has changed.
  if (entry.position == 0) return 0;
  const int skip = g_window.skipMode;
  const uint8_t* code = g_machine.scriptCode;
  const uint32_t codeSize = g_machine.scriptCodeSize, pc = g_machine.pc;
  const uint32_t resume = g_services.messageResumePc;
  // Showing old text again must not add it to the backlog once more.
  const int recording = g_services.backlogRecording, complete = g_services.backlogComplete;
  SetScriptCode(g_machine.scriptBuffer, g_machine.scriptLength);
  g_window.skipMode = 0;
  g_services.backlogRecording = 0;
  WriteLocal(kWordResult, entry.tag);
  g_machine.pc = uint32_t(entry.position);
  // Taken before the push, so that ReplayBlock and the pop loop below stop at exactly the modes
  // that were there before.
  const int32_t depth = g_modes.top;
  PushMode(kModeMessageBlock, 0);
  ReplayBlock(depth);
  while (g_modes.top > depth && ModeStackLive()) PopMode();
  SetCursorState(0);
  g_machine.codeOverrun = 0;
  SetScriptCode(code, codeSize);
  g_window.skipMode = skip;
  g_machine.pc = pc;
  g_services.messageResumePc = resume;
  g_services.backlogRecording = recording;
  g_services.backlogComplete = complete;
  return 0;
}

int OpSetBacklogTag() {
  g_services.backlogTag = EvalExpr();
  return 0;
}

int OpClearScriptWork() {
  ClearScriptWork();
  return 0;
}

int OpCountBacklog() {
  // Counts filled entries from the newest back and stops at the first empty one, so the result
  // lies between 0 and kBacklogEntries.
  int32_t count = 0;
  while (count < kBacklogEntries && g_services.backlog[kBacklogEntries - 1 - count].position != 0)
    count++;
  WriteLocal(kWordResult, count);
  return 0;
}

int OpBeginChoice() {
  // In message mode 1, any deferred refresh is shown, the deferral and button event are cleared,
  // and the resume point is set here. Otherwise the resume point moves only when no button event
  // is pending.
  if (g_systemOps.messageMode == 1) {
    if (g_services.deferredRefresh) {
      // What the deferral held back is shown before the choice.
      SetLayerDisplay(1);
      BringScreenUpToDate(LayerModeOn() && g_services.trackRequest);
    }
    g_services.deferredRefresh = 0;
    g_services.buttonEvent = 0;
    AllowPictureRefresh();
    g_services.messageResumePc = g_machine.pc;
  } else if (!g_services.buttonEvent) {
    g_services.messageResumePc = g_machine.pc;
  }
  if (g_cursor.autoMode) {
    g_cursor.cursorFrame = kChoiceCursorFrame;
    UpdateCursorShape();
  }
  BeginTextChoice();
  return 0;
}

int OpScanKeys() {
  WriteLocal(kWordResult, ScanKeys());
  // A frame passes between polls.
  g_modes.runAgain = 0;
  return 0;
}

int OpAddClickArea() {
  int32_t value = EvalExpr();
  int32_t left = EvalExpr();
  int32_t top = EvalExpr();
  int32_t right = EvalExpr();
  int32_t bottom = EvalExpr();
  AddClickArea(uint8_t(value), left, top, right, bottom);
  return 0;
}

int OpPollClickAreas() {
  PollClickAreas();
  g_modes.runAgain = 0;
  return 0;
}

int OpClickAreaAtCursor() {
  WriteLocal(kWordResult, ClickAreaAt(GetCursorX(), GetCursorY()));
  return 0;
}

int OpClearClickAreas() {
  g_messageDisplay.clickAreaCount = 0;
  return 0;
}

int OpReadCursor() {
  // A value below 1 gives 0, and one at or past the limit gives the limit itself. With a frame
  // width of 640, x = -5 reads 0 and x = 700 reads 640.
  auto clamp = [](int v, int limit) { return v < 1 ? 0 : v >= limit ? limit : v; };
  WriteLocal(kWordCursorX, clamp(GetCursorX(), g_screen.frameWidth));
  WriteLocal(kWordCursorY, clamp(GetCursorY(), g_screen.frameHeight));
  return 0;
}

int OpReadPixel() {
  int fromSaved = FetchScriptByte() != 0;
  // Only 8-bit frames are read. On a true-colour frame, or with no buffer, the result word is left
  // unwritten.
  if (g_screen.trueColor || g_screen.frameWidth <= 0 || g_screen.frameHeight <= 0) return 0;
  uint8_t* buffer = fromSaved ? g_screen.savedBuffer : g_screen.backBuffer;
  if (!buffer) return 0;
  int x = std::clamp(GetCursorX(), 0, g_screen.frameWidth - 1);
  int y = std::clamp(GetCursorY(), 0, g_screen.frameHeight - 1);
  WriteLocal(kWordResult, ScreenRow(buffer, y, 1)[x]);
  return 0;
}

void ResetMessageOps() { FreeMaskCopy(); }
