// The script's text boxes in the SDL window: drawn over the client image,
// fed from SDL's text input (typed and composed text) and the editing keys.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "platform/sdl/sdl.h"
#include "platform/text.h"

namespace {

// A linear search by id; null when no open box has it, so every public call here treats an unknown
// or closed id as a no-op.
SdlTextBox* FindBox(int id) {
  for (SdlTextBox& box : Sdl().textBoxes)
    if (box.model.id == id) return &box;
  return nullptr;
}

// Nulling the pointer lets Redraw create a fresh texture later and makes SdlComposeTextBoxes skip
// the box meanwhile.
void DropTexture(SdlTextBox* box) {
  if (box->texture) SDL_DestroyTexture(box->texture);
  box->texture = nullptr;
}

// Draw the box's image again and show it.
void Redraw(SdlTextBox* box) {
  SdlState& s = Sdl();
  const TextBoxModel& m = box->model;
  // Three bytes a pixel, as the BGR24 texture takes: a 200 by 20 box needs 12000 bytes, with rows
  // of 600.
  box->image.assign(size_t(m.w) * m.h * 3, 0);
  RenderTextBox(m, box->image.data());
  // The texture is made once, at the box's size, and only when a renderer exists; after that each
  // redraw only uploads.
  if (!box->texture && s.renderer)
    box->texture =
        SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, m.w, m.h);
  if (box->texture) SDL_UpdateTexture(box->texture, nullptr, box->image.data(), m.w * 3);
  SdlRedraw();
}

// The input method's candidate list goes by the box that takes the typing.
void FollowNewestBox() {
  SdlState& s = Sdl();
  // With no box left, text input stops unless s.textInput keeps it on for another user.
  if (s.textBoxes.empty()) {
    if (!s.textInput) SDL_StopTextInput();
    return;
  }
  const TextBoxModel& m = s.textBoxes.back().model;
  // The rectangle is in window coordinates, so the strip's height is added in a window; in full
  // screen SdlClientTop is 0.
  SDL_Rect rect = {m.x, m.y + SdlClientTop(), m.w, m.h};
  SDL_SetTextInputRect(&rect);
  SDL_StartTextInput();
}

// Only these six keys edit a box; any other key returns false and goes on to the engine.
bool EditFor(int key, TextBoxEdit* edit) {
  switch (key) {
    case KeyBackspace:
      *edit = TextBoxEdit::Backspace;
      return true;
    case KeyDelete:
      *edit = TextBoxEdit::Delete;
      return true;
    case KeyLeft:
      *edit = TextBoxEdit::Left;
      return true;
    case KeyRight:
      *edit = TextBoxEdit::Right;
      return true;
    case KeyHome:
      *edit = TextBoxEdit::Home;
      return true;
    case KeyEnd:
      *edit = TextBoxEdit::End;
      return true;
    default:
      return false;
  }
}

bool ForMainWindow(Uint32 windowId) {
  return Sdl().window && SDL_GetWindowID(Sdl().window) == windowId;
}

}  // namespace

int SdlTextBoxOpen(const PlatformTextBox& spec) {
  SdlState& s = Sdl();
  // 0 means no box was opened; the pre-increment below starts ids at 1, so 0 never names a box.
  if (!s.window) return 0;
  SdlTextBox box;
  box.model = TextBoxStart(++s.nextTextBox, spec);
  s.textBoxes.push_back(std::move(box));
  FollowNewestBox();
  // The pointer is taken after push_back, since the push may have moved the vector's elements.
  Redraw(&s.textBoxes.back());
  return s.textBoxes.back().model.id;
}

int SdlTextBoxText(int id, char16_t* text, int capacity) {
  SdlTextBox* box = FindBox(id);
  return box ? TextBoxCopyText(box->model, text, capacity) : 0;
}

void SdlTextBoxClose(int id) {
  SdlState& s = Sdl();
  auto at = std::find_if(s.textBoxes.begin(), s.textBoxes.end(),
                         [id](const SdlTextBox& b) { return b.model.id == id; });
  if (at == s.textBoxes.end()) return;
  // The texture goes before the erase, which would otherwise leave it undestroyed.
  DropTexture(&*at);
  s.textBoxes.erase(at);
  FollowNewestBox();
  SdlRedraw();
}

bool SdlTextBoxTakeEvent(const SDL_Event& in) {
  SdlState& s = Sdl();
  if (s.textBoxes.empty()) return false;
  // Only the newest box, the last one opened, takes typing and editing keys.
  SdlTextBox& box = s.textBoxes.back();
  switch (in.type) {
    case SDL_TEXTINPUT:
      if (!ForMainWindow(in.text.windowID)) return false;
      TextBoxInsert(&box.model, Utf8ToUtf16(in.text.text));
      Redraw(&box);
      return true;
    case SDL_TEXTEDITING:
      if (!ForMainWindow(in.edit.windowID)) return false;
      box.model.composition = Utf8ToUtf16(in.edit.text);
      Redraw(&box);
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      TextBoxEdit edit;
      if (!ForMainWindow(in.key.windowID) ||
          !EditFor(SdlTranslateKey(in.key.keysym.sym, in.key.keysym.scancode), &edit))
        return false;
      // While the input method composes, the keys are its own.
      if (in.type == SDL_KEYDOWN && box.model.composition.empty()) {
        TextBoxEditKey(&box.model, edit);
        Redraw(&box);
      }
      // Key-ups of editing keys are swallowed too, so the engine never sees a release without its
      // press.
      return true;
    }
    default:
      return false;
  }
}

void SdlComposeTextBoxes() {
  SdlState& s = Sdl();
  // Boxes are drawn in the order they opened, so the newest lies on top.
  for (const SdlTextBox& box : s.textBoxes) {
    if (!box.texture) continue;
    SDL_Rect rect = {box.model.x, box.model.y + SdlClientTop(), box.model.w, box.model.h};
    SDL_RenderCopy(s.renderer, box.texture, nullptr, &rect);
  }
}

void SdlDropTextBoxes() {
  SdlState& s = Sdl();
  for (SdlTextBox& box : s.textBoxes) DropTexture(&box);
  s.textBoxes.clear();
  if (!s.textInput) SDL_StopTextInput();
}
