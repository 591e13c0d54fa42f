// The engine's seven cursors, drawn here: a pointing arrow with a blinking
// click mark (two frames), a speaker with one to three sound waves (three
// frames) and an arrow with an automatic-reading badge (two frames). Each
// shape is a test of a pixel's centre; a shape is painted with a rim one
// pixel wide (a dark one, so it reads on any background) or none.
#include <SDL.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl.h"

namespace {

const uint32_t kWhite = 0xffffffff, kBlack = 0xff000000, kYellow = 0xffffd020, kOrange = 0xffff8020,
               kBlue = 0xff2060d0, kGreen = 0xff30a060;

struct Point {
  float x, y;
};

typedef std::function<bool(float, float)> Shape;

struct Canvas {
  uint32_t* px;
  void Paint(const Shape& inside, uint32_t fill, uint32_t rim) {
    const int n = kSdlCursorSize;
    bool in[kSdlCursorSize * kSdlCursorSize];
    for (int y = 0; y < n; y++)
      for (int x = 0; x < n; x++) in[y * n + x] = inside(x + 0.5f, y + 0.5f);
    for (int y = 0; y < n; y++)
      for (int x = 0; x < n; x++) {
        if (in[y * n + x]) {
          px[y * n + x] = fill;
          continue;
        }
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; dy++)
          for (int dx = -1; dx <= 1 && !near; dx++) {
            int nx = x + dx, ny = y + dy;
            near = nx >= 0 && ny >= 0 && nx < n && ny < n && in[ny * n + nx];
          }
        if (near && rim) px[y * n + x] = rim;
      }
  }
};

Shape Polygon(std::vector<Point> pts) {
  return [pts](float x, float y) {
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const Point &a = pts[i], &b = pts[j];
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
  };
}

// A stroke of the given width from a to b.
Shape Line(Point a, Point b, float width) {
  return [=](float x, float y) {
    float vx = b.x - a.x, vy = b.y - a.y;
    float t = ((x - a.x) * vx + (y - a.y) * vy) / (vx * vx + vy * vy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    float dx = x - (a.x + t * vx), dy = y - (a.y + t * vy);
    return dx * dx + dy * dy <= width * width / 4;
  };
}

Shape Disc(Point c, float r) {
  return [=](float x, float y) { return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= r * r; };
}

// A ring's part within 45 degrees of the positive x axis: a sound wave.
Shape Wave(Point c, float r, float width) {
  return [=](float x, float y) {
    float dx = x - c.x, dy = y - c.y;
    float d = std::sqrt(dx * dx + dy * dy);
    return dx > 0 && std::fabs(dy) < dx && std::fabs(d - r) <= width / 2;
  };
}

// The pointing arrow with its tip at (0, 0), scaled.
Shape Arrow(float scale) {
  std::vector<Point> pts = {{0.5f, 0.5f}, {0.5f, 20}, {5, 15.5f}, {9, 24},
                            {12, 23},     {8, 14.5f}, {14, 14.5f}};
  for (Point& p : pts) p = {1 + p.x * scale, 1 + p.y * scale};
  return Polygon(pts);
}

void DrawPush(Canvas& c, bool mark) {
  c.Paint(Arrow(1.0f), kWhite, kBlack);
  if (!mark) return;
  // Three short rays beside the tip: the click.
  c.Paint(Line({16, 4.5f}, {20.5f, 2}, 2.5f), kYellow, kBlack);
  c.Paint(Line({17, 9}, {23, 9}, 2.5f), kYellow, kBlack);
  c.Paint(Line({16, 13.5f}, {20.5f, 16}, 2.5f), kYellow, kBlack);
}

void DrawVoice(Canvas& c, int waves) {
  c.Paint(Arrow(0.7f), kWhite, kBlack);
  c.Paint(Polygon({{9, 19}, {13, 19}, {18, 14}, {18, 30}, {13, 25}, {9, 25}}), kGreen, kBlack);
  for (int i = 0; i < waves; i++) c.Paint(Wave({18, 22}, 4.5f + 4 * i, 2), kWhite, kBlack);
}

void DrawAuto(Canvas& c, bool letter) {
  c.Paint(Arrow(0.7f), kWhite, kBlack);
  c.Paint(Disc({22, 22}, 8.5f), kBlue, kWhite);
  if (letter) {
    // Strokes without rims, so one does not cut into the other.
    c.Paint(Line({18.5f, 28}, {22, 16.5f}, 2.5f), kWhite, 0);
    c.Paint(Line({22, 16.5f}, {25.5f, 28}, 2.5f), kWhite, 0);
    c.Paint(Line({20, 24}, {24, 24}, 2), kWhite, 0);
  } else {
    c.Paint(Polygon({{19, 16.5f}, {27.5f, 22}, {19, 27.5f}}), kOrange, kWhite);
  }
}

}  // namespace

bool SdlDrawCursor(int shape, uint32_t* argb, int* hotX, int* hotY) {
  if (shape < 1 || shape >= CursorCount) return false;
  memset(argb, 0, sizeof(uint32_t) * kSdlCursorSize * kSdlCursorSize);
  Canvas c{argb};
  // The engine loads them as PUSH2, PUSH1, Voice1, Voice3, Voice2, AUTO2, AUTO1.
  switch (shape) {
    case 1:
      DrawPush(c, false);
      break;
    case 2:
      DrawPush(c, true);
      break;
    case 3:
      DrawVoice(c, 1);
      break;
    case 4:
      DrawVoice(c, 3);
      break;
    case 5:
      DrawVoice(c, 2);
      break;
    case 6:
      DrawAuto(c, false);
      break;
    default:
      DrawAuto(c, true);
      break;
  }
  *hotX = 1;
  *hotY = 1;
  return true;
}

namespace {

SDL_Cursor* MakeCursor(int shape) {
  if (shape == CursorArrow) return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  static uint32_t pixels[kSdlCursorSize * kSdlCursorSize];
  int hotX, hotY;
  if (!SdlDrawCursor(shape, pixels, &hotX, &hotY)) return nullptr;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      pixels, kSdlCursorSize, kSdlCursorSize, 32, kSdlCursorSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return nullptr;
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
  SDL_FreeSurface(surface);
  return cursor;
}

}  // namespace

void SdlSetCursorShape(int shape) {
  SdlState& s = Sdl();
  if (shape < 0 || shape >= CursorCount) shape = CursorArrow;
  // Made once, on first use, and kept until the backend ends.
  if (!s.cursors[shape]) s.cursors[shape] = MakeCursor(shape);
  if (s.cursors[shape]) SDL_SetCursor(s.cursors[shape]);
}

void SdlFreeCursors() {
  SdlState& s = Sdl();
  SDL_SetCursor(SDL_GetDefaultCursor());
  for (SDL_Cursor*& c : s.cursors) {
    if (c) SDL_FreeCursor(c);
    c = nullptr;
  }
}
