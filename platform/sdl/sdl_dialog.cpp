// The dialogs' views on SDL: a window, a software renderer and an ImGui
// context per dialog, the window system's events for those windows, the
// keyboard's dialog keys (Tab, Return, Escape, Space, arrows), and drawing
// when something changed.
#include "platform/sdl/sdl_dialog.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_freetype.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "platform/font/font.h"
#include "platform/platform.h"
#include "platform/sdl/sdl.h"
#include "platform/sdl/sdl_view.h"
#include "platform/text.h"

namespace {

// A changed model is drawn at most this often; input is drawn at once.
const Uint32 kFrameIntervalMs = 15;
// ImGui sees a click's press and release in separate frames, and hover
// settles a frame later: input asks for this many frames.
const int kFramesAfterInput = 3;

// A closed dialog's window, hidden, with its renderer (see KeepsWindows).
struct SpareWindow {
  SDL_Window* window;
  SDL_Renderer* renderer;
};

struct SdlDialogState {
  std::vector<SdlDialogView*> views;
  std::vector<SpareWindow> spare;
};

SdlDialogState& State() {
  static SdlDialogState* state = new SdlDialogState();
  return *state;
}

// Runs fn with the view's ImGui context current, and puts back the one
// that was.
template <typename Fn>
void InContext(SdlDialogView& v, Fn fn) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(v.context);
  fn();
  ImGui::SetCurrentContext(previous);
}

void AddCodePoints(const std::string& sjis, std::set<unsigned>* out) {
  for (char16_t unit : Cp932ToUtf16(sjis))
    if (unit >= 0x20) out->insert(unit);
}

// The atlas holds ASCII and every character the dialog's texts use; a text
// that brings new ones rebuilds it (between frames, as ImGui allows).
void EnsureGlyphs(SdlDialogView& v, const DialogModel& m) {
  std::set<unsigned> wanted = v.glyphs;
  for (unsigned c = 0x20; c < 0x7f; c++) wanted.insert(c);
  for (const DialogControl& c : m.controls) {
    AddCodePoints(c.label, &wanted);
    for (const std::string& item : c.items) AddCodePoints(item, &wanted);
  }
  if (wanted == v.glyphs && v.fontTexture) return;
  v.glyphs = wanted;
  v.ranges.clear();
  for (auto it = wanted.begin(); it != wanted.end();) {
    unsigned first = *it, last = *it;
    while (++it != wanted.end() && *it == last + 1) last = *it;
    v.ranges.push_back(static_cast<ImWchar>(first));
    v.ranges.push_back(static_cast<ImWchar>(last));
  }
  v.ranges.push_back(0);
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  io.Fonts->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  ImFontConfig config;
  config.FontNo = v.fontIndex;
  config.OversampleH = config.OversampleV = 1;
  config.PixelSnapH = true;
  if (v.fontPath.empty() ||
      !io.Fonts->AddFontFromFileTTF(v.fontPath.c_str(), static_cast<float>(v.metrics.fontPixels),
                                    &config, v.ranges.data())) {
    // No face at all: ImGui's own font still shows the Latin letters.
    io.Fonts->AddFontDefault();
  }
  if (v.fontTexture) SDL_DestroyTexture(v.fontTexture);
  io.Fonts->Build();
  v.fontTexture = SdlImGuiFontTexture(v.renderer, io.Fonts);
}

void Style() {
  ImGui::StyleColorsLight();
  ImGuiStyle& s = ImGui::GetStyle();
  s.WindowPadding = ImVec2(0, 0);
  s.WindowRounding = s.FrameRounding = s.GrabRounding = s.ScrollbarRounding = 0;
  s.WindowBorderSize = 0;
  s.FrameBorderSize = 1;
  s.FramePadding = ImVec2(3, 1);
  // The software renderer rasterizes each smoothing fringe as triangles of
  // its own: without them a frame costs under half (and the platform's own
  // controls are not smoothed either).
  s.AntiAliasedLines = s.AntiAliasedFill = false;
  s.ItemInnerSpacing = ImVec2(4, 2);
  s.Colors[ImGuiCol_WindowBg] = ImVec4(0.94f, 0.94f, 0.94f, 1);
  s.Colors[ImGuiCol_Button] = ImVec4(0.88f, 0.88f, 0.88f, 1);
  s.Colors[ImGuiCol_Border] = ImVec4(0.6f, 0.6f, 0.6f, 1);
}

