// The icon-set opcodes: 296-312 work on the first set, 313-325 on the
// second. Names are stored inline in the script; a name of 64 bytes or more
// does not fit the copy buffer and refuses its opcode (all its operands are
// still read).
#include <cstdlib>

#include "core/modes.h"
#include "data/pack.h"
#include "platform/platform.h"
#include "screen/icon.h"
#include "script/button_ops.h"
#include "script/machine.h"
#include "script/system_words.h"
#include "script/vars.h"

namespace {

// A name copied out of the script, with whether it fitted the copy buffer whole.
struct Name {
  char text[kIconNameSize];
  bool fits;
};

// The name fits only when the count FetchScriptText gives back is below the buffer's size, so a
// 64-byte buffer takes names of at most 63 bytes.
Name ReadName() {
  Name n;
  n.fits = FetchScriptText(n.text, sizeof n.text) < sizeof n.text;
  if (!n.fits) DebugTrace("icon name of 64 bytes or more refused");
  return n;
}

Icon* First() { return g_iconSets.first; }
Icon* Second() { return g_iconSets.second; }

// The pack entry is loaded from g_machine.currentScn and currentGrp after the reference is read,
// and is freed on every path. A failed load gives null and nothing is reported here. Loaded data
// that the set refuses is reported as pack damage.
void LoadImages(Icon* icon) {
  ReadResourceRef();
  uint32_t length = 0;
  uint8_t* data = LoadPackEntryOrReport(g_machine.currentScn, g_machine.currentGrp, &length);
  if (data && icon && !LoadIconImages(icon, data, length)) {
    NotePackDamage("it is no icon image set");
    ReportPackFault();
  }
  free(data);
}

// Every operand is read before the fit check, so a refused name still leaves the script position
// after the whole instruction. A byte of 0xFF places the item at its image and no x and y follow;
// any other byte is followed by x and y.
void AddItem(Icon* icon) {
  Name name = ReadName(), image = ReadName();
  int32_t value = EvalExpr();
  bool atImage = FetchScriptByte() == 0xFF;
  int32_t x = 0, y = 0;
  if (!atImage) {
    x = EvalExpr();
    y = EvalExpr();
  }
  if (!name.fits || !image.fits) return;
  if (atImage)
    AddIconItemAtImage(icon, name.text, image.text, value);
  else
    AddIconItem(icon, name.text, image.text, value, x, y);
}

// A refused binding is only traced; the script goes on.
void WheelItem(Icon* icon) {
  Name name = ReadName();
  int32_t direction = EvalExpr();
  if (name.fits && !SetIconWheelItem(icon, name.text, direction))
    DebugTrace("icon wheel binding %d refused", direction);
}

// The colour is a raw 32-bit operand, not an expression.
void ColorImage(Icon* icon) {
  Name name = ReadName();
  int32_t x = EvalExpr(), y = EvalExpr(), w = EvalExpr(), h = EvalExpr();
  uint32_t color = FetchScriptDword();
  if (name.fits) AddIconColorImage(icon, name.text, x, y, w, h, color);
}

void Origin(Icon* icon) {
  int32_t x = EvalExpr();
  int32_t y = EvalExpr();
  SetIconOrigin(icon, x, y);
}

void EnableItem(Icon* icon) {
  Name name = ReadName();
  int32_t on = EvalExpr();
  if (name.fits) SetIconItemEnabled(icon, name.text, on);
}

// Only a value of exactly 1 shows the set; 0, 2 or any other value hides it.
void ShowOrHide(Icon* icon) {
  if (EvalExpr() == 1)
    ShowIcon(icon);
  else
    HideIcon(icon);
}

// The result word is 1 while the set is still waiting for a choice.
void StillWaiting(Icon* icon) { WriteLocal(kWordResult, IsIconDone(icon) ? 0 : 1); }

}  // namespace

int OpLoadIconImages() {
  LoadImages(First());
  return 0;
}

int OpAddIconItem() {
  AddItem(First());
  return 0;
}

int OpIconWheel() {
  WheelItem(First());
  return 0;
}

int OpAddIconColorImage() {
  ColorImage(First());
  return 0;
}

int OpSetIconOrigin() {
  Origin(First());
  return 0;
}

int OpEnableIconItem() {
  EnableItem(First());
  return 0;
}

int OpShowIcons() {
  ShowOrHide(First());
  return 0;
}

// The first set's start takes an expression operand; the second set's start (StartIcon2) takes
// none.
int OpStartIcons() {
  StartIcon(First(), EvalExpr());
  return 0;
}

int OpHideIcons() {
  HideIcon(First());
  return 0;
}

int OpIconsDone() {
  StillWaiting(First());
  return 0;
}

int OpIconResult() {
  WriteLocal(kWordResult, IconResult(First()));
  return 0;
}

int OpClearIconItems() {
  ClearIconItems(First());
  return 0;
}

int OpWaitIcons() {
  // The release wait runs first, then the wait for the set's choice.
  PushMode(kModeIconInput, 1);
  PushMode(kModeWaitRelease, 0);
  return 0;
}

int OpResetIcons() {
  ResetIcon(First());
  return 0;
}

// The callback is a raw 32-bit script position, not an expression. The four expressions are passed
// on in script order.
int OpAddIconSlider() {
  Name name = ReadName(), image = ReadName();
  uint32_t callback = FetchScriptDword();
  int32_t v[4];
  for (int32_t& x : v) x = EvalExpr();
  if (name.fits && image.fits)
    AddIconSlider(First(), name.text, image.text, callback, v[0], v[1], v[2], v[3]);
  return 0;
}

// The percent is passed on as the script gives it.
int OpSetSlider() {
  Name name = ReadName();
  int32_t percent = EvalExpr();
  if (name.fits) SetIconSliderPos(First(), name.text, percent);
  return 0;
}

int OpReadSlider() {
  Name name = ReadName();
  // When the name does not fit, the result word keeps its earlier value.
  if (name.fits) WriteLocal(kWordResult, IconSliderPos(First(), name.text));
  return 0;
}

int OpLoadIconImages2() {
  LoadImages(Second());
  return 0;
}

int OpAddIconItem2() {
  AddItem(Second());
  return 0;
}

int OpIconWheel2() {
  WheelItem(Second());
  return 0;
}

int OpAddIconColorImage2() {
  ColorImage(Second());
  return 0;
}

int OpSetIconOrigin2() {
  Origin(Second());
  return 0;
}

int OpEnableIconItem2() {
  EnableItem(Second());
  return 0;
}

int OpShowIcons2() {
  ShowOrHide(Second());
  return 0;
}

// StartIcon2 is called with no icon and no operand, unlike the first set's start.
int OpStartIcons2() {
  StartIcon2();
  return 0;
}

int OpHideIcons2() {
  HideIcon(Second());
  return 0;
}

int OpIconsDone2() {
  StillWaiting(Second());
  return 0;
}

int OpIconResult2() {
  WriteLocal(kWordResult, IconResult(Second()));
  return 0;
}

int OpClearIconItems2() {
  ClearIconItems(Second());
  return 0;
}

int OpResetIcons2() {
  ResetIcon(Second());
  return 0;
}
