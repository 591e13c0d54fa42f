// Message boxes as dialogs of the toolkit: the text broken into lines that
// fit the box, the icon of the box's kind beside it and the buttons below,
// in the game's language, sized to the text in dialog units as any dialog
// of the game is.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/font/font.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace {

// The face and size the game's own dialogs are drawn in.
const char kBoxFace[] = "ＭＳ Ｐゴシック";
const int kBoxPoints = 9;

// Dialog units: the margin around the contents, the gap between the icon
// and the text and above the buttons, a button and the gap between two,
// a line of text, and the widest a line may grow before it breaks.
const int kMargin = 7;
const int kGap = 7;
const int kButtonW = 50, kButtonH = 14, kButtonGap = 4;
const int kLineH = 8;
const int kMaxTextW = 240;
// The icon's side in pixels.
const int kIconPixels = 32;

// Control ids: the buttons' are their answers; the icon and the lines of
// text take ids no button has.
const int kIconId = 20;
const int kFirstLineId = 100;

const char kOkLabel[] = "OK";
const char kCancelLabel[] = "キャンセル";
const char kYesLabel[] = "はい";
const char kNoLabel[] = "いいえ";

int IconOf(int flags) {
  switch (flags & BoxIconMask) {
    case BoxIconError:
      return DialogIconError;
    case BoxIconQuestion:
      return DialogIconQuestion;
    case BoxIconWarning:
      return DialogIconWarning;
    case BoxIconInfo:
      return DialogIconInformation;
    default:
      return 0;
  }
}

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// Pixels across in dialog units, rounded up so that they fit.
int UnitsAcross(const DialogMetrics& m, int pixels) { return CeilDiv(pixels * 4, m.baseX); }
int UnitsDown(const DialogMetrics& m, int pixels) { return CeilDiv(pixels * 8, m.baseY); }

// Text widths as the face draws them; without a face, full-width
// characters a cell wide and the rest half of one.
struct Measure {
  FontHandle font = 0;
  int cell = 12;
  int Width(char16_t unit) const {
    int w = font ? FontAdvance(font, unit) : 0;
    if (w > 0) return w;
    return unit < 0x80 ? cell / 2 : cell;
  }
  int Width(const std::u16string& s) const {
    int w = 0;
    for (char16_t unit : s) w += Width(unit);
    return w;
  }
};

// Breaks a paragraph into lines of at most maxWidth pixels: after the last
// blank that fits where the line has one (Latin words stay whole), else
// before the character that would pass the edge. Every line holds at least
// one character, so a narrow box still shows all the text.
void BreakParagraph(const std::u16string& text, const Measure& measure, int maxWidth,
                    std::vector<std::u16string>* out) {
  size_t start = 0;
  while (start < text.size()) {
    int width = 0;
    size_t end = start, lastBlank = std::u16string::npos;
    while (end < text.size()) {
      int w = measure.Width(text[end]);
      if (end > start && width + w > maxWidth) break;
      if (text[end] == u' ') lastBlank = end;
      width += w;
      end++;
    }
    if (end < text.size() && lastBlank != std::u16string::npos && lastBlank > start) {
      out->push_back(text.substr(start, lastBlank - start));
      start = lastBlank + 1;
    } else {
      out->push_back(text.substr(start, end - start));
      start = end;
    }
  }
}

std::vector<std::u16string> BreakText(const std::string& utf8, const Measure& measure,
                                      int maxWidth) {
  std::u16string text = Utf8ToUtf16(utf8);
  std::vector<std::u16string> lines;
  std::u16string paragraph;
  for (size_t i = 0; i <= text.size(); i++) {
    char16_t unit = i < text.size() ? text[i] : u'\n';
    if (unit == u'\r') continue;
    if (unit != u'\n') {
      paragraph += unit == u'\t' ? u' ' : unit;
      continue;
    }
    // An empty paragraph is an empty line, as the box's text shows it.
    if (paragraph.empty())
      lines.push_back(u"");
    else
      BreakParagraph(paragraph, measure, maxWidth, &lines);
    paragraph.clear();
  }
  return lines;
}

void BoxProc(DialogHandle dialog, const DialogEvent& e, void* user) {
  int flags = *static_cast<const int*>(user);
  DialogBoxButtons b = DialogBoxButtonsOf(flags);
  if (e.message == DialogMessage::Init) {
    DialogSetFocus(dialog, b.answers[DialogBoxDefaultIndex(flags)]);
    return;
  }
  if (e.message != DialogMessage::Command) return;
  for (int i = 0; i < b.count; i++)
    if (e.id == b.answers[i]) {
      DialogEnd(dialog, e.id);
      return;
    }
  // Escape, the close box and a quit.
  if (e.id == DialogCommandCancel) DialogEnd(dialog, b.onEscape);
}

}  // namespace

