/*
 * Builds a small playable demo game and writes it into a directory: the game data, its music,
 * chime and voice, a settings file and a scripted input file. Pictures are drawn on BGR canvases
 * with simple fills, gradients, circles, checkers and a 5 x 7 block font, then encoded as packed
 * pictures; an icon set and a kite mesh are built the same way. BuildDemoGame lists these entries
 * in a fixed order, and the script's 0:n numbers follow that order offset by four: the title is
 * 0:4, the icons 0:8, the mesh texture 0:12. Reordering the list, or the four canvases
 * DemoPictures returns, breaks the script.
 */
#include "tools/game/mkdemo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/bytes.h"
#include "data/env_file.h"
#include "platform/file.h"
#include "script/env_settings.h"
#include "script/system_words.h"
#include "sound/mci.h"
#include "tools/game/vasm.h"
#include "tools/gamewriter.h"
#include "tools/meshwriter.h"
#include "tools/picenc.h"
#include "tools/picwriters.h"
#include "tools/smfwriter.h"
#include "tools/soundwriters.h"
#include "tools/voicewriter.h"

namespace {

// One character of the block font: seven rows, top to bottom, each a five-character string.
struct Glyph {
  char ch;
  const char* rows[7];
};

// 5 x 7 cells; '#' is ink.
const Glyph kGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};

// Lowercase letters are folded to uppercase before a linear search. Any other character not in the
// table gives null, which DrawBlockText draws as a blank cell.
const Glyph* FindGlyph(char ch) {
  if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  for (const Glyph& g : kGlyphs)
    if (g.ch == ch) return &g;
  return nullptr;
}

// Pixels off the canvas are dropped silently, so callers may draw partly outside it. The canvas
// holds rows of 3 bytes in blue, green, red order: (2, 1) on a 640-wide canvas starts at byte (640
// + 2) * 3 = 1926.
void PutPixel(DemoCanvas* c, int x, int y, DemoColor color) {
  if (x < 0 || y < 0 || x >= c->width || y >= c->height) return;
  uint8_t* p = c->bgr.data() + (static_cast<size_t>(y) * c->width + x) * 3;
  p[0] = color.blue;
  p[1] = color.green;
  p[2] = color.red;
}

// Linear blend from a to b by num/den, with the integer division truncating toward zero: a=40,
// b=10, 1/2 gives 40 + (-30)/2 = 25. num must lie in 0..den for the result to stay a byte.
uint8_t Mix(uint8_t a, uint8_t b, int num, int den) {
  return static_cast<uint8_t>(a + (static_cast<int>(b) - a) * num / den);
}

// Blends each channel on its own with Mix.
DemoColor MixColor(DemoColor a, DemoColor b, int num, int den) {
  return {Mix(a.red, b.red, num, den), Mix(a.green, b.green, num, den),
          Mix(a.blue, b.blue, num, den)};
}

// Text with a one-cell drop shadow, centred on the canvas at row y.
void CentredText(DemoCanvas* c, int y, int scale, const char* text, DemoColor ink,
                 DemoColor shadow) {
  // A text wider than the canvas gives a negative x, which the clipping absorbs. The shadow is
  // drawn first and shifted by scale/2 + 1 (6 pixels at scale 10), so the ink covers it where they
  // overlap.
  int x = (c->width - BlockTextWidth(text, scale)) / 2;
  DrawBlockText(c, x + scale / 2 + 1, y + scale / 2 + 1, scale, text, shadow);
  DrawBlockText(c, x, y, scale, text, ink);
}

// A 480 x 240 title inside a 6-pixel frame, drawn as four bands over the gradient.
DemoCanvas TitlePicture() {
  DemoCanvas c = MakeCanvas(480, 240, {0, 0, 0});
  VerticalGradient(&c, {40, 20, 90}, {10, 60, 140});
  const DemoColor frame{240, 200, 80};
  FillDemoRect(&c, 0, 0, c.width, 6, frame);
  FillDemoRect(&c, 0, c.height - 6, c.width, 6, frame);
  FillDemoRect(&c, 0, 0, 6, c.height, frame);
  FillDemoRect(&c, c.width - 6, 0, 6, c.height, frame);
  CentredText(&c, 40, 10, "VANTOR", {255, 240, 200}, {20, 10, 40});
  CentredText(&c, 130, 5, "DEMO", {120, 220, 255}, {20, 10, 40});
  return c;
}