// The window of a dialog's owner: its owner dialog's, else the main window
// when the program shows it, on the screen or not (minimised, or on a
// desktop the player has left: a box it opens then is its own all the
// same); null when neither is there.
SDL_Window* OwnerWindow(const DialogModel* m) {
  if (!m) return nullptr;
  if (SdlDialogView* ov = SdlDialogViewOf(m->owner)) return ov->window;
  if (Sdl().window && SdlShownByProgram(Sdl().window)) return Sdl().window;
  return nullptr;
}

// Give the window the keys, once it can take them: false while it cannot
// yet (a window manager has not mapped the frame it put it in).
bool GiveKeys(SDL_Window* window) {
  return window && SdlX11Viewable(window) && SDL_SetWindowInputFocus(window) == 0;
}

// Whether the window has the keys, as the window system says now; SDL's
// own record may not have heard yet of a change just asked for.
bool HasKeys(SDL_Window* window) {
  SDL_Window* holder = nullptr;
  switch (SdlX11KeysHolder(SdlOurWindows(), &holder)) {
    case SdlKeysHolder::Unknown:
      return SDL_GetKeyboardFocus() == window;
    case SdlKeysHolder::Ours:
      return holder == window;
    default:
      return false;
  }
}

// The part of the screen a window may take on the monitor where most of
// rect lies (or the nearest one): without the panels a desktop keeps there.
SDL_Rect ScreenAround(const SDL_Rect& rect) {
  int display = SDL_GetRectDisplayIndex(&rect);
  if (display < 0) display = 0;
  SDL_Rect screen = rect;
  if (SDL_GetDisplayUsableBounds(display, &screen) != 0) SDL_GetDisplayBounds(display, &screen);
  return screen;
}

// Where the window goes, by its frame: centred where the model placed it,
// else over its owner (a dialog, or the main window when it is shown), else
// on the screen; and kept on the screen of that place, its frame's corner
// first where it is larger. Before the window is shown its frame is the
// one the window manager says it will draw, else the owner's.
void Place(SdlDialogView& v, const DialogModel& m) {
  SDL_Window* owner = OwnerWindow(&m);
  int top, left, bottom, right;
  if (v.shown || !SdlX11FrameToCome(v.window, &top, &left, &bottom, &right))
    SdlBorders(v.shown ? v.window : owner, &top, &left, &bottom, &right);
  int w = v.clientW + left + right, h = v.clientH + top + bottom;
  SDL_Rect around;
  bool scaled = false;
  if (m.placed) {
    around = {m.screenX, m.screenY, v.clientW, v.clientH};
  } else if (owner) {
    around = SdlOuterRect(owner);
    // A full-screen owner the window system scales up covers its whole
    // screen, whatever size its rectangle says.
    scaled = SdlX11ScaledArea(owner, &around);
  } else {
    SDL_Rect primary = {0, 0, w, h};
    around = ScreenAround(primary);
  }
  SDL_Rect screen = scaled ? around : ScreenAround(around);
  int x = around.x + (around.w - w) / 2, y = around.y + (around.h - h) / 2;
  x = std::max(screen.x, std::min(x, screen.x + screen.w - w));
  y = std::max(screen.y, std::min(y, screen.y + screen.h - h));
  SdlMoveFrameTo(v.window, x, y);
  v.placed = m.placed;
  v.placedX = m.screenX;
  v.placedY = m.screenY;
}

void DropView(SdlDialogView* v) {
  if (v->context) {
    InContext(*v, [] { ImGui_ImplSDL2_Shutdown(); });
    ImGui::DestroyContext(v->context);
  }
  if (v->fontTexture) SDL_DestroyTexture(v->fontTexture);
  if (v->renderer) SDL_DestroyRenderer(v->renderer);
  if (v->window) SDL_DestroyWindow(v->window);
  delete v;
}

