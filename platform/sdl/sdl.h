// Inside the SDL backend: what its files share, and the pieces its tests
// reach directly. Game code uses g_platform only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/font/menu_strip.h"
#include "platform/platform.h"
#include "platform/text_box.h"

// The menu strip's height above the client area in a window, and as the
// pop-up over the top of the screen in full screen (the engine hides it as
// the pointer passes below that height), and its entries ("メニュー",
// "環境設定", "スキップ").
const int kSdlStripHeight = 20;
const int kSdlPopupStripHeight = 16;
const int kSdlStripEntryCount = 3;

struct SdlMenuItem {
  bool enabled = true;
  std::string label;  // UTF-8; empty until the engine sets one
};

// An open text box and its drawn image over the client area.
struct SdlTextBox {
  TextBoxModel model;
  SDL_Texture* texture = nullptr;
  std::vector<uint8_t> image;  // top-down blue-green-red, model.w x model.h
};

struct SdlState {
  std::thread::id mainThread;  // the thread that started the backend
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  bool textureXrgb = false;  // the texture holds 32-bit pixels (else blue-green-red bytes)
  bool keepsTarget = false;  // the renderer's target keeps its pixels from one present to the next
  bool imageMade = false;    // a window was made since init: the kept image is valid
  int clientW = 1, clientH = 1;
  std::vector<uint8_t> image;  // top-down blue-green-red, clientW x clientH
  bool fullScreen = false;
  // Full screen taken by the window itself (no window manager to give it):
  // the window covers the display.
  bool screenTaken = false;
  // Where the window's frame was before full screen, and how thick: it goes
  // back there after.
  int windowedX = 0, windowedY = 0;
  int windowedBorders[4] = {};  // top, left, bottom, right
  std::deque<EngineEvent> queue;
  bool textInput = false;
  // The pointer in the window's logical pixels (the strip above the client
  // area included), as its last motion gave it; and where the window system
  // last said it was while it was off the window, and when it said so.
  int pointerX = -1, pointerY = -1;
  int pointerOffX = -1, pointerOffY = -1;
  bool pointerAsked = false;
  Uint32 pointerAskedAt = 0;
  std::vector<SdlTextBox> textBoxes;  // open, oldest first; the newest takes the typing
  int nextTextBox = 0;
  std::vector<SDL_Scancode> keyScancodes[KeyCount];  // the scancodes that make each key
  SDL_Cursor* cursors[CursorCount] = {};
  std::map<int, SdlMenuItem> menu;
  bool menuStripShown = false;  // the full-screen pop-up strip
  // The strip as drawn (top-down blue-green-red, clientW x SdlStripHeight())
  // and its open drop-down list; rectangles in the window's logical pixels.
  SDL_Texture* stripTexture = nullptr;
  std::vector<uint8_t> stripImage;
  MenuStripHit stripHits[kSdlStripEntryCount] = {};
  int stripHover = -1;  // the strip entry under the pointer
  int openList = -1;    // the strip entry whose list is open
  SDL_Texture* listTexture = nullptr;
  std::vector<uint8_t> listImage;
  std::vector<MenuPopupHit> listHits;
  SDL_Rect listRect = {};
  int listHover = -1;
  Uint32 menuButtons = 0;  // buttons pressed on the menu: their releases are its too
  // Presses that reached the engine's queue, kept as held for the game's
  // polls (SdlMouseButtons) though their release came at once.
  Uint32 heldPresses = 0;
  bool heldPressesRead = false;
  Uint32 heldPressesReadAt = 0;
  bool menuEscapeHeld = false;  // the Escape that closed a list: its release is the menu's
  Uint32 busyPumpTime = 0;      // when a busy script last had SDL's events taken in
  // In full screen in the game's own mode, none of our windows has had the
  // keys since focusLostAt: the game is minimised if they went to another
  // program.
  bool focusLossPending = false;
  Uint32 focusLostAt = 0;
  // The window the X server gave the last key to, while SDL's events made
  // of that key follow (its press or release, and the text a press types);
  // 0 after any other event (SdlX11FileKey).
  Uint32 keyWindow = 0;
  // The end of a run with an end time: a Quit is queued once at endTime.
  bool endTimeSet = false;
  bool endPosted = false;
  Uint32 endTime = 0;
};

