// The layer list: creating, copying, resizing and freeing layers, their
// dissolve masks, drawing into their images, the setters and the view
// offset. Tracks are in layer_tracks.cpp, composition in layer_compose.cpp.
#include "screen/layers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/clip.h"
#include "core/game.h"
#include "data/pack.h"
#include "image/blit.h"
#include "image/convert.h"
#include "image/decode.h"
#include "image/fill.h"
#include "platform/platform.h"
#include "screen/frame_movie.h"
#include "screen/text_canvas.h"

// The one layer list and the state composition keeps between passes; ResetLayerState frees every
// layer and then sets it back to its value-initialised form.
LayerState g_layers;

namespace {

// The image a layer shows from: the source of a masked layer, which its
// surface is rebuilt from, else the surface.
Surface* LayerImage(Layer* layer) { return layer->masked ? layer->source : layer->surface; }

// Both sides are widened before multiplying, so a width times height past the int32 range still
// gives the right count.
size_t PixelCount(const Surface* s) { return size_t(s->width) * size_t(s->height); }

// Nearest-neighbour stretch of w x h pixels of bpp bytes into dw x dh, with
// the blitters' sampling (16.16 steps from the top-left corner).
void StretchPixels(const uint8_t* src, int32_t w, int32_t h, int bpp, uint8_t* dst, int32_t dw,
                   int32_t dh) {
  // An empty source or target draws nothing, and the target keeps whatever its caller put there.
  // StretchedCopy and CreateBlankLayer zero it first.
  if (w <= 0 || h <= 0 || dw <= 0 || dh <= 0) return;
  // cols[i] is the source column read for target column i, and rows[j] the source row for target
  // row j. Each is built once rather than worked out per pixel.
  std::vector<int32_t> cols(static_cast<size_t>(dw)), rows(static_cast<size_t>(dh));
  BuildScaleTable(cols.data(), 0, dw, w, dw);
  BuildScaleTable(rows.data(), 0, dh, h, dh);
  for (int32_t j = 0; j < dh; j++) {
    // The start of the source row that target row j samples, in bytes. Rows are packed with no
    // padding, w * bpp bytes apart.
    const uint8_t* in = src + size_t(rows[size_t(j)]) * size_t(w) * size_t(bpp);
    uint8_t* out = dst + size_t(j) * size_t(dw) * size_t(bpp);
    for (int32_t i = 0; i < dw; i++)
      memcpy(out + size_t(i) * size_t(bpp), in + size_t(cols[size_t(i)]) * size_t(bpp),
             size_t(bpp));
  }
}

// A new Surface of the same type at w x h holding s stretched to fit.
Surface* StretchedCopy(const Surface* s, int32_t w, int32_t h) {
  // The type doubles as bytes per pixel here and below: PixelCount times type is the image's size
  // in bytes.
  Surface* out = CreateSurface(s->type, w, h);
  if (!out) return nullptr;
  memset(out->pixels, 0, PixelCount(out) * size_t(out->type));
  // An Indexed8 surface's 1024-byte block is carried over whole, because StretchPixels moves only
  // the pixel bytes.
  if (s->type == Indexed8) memcpy(out->block, s->block, 1024);
  StretchPixels(s->pixels, s->width, s->height, s->type, out->pixels, w, h);
  out->opacity = s->opacity;
  return out;
}

// A pack entry through the decoder chain as a plain Surface (a layered
// picture gives its composite); null, after the damaged-data box, when it
// cannot be had.
Surface* DecodeEntry(int scn, int grp) {
  // The decoder may give a plain surface, a layered picture or null (no entry, damaged data).
  Surface* image = DecodePackEntry(scn, grp);
  if (!image) return nullptr;
  if (image->type == KindLayeredImage) {
    LayeredImage* layered = reinterpret_cast<LayeredImage*>(image);
    // The composite is detached from the layered container before the container is freed. The
    // picture kept is then a surface of its own, and may be null.
    Surface* composite = layered->composite;
    layered->composite = nullptr;
    FreeSurface(image);
    image = composite;
  }
  // Only the kinds from Indexed8 to Bgra32 are plain pictures. Any other is reported as damaged
  // pack data and freed.
  if (image && (image->type < Indexed8 || image->type > Bgra32)) {
    NotePackDamage("it is no plain picture (kind %d)", image->type);
    ReportPackFault();
    FreeSurface(image);
    return nullptr;
  }
  return image;
}

// Whether a layer of the script's size may be made (refused with a trace).
bool ScriptSizeFits(int32_t width, int32_t height) {
  // The product is taken in 64 bits so that, for example, 100000 x 100000 is compared as 10^10 and
  // does not wrap.
  if (int64_t(width) * height <= kMaxScriptLayerPixels) return true;
  DebugTrace("a layer of %d x %d is larger than any screen: refused", width, height);
  return false;
}

// A layer shows a 24- or 32-bit image: others become 32-bit.
Surface* AsLayerImage(Surface* image) {
  // A null image passes through, and 24- and 32-bit images are kept as they are. Other kinds are
  // replaced by a 32-bit conversion, and the original is freed either way. A failed conversion
  // reaches AddImageLayer as null, which returns -1.
  if (!image || image->type == Bgr24 || image->type == Bgra32) return image;
  Surface* wide = ConvertSurface(image, Bgra32);
  FreeSurface(image);
  return wide;
}

// The node's own prev and next are left as they were; every caller frees the node straight after.
void Unlink(Layer* l) {
  if (l->prev)
    l->prev->next = l->next;
  else
    g_layers.head = l->next;
  if (l->next) l->next->prev = l->prev;
  g_layers.count--;
}

// A layer owns its surface, its source, its mask and its key array, and all four go with it.
void FreeLayerNode(Layer* l) {
  FreeSurface(l->surface);
  FreeSurface(l->source);
  free(l->mask);
  free(l->keys);
  free(l);
}

// A new layer holding the image (taken over), hidden, centred on the
// screen, unscaled; -1 (the image freed) when the id is taken.
int32_t AddImageLayer(int32_t id, Surface* image, int followView) {
  // The image belongs to this function from here on: it is either kept by the new layer or freed.
  if (!image) return -1;
  // CreateLayer returns null both for a taken id and for a failed allocation.
  Layer* l = CreateLayer(id);
  if (!l) {
    FreeSurface(image);
    return -1;
  }
  l->surface = image;
  l->followView = followView;
  // Positions name the image's centre with y upward. The middle of the screen is (W/2, H/2) either
  // way.
  l->x = g_game.screenWidth / 2;
  l->y = g_game.screenHeight / 2;
  // kUnscaled is 100 percent.
  l->scale = kUnscaled;
  return id;
}

// One mask byte per layer pixel, top-down, sampled nearest-neighbour from the 8-bit image. Returns
// null when the allocation fails.
uint8_t* StretchMask(const Surface* mask, int32_t w, int32_t h) {
  uint8_t* bytes = static_cast<uint8_t*>(malloc(size_t(w) * size_t(h) + 1));
  if (bytes) StretchPixels(mask->pixels, mask->width, mask->height, 1, bytes, w, h);
  return bytes;
}

}  // namespace

