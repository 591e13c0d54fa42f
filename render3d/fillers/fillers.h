// The span filler templates, declared apart from their definitions so that the table of
// fillers names every instantiation without compiling any of them.
#pragma once

#include <cstdint>

struct MeshTriangle;

// Colour is kUnlit or a LitOp; Bilinear and Depth are 0 or 1. Instantiated once per blend
// group in render3d/fillers/affine_<group>.cpp.
template <int32_t Group, int32_t Colour, int32_t Bilinear, int32_t Depth>
void FillAffine(const MeshTriangle* triangle);