SdlState& Sdl();

// --- keys (sdl_keys.cpp) ---
// Our code for an SDL key code or scancode; -1 when the key has none.
int SdlKeyFromKeycode(SDL_Keycode code);
int SdlKeyFromScancode(SDL_Scancode code);
// The layout's meaning first (a letter is where the layout puts it), the
// physical position for keys the layout leaves without one of ours.
int SdlTranslateKey(SDL_Keycode code, SDL_Scancode scancode);
// The first SDL key code and scancode that make a key; unknown if none.
SDL_Keycode SdlKeycodeForKey(int key);
SDL_Scancode SdlScancodeForKey(int key);
// Rebuild Sdl().keyScancodes from the current keyboard layout.
void SdlRebuildKeyScancodes();

// --- cursors (sdl_cursors.cpp) ---
const int kSdlCursorSize = 32;
// Draw cursor shape 1..7 as 32 x 32 ARGB pixels (0 = transparent) and give
// its hot spot; false for shapes that are not ours (0 and out of range).
bool SdlDrawCursor(int shape, uint32_t* argb, int* hotX, int* hotY);
void SdlSetCursorShape(int shape);
void SdlFreeCursors();

// --- events and input (sdl_events.cpp) ---
// Move SDL's pending events and a pending raise request into our queue.
void SdlPumpEvents();
bool SdlPeekEvent(EngineEvent* event, bool remove);
// Up to ms milliseconds for an event (none waits while one is pending, nor
// past the run's end time).
void SdlWaitEvent(uint32_t ms);
// End the run ms milliseconds from now, as a headless run ends at its end
// time: a Quit event is queued then. 0 means never.
void SdlSetEndTime(uint32_t ms);
// While a script runs without waiting: take in SDL's events, at most every
// few milliseconds; whether any are pending.
bool SdlBusy(uint32_t steps);
bool SdlTakeEvent(bool (*match)(const EngineEvent& event), EngineEvent* out);
// The event goes through SDL's queue, behind what is pending there, so
// it may also be posted from another thread while SDL runs.
void SdlPostEvent(const EngineEvent& event);
// Register the posted events' type after SDL starts; free those left behind
// before it ends.
void SdlStartPosting();
void SdlDropPosted();
EngineEvent SdlMakeEvent(EventKind kind);
// Translate one SDL event; false when it means nothing to the engine. A
// posted event is taken over: call once per event.
bool SdlTranslateEvent(const SDL_Event& in, EngineEvent* out);
bool SdlIsKeyDown(int key);
int SdlMouseButtons();
void SdlPointerPosition(int* x, int* y);
void SdlSetPointerPosition(int x, int y);
void SdlSetTextInput(bool on);

