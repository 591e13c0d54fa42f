/*
 * Keeps the base palette, a copy of the colours last shown, and sixteen colour-fade records, and
 * writes colours into the frame's colour table through SetSlot. SetPaletteRemap loads base entries
 * and remaps picture pixels into them, and ApplyPalette copies the base palette to the table.
 * TintPalette and the fades change the table but leave the base palette as it is. A fade is filled
 * by SetPaletteAnimation, listed by StartPaletteAnimation and advanced on each AnimatePaletteStep
 * call from elapsed milliseconds. StopPaletteAnimation unlists a fade and can keep its shown
 * colours as the new base.
 */
#include "screen/palette.h"

#include <algorithm>
#include <cstring>

#include "core/clip.h"
#include "image/packed.h"
#include "platform/platform.h"
#include "screen/current_picture.h"
#include "screen/draw.h"
#include "screen/screen.h"
#include "screen/transition.h"

PaletteState g_palettes;

// Frees the three blocks and restores the defaults; with the pointers reset, the routines below
// that test them return at once.
void ResetPaletteState() {
  free(g_palettes.palette);
  free(g_palettes.shownPalette);
  free(g_palettes.paletteAnims);
  g_palettes = PaletteState{};
}

namespace {

// Clamp a range of palette entries from a script or a picture to the 256
// entries; false when nothing is left.
bool ClampRange(int* first, int* count) {
  *first = std::clamp(*first, 0, 255);
  *count = std::clamp(*count, 0, 256 - *first);
  // For example, first 300 and count 10 become first 255 and count 1, and a negative count becomes
  // 0 and gives false.
  return *count > 0;
}

// A frame colour entry holds blue, green and red in that order, then a zero byte.
void SetSlot(int i, uint8_t red, uint8_t green, uint8_t blue) {
  g_screen.frameInfo->colors[i] = ColorEntry{blue, green, red, 0};
}

// Compacts the list in place, keeping the order of the rest and dropping every occurrence of the
// index.
void RemoveFromList(int index) {
  int n = 0;
  for (int i = 0; i < g_palettes.paletteAnimCount; i++)
    if (g_palettes.paletteAnimList[i] != index)
      g_palettes.paletteAnimList[n++] = g_palettes.paletteAnimList[i];
  g_palettes.paletteAnimCount = n;
}

}  // namespace

// A load of all 256 entries leaves the picture alone. A partial load moves each pixel value v to
// first + v when v is below the written count, and to 255 otherwise; with first 16 and count 32,
// pixel 5 becomes 21 and pixel 40 becomes 255.
void SetPaletteRemap(const uint8_t* colours, int first, int count) {
  if (!g_palettes.palette || !g_palettes.shownPalette || !colours) return;
  first &= 0xFF;
  count &= 0xFFFF;
  bool whole = count == 256;
  // The count comes from the picture file: entries past the palette's end
  // are not written.
  int n = std::clamp(count, 0, 256 - first);
  // Four bytes per palette entry.
  memcpy(&g_palettes.palette[first], colours, static_cast<size_t>(n) * 4);
  memcpy(g_palettes.shownPalette, g_palettes.palette, 256 * sizeof(PaletteEntry));
  if (whole || !g_picture.picturePixels || g_picture.pictureWidth <= 0 ||
      g_picture.pictureHeight <= 0)
    return;
  size_t pixels =
      static_cast<size_t>(g_picture.pictureWidth) * static_cast<size_t>(g_picture.pictureHeight);
  for (size_t i = 0; i < pixels; i++) {
    int v = g_picture.picturePixels[i];
    g_picture.picturePixels[i] = static_cast<uint8_t>(v < n ? first + v : 255);
  }
}

// Nothing happens in true-colour mode. After the colours change, the mask plane is recomposed and
// the particles are refreshed over the whole frame.
void ApplyPalette() {
  if (g_screen.trueColor || !g_palettes.palette || !g_screen.frameInfo) return;
  for (int i = 0; i < 256; i++)
    SetSlot(i, g_palettes.palette[i].red, g_palettes.palette[i].green, g_palettes.palette[i].blue);
  ComposeMaskPlane(PresentTarget(), 0, 0, g_screen.frameWidth, g_screen.frameHeight);
  RefreshParticleRect(0, 0, g_screen.frameWidth, g_screen.frameHeight);
}

// Mixes each slot's base colour with the given colour through the opacity table and writes only
// the frame's table, so ApplyPalette brings the base colours back.
void TintPalette(int opacity, int first, int count, int red, int green, int blue) {
  if (!g_palettes.palette || !g_screen.frameInfo || !ClampRange(&first, &count)) return;
  const int8_t* t = OpacityTable(opacity);
  for (int i = first; i < first + count; i++) {
    const PaletteEntry& p = g_palettes.palette[i];
    SetSlot(i, BlendToward(t, red & 0xFF, p.red), BlendToward(t, green & 0xFF, p.green),
            BlendToward(t, blue & 0xFF, p.blue));
  }
  RefreshRect(0, 0, 0, g_screen.frameWidth, g_screen.frameHeight);
}

