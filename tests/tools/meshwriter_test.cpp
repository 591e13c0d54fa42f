// packtool's mesh text: the entry it makes is the writer's entry of the
// same mesh, and what it cannot take it names with its line.
#include "tools/meshwriter.h"

#include <gtest/gtest.h>

// Each "t a b c" line is followed by three u v pairs, one per vertex. For example, (0, 0), (8, 0)
// and (8, 8) become su1 {0, 8, 8} and sv1 {0, 0, 8}, passed with the side 8.
TEST(MeshText, MakesTheWritersEntryOfTheSameMesh) {
  const char* text =
      "# a square of two triangles over an 8 x 8 texture\n"
      "side 8\n"
      "v -100 -100 0\nv 100 -100 0\nv 100 100 0\nv -100 100 0\n"
      "batch 0 0xFF102030\n"
      "t 0 1 2  0 0  8 0  8 8\n"
      "t 0 2 3  0 0  8 8  0 8\n";
  std::vector<uint8_t> entry;
  std::string error;
  ASSERT_TRUE(MeshTextToEntry(text, &entry, &error)) << error;
  MeshSource m;
  m.vertices = {MakeMeshVertex(-100, -100, 0), MakeMeshVertex(100, -100, 0),
                MakeMeshVertex(100, 100, 0), MakeMeshVertex(-100, 100, 0)};
  MeshSourceBatch b;
  b.textureIndex = 0;
  b.colour = 0xFF102030;
  const float su1[3] = {0, 8, 8}, sv1[3] = {0, 0, 8}, su2[3] = {0, 8, 0}, sv2[3] = {0, 8, 8};
  b.triangles = {MakeMeshTriangle(0, 1, 2, su1, sv1, 8), MakeMeshTriangle(0, 2, 3, su2, sv2, 8)};
  m.batches = {b};
  EXPECT_EQ(entry, WriteMeshEntry(m));
}

TEST(MeshText, NamesWhatItCannotTake) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"v 1 2\n", "line 1: v needs X Y Z"},
      {"v 0 0 0\nt 0 0 0 0 0 0 0 0 0\n", "line 2: a triangle before any batch"},
      {"v 0 0 0\nbatch -1 0\nt 0 0 1 0 0 0 0 0 0\n", "line 3: a vertex index names no vertex"},
      {"v 0 0 0\nquad 1\n", "line 2: unknown item 'quad'"},
      {"# nothing\n", "a mesh needs vertices and a batch"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> entry;
    std::string error;
    EXPECT_FALSE(MeshTextToEntry(c.text, &entry, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}