// Whether a closed dialog's window is kept, hidden, for the next dialog to
// take, and destroyed only as the backend ends. So on SDL's Wayland driver:
// with the decorations a Wayland desktop has its windows draw themselves,
// it may hand the compositor's late answer for a window it has destroyed to
// that window's freed data, and the program ends in a crash.
bool KeepsWindows() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && strcmp(driver, "wayland") == 0;
}

// A closed dialog's view goes, its window kept where windows are.
void Retire(SdlDialogView* v) {
  if (KeepsWindows() && v->window && v->renderer) {
    SDL_HideWindow(v->window);
    State().spare.push_back({v->window, v->renderer});
    v->window = nullptr;
    v->renderer = nullptr;
  }
  DropView(v);
}

// A window of the client size for a new view: a kept one where there is
// one, else a new one, hidden, with its renderer.
bool MakeWindow(SdlDialogView* v) {
  auto& spare = State().spare;
  if (!spare.empty()) {
    v->window = spare.back().window;
    v->renderer = spare.back().renderer;
    spare.pop_back();
    SDL_SetWindowTitle(v->window, v->caption.c_str());
    SDL_SetWindowSize(v->window, v->clientW, v->clientH);
    return true;
  }
  v->window = SDL_CreateWindow(v->caption.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               v->clientW, v->clientH, SDL_WINDOW_HIDDEN);
  if (!v->window) return false;
  v->renderer = SdlMakeRenderer(v->window);
  return v->renderer != nullptr;
}

bool MakeView(SdlDialogView* v, const DialogModel& m) {
  DialogMeasure(m, &v->metrics);
  FontFaceFile(m.fontFace.c_str(), &v->fontPath, &v->fontIndex);
  DialogRect size = DialogToPixels(v->metrics, {0, 0, m.width, m.height});
  v->clientW = std::max(1, size.w);
  v->clientH = std::max(1, size.h);
  v->caption = Cp932ToUtf8(m.caption);
  if (!MakeWindow(v)) return false;
  IMGUI_CHECKVERSION();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  v->context = ImGui::CreateContext();
  ImGui::SetCurrentContext(v->context);
  ImGuiIO& io = ImGui::GetIO();
  // Nothing of a dialog is kept between runs, and the pointer's shape is the
  // engine's (SDL has one cursor for all windows).
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  Style();
  bool ok = ImGui_ImplSDL2_InitForSDLRenderer(v->window);
  if (ok) EnsureGlyphs(*v, m);
  ImGui::SetCurrentContext(previous);
  return ok && v->fontTexture;
}

void Draw(SdlDialogView& v) {
  const DialogModel* m = DialogFind(v.dialog);
  if (!m || !v.shown) return;
  InContext(v, [&] {
    if (v.glyphsChecked != m->changeCount) {
      EnsureGlyphs(v, *m);
      v.glyphsChecked = m->changeCount;
    }
    std::string caption = Cp932ToUtf8(m->caption);
    if (caption != v.caption) {
      v.caption = caption;
      SDL_SetWindowTitle(v.window, caption.c_str());
    }
    if (m->focusId != v.modelFocus) {
      v.modelFocus = v.focusId = m->focusId;
      v.focusMoved = true;
    }
    ImGui_ImplSDL2_NewFrame();
    // The pointer and buttons as this window's own events gave them: with
    // several windows, SDL's global state may describe another one.
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = v.pointerIn ? ImVec2(v.pointerX, v.pointerY) : ImVec2(-FLT_MAX, -FLT_MAX);
    for (int i = 0; i < 3; i++) {
      io.MouseDown[i] = v.buttons[i] || v.pressed[i];
      v.pressed[i] = false;
    }
    ImGui::NewFrame();
    SdlDialogBuildFrame(v, *m);
    ImGui::Render();
    SDL_SetRenderDrawColor(v.renderer, 0xf0, 0xf0, 0xf0, 0xff);
    SDL_RenderClear(v.renderer);
    SdlImGuiRender(v.renderer, ImGui::GetDrawData());
    SDL_RenderPresent(v.renderer);
  });
  v.drawnChange = m->changeCount;
  v.lastFrame = SDL_GetTicks();
  if (v.framesDue > 0) v.framesDue--;
}