// A linear walk from the newest layer. CreateLayer refuses a taken id, so at most one layer
// matches.
Layer* FindLayer(int32_t id) {
  for (Layer* l = g_layers.head; l; l = l->next)
    if (l->id == id) return l;
  return nullptr;
}

// calloc leaves the new layer hidden, unmasked, at priority 0, blend mode 0 and position (0, 0),
// with no surface. The single zeroed key is the one being edited, matching keys holding keyCount +
// 1 entries.
Layer* CreateLayer(int32_t id) {
  if (FindLayer(id)) return nullptr;
  Layer* l = static_cast<Layer*>(calloc(1, sizeof(Layer)));
  LayerKey* key = static_cast<LayerKey*>(calloc(1, sizeof(LayerKey)));
  // If either allocation fails, both are released; free of a null pointer does nothing.
  if (!l || !key) {
    free(l);
    free(key);
    return nullptr;
  }
  l->id = id;
  l->parentId = kNoParent;
  l->keys = key;
  // The new layer goes to the front, keeping the head newest first.
  l->next = g_layers.head;
  if (l->next) l->next->prev = l;
  g_layers.head = l;
  g_layers.count++;
  return l;
}

void DestroyLayer(int32_t id) {
  Layer* l = FindLayer(id);
  if (!l) return;
  Unlink(l);
  FreeLayerNode(l);
}

void FreeAllLayers() {
  while (Layer* l = g_layers.head) {
    Unlink(l);
    FreeLayerNode(l);
  }
  g_layers.count = 0;
}

// The id is checked before decoding, so a taken id costs no decode and shows no damaged-data box.
// Pack pictures follow the view offset; blank and captured layers do not.
int32_t CreateImageLayer(int32_t id, int scn, int grp) {
  if (FindLayer(id)) return -1;
  return AddImageLayer(id, AsLayerImage(DecodeEntry(scn, grp)), 1);
}

