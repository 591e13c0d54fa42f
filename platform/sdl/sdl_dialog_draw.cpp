// One ImGui frame of a dialog: every visible control at the pixels its
// dialog units give, drawn by its kind's row, and what the user did with it
// queued as the toolkit's input. Nothing here calls a dialog procedure.
#include <imgui.h>

#include <algorithm>
#include <cstring>

#include "platform/sdl/sdl_dialog.h"
#include "platform/text.h"

namespace {

// Colours that are never taken for text: a label's own pixels are the only
// ones near black.
const ImU32 kEdgeDark = IM_COL32(0xa0, 0xa0, 0xa0, 0xff);
// Drawn on the right and bottom edges of a sunken static, against kEdgeDark on its top and left,
// so the text appears pressed in.
const ImU32 kEdgeLight = IM_COL32(0xff, 0xff, 0xff, 0xff);
// The grey of the focus rectangle that DrawFocus draws one pixel outside a control's rectangle.
const ImU32 kFocus = IM_COL32(0x70, 0x70, 0x70, 0xff);
// The 2-pixel border of the default push button, pushed only around that button.
const ImU32 kDefaultBorder = IM_COL32(0x30, 0x60, 0xc0, 0xff);
// Painted behind a group box's label to erase the frame line under the text; it hides the line
// only if it equals the colour the renderer clears to.
const ImU32 kBackground = IM_COL32(0xf0, 0xf0, 0xf0, 0xff);

using ControlDraw = void (*)(SdlDialogView& v, const DialogControl& c, const DialogRect& px);

// Converts each text once and keeps it in the view. A returned pointer stays valid until a later
// call clears the cache, so each caller uses it before its next Utf8 call.
const char* Utf8(SdlDialogView& v, const std::string& sjis) {
  auto it = v.utf8.find(sjis);
  if (it != v.utf8.end()) return it->second.c_str();
  // Once more than 512 texts are kept, the whole cache is dropped rather than one entry, so labels
  // that keep changing cannot grow it without bound.
  if (v.utf8.size() > 512) v.utf8.clear();
  return v.utf8.emplace(sjis, Cp932ToUtf8(sjis)).first->second.c_str();
}

// Text is only filled for a combo box's own text, typed or picked; every other input carries its
// meaning in value.
void Queue(SdlDialogView& v, DialogInputKind kind, int id, int value,
           const std::string& text = "") {
  DialogQueueInput({v.dialog, kind, id, value, text});
}

// The frame height of one line of text: check boxes, radio buttons, combo
// boxes and sliders are centred on it inside their rectangle.
float LineHeight() { return ImGui::GetFrameHeight(); }

// Example: a 30-pixel-high rectangle and a 19-pixel frame height put the cursor 5.5 pixels down; a
// rectangle lower than a line keeps the control at its top instead of moving it up.
void PlaceCentred(const DialogRect& px) {
  float y = px.y + std::max(0.0f, (static_cast<float>(px.h) - LineHeight()) / 2);
  ImGui::SetCursorPos(ImVec2(static_cast<float>(px.x), y));
}

// Clicking a control moves the keyboard focus to it, as Tab would.
void TakeFocusOnClick(SdlDialogView& v, const DialogControl& c) {
  // IsItemActivated refers to the item submitted last, so this must follow the control's own
  // widget call.
  if (ImGui::IsItemActivated()) v.focusId = c.id;
}

// A click queues Press with value 0. The default button's style pushes and pops are paired so the
// style stacks stay balanced.
void DrawButton(SdlDialogView& v, const DialogControl& c, const DialogRect& px) {
  bool isDefault = c.style & DialogStyleDefault;
  if (isDefault) {
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
    ImGui::PushStyleColor(ImGuiCol_Border, kDefaultBorder);
  }
  ImGui::SetCursorPos(ImVec2(static_cast<float>(px.x), static_cast<float>(px.y)));
  if (ImGui::Button(Utf8(v, c.label), ImVec2(static_cast<float>(px.w), static_cast<float>(px.h))))
    Queue(v, DialogInputKind::Press, c.id, 0);
  TakeFocusOnClick(v, c);
  if (isDefault) {
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
  }
}

// Left-aligned, wrapped at the rectangle's width and cut at its edges.
void DrawStatic(SdlDialogView& v, const DialogControl& c, const DialogRect& px) {
  // Rectangle corners in window coordinates, which here equal screen coordinates because
  // SdlDialogBuildFrame places the window at 0,0.
  ImVec2 a(static_cast<float>(px.x), static_cast<float>(px.y));
  ImVec2 b(static_cast<float>(px.x + px.w), static_cast<float>(px.y + px.h));
  float inset = 0;
  if (c.style & DialogStyleSunken) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddLine(a, ImVec2(b.x, a.y), kEdgeDark);
    draw->AddLine(a, ImVec2(a.x, b.y), kEdgeDark);
    draw->AddLine(ImVec2(a.x, b.y - 1), ImVec2(b.x, b.y - 1), kEdgeLight);
    draw->AddLine(ImVec2(b.x - 1, a.y), ImVec2(b.x - 1, b.y), kEdgeLight);
    // The text moves 2 pixels in from the sides and 1 down, clear of the sunken edge.
    inset = 2;
  }
  ImGui::PushClipRect(a, b, true);
  ImGui::SetCursorPos(ImVec2(a.x + inset, a.y + inset / 2));
  ImGui::PushTextWrapPos(b.x - inset);
  ImGui::TextUnformatted(Utf8(v, c.label));
  ImGui::PopTextWrapPos();
  ImGui::PopClipRect();
}

