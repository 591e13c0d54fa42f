/*
 * Projects the vertex pool to screen space once per draw, then sets up each triangle by culling,
 * biasing, lighting and rejecting it and by filling per-row left and right edge entries for the
 * span fillers. Vertex setup writes each pool vertex's projected position, 18.14 screen position,
 * depth key, intensity and inside flag. The triangle setup works on copies of three pool vertices:
 * it replaces the intensity with the lit corner colour and derives u and v. Bank 2's vertex setup
 * must run before its triangle setup, which reads g_raster.reciprocalZ by vertex index.
 */
#include "render3d/setup.h"

#include <algorithm>
#include <utility>

#include "render3d/arith.h"
#include "render3d/matrix.h"
#include "render3d/texture.h"

namespace {

// Scales to 18.14 fixed point: 1.5 becomes 24,576.
float FixedFloat(float f) { return f * float(kFixedOne); }

// The colour word's byte k (blue, green, red, alpha) as an 8.8 channel.
uint16_t Channel88(uint32_t colour, int32_t k) {
  // For colour 0x00FF8040 and k = 2: shifting by 16 and masking gives 0xFF, returned as 0xFF00.
  return uint16_t(((colour >> (8 * k)) & 0xFF) << 8);
}

void SetEntry(ScanEdge& e, int32_t x, int32_t depth, int32_t u, int32_t v, const uint16_t c[4]) {
  e.x = x;
  e.depth = depth;
  e.u = u;
  e.v = v;
  for (int32_t k = 0; k < 4; k++) e.colour[k] = c[k];
}

void SetEntryFromVertex(ScanEdge& e, const RasterVertex& a) {
  uint16_t c[4];
  for (int32_t k = 0; k < 4; k++) c[k] = Channel88(a.colour, k);
  // Only x is cut to a whole column; depth, u and v keep their fixed-point scale.
  SetEntry(e, a.screenX >> kFixedShift, a.depth, a.u, a.v, c);
}

bool RowInViewport(int32_t row) {
  return row >= g_raster.viewportRect.top && row < g_raster.viewportRect.bottom;
}

template <bool Lit>
void ProjectOrtho() {
  float light[3];
  // LightDirection loads the identity, so it has to run before the translation below is built.
  if (Lit) LightDirection(light);
  const RenderRect& vp = g_raster.viewportRect;
  int32_t halfW = (vp.right - vp.left) / 2, halfH = (vp.bottom - vp.top) / 2;
  LoadIdentity();
  TranslateCurrent(float(halfW), float(halfH), 0.0f);
  for (int32_t i = 0; i < g_raster.vertexCount; i++) {
    RasterVertex& v = g_raster.vertexPool[i];
    TransformPoint(v.projected, v.position);
    v.screenY = FloatToInt32(FixedFloat(v.projected[1]));
    v.screenX = FloatToInt32(FixedFloat(v.projected[0]));
    v.depth = FloatToInt32(FixedFloat(v.projected[2]));
    v.colour = Lit ? uint32_t(LightIntensity(light, v.normal)) : uint32_t(kUnlitIntensity);
    v.reserved = 0;
    // Every orthographic vertex counts as inside, so the bounding-box test in SetupTriangleScaled
    // never rejects these triangles.
    v.inside = 1;
  }
}

// Banks 1 and 2 differ only in the depth key's scale (2^14 or 2^29) and in bank 2 keeping
// every vertex's 1 / z for its triangle setup.
template <bool Lit, bool PerspCorrect>
void ProjectPerspective() {
  const float keyScale = PerspCorrect ? float(kPerspKeyOne) : float(kFixedOne);
  float light[3];
  if (Lit) LightDirection(light);
  const RenderRect vp = g_raster.viewportRect;
  int32_t halfW = (vp.right - vp.left) / 2, halfH = (vp.bottom - vp.top) / 2;
  // For a viewport from 0 to 640, halfW and centreX are 320, so x / z of -1 maps to 0 and +1 maps
  // to 640.
  float centreX = float(vp.left + halfW), centreY = float(vp.top + halfH);
  float fHalfW = float(halfW), fHalfH = float(halfH);
  LoadIdentity();
  MultCurrentMatrix(&g_transforms.slots[kSlotView]);
  MultCurrentMatrix(&g_transforms.slots[kSlotProjection]);
  for (int32_t i = 0; i < g_raster.vertexCount; i++) {
    RasterVertex& v = g_raster.vertexPool[i];
    TransformPoint(v.projected, v.position);
    // r is the perspective divide; both screen coordinates and the depth key are built from it.
    float r = 1.0f / v.projected[2];
    float sx = v.projected[0] * r * fHalfW + centreX;
    float sy = v.projected[1] * r * fHalfH + centreY;
    v.projected[0] = sx;
    v.projected[1] = sy;
    if (PerspCorrect) g_raster.reciprocalZ[i] = r;
    // At or near z = 0 the key is out of range and becomes INT32_MIN, which no depth test
    // passes and whose w is 0.
    v.depth = FloatToInt32(r * keyScale);
    v.screenX = FloatToInt32(FixedFloat(sx));
    v.screenY = FloatToInt32(FixedFloat(sy));
    v.colour = Lit ? uint32_t(LightIntensity(light, v.normal)) : uint32_t(kUnlitIntensity);
    v.reserved = 0;
    // The comparisons are strict, so a vertex lying exactly on the viewport's border counts as
    // outside.
    v.inside =
        float(vp.left) < sx && sx < float(vp.right) && float(vp.top) < sy && sy < float(vp.bottom);
  }
}

bool PointInViewport(int32_t x, int32_t y) {
  const RenderRect& r = g_raster.viewportRect;
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

int32_t RoundBoxCorner(float f, int32_t rounding) {
  return rounding == kBoxRoundMagic ? MagicRoundHalfEven(f) : FloatToInt32Nearest(f);
}

// The bounding box of the three projected positions, each rounded to a whole pixel, has a
// corner inside the viewport. A box that encloses the viewport with every corner outside it
// fails too; that triangle is not drawn.
bool BoxCornerInViewport(const RasterVertex c[3], int32_t rounding) {
  int32_t x[3], y[3];
  for (int32_t k = 0; k < 3; k++) {
    x[k] = RoundBoxCorner(c[k].projected[0], rounding);
    y[k] = RoundBoxCorner(c[k].projected[1], rounding);
  }
  int32_t minX = std::min({x[0], x[1], x[2]}), maxX = std::max({x[0], x[1], x[2]});
  int32_t minY = std::min({y[0], y[1], y[2]}), maxY = std::max({y[0], y[1], y[2]});
  return PointInViewport(minX, minY) || PointInViewport(maxX, maxY) ||
         PointInViewport(minX, maxY) || PointInViewport(maxX, minY);
}

}  // namespace

void ProjectVerticesOrtho() { ProjectOrtho<false>(); }
void ProjectVerticesOrthoLit() { ProjectOrtho<true>(); }
void ProjectVerticesPerspective() { ProjectPerspective<false, false>(); }
void ProjectVerticesPerspectiveLit() { ProjectPerspective<true, false>(); }
void ProjectVerticesPerspCorrect() { ProjectPerspective<false, true>(); }
void ProjectVerticesPerspCorrectLit() { ProjectPerspective<true, true>(); }

// The light is the fixed vector (-2, -2, 1) put through TransformPoint under an identity current
// matrix, then normalised.
void LightDirection(float light[3]) {
  float l[4], out[4];
  LoadIdentity();
  Vec4Set(l, -2.0f, -2.0f, 1.0f, 1.0f);
  TransformPoint(out, l);
  for (int32_t k = 0; k < 3; k++) light[k] = out[k];
  Vec3Normalize(light);
}

int32_t LightIntensity(const float light[3], const float normal[3]) {
  float d = Vec3Dot(light, normal);
  // The absolute value lights both faces alike: |d| = 0 gives 64 and |d| = 1 gives 256.
  float a = d < 0.0f ? -d : d;
  float f = 64.0f + 192.0f * a;
  // A normal of length 0 normalises to NaN; such a vertex is lit as if edge-on.
  if (f != f) return kMinIntensity;
  int32_t intensity = MagicRoundHalfEven(f);
  return intensity < kMinIntensity ? kMinIntensity : intensity;
}

void ApplyVertexLight(const MeshTriangle* triangle, uint32_t* colour0, uint32_t* colour1,
                      uint32_t* colour2) {
  uint32_t* words[3] = {colour0, colour1, colour2};
  for (int32_t k = 0; k < 3; k++) {
    uint32_t c = triangle->corner[k].colour, intensity = *words[k];
    // Alpha is copied unchanged; only blue, green and red are scaled.
    uint32_t lit = c & 0xFF000000u;
    for (int32_t ch = 0; ch < 3; ch++) {
      // Channel 200 at intensity 128 gives (25,600 + 255) >> 8 = 100; at intensity 256 it stays
      // 200.
      uint32_t value = (((c >> (8 * ch)) & 0xFF) * intensity + 255) >> 8;
      lit |= (value > 255 ? 255 : value) << (8 * ch);
    }
    *words[k] = lit;
  }
}

void WalkTriangleEdge(RasterVertex a, RasterVertex b) {
  // Sorting by y makes each walk run downward, and one edge then gives the same samples in either
  // argument order.
  if (a.screenY > b.screenY) std::swap(a, b);
  int32_t rowA = a.screenY >> kFixedShift, rowB = b.screenY >> kFixedShift;
  // An edge within a single row only offers its two endpoints, the leftmost to the left entry and
  // the rightmost to the right entry.
  if (rowA == rowB) {
    if (!RowInViewport(rowA)) return;
    if (a.screenX > b.screenX) std::swap(a, b);
    ScanEdge& left = g_raster.leftEdges[rowA];
    ScanEdge& right = g_raster.rightEdges[rowA];
    if (left.x > (a.screenX >> kFixedShift)) SetEntryFromVertex(left, a);
    if (right.x < (b.screenX >> kFixedShift)) SetEntryFromVertex(right, b);
    return;
  }
  // The loop takes n + 1 samples so both endpoints are included; each step advances every value by
  // one row's share.
  int32_t n = rowB - rowA;
  // With a.screenX 0, b.screenX 10 x 16,384 and n = 5, dx is 32,768, which is 2 pixels per row.
  int32_t dx = DivTrunc32(WrapSub32(b.screenX, a.screenX), n);
  int32_t dy = DivTrunc32(WrapSub32(b.screenY, a.screenY), n);
  int32_t dDepth = DivTrunc32(WrapSub32(b.depth, a.depth), n);
  int32_t du = DivTrunc32(WrapSub32(b.u, a.u), n);
  int32_t dv = DivTrunc32(WrapSub32(b.v, a.v), n);
  uint16_t c[4], dc[4];
  for (int32_t k = 0; k < 4; k++) {
    c[k] = Channel88(a.colour, k);
    int32_t diff = (int32_t((b.colour >> (8 * k)) & 0xFF) - int32_t((a.colour >> (8 * k)) & 0xFF));
    // The step is on the 8.8 scale of Channel88; diff ranges from -255 to 255.
    dc[k] = uint16_t((diff * 256) / n);
  }
  int32_t x = a.screenX, y = a.screenY, depth = a.depth, u = a.u, v = a.v;
  for (int32_t k = 0; k <= n; k++) {
    int32_t row = y >> kFixedShift;
    if (RowInViewport(row)) {
      int32_t column = x >> kFixedShift;
      ScanEdge& left = g_raster.leftEdges[row];
      ScanEdge& right = g_raster.rightEdges[row];
      // Because of >= and <=, a later sample on the same column replaces the earlier one. The
      // INT32_MAX and INT32_MIN resets make the first sample in a row win.
      if (left.x >= column) SetEntry(left, column, depth, u, v, c);
      if (right.x <= column) SetEntry(right, column, depth, u, v, c);
    }
    x = WrapAdd32(x, dx);
    y = WrapAdd32(y, dy);
    depth = WrapAdd32(depth, dDepth);
    u = WrapAdd32(u, du);
    v = WrapAdd32(v, dv);
    for (int32_t ch = 0; ch < 4; ch++) c[ch] = WrapAdd16(c[ch], dc[ch]);
  }
}

// Banks 0 and 1 put the bias and texels on the 2^14 scale, round box corners half-even, and take
// su and sv undivided.
const TriangleSetupScales kAffineSetupScales = {float(kFixedOne), float(kFixedOne),
                                                kBoxRoundHalfEven, 0};
const TriangleSetupScales kPerspCorrectSetupScales = {
    float(kPerspKeyOne), float(1 << kPerspTexelShift), kBoxRoundMagic, 1};

TriangleSetupResult* SetupTriangleScaled(TriangleSetupResult* out, const MeshTriangle* triangle,
                                         const TriangleSetupScales& scales) {
  out->texIndex = g_raster.batchTexture;
  out->drawn = 0;
  RasterVertex c[3];
  for (int32_t k = 0; k < 3; k++) c[k] = g_raster.vertexPool[triangle->index[k]];

  // This is twice the signed area of the projected triangle. A positive value returns with drawn
  // left at 0, so only one winding is drawn.
  float area = (c[1].projected[0] - c[0].projected[0]) * (c[2].projected[1] - c[0].projected[1]) -
               (c[2].projected[0] - c[0].projected[0]) * (c[1].projected[1] - c[0].projected[1]);
  if (area > 0.0f) return out;

  // A depthBias of 0.5 on the 2^14 scale gives trunc(-8,192), so 8,192 is added to every depth
  // key.
  int32_t bias = FloatToInt32(g_raster.depthBias * -scales.depthBiasScale);
  for (RasterVertex& v : c) v.depth = WrapSub32(v.depth, bias);

  if (out->texIndex == kSolidTextureIndex) {
    // The solid record is a single texel, so the coordinates are zeroed.
    for (RasterVertex& v : c) v.u = v.v = 0;
  } else if (scales.dividesByZ) {
    // Divided here, in this triangle's own copies, rather than stored into the client's
    // triangles: every instance of a mesh keeps its own 1 / z, and banks 0 and 1 never see
    // divided coordinates.
    TextureEntry texture;
    GetTexture(&texture, out->texIndex);
    float fw = float(texture.width - 1), fh = float(texture.height - 1);
    for (int32_t k = 0; k < 3; k++) {
      float r = g_raster.reciprocalZ[triangle->index[k]];
      // For u 0.5 on a 256-wide texture with r 0.25: 0.5 x 255 x 0.25 = 31.875 texels, then scaled
      // by 2^22.
      float su = triangle->corner[k].u * fw * r;
      float sv = triangle->corner[k].v * fh * r;
      c[k].u = FloatToInt32(su * scales.texelScale);
      c[k].v = FloatToInt32(sv * scales.texelScale);
    }
  } else {
    for (int32_t k = 0; k < 3; k++) {
      c[k].u = FloatToInt32(triangle->corner[k].su * scales.texelScale);
      c[k].v = FloatToInt32(triangle->corner[k].sv * scales.texelScale);
    }
  }

  // Each colour still holds the intensity from vertex setup; after this call it holds the lit
  // corner colour.
  ApplyVertexLight(triangle, &c[0].colour, &c[1].colour, &c[2].colour);

  // The box test runs only when no vertex is inside, so a triangle with any corner in the viewport
  // is always set up.
  if (!c[0].inside && !c[1].inside && !c[2].inside && !BoxCornerInViewport(c, scales.boxRounding))
    return out;

  int32_t first = std::min({c[0].screenY, c[1].screenY, c[2].screenY}) >> kFixedShift;
  int32_t last = std::max({c[0].screenY, c[1].screenY, c[2].screenY}) >> kFixedShift;
  // Rows are clamped to the raster, not the viewport. Rows outside the viewport are reset here but
  // never written by WalkTriangleEdge.
  if (first < 0) first = 0;
  if (last >= g_raster.rasterHeight) last = g_raster.rasterHeight - 1;
  out->firstRow = first;
  out->lastRow = last;
  // Entries are only ever widened, so every row in the range needs its empty state before the
  // walk.
  for (int32_t row = first; row <= last; row++) {
    g_raster.leftEdges[row].x = INT32_MAX;
    g_raster.rightEdges[row].x = INT32_MIN;
  }
  // Walking all three edges fills both sides of each row, whatever the winding.
  WalkTriangleEdge(c[0], c[1]);
  WalkTriangleEdge(c[1], c[2]);
  WalkTriangleEdge(c[2], c[0]);
  out->drawn = 1;
  return out;
}

TriangleSetupResult* SetupTriangle(TriangleSetupResult* out, const MeshTriangle* triangle) {
  return SetupTriangleScaled(out, triangle, kAffineSetupScales);
}

TriangleSetupResult* SetupTrianglePerspCorrect(TriangleSetupResult* out,
                                               const MeshTriangle* triangle) {
  return SetupTriangleScaled(out, triangle, kPerspCorrectSetupScales);
}
