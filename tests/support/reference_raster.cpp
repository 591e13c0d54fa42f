/*
 * Fills triangles pixel by pixel, as a check on the library's span fillers. ReferenceDrawBatches
 * runs the mode's vertex setup, then for each enabled batch sets the texture, solid colour and
 * depth bias and rebases each triangle's indices. ReferenceFillTriangle runs the library's
 * triangle setup, which leaves per-row left and right edges in g_raster, and FillRow walks each of
 * those rows. Per pixel, FillRow steps depth, texture coordinates and colour linearly, applies the
 * key and depth tests, then fetches, lights and combines the texel. All arithmetic is done in 64
 * bits and wrapped to the 32- or 16-bit widths the edges hold.
 */
#include "tests/support/reference_raster.h"

#include "image/blend.h"
#include "render3d/setup.h"
#include "render3d/texture.h"

namespace {

// Values wrap as two's complement, so 2^31 becomes -2^31, as a fixed-width register would.
int32_t Wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
uint16_t Wrap16(int64_t v) { return uint16_t(uint64_t(v)); }
int64_t Clip(int64_t v, int64_t low, int64_t high) { return v < low ? low : v > high ? high : v; }

// Returns byte k of a packed texel, with k 0 the lowest.
int64_t Channel(uint32_t word, int32_t k) { return (word >> (8 * k)) & 0xFF; }

uint32_t TexelAt(const TextureEntry& t, int64_t column, int64_t row) {
  // Coordinates wrap through the masks, and the row stride is columnMask + 1. With columnMask 63,
  // column 65 reads as column 1.
  return t.texels[(row & t.rowMask) * (t.columnMask + 1) + (column & t.columnMask)];
}

// Texel channels after the fetch: nearest, or bilinear with 8-bit fractions.
void Fetch(const TextureEntry& t, bool bilinear, int32_t u, int32_t v, int64_t out[4]) {
  // u and v carry 14 fraction bits; bilinear filtering uses the top 8 of them (bits 6-13).
  int64_t column = u >> 14, row = v >> 14;
  if (!bilinear) {
    for (int32_t k = 0; k < 4; k++) out[k] = Channel(TexelAt(t, column, row), k);
    return;
  }
  int64_t fu = (u >> 6) & 255, fv = (v >> 6) & 255;
  for (int32_t k = 0; k < 4; k++) {
    int64_t t00 = Channel(TexelAt(t, column, row), k);
    int64_t t01 = Channel(TexelAt(t, column + 1, row), k);
    int64_t t10 = Channel(TexelAt(t, column, row + 1), k);
    int64_t t11 = Channel(TexelAt(t, column + 1, row + 1), k);
    // Each lerp divides by 256 rounding down, so 0 and 255 at fu 128 give 127.
    int64_t top = (t00 * (256 - fu) + t01 * fu) / 256;
    int64_t bottom = (t10 * (256 - fu) + t11 * fu) / 256;
    out[k] = (top * (256 - fv) + bottom * fv) / 256;
  }
}

int64_t Light(int32_t litOp, int64_t t, int64_t c) {
  switch (litOp) {
    case kLitTint:
      // Light 128 leaves t as is (t 200 stays 200). Light 0 halves it, and light 255 takes 200 to
      // 299, clamped to 255.
      return Clip(t * (c + 128) / 256, 0, 255);
    case kLitAdd:
      return Clip(t + c, 0, 255);
    case kLitSub:
      return Clip(t - c, 0, 255);
    default:
      // Modulate: light 255 takes t 200 to 199.
      return t * c / 256;
  }
}

int64_t Combine(int32_t group, int64_t s, int64_t d, int64_t a) {
  switch (group) {
    case kGroupReplace:
      return s;
    case kGroupAdd:
      return Clip(s + d, 0, 255);
    case kGroupSubtract:
      return Clip(d - s, 0, 255);
    case kGroupMultiply:
      return s * d / 256;
    case kGroupDodge:
      // Here the tone tables are indexed source first (s * 256 + d).
      return g_dodgeTable[s * 256 + d];
    case kGroupBurn:
      return g_burnTable[s * 256 + d];
    case kGroupAlphaBlend:
      // a runs from 0 to 255: a 0 leaves d, and a 128 with s 200 and d 100 gives 150.
      return (s * a + d * (256 - a)) / 256;
    case kGroupAlphaAdd:
      return Clip(d + s * a / 256, 0, 255);
    case kGroupAlphaSubtract:
      return Clip(d - s * a / 256, 0, 255);
    case kGroupAlphaMultiply:
      // The multiply result is rounded down first, then crossfaded by a.
      return (s * d / 256 * a + d * (256 - a)) / 256;
    case kGroupAlphaDodge:
      return (g_dodgeTable[s * 256 + d] * a + d * (256 - a)) / 256;
    default:
      return (g_burnTable[s * 256 + d] * a + d * (256 - a)) / 256;
  }
}

struct Values {
  int32_t z, u, v;
  uint16_t c[4];
};

void FillRow(int32_t mode, const TextureEntry& texture, int32_t row) {
  const ScanEdge& l = g_raster.leftEdges[row];
  const ScanEdge& r = g_raster.rightEdges[row];
  const RenderRect& vp = g_raster.viewportRect;
  // A row lying wholly outside the viewport is skipped. The right edge is inclusive and the
  // viewport's right is exclusive.
  if (l.x >= vp.right || r.x < vp.left) return;
  int64_t n = int64_t(r.x) - l.x;
  // Per-pixel steps truncate toward zero, and a one-pixel row (n 0) gets step 0. For example,
  // depth 100 to 200 over n 3 steps by 33.
  auto step = [&](int64_t a, int64_t b) -> int64_t { return n == 0 ? 0 : (b - a) / n; };
  int32_t dz = Wrap32(step(l.depth, r.depth)), du = Wrap32(step(l.u, r.u));
  int32_t dv = Wrap32(step(l.v, r.v));
  uint16_t dc[4];
  for (int32_t k = 0; k < 4; k++) dc[k] = Wrap16(step(l.colour[k], r.colour[k]));
  Values at{l.depth, l.u, l.v, {l.colour[0], l.colour[1], l.colour[2], l.colour[3]}};
  bool persp = ModeBank(mode) == kBankPerspCorrect;
  for (int64_t x = l.x; x <= r.x && x < vp.right; x++) {
    if (x >= vp.left) {
      int64_t p = int64_t(row) * g_raster.rasterWidth + x;
      uint8_t* pixel = g_raster.rasterPixels + p * 3;
      int32_t* depth = g_raster.depthBuffer + p;
      // Bank 2 never draws key 0, depth test or not; the affine banks skip it only under the
      // test.
      bool keyDrawn = at.z != 0 || (!persp && !ModeDepth(mode));
      // The depth test passes only on a strictly greater key, so equal keys are not redrawn.
      // Without the test, the depth buffer is neither read nor written.
      bool pass = keyDrawn && (!ModeDepth(mode) || *depth < at.z);
      if (pass) {
        int32_t u = at.u, v = at.v;
        // In bank 2 keyDrawn requires a nonzero key, so the division below never divides by zero.
        if (persp) {
          // w = 2^29 / key; the texel is the low 32 bits of u x w, over 256 (rounded down).
          int64_t w = int64_t(1 << 29) / at.z;
          u = Wrap32(int64_t(at.u) * w) >> 8;
          v = Wrap32(int64_t(at.v) * w) >> 8;
        }
        int64_t t[4];
        Fetch(texture, ModeBilinear(mode), u, v, t);
        // Lighting takes the high byte of each 16-bit colour channel, so 0x8000 acts as 128. Alpha
        // is never lit.
        if (ModeLit(mode))
          for (int32_t k = 0; k < 3; k++) t[k] = Light(ModeLitOp(mode), t[k], at.c[k] >> 8);
        // Colour alpha is scaled by texel alpha + 1: 255 with texel 255 gives 255, and texel 0
        // gives 0.
        int64_t a = ((at.c[3] >> 8) * (t[3] + 1)) / 256;
        for (int32_t k = 0; k < 3; k++)
          pixel[k] = uint8_t(Combine(ModeGroup(mode), t[k], pixel[k], a));
        // Depth is stored only under the test, and only for pixels that passed.
        if (ModeDepth(mode)) *depth = at.z;
      }
    }
    // Values step for every pixel, whether clipped or failed, so they stay aligned with x.
    at.z = Wrap32(int64_t(at.z) + dz);
    at.u = Wrap32(int64_t(at.u) + du);
    at.v = Wrap32(int64_t(at.v) + dv);
    for (int32_t k = 0; k < 4; k++) at.c[k] = Wrap16(int64_t(at.c[k]) + dc[k]);
  }
}

}  // namespace