// Bit 0 of the mode picks the direction: when set, the fade starts at level 100 and steps down;
// when clear, it starts at 0 and steps up. The bits above it are the end mode, where 1 reverses
// the step and 2 stops the fade. The record is filled but not listed.
void SetPaletteAnimation(int index, int mode, int first, int count, int red, int green, int blue,
                         int interval, int step) {
  // The index comes from the script: only the sixteen records exist.
  if (!g_palettes.paletteAnims || index < 0 || index >= kPaletteAnimCount) return;
  PaletteAnim& a = g_palettes.paletteAnims[index];
  mode &= 0xFF;
  a.endMode = static_cast<uint8_t>(mode >> 1);
  // The interval comes from the script and is kept in 8 bits: the product
  // wraps before it is cut, as the 32-bit multiply it stands for did.
  a.interval = static_cast<uint8_t>(WrapMul32(interval, 10));
  a.active = 0;
  a.level = (mode & 1) ? 100 : 0;
  a.step = (mode & 1) ? -(step & 0xFF) : (step & 0xFF);
  a.red = static_cast<uint8_t>(red);
  a.green = static_cast<uint8_t>(green);
  a.blue = static_cast<uint8_t>(blue);
  a.first = first;
  a.count = count;
}

// A record that is already active, or a full list, leaves everything unchanged.
void StartPaletteAnimation(int index) {
  if (!g_palettes.paletteAnims || index < 0 || index >= kPaletteAnimCount) return;
  PaletteAnim& a = g_palettes.paletteAnims[index];
  if (a.active || g_palettes.paletteAnimCount >= kPaletteAnimCount) return;
  a.active = 1;
  a.lastTime = PlatformMilliseconds();
  g_palettes.paletteAnimList[g_palettes.paletteAnimCount++] = index;
}

void StopPaletteAnimation(int index, int keep) {
  if (g_palettes.paletteAnimCount == 0 || !g_palettes.palette || !g_palettes.shownPalette ||
      !g_screen.frameInfo)
    return;
  for (int i = 0; i < 256; i++) {
    const ColorEntry& c = g_screen.frameInfo->colors[i];
    // The shown colours are copied from the frame before any stop, so keep saves exactly what is
    // on screen. When no fade is running, the function returns before this copy.
    g_palettes.shownPalette[i] = PaletteEntry{c.red, c.green, c.blue, 1};
  }
  // An index of -1 unlists every fade, and keep copies the first 236 shown entries into the base.
  // Otherwise an index that is not listed is ignored, and keep saves only the record's clamped
  // range.
  if (index == -1) {
    g_palettes.paletteAnimCount = 0;
    if (keep) memcpy(g_palettes.palette, g_palettes.shownPalette, 236 * sizeof(PaletteEntry));
    return;
  }
  if (index < 0 || index >= kPaletteAnimCount) return;
  bool listed = std::find(g_palettes.paletteAnimList,
                          g_palettes.paletteAnimList + g_palettes.paletteAnimCount,
                          index) != g_palettes.paletteAnimList + g_palettes.paletteAnimCount;
  if (!listed) return;
  RemoveFromList(index);
  int first = g_palettes.paletteAnims[index].first, count = g_palettes.paletteAnims[index].count;
  if (keep && ClampRange(&first, &count))
    memcpy(&g_palettes.palette[first], &g_palettes.shownPalette[first],
           static_cast<size_t>(count) * 4);
}

// Each due fade advances by (elapsed & 0xFF) * step / interval. With step 10, interval 50 and 120
// ms elapsed, it advances 24 levels, and lastTime becomes now + 20, so the leftover 20 ms counts
// toward the next step.
void AnimatePaletteStep() {
  if (g_palettes.paletteAnimCount == 0 || !g_palettes.paletteAnims || !g_palettes.palette ||
      !g_screen.frameInfo)
    return;
  uint32_t now = PlatformMilliseconds();
  // Work on a copy of the list: an animation that ends removes itself.
  int list[kPaletteAnimCount];
  int listed = g_palettes.paletteAnimCount;
  memcpy(list, g_palettes.paletteAnimList, sizeof(list));
  for (int li = 0; li < listed; li++) {
    int index = list[li];
    PaletteAnim& a = g_palettes.paletteAnims[index];
    // A stored interval of 0 would divide by zero: take it as 1 ms.
    int interval = a.interval ? a.interval : 1;
    // Signed, so a stamp a little in the future reads as not yet due.
    int32_t elapsed = static_cast<int32_t>(now - a.lastTime);
    if (elapsed <= interval) continue;
    a.level += (elapsed & 0xFF) * a.step / interval;
    int first = a.first, count = a.count;
    bool hasRange = ClampRange(&first, &count);
    bool atEnd = true;
    // Passing 100 sets the range to the fade's colour, and falling to 0 or below restores the base
    // colours; both count as the end. Only the middle case moves lastTime on.
    if (a.level > 100) {
      a.level = 100;
      for (int i = first; hasRange && i < first + count; i++) SetSlot(i, a.red, a.green, a.blue);
    } else if (a.level > 0) {
      const int8_t* t = OpacityTable(a.level);
      for (int i = first; hasRange && i < first + count; i++) {
        const PaletteEntry& p = g_palettes.palette[i];
        SetSlot(i, BlendToward(t, p.red, a.red), BlendToward(t, p.green, a.green),
                BlendToward(t, p.blue, a.blue));
      }
      a.lastTime = now + static_cast<uint32_t>(elapsed % interval);
      atEnd = false;
    } else {
      a.level = 0;
      for (int i = first; hasRange && i < first + count; i++)
        SetSlot(i, g_palettes.palette[i].red, g_palettes.palette[i].green,
                g_palettes.palette[i].blue);
    }
    // End mode 2 unlists the fade without keeping its colours. Any other end mode leaves it listed
    // at its end level.
    if (atEnd) {
      if (a.endMode == 1)
        a.step = -a.step;
      else if (a.endMode == 2)
        StopPaletteAnimation(index, 0);
    }
  }
  // The whole frame is marked dirty on every call, even when no fade was due.
  UnionDirtyRect(0, 0, g_screen.frameWidth, g_screen.frameHeight);
}

// Nonzero while any fade is listed.
int PaletteAnimationRunning() { return g_palettes.paletteAnimCount != 0; }
