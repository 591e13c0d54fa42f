// The flying-mesh effect: the B-spline paths, "C3" entries through our
// writer (and damaged ones refused), the launch rules under a scripted
// random sequence, the flyers' advance and end, the transforms and order of
// their drawing, the frame's limits, and the scene's binding to the
// presented buffer through resizes and layer mode.
#include "screen/flyers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>

#include "core/game.h"
#include "render3d/render3d.h"
#include "render3d/texture.h"
#include "screen/mesh.h"
#include "tests/screen/layer_fixture.h"
#include "tools/meshwriter.h"

namespace {

// The random draws the launches take, in order; 99 (no launch) once spent.
std::deque<int32_t> g_draws;
int32_t ScriptedDraw(int32_t n) {
  if (g_draws.empty()) return n - 1;
  int32_t v = g_draws.front();
  g_draws.pop_front();
  return v;
}

const float kNoTexels[3] = {0, 0, 0};

// A square of side 2 * half at z 0, each half drawn both ways round so no
// rotation culls it, in one solid-colour batch.
MeshSource Square(float half, uint32_t colour) {
  MeshSource m;
  m.vertices = {MakeMeshVertex(-half, -half, 0), MakeMeshVertex(half, -half, 0),
                MakeMeshVertex(half, half, 0), MakeMeshVertex(-half, half, 0)};
  MeshSourceBatch b;
  b.colour = colour;
  const int32_t tris[4][3] = {{0, 1, 2}, {0, 2, 3}, {2, 1, 0}, {3, 2, 0}};
  for (const auto& t : tris)
    b.triangles.push_back(MakeMeshTriangle(t[0], t[1], t[2], kNoTexels, kNoTexels, 0));
  m.batches.push_back(b);
  return m;
}

// The four unit points, so the pool shows the rows of each copy's matrix.
MeshSource UnitPoints(int batches) {
  MeshSource m;
  m.vertices = {MakeMeshVertex(0, 0, 0), MakeMeshVertex(1, 0, 0), MakeMeshVertex(0, 1, 0),
                MakeMeshVertex(0, 0, 1)};
  for (int i = 0; i < batches; i++) {
    MeshSourceBatch b;
    b.triangles.push_back(MakeMeshTriangle(0, 1, 2, kNoTexels, kNoTexels, 0));
    m.batches.push_back(b);
  }
  return m;
}

class Flyers : public LayerScreenTest {
 protected:
  void SetUp() override {
    LayerScreenTest::SetUp();
    g_draws.clear();
    g_meshEffect.randomBelow = ScriptedDraw;
    LayerModeOnScreen();
  }
  // Scenario entries from 4 on, and mesh 0 loaded from the first.
  void LoadMeshes(const std::vector<std::vector<uint8_t>>& entries) {
    WriteScenario(entries);
    LoadMesh(kFlyerMeshKey, 0, 4);
  }
  Flyer& At(int i) { return g_meshEffect.flyers[i]; }
  // One tick with the given draws.
  void Tick(std::initializer_list<int32_t> draws) {
    g_draws.assign(draws);
    UpdateMeshFlyers();
    EXPECT_TRUE(g_draws.empty()) << "draws left over";
  }
};

TEST(BSpline, WeightsAtTheKnots) {
  EXPECT_DOUBLE_EQ(BSplineWeight(0), 4.0 / 6);
  EXPECT_DOUBLE_EQ(BSplineWeight(1), 1.0 / 6);
  EXPECT_DOUBLE_EQ(BSplineWeight(-1), 1.0 / 6);
  EXPECT_DOUBLE_EQ(BSplineWeight(2), 0);
  EXPECT_DOUBLE_EQ(BSplineWeight(0.5), (3 * 0.125 - 6 * 0.25 + 4) / 6);
  EXPECT_DOUBLE_EQ(BSplineWeight(-1.5), 0.125 / 6);
}

TEST(BSpline, EveryPathStartsOnItsFirstPointAndEndsOnItsLastWithYNegated) {
  for (int p = 0; p < kFlyerPathCount; p++) {
    SCOPED_TRACE(p);
    const FlyerPath& path = g_flyerPaths[p];
    int32_t x, y;
    EvalBSplinePath(path.pointCount, path.points, 0, &x, &y);
    EXPECT_EQ(x, int32_t(path.points[0].x));
    EXPECT_EQ(y, -int32_t(path.points[0].y));
    EvalBSplinePath(path.pointCount, path.points, kFlyerPathEnd, &x, &y);
    EXPECT_EQ(x, int32_t(path.points[path.pointCount - 1].x));
    EXPECT_EQ(y, -int32_t(path.points[path.pointCount - 1].y));
  }
  // Between the ends the curve is pulled towards the middle point.
  const FlyerPoint three[] = {{0, 0}, {600, 600}, {1200, 0}};
  int32_t x, y;
  EvalBSplinePath(3, three, kFlyerPathEnd / 2, &x, &y);
  EXPECT_EQ(x, 600);
  EXPECT_EQ(y, -400);
}

TEST(MeshEntry, RoundTripsThroughTheWriter) {
  MeshSource m = UnitPoints(0);
  m.vertices[1].unused0 = 0xDEADBEEF;
  m.vertices[2].normal[1] = 0.5f;
  MeshSourceBatch a, b;
  a.textureIndex = 0;
  a.depthBiasFlag = 1;
  a.colour = 0x80102030;
  const float su[3] = {0, 63.5f, 12}, sv[3] = {1, 2, 31};
  a.triangles = {MakeMeshTriangle(0, 1, 2, su, sv, 64), MakeMeshTriangle(3, 2, 1, sv, su, 64)};
  b.enabled = 0;
  b.triangles = {MakeMeshTriangle(1, 1, 3, su, su, 64, 0x11223344)};
  b.triangles[0].unused2[7] = 9;
  m.batches = {a, b};
  std::vector<uint8_t> entry = WriteMeshEntry(m);
  EXPECT_EQ(entry.size(), size_t(kMeshHeaderSize + 4 * 36 + 2 * 28 + 3 * 100));

  MeshArrays got;
  ASSERT_EQ(ReadMeshEntry(entry.data(), entry.size(), &got), kMeshRead);
  ASSERT_EQ(got.vertexCount, 4);
  ASSERT_EQ(got.batchCount, 2);
  EXPECT_EQ(got.triangleCount, 3);
  EXPECT_EQ(memcmp(got.vertices, m.vertices.data(), 4 * sizeof(MeshVertex)), 0);
  for (int j = 0; j < 2; j++) {
    const MeshBatch& g = got.batches[j];
    const MeshSourceBatch& w = m.batches[size_t(j)];
    EXPECT_EQ(g.enabled, w.enabled);
    EXPECT_EQ(g.depthBiasFlag, w.depthBiasFlag);
    EXPECT_EQ(g.textureIndex, w.textureIndex);
    EXPECT_EQ(g.colour, w.colour);
    ASSERT_EQ(g.triangleCount, int32_t(w.triangles.size()));
    // Each batch points at its own copy of its triangles.
    EXPECT_EQ(g.triangles, got.triangles + (j == 0 ? 0 : 2));
    EXPECT_EQ(memcmp(g.triangles, w.triangles.data(), w.triangles.size() * sizeof(MeshTriangle)),
              0);
  }
  FreeMeshArrays(&got);
}

// Damaged entries: each is refused whole, nothing allocated, nothing read
// outside it.
TEST(MeshEntry, DamagedEntriesAreRefused) {
  const MeshSource good = UnitPoints(2);
  const size_t goodSize = WriteMeshEntry(good).size();
  struct Case {
    const char* name;
    void (*damage)(MeshSource*);
  };
  const Case cases[] = {
      {"no tag", [](MeshSource* m) { m->tag[1] = '4'; }},
      {"vertex count past the entry", [](MeshSource* m) { m->vertexCount = 5; }},
      {"vertex count of 2^32 - 1", [](MeshSource* m) { m->vertexCount = 0xFFFFFFFF; }},
      {"batch count past the entry", [](MeshSource* m) { m->batchCount = 5; }},
      {"batch count of 2^31", [](MeshSource* m) { m->batchCount = 0x80000000; }},
      {"triangles past the end", [](MeshSource* m) { m->batches[1].triangleCount = 2; }},
      {"a negative triangle count",
       [](MeshSource* m) { m->batches[0].triangleCount = 0xFFFFFFFF; }},
      {"an offset past the end", [](MeshSource* m) { m->batches[0].triangleOffset = 0xFFFFFFF0; }},
      {"triangles inside the batch table",
       [](MeshSource* m) { m->batches[0].triangleOffset = 10; }},
      {"two batches sharing their triangles",
       [](MeshSource* m) {
         m->batches[1].triangles.clear();
         m->batches[1].triangleCount = 1;
         m->batches[1].triangleOffset = kMeshHeaderSize + 4 * 36 + 2 * 28;
       }},
      {"a vertex index of n", [](MeshSource* m) { m->batches[1].triangles[0].index[2] = 4; }},
      {"a negative vertex index", [](MeshSource* m) { m->batches[0].triangles[0].index[0] = -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshSource m = good;
    c.damage(&m);
    std::vector<uint8_t> entry = WriteMeshEntry(m);
    MeshArrays got;
    EXPECT_EQ(ReadMeshEntry(entry.data(), entry.size(), &got), kMeshDamaged);
    EXPECT_EQ(got.vertices, nullptr);
  }
  // Every cut of a whole entry is short.
  std::vector<uint8_t> whole = WriteMeshEntry(good);
  for (size_t size = 0; size < goodSize; size++) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(size));
    MeshArrays got;
    EXPECT_EQ(ReadMeshEntry(cut.data(), cut.size(), &got), kMeshDamaged) << size;
  }
}

TEST_F(Flyers, LoadMeshTakesWholeEntriesUnderAFreeKeyOnly) {
  MeshSource other = UnitPoints(1);
  other.vertices.pop_back();
  MeshSource bad = UnitPoints(1);
  bad.batches[0].triangles[0].index[1] = 7;
  WriteScenario({WriteMeshEntry(UnitPoints(1)), WriteMeshEntry(other), WriteMeshEntry(bad),
                 PackedPixels(6, 4, MarkedPixels(6, 4), PackedSide::Library)});
  // The texture needs mesh 0.
  LoadMeshTexture(0, 0, 7);
  EXPECT_EQ(g_textureTable.count, 0);
  LoadMesh(3, 0, 6);
  EXPECT_EQ(FindMesh(3), nullptr) << "a damaged entry is ignored";
  LoadMesh(0, 0, 4);
  LoadMesh(0, 0, 5);
  ASSERT_NE(FindMesh(0), nullptr);
  EXPECT_EQ(FindMesh(0)->vertexCount, 4) << "a key in use keeps its mesh";
  LoadMesh(1, 0, 5);
  ASSERT_NE(FindMesh(1), nullptr);
  EXPECT_EQ(FindMesh(1)->vertexCount, 3);
  LoadMeshTexture(0, 0, 7);
  ASSERT_EQ(g_textureTable.count, 1);
  // Sides that are not powers of two get the grey margin.
  EXPECT_EQ(g_textureTable.entries[0].width, 8);
  EXPECT_EQ(g_textureTable.entries[0].texels[0], uint32_t(kPaddingTexel));
  FreeMeshes(0);
  EXPECT_EQ(FindMesh(0), nullptr);
  EXPECT_NE(FindMesh(1), nullptr);
  Shutdown3DScene();
  EXPECT_EQ(FindMesh(1), nullptr);
  EXPECT_EQ(g_textureTable.count, 0);
}

TEST_F(Flyers, LaunchRulesFollowTheDraws) {
  StartMeshFlyers();
  ASSERT_NE(g_meshEffect.flyers, nullptr);
  EXPECT_TRUE(g_meshEffect.running && g_meshEffect.drawn);
  // A launch draw of 5 or more launches nothing.
  Tick({5});
  Tick({99});
  for (int i = 0; i < kFlyerCount; i++) ASSERT_EQ(At(i).active, 0);

  // Path 0 starts on the left edge: a random first column, the later
  // columns doubled and moved right by twice it.
  Tick({4, 0, 10, 100, 1});
  Flyer& a = At(0);
  ASSERT_EQ(a.active, 1);
  EXPECT_EQ(a.pointCount, 7);
  EXPECT_EQ(a.z, 10 - 150);
  EXPECT_EQ(a.step, 2);
  EXPECT_EQ(a.points[0].x, 100);
  EXPECT_EQ(a.points[0].y, 30);
  EXPECT_EQ(a.points[1].x, 2 * 238 + 200);
  EXPECT_EQ(a.points[1].y, 353);
  EXPECT_EQ(a.points[6].x, 2 * 923 + 200);
  // The same tick moved it to its start: t 0 gave the first point.
  EXPECT_EQ(a.t, 2);
  EXPECT_EQ(a.x, 100);
  EXPECT_EQ(a.y, -30);
  EXPECT_NE(a.points, g_flyerPaths[0].points) << "its own copy";

  // Path 1 starts on the top edge: a random first row, the later rows
  // doubled and moved down by it.
  Tick({0, 1, 299, 50, 0});
  Flyer& b = At(1);
  ASSERT_EQ(b.active, 1);
  EXPECT_EQ(b.z, 149);
  EXPECT_EQ(b.step, 1);
  EXPECT_EQ(b.points[0].x, 40);
  EXPECT_EQ(b.points[0].y, 50);
  EXPECT_EQ(b.points[2].x, 960);
  EXPECT_EQ(b.points[2].y, 2 * 357 + 50);
  EXPECT_EQ(a.t, 4);
  EXPECT_EQ(b.t, 1);
  // The stored paths are never changed.
  EXPECT_EQ(g_flyerPaths[0].points[1].x, 238);
  EXPECT_EQ(g_flyerPaths[1].points[2].y, 357);

  // One launch a tick, into the first free record.
  a.active = 0;
  free(a.points);
  a.points = nullptr;
  Tick({0, 6, 0, 0, 0});
  EXPECT_EQ(At(0).active, 1);
  EXPECT_EQ(At(0).pointCount, 4);
  EXPECT_EQ(At(2).active, 0);
  StopMeshFlyers();
  EXPECT_EQ(g_meshEffect.flyers, nullptr);
  EXPECT_FALSE(g_meshEffect.running || g_meshEffect.drawn);
}

TEST_F(Flyers, AFlyerStopsOnceItsTPasses1024AndFreesItsPoints) {
  StartMeshFlyers();
  Tick({0, 3, 0, 0, 1});  // path 3, step 2, first x 0
  Flyer& f = At(0);
  for (int i = 1; i < 512; i++) Tick({99});
  EXPECT_EQ(f.t, 1024);
  EXPECT_EQ(f.active, 1) << "t of 1024 is still on the path";
  Tick({99});
  EXPECT_EQ(f.active, 0);
  EXPECT_EQ(f.points, nullptr);
  // Its last place was the path's last point: x doubled, y negated.
  EXPECT_EQ(f.x, 2 * 130);
  EXPECT_EQ(f.y, -800);
}

// Each copy is turned about x by its column and about y by its row (in
// degrees), scaled by 0.2 with z flattened, and moved to (2x - W, 2H + 4y,
// z); copies go to the pool in record order.
TEST_F(Flyers, DrawSubmitsEachActiveFlyerWithItsTransformInRecordOrder) {
  LoadMeshes({WriteMeshEntry(UnitPoints(1))});
  Setup3DScene();
  StartMeshFlyers();
  struct Place {
    int index;
    double x, y, z;
  };
  const Place places[] = {{0, 40, -90, 25}, {5, -300, -1200, -150}};
  for (const Place& p : places) {
    At(p.index).active = 1;
    At(p.index).x = p.x;
    At(p.index).y = p.y;
    At(p.index).z = p.z;
  }
  DrawMeshFlyers();
  EXPECT_EQ(g_meshEffect.flyersShown, 2);
  ASSERT_EQ(g_raster.vertexCount, 8);
  ASSERT_EQ(g_raster.batchCount, 2);
  for (int k = 0; k < 2; k++) {
    SCOPED_TRACE(k);
    const Place& p = places[k];
    EXPECT_EQ(g_raster.batches[k].vertexBase, 4 * k);
    const double rx = p.x * M_PI / 180, ry = p.y * M_PI / 180;
    // Rotation about x, then about y (row vectors), then the scale.
    const double cx = cos(rx), sx = sin(rx), cy = cos(ry), sy = sin(ry);
    const double rotX[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
    const double rotY[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
    const double scale[3] = {0.2, 0.2, 0};
    const double move[3] = {2 * p.x - kW, 2 * kH + 4 * p.y, p.z};
    const float* origin = g_raster.vertexPool[4 * k].position;
    for (int j = 0; j < 3; j++) EXPECT_NEAR(origin[j], move[j], 1e-3);
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) {
        double row = 0;
        for (int m = 0; m < 3; m++) row += rotX[i][m] * rotY[m][j];
        // Single precision far from the origin: a few of its units apart.
        EXPECT_NEAR(g_raster.vertexPool[4 * k + 1 + i].position[j], move[j] + row * scale[j],
                    std::fabs(move[j]) * 1e-6 + 1e-5)
            << i << "," << j;
      }
  }
}

// A frame holds 256 batches and 65,536 vertices: the flyers that do not fit
// are left out of that frame rather than overrun it.
TEST_F(Flyers, AFullFrameLeavesTheRemainingFlyersOut) {
  struct Case {
    int batches, vertices, shown;
  };
  const Case cases[] = {{3, 4, 85}, {1, 600, 109}, {1, 4, kFlyerCount}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.batches * 1000 + c.vertices);
    Shutdown3DScene();
    MeshSource m = UnitPoints(c.batches);
    while (int(m.vertices.size()) < c.vertices) m.vertices.push_back(MakeMeshVertex(3, 4, 5));
    LoadMeshes({WriteMeshEntry(m)});
    Setup3DScene();
    StartMeshFlyers();
    for (int i = 0; i < kFlyerCount; i++) {
      At(i).active = 1;
      At(i).x = kW / 2;
      At(i).y = -kH / 2;
    }
    DrawMeshFlyers();
    EXPECT_EQ(g_meshEffect.flyersShown, c.shown);
    EXPECT_LE(g_raster.batchCount, int32_t(kBatchListSize));
    EXPECT_EQ(g_raster.vertexCount, c.shown * c.vertices);
  }
  // Without mesh 0 nothing is drawn.
  FreeMeshes(kFlyerMeshKey);
  DrawMeshFlyers();
  EXPECT_EQ(g_meshEffect.flyersShown, 0);
  EXPECT_EQ(g_raster.vertexCount, 0);
}

// In layer mode the update advances the flyers and recomposes the whole
// screen, and the composition draws them over the layers.
TEST_F(Flyers, LayerModeAdvancesAndDrawsThemOverTheLayers) {
  LoadMeshes({WriteMeshEntry(Square(60, 0xFFFF0000))});
  ASSERT_EQ(CreateBlankLayer(1, 0, kW, kH), 1);
  FillLayer(1, kBlue);
  SetLayerVisible(1, 1);
  Setup3DScene();
  StartMeshFlyers();
  SetLayerDisplay(1);
  g_screen.dirtyRect = {0, 0, 0, 0};
  g_draws.assign({0, 1, 150, 20, 0});
  UpdateLayers();
  EXPECT_EQ(At(0).t, 1);
  EXPECT_EQ(g_screen.dirtyRect.right - g_screen.dirtyRect.left, kW);
  EXPECT_EQ(g_screen.dirtyRect.bottom - g_screen.dirtyRect.top, kH);
  EXPECT_EQ(g_layers.trackUpdate, 1);
  // A flyer at the screen's middle, facing the eye.
  At(0).x = kW / 2;
  At(0).y = -kH / 2;
  At(0).z = 0;
  ClearDisplayBuffer();
  ComposeLayers(WholeScreen());
  EXPECT_EQ(Shown(kW / 2, kH / 2), kRed);
  EXPECT_EQ(Shown(1, 1), kBlue);
  // Stopped, they are neither advanced nor drawn, and the screen is
  // composed again without them rather than keep the last frame's.
  StopMeshFlyers();
  EXPECT_EQ(g_layers.fullRedraw, 1);
  PresentLayers(0);
  EXPECT_EQ(Shown(kW / 2, kH / 2), kBlue);
}

// The renderer draws into the presented buffer: it follows that buffer
// through a resize and lets go of it when the buffers are freed or layer
// mode ends.
TEST_F(Flyers, TheSceneFollowsThePresentedBuffer) {
  LoadMeshes({WriteMeshEntry(Square(60, 0xFFFF0000))});
  Setup3DScene();
  EXPECT_EQ(g_raster.active, 1);
  EXPECT_EQ(g_raster.rasterPixels, g_screen.displayBuffer);
  ASSERT_EQ(SetScreenSize(2 * kW, kH + 8), 1);
  EXPECT_EQ(g_raster.active, 1);
  EXPECT_EQ(g_raster.rasterPixels, g_screen.displayBuffer);
  EXPECT_EQ(g_raster.rasterWidth, 2 * kW);
  EXPECT_EQ(g_raster.rasterHeight, kH + 8);
  EXPECT_EQ(g_raster.viewportRect.right, 2 * kW);
  EXPECT_EQ(g_raster.viewportRect.bottom, kH + 8);
  // A flyer drawn over the whole of the new frame stays inside it (ASan).
  StartMeshFlyers();
  At(0).active = 1;
  At(0).x = kW / 2;
  At(0).y = -kH / 2;
  DrawMeshFlyers();
  EXPECT_EQ(g_meshEffect.flyersShown, 1);
  EndLayerMode();
  EXPECT_EQ(g_raster.active, 0);
  EXPECT_EQ(g_raster.rasterPixels, nullptr);
  EXPECT_EQ(FindMesh(kFlyerMeshKey), nullptr);
  Setup3DScene();
  FreeScreenBuffers();
  EXPECT_EQ(g_raster.active, 0);
  EXPECT_EQ(g_raster.rasterPixels, nullptr);
}

}  // namespace