// The title's two icons: a framed word, dim and a little see-through
// (normal), lit (hover) and yellow (pressed).
std::vector<uint8_t> IconPixels(const char* word, int state) {
  // state must be 0, 1 or 2, since it indexes these tables. The canvas starts yellow, and the fill
  // leaves a 2-pixel yellow border. At scale 2 the glyphs are 14 pixels tall, so (height - 14) / 2
  // centres the word vertically.
  const DemoColor fills[3] = {{30, 30, 70}, {70, 90, 190}, {240, 200, 80}};
  const DemoColor inks[3] = {{200, 200, 220}, {255, 255, 255}, {40, 20, 10}};
  DemoCanvas c = MakeCanvas(kDemoIconW, kDemoIconH, {240, 200, 80});
  FillDemoRect(&c, 2, 2, c.width - 4, c.height - 4, fills[state]);
  CentredText(&c, (c.height - 14) / 2, 2, word, inks[state], fills[state]);
  std::vector<uint8_t> bgra;
  // Turns each BGR triplet into BGRA, with alpha 210 for the normal state and 255 for hover and
  // pressed.
  for (size_t i = 0; i + 2 < c.bgr.size(); i += 3)
    bgra.insert(bgra.end(), {c.bgr[i], c.bgr[i + 1], c.bgr[i + 2], uint8_t(state ? 255 : 210)});
  return bgra;
}

// The two large circles are centred below the 480-pixel bottom edge (at y 620 and 680), so only
// their tops show, as hills.
DemoCanvas DawnPicture() {
  DemoCanvas c = MakeCanvas(640, 480, {0, 0, 0});
  VerticalGradient(&c, {60, 110, 200}, {250, 170, 90});
  FillCircle(&c, 440, 300, 70, {255, 230, 120});
  FillCircle(&c, 120, 620, 300, {40, 120, 60});
  FillCircle(&c, 520, 680, 320, {30, 100, 50});
  CentredText(&c, 30, 8, "DAWN", {255, 255, 255}, {40, 60, 110});
  return c;
}

// 40-pixel cells give 16 x 12 squares, with three rings in the middle and a dark band across the
// top for the title.
DemoCanvas CheckerPicture() {
  DemoCanvas c = MakeCanvas(640, 480, {0, 0, 0});
  Checker(&c, 0, 0, 640, 480, 40, {230, 230, 230}, {40, 90, 160});
  FillCircle(&c, 320, 260, 150, {200, 40, 40});
  FillCircle(&c, 320, 260, 100, {250, 210, 60});
  FillCircle(&c, 320, 260, 50, {30, 30, 30});
  FillDemoRect(&c, 0, 0, 640, 90, {20, 20, 40});
  CentredText(&c, 17, 8, "CHECKER", {255, 255, 255}, {90, 90, 90});
  return c;
}

// Night sky with stars, a crescent moon, dark ground and a caption.
DemoCanvas NightPicture() {
  DemoCanvas c = MakeCanvas(640, 480, {0, 0, 0});
  VerticalGradient(&c, {5, 5, 30}, {30, 40, 90});
  // Stars from a fixed sequence, so the picture is the same every time.
  uint32_t seed = 12345;
  // Each star takes two steps of a linear congruential sequence: x comes from the first and y from
  // the second. y stays below 380, so stars stay above the ground band at row 400. About one star
  // in three is 2 x 2.
  for (int i = 0; i < 160; i++) {
    seed = seed * 1103515245u + 12345u;
    int x = static_cast<int>((seed >> 8) % 640);
    seed = seed * 1103515245u + 12345u;
    int y = static_cast<int>((seed >> 8) % 380);
    int size = (seed >> 20) % 3 == 0 ? 2 : 1;
    FillDemoRect(&c, x, y, size, size, {255, 255, 230});
  }
  // A crescent: the moon's disc less a disc shifted up and to the right.
  for (int y = 60; y <= 180; y++)
    for (int x = 440; x <= 560; x++) {
      // Keeps points inside the radius-60 disc (60² = 3600) centred at (500, 120) but outside the
      // radius-55 disc (55² = 3025) centred at (525, 105). The loop bounds are exactly the first
      // disc's bounding box.
      int ax = x - 500, ay = y - 120, bx = x - 525, by = y - 105;
      if (ax * ax + ay * ay <= 3600 && bx * bx + by * by > 3025)
        FillDemoRect(&c, x, y, 1, 1, {240, 240, 210});
    }
  // Ground band, 80 pixels high, along the bottom.
  FillDemoRect(&c, 0, 400, 640, 80, {15, 20, 30});
  CentredText(&c, 200, 9, "THE END", {255, 255, 255}, {60, 60, 120});
  return c;
}

