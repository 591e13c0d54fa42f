// Vertex setups (once per draw over the whole pool) and the triangle setups (once per
// triangle, at the start of every span filler): one routine for all three banks, which differ
// only in their scales, in how a bounding box's corners are rounded, and in bank 2's division
// of each corner's texel coordinates by its vertex's z.
#pragma once

#include <cstdint>

#include "render3d/render3d.h"

struct TriangleSetupResult {
  int32_t drawn;     // 1: rows firstRow..lastRow are to be filled (maybe none)
  int32_t firstRow;  // at least 0
  int32_t lastRow;   // at most height - 1; may be less than firstRow
  int32_t texIndex;  // the batch's texture index, -1 for the solid colour
};

enum : int32_t {
  kFixedShift = 14,
  kFixedOne = 1 << kFixedShift,  // 18.14: one pixel or one texel
  kUnlitIntensity = 255,
  kMinIntensity = 64,
  // Bank 2: depth keys are 1 / z x 2^29 and texel coordinates texel / z x 2^22; a span
  // recovers w = 2^29 / key (that is z) and the 18.14 texel as (u x w) >> 8.
  kPerspKeyShift = 29,
  kPerspKeyOne = 1 << kPerspKeyShift,
  kPerspTexelShift = 22,
  kPerspProductShift = kPerspTexelShift - kFixedShift,
};

// Bank 0: translated by half the viewport's size, no perspective division.
void ProjectVerticesOrtho();
void ProjectVerticesOrthoLit();
// Bank 1: through view x projection, divided by the projected z, mapped onto the viewport.
void ProjectVerticesPerspective();
void ProjectVerticesPerspectiveLit();
// Bank 2: as bank 1, with keys on the 2^29 scale and 1 / z of every vertex kept in
// g_raster.reciprocalZ for the triangle setup.
void ProjectVerticesPerspCorrect();
void ProjectVerticesPerspCorrectLit();

// The light intensity 64-256 of a unit normal against the fixed light direction; the direction
// comes from LightDirection.
void LightDirection(float light[3]);
int32_t LightIntensity(const float light[3], const float normal[3]);

// How a bank's triangle setup scales and rounds.
enum BoxRounding : int32_t {
  kBoxRoundHalfEven = 0,  // the nearest integer, ties to even (banks 0 and 1)
  kBoxRoundMagic = 1,     // MagicRoundHalfEven, which differs for negative values (bank 2)
};
struct TriangleSetupScales {
  float depthBiasScale;  // trunc(bias x -scale) is subtracted from every depth key
  float texelScale;      // a corner's texel coordinate times this, truncated, is its u or v
  int32_t boxRounding;   // BoxRounding
  // Bank 2: each corner's coordinate is u x (texture side - 1) x 1 / z of its vertex (from
  // g_raster.reciprocalZ); banks 0 and 1 take the corner's su and sv as they are.
  int32_t dividesByZ;
};
extern const TriangleSetupScales kAffineSetupScales;
extern const TriangleSetupScales kPerspCorrectSetupScales;

// Culls, biases, lights and rejects the triangle, then walks its edges into the edge tables.
TriangleSetupResult* SetupTriangleScaled(TriangleSetupResult* out, const MeshTriangle* triangle,
                                         const TriangleSetupScales& scales);
TriangleSetupResult* SetupTriangle(TriangleSetupResult* out, const MeshTriangle* triangle);
TriangleSetupResult* SetupTrianglePerspCorrect(TriangleSetupResult* out,
                                               const MeshTriangle* triangle);
// Each colour word holds an intensity on entry and the corner's colour scaled by it on return.
void ApplyVertexLight(const MeshTriangle* triangle, uint32_t* colour0, uint32_t* colour1,
                      uint32_t* colour2);
void WalkTriangleEdge(RasterVertex a, RasterVertex b);
