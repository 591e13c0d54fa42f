#include "screen/screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/clip.h"
#include "core/game.h"
#include "core/modes.h"
#include "data/pack.h"
#include "image/packed.h"
#include "image/surface.h"
#include "platform/platform.h"
#include "render3d/render3d.h"
#include "screen/anim.h"
#include "screen/buttons.h"
#include "screen/current_picture.h"
#include "screen/digits.h"
#include "screen/draw.h"
#include "screen/flyers.h"
#include "screen/frame_movie.h"
#include "screen/icon.h"
#include "screen/layers.h"
#include "screen/mask.h"
#include "screen/palette.h"
#include "screen/particles.h"
#include "screen/text_canvas.h"
#include "screen/tone.h"
#include "screen/transition.h"

ScreenState g_screen;

namespace {

// Rectangles come from scripts: their far edges are worked out in 64 bits
// and held to the 32-bit range rather than wrapped.
void UnionInto(ScreenRect* into, int64_t x, int64_t y, int64_t w, int64_t h) {
  UnionScreenRect(into,
                  {SaturateInt32(x), SaturateInt32(y), SaturateInt32(x + w), SaturateInt32(y + h)});
}

size_t FramePixels() {
  return static_cast<size_t>(g_screen.frameWidth) * static_cast<size_t>(g_screen.frameHeight);
}

// Every 24-bit buffer keeps a few bytes after its last pixel for loops that
// read one byte past it.
const size_t kSlack = 4;

uint8_t* AllocZeroed(size_t bytes) { return static_cast<uint8_t*>(calloc(bytes + kSlack, 1)); }

void FillMaskSeeThrough() {
  if (!g_screen.maskPlane) return;
  size_t n = FramePixels();
  for (size_t i = 0; i < n; i++) g_screen.maskPlane[i] = static_cast<uint16_t>((100 << 8) | 255);
}

void FillFrameInfo() {
  if (!g_screen.frameInfo) return;
  g_screen.frameInfo->width = g_screen.frameWidth;
  g_screen.frameInfo->height = g_screen.frameHeight;
  g_screen.frameInfo->bitCount = g_screen.trueColor ? 24 : 8;
}

bool ValidFrameSize(int width, int height) {
  return width >= 1 && height >= 1 && width <= kMaxFrameSide && height <= kMaxFrameSide;
}

PlatformFrame DisplayFrame() {
  PlatformFrame frame;
  int bpp = ScreenBpp();
  frame.pixels = g_screen.displayBuffer;
  frame.width = g_screen.frameWidth;
  frame.height = g_screen.frameHeight;
  frame.bytesPerPixel = bpp;
  frame.stride = g_screen.frameWidth * bpp;
  frame.palette =
      g_screen.trueColor ? nullptr : reinterpret_cast<const uint8_t*>(g_screen.frameInfo->colors);
  return frame;
}

}  // namespace

bool ScreenRectEmpty(const ScreenRect& r) { return r.right <= r.left || r.bottom <= r.top; }

void UnionScreenRect(ScreenRect* into, const ScreenRect& add) {
  if (ScreenRectEmpty(add)) return;
  if (ScreenRectEmpty(*into)) {
    *into = add;
    return;
  }
  into->left = std::min(into->left, add.left);
  into->top = std::min(into->top, add.top);
  into->right = std::max(into->right, add.right);
  into->bottom = std::max(into->bottom, add.bottom);
}

uint8_t* AllocFrameBuffer() {
  if (FramePixels() == 0) return nullptr;
  return AllocZeroed(FramePixels() * 3);
}