void ReferenceFillTriangle(int32_t mode, const MeshTriangle* triangle) {
  TriangleSetupResult setup;
  if (ModeBank(mode) == kBankPerspCorrect) {
    // The perspective bank uses its own setup. A triangle that setup marks as not drawn is skipped
    // before any texture lookup.
    if (!SetupTrianglePerspCorrect(&setup, triangle)->drawn) return;
  } else if (!SetupTriangle(&setup, triangle)->drawn) {
    return;
  }
  TextureEntry texture;
  GetTexture(&texture, setup.texIndex);
  // Rows run from firstRow to lastRow inclusive, as the setup left them.
  for (int32_t row = setup.firstRow; row <= setup.lastRow; row++) FillRow(mode, texture, row);
}

void ReferenceDrawBatches(int32_t mode) {
  // An inactive rasterizer, or a mode outside 0 to kRenderModeCount - 1, draws nothing.
  if (!g_raster.active || mode < 0 || mode >= kRenderModeCount) return;
  g_vertexSetupTable[VertexSetupIndex(mode)]();
  for (int32_t i = 0; i < g_raster.batchCount; i++) {
    const MeshBatch& b = g_raster.batches[i];
    if (!b.enabled) continue;
    // Texture indexes outside the table become -1.
    bool known = b.textureIndex >= 0 && b.textureIndex < g_textureTable.count;
    g_raster.batchTexture = known ? b.textureIndex : -1;
    SetSolidColor(b.colour);
    // Only flag value 1 turns on the small bias.
    g_raster.depthBias = b.depthBiasFlag == 1 ? 4.0e-6f : 0.0f;
    for (int32_t j = 0; b.triangles && j < b.triangleCount; j++) {
      MeshTriangle t = b.triangles[j];
      bool inPool = true;
      for (int32_t& index : t.index) {
        // Indexes are rebased by vertexBase with 32-bit wrap. A triangle with any corner outside
        // the pool is then dropped whole.
        index = Wrap32(int64_t(index) + b.vertexBase);
        inPool = inPool && index >= 0 && index < g_raster.vertexCount;
      }
      if (inPool) ReferenceFillTriangle(mode, &t);
    }
  }
}