// The message window's panel: the area its framed window keeps, dark blue
// inside a light edge.
DemoCanvas PanelPicture() {
  // The canvas starts light, and the inner fill leaves a 3-pixel edge of that colour.
  DemoCanvas c = MakeCanvas(kDemoPanelW, kDemoPanelH, {210, 220, 245});
  FillDemoRect(&c, 3, 3, c.width - 6, c.height - 6, {18, 28, 64});
  return c;
}

}  // namespace

// Negative sizes become 0, giving an empty canvas on which every draw call does nothing.
DemoCanvas MakeCanvas(int width, int height, DemoColor fill) {
  DemoCanvas c;
  c.width = std::max(width, 0);
  c.height = std::max(height, 0);
  c.bgr.resize(static_cast<size_t>(c.width) * c.height * 3);
  FillDemoRect(&c, 0, 0, c.width, c.height, fill);
  return c;
}

// Clips the rectangle to the canvas first. Zero or negative w or h leaves x1 <= x0 or y1 <= y0, so
// nothing is drawn.
void FillDemoRect(DemoCanvas* c, int x, int y, int w, int h, DemoColor color) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, c->width), y1 = std::min(y + h, c->height);
  for (int yy = y0; yy < y1; yy++)
    for (int xx = x0; xx < x1; xx++) PutPixel(c, xx, yy, color);
}

// Dividing by height - 1 makes the last row exactly the bottom colour. For a one-row canvas den is
// clamped to 1, and that row gets the top colour.
void VerticalGradient(DemoCanvas* c, DemoColor top, DemoColor bottom) {
  int den = std::max(c->height - 1, 1);
  for (int y = 0; y < c->height; y++)
    FillDemoRect(c, 0, y, c->width, 1, MixColor(top, bottom, y, den));
}

// Scans the bounding square and keeps points with dx² + dy² <= r². Parts off the canvas are
// clipped by PutPixel.
void FillCircle(DemoCanvas* c, int cx, int cy, int radius, DemoColor color) {
  for (int y = cy - radius; y <= cy + radius; y++)
    for (int x = cx - radius; x <= cx + radius; x++) {
      int dx = x - cx, dy = y - cy;
      if (dx * dx + dy * dy <= radius * radius) PutPixel(c, x, y, color);
    }
}

// Cells are counted from the rectangle's own corner, whose first cell gets colour a. A cell size
// below 1 is treated as 1.
void Checker(DemoCanvas* c, int x, int y, int w, int h, int cell, DemoColor a, DemoColor b) {
  cell = std::max(cell, 1);
  for (int yy = 0; yy < h; yy++)
    for (int xx = 0; xx < w; xx++)
      PutPixel(c, x + xx, y + yy, ((xx / cell + yy / cell) % 2) ? b : a);
}

// Each glyph takes five columns plus a one-column gap, and the last gap is dropped: "DEMO" at
// scale 5 is (4 * 6 - 1) * 5 = 115 pixels.
int BlockTextWidth(const char* text, int scale) {
  int n = static_cast<int>(strlen(text));
  return n > 0 ? (n * 6 - 1) * scale : 0;
}

// Each '#' becomes a scale x scale square. The pen moves 6 * scale per character even for spaces
// and unknown characters, so the returned width matches BlockTextWidth.
int DrawBlockText(DemoCanvas* c, int x, int y, int scale, const char* text, DemoColor color) {
  int pen = x;
  for (const char* p = text; *p; p++) {
    if (const Glyph* g = FindGlyph(*p))
      for (int row = 0; row < 7; row++)
        for (int col = 0; col < 5; col++)
          if (g->rows[row][col] == '#')
            FillDemoRect(c, pen + col * scale, y + row * scale, scale, scale, color);
    pen += 6 * scale;
  }
  return BlockTextWidth(text, scale);
}

// Encodes a full-colour canvas for the Show side at screen position (x, y). The pixels are only
// pointed to, so the canvas must outlive the call.
std::vector<uint8_t> EncodeCanvas(const DemoCanvas& c, int x, int y) {
  PackedPictureSource source;
  source.kind = PackedKind::CF;
  source.x = x;
  source.y = y;
  source.width = c.width;
  source.height = c.height;
  source.pixels = c.bgr.data();
  return EncodePackedPicture(source, PackedSide::Show, false);
}