// --- the X server (sdl_x11.cpp) ---
// The pointer's position now relative to the window's top-left corner,
// asked of the X server (a round trip); false when the window is not on X
// or the pointer is on another screen.
bool SdlX11PointerInWindow(SDL_Window* window, int* x, int* y);
// Whether a window manager runs where the window is, to frame, place and
// fill the screen with it as asked; true off X, where the system does.
bool SdlX11WindowManagerRuns(SDL_Window* window);
// Make a window not yet shown a dialog to the window manager: of the dialog
// type, modal when it is, with no minimise or maximise box, and with a close
// box only when it has one.
void SdlX11MarkDialog(SDL_Window* window, bool modal, bool closeBox);
// Make a window the active one through the window manager, which shows it
// again where it was minimised (SDL's raise asks only for a window on the
// screen); where none runs, map and raise it, as nobody else would. The
// request carries the X server's time of the asking, as a taskbar's does.
// False when the window is not on X.
bool SdlX11Activate(SDL_Window* window);
// A window not yet shown starts minimised where the window it belongs to
// is, as a window manager minimises such windows with it: it comes back
// with that one (a manager may show it alone otherwise, and take a request
// for its owner for it, leaving the owner minimised).
void SdlX11MinimisedWith(SDL_Window* window, SDL_Window* owner);
// Show a window without waiting for it to appear: a window manager maps it
// in its own time (not before its desktop is on the screen, or while the
// window it belongs to is minimised), and SDL, which would wait for that,
// hears of it among the window system's events. False when the window is
// not on X.
bool SdlX11Map(SDL_Window* window);
// On KDE's Wayland desktop (KWin, whose X server is XWayland) a window of
// ours shown over the full-screen game window is not drawn, though it
// stands above the game and has the keys, until the game's full-screen
// state changes: asked once it shows, the manager takes the game out of
// full screen and back at once. Nothing elsewhere.
void SdlX11ShowOverFullScreen(SDL_Window* fullScreen);
// The frame a window manager will draw around a window not yet shown, as it
// answers when asked; false where none answers (no window manager, one that
// does not tell, or not X).
bool SdlX11FrameToCome(SDL_Window* window, int* top, int* left, int* bottom, int* right);
// Where the window shows when the window system scales it: on a Wayland
// desktop, whose X server only emulates display modes, a full-screen
// window in a mode of its own is drawn over its whole output, though its
// rectangle keeps the mode's size. With one display that is the whole
// screen; false where the window is not scaled, or the output cannot be
// told (several displays, whose real sizes the server hides from the
// program).
bool SdlX11ScaledArea(SDL_Window* window, SDL_Rect* shown);
// From now on an X error is told (the debug trace, and stderr) and the
// program goes on, and the server's own events come among SDL's (as
// SDL_SYSWMEVENT) for SdlX11HearEvent. Call once SDL's video runs.
void SdlX11Start();
// SDL files a key under the window it last told had the keys, and tells
// that a while late after a change of display mode (when a minimised game
// comes back in its own mode): a key typed meanwhile into the box that has
// the keys would go to the game window, or to none. The server's event of
// the key, heard first (SdlX11HearEvent), names the window it went to, and
// SdlX11FileKey files SDL's key and text events made of it under that one.
void SdlX11HearEvent(const SDL_Event& in);
void SdlX11FileKey(SDL_Event* in);
// Whether the window can take the keys now: on X, once it and the frame a
// window manager put it in are mapped (before that the server refuses them
// with an error), and while the manager shows it (not minimised, nor on a
// desktop the player has left). True off X, where SDL knows.
bool SdlX11Viewable(SDL_Window* window);
// Which window has the keys, as the X server says now (a round trip): one
// of ours (the window, or the frame around it; *which names it), another
// program's, nobody's; Unknown off X.
enum class SdlKeysHolder { Unknown, Nobody, Ours, Other };
SdlKeysHolder SdlX11KeysHolder(const std::vector<SDL_Window*>& ours, SDL_Window** which);

// --- text boxes (sdl_textbox.cpp) ---
int SdlTextBoxOpen(const PlatformTextBox& box);
int SdlTextBoxText(int box, char16_t* text, int capacity);
void SdlTextBoxClose(int box);
// Whether the newest box takes this event (typed and composed text, the
// editing keys); the engine must not see it then.
bool SdlTextBoxTakeEvent(const SDL_Event& in);
// Copy the boxes over the client image (inside SdlRedraw).
void SdlComposeTextBoxes();
// Every box closed with its texture (the window or its renderer goes).
void SdlDropTextBoxes();