// The frame starts half a font height down so the label sits across its top line; an empty label
// leaves the line unbroken.
void DrawGroup(SdlDialogView& v, const DialogControl& c, const DialogRect& px) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  float half = ImGui::GetFontSize() / 2;
  ImVec2 a(static_cast<float>(px.x), px.y + half);
  ImVec2 b(static_cast<float>(px.x + px.w - 1), static_cast<float>(px.y + px.h - 1));
  draw->AddRect(a, b, kEdgeDark);
  const char* label = Utf8(v, c.label);
  if (!*label) return;
  ImVec2 size = ImGui::CalcTextSize(label);
  ImVec2 at(px.x + 6.0f, static_cast<float>(px.y));
  // The erasing strip reaches 2 pixels past the label on each side.
  draw->AddRectFilled(ImVec2(at.x - 2, at.y), ImVec2(at.x + size.x + 2, at.y + size.y),
                      kBackground);
  ImGui::SetCursorPos(at);
  ImGui::TextUnformatted(label);
}

void DrawRadio(SdlDialogView& v, const DialogControl& c, const DialogRect& px) {
  PlaceCentred(px);
  // Selected when value is nonzero; a click only queues Press, and nothing here clears the other
  // radio buttons.
  if (ImGui::RadioButton(Utf8(v, c.label), c.value != 0)) Queue(v, DialogInputKind::Press, c.id, 0);
  TakeFocusOnClick(v, c);
}

void DrawCheck(SdlDialogView& v, const DialogControl& c, const DialogRect& px) {
  PlaceCentred(px);
  // Checkbox changes only this local copy: the box shows the model's value each frame, so it
  // changes only once the model takes the Press.
  bool ticked = c.value != 0;
  if (ImGui::Checkbox(Utf8(v, c.label), &ticked)) Queue(v, DialogInputKind::Press, c.id, 0);
  TakeFocusOnClick(v, c);
}

void DrawTicks(const DialogControl& c, ImVec2 a, ImVec2 b, bool vertical) {
  // No ticks for a non-positive frequency or an empty or inverted range.
  if (c.tickFrequency <= 0 || c.rangeMax <= c.rangeMin) return;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  float grab = ImGui::GetStyle().GrabMinSize;
  long span = static_cast<long>(c.rangeMax) - c.rangeMin;
  // Ticks every so many positions, as many as fit one in two pixels.
  float length = (vertical ? b.y - a.y : b.x - a.x) - grab;
  // Example: range 0..1000, frequency 10, a 200-pixel slider with a 10-pixel grab: length 190,
  // 2000/190 truncates to 10, so 101 ticks about 1.9 pixels apart.
  long every =
      std::max<long>(c.tickFrequency, static_cast<long>(span * 2 / std::max(1.0f, length)));
  for (long t = 0; t <= span; t += every) {
    float f = static_cast<float>(t) / static_cast<float>(span);
    if (vertical) {
      // Ticks follow the grab's centre, which stops grab/2 in from each end.
      float y = a.y + grab / 2 + f * length;
      draw->AddLine(ImVec2(b.x + 2, y), ImVec2(b.x + 5, y), kEdgeDark);
    } else {
      float x = a.x + grab / 2 + f * length;
      draw->AddLine(ImVec2(x, b.y + 1), ImVec2(x, b.y + 4), kEdgeDark);
    }
  }
}

