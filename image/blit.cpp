#include "image/blit.h"

#include <cstdlib>
#include <cstring>

#include "core/clip.h"
#include "image/blend.h"
#include "image/blend_loops.h"

namespace {

int32_t Refuse() {
  g_imageError = 2;
  return 2;
}

// The mode and the two type words index tables of routines; a value outside them (a damaged
// record, a container passed as a picture, a mode from a script) is refused instead of calling
// through a cell that does not exist.
bool ValidView(const PixelView& v) {
  if (v.bytesPerPixel < 1 || v.bytesPerPixel > 4) return false;
  return v.top || v.width <= 0 || v.height <= 0;
}

bool ValidBlit(const PixelView& dst, const BlitSource& src, int32_t mode) {
  if (mode < 0 || mode >= kBlendModeCount) return false;
  if (!ValidView(dst) || !ValidView(src.view)) return false;
  return src.view.bytesPerPixel != Indexed8 || src.palette;
}

// Opacity is documented as 0-255; a record holding anything else would push the weight out of
// the 16-bit slots the loops mix in, so it is held to that range.
int32_t ClampOpacity(int32_t opacity) { return opacity < 0 ? 0 : opacity > 255 ? 255 : opacity; }

// Modes 4-6 read the tone tables; build them if no one has yet rather than read null tables.
void EnsureToneTables(int32_t mode) {
  if (mode < BlendDodge) return;
  if (!g_blendTables.dodge || !g_blendTables.burn || !g_blendTables.curve) BuildToneTables();
}

LoopArgs ArgsFor(const PixelView& dst, const BlitSource& src, const BlitRect& r) {
  LoopArgs a{};
  a.dst = ViewPixel(dst, r.dstX, r.dstY);
  a.dstStride = dst.stride;
  a.src = ViewPixel(src.view, r.srcX, r.srcY);
  a.srcStride = src.view.stride;
  a.palette = src.palette;
  a.width = r.width;
  a.height = r.height;
  a.opacity = ClampOpacity(src.opacity);
  return a;
}

// --- Plain blits, by destination type -------------------------------------------------------

typedef int32_t (*PlainBlitRoutine)(const PixelView&, const BlitSource&, int32_t, int32_t, int32_t);

int32_t BlitToUnsupported(const PixelView&, const BlitSource&, int32_t, int32_t, int32_t) {
  return Refuse();
}

// 8-bit destinations take 8-bit sources only, copied byte for byte (no mode, no opacity, index
// 255 included); the palette is not copied.
int32_t BlitTo8(const PixelView& dst, const BlitSource& src, int32_t x, int32_t y, int32_t) {
  if (src.view.bytesPerPixel != Indexed8) return 2;
  BlitRect r = PlaceAndClip(dst.width, dst.height, src.view.width, src.view.height, x, y);
  if (!r.visible) return 0;
  for (int32_t j = 0; j < r.height; j++)
    memcpy(ViewPixel(dst, r.dstX, r.dstY + j), ViewPixel(src.view, r.srcX, r.srcY + j),
           size_t(r.width));
  return 0;
}

// No picture of the system is 16-bit; such destinations take nothing.
int32_t BlitTo16(const PixelView&, const BlitSource&, int32_t, int32_t, int32_t) { return 0; }

template <int32_t Target>  // 0: 24-bit, 1: 32-bit
int32_t BlitToBlended(const PixelView& dst, const BlitSource& src, int32_t x, int32_t y,
                      int32_t mode) {
  BlitRect r = PlaceAndClip(dst.width, dst.height, src.view.width, src.view.height, x, y);
  if (!r.visible) return 0;
  LoopArgs a = ArgsFor(dst, src, r);
  ActiveBlendLoops().blend[KindPlain][Target][src.view.bytesPerPixel - 1][mode](a);
  return 0;
}

constexpr PlainBlitRoutine BlitTo24 = BlitToBlended<0>;
constexpr PlainBlitRoutine BlitTo32 = BlitToBlended<1>;

const PlainBlitRoutine kPlainBlitTable[5] = {
    BlitToUnsupported,  // 0: no such type
    BlitTo8,            // Indexed8
    BlitTo16,           // Rgb555
    BlitTo24,           // Bgr24
    BlitTo32,           // Bgra32
};

// --- Masked blits -----------------------------------------------------------------------------

typedef int32_t (*MaskedBlitRoutine)(const PixelView&, const BlitSource&, const uint8_t*, int32_t,
                                     int32_t, int32_t, int32_t);

int32_t BlitMaskedToUnsupported(const PixelView&, const BlitSource&, const uint8_t*, int32_t,
                                int32_t, int32_t, int32_t) {
  return Refuse();
}

// 8-bit and 16-bit destinations take no masked blits.
int32_t BlitMaskedToNothing(const PixelView&, const BlitSource&, const uint8_t*, int32_t, int32_t,
                            int32_t, int32_t) {
  return 0;
}

template <int32_t Target>
int32_t BlitMaskedToBlended(const PixelView& dst, const BlitSource& src, const uint8_t* mask,
                            int32_t x, int32_t y, int32_t mode, int32_t progress) {
  BlitRect r = PlaceAndClip(dst.width, dst.height, src.view.width, src.view.height, x, y);
  if (!r.visible) return 0;
  if (!mask) return Refuse();
  LoopArgs a = ArgsFor(dst, src, r);
  // The mask is one byte per source pixel, top-down rows of the source's length.
  a.mask = mask + ptrdiff_t(r.srcY) * src.view.width + r.srcX;
  a.maskStride = src.view.width;
  a.progress = progress;
  ActiveBlendLoops().blend[KindMasked][Target][src.view.bytesPerPixel - 1][mode](a);
  return 0;
}

constexpr MaskedBlitRoutine BlitMaskedTo16 = BlitMaskedToNothing;
constexpr MaskedBlitRoutine BlitMaskedTo24 = BlitMaskedToBlended<0>;
constexpr MaskedBlitRoutine BlitMaskedTo32 = BlitMaskedToBlended<1>;

const MaskedBlitRoutine kMaskedBlitTable[5] = {
    BlitMaskedToUnsupported,  // 0: no such type
    BlitMaskedToNothing,      // Indexed8
    BlitMaskedTo16,           // Rgb555
    BlitMaskedTo24,           // Bgr24
    BlitMaskedTo32,           // Bgra32
};

// --- Stretched blits --------------------------------------------------------------------------

// The visible entries of both scale tables: on the stack for ordinary sizes.
struct ScaleTables {
  int32_t local[2048];
  int32_t* cols;
  int32_t* rows;
  int32_t* heap;
};

bool MakeScaleTables(ScaleTables& t, const BlitRect& r, const PixelView& src, int32_t width,
                     int32_t height) {
  size_t count = size_t(r.width) + size_t(r.height);
  t.heap = nullptr;
  t.cols = t.local;
  if (count > sizeof t.local / sizeof t.local[0]) {
    t.heap = static_cast<int32_t*>(malloc(count * sizeof(int32_t)));
    if (!t.heap) return false;
    t.cols = t.heap;
  }
  t.rows = t.cols + r.width;
  BuildScaleTable(t.cols, r.srcX, r.width, src.width, width);
  BuildScaleTable(t.rows, r.srcY, r.height, src.height, height);
  return true;
}

typedef int32_t (*StretchBlitRoutine)(const PixelView&, const BlitSource&, int32_t, int32_t,
                                      int32_t, int32_t, int32_t);

int32_t StretchBlitToUnsupported(const PixelView&, const BlitSource&, int32_t, int32_t, int32_t,
                                 int32_t, int32_t) {
  return Refuse();
}

// The part of a stretched blit that is drawn, or nothing. An empty source has no pixel to
// sample, so it draws nothing rather than reading past its block.
BlitRect StretchRect(const PixelView& dst, const BlitSource& src, int32_t width, int32_t height,
                     int32_t x, int32_t y) {
  if (width <= 0 || height <= 0 || src.view.width <= 0 || src.view.height <= 0)
    return BlitRect{0, 0, 0, 0, 0, 0, false};
  return PlaceAndClip(dst.width, dst.height, width, height, x, y);
}

int32_t StretchBlitTo8(const PixelView& dst, const BlitSource& src, int32_t width, int32_t height,
                       int32_t x, int32_t y, int32_t) {
  if (src.view.bytesPerPixel != Indexed8) return 2;
  g_imageError = 0;
  BlitRect r = StretchRect(dst, src, width, height, x, y);
  if (!r.visible) return g_imageError;
  ScaleTables t;
  if (!MakeScaleTables(t, r, src.view, width, height)) {
    g_imageError = 1;
    return 1;
  }
  for (int32_t j = 0; j < r.height; j++) {
    uint8_t* d = ViewPixel(dst, r.dstX, r.dstY + j);
    const uint8_t* s = ViewPixel(src.view, 0, t.rows[j]);
    for (int32_t i = 0; i < r.width; i++) d[i] = s[t.cols[i]];
  }
  free(t.heap);
  return g_imageError;
}

// 16-bit destinations draw nothing; like the other stretches they report whether the scale
// tables could have been made.
int32_t StretchBlitTo16(const PixelView& dst, const BlitSource& src, int32_t width, int32_t height,
                        int32_t x, int32_t y, int32_t) {
  BlitRect r = StretchRect(dst, src, width, height, x, y);
  if (r.visible) g_imageError = 0;
  return 0;
}

template <int32_t Target>
int32_t StretchBlitToBlended(const PixelView& dst, const BlitSource& src, int32_t width,
                             int32_t height, int32_t x, int32_t y, int32_t mode) {
  BlitRect r = StretchRect(dst, src, width, height, x, y);
  if (!r.visible) return 0;
  ScaleTables t;
  if (!MakeScaleTables(t, r, src.view, width, height)) return 0;
  LoopArgs a = ArgsFor(dst, src, r);
  a.src = src.view.top;
  a.cols = t.cols;
  a.rows = t.rows;
  ActiveBlendLoops().blend[KindStretched][Target][src.view.bytesPerPixel - 1][mode](a);
  free(t.heap);
  return 0;
}

constexpr StretchBlitRoutine StretchBlitTo24 = StretchBlitToBlended<0>;
constexpr StretchBlitRoutine StretchBlitTo32 = StretchBlitToBlended<1>;

const StretchBlitRoutine kStretchBlitTable[5] = {
    StretchBlitToUnsupported,  // 0: no such type
    StretchBlitTo8,            // Indexed8
    StretchBlitTo16,           // Rgb555
    StretchBlitTo24,           // Bgr24
    StretchBlitTo32,           // Bgra32
};

// --- Converting copies ------------------------------------------------------------------------

typedef int32_t (*ConvertRoutine)(const LoopArgs&, int32_t srcType);

int32_t CopyRows8(const LoopArgs& a, int32_t) {
  for (int32_t j = 0; j < a.height; j++)
    memcpy(a.dst + ptrdiff_t(j) * a.dstStride, a.src + ptrdiff_t(j) * a.srcStride, size_t(a.width));
  return 0;
}
// An 8-bit destination takes nothing but 8-bit pixels.
int32_t BlitUnsupported(const LoopArgs&, int32_t) { return 2; }
int32_t ConvertTo8(const LoopArgs& a, int32_t srcType) {
  return srcType == Indexed8 ? CopyRows8(a, srcType) : BlitUnsupported(a, srcType);
}
int32_t ConvertTo16(const LoopArgs&, int32_t) { return 0; }
int32_t ConvertTo24(const LoopArgs& a, int32_t srcType) {
  ActiveBlendLoops().copy[0][srcType - 1](a);
  return 0;
}
int32_t ConvertTo32(const LoopArgs& a, int32_t srcType) {
  ActiveBlendLoops().copy[1][srcType - 1](a);
  return 0;
}
int32_t ConvertToUnsupported(const LoopArgs&, int32_t) { return 2; }

const ConvertRoutine kConvertTable[5] = {
    ConvertToUnsupported,  // 0: no such type
    ConvertTo8,            // Indexed8: CopyRows8 or BlitUnsupported
    ConvertTo16,           // Rgb555: nothing
    ConvertTo24,           // Bgr24
    ConvertTo32,           // Bgra32
};

}  // namespace