int32_t CreateBlankLayer(int32_t id, int32_t withAlpha, int32_t width, int32_t height) {
  if (FindLayer(id) || !ScriptSizeFits(width, height)) return -1;
  Surface* s = CreateSurface(withAlpha ? Bgra32 : Bgr24, width, height);
  if (!s) return -1;
  // Zeroed pixels are black, and in a Bgra32 layer they are also fully transparent.
  memset(s->pixels, 0, PixelCount(s) * size_t(s->type));
  return AddImageLayer(id, s, 0);
}

// The copy takes the image, blend mode, position, priority, scale, parent and mask. It stays
// hidden, does not follow the view, and starts with one fresh key instead of the source's track.
int32_t CopyLayer(int32_t newId, int32_t srcId) {
  Layer* src = FindLayer(srcId);
  if (!src || FindLayer(newId)) return -1;
  Surface* surface = CloneSurface(src->surface);
  Surface* source = src->masked ? CloneSurface(src->source) : nullptr;
  uint8_t* mask = nullptr;
  if (src->masked) {
    // The mask is sized by the surface because it holds one byte per surface pixel.
    mask = static_cast<uint8_t*>(malloc(PixelCount(src->surface) + 1));
    if (mask) memcpy(mask, src->mask, PixelCount(src->surface));
  }
  // Every copy is made before the layer exists. A failure, including CreateLayer running out of
  // memory, frees what was made and leaves the list unchanged.
  Layer* l = surface && (!src->masked || (source && mask)) ? CreateLayer(newId) : nullptr;
  if (!l) {
    FreeSurface(surface);
    FreeSurface(source);
    free(mask);
    return -1;
  }
  l->surface = surface;
  l->blendMode = src->blendMode;
  l->x = src->x;
  l->y = src->y;
  l->priority = src->priority;
  l->scale = src->scale;
  l->parentId = src->parentId;
  if (src->masked) {
    l->masked = 1;
    l->mask = mask;
    l->source = source;
    l->maskLevel = src->maskLevel;
  }
  return newId;
}

void ResizeLayer(int32_t id, int32_t width, int32_t height) {
  Layer* l = FindLayer(id);
  if (!l) return;
  // For example, ResizeLayer(5, 7, -1) gives layer 5 the size of layer 7's surface.
  if (height == -1) {
    // The size of another layer; without that layer there is no size.
    const Layer* other = FindLayer(width);
    if (!other) return;
    width = other->surface->width;
    height = other->surface->height;
  }
  if (width <= 0 || height <= 0 || !ScriptSizeFits(width, height)) return;
  // The new images are built beside the old ones and swapped in only when all of them exist. A
  // failure leaves the layer as it was.
  Surface* surface = StretchedCopy(l->surface, width, height);
  Surface* source = l->masked ? StretchedCopy(l->source, width, height) : nullptr;
  uint8_t* mask = nullptr;
  if (l->masked) {
    mask = static_cast<uint8_t*>(malloc(size_t(width) * size_t(height) + 1));
    // The old mask is read at the old surface's size, since l->surface has not been replaced yet.
    if (mask) StretchPixels(l->mask, l->surface->width, l->surface->height, 1, mask, width, height);
  }
  // A masked layer's source and mask keep the surface's size, or the
  // rebuild would read past them.
  if (!surface || (l->masked && (!source || !mask))) {
    FreeSurface(surface);
    FreeSurface(source);
    free(mask);
    return;
  }
  FreeSurface(l->surface);
  l->surface = surface;
  if (l->masked) {
    FreeSurface(l->source);
    free(l->mask);
    l->source = source;
    l->mask = mask;
  }
}

int32_t CaptureScreenLayer(int32_t id) {
  // With nothing presented yet, there is nothing to capture.
  if (FindLayer(id) || !g_screen.displayBuffer) return -1;
  Surface* s = CreateSurface(Bgr24, g_game.screenWidth, g_game.screenHeight);
  if (!s) return -1;
  memset(s->pixels, 0, PixelCount(s) * 3);
  // The presented buffer is stored bottom-up: through its view it lands
  // upright, its top-left pixel on the image's.
  const int32_t fw = g_screen.frameWidth, fh = g_screen.frameHeight;
  BlitSource shown = {BottomUpView(g_screen.displayBuffer, fw, fh, Bgr24), nullptr, 255};
  // The view's centre goes on the new image's centre, and the converting blit copies pixels
  // without blending.
  ConvertBlitViews(SurfaceView(s), shown, fw / 2, fh / 2);
  return AddImageLayer(id, s, 0);
}

