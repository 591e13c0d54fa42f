// Text choices and the script's click areas.
#include <algorithm>

#include "core/clip.h"
#include "core/modes.h"
#include "engine/choice.h"
#include "engine/input.h"
#include "platform/platform.h"
#include "screen/draw.h"
#include "screen/screen.h"
#include "screen/text_window.h"
#include "script/machine.h"
#include "script/message.h"
#include "script/system_words.h"
#include "script/vars.h"

namespace {

struct ChoiceOperands {
  int32_t window, key, cancelMode, useDefault, framed;
  uint32_t end;
};

// The block list's first block that matches the key, its count read and the
// script left at its first string; false when the list ends first (or is
// damaged), with the script at the end offset.
bool FindChoiceBlock(int32_t key, uint32_t end, int* count) {
  for (;;) {
    uint32_t blockStart = g_machine.pc;
    int first = FetchScriptByte();
    if (first == kChoiceListEnd || g_machine.codeOverrun) break;
    bool match = first == kChoiceAlways;
    if (!match) {
      // Each condition byte is compared in turn; the last one decides.
      for (int c = first; c != kChoiceConditionEnd && !g_machine.codeOverrun; c = FetchScriptByte())
        match = c == key;
    }
    *count = FetchScriptByte();
    uint32_t next = FetchScriptDword();
    if (g_machine.codeOverrun) break;
    if (match) return true;
    // The list must move forward, or a damaged one would loop.
    if (next <= blockStart) {
      DebugTrace("choice block at %u leads back to %u", blockStart, next);
      break;
    }
    g_machine.pc = next;
  }
  g_machine.pc = end;
  return false;
}

// The choices' lines, each centred on the window's line.
void DrawChoiceLines(const TextWindow& w, int count) {
  MessageState& m = g_message;
  const uint8_t background = m.backgroundColorIndex;
  const int32_t textSpeed = m.textSpeed;
  // Behind the text a box in colour 0 when the mask plane is off; none when
  // it is on.
  m.backgroundColorIndex = g_screen.maskPlaneEnabled ? 0 : 1;
  m.autoWrap = 0;
  m.textSpeed = 0;
  const int32_t lineStart = SaturateInt32(int64_t(w.x) + w.marginX);
  const int64_t lineWidth = int64_t(w.columns) * w.columnPitch;
  for (int i = 0; i < count && !g_machine.codeOverrun; i++) {
    // Strings are cut to the draw buffer; the script still moves past them.
    FetchScriptWideText(m.drawText, kDrawTextUnits);
    int64_t width = MessageTextWidth(m.drawText, m.cellWidth);
    m.penX = SaturateInt32(lineStart + std::max<int64_t>(lineWidth - width, 0) / 2);
    DrawMessageBuffer();
    m.penX = lineStart;
    m.penY = SaturateInt32(int64_t(m.penY) + w.linePitch);
  }
  m.backgroundColorIndex = background;
  m.textSpeed = textSpeed;
  m.autoWrap = 1;
}

}  // namespace

void BeginTextChoice() {
  ChoiceOperands op;
  op.window = EvalExpr();
  op.key = EvalExpr();
  op.cancelMode = EvalExpr();
  op.useDefault = EvalExpr();
  op.framed = EvalExpr();
  op.end = FetchScriptDword();
  if (g_machine.codeOverrun) return;
  if (op.window < 0 || op.window >= kTextWindowCount) {
    DebugTrace("choice window %d refused", op.window);
    g_machine.pc = op.end;
    return;
  }
  if (g_messageDisplay.choiceCancelOverride) op.cancelMode = 1;
  SelectTextWindow(op.window);
  TextWindow& own = g_textWindows.windows[op.window];
  TextWindow& w = g_textWindows.windows[0];
  const int32_t left = SaturateInt32(int64_t(w.x) + w.marginX);
  const int32_t top = SaturateInt32(int64_t(w.y) + w.marginY);
  SetTextCursor(left, top);
  if (op.framed && own.open) {
    // Its save goes to the top of the stack and the screen under it comes
    // back; the window opens again over what is there now.
    int save = FindWindowSave(op.window);
    if (save >= 0) {
      RaiseWindowSave(save);
      RestoreUnderWindow(1);
    }
    own.open = 0;
  }
  const int defaultChoice = op.useDefault == 1 ? own.lastChoice : -1;
  int count = 0;
  if (!FindChoiceBlock(op.key, op.end, &count)) return;
  w.rows = count;
  if (op.framed) {
    // The window joins the stack only with its saved area, so that closing
    // it never takes back another window's area.
    if (SaveUnderWindowAs(op.window, 0, 1)) own.open = 1;
    DrawFrameBox(0);
    // The box puts the pen at the window's corner; the lines start where
    // the choice area says they are.
    SetTextCursor(left, top);
  }
  DrawChoiceLines(w, count);
  ChoiceArea area;
  area.left = left;
  area.top = top;
  area.width = SaturateInt32(int64_t(w.columns) * w.columnPitch);
  area.linePitch = w.linePitch;
  area.lineHeight = w.linePitch;
  area.count = count;
  area.cancelMode = op.cancelMode;
  area.defaultChoice = defaultChoice;
  LayoutChoices(area);
  PushMode(kModeChoiceInput, 0);
  g_machine.pc = op.end;
}

int ClickAreaAt(int x, int y) {
  const MessageDisplay& d = g_messageDisplay;
  for (int i = 0; i < d.clickAreaCount; i++) {
    const ClickArea& a = d.clickAreas[i];
    if (x >= a.left && x < a.right && y >= a.top && y < a.bottom) return a.value;
  }
  return 0;
}

void PollClickAreas() {
  int32_t result = -1;
  switch (GetClickState()) {
    case 1:
    case kClickStateBoth: {
      int x = GetCursorX(), y = GetCursorY();
      if (x >= 0 && x < g_screen.frameWidth && y >= 0 && y < g_screen.frameHeight)
        result = ClickAreaAt(x, y);
      break;
    }
    case 2:
      result = -2;
      break;
    default:
      break;
  }
  WriteLocal(kWordResult, result);
}

bool AddClickArea(uint8_t value, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  MessageDisplay& d = g_messageDisplay;
  if (d.clickAreaCount >= kClickAreaLimit) {
    DebugTrace("click area %d refused: the table holds %d", d.clickAreaCount + 1,
               int(kClickAreaLimit));
    return false;
  }
  d.clickAreas[d.clickAreaCount++] = ClickArea{value, left, top, right, bottom};
  return true;
}