BlitRect PlaceAndClip(int32_t dstWidth, int32_t dstHeight, int32_t width, int32_t height, int32_t x,
                      int32_t y) {
  // Worked out in 64 bits: positions come from scripts and must not wrap into view.
  const ClippedSpan cx = ClipSpanTo(int64_t(x) - width / 2, width, dstWidth);
  const ClippedSpan cy = ClipSpanTo(int64_t(y) - height / 2, height, dstHeight);
  if (cx.length <= 0 || cy.length <= 0) return BlitRect{0, 0, 0, 0, 0, 0, false};
  // What is left lies on the destination, and the skip is less than the source's own size.
  const int32_t left = int32_t(cx.position), top = int32_t(cy.position);
  return BlitRect{
      left, top, int32_t(cx.skip), int32_t(cy.skip), int32_t(cx.length), int32_t(cy.length), true};
}

void BuildScaleTable(int32_t* table, int32_t first, int32_t count, int32_t sourceSize,
                     int32_t size) {
  int64_t step = (int64_t(sourceSize) * 65536) / size;
  for (int32_t i = 0; i < count; i++) table[i] = int32_t(((int64_t(first) + i) * step) >> 16);
}

BlitSource SurfaceSource(const Surface* surface) {
  BlitSource s;
  s.view = SurfaceView(surface);
  s.palette = surface->type == Indexed8 ? surface->pixels - 1024 : nullptr;
  s.opacity = surface->opacity;
  return s;
}

