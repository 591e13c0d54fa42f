// The span filler template, declared apart from its definition so that the table of fillers
// names every instantiation without compiling any of them.
#pragma once

#include <cstdint>

struct MeshTriangle;

enum SpanKind : int32_t {
  kSpanAffine = 0,        // banks 0 and 1: texel coordinates interpolated in screen space
  kSpanPerspCorrect = 1,  // bank 2: u / z, v / z and 1 / z interpolated, divided per pixel
};

// Colour is kUnlit or a LitOp; Bilinear and Depth are 0 or 1. Instantiated once per kind and
// blend group in render3d/fillers/affine_<group>.cpp and persp_<group>.cpp.
template <int32_t Kind, int32_t Group, int32_t Colour, int32_t Bilinear, int32_t Depth>
void FillTriangle(const MeshTriangle* triangle);