// --- the keyboard ---

const DialogControl* Control(const DialogModel& m, int id) {
  for (const DialogControl& c : m.controls)
    if (c.id == id) return &c;
  return nullptr;
}

void MoveFocus(SdlDialogView& v, const DialogModel& m, bool back) {
  std::vector<int> order;
  for (const DialogControl& c : m.controls)
    if (SdlDialogFocusable(c)) order.push_back(c.id);
  if (order.empty()) return;
  auto at = std::find(order.begin(), order.end(), v.focusId);
  int n = static_cast<int>(order.size());
  int i = at == order.end() ? (back ? 0 : -1) : static_cast<int>(at - order.begin());
  v.focusId = order[static_cast<size_t>((i + (back ? n - 1 : 1)) % n)];
  v.focusMoved = true;
}

// Return: the focused push button, else the default one, else OK.
void PressDefault(SdlDialogView& v, const DialogModel& m) {
  const DialogControl* focused = Control(m, v.focusId);
  if (focused && focused->kind == DialogControlKind::PushButton && SdlDialogFocusable(*focused)) {
    DialogQueueInput({v.dialog, DialogInputKind::Press, focused->id});
    return;
  }
  for (const DialogControl& c : m.controls)
    if (c.kind == DialogControlKind::PushButton && (c.style & DialogStyleDefault) &&
        SdlDialogFocusable(c)) {
      DialogQueueInput({v.dialog, DialogInputKind::Press, c.id});
      return;
    }
  DialogQueueInput({v.dialog, DialogInputKind::Command, DialogCommandOk});
}

// Space and the arrows act on the focused control.
bool FocusedKey(SdlDialogView& v, const DialogModel& m, SDL_Keycode key) {
  const DialogControl* c = Control(m, v.focusId);
  if (!c || !SdlDialogFocusable(*c)) return false;
  bool pressable = c->kind == DialogControlKind::PushButton ||
                   c->kind == DialogControlKind::CheckBox ||
                   c->kind == DialogControlKind::RadioButton;
  if (key == SDLK_SPACE && pressable) {
    DialogQueueInput({v.dialog, DialogInputKind::Press, c->id});
    return true;
  }
  int step = key == SDLK_LEFT || key == SDLK_UP      ? -1
             : key == SDLK_RIGHT || key == SDLK_DOWN ? 1
                                                     : 0;
  if (step == 0) return false;
  if (c->kind == DialogControlKind::Trackbar) {
    DialogQueueInput({v.dialog, DialogInputKind::Scroll, c->id, c->value + step});
    return true;
  }
  if (c->kind == DialogControlKind::ListBox && !c->items.empty()) {
    int last = static_cast<int>(c->items.size()) - 1;
    DialogQueueInput({v.dialog, DialogInputKind::Set, c->id, std::clamp(c->value + step, 0, last)});
    return true;
  }
  return false;
}

// The keys a dialog gives meaning to; the rest go to ImGui (typing in a
// combo box's text field).
bool DialogKey(SdlDialogView& v, const SDL_KeyboardEvent& k) {
  const DialogModel* m = DialogFind(v.dialog);
  if (!m) return true;
  SDL_Keycode key = k.keysym.sym;
  bool down = k.type == SDL_KEYDOWN;
  switch (key) {
    case SDLK_TAB:
      if (down) MoveFocus(v, *m, (k.keysym.mod & KMOD_SHIFT) != 0);
      return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (down && !k.repeat) PressDefault(v, *m);
      return true;
    case SDLK_ESCAPE:
      if (down && !k.repeat)
        DialogQueueInput({v.dialog, DialogInputKind::Command, DialogCommandCancel});
      return true;
    default:
      // While a text field is active its keys are its own.
      if (v.editing) return false;
      return down && FocusedKey(v, *m, key);
  }
}