int32_t BlitViews(const PixelView& dst, const BlitSource& src, int32_t x, int32_t y, int32_t mode) {
  if (!ValidBlit(dst, src, mode)) return Refuse();
  EnsureToneTables(mode);
  return kPlainBlitTable[dst.bytesPerPixel](dst, src, x, y, mode);
}

int32_t StretchBlitViews(const PixelView& dst, const BlitSource& src, int32_t width, int32_t height,
                         int32_t x, int32_t y, int32_t mode) {
  if (!ValidBlit(dst, src, mode)) return Refuse();
  EnsureToneTables(mode);
  return kStretchBlitTable[dst.bytesPerPixel](dst, src, width, height, x, y, mode);
}

int32_t BlitViewsMasked(const PixelView& dst, const BlitSource& src, const uint8_t* mask, int32_t x,
                        int32_t y, int32_t mode, int32_t progress) {
  if (!ValidBlit(dst, src, mode)) return Refuse();
  EnsureToneTables(mode);
  return kMaskedBlitTable[dst.bytesPerPixel](dst, src, mask, x, y, mode, progress);
}

int32_t ConvertBlitViews(const PixelView& dst, const BlitSource& src, int32_t x, int32_t y) {
  if (!ValidBlit(dst, src, BlendAlpha)) return Refuse();
  BlitRect r = PlaceAndClip(dst.width, dst.height, src.view.width, src.view.height, x, y);
  if (!r.visible) return 0;
  g_imageError = 0;
  kConvertTable[dst.bytesPerPixel](ArgsFor(dst, src, r), src.view.bytesPerPixel);
  return g_imageError;
}

