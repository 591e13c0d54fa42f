/*
 * Keeps a stack of platform text-entry boxes: creating one pushes a box built from the pending
 * request and the name buffer's text, closing pops the newest and reads its text back into the
 * name buffer, and a reset closes every open box. Boxes therefore close in the reverse order of
 * opening.
 */
#include "screen/text_input.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/text.h"
#include "screen/screen.h"

TextInputState g_textInput;

namespace {

const char kBoxFaceUtf8[] = "ＭＳゴシック";

// A size from the script: what a box on a screen can be.
int BoxSide(int64_t v) { return int(std::clamp<int64_t>(v, 1, kMaxFrameSide)); }

}  // namespace

void CreateTextInputEdit() {
  TextInputState& t = g_textInput;
  // A refused box leaves count unchanged, so no later close pops it.
  if (t.count >= kTextInputBoxLimit) {
    DebugTrace("text input box refused: %d are open", t.count);
    return;
  }
  TextInputBox& box = t.boxes[t.count++];
  box = TextInputBox{};
  box.textColor = t.request.textColor & 0xFFFFFF;
  box.backgroundColor = t.request.backgroundColor & 0xFFFFFF;
  memcpy(box.defaultText, t.nameBuffer, sizeof box.defaultText);
  // Terminated at the last unit even when the name buffer was not.
  box.defaultText[kNameBufferUnits - 1] = 0;
  std::string face = Utf8ToCp932(kBoxFaceUtf8);
  const TextInputRequest& r = t.request;
  PlatformTextBox spec = {r.x,
                          r.y,
                          BoxSide(int64_t(r.columns) * r.cellWidth),
                          BoxSide(r.cellHeight),
                          box.textColor,
                          box.backgroundColor,
                          face.c_str(),
                          BoxSide(r.cellWidth),
                          BoxSide(r.cellHeight),
                          box.defaultText};
  // Without a platform the box still takes a slot with handle 0; closing it only clears the name
  // buffer.
  box.platformBox = g_platform ? g_platform->textBoxOpen(spec) : 0;
}

void CloseTextInputEdit() {
  TextInputState& t = g_textInput;
  if (t.count <= 0) return;
  TextInputBox& box = t.boxes[--t.count];
  // The name buffer takes 35 units and the terminator; a longer text is cut.
  memset(t.nameBuffer, 0, sizeof t.nameBuffer);
  if (g_platform && box.platformBox) {
    g_platform->textBoxText(box.platformBox, t.nameBuffer, kNameBufferUnits);
    g_platform->textBoxClose(box.platformBox);
  }
  box = TextInputBox{};
}

void ResetTextInput() {
  while (g_textInput.count > 0) {
    TextInputBox& box = g_textInput.boxes[--g_textInput.count];
    if (g_platform && box.platformBox) g_platform->textBoxClose(box.platformBox);
  }
  g_textInput = TextInputState{};
}
