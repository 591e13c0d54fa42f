#include "script/message_text.h"

#include "core/clip.h"
#include "core/game.h"
#include "screen/text_canvas.h"
#include "screen/text_window.h"

const MessageCanvas kTextCanvasWriter = {DrawCanvasChar, ScrollTextCanvas};

int DrawMessageText(const char16_t* text) { return DrawMessageTextTo(kTextCanvasWriter, text); }

int DrawMessageTextTo(const MessageCanvas& canvas, const char16_t* text) {
  const TextWindow& w = g_textWindows.windows[0];
  MessageState& m = g_message;
  if (!text || !text[0]) return 0;
  const int32_t left = WrapAdd32(w.x, w.marginX), top = WrapAdd32(w.y, w.marginY);
  const int32_t lineWidth = WrapMul32(w.columns, w.columnPitch);
  for (const char16_t* p = text; *p; ++p) {
    const char16_t c = *p;
    // Closing punctuation stays at the end of the line, past the edge.
    if (m.autoWrap && int64_t(m.penX) >= int64_t(left) + lineWidth && !IsNoBreakChar(c)) {
      if (int64_t(m.penY) < int64_t(top) + int64_t(w.linePitch) * (int64_t(w.rows) - 1))
        m.penY = WrapAdd32(m.penY, w.linePitch);
      else
        canvas.scroll(left, WrapSub32(g_game.screenHeight, top), lineWidth,
                      WrapMul32(w.rows, w.linePitch), w.linePitch);
      m.penX = left;
    }
    // The canvas counts rows up from the bottom of the screen; the margin is
    // taken off once more, as the writer always has.
    canvas.drawChar(c, m.penX, WrapSub32(WrapSub32(g_game.screenHeight, w.marginY), m.penY));
    m.penX = WrapAdd32(m.penX, c >= 256 ? m.cellWidth : m.cellWidth / 2);
  }
  return 1;
}