DialogBoxButtons DialogBoxButtonsOf(int flags) {
  switch (flags & BoxButtonsMask) {
    case BoxOkCancel:
      return {2, {AnswerOk, AnswerCancel}, {kOkLabel, kCancelLabel}, AnswerCancel};
    case BoxYesNo:
      return {2, {AnswerYes, AnswerNo}, {kYesLabel, kNoLabel}, AnswerNo};
    case BoxYesNoCancel:
      return {3,
              {AnswerYes, AnswerNo, AnswerCancel},
              {kYesLabel, kNoLabel, kCancelLabel},
              AnswerCancel};
    default:
      return {1, {AnswerOk}, {kOkLabel}, AnswerOk};
  }
}

int DialogBoxDefaultIndex(int flags) {
  return (flags & BoxDefaultButton2) && DialogBoxButtonsOf(flags).count > 1 ? 1 : 0;
}

void DialogLayOutBox(const char* caption, const char* text, int flags, DialogBoxLayout* out) {
  DialogModel face;
  face.fontFace = Utf8ToCp932(kBoxFace);
  face.fontPoints = kBoxPoints;
  DialogMeasure(face, &out->metrics);
  const DialogMetrics& m = out->metrics;
  Measure measure;
  measure.font = FontOpen(face.fontFace.c_str(), m.fontPixels, FontWeightNormal);
  measure.cell = m.fontPixels;
  int maxWidth = DialogToPixels(m, {0, 0, kMaxTextW, 0}).w;
  std::vector<std::u16string> lines = BreakText(text ? text : "", measure, maxWidth);
  int widest = 0;
  for (const std::u16string& line : lines) widest = std::max(widest, measure.Width(line));
  int captionWidth = measure.Width(Utf8ToUtf16(caption ? caption : ""));
  if (measure.font) FontClose(measure.font);

  int icon = IconOf(flags);
  int iconW = icon ? UnitsAcross(m, kIconPixels) : 0;
  int iconH = icon ? UnitsDown(m, kIconPixels) : 0;
  // A cell of room past the widest line: the view's own measure of a line
  // may come out a pixel or two wider than ours, and must not wrap it.
  int textW = UnitsAcross(m, widest + m.fontPixels);
  int textH = static_cast<int>(lines.size()) * kLineH;
  DialogBoxButtons b = DialogBoxButtonsOf(flags);
  int rowW = b.count * kButtonW + (b.count - 1) * kButtonGap;
  int bodyW = (icon ? iconW + kGap : 0) + textW;
  int bodyH = std::max(iconH, textH);
  out->width = std::max({bodyW, rowW, UnitsAcross(m, captionWidth)}) + 2 * kMargin;
  out->height = kMargin + bodyH + kGap + kButtonH + kMargin;

  if (icon)
    out->controls.push_back({kIconId,
                             DialogControlKind::Icon,
                             "",
                             {kMargin, kMargin + (bodyH - iconH) / 2, iconW, iconH},
                             0,
                             icon,
                             0,
                             0,
                             0});
  int textX = kMargin + (icon ? iconW + kGap : 0);
  int textY = kMargin + (bodyH - textH) / 2;
  for (const std::u16string& line : lines) out->lines.push_back(Utf16ToUtf8(line));
  for (size_t i = 0; i < out->lines.size(); i++)
    out->controls.push_back({kFirstLineId + static_cast<int>(i),
                             DialogControlKind::StaticText,
                             out->lines[i].c_str(),
                             {textX, textY + static_cast<int>(i) * kLineH, textW, kLineH},
                             0,
                             0,
                             0,
                             0,
                             0});
  int x = (out->width - rowW) / 2, y = out->height - kMargin - kButtonH;
  int defaultIndex = DialogBoxDefaultIndex(flags);
  for (int i = 0; i < b.count; i++)
    out->controls.push_back({b.answers[i],
                             DialogControlKind::PushButton,
                             b.labels[i],
                             {x + i * (kButtonW + kButtonGap), y, kButtonW, kButtonH},
                             0,
                             i == defaultIndex ? DialogStyleDefault : 0,
                             0,
                             0,
                             0});
}

int DialogMessageBox(const char* caption, const char* text, int flags, DialogHandle owner) {
  DialogBoxLayout layout;
  DialogLayOutBox(caption, text, flags, &layout);
  DialogTemplate t = {"BOX",
                      caption ? caption : "",
                      layout.width,
                      layout.height,
                      kBoxFace,
                      kBoxPoints,
                      DialogCloseBox,
                      layout.controls.data(),
                      static_cast<int>(layout.controls.size())};
  return DialogRunModal(t, BoxProc, &flags, owner);
}
