// The 24-bit blends of the current picture and of rectangles. The script
// uses them only in 24-bit mode; in 8-bit mode they do nothing.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "data/pack.h"
#include "image/packed.h"
#include "screen/current_picture.h"
#include "screen/draw.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/transition.h"

namespace {

// The colour key: bytes 255, 0, 255, the value NewPictureImage fills with.
bool IsKey(const uint8_t* p) { return p[0] == 255 && p[1] == 0 && p[2] == 255; }

// underSaved reads the background from the saved buffer, otherwise from the back buffer.
uint8_t* Background(int underSaved) {
  return underSaved ? g_screen.savedBuffer : g_screen.backBuffer;
}
// Target 1 writes into the saved buffer; any other target into the back buffer, except where
// target 3 writes into the picture instead.
uint8_t* TargetBuffer(int target) {
  return target == 1 ? g_screen.savedBuffer : g_screen.backBuffer;
}

// Visit every picture pixel that lies inside the frame: fn(picture offset in
// pixels, screen x, screen y).
template <typename Fn>
void ForPicturePixels(Fn fn) {
  int pw = g_picture.pictureWidth, ph = g_picture.pictureHeight;
  int x = g_picture.pictureX, y = g_picture.pictureY, w = pw, h = ph, sx, sy;
  if (pw <= 0 || ph <= 0 || !ClipToFrame(&x, &y, &w, &h, &sx, &sy)) return;
  for (int r = 0; r < h; r++) {
    // Picture rows are stored bottom-up: with height 100 and no skip, screen row 0 reads picture
    // row 99.
    size_t row = static_cast<size_t>(ph - 1 - (sy + r)) * pw + sx;
    for (int c = 0; c < w; c++) fn(row + c, x + c, y + r);
  }
}

uint8_t* Pixel(uint8_t* buffer, int x, int y) {
  return ScreenRow(buffer, y, 3) + static_cast<size_t>(x) * 3;
}

// A new 24-bit picture-sized image for target 3, all colour key so the
// pixels nothing is put on stay see-through.
uint8_t* NewPictureImage() {
  size_t n = static_cast<size_t>(g_picture.pictureWidth) * g_picture.pictureHeight;
  uint8_t* image = static_cast<uint8_t*>(malloc(n * 3 + 4));
  if (!image) {
    ShowMemoryError();
    return nullptr;
  }
  for (size_t i = 0; i < n; i++) {
    image[i * 3] = 255;
    image[i * 3 + 1] = 0;
    image[i * 3 + 2] = 255;
  }
  return image;
}

void ReplacePicture(uint8_t* image) {
  free(g_picture.picturePixels);
  g_picture.picturePixels = image;
}

void FreePicturePlane() {
  free(g_picture.picturePalette);
  g_picture.picturePalette = nullptr;
}

// Blend an 8-bit picture through its palette colours at a percent per pixel.
template <typename PercentOf>
void BlendIndexed(int underSaved, int target, PercentOf percentOf) {
  uint8_t* bg = Background(underSaved);
  if (!g_screen.trueColor || !g_picture.picturePixels || !g_palettes.palette || !bg) return;
  // Target 3 writes into a new picture-sized 24-bit image that replaces the indexed pixels, so the
  // picture is 24-bit afterwards.
  uint8_t* image = target == 3 ? NewPictureImage() : nullptr;
  if (target == 3 && !image) return;
  uint8_t* dst = TargetBuffer(target);
  ForPicturePixels([&](size_t at, int x, int y) {
    int index = g_picture.picturePixels[at];
    // Index 255 is see-through and leaves the output untouched; with target 3 that spot keeps the
    // colour key.
    if (index == 255) return;
    const PaletteEntry& p = g_palettes.palette[index];
    const int8_t* t = OpacityTable(percentOf(at));
    const uint8_t* b = Pixel(bg, x, y);
    uint8_t* d = image ? image + at * 3 : Pixel(dst, x, y);
    d[0] = BlendToward(t, p.blue, b[0]);
    d[1] = BlendToward(t, p.green, b[1]);
    d[2] = BlendToward(t, p.red, b[2]);
  });
  if (image) ReplacePicture(image);
}

}  // namespace

void BlendPicture8(int underSaved, int target, int percent) {
  BlendIndexed(underSaved, target, [&](size_t) { return percent; });
}

void BlendPicture8Alpha(int underSaved, int target, int fade) {
  if (!g_picture.picturePalette) return;
  const uint8_t* plane = g_picture.picturePalette;
  BlendIndexed(underSaved, target, [&](size_t at) {
    int a = std::min<int>(plane[at], 100);
    // The fade raises the opacity toward 100: a plane value of 40 with fade 50 gives 100 - 60 x 50
    // / 100 = 70.
    if (fade) a = 100 - (100 - a) * (100 - std::clamp(fade, 0, 100)) / 100;
    return a;
  });
  // The plane is freed after use, so a second call does nothing until a new plane is set.
  FreePicturePlane();
}