// ---------------------------------------------------------------------------
// Masks.

void SetLayerMask(int32_t id, const Surface* maskImage) {
  Layer* l = FindLayer(id);
  // Anything but an 8-bit image is ignored, and any earlier mask stays.
  if (!l || !maskImage || maskImage->type != Indexed8) return;
  // The mask image is stretched to the surface's size, whatever size it has.
  const int32_t w = l->surface->width, h = l->surface->height;
  uint8_t* mask = StretchMask(maskImage, w, h);
  if (!mask) return;
  // Only the first mask prepares the layer: its surface is made 32-bit and cloned as the source. A
  // layer already masked keeps its source, and only its mask bytes are replaced.
  if (!l->source) {
    if (l->surface->type != Bgra32) {
      Surface* wide = ConvertSurface(l->surface, Bgra32);
      if (!wide) {
        free(mask);
        return;
      }
      // The layer's opacity lives on its surface, so it moves to the converted one.
      wide->opacity = l->surface->opacity;
      FreeSurface(l->surface);
      l->surface = wide;
    }
    l->source = CloneSurface(l->surface);
    if (!l->source) {
      free(mask);
      return;
    }
  }
  free(l->mask);
  l->mask = mask;
  // Setting a mask always restarts at the full level, at which ApplyLayerMask copies the source
  // unchanged.
  l->maskLevel = kMaskLevelFull;
  l->masked = 1;
}

void LoadLayerMask(int32_t id, int scn, int grp) {
  if (!FindLayer(id)) return;
  Surface* mask = DecodeEntry(scn, grp);
  // A null picture from a failed decode is ignored by SetLayerMask.
  SetLayerMask(id, mask);
  FreeSurface(mask);
}

void SetLayerPatternMask(int32_t id, int32_t pattern) {
  static const uint8_t kSmall[2][2] = {{32, 0}, {16, 48}};
  static const uint8_t kLarge[4][4] = {
      {160, 32, 128, 0}, {96, 224, 64, 192}, {144, 16, 176, 48}, {80, 208, 96, 240}};
  Layer* l = FindLayer(id);
  if (!l) return;
  Surface* tiles = CreateSurface(Indexed8, l->surface->width, l->surface->height);
  if (!tiles) return;
  // kPatternSmallTile picks the 2 x 2 tile; any other value picks the 4 x 4. Pixel (x, y) takes
  // the tile entry [y % n][x % n], so in the 4 x 4 tile pixel (5, 3) uses kLarge[3][1].
  const bool small = pattern == kPatternSmallTile;
  for (int32_t y = 0; y < tiles->height; y++)
    for (int32_t x = 0; x < tiles->width; x++)
      tiles->pixels[size_t(y) * size_t(tiles->width) + size_t(x)] =
          small ? kSmall[y % 2][x % 2] : kLarge[y % 4][x % 4];
  SetLayerMask(id, tiles);
  FreeSurface(tiles);
}

void ClearLayerMask(int32_t id) {
  Layer* l = FindLayer(id);
  if (!l || !l->masked) return;
  // The source is the image unmasked: it becomes the surface again.
  l->source->opacity = l->surface->opacity;
  FreeSurface(l->surface);
  l->surface = l->source;
  l->source = nullptr;
  free(l->mask);
  l->mask = nullptr;
  l->masked = 0;
  l->maskLevel = 0;
}

void ApplyLayerMask(Layer* l) {
  // A missing source or mask, a mismatched type or size, or level 0 all leave the surface as it
  // last was. At level 0 it is not cleared.
  if (!l->masked || !l->source || !l->mask) return;
  Surface* s = l->surface;
  const Surface* src = l->source;
  if (s->type != Bgra32 || src->type != Bgra32 || s->width != src->width ||
      s->height != src->height)
    return;
  const int32_t level = std::clamp(l->maskLevel, 0, int32_t(kMaskLevelFull));
  if (level == 0) return;
  const size_t n = PixelCount(s);
  if (level == kMaskLevelFull) {
    memcpy(s->pixels, src->pixels, n * 4);
    return;
  }
  // weight = mask byte + 2 * level - 256, clamped to 0-255. At level 128 the weight is the mask
  // byte itself. At level 64 a byte of 200 gives 72, so an alpha of 255 becomes (255 * 72) >> 8 =
  // 71. At level 192 the same byte gives 255, and the alpha becomes 254, because of the shift.
  const int32_t bias = 2 * level - 256;
  for (size_t i = 0; i < n; i++) {
    const uint8_t* in = src->pixels + i * 4;
    uint8_t* out = s->pixels + i * 4;
    // The mask is indexed like the pixels, top-down, one byte each.
    const int32_t weight = std::clamp(l->mask[i] + bias, 0, 255);
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    // Colour is copied as it is; only alpha is weighed.
    out[3] = uint8_t((in[3] * weight) >> 8);
  }
}

