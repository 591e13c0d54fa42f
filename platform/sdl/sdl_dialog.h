// Inside the SDL backend: the dialogs' views. Each open dialog has a window
// of its own with a software renderer and an ImGui context; the toolkit's
// model (platform/dialog/) is what it draws, and what the user does becomes
// the toolkit's input records.
#pragma once

#include <SDL.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"

struct ImGuiContext;
struct ImFont;
struct ImFontAtlas;
struct ImDrawData;

struct SdlDialogView {
  DialogHandle dialog = 0;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* fontTexture = nullptr;
  ImGuiContext* context = nullptr;
  DialogMetrics metrics;
  int clientW = 1, clientH = 1;
  std::string fontPath;
  int fontIndex = 0;
  std::set<unsigned> glyphs;           // code points the font atlas holds
  std::vector<unsigned short> ranges;  // the atlas's glyph ranges, kept while it lives
  unsigned glyphsChecked = ~0u;        // the model's change count the glyphs were checked at
  unsigned drawnChange = ~0u;          // the model's change count last drawn
  std::string caption;                 // UTF-8, as the window shows it
  bool shown = false;
  bool keysDue = false;  // to be given the keys once it can take them
  // The window system has shown it over the game in full screen.
  bool shownOverFullScreen = false;
  bool placed = false;  // placed where the model asked (not over its owner)
  int placedX = 0, placedY = 0;
  int framesDue = 0;  // frames to draw at once (input arrived)
  Uint32 lastFrame = 0;
  // The pointer as this window's events tell it.
  bool pointerIn = false;
  float pointerX = 0, pointerY = 0;
  bool buttons[3] = {};
  bool pressed[3] = {};  // went down since the last frame
  // Keyboard focus: a control id; the model's focus as last taken over.
  int focusId = 0;
  int modelFocus = 0;
  bool focusMoved = false;                  // Tab moved it: an editable combo takes the keyboard
  int editing = 0;                          // the editable combo box whose text field is active
  std::map<std::string, std::string> utf8;  // the texts drawn, converted once
};

// The view of a dialog; null when it has none.
SdlDialogView* SdlDialogViewOf(DialogHandle dialog);
// Build one ImGui frame of the dialog and draw it into the view's renderer;
// queues what the user did. Inside the view's context.
void SdlDialogBuildFrame(SdlDialogView& view, const DialogModel& model);
// Whether a control takes the keyboard focus (and Tab stops at it).
bool SdlDialogFocusable(const DialogControl& c);

// The renderer glue (sdl_imgui.cpp).
void SdlImGuiRender(SDL_Renderer* renderer, const ImDrawData* data);
// The atlas's pixels as a texture, set as the atlas's texture id; null when
// it cannot be made.
SDL_Texture* SdlImGuiFontTexture(SDL_Renderer* renderer, ImFontAtlas* atlas);
