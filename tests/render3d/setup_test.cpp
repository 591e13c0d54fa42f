// Vertex setups, the light intensity, the triangle setup and the edge walk.
#include "render3d/setup.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render3d/matrix.h"
#include "tests/support/mesh_builder.h"

namespace {

TEST(TriangleSetup, CullsByTheSignOfTheArea) {
  RenderTarget target(20, 20);
  PutPoolVertex(0, 0, 0);
  PutPoolVertex(1, 10, 0);
  PutPoolVertex(2, 0, 10);
  TriangleSetupResult r;
  MeshTriangle clockwise = PoolTriangle(0, 1, 2), counter = PoolTriangle(0, 2, 1),
               flat = PoolTriangle(0, 1, 1);
  EXPECT_EQ(SetupTriangle(&r, &clockwise)->drawn, 0);  // area 100
  EXPECT_EQ(SetupTriangle(&r, &counter)->drawn, 1);    // area -100
  EXPECT_EQ(std::make_tuple(r.firstRow, r.lastRow, r.texIndex), std::make_tuple(0, 10, -1));
  EXPECT_EQ(SetupTriangle(&r, &flat)->drawn, 1);  // area 0 is set up and filled like any other
}

// The intensity of both lit setups for unit normals (SubmitMesh normalises them).
TEST(VertexSetup, LightIntensities) {
  struct Case {
    float n[3];
    uint32_t intensity;
  } cases[] = {
      {{0, 0, 1}, 128},  {{0, 0, -1}, 128},
      {{1, 0, 0}, 192},  {{-2, -2, 1}, 256},
      {{2, 2, -1}, 256}, {{0.7071068f, 0, 0.7071068f}, 109},
      {{1, -1, 0}, 64},  {{0.27904f, -0.94571f, 0.16667f}, 160},  // 60 degrees from the light
      {{0, 0, 0}, 64},                                            // NaN after normalising
  };
  RenderTarget target(8, 8);
  SetUpClientCamera(8, 8);
  MeshBuilder mesh;
  for (const Case& c : cases) mesh.Vertex(0, 0, 0, c.n[0], c.n[1], c.n[2]);
  LoadIdentity();
  mesh.Submit();
  for (VertexSetup setup :
       {ProjectVerticesOrthoLit, ProjectVerticesPerspectiveLit, ProjectVerticesPerspCorrectLit}) {
    setup();
    for (size_t i = 0; i < std::size(cases); i++)
      EXPECT_EQ(g_raster.vertexPool[i].colour, cases[i].intensity) << i;
  }
  ProjectVerticesPerspective();
  EXPECT_EQ(g_raster.vertexPool[0].colour, 255u);
  ProjectVerticesPerspectiveLit();
  ProjectVerticesPerspCorrect();
  EXPECT_EQ(g_raster.vertexPool[0].colour, 255u);
}

TEST(VertexSetup, OrthoAndPerspectivePlacement) {
  RenderTarget target(640, 480);
  SetRenderViewport(0, 0, 641 - 1, 480);
  MeshBuilder mesh;
  mesh.Vertex(-1.5f, 2.25f, 0.5f);
  mesh.Vertex(0, 0, 0);     // the eye's axis at view depth 400
  mesh.Vertex(0, 0, 1e6f);  // beyond view depth 16384: key 0
  LoadIdentity();
  mesh.Submit();
  ProjectVerticesOrtho();
  const RasterVertex& v = g_raster.vertexPool[0];
  EXPECT_EQ(std::make_tuple(v.screenX, v.screenY, v.depth, v.colour, v.inside),
            std::make_tuple(int32_t(318.5f * 16384), int32_t(242.25f * 16384), 8192, 255u, 1));

  SetUpClientCamera(640, 480);
  ProjectVerticesPerspective();
  const RasterVertex& axis = g_raster.vertexPool[1];
  EXPECT_EQ(std::make_tuple(axis.screenX, axis.screenY, axis.depth, axis.inside),
            std::make_tuple(320 * 16384, 240 * 16384, 40, 1));
  EXPECT_EQ(g_raster.vertexPool[2].depth, 0);

  // An odd width: half 320, centre 320 from the left; a vertex on the edge is not inside.
  SetRenderViewport(10, 0, 641 - 20, 480);
  ProjectVerticesPerspective();
  EXPECT_EQ(axis.screenX, (10 + 310) * 16384);
  SetRenderViewport(320, 0, 100, 480);
  ProjectVerticesPerspective();
  EXPECT_EQ(axis.projected[0], 370.0f);
  SetRenderViewport(370, 0, 100, 480);
  ProjectVerticesPerspective();
  EXPECT_EQ(axis.inside, 1);
  SetRenderViewport(320, 0, 0, 480);
  ProjectVerticesPerspective();
  EXPECT_EQ(axis.inside, 0);
}

TEST(TriangleSetup, VertexLight) {
  MeshTriangle t = PoolTriangle(0, 0, 0);
  t.corner[0].colour = 0x80FF8040u;
  t.corner[1].colour = 0x00050401u;
  t.corner[2].colour = 0xFF7F01FFu;
  uint32_t c0 = 128, c1 = 64, c2 = 255;
  ApplyVertexLight(&t, &c0, &c1, &c2);
  EXPECT_EQ(c0, 0x80804020u);
  EXPECT_EQ(c1, 0x00020101u);
  EXPECT_EQ(c2, 0xFF7F01FFu);
  c0 = c1 = c2 = 256;
  ApplyVertexLight(&t, &c0, &c1, &c2);
  EXPECT_EQ(c2, 0xFF7F01FFu);
}

// Texel coordinates and the depth bias land in the setup's copies: the edge entries show them.
TEST(TriangleSetup, TexelCoordinatesAndBias) {
  RenderTarget target(20, 20);
  PutPoolVertex(0, 0, 0);
  PutPoolVertex(1, 0, 10);
  PutPoolVertex(2, 10, 0);
  MeshTriangle t = PoolTriangle(0, 1, 2);
  t.corner[0].su = 1.5f;
  t.corner[0].sv = -2.0f;
  TriangleSetupResult r;
  g_raster.batchTexture = 0;
  g_raster.depthBias = 1.0f;
  SetupTriangle(&r, &t);
  EXPECT_EQ(std::make_tuple(g_raster.leftEdges[0].u, g_raster.leftEdges[0].v,
                            g_raster.leftEdges[0].depth),
            std::make_tuple(24576, -32768, 100 + 16384));
  g_raster.batchTexture = -1;
  g_raster.depthBias = 4.0e-6f;
  SetupTriangle(&r, &t);
  EXPECT_EQ(std::make_tuple(g_raster.leftEdges[0].u, g_raster.leftEdges[0].v,
                            g_raster.leftEdges[0].depth),
            std::make_tuple(0, 0, 100));
}

TEST(TriangleSetup, ViewportRejectAndRows) {
  RenderTarget target(20, 20);
  SetRenderViewport(5, 5, 10, 10);
  struct Case {
    const char* name;
    float x[3], y[3];
    int32_t drawn;
  } cases[] = {
      {"wholly left", {0, 0, 4}, {0, 10, 0}, 0},
      {"a box corner inside", {0, 0, 6}, {0, 10, 0}, 1},
      {"box corner rounds inside", {0, 0, 4.6f}, {6, 10, 6}, 1},
      {"box corner rounds to even, outside", {0, 0, 4.5f}, {6, 10, 6}, 0},
      {"box encloses the viewport", {-100, -100, 100}, {-100, 100, -100}, 0},
  };
  TriangleSetupResult r;
  MeshTriangle t = PoolTriangle(0, 1, 2);
  for (const Case& c : cases) {
    for (int32_t k = 0; k < 3; k++) PutPoolVertex(k, c.x[k], c.y[k], 0);
    EXPECT_EQ(SetupTriangle(&r, &t)->drawn, c.drawn) << c.name;
  }
  // A known-inside corner skips the test.
  PutPoolVertex(0, -100, -100, 1);
  EXPECT_EQ(SetupTriangle(&r, &t)->drawn, 1);

  // Wholly above the target: nothing to fill, no row reset, and still drawn.
  for (int32_t k = 0; k < 3; k++) PutPoolVertex(k, float(k), -3.0f - float(k == 2), 1);
  g_raster.leftEdges[0].x = 1234;
  SetupTriangle(&r, &t);
  EXPECT_EQ(std::make_tuple(r.drawn, r.firstRow, r.lastRow), std::make_tuple(1, 0, -3));
  EXPECT_EQ(g_raster.leftEdges[0].x, 1234);
  // Below the target: the last row is the target's.
  for (int32_t k = 0; k < 3; k++) PutPoolVertex(k, float(k) + 6, 18.0f + 10.0f * float(k == 1), 1);
  SetupTriangle(&r, &t);
  EXPECT_EQ(std::make_tuple(r.firstRow, r.lastRow), std::make_tuple(18, 19));
}

RasterVertex EdgeEnd(int32_t screenX, int32_t screenY, uint32_t colour = 0, int32_t u = 0) {
  RasterVertex v{};
  v.screenX = screenX;
  v.screenY = screenY;
  v.colour = colour;
  v.u = u;
  v.depth = u * 2;
  return v;
}

void ResetRows(int32_t height) {
  for (int32_t y = 0; y < height; y++) {
    g_raster.leftEdges[y].x = INT32_MAX;
    g_raster.rightEdges[y].x = INT32_MIN;
  }
}

// (left x, right x) of each row, with (INT32_MAX, INT32_MIN) for a row left alone.
std::vector<std::pair<int32_t, int32_t>> Rows(int32_t height) {
  std::vector<std::pair<int32_t, int32_t>> rows;
  for (int32_t y = 0; y < height; y++)
    rows.emplace_back(g_raster.leftEdges[y].x, g_raster.rightEdges[y].x);
  return rows;
}

TEST(EdgeWalk, RowsFromTheSteppedY) {
  RenderTarget target(10, 8);
  const std::pair<int32_t, int32_t> none{INT32_MAX, INT32_MIN};
  ResetRows(8);
  WalkTriangleEdge(EdgeEnd(3 * kFixedOne, 3 * kFixedOne, 0xFF000000u, 300),
                   EdgeEnd(0, 0, 0x00000000u, 0));
  EXPECT_EQ(Rows(8), (std::vector<std::pair<int32_t, int32_t>>{
                         {0, 0}, {1, 1}, {2, 2}, {3, 3}, none, none, none, none}));
  const ScanEdge& third = g_raster.leftEdges[2];
  EXPECT_EQ(std::make_tuple(third.u, third.depth, third.colour[3]),
            std::make_tuple(200, 400, uint16_t(2 * (255 * 256 / 3))));

  // 16383 to 32768 steps by 8192: rows 0, 1, 1; row 1 twice (the later visit wins on the
  // left), row 2 never.
  ResetRows(8);
  WalkTriangleEdge(EdgeEnd(4 * kFixedOne, 16383), EdgeEnd(0, 32768));
  EXPECT_EQ(Rows(8), (std::vector<std::pair<int32_t, int32_t>>{
                         {4, 4}, {0, 2}, none, none, none, none, none, none}));

  // Rows outside the viewport's rows are never written.
  SetRenderViewport(0, 2, 10, 2);
  ResetRows(8);
  WalkTriangleEdge(EdgeEnd(0, 0), EdgeEnd(0, 7 * kFixedOne));
  EXPECT_EQ(Rows(8), (std::vector<std::pair<int32_t, int32_t>>{
                         none, none, {0, 0}, {0, 0}, none, none, none, none}));

  // Within one row: the left end updates the left entry when that lies right of it, the right
  // end the right entry; a row outside the viewport stays.
  ResetRows(8);
  WalkTriangleEdge(EdgeEnd(7 * kFixedOne, 2 * kFixedOne + 5, 0x000000FFu),
                   EdgeEnd(3 * kFixedOne, 2 * kFixedOne));
  WalkTriangleEdge(EdgeEnd(1 * kFixedOne, 5 * kFixedOne), EdgeEnd(2 * kFixedOne, 5 * kFixedOne));
  EXPECT_EQ(Rows(8), (std::vector<std::pair<int32_t, int32_t>>{
                         none, none, {3, 7}, none, none, none, none, none}));
  EXPECT_EQ(g_raster.rightEdges[2].colour[0], 0xFF00);
  WalkTriangleEdge(EdgeEnd(3 * kFixedOne, 2 * kFixedOne), EdgeEnd(5 * kFixedOne, 2 * kFixedOne));
  EXPECT_EQ(Rows(3)[2], std::make_pair(3, 7));
}

// Vertices at the eye (projected z 0), behind it and far away give INT32_MIN or wrapped fixed
// point, never undefined behaviour; modes of every bank draw them within the target.
TEST(VertexSetup, ExtremeVerticesDrawSafely) {
  RenderTarget target(32, 24);
  SetUpClientCamera(32, 24);
  MeshBuilder mesh;
  const float positions[][3] = {{0, 0, -400},       {10, 10, -400}, {-5, 3, -399.9999f},
                                {1e9f, 1e9f, 1e9f}, {0, 0, 1e9f},   {-1e9f, 5, -1e9f},
                                {1e30f, -1e30f, 0}, {0, 0, -401},   {20, -20, 0}};
  for (const auto& p : positions) mesh.Vertex(p[0], p[1], p[2]);
  for (int32_t a = 0; a < 9; a++)
    for (int32_t b = 0; b < 9; b++)
      if (a != b) mesh.Triangle(a, b, (a + b + 1) % 9);
  LoadIdentity();
  mesh.Submit();
  for (int32_t mode : {0, 1, 6, 767, 769, 1030, 1535}) DrawBatches(mode);
  EXPECT_TRUE(target.SlackIntact());
  EXPECT_EQ(g_raster.vertexPool[0].depth, INT32_MIN);
  for (int32_t mode : {1536, 1537, 1542, 1799, 2183, 2303}) DrawBatches(mode);
  EXPECT_TRUE(target.SlackIntact());
  EXPECT_EQ(g_raster.vertexPool[0].depth, INT32_MIN);
  EXPECT_EQ(g_raster.reciprocalZ[0], INFINITY);
}

}  // namespace