void ScrollLayerPixels(Layer* l, int64_t dx, int64_t dy) {
  // For a masked layer the source moves, so the change shows once ApplyLayerMask rebuilds the
  // surface.
  Surface* s = LayerImage(l);
  if (!s || s->width <= 0 || s->height <= 0) return;
  const int64_t w = s->width, h = s->height;
  // Both shifts are brought into 0 to size - 1, negatives included. For dx = -3 and w = 10, (-3 %
  // 10) + 10 = 7: seven columns right is the same as three left.
  const int64_t sx = ((dx % w) + w) % w, sy = ((dy % h) + h) % h;
  if (sx == 0 && sy == 0) return;
  const size_t bpp = size_t(s->type), pitch = size_t(w) * bpp;
  // The rows are read from a copy because they are overwritten in place.
  std::vector<uint8_t> copy(s->pixels, s->pixels + pitch * size_t(h));
  for (int64_t y = 0; y < h; y++) {
    // Row y takes row y - sy, wrapping, so the image moves down by sy rows.
    const uint8_t* in = copy.data() + size_t((y - sy + h) % h) * pitch;
    uint8_t* out = s->pixels + size_t(y) * pitch;
    // Column x takes the pixel sx columns to its left, wrapping round.
    memcpy(out + size_t(sx) * bpp, in, size_t(w - sx) * bpp);
    // The last sx columns of the source row wrap round to the front.
    memcpy(out, in + size_t(w - sx) * bpp, size_t(sx) * bpp);
  }
}

// ---------------------------------------------------------------------------
// Drawing into a layer.

namespace {

// The centre of a picture of w x h placed by the flags at (x, y).
void PlaceByFlags(int32_t flags, int32_t x, int32_t y, int32_t w, int32_t h, int32_t* cx,
                  int32_t* cy) {
  *cx = flags & kDrawCentreX ? x : SaturateInt32(int64_t{x} + w / 2);
  *cy = flags & kDrawCentreY ? y : SaturateInt32(int64_t{y} + h / 2);
}

// Without kDrawCopy the picture is blended with the given mode; with it, the pixels are converted
// and copied and the mode is unused. For example, with flags 0, x = 10 and a width of 40, the
// picture's centre lands at column 30.
void DrawOnto(Surface* target, const BlitSource& picture, int32_t x, int32_t y, int32_t mode,
              int32_t flags) {
  int32_t cx, cy;
  PlaceByFlags(flags, x, y, picture.view.width, picture.view.height, &cx, &cy);
  if (flags & kDrawCopy)
    ConvertBlitViews(SurfaceView(target), picture, cx, cy);
  else
    BlitViews(SurfaceView(target), picture, cx, cy, mode);
}

}  // namespace

void DrawImageOnLayer(int32_t id, int scn, int grp, int32_t x, int32_t y, int32_t mode,
                      int32_t flags) {
  Layer* l = FindLayer(id);
  if (!l) return;
  Surface* picture = DecodeEntry(scn, grp);
  if (!picture) return;
  // A masked layer is drawn into through its source, and the picture is freed after the draw.
  DrawOnto(LayerImage(l), SurfaceSource(picture), x, y, mode, flags);
  FreeSurface(picture);
}

void DrawLayerOnLayer(int32_t dstId, int32_t srcId, int32_t x, int32_t y, int32_t flags) {
  Layer* dst = FindLayer(dstId);
  Layer* src = FindLayer(srcId);
  if (!dst || !src) return;
  // A layer drawn onto itself is read from a copy.
  Surface* copy = dst == src ? CloneSurface(LayerImage(src)) : nullptr;
  if (dst == src && !copy) return;
  BlitSource picture = SurfaceSource(copy ? copy : LayerImage(src));
  // The drawn opacity is the source layer's own, held on its surface even when masked, and its
  // blend mode is used as well.
  picture.opacity = src->surface->opacity;
  DrawOnto(LayerImage(dst), picture, x, y, src->blendMode, flags);
  FreeSurface(copy);
}

