// mkdemo: the demo game the README's first command runs. A 640 x 480 game
// whose scenario pack holds a title picture and three scene pictures
// (generated art, packed by our picture encoder, entries 4-7), the title's
// icon image set (entry 8), a message window's panel (entry 9), the checker
// again as a layer picture, a kite mesh and its texture (entries 10-12) and
// a script assembled by vasm: music from the start, the title centred with
// two icons, START and QUIT, then (after START and a chime) each scene
// revealed by another transition with a pause between them, the first with
// a voice and a message window over it with typed text, a page wait and a
// choice, and kites flying over the checker before the last.
//
// The drawing helpers make small generated pictures for tests as well.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DemoColor {
  uint8_t red, green, blue;
};

// A 24-bit picture being drawn: top-down rows of blue, green, red. Every
// drawing call clips to the canvas.
struct DemoCanvas {
  int width = 0, height = 0;
  std::vector<uint8_t> bgr;
};

DemoCanvas MakeCanvas(int width, int height, DemoColor fill);
void FillDemoRect(DemoCanvas* c, int x, int y, int w, int h, DemoColor color);
// Top row `top`, bottom row `bottom`, linear between.
void VerticalGradient(DemoCanvas* c, DemoColor top, DemoColor bottom);
void FillCircle(DemoCanvas* c, int cx, int cy, int radius, DemoColor color);
void Checker(DemoCanvas* c, int x, int y, int w, int h, int cell, DemoColor a, DemoColor b);
// Blocky 5 x 7 letters (A-Z, 0-9, blank, '!', '.', '-'), each cell scale
// pixels square, one cell between letters. Returns the width drawn.
int DrawBlockText(DemoCanvas* c, int x, int y, int scale, const char* text, DemoColor color);
int BlockTextWidth(const char* text, int scale);

// The canvas as a show-side packed picture entry ("CF") placed at (x, y).
std::vector<uint8_t> EncodeCanvas(const DemoCanvas& c, int x, int y);
// An 8-bit show-side packed picture entry ("CB") of w x h: a checker of
// palette entries 1 and 2 with a border of 3.
std::vector<uint8_t> EncodeIndexedChecker(int w, int h);

// The demo's pictures in entry order (4: title, 5-7: scenes), the title's
// icon image set (entry 8: "start" and "quit", each with normal, hover and
// pressed images, centred at (kDemoStartX, kDemoIconY) and (kDemoQuitX,
// kDemoIconY)), the message window's panel (entry 9, at kDemoPanelX,
// kDemoPanelY) and the script.
std::vector<DemoCanvas> DemoPictures();
std::vector<uint8_t> DemoIconSet();
// The flying-mesh scene's kite: a "C3" mesh of a textured face (drawn both
// ways round) and a solid blue tail, and its 40 x 24 texture, whose sides
// are not powers of two.
std::vector<uint8_t> DemoKiteMesh();
DemoCanvas DemoKiteTexture();
// The canvas as a library-side packed picture ("CF"), as layers load them.
std::vector<uint8_t> EncodeLayerCanvas(const DemoCanvas& c);
std::string DemoScriptText();
enum : int {
  kDemoFirstPictureEntry = 4,
  kDemoIconW = 100,
  kDemoIconH = 28,
  kDemoStartX = 250,
  kDemoQuitX = 390,
  kDemoIconY = 330,
  kDemoPanelX = 44,
  kDemoPanelY = 364,
  kDemoPanelW = 552,
  kDemoPanelH = 78,
};

// A game folder: the first scenario assembled from script text (the
// system script only ends), pictures as scenario entries from 4 on.
bool WritePictureGame(const std::string& dir, int width, int height, const std::string& firstScript,
                      const std::vector<std::vector<uint8_t>>& entries, std::string* error);
// The demo's sounds: the song (a Standard MIDI File, shipped as
// kDemoMusicName with each MIDI music source's suffix), the chime (a WAVE)
// and the voice (an Ogg Vorbis clip).
inline constexpr char kDemoMusicName[] = "demo";
std::vector<uint8_t> DemoSong();
std::vector<uint8_t> DemoChime();
std::vector<uint8_t> DemoVoice();
bool BuildDemoGame(const std::string& dir, std::string* error);

int MkdemoMain(int argc, char** argv);