void DrawTrackbar(SdlDialogView& v, const DialogControl& c, const DialogRect& px) {
  bool vertical = c.style & DialogStyleVertical;
  int position = c.value;
  bool moved;
  if (vertical) {
    // The minimum at the top, where ImGui puts it at the bottom.
    float w = std::min(static_cast<float>(px.w) - 6, LineHeight());
    ImGui::SetCursorPos(ImVec2(static_cast<float>(px.x), static_cast<float>(px.y)));
    // Mirrored: with range 0..100 and value 30 the slider gets 70, putting the grab 30% from the
    // top; the result is mirrored back the same way.
    int shown = c.rangeMin + c.rangeMax - position;
    moved = ImGui::VSliderInt("##trackbar", ImVec2(w, static_cast<float>(px.h)), &shown, c.rangeMin,
                              c.rangeMax, "");
    position = c.rangeMin + c.rangeMax - shown;
  } else {
    // Five pixels are kept below the slider for the ticks drawn 1 to 4 pixels under it.
    float h = std::min(static_cast<float>(px.h) - 5, LineHeight());
    ImGui::SetCursorPos(ImVec2(static_cast<float>(px.x), static_cast<float>(px.y)));
    // The vertical padding sets the slider's height: font size plus twice this padding equals h.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(3, std::max(0.0f, (h - ImGui::GetFontSize()) / 2)));
    ImGui::SetNextItemWidth(static_cast<float>(px.w));
    moved = ImGui::SliderInt("##trackbar", &position, c.rangeMin, c.rangeMax, "");
    ImGui::PopStyleVar();
  }
  TakeFocusOnClick(v, c);
  DrawTicks(c, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), vertical);
  // Only a real change is queued, as Scroll with the new position; a drag that ends on the old
  // value queues nothing.
  if (moved && position != c.value) Queue(v, DialogInputKind::Scroll, c.id, position);
}

// Each item gets an ID scope by index, so equal texts do not clash; the item at index value is
// highlighted. A combo box gets the picked item's text, since its shown text is its label; a list
// box gets the index.
bool ItemList(SdlDialogView& v, const DialogControl& c, DialogInputKind kind) {
  bool any = false;
  for (size_t i = 0; i < c.items.size(); i++) {
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::Selectable(Utf8(v, c.items[i]), static_cast<int>(i) == c.value)) {
      if (kind == DialogInputKind::Set && c.kind == DialogControlKind::ComboBox)
        Queue(v, kind, c.id, 0, c.items[i]);
      else
        Queue(v, kind, c.id, static_cast<int>(i));
      any = true;
    }
    ImGui::PopID();
  }
  return any;
}