// An indexed picture with palette index 3 on the outer edge and indices 1 and 2 alternating in
// 4-pixel cells inside. The palette holds four RGB entries.
std::vector<uint8_t> EncodeIndexedChecker(int w, int h) {
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      pixels[static_cast<size_t>(y) * w + x] =
          x == 0 || y == 0 || x == w - 1 || y == h - 1 ? 3 : 1 + ((x / 4 + y / 4) & 1);
  uint8_t palette[4 * 3] = {0, 0, 0, 250, 40, 40, 40, 250, 40, 250, 250, 250};
  PackedPictureSource source;
  source.kind = PackedKind::CB;
  source.width = w;
  source.height = h;
  source.pixels = pixels.data();
  source.paletteRgb = palette;
  source.paletteCount = 4;
  return EncodePackedPicture(source, PackedSide::Show, false);
}

// Order matters: BuildDemoGame takes index 2 as the checker for the layer image.
std::vector<DemoCanvas> DemoPictures() {
  return {TitlePicture(), DawnPicture(), CheckerPicture(), NightPicture()};
}

// A 2-pixel dark edge around rows whose green rises with y: 76 at row 2 and 228 at row 21.
DemoCanvas DemoKiteTexture() {
  DemoCanvas c = MakeCanvas(40, 24, {40, 20, 10});
  for (int y = 2; y < 22; y++) FillDemoRect(&c, 2, y, 36, 1, {250, uint8_t(60 + 8 * y), 30});
  return c;
}

// Vertex 0 is the kite's centre, vertices 1 to 4 its left, top, right and bottom tips, and
// vertices 5 and 6 the ends of the tail below the bottom tip.
std::vector<uint8_t> DemoKiteMesh() {
  MeshSource m;
  m.vertices = {MakeMeshVertex(0, 0, 0),    MakeMeshVertex(-300, 0, 0),
                MakeMeshVertex(0, 450, 0),  MakeMeshVertex(300, 0, 0),
                MakeMeshVertex(0, -450, 0), MakeMeshVertex(-60, -700, 0),
                MakeMeshVertex(60, -700, 0)};
  // The texture's 40 x 24 pixels sit centred on a 64 x 32 texture; the kite
  // takes the whole of it, margin and all.
  MeshSourceBatch face;
  face.textureIndex = 0;
  // Four triangles fan around the centre. corner[i] is vertex i's texture coordinate on the 64 x
  // 32 texture: the centre at (32, 16) and each tip on the matching edge.
  const int32_t tris[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};
  const float corner[5][2] = {{32, 16}, {0, 16}, {32, 0}, {64, 16}, {32, 32}};
  for (const auto& t : tris)
    for (int way = 0; way < 2; way++) {
      const int32_t a = t[0], b = way ? t[2] : t[1], c = way ? t[1] : t[2];
      const float su[3] = {corner[a][0], corner[b][0], corner[c][0]};
      const float sv[3] = {corner[a][1], corner[b][1], corner[c][1]};
      face.triangles.push_back(MakeMeshTriangle(a, b, c, su, sv, 64));
    }
  MeshSourceBatch tail;
  // The tail is a plain-coloured batch with zero texture coordinates, also added in both windings.
  tail.colour = 0xFF2040E0;
  const float none[3] = {0, 0, 0};
  tail.triangles = {MakeMeshTriangle(4, 5, 6, none, none, 0),
                    MakeMeshTriangle(4, 6, 5, none, none, 0)};
  m.batches = {face, tail};
  return WriteMeshEntry(m);
}

// Encodes a canvas for the Library side with no position. It is used for the layer image and the
// mesh texture.
std::vector<uint8_t> EncodeLayerCanvas(const DemoCanvas& c) {
  PackedPictureSource source;
  source.kind = PackedKind::CF;
  source.width = c.width;
  source.height = c.height;
  source.pixels = c.bgr.data();
  return EncodePackedPicture(source, PackedSide::Library, false);
}