int AllocScreenBuffers() {
  size_t pixels = FramePixels();
  g_screen.frameInfo = static_cast<FrameInfo*>(calloc(1, sizeof(FrameInfo)));
  if (!g_screen.frameInfo) return 0;
  if (!(g_screen.backBuffer = AllocZeroed(pixels * 3))) return 0;
  if (!(g_screen.savedBuffer = AllocZeroed(pixels * 3))) return 0;
  g_screen.maskPlane = static_cast<uint16_t*>(calloc(pixels + 1, sizeof(uint16_t)));
  if (!g_screen.maskPlane) return 0;
  if (!(g_screen.displayBuffer = AllocZeroed(pixels * 3))) return 0;
  g_palettes.palette = static_cast<PaletteEntry*>(calloc(1, 1200));
  if (!g_palettes.palette) return 0;
  g_palettes.shownPalette = static_cast<PaletteEntry*>(calloc(1, 1200));
  if (!g_palettes.shownPalette) return 0;
  g_palettes.paletteAnims =
      static_cast<PaletteAnim*>(calloc(kPaletteAnimCount, sizeof(PaletteAnim)));
  if (!g_palettes.paletteAnims) return 0;
  return 1;
}

int FreeScreenBuffers() {
  if (g_platform) g_platform->setCursorShape(kCursorArrow);
  // The movie layer shows the back buffer in place of the presented one.
  EndFrameMovieLayer();
  // A transition still running would step into the freed buffers; the 3D
  // renderer draws into the presented one.
  ResetTransitionState();
  ReleaseMeshSceneTarget();
  free(g_screen.frameInfo);
  g_screen.frameInfo = nullptr;
  free(g_screen.backBuffer);
  g_screen.backBuffer = nullptr;
  free(g_screen.savedBuffer);
  g_screen.savedBuffer = nullptr;
  free(g_screen.maskPlane);
  g_screen.maskPlane = nullptr;
  free(g_screen.displayBuffer);
  g_screen.displayBuffer = nullptr;
  ResetPaletteState();
  return 1;
}

// The screen's set-up once the game's size is known.
int InitScreenWithSize(int width, int height) {
  // The size comes from the pack; refuse what no buffer could hold.
  if (!ValidFrameSize(width, height)) return 0;
  g_cursor.cursorFrame = 0;
  g_game.screenWidth = g_screen.frameWidth = width;
  g_game.screenHeight = g_screen.frameHeight = height;
  g_screen.trueColor = 1;
  g_screen.maskPlaneEnabled = 1;
  if (!AllocScreenBuffers()) {
    FreeScreenBuffers();
    return 0;
  }
  // Start see-through: a zeroed plane would lay colour 0 over the 8-bit
  // screen until the first fill.
  FillMaskSeeThrough();
  for (int i = 0; i < 256; i++) g_palettes.palette[i].flags = 1;
  FillFrameInfo();
  BuildOpacityTables();
  return 1;
}