// --- Surface forms ----------------------------------------------------------------------------

namespace {

bool ValidSurfaces(const Surface* dst, const Surface* src) {
  return dst && src && dst->type >= 1 && dst->type <= 4 && src->type >= 1 && src->type <= 4;
}

}  // namespace

int32_t BlitSurfaceToView(const PixelView& dst, const Surface* src, int32_t x, int32_t y,
                          int32_t mode) {
  if (!src || src->type < 1 || src->type > 4) return Refuse();
  return BlitViews(dst, SurfaceSource(src), x, y, mode);
}

int32_t StretchBlitSurfaceToView(const PixelView& dst, const Surface* src, int32_t width,
                                 int32_t height, int32_t x, int32_t y, int32_t mode) {
  if (!src || src->type < 1 || src->type > 4) return Refuse();
  return StretchBlitViews(dst, SurfaceSource(src), width, height, x, y, mode);
}

int32_t BlitSurfaceMaskedToView(const PixelView& dst, const Surface* src, const uint8_t* mask,
                                int32_t x, int32_t y, int32_t mode, int32_t progress) {
  if (!src || src->type < 1 || src->type > 4) return Refuse();
  return BlitViewsMasked(dst, SurfaceSource(src), mask, x, y, mode, progress);
}

int32_t ConvertBlitToView(const PixelView& dst, const Surface* src, int32_t x, int32_t y) {
  if (!src || src->type < 1 || src->type > 4) return Refuse();
  return ConvertBlitViews(dst, SurfaceSource(src), x, y);
}

int32_t BlitSurface(Surface* dst, const Surface* src, int32_t x, int32_t y, int32_t mode) {
  if (!ValidSurfaces(dst, src)) return Refuse();
  return BlitSurfaceToView(SurfaceView(dst), src, x, y, mode);
}

int32_t StretchBlitSurface(Surface* dst, const Surface* src, int32_t width, int32_t height,
                           int32_t x, int32_t y, int32_t mode) {
  if (!ValidSurfaces(dst, src)) return Refuse();
  return StretchBlitSurfaceToView(SurfaceView(dst), src, width, height, x, y, mode);
}

int32_t BlitSurfaceMasked(Surface* dst, const Surface* src, const uint8_t* mask, int32_t x,
                          int32_t y, int32_t mode, int32_t progress) {
  if (!ValidSurfaces(dst, src)) return Refuse();
  return BlitSurfaceMaskedToView(SurfaceView(dst), src, mask, x, y, mode, progress);
}

int32_t ConvertBlit(Surface* dst, const Surface* src, int32_t x, int32_t y) {
  if (!ValidSurfaces(dst, src)) return Refuse();
  return ConvertBlitToView(SurfaceView(dst), src, x, y);
}