void DrawCombo(SdlDialogView& v, const DialogControl& c, const DialogRect& px) {
  float w = static_cast<float>(px.w), arrow = LineHeight();
  ImGui::SetCursorPos(ImVec2(static_cast<float>(px.x), static_cast<float>(px.y)));
  if (c.style & DialogStyleEditable) {
    // After Tab lands on this combo its text field takes the keyboard; focusMoved is cleared at
    // the end of each frame, so this happens on one frame only.
    if (v.focusMoved && v.focusId == c.id) ImGui::SetKeyboardFocusHere();
    // The label is copied each frame; InputText edits the copy, and a change is sent converted
    // back and cut to kDialogTextMax - 1, so the field shows the model's text again next frame.
    char text[1024];
    snprintf(text, sizeof text, "%s", Utf8(v, c.label));
    ImGui::SetNextItemWidth(w - arrow);
    if (ImGui::InputText("##text", text, sizeof text))
      Queue(v, DialogInputKind::Set, c.id, 0, Cp932Cut(Utf8ToCp932(text), kDialogTextMax - 1));
    // editing keeps the focus rectangle off an active field and lets SdlDialogBuildFrame release
    // the keyboard when Tab moves elsewhere.
    if (ImGui::IsItemActive()) {
      v.editing = c.id;
      v.focusId = c.id;
    } else if (v.editing == c.id) {
      v.editing = 0;
    }
    // The arrow is a square button at the right end; the list that opens is at least as wide as
    // the whole control.
    ImGui::SetCursorPos(ImVec2(px.x + w - arrow, static_cast<float>(px.y)));
    ImGui::SetNextWindowSizeConstraints(ImVec2(w, 0), ImVec2(FLT_MAX, FLT_MAX));
    if (ImGui::BeginCombo("##items", nullptr, ImGuiComboFlags_NoPreview)) {
      ItemList(v, c, DialogInputKind::Set);
      ImGui::EndCombo();
    }
    // The editable kind takes the focus through its text field above, not through
    // TakeFocusOnClick.
    return;
  }
  ImGui::SetNextItemWidth(w);
  // Not editable: the closed combo shows the label as its current text.
  if (ImGui::BeginCombo("##items", Utf8(v, c.label))) {
    ItemList(v, c, DialogInputKind::Set);
    ImGui::EndCombo();
  }
  TakeFocusOnClick(v, c);
}

void DrawList(SdlDialogView& v, const DialogControl& c, const DialogRect& px) {
  ImGui::SetCursorPos(ImVec2(static_cast<float>(px.x), static_cast<float>(px.y)));
  // The list box fills the rectangle and scrolls when the items do not fit.
  if (ImGui::BeginListBox("##list", ImVec2(static_cast<float>(px.w), static_cast<float>(px.h)))) {
    ItemList(v, c, DialogInputKind::Set);
    ImGui::EndListBox();
  }
  TakeFocusOnClick(v, c);
}

void DrawProgress(SdlDialogView& v, const DialogControl& c, const DialogRect& px) {
  float span = static_cast<float>(c.rangeMax) - static_cast<float>(c.rangeMin);
  // Example: range 0..200 with value 50 gives 0.25; an empty or inverted range shows an empty bar.
  float fraction = span > 0 ? (static_cast<float>(c.value) - c.rangeMin) / span : 0;
  ImGui::SetCursorPos(ImVec2(static_cast<float>(px.x), static_cast<float>(px.y)));
  // No text over the bar, as the platform's progress bar has none.
  ImGui::ProgressBar(fraction, ImVec2(static_cast<float>(px.w), static_cast<float>(px.h)), "");
}

// The icons' colours: a red disc for an error, a yellow triangle for a
// warning, blue discs for a question and for information.
const ImU32 kIconRed = IM_COL32(0xd0, 0x30, 0x30, 0xff);
const ImU32 kIconYellow = IM_COL32(0xf0, 0xc0, 0x20, 0xff);
const ImU32 kIconBlue = IM_COL32(0x30, 0x60, 0xc0, 0xff);
const ImU32 kIconMark = IM_COL32(0xff, 0xff, 0xff, 0xff);
const ImU32 kIconDarkMark = IM_COL32(0x20, 0x20, 0x20, 0xff);