void BlendPicture24(int underSaved, int target, int percent, int noKey) {
  uint8_t* bg = Background(underSaved);
  if (!g_screen.trueColor || !g_picture.picturePixels || !bg) return;
  const int8_t* t = OpacityTable(percent);
  uint8_t* dst = TargetBuffer(target);
  ForPicturePixels([&](size_t at, int x, int y) {
    uint8_t* p = g_picture.picturePixels + at * 3;
    // With noKey set, colour-key pixels are blended too; target 3 blends in place into the
    // picture.
    if (!noKey && IsKey(p)) return;
    const uint8_t* b = Pixel(bg, x, y);
    uint8_t* d = target == 3 ? p : Pixel(dst, x, y);
    for (int k = 0; k < 3; k++) d[k] = BlendToward(t, p[k], b[k]);
  });
}

void ComposePictureAlpha(int underSaved, int target, int scale, int type) {
  uint8_t* bg = Background(underSaved);
  uint8_t* dst = TargetBuffer(target);
  if (g_screen.trueColor && g_picture.picturePixels && g_picture.picturePalette && bg && dst &&
      type >= 0 && type <= 2) {
    ForPicturePixels([&](size_t at, int x, int y) {
      uint8_t* p = g_picture.picturePixels + at * 3;
      int a = g_picture.picturePalette[at];
      if (scale) a = static_cast<uint8_t>(scale * a / -256);
      uint8_t* d = target == kBlendIntoPicture ? p : Pixel(dst, x, y);
      // Type 1 copies every pixel; type 2 copies only non-key pixels whose alpha is 0; type 0
      // mixes, where a higher alpha shows more background.
      if (type == 1) {
        if (d != p) memcpy(d, p, 3);
      } else if (type == 2) {
        if (!IsKey(p) && a == 0 && d != p) memcpy(d, p, 3);
      } else {
        const uint8_t* b = Pixel(bg, x, y);
        for (int k = 0; k < 3; k++)
          d[k] = static_cast<uint8_t>(std::clamp((b[k] * a + p[k] * (255 - a)) >> 8, 0, 255));
      }
    });
  }
  // The plane is freed even when nothing was drawn.
  FreePicturePlane();
}

void BlendImage32(const uint8_t* bgraPixels, uint8_t* dst24, int opacity) {
  if (!g_screen.trueColor || !bgraPixels || !dst24) return;
  int global = std::clamp(opacity, 0, 255);
  ForPicturePixels([&](size_t at, int x, int y) {
    const uint8_t* s = bgraPixels + at * 4;
    // The pixel's alpha scaled by the opacity: alpha 200 at opacity 128 gives 100. The source is
    // read at picture offsets, 4 bytes a pixel, so it must be picture-sized.
    int a = s[3] * global / 255;
    uint8_t* d = Pixel(dst24, x, y);
    for (int k = 0; k < 3; k++) d[k] = static_cast<uint8_t>(d[k] + (s[k] - d[k]) * a / 255);
  });
}

void TintBufferRect(int useSaved, int x, int y, int w, int h, int percent, int r, int g, int b) {
  uint8_t* buffer = useSaved ? g_screen.savedBuffer : g_screen.backBuffer;
  int sx, sy;
  if (!g_screen.trueColor || !buffer || !ClipToFrame(&x, &y, &w, &h, &sx, &sy)) return;
  const int8_t* t = OpacityTable(percent);
  // Blue, green, red order matches the buffer bytes; byte i is mixed toward colour[i % 3].
  int colour[3] = {b & 0xFF, g & 0xFF, r & 0xFF};
  for (int row = 0; row < h; row++) {
    uint8_t* d = Pixel(buffer, x, y + row);
    for (int i = 0; i < w * 3; i++) d[i] = BlendToward(t, colour[i % 3], d[i]);
  }
}

void CrossfadeSavedRect(int x, int y, int w, int h, int percent) {
  int sx, sy;
  if (!g_screen.trueColor || !g_screen.backBuffer || !g_screen.savedBuffer ||
      !ClipToFrame(&x, &y, &w, &h, &sx, &sy))
    return;
  const int8_t* t = OpacityTable(percent);
  for (int row = 0; row < h; row++) {
    uint8_t* d = Pixel(g_screen.backBuffer, x, y + row);
    const uint8_t* s = Pixel(g_screen.savedBuffer, x, y + row);
    // Moves the back buffer toward the saved one by percent, byte by byte over the clipped
    // rectangle.
    for (int i = 0; i < w * 3; i++) d[i] = BlendToward(t, s[i], d[i]);
  }
}