// Two icons with three states each (normal, hover, pressed), each placed as a rectangle centred on
// its x and kDemoIconY.
std::vector<uint8_t> DemoIconSet() {
  std::vector<std::vector<uint8_t>> pixels;
  std::vector<IconImageSource> images(2);
  const char* words[2] = {"START", "QUIT"};
  const int xs[2] = {kDemoStartX, kDemoQuitX};
  for (int i = 0; i < 2; i++) {
    images[size_t(i)].name = i == 0 ? "start" : "quit";
    for (int s = 0; s < 3; s++) {
      pixels.push_back(IconPixels(words[i], s));
      images[size_t(i)].parts[s] = {xs[i] - kDemoIconW / 2, kDemoIconY - kDemoIconH / 2, kDemoIconW,
                                    kDemoIconH, nullptr};
    }
  }
  // The BGRA pointers are set only once pixels is complete; pixels must stay alive until
  // WriteIconImageSet returns. Entry i is icon i/3 in state i%3, so entry 4 is QUIT's hover image.
  for (size_t i = 0; i < pixels.size(); i++) images[i / 3].parts[i % 3].bgra = pixels[i].data();
  return WriteIconImageSet(images);
}

// The 0:n operands name the game entries in BuildDemoGame's order, offset by four, and the
// kDemoPanel and icon constants must match the coordinates used here.
std::string DemoScriptText() {
  // Transition steps are paced by the delay of transition_timing (in ms),
  // so each reveal takes about a second.
  return "; The music (demoS.Mid: the default music source reads the S.Mid\n"
         "; file) and the chime's name.\n"
         "  fill_music_names 0, \"" +
         std::string(kDemoMusicName) +
         "\", 1, 255\n"
         "  fill_effect_names 0, \"chime\", 1, 255\n"
         "  load_music 0\n"
         "  play_music 1\n"
         "; The title, centred on the black screen, with two icons: START goes\n"
         "; on with a chime, QUIT (or a right click) ends the game.\n"
         "  show_picture 0:4, 0, 0, 0, 0, 1, -1, -1\n"
         "  grab_area -1, 0, 0, 640, 480      ; the icons restore their areas from it\n"
         "  load_icon_images 0:8\n"
         "  add_icon_item \"start\", \"start\", 1, 255\n"
         "  add_icon_item \"quit\", \"quit\", 2, 255\n"
         "  start_icons 1\n"
         "  wait_icons\n"
         "  icon_result\n"
         "  if L[0] == 1, quit                 ; \"if\" jumps when false\n"
         "  hide_icons\n"
         "  play_effect 0, 2, 0\n"
         "; Dawn fades in (crossfade, 16 steps) with a voice.\n"
         "  transition_timing 0, 0, 40\n"
         "  play_voice 0, 0, 0\n"
         "  show_picture 0:5, 0, 30, 0, 0, 255\n"
         "  wait_transition\n"
         "  wait 40\n"
         "; A message window over dawn: the area under it kept, its panel drawn,\n"
         "; the text typed into the mask plane (text mode 2), a click at the\n"
         "; page's end, then a two-way choice and a reply that depends on it.\n"
         "  fill_color_table 15, 0xFFFFFF, 1, 0x101830, 255\n"
         "  add_message_window 60, 372, 26, 2, 20, 30\n"
         "  open_message_window 1, 1\n"
         "  show_picture 0:9, 0, 0, 0, 0, 255\n"
         "  show_message\n"
         "  .msg 23, 10(2), 11(1), 5(20), 6(20), 2(15), 3(1), 9(1), 8(3),\n"
         "       \"夜明けの丘に着いた。\", 20, \"道が二つに分かれている。\", 21, 255\n"
         "  clear_window_area 1, 255, 255\n"
         "  begin_choice 1, 0, 0, 0, 0, chosen\n"
         "  .choice always, \"右の道へ\", \"左の道へ\"\n"
         "  .choice end\n"
         "chosen:\n"
         "  select_message_window 1, 1           ; the choice left record 0 two lines high\n"
         "  show_picture 0:9, 0, 0, 0, 0, 255    ; the panel again, without the highlight\n"
         "  if L[0] == 1, left\n"
         "  show_message\n"
         "  .msg 23, \"右の道は市松模様の広場へ続いていた。\", 21, 255\n"
         "  goto onward\n"
         "left:\n"
         "  show_message\n"
         "  .msg 23, \"左の道は遠回りして広場へ出た。\", 21, 255\n"
         "onward:\n"
         "  fill_screen_area 255, 100, 255       ; the text leaves the mask plane\n"
         "  close_message_window 0\n"
         "; The checker comes in from the left (soft wipe).\n"
         "  transition_timing 0, 0, 25\n"
         "  show_picture 0:6, 0, 25, 0, 0, 255\n"
         "  wait_transition\n"
         "  wait 40\n"
         "; Kites fly over the checker, now a layer (layer mode composes the\n"
         "; screen), then the scene and layer mode end.\n"
         "  layer_mode 1\n"
         "  create_image_layer 1, 0:10, 0, 320, 240, 0, 255, 0\n"
         "  set_layer_visible 1, 1\n"
         "  layer_display 1\n"
         "  setup_3d\n"
         "  load_mesh 0:11\n"
         "  load_mesh_texture 0:12\n"
         "  start_flyers\n"
         "  wait 150\n"
         "  end_3d\n"
         "  layer_mode 0\n"
         "; Night comes down from the top (soft wipe).\n"
         "  transition_timing 0, 0, 30\n"
         "  show_picture 0:7, 0, 27, 0, 0, 255\n"
         "  wait_transition\n"
         "  wait 40\n"
         "  end\n"
         "quit:\n"
         "  end\n";
}