Uint32 EventWindow(const SDL_Event& in, bool* input) {
  *input = true;
  switch (in.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return in.key.windowID;
    case SDL_TEXTINPUT:
      return in.text.windowID;
    case SDL_TEXTEDITING:
      return in.edit.windowID;
    case SDL_MOUSEMOTION:
      return in.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return in.button.windowID;
    case SDL_MOUSEWHEEL:
      return in.wheel.windowID;
    case SDL_WINDOWEVENT:
      *input = false;
      return in.window.windowID;
    default:
      return 0;
  }
}

void WindowEvent(SdlDialogView& v, const SDL_WindowEvent& w, bool takesInput) {
  switch (w.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      v.framesDue = std::max(v.framesDue, 1);
      break;
    case SDL_WINDOWEVENT_LEAVE:
      v.pointerIn = false;
      v.framesDue = std::max(v.framesDue, 1);
      break;
    case SDL_WINDOWEVENT_CLOSE: {
      const DialogModel* m = DialogFind(v.dialog);
      if (takesInput && m && (m->flags & DialogCloseBox))
        DialogQueueInput({v.dialog, DialogInputKind::Command, DialogCommandCancel});
      break;
    }
    default:
      break;
  }
}

void PointerEvent(SdlDialogView& v, const SDL_Event& in) {
  if (in.type == SDL_MOUSEMOTION) {
    v.pointerIn = true;
    v.pointerX = static_cast<float>(in.motion.x);
    v.pointerY = static_cast<float>(in.motion.y);
    return;
  }
  int i = in.button.button == SDL_BUTTON_LEFT     ? 0
          : in.button.button == SDL_BUTTON_RIGHT  ? 1
          : in.button.button == SDL_BUTTON_MIDDLE ? 2
                                                  : -1;
  if (i < 0) return;
  v.pointerIn = true;
  v.pointerX = static_cast<float>(in.button.x);
  v.pointerY = static_cast<float>(in.button.y);
  v.buttons[i] = in.type == SDL_MOUSEBUTTONDOWN;
  if (v.buttons[i]) v.pressed[i] = true;
}

// --- the backend's entries ---

bool Open(int dialog) {
  const DialogModel* m = DialogFind(dialog);
  if (!m) return false;
  SdlDialogView* v = new SdlDialogView();
  v->dialog = dialog;
  if (!MakeView(v, *m)) {
    DebugTrace("dialog %s: no view: %s", m->name.c_str(), SDL_GetError());
    DropView(v);
    return false;
  }
  State().views.push_back(v);
  return true;
}

void Show(int dialog) {
  SdlDialogView* v = SdlDialogViewOf(dialog);
  const DialogModel* m = DialogFind(dialog);
  if (!v || !m) return;
  // The window belongs to its owner's: a window manager keeps it above that
  // one and gives it a dialog's frame, whose size it tells before the window
  // is placed.
  if (SDL_Window* owner = OwnerWindow(m)) {
    SDL_SetWindowModalFor(v->window, owner);
    SdlX11MinimisedWith(v->window, owner);
  }
  SdlX11MarkDialog(v->window, DialogIsModal(dialog), (m->flags & DialogCloseBox) != 0);
  Place(*v, *m);
  // Shown without waiting for the window manager, which may map the window
  // only once the player comes back to the game's desktop: meanwhile the
  // game goes on (paints, answers the manager's pings, ends when told to).
  if (!SdlX11Map(v->window)) {
    SDL_ShowWindow(v->window);
    SDL_RaiseWindow(v->window);
  }
  // The keys are the dialog's now: Return and Escape answer it. A window
  // manager would give the new window the focus; without one nobody does.
  // One that frames the window maps the frame in its own time: until then
  // the window cannot take them, and they are given at a later pump.
  v->keysDue = !GiveKeys(v->window);
  v->shown = true;
  if (!v->focusId) MoveFocus(*v, *m, false);
  v->framesDue = kFramesAfterInput;
  Draw(*v);
}

