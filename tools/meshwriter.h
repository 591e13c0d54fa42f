// The writer of "C3" mesh entries (the format is described in
// screen/mesh.h): the tag, the vertices, the batch table, then each batch's
// triangles in batch order, every batch's offset field naming the first
// byte of its own triangles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render3d/render3d.h"

struct MeshSourceBatch {
  int32_t enabled = 1;
  int32_t depthBiasFlag = 0;
  int32_t textureIndex = -1;     // -1: the solid colour
  uint32_t colour = 0xFFFFFFFF;  // blue, green, red, alpha
  std::vector<MeshTriangle> triangles;
  // Written in place of the true offset when not -1 (damaged entries).
  int64_t triangleOffset = -1;
  int64_t triangleCount = -1;  // likewise for the count
};

struct MeshSource {
  std::vector<MeshVertex> vertices;
  std::vector<MeshSourceBatch> batches;
  char tag[2] = {'C', '3'};
  // Written in place of the true counts when not -1 (damaged entries).
  int64_t vertexCount = -1;
  int64_t batchCount = -1;
};

std::vector<uint8_t> WriteMeshEntry(const MeshSource& source);

// A vertex at (x, y, z) with the normal (0, 0, -1), towards the eye.
MeshVertex MakeMeshVertex(float x, float y, float z);
// A triangle of vertices a, b, c with texel coordinates (su, sv) per corner
// (u, v the same over the texture's side `side`) and one corner colour.
MeshTriangle MakeMeshTriangle(int32_t a, int32_t b, int32_t c, const float su[3], const float sv[3],
                              float side, uint32_t colour = 0xFFFFFFFF);

// packtool: a mesh as text, one item a line ('#' starts a comment):
//   v X Y Z                 a vertex (numbered from 0 in line order)
//   batch TEXTURE COLOUR    a new batch: texture index (-1 solid) and colour 0xAARRGGBB
//   t A B C SU0 SV0 SU1 SV1 SU2 SV2   a triangle of the current batch, texel
//                           coordinates per corner
//   side N                  the texture side the u, v of later triangles are taken over
bool MeshTextToEntry(const std::string& text, std::vector<uint8_t>* entry, std::string* error);
