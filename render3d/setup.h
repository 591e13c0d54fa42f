// Vertex setups (once per draw over the whole pool) and the triangle setup of the affine banks
// (once per triangle, at the start of every span filler).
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
};

// Bank 0: translated by half the viewport's size, no perspective division.
void ProjectVerticesOrtho();
void ProjectVerticesOrthoLit();
// Bank 1: through view x projection, divided by the projected z, mapped onto the viewport.
void ProjectVerticesPerspective();
void ProjectVerticesPerspectiveLit();

// The light intensity 64-256 of a unit normal against the fixed light direction; the direction
// comes from LightDirection.
void LightDirection(float light[3]);
int32_t LightIntensity(const float light[3], const float normal[3]);

TriangleSetupResult* SetupTriangle(TriangleSetupResult* out, const MeshTriangle* triangle);
// Each colour word holds an intensity on entry and the corner's colour scaled by it on return.
void ApplyVertexLight(const MeshTriangle* triangle, uint32_t* colour0, uint32_t* colour1,
                      uint32_t* colour2);
void WalkTriangleEdge(RasterVertex a, RasterVertex b);