int SetScreenSize(int width, int height) {
  // Sizes come from a script; refuse what no buffer could hold.
  if (!ValidFrameSize(width, height) || !g_screen.frameInfo) return 0;
  // A running transition points into the buffers about to be replaced: let
  // it end first; so does the movie layer, which shows the back buffer in
  // place of the presented one.
  FinishTransition();
  EndFrameMovieLayer();
  g_screen.frameInfo->width = width;
  g_screen.frameInfo->height = height;
  free(g_screen.maskPlane);
  g_screen.maskPlane = static_cast<uint16_t*>(
      calloc(static_cast<size_t>(width) * static_cast<size_t>(height) + 1, sizeof(uint16_t)));
  if (!g_screen.maskPlane) return 0;
  int oldWidth = g_screen.frameWidth, oldHeight = g_screen.frameHeight;
  g_screen.frameWidth = width;
  g_screen.frameHeight = height;
  // See-through before the resize composes the new screen through it.
  FillMaskSeeThrough();
  g_screen.frameWidth = oldWidth;
  g_screen.frameHeight = oldHeight;

  // Resize: the old display buffer becomes the current picture that is put
  // into the new back buffer. The old current picture is freed here, not
  // left behind (it was leaked before).
  free(g_screen.backBuffer);
  g_screen.backBuffer = AllocZeroed(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  free(g_picture.picturePixels);
  free(g_picture.picturePalette);
  g_picture.picturePalette = nullptr;
  g_picture.picturePixels = g_screen.displayBuffer;
  g_screen.displayBuffer = nullptr;
  g_picture.pictureWidth = oldWidth;
  g_picture.pictureHeight = oldHeight;
  g_screen.frameWidth = width;
  g_screen.frameHeight = height;
  if (g_screen.backBuffer && g_picture.picturePixels) PutPicture(g_screen.backBuffer, 0, 0, 1);
  // There is no valid current picture after a resize.
  free(g_picture.picturePixels);
  g_picture.picturePixels = nullptr;
  g_picture.pictureWidth = g_picture.pictureHeight = 0;
  free(g_screen.savedBuffer);
  g_screen.savedBuffer = AllocFrameBuffer();
  g_screen.displayBuffer = AllocFrameBuffer();
  // The 3D scene draws into the presented buffer at the frame's size: it
  // follows the new one rather than keep the freed one.
  RebindMeshScene();
  if (!g_screen.backBuffer || !g_screen.savedBuffer || !g_screen.displayBuffer) return 0;
  RefreshRect(0, 0, 0, width, height);
  return 1;
}

int SetColorMode(int trueColor) {
  trueColor = trueColor ? 1 : 0;
  if (trueColor == g_screen.trueColor) return 1;
  // A running transition works in the pixel size it started with; the movie
  // layer shows 24-bit frames in the back buffer.
  FinishTransition();
  EndFrameMovieLayer();
  if (!trueColor) {
    g_screen.trueColor = 0;
    FillFrameInfo();
    return 1;
  }
  uint8_t* indexes = static_cast<uint8_t*>(malloc(FramePixels() + 1));
  if (!indexes) return 0;
  memcpy(indexes, g_screen.displayBuffer, FramePixels());
  g_screen.trueColor = 1;
  FillFrameInfo();
  // Convert the shown 8-bit picture through the palette into the back buffer.
  size_t n = FramePixels();
  for (size_t i = 0; i < n; i++) {
    const PaletteEntry& p = g_palettes.palette[indexes[i]];
    g_screen.backBuffer[i * 3] = p.blue;
    g_screen.backBuffer[i * 3 + 1] = p.green;
    g_screen.backBuffer[i * 3 + 2] = p.red;
  }
  RefreshRect(0, 0, 0, g_screen.frameWidth, g_screen.frameHeight);
  free(indexes);
  return 1;
}

void ResetScreenLayer() {
  ResetFrameMovieState();
  ResetLayerState();
  ResetMeshEffect();
  ResetTextLayerRecords();
  ResetIconSets();
  ResetButtonState();
  ResetAnimState();
  ResetParticleState();
  ResetDigitState();
  ResetToneState();
  ResetScreenState();
  ResetMaskState();
  ResetPicture();
  ResetRenderLayer();
}

void ResetScreenState() {
  ResetTransitionState();
  ResetWindowSaves();
  FreeScreenBuffers();
  g_screen = ScreenState{};
}

// ---------------------------------------------------------------------------
// Presentation.

int ClipSpan(int length, int limit, int position) {
  if (position < 0) return SaturatedAdd(length, position);
  return SaturateInt32(std::min<int64_t>(length, int64_t{limit} - position));
}

void UnionDirtyRect(int x, int y, int width, int height) {
  UnionInto(&g_screen.dirtyRect, x, y, width, height);
  g_screen.dirtyPending = 1;
  g_modes.runAgain = 0;
}

void ClearDirtyRect() {
  g_screen.dirtyRect = {0, 0, 0, 0};
  g_screen.dirtyPending = 0;
}

uint8_t* PresentTarget() {
  uint8_t* particles = ParticleBackground();
  return particles ? particles : g_screen.displayBuffer;
}

namespace {
// A source rectangle clipped to a limitW x limitH source, and the
// destination moved with it.
struct ClippedSource {
  PlatformRect source;
  int dstX, dstY;
};
}  // namespace

// Clip a source rectangle to a limitW x limitH source, moving the
// destination with it; false when nothing is left. Positions, sizes and the
// present offset come from scripts, so this is worked out in 64 bits; the
// destination is held far off, where the window's own clip cannot wrap.
static bool ClipSourceRect(int64_t sx, int64_t sy, int64_t w, int64_t h, int64_t dx, int64_t dy,
                           int limitW, int limitH, ClippedSource* out) {
  const ClippedSpan cx = ClipSpanTo(sx, w, limitW), cy = ClipSpanTo(sy, h, limitH);
  if (cx.length <= 0 || cy.length <= 0) return false;
  // What is left lies within the limits; only the skip may pass 32 bits.
  *out = {PlatformRect{static_cast<int>(cx.position), static_cast<int>(cy.position),
                       static_cast<int>(cx.length), static_cast<int>(cy.length)},
          HoldFarOff(dx + cx.skip), HoldFarOff(dy + cy.skip)};
  return true;
}

// PresentRect over 64-bit sizes, so the dirty rectangle's width (its edges
// may lie anywhere in the 32-bit range) is taken exactly.
static void PresentArea(int64_t x, int64_t y, int64_t width, int64_t height, int64_t dstX,
                        int64_t dstY) {
  if (g_screen.presentMode == 2) return;
  if (g_screen.presentMode != 1) {
    UnionInto(&g_screen.deferredRect, x, y, width, height);
    return;
  }
  g_screen.deferredRect = {g_game.screenWidth, g_game.screenHeight, 0, 0};
  if (!g_screen.displayBuffer || !g_screen.frameInfo || !g_platform) return;
  // Clip the source to the frame, moving the destination with it, so odd
  // widths, shake strips and spiral blocks never read outside the buffer.
  ClippedSource c;
  if (!ClipSourceRect(x + g_screen.presentOffsetX, y + g_screen.presentOffsetY, width, height, dstX,
                      dstY, g_screen.frameWidth, g_screen.frameHeight, &c))
    return;
  PlatformPresent(DisplayFrame(), c.source, c.dstX, c.dstY);
}

void PresentRect(int x, int y, int width, int height, int dstX, int dstY) {
  PresentArea(x, y, width, height, dstX, dstY);
}

void PresentFrame(int srcX, int srcY, int srcWidth, int srcHeight, int dstX, int dstY, int dstWidth,
                  int dstHeight) {
  if (!g_screen.displayBuffer || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
    return;
  if (dstWidth > kMaxFrameSide * 2 || dstHeight > kMaxFrameSide * 2) return;
  // The window draws unscaled frames, so the stretch is done here with the
  // nearest source pixel; source pixels outside the frame are black.
  // Source places are worked out in 64 bits: the script's position plus a
  // step may pass the 32-bit range.
  int bpp = ScreenBpp();
  std::vector<uint8_t> scaled(static_cast<size_t>(dstWidth) * dstHeight * 3 + kSlack);
  for (int row = 0; row < dstHeight; row++) {
    int64_t sy = srcY + static_cast<int64_t>(row) * srcHeight / dstHeight;
    uint8_t* out = &scaled[static_cast<size_t>(dstHeight - 1 - row) * dstWidth * 3];
    for (int col = 0; col < dstWidth; col++, out += 3) {
      int64_t sx = srcX + static_cast<int64_t>(col) * srcWidth / dstWidth;
      if (sx < 0 || sy < 0 || sx >= g_screen.frameWidth || sy >= g_screen.frameHeight) {
        out[0] = out[1] = out[2] = 0;
        continue;
      }
      const uint8_t* p = ScreenRow(g_screen.displayBuffer, static_cast<int>(sy), bpp) +
                         static_cast<size_t>(sx) * bpp;
      if (bpp == 3) {
        memcpy(out, p, 3);
      } else {
        const ColorEntry& c = g_screen.frameInfo->colors[*p];
        out[0] = c.blue;
        out[1] = c.green;
        out[2] = c.red;
      }
    }
  }
  PlatformFrame frame = {scaled.data(), dstWidth, dstHeight, 3, dstWidth * 3, nullptr};
  PlatformPresent(frame, PlatformRect{0, 0, dstWidth, dstHeight}, HoldFarOff(dstX),
                  HoldFarOff(dstY));
}

void CopyWindowArea(int srcX, int srcY, int width, int height, int dstX, int dstY) {
  const uint8_t* image = nullptr;
  int iw = 0, ih = 0;
  if (!g_platform || !g_platform->windowImage(&image, &iw, &ih) || !image) return;
  ClippedSource c;
  if (!ClipSourceRect(srcX, srcY, width, height, dstX, dstY, iw, ih, &c)) return;
  const int w = c.source.w, h = c.source.h;
  // The window image is top-down; a frame is bottom-up.
  std::vector<uint8_t> copy(static_cast<size_t>(w) * h * 3 + kSlack);
  for (int row = 0; row < h; row++)
    memcpy(&copy[static_cast<size_t>(h - 1 - row) * w * 3],
           image + (static_cast<size_t>(c.source.y + row) * iw + c.source.x) * 3,
           static_cast<size_t>(w) * 3);
  PlatformFrame frame = {copy.data(), w, h, 3, w * 3, nullptr};
  PlatformPresent(frame, PlatformRect{0, 0, w, h}, c.dstX, c.dstY);
}

void RefreshRect(int type, int x, int y, int width, int height) {
  if (FrameMovieLayerOn() || LayerDisplayOn()) {
    UnionDirtyRect(x, y, width, height);
    return;
  }
  if (!g_screen.backBuffer || !g_screen.displayBuffer) return;
  if (type != 0 && g_transition.transitionActive) FinishTransition();
  // Clip the whole rectangle to the frame, position included, so nothing
  // below reads or writes outside the buffers.
  int skipX, skipY;
  bool visible = ClipToFrame(&x, &y, &width, &height, &skipX, &skipY);
  if (g_screen.presentMode != 1) {
    if (visible) UnionInto(&g_screen.deferredRect, x, y, width, height);
    return;
  }
  if (!visible) return;
  // A type that names no transition in this colour mode (above 30 too) is
  // shown at once as type 0, without the whole-frame buffer a transition of
  // type 20 or above would allocate.
  bool transition = TransitionTypeExists(type);
  uint8_t* target = PresentTarget();
  if (transition && TransitionUsesNewPicture(type)) {
    g_transition.transitionData = AllocFrameBuffer();
    if (!g_transition.transitionData) {
      ShowMemoryError();
      return;
    }
    ComposeMaskPlane(g_transition.transitionData, x, y, width, height);
  } else {
    ComposeMaskPlane(target, x, y, width, height);
  }
  if (target != g_screen.displayBuffer) RefreshParticleRect(x, y, width, height);
  if (transition)
    StartTransition(type, x, y, width, height);
  else
    UnionDirtyRect(x, y, width, height);
  if (g_screen.waitForTransition && g_transition.transitionActive) PushMode(kModeWaitTransition, 0);
}

void ComposeDeferredRect() {
  if (g_screen.presentMode != 1 || FrameMovieLayerOn() || LayerDisplayOn()) return;
  // A running transition moves its own picture into the display buffer;
  // composing the area at once would show its end before its steps.
  if (g_transition.transitionActive) return;
  const ScreenRect r = g_screen.deferredRect;
  g_screen.deferredRect = {g_game.screenWidth, g_game.screenHeight, 0, 0};
  if (ScreenRectEmpty(r)) return;
  RefreshRect(0, r.left, r.top, SaturatedSub(r.right, r.left), SaturatedSub(r.bottom, r.top));
}

void PresentPass() {
  if (FrameMovieLayerOn()) {
    PresentMovieLayerRect();
  } else if (LayerDisplayOn()) {
    PresentLayerPass();
  } else {
    if (IconSetsChanged()) {
      RedrawIconSets();
      RefreshRect(0, 0, 0, g_screen.frameWidth, g_screen.frameHeight);
      UnionDirtyRect(0, 0, g_game.screenWidth, g_game.screenHeight);
    }
    if (g_screen.dirtyPending) {
      const ScreenRect r = g_screen.dirtyRect;
      if (PresentTarget() != g_screen.displayBuffer)
        RefreshParticleRect(r.left, r.top, SaturatedSub(r.right, r.left),
                            SaturatedSub(r.bottom, r.top));
      PresentArea(r.left, r.top, int64_t{r.right} - r.left, int64_t{r.bottom} - r.top, r.left,
                  r.top);
    }
  }
  ClearDirtyRect();
}

void PresentWithOffset(int dx, int dy) {
  TranscriptLine("offset %d %d", dx, dy);
  // A shift past the window shows the same as one far past it; held there,
  // the sums below stay in range (|INT32_MIN| has no int).
  dx = HoldFarOff(dx);
  dy = HoldFarOff(dy);
  int w = g_screen.frameWidth, h = g_screen.frameHeight;
  if (dx == 0 && dy == 0) {
    PresentRect(0, 0, w, h, 0, 0);
    return;
  }
  int adx = std::abs(dx), ady = std::abs(dy);
  int cw = w - adx, ch = h - ady;
  CopyWindowArea(std::max(-dx, 0), std::max(-dy, 0), cw, ch, std::max(dx, 0), std::max(dy, 0));
  if (dx != 0)
    PresentRect(dx < 0 ? w - adx : 0, std::max(dy, 0), adx, ch, dx > 0 ? w - dx : 0,
                std::max(-dy, 0));
  if (dy != 0)
    PresentRect(std::max(dx, 0), dy < 0 ? h - ady : 0, cw, ady, std::max(-dx, 0),
                dy > 0 ? h - dy : 0);
  if (dx != 0 && dy != 0)
    PresentRect(dx < 0 ? w - adx : 0, dy < 0 ? h - ady : 0, adx, ady, dx > 0 ? w - dx : 0,
                dy > 0 ? h - dy : 0);
}

namespace {
// Hold for ms while window messages are dispatched.
void HoldPumping(uint32_t ms) {
  uint32_t start = PlatformMilliseconds();
  while (PlatformMilliseconds() - start < ms) {
    PumpOneMessage();
    if (!g_platform->windowExists()) return;
    PlatformSleep(1);
  }
}
}  // namespace

void ShakeScreen(int ax, int ay) {
  if (ax <= 3 || ay <= 3) return;
  // Amplitudes come from scripts: the swings are worked out in 64 bits, so
  // twice an amplitude cannot wrap, and a swing past the window is held far
  // off.
  int64_t m = std::max(ax, ay);
  int64_t qx = ax / 4, qy = ay / 4, mq = m / 4;
  int64_t cx = ax, cy = ay, px = 0, py = 0, rx = -2 * cx, ry = -2 * cy;
  for (int64_t counter = m; counter > 0; counter -= mq) {
    PresentWithOffset(HoldFarOff(cx + px), HoldFarOff(cy + py));
    HoldPumping(40);
    PresentWithOffset(HoldFarOff(rx), HoldFarOff(ry));
    HoldPumping(40);
    rx += 2 * qx;
    ry += 2 * qy;
    px = cx;
    py = cy;
    cx -= qx;
    cy -= qy;
  }
  PresentWithOffset(0, 0);
}

void ScrollScreen(int dx, int dy) {
  int w = g_screen.frameWidth, h = g_screen.frameHeight;
  // Scroll what the window shows; amounts beyond the frame leave nothing.
  dx = std::clamp(dx, -w, w);
  dy = std::clamp(dy, -h, h);
  CopyWindowArea(std::max(-dx, 0), std::max(-dy, 0), w - std::abs(dx), h - std::abs(dy),
                 std::max(dx, 0), std::max(dy, 0));
}