void Changed(int dialog) {
  // Drawn at the next pump; a new place is taken at once, and once: the
  // user may move the window after it.
  SdlDialogView* v = SdlDialogViewOf(dialog);
  const DialogModel* m = DialogFind(dialog);
  if (v && m && v->shown && m->placed &&
      (!v->placed || v->placedX != m->screenX || v->placedY != m->screenY))
    Place(*v, *m);
}

void Close(int dialog) {
  auto& views = State().views;
  auto at = std::find_if(views.begin(), views.end(),
                         [dialog](SdlDialogView* v) { return v->dialog == dialog; });
  if (at == views.end()) return;
  SdlDialogView* v = *at;
  // The keys go back to the window the dialog was modal for, else to the
  // dialog under it, else to the game window: the focus of a window that
  // goes would go nowhere without a window manager. The window system is
  // asked who has them: the keys given back to this dialog as a box over
  // it closed have not reached SDL's record yet when the two close at once.
  bool hadKeys = HasKeys(v->window);
  views.erase(at);
  if (hadKeys) {
    SDL_Window* back = OwnerWindow(DialogFind(dialog));
    for (auto under = views.rbegin(); !back && under != views.rend(); ++under)
      if ((*under)->shown && DialogTakesInput((*under)->dialog)) back = (*under)->window;
    if (!back && Sdl().window && !(SDL_GetWindowFlags(Sdl().window) & SDL_WINDOW_HIDDEN))
      back = Sdl().window;
    GiveKeys(back);
  }
  Retire(v);
}

void Pump() {
  Uint32 now = SDL_GetTicks();
  bool wantsText = false;
  for (SdlDialogView* v : State().views) {
    const DialogModel* m = DialogFind(v->dialog);
    if (!m || !v->shown) continue;
    if (v->keysDue) v->keysDue = !GiveKeys(v->window);
    // Over the game in full screen a compositor may leave the window
    // undrawn (SdlX11ShowOverFullScreen): seen to once, as it first shows.
    if (!v->shownOverFullScreen && Sdl().window && Sdl().fullScreen && SdlX11Viewable(v->window)) {
      v->shownOverFullScreen = true;
      SdlX11ShowOverFullScreen(Sdl().window);
    }
    bool changed = v->drawnChange != m->changeCount;
    if (v->framesDue > 0 || (changed && now - v->lastFrame >= kFrameIntervalMs)) Draw(*v);
    wantsText |= v->editing != 0;
  }
  // Text input is one switch for all windows: on while a dialog's text field
  // is active or a text box is open, else as the engine last asked.
  if (wantsText && !SDL_IsTextInputActive()) SDL_StartTextInput();
  if (!wantsText && !Sdl().textInput && Sdl().textBoxes.empty() && SDL_IsTextInputActive())
    SDL_StopTextInput();
}

}  // namespace

SdlDialogView* SdlDialogViewOf(DialogHandle dialog) {
  for (SdlDialogView* v : State().views)
    if (v->dialog == dialog) return v;
  return nullptr;
}

bool SdlDialogFocusable(const DialogControl& c) {
  return c.enabled && c.visible && DialogKindTakesInput(c.kind);
}

