// Whole scenes through the client's set-up: a textured quad in the flying-mesh effect's mode,
// and a lit, textured cube written as a PNG for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "image/surface.h"
#include "platform/snapshot.h"
#include "render3d/matrix.h"
#include "render3d/render3d.h"
#include "render3d/texture.h"
#include "tests/support/mesh_builder.h"

namespace {

// An 8 x 8 texture: the inner 4 x 4 texels `inner`, the rest `outer`.
int32_t FramedTexture(uint32_t inner, uint32_t outer) {
  Surface* s = CreateSurface(Bgra32, 8, 8);
  uint32_t* texels = reinterpret_cast<uint32_t*>(s->pixels);
  for (int32_t y = 0; y < 8; y++)
    for (int32_t x = 0; x < 8; x++)
      texels[y * 8 + x] = x >= 2 && x < 6 && y >= 2 && y < 6 ? inner : outer;
  int32_t index = AddTexture(s);
  FreeSurface(s);
  return index;
}

TEST(Scene, ClientQuadAtViewDepth256) {
  RenderTarget target(64, 48);
  SetUpClientCamera(64, 48);
  int32_t texture = FramedTexture(0xFF2040C0u, 0xFF808000u);
  MeshBuilder quad;
  // View depth 256 is world z -144 with the eye at -400.
  quad.Vertex(-100, -100, -144);
  quad.Vertex(-100, 100, -144);
  quad.Vertex(100, 100, -144);
  quad.Vertex(100, -100, -144);
  quad.Quad(0, 1, 2, 3, 8, 8);
  BeginRenderFrame(kClearDepth);
  LoadIdentity();
  quad.Submit(texture);
  DrawBatches(kModeFlyingMesh);
  EXPECT_EQ(target.Colour(32, 24), 0x2040C0u);
  EXPECT_EQ(target.Depth(32, 24), 64);  // 16384 / 256
  EXPECT_EQ(target.Colour(0, 0), 0u);   // outside the quad the picture stays
  EXPECT_EQ(target.Depth(0, 0), INT32_MIN);
  // The quad reaches 0.57735 * 4/3 * 100/256 * 32 = 9.6 pixels each side of the centre; its
  // rim shows the outer texels.
  EXPECT_EQ(target.Colour(32 - 9, 24), 0x808000u);
  EXPECT_EQ(target.Colour(32 + 11, 24), 0u);
  EXPECT_TRUE(target.SlackIntact());
}

void AddCube(MeshBuilder& mesh, float half) {
  // Faces: normal, and two axes spanning the face.
  const float faces[6][3][3] = {
      {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
      {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
  };
  const uint32_t colours[6] = {0xFFFFFFFFu, 0xFFFF8080u, 0xFF80FF80u,
                               0xFF8080FFu, 0xFFFFFF80u, 0xFF80FFFFu};
  for (int32_t f = 0; f < 6; f++) {
    const float* n = faces[f][0];
    const float* a = faces[f][1];
    const float* b = faces[f][2];
    int32_t first = int32_t(mesh.vertices.size());
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& c : corners)
      mesh.Vertex(half * (n[0] + c[0] * a[0] + c[1] * b[0]),
                  half * (n[1] + c[0] * a[1] + c[1] * b[1]),
                  half * (n[2] + c[0] * a[2] + c[1] * b[2]), n[0], n[1], n[2]);
    mesh.Quad(first, first + 1, first + 2, first + 3, 16, 16, colours[f]);
  }
}

// A turned cube in a lit (LitTint), bilinear, depth-tested mode of bank 1, each face with its
// own vertex colour; the picture is kept as render3d_cube.png in the build folder.
TEST(Scene, LitTexturedCubePicture) {
  const int32_t width = 160, height = 120;
  RenderTarget target(width, height);
  SetUpClientCamera(width, height);
  Surface* checker = CreateSurface(Bgra32, 16, 16);
  uint32_t* texels = reinterpret_cast<uint32_t*>(checker->pixels);
  for (int32_t y = 0; y < 16; y++)
    for (int32_t x = 0; x < 16; x++)
      texels[y * 16 + x] = ((x / 4 + y / 4) % 2) ? 0xFFE0E0E0u : 0xFF303090u;
  int32_t texture = AddTexture(checker);
  FreeSurface(checker);
  MeshBuilder cube;
  AddCube(cube, 80);
  BeginRenderFrame(kClearAll);
  LoadIdentity();
  TranslateCurrent(0, 0, -250);
  RotateY(0.6f);
  RotateX(0.5f);
  cube.Submit(texture);
  DrawBatches(kModesPerBank + kModeLitBit + kModeBilinearBit + kModeDepthBit);  // LitTint
  std::string path = std::string(VANTOR_BINARY_DIR) + "/render3d_cube.png";
  ASSERT_TRUE(WriteImageFile(path.c_str(), target.memory.data(), width, height));
  int32_t drawn = 0;
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++) drawn += target.Depth(x, y) != INT32_MIN;
  EXPECT_GT(drawn, width * height / 8);
  EXPECT_LT(drawn, width * height);
  EXPECT_NE(target.Colour(width / 2, height / 2), 0u);
  EXPECT_EQ(target.Colour(0, 0), 0u);
}

}  // namespace