// The marks are drawn in strokes, not with the dialog's font: at the
// icon's size the font's small glyphs would only be scaled up.
void DrawIcon(SdlDialogView& v, const DialogControl& c, const DialogRect& px) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The icon is square, fitted to the smaller side and centred in the rectangle.
  float side = static_cast<float>(std::min(px.w, px.h));
  float r = side / 2;
  ImVec2 m(px.x + px.w / 2.0f, px.y + px.h / 2.0f);
  // Example: a 32-pixel icon has u = 1 and stroke 3.2; a 16-pixel one has u = 0.5 and the stroke
  // floor of 2.
  float stroke = std::max(2.0f, side / 10);
  float u = side / 32;  // the strokes below are laid out on a 32-pixel icon
  auto line = [&](float x0, float y0, float x1, float y1, ImU32 col) {
    draw->AddLine(ImVec2(m.x + x0 * u, m.y + y0 * u), ImVec2(m.x + x1 * u, m.y + y1 * u), col,
                  stroke);
  };
  auto dot = [&](float x, float y, ImU32 col) {
    draw->AddCircleFilled(ImVec2(m.x + x * u, m.y + y * u), stroke * 0.75f, col);
  };
  // An icon's style holds its kind; any other style draws nothing.
  switch (c.style) {
    case DialogIconError:
      draw->AddCircleFilled(m, r, kIconRed);
      line(-7, -7, 7, 7, kIconMark);
      line(-7, 7, 7, -7, kIconMark);
      break;
    case DialogIconWarning:
      // Apex at top centre, base along the bottom of the square of half-side r.
      draw->AddTriangleFilled(ImVec2(m.x, m.y - r), ImVec2(m.x + r, m.y + r),
                              ImVec2(m.x - r, m.y + r), kIconYellow);
      line(0, -6, 0, 6, kIconDarkMark);
      dot(0, 11, kIconDarkMark);
      break;
    case DialogIconQuestion:
      draw->AddCircleFilled(m, r, kIconBlue);
      // Angles grow clockwise on screen: the arc runs from the left over the top and right to the
      // bottom, then a line drops 3 units for the question mark's stem.
      draw->PathArcTo(ImVec2(m.x, m.y - 4 * u), 6 * u, -3.1416f, 1.5708f);
      draw->PathLineTo(ImVec2(m.x, m.y + 5 * u));
      draw->PathStroke(kIconMark, 0, stroke);
      dot(0, 10, kIconMark);
      break;
    case DialogIconInformation:
      draw->AddCircleFilled(m, r, kIconBlue);
      dot(0, -9, kIconMark);
      line(0, -3, 0, 10, kIconMark);
      break;
    default:
      break;
  }
}

// A kind's name paired with the function that draws it.
struct ControlViewRow {
  const char* name;
  ControlDraw draw;
};

// One row per control kind, in the order of DialogControlKind.
const ControlViewRow kControlViews[] = {
    /* PushButton */ {"button", DrawButton},
    /* StaticText */ {"static", DrawStatic},
    /* GroupBox */ {"group", DrawGroup},
    /* RadioButton */ {"radio", DrawRadio},
    /* CheckBox */ {"check", DrawCheck},
    /* Trackbar */ {"trackbar", DrawTrackbar},
    /* ComboBox */ {"combo", DrawCombo},
    /* ListBox */ {"list", DrawList},
    /* ProgressBar */ {"progress", DrawProgress},
    /* Icon */ {"icon", DrawIcon},
};
// A kind added without a row fails to compile here; the rows' order must still match the enum by
// hand.
static_assert(sizeof kControlViews / sizeof kControlViews[0] ==
              static_cast<size_t>(DialogControlKind::Count));

void DrawFocus(const DialogRect& px) {
  ImGui::GetWindowDrawList()->AddRect(ImVec2(px.x - 1.0f, px.y - 1.0f),
                                      ImVec2(px.x + px.w + 1.0f, px.y + px.h + 1.0f), kFocus);
}

}  // namespace

// Controls are drawn in model order, so later ones paint over earlier ones.
void SdlDialogBuildFrame(SdlDialogView& v, const DialogModel& m) {
  // Tab left a text field: it lets the keyboard go.
  if (v.focusMoved && v.editing && v.editing != v.focusId) ImGui::SetWindowFocus(nullptr);
  // The window's background is the renderer's clear colour already.
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::Begin("##dialog", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                   ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
  for (size_t i = 0; i < m.controls.size(); i++) {
    const DialogControl& c = m.controls[i];
    if (!c.visible) continue;
    DialogRect px = DialogToPixels(v.metrics, c.rect);
    // Scoping by index lets every control reuse the same widget IDs such as "##trackbar".
    ImGui::PushID(static_cast<int>(i));
    // Disabled controls are greyed and take no input, so they queue nothing.
    ImGui::BeginDisabled(!c.enabled);
    // Indexed by kind, which must be below DialogControlKind::Count.
    kControlViews[static_cast<size_t>(c.kind)].draw(v, c, px);
    ImGui::EndDisabled();
    ImGui::PopID();
    // The focus rectangle is drawn outside the disabled scope so it is not greyed, and is skipped
    // over the text field being edited.
    if (c.id == v.focusId && v.editing != c.id && SdlDialogFocusable(c)) DrawFocus(px);
  }
  ImGui::End();
  // Cleared only after every control has been built, so each control sees the same Tab.
  v.focusMoved = false;
}