void FillLayer(int32_t id, uint32_t argb) {
  Layer* l = FindLayer(id);
  if (!l) return;
  Surface* s = LayerImage(l);
  // A 24-bit image has no alpha, so the top byte is dropped.
  FillSurfaceRect(s, 0, 0, s->width, s->height, s->type == Bgr24 ? argb & 0xFFFFFFu : argb);
}

// ---------------------------------------------------------------------------
// Setters.

void SetLayerVisible(int32_t id, int32_t visible) {
  // Unlike ShowLayer, this neither marks a dirty area nor touches the back-buffer switch.
  if (Layer* l = FindLayer(id)) l->visible = visible;
}

void ShowLayer(int32_t id) {
  Layer* l = FindLayer(id);
  if (!l) return;
  l->visible = 1;
  AddLayerDirtyRect(l);
  // With no track update waiting, the next composition is also copied into the back buffer.
  if (!g_layers.trackUpdate) g_layers.copyToBack = 1;
}

void SetLayerBlendMode(int32_t id, int32_t mode) {
  if (Layer* l = FindLayer(id)) l->blendMode = mode;
}

void SetLayerOpacity(int32_t id, int32_t opacity) {
  // Opacity is stored on the surface. While a layer is masked, ClearLayerMask carries it over to
  // the source.
  if (Layer* l = FindLayer(id)) l->surface->opacity = opacity;
}

void SetLayerPriority(int32_t id, int32_t priority) {
  if (Layer* l = FindLayer(id)) l->priority = priority;
}

void SetLayerScale(int32_t id, float scale) {
  if (Layer* l = FindLayer(id)) l->scale = scale;
}

void SetLayerMaskLevel(int32_t id, int32_t level) {
  // The level weighs every mask byte: outside 0-255 it has no meaning.
  if (Layer* l = FindLayer(id)) l->maskLevel = std::clamp(level, 0, int32_t(kMaskLevelFull));
}

void SetLayerPosition(int32_t id, int32_t x, int32_t y, int32_t anchor) {
  Layer* l = FindLayer(id);
  if (!l) return;
  // The sum is taken in 64 bits before saturating. For a 100-wide image with x = 50,
  // kAnchorForward gives 100, kAnchorBack gives 0, and any other anchor keeps 50.
  int64_t halfW = l->surface->width / 2, halfH = l->surface->height / 2;
  if (anchor == kAnchorBack) {
    halfW = -halfW;
    halfH = -halfH;
  } else if (anchor != kAnchorForward) {
    halfW = halfH = 0;
  }
  l->x = SaturateInt32(x + halfW);
  l->y = SaturateInt32(y + halfH);
}

void SetLayerFollowView(int32_t id, int32_t on) {
  if (Layer* l = FindLayer(id)) l->followView = on;
}

void SetLayerParent(int32_t id, int32_t parentId) {
  // A parent id not in the list clears the parent instead of storing a dangling id.
  if (Layer* l = FindLayer(id)) l->parentId = FindLayer(parentId) ? parentId : kNoParent;
}

// ---------------------------------------------------------------------------
// The view offset.

void SetViewOffset(int32_t x, int32_t y) {
  g_layerMode.viewX = x;
  g_layerMode.viewY = y;
  // Setting the offset directly stops any move in progress.
  g_layers.viewMove.running = 0;
}

void MoveViewOffset(int32_t x, int32_t y, int32_t duration, int32_t curve) {
  ViewMove& m = g_layers.viewMove;
  // A move always starts from the offset as it is now. Its start time comes from the platform's
  // millisecond clock, against which the duration is measured.
  m.startX = g_layerMode.viewX;
  m.startY = g_layerMode.viewY;
  m.targetX = x;
  m.targetY = y;
  m.startTime = PlatformMilliseconds();
  m.duration = duration;
  m.curve = curve;
  m.running = 1;
}

// ---------------------------------------------------------------------------

void FreeLayersAndFrameMovies() {
  FreeFrameMovies();
  EndFrameMovieLayer();
  FreeAllLayers();
  EndLayerMode();
}

void ResetLayerState() {
  FreeAllLayers();
  // After freeing, the state returns to its value-initialised form: no layers, a count of 0, every
  // switch off and no view move.
  g_layers = LayerState{};
}