bool SdlDialogTakeEvent(const SDL_Event& in) {
  bool input = false;
  Uint32 id = EventWindow(in, &input);
  if (id == 0) return false;
  SdlDialogView* v = nullptr;
  for (SdlDialogView* view : State().views)
    if (SDL_GetWindowID(view->window) == id) v = view;
  if (!v) return false;
  // A dialog with a modal one over it looks the same but takes nothing.
  bool takesInput = DialogTakesInput(v->dialog);
  if (in.type == SDL_WINDOWEVENT) {
    WindowEvent(*v, in.window, takesInput);
    if (in.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
        in.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
      InContext(*v, [&] { ImGui_ImplSDL2_ProcessEvent(&in); });
    return true;
  }
  if (!input || !takesInput) return true;
  v->framesDue = kFramesAfterInput;
  if (in.type == SDL_MOUSEMOTION || in.type == SDL_MOUSEBUTTONDOWN ||
      in.type == SDL_MOUSEBUTTONUP) {
    PointerEvent(*v, in);
    return true;
  }
  if ((in.type == SDL_KEYDOWN || in.type == SDL_KEYUP) && DialogKey(*v, in.key)) return true;
  InContext(*v, [&] { ImGui_ImplSDL2_ProcessEvent(&in); });
  return true;
}

bool SdlDialogBringForward(const SDL_Event& in) {
  bool press = in.type == SDL_MOUSEBUTTONDOWN;
  bool focused = in.type == SDL_WINDOWEVENT && in.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
  if (!(press || focused) || !DialogModalOpen()) return false;
  Uint32 id = press ? in.button.windowID : in.window.windowID;
  bool under = Sdl().window && SDL_GetWindowID(Sdl().window) == id;
  for (SdlDialogView* v : State().views)
    if (SDL_GetWindowID(v->window) == id) under = !DialogTakesInput(v->dialog);
  if (!under) return false;
  // Only a click raises them: raising activates a window too, and the focus
  // it moves to a dialog under another would come back here.
  SdlDialogsForward(press);
  return press;
}

void SdlDialogDropSpareWindows() {
  for (const SpareWindow& w : State().spare) {
    SDL_DestroyRenderer(w.renderer);
    SDL_DestroyWindow(w.window);
  }
  State().spare.clear();
}

void SdlDialogsForward(bool raise) {
  if (!DialogModalOpen()) return;
  SdlDialogView* inner = nullptr;
  for (SdlDialogView* v : State().views) {
    if (!v->shown) continue;
    if (raise) SdlBringToFront(v->window);
    if (DialogTakesInput(v->dialog)) inner = v;
  }
  if (inner) inner->keysDue = !GiveKeys(inner->window);
}

void SdlClickGivesKeys(const SDL_Event& in) {
  if (in.type != SDL_MOUSEBUTTONDOWN) return;
  SDL_Window* clicked = SDL_GetWindowFromID(in.button.windowID);
  if (!clicked || SDL_GetKeyboardFocus() == clicked) return;
  // Only a window that takes input now: the game window while no modal
  // dialog is up, a dialog with none over it (SdlDialogBringForward
  // answers a click on the others).
  bool takes = clicked == Sdl().window && !DialogModalOpen();
  for (SdlDialogView* v : State().views)
    if (v->window == clicked) takes = DialogTakesInput(v->dialog);
  if (takes) GiveKeys(clicked);
}

std::vector<SDL_Window*> SdlOurWindows() {
  std::vector<SDL_Window*> ours;
  if (Sdl().window) ours.push_back(Sdl().window);
  for (SdlDialogView* v : State().views) ours.push_back(v->window);
  return ours;
}

SDL_Window* SdlDialogWindow(DialogHandle dialog) {
  SdlDialogView* v = SdlDialogViewOf(dialog);
  return v ? v->window : nullptr;
}

bool SdlDialogOpen(int dialog) { return Open(dialog); }
void SdlDialogShow(int dialog) { Show(dialog); }
void SdlDialogChanged(int dialog) { Changed(dialog); }
void SdlDialogClose(int dialog) { Close(dialog); }
void SdlDialogPump() { Pump(); }

bool SdlDialogDrawFrame(int dialog) {
  SdlDialogView* v = SdlDialogViewOf(dialog);
  if (!v || !v->shown) return false;
  Draw(*v);
  return true;
}

bool SdlDialogClearFrame(int dialog) {
  SdlDialogView* v = SdlDialogViewOf(dialog);
  if (!v) return false;
  SDL_SetRenderDrawColor(v->renderer, 0xf0, 0xf0, 0xf0, 0xff);
  SDL_RenderClear(v->renderer);
  SDL_RenderPresent(v->renderer);
  return true;
}

bool SdlDialogClientRect(int dialog, PlatformRect* out) {
  SdlDialogView* v = SdlDialogViewOf(dialog);
  if (!v) return false;
  int x, y;
  SDL_GetWindowPosition(v->window, &x, &y);
  *out = {x, y, v->clientW, v->clientH};
  return true;
}

void SdlUseDummyVideo() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