// --- window (sdl.cpp) ---
// Draw the kept image into the window again (after an expose or a resize).
void SdlRedraw();
// The same after a change inside rect of the client area.
void SdlRedrawArea(const SDL_Rect& rect);
SDL_Window* SdlMainWindow();
// Whether the program shows the window, on the screen or not: not hidden by
// the program itself (nor yet to be shown), though the window system may
// have taken it off the screen (minimised, or on a desktop not shown).
bool SdlShownByProgram(SDL_Window* window);
// In full screen in the game's own display mode, the keys lost to another
// program minimise the game window, as a player expects of a game that
// changed the display's mode; lost to our own box or dialog, never. A
// window manager hands the keys on in its own time: where they went is
// settled at a pump (SdlSettleFocusLoss, at each) once none of our windows
// has had them for kSdlFocusSettleMs, and looked at again as long as none
// has. SdlMainFocusChanged hears the game window gain or lose them.
const Uint32 kSdlFocusSettleMs = 200;
void SdlMainFocusChanged(bool gained);
void SdlSettleFocusLoss();
// Milliseconds until a focus loss is settled: 0 when due, UINT32_MAX when
// none waits.
uint32_t SdlFocusLossDueIn();
// A renderer for a window: the software one where the window system allows
// it, else SDL's first that works; null when none does.
SDL_Renderer* SdlMakeRenderer(SDL_Window* window);
// The frame's thickness around a window, as the window system last told it;
// zero where it has none to tell.
void SdlBorders(SDL_Window* window, int* top, int* left, int* bottom, int* right);
// A window's outer rectangle on the screen, its frame included.
SDL_Rect SdlOuterRect(SDL_Window* window);
// Move a window so that its frame's corner lies at (x, y).
void SdlMoveFrameTo(SDL_Window* window, int x, int y);
// Bring a window the program shows to the front, shown again where the
// player (or a window manager) minimised it.
void SdlBringToFront(SDL_Window* window);

// --- the menu strip (sdl_menu.cpp) ---
// Where the client area starts in the window: below the strip in a window,
// at the top in full screen (where the strip is a pop-up over it).
int SdlClientTop();
// The strip's height as it is drawn now: kSdlPopupStripHeight in full
// screen, else kSdlStripHeight.
int SdlStripHeight();
bool SdlMenuStripVisible();
// The items' labels and states as a new window starts: all enabled.
void SdlMenuDefaults();
// Draw the strip image again and update its texture (no present).
void SdlDrawMenuStrip();
// (Re)make the strip's texture for the renderer and the client width.
bool SdlMenuMakeTextures();
void SdlMenuDropTextures();
// Copy the strip and an open list over the client image (inside SdlRedraw).
void SdlComposeMenu();
void SdlCloseMenuList();
// An item's label or state changed: show it.
void SdlMenuChanged();
// Whether the menu takes this SDL event (a click on the strip, anything
// while a list is open); the engine must not see it then. May post a
// menu command into our queue.
bool SdlMenuTakeEvent(const SDL_Event& in);

// --- dialog views (sdl_dialog.cpp) ---
bool SdlDialogOpen(int dialog);
void SdlDialogShow(int dialog);
void SdlDialogChanged(int dialog);
void SdlDialogClose(int dialog);
void SdlDialogPump();
// Whether the event belongs to a dialog's window; the engine must not see
// it then.
bool SdlDialogTakeEvent(const SDL_Event& in);
// While a modal dialog is up, the windows under it take no input. A click
// on one of them (the game window, a dialog that a box stands over) brings
// the open dialogs forward (SdlDialogsForward), as a window manager does for
// a window's own dialogs and nobody does where none runs; the click goes no
// further: true. Such a window gaining the focus gives it to the innermost
// dialog.
bool SdlDialogBringForward(const SDL_Event& in);
// While a modal dialog is up: raise the open dialogs (when asked), oldest
// first, and give the keys to the innermost that takes them.
void SdlDialogsForward(bool raise);
// Destroy the windows kept from closed dialogs for the next ones (where
// windows are kept), as the backend ends.
void SdlDialogDropSpareWindows();
// The dialog's window; null when it has none.
SDL_Window* SdlDialogWindow(int dialog);
// A click on one of our windows that takes input gives it the keys, as a
// window manager does and nobody does where none runs.
void SdlClickGivesKeys(const SDL_Event& in);
// The game window and the dialogs' windows.
std::vector<SDL_Window*> SdlOurWindows();

// --- sound output (sdl_audio.cpp) ---
bool SdlOpenAudio(AudioPull pull, AudioSettle settle);
void SdlCloseAudio();

// --- message boxes and the menu table (sdl_box.cpp) ---
int SdlMessageBox(const char* caption, const char* text, int flags);
void SdlSetMenuItemEnabled(int id, bool enabled);
void SdlSetMenuItemLabel(int id, const char* label);
void SdlShowMenuStrip(bool show);
// The menu item's kept state; false for an id the menu does not have.
bool SdlMenuItemState(int id, SdlMenuItem* out);