// The script is assembled before anything is written, so a script error leaves the directory
// untouched. error may be null.
bool WritePictureGame(const std::string& dir, int width, int height, const std::string& firstScript,
                      const std::vector<std::vector<uint8_t>>& entries, std::string* error) {
  GameSpec spec;
  spec.width = width;
  spec.height = height;
  std::string e;
  if (!AssembleScript(firstScript, &spec.firstScript, &e)) {
    if (error) *error = "script: " + e;
    return false;
  }
  spec.moreEntries = entries;
  if (!WriteGame(dir, spec)) {
    if (error) *error = "cannot write " + dir + "/ScnPac.Dat";
    return false;
  }
  return true;
}

// Tempo 500000 µs per quarter is 120 beats a minute. 32 quarters at 480 ticks make eight bars of
// four, so the 16-note tune plays twice and the four bass notes, one per bar, cycle twice. Each
// note ends 20 ticks early, leaving a short gap before the next.
std::vector<uint8_t> DemoSong() {
  // Eight bars at 120 beats a minute: a vibraphone tune over a bass line.
  const int kTune[] = {72, 76, 79, 76, 74, 77, 81, 77, 72, 76, 79, 84, 83, 79, 74, 71};
  const int kBass[] = {48, 53, 55, 43};
  const uint32_t quarter = 480;
  SmfTrack conductor, tune, bass;
  conductor.events.push_back(SmfTempo(0, 500000));
  tune.events.push_back(SmfProgram(0, 0, 11));
  bass.events.push_back(SmfProgram(0, 1, 32));
  for (uint32_t i = 0; i < 32; i++) {
    int key = kTune[i % 16];
    tune.events.push_back(SmfNoteOn(i * quarter, 0, key, 90));
    tune.events.push_back(SmfNoteOff(i * quarter + quarter - 20, 0, key));
  }
  for (uint32_t bar = 0; bar < 8; bar++) {
    int key = kBass[bar % 4];
    bass.events.push_back(SmfNoteOn(bar * 4 * quarter, 1, key, 100));
    bass.events.push_back(SmfNoteOff(bar * 4 * quarter + 4 * quarter - 20, 1, key));
  }
  return WriteSmf({conductor, tune, bass}, quarter, 1);
}

// 0.6 s at 22050 Hz is 13230 frames.
std::vector<uint8_t> DemoChime() {
  // A bell-like 880 Hz tone fading out over 0.6 s.
  const int rate = 22050, frames = rate * 6 / 10;
  std::vector<int16_t> s = ToneSamples16(1, rate, frames, 880, 0.5);
  // Linear fade: frame i is scaled by (frames - i) / frames, so at frame 6615 it is at half
  // strength and it reaches zero at the end.
  for (int i = 0; i < frames; i++)
    s[static_cast<size_t>(i)] =
        static_cast<int16_t>(s[static_cast<size_t>(i)] * (frames - i) / frames);
  return WritePcmWave(1, rate, 16, Pcm16Bytes(s));
}

// The pitch glides from 300 to 500 Hz over 22050 frames.
std::vector<uint8_t> DemoVoice() {
  // A second of a gliding tone stands for a line of speech.
  const int rate = 22050, frames = rate;
  std::vector<float> s(static_cast<size_t>(frames));
  double phase = 0;
  for (int i = 0; i < frames; i++) {
    // The phase accumulates step by step, so the changing frequency never makes the wave jump.
    phase += 2 * 3.14159265358979 * (300 + 200.0 * i / frames) / rate;
    s[static_cast<size_t>(i)] = static_cast<float>(0.4 * std::sin(phase));
  }
  return EncodeOggVorbis(s, 1, rate, 0.3f);
}

