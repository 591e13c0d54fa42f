// A slow span filler for tests: one routine for every render mode of all three banks, which
// decodes the mode and tests each feature per pixel at run time, written from the rules of the
// fillers with plain 64-bit integer arithmetic and no code shared with render3d/fillers/. It
// uses the library's triangle setups and texture table.
#pragma once

#include <cstdint>

#include "render3d/render3d.h"

void ReferenceFillTriangle(int32_t mode, const MeshTriangle* triangle);
// DrawBatches with ReferenceFillTriangle in place of the table's filler.
void ReferenceDrawBatches(int32_t mode);