// Writes chime.wav and then the song once for each MIDI suffix. After the first failure the &&
// skips the remaining writes. The voice archive, holding the voice under number 1, is written only
// if these succeed.
bool WriteDemoSounds(const std::string& dir, std::string* error) {
  std::vector<uint8_t> song = DemoSong(), chime = DemoChime();
  bool written = WriteWholeFile((dir + "/chime.wav").c_str(), chime.data(), chime.size());
  // The song for each MIDI music source the settings can hold, so that
  // the music plays whichever the player's settings file chooses.
  for (int32_t source : {kMusicSourceMMid, kMusicSourceXMid, kMusicSourceSMid}) {
    std::string path = dir + "/" + kDemoMusicName + MidiSuffix(source);
    written = written && WriteWholeFile(path.c_str(), song.data(), song.size());
  }
  if (!written) {
    if (error) *error = "cannot write the demo's sounds in " + dir;
    return false;
  }
  VoiceArchiveWriter voices;
  voices.Add(1, DemoVoice());
  return voices.Write(dir, error);
}

// The steps stop at the first failure: game data, then sounds, then the settings file and the
// input file.
bool BuildDemoGame(const std::string& dir, std::string* error) {
  std::vector<std::vector<uint8_t>> entries;
  for (const DemoCanvas& c : DemoPictures()) entries.push_back(EncodeCanvas(c, 0, 0));
  entries.push_back(DemoIconSet());
  entries.push_back(EncodeCanvas(PanelPicture(), kDemoPanelX, kDemoPanelY));
  entries.push_back(EncodeLayerCanvas(DemoPictures()[2]));
  entries.push_back(DemoKiteMesh());
  entries.push_back(EncodeLayerCanvas(DemoKiteTexture()));
  if (!WritePictureGame(dir, 640, 480, DemoScriptText(), entries, error)) return false;
  if (!WriteDemoSounds(dir, error)) return false;
  // The demo starts as a new game does (sound on, full effects), but in a
  // window: the settings of the file the engine makes itself, with full
  // screen off. The header alone is enough; the first write adds the block.
  EnvHeader settings = NewGameEnvHeader();
  settings.fullScreen = 0;
  std::vector<uint8_t> env;
  ByteWriter out(&env);
  WriteRecord(out, settings);
  if (!WriteWholeFile((dir + "/" + kEnvFileName).c_str(), env.data(), env.size())) {
    if (error) *error = "cannot write " + dir + "/" + kEnvFileName;
    return false;
  }
  // Scripted input for headless runs (vantor --input demo-input.txt): the
  // pointer over START, then the click on it that ends the title; a click
  // at the message's page end, Down twice and Return for the second
  // choice, a click at the reply's page end.
  static const char kInput[] =
      "0 activate\n# START lights up under the pointer; the click starts the demo\n"
      "500 move 250 330\n800 click 250 330\n"
      "# The message has been typed by 2800 ms\n3200 click 250 330\n"
      "3700 key down\n3900 key down\n4200 key return\n"
      "5400 click 250 330\n";
  // sizeof includes the terminating zero byte, which is left out of the file.
  if (!WriteWholeFile((dir + "/demo-input.txt").c_str(), kInput, sizeof kInput - 1)) {
    if (error) *error = "cannot write " + dir + "/demo-input.txt";
    return false;
  }
  return true;
}

// Exits with 0 after --help, which prints the usage to stdout, and with 2 for a wrong argument
// count or any other argument starting with '-'. A build failure exits with 1.
int MkdemoMain(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    fputs(
        "usage: mkdemo DIR\n"
        "Writes the demo game (ScnPac.Dat, its music, effect and voice archives,\n"
        "and demo-input.txt) into DIR, which must exist; run vantor in DIR to\n"
        "play it.\n",
        argc == 2 && strcmp(argv[1], "--help") == 0 ? stdout : stderr);
    return argc == 2 && strcmp(argv[1], "--help") == 0 ? 0 : 2;
  }
  std::string error;
  if (!BuildDemoGame(argv[1], &error)) {
    fprintf(stderr, "mkdemo: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
