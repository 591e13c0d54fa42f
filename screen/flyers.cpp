// The flying-mesh effect: the scene's set-up and teardown, the paths, the
// B-spline evaluation and the flyers' launch, advance and drawing.
#include "screen/flyers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/game.h"
#include "core/random.h"
#include "render3d/matrix.h"
#include "render3d/render3d.h"
#include "render3d/texture.h"
#include "screen/layers.h"
#include "screen/mesh.h"
#include "screen/screen.h"

namespace {

const FlyerPoint kPath0[] = {{0, 30},    {238, 353}, {433, 422}, {472, 278},
                             {347, 399}, {599, 538}, {923, 604}};
const FlyerPoint kPath1[] = {{40, 0}, {488, 239}, {960, 357}};
const FlyerPoint kPath2[] = {{40, 0}, {259, 300}, {500, 90}, {900, 230}};
const FlyerPoint kPath3[] = {{0, 30}, {80, 330}, {130, 800}};
const FlyerPoint kPath4[] = {{0, 30}, {30, 330}, {500, 800}};
const FlyerPoint kPath5[] = {{0, 60}, {93, 380}, {440, 380}, {910, 300}};
const FlyerPoint kPath6[] = {{0, 60}, {93, 380}, {440, 380}, {500, 800}};

template <size_t N>
constexpr FlyerPath Path(const FlyerPoint (&points)[N]) {
  return FlyerPath{int32_t(N), points};
}

// The camera of the scene.
const float kNear = 0.0f, kFar = 1000.0f;
const float kFieldOfView = 2.0943952f;  // 120 degrees
const float kEye[4] = {0, 0, -400, 0}, kTarget[4] = {0, 0, 1, 0}, kUp[4] = {0, 1, 0, 0};
// Each flyer is a fifth of the mesh's size, flattened along z.
const float kFlyerScale = 0.2f;
const double kRadiansPerDegree = 0.017453292519943295;

MeshEffectState StartState() { return MeshEffectState{nullptr, nullptr, 0, 0, 0, 0, RandomBelow}; }

void LaunchFlyer(Flyer* f) {
  MeshEffectState& e = g_meshEffect;
  const FlyerPath& path = g_flyerPaths[uint32_t(e.randomBelow(kFlyerPathCount)) % kFlyerPathCount];
  FlyerPoint* points =
      static_cast<FlyerPoint*>(malloc(sizeof(FlyerPoint) * size_t(path.pointCount)));
  if (!points) return;
  memcpy(points, path.points, sizeof(FlyerPoint) * size_t(path.pointCount));
  f->t = 0;
  f->pointCount = path.pointCount;
  f->points = points;
  f->z = e.randomBelow(kFlyerDepthRange) - kFlyerDepthOffset;
  // Paths that start on the left edge start at a random column and are
  // stretched to the right; the others start at a random height.
  if (points[0].x == 0) {
    points[0].x = e.randomBelow(kFlyerStartXRange);
    for (int32_t j = 1; j < f->pointCount; j++) points[j].x = 2 * points[j].x + 2 * points[0].x;
  } else {
    points[0].y = e.randomBelow(kFlyerStartYRange);
    for (int32_t j = 1; j < f->pointCount; j++) points[j].y = 2 * points[j].y + points[0].y;
  }
  f->step = e.randomBelow(kFlyerStepRange) + 1;
  f->active = 1;
}

void StopFlyer(Flyer* f) {
  f->active = 0;
  free(f->points);
  f->points = nullptr;
}

// Whether the frame's vertex pool and batch list still hold one more copy
// of the mesh.
bool FrameHolds(const MeshArrays& mesh) {
  return mesh.vertexCount <= kVertexPoolSize - g_raster.vertexCount &&
         mesh.batchCount <= kBatchListSize - g_raster.batchCount;
}

}  // namespace

const FlyerPath g_flyerPaths[kFlyerPathCount] = {
    Path(kPath0), Path(kPath1), Path(kPath2), Path(kPath3),
    Path(kPath4), Path(kPath5), Path(kPath6),
};

MeshEffectState g_meshEffect = StartState();

void ResetMeshEffect() {
  StopMeshFlyers();
  Shutdown3DScene();
  g_meshEffect = StartState();
}

void Setup3DScene() {
  const int32_t width = g_screen.frameWidth, height = g_screen.frameHeight;
  g_meshEffect.sceneSetUp = 1;
  if (!InitRenderer(g_screen.displayBuffer, width, height)) return;
  Matrix4 projection, view, world;
  PerspectiveMatrix(&projection, kNear, kFar, kFieldOfView, float(width) / float(height));
  SetTransform(kSlotProjection, projection);
  LoadIdentity();
  LookAtMatrix(&view, kEye, kTarget, kUp);
  SetTransform(kSlotView, view);
  LoadIdentity();
  SetTransform(kSlotWorld, *GetCurrentMatrix(&world));
  SetRenderViewport(0, 0, width, height);
}

void Shutdown3DScene() {
  FreeAllTextures();
  FreeMeshes(kAllMeshes);
  ReleaseMeshSceneTarget();
  g_meshEffect.sceneSetUp = 0;
}

void RebindMeshScene() {
  if (g_meshEffect.sceneSetUp) Setup3DScene();
}

void ReleaseMeshSceneTarget() {
  ShutdownRenderer();
  g_raster.rasterPixels = nullptr;
}

namespace {

// Six times the weight. The path sums these and divides by 6 once: the
// weights at the knots (1/6, 4/6, 1/6) do not add up to exactly 1 in
// doubles, and a point summed from them would truncate to one pixel short
// of where the path starts and ends (922 for 923).
double BSplineWeight6(double a) {
  const double b = std::fabs(a);
  if (b < 1) return 3 * b * b * b - 6 * b * b + 4;
  if (b < 2) return -((b - 2) * (b - 2) * (b - 2));
  return 0;
}

}  // namespace

double BSplineWeight(double a) { return BSplineWeight6(a) / 6; }

void EvalBSplinePath(int32_t count, const FlyerPoint* points, int32_t t, int32_t* outX,
                     int32_t* outY) {
  double x = 0, y = 0;
  if (count > 0 && points) {
    // The end points repeat, so the curve starts on the first point and
    // ends on the last.
    const double u = double(count + 1) * (double(t) * 0.0009765625) - 1;
    for (int32_t i = -2; i <= count + 1; i++) {
      const double w = BSplineWeight6(u - i);
      const FlyerPoint& p = points[i < 0 ? 0 : i > count - 1 ? count - 1 : i];
      x += w * p.x;
      y -= w * p.y;
    }
  }
  *outX = int32_t(x / 6);
  *outY = int32_t(y / 6);
}

void StartMeshFlyers() {
  StopMeshFlyers();
  // Without the records the effect stays switched on and shows nothing.
  g_meshEffect.flyers = static_cast<Flyer*>(calloc(kFlyerCount, sizeof(Flyer)));
  g_meshEffect.running = 1;
  g_meshEffect.drawn = 1;
}

void StopMeshFlyers() {
  MeshEffectState& e = g_meshEffect;
  // The last frame's flyers are in the presented buffer: compose the screen
  // again without them, or they would stay there, frozen, until some layer
  // changes.
  if (e.drawn) RequestFullLayerRedraw();
  e.running = 0;
  if (e.flyers)
    for (int32_t i = 0; i < kFlyerCount; i++) StopFlyer(&e.flyers[i]);
  free(e.flyers);
  e.flyers = nullptr;
  e.drawn = 0;
}

int MeshFlyersRunning() { return g_meshEffect.running; }

void UpdateMeshFlyers() {
  MeshEffectState& e = g_meshEffect;
  if (!e.flyers || !e.running) return;
  if (e.randomBelow(kFlyerLaunchDraw) < kFlyerLaunchBelow) {
    for (int32_t i = 0; i < kFlyerCount; i++)
      if (!e.flyers[i].active) {
        LaunchFlyer(&e.flyers[i]);
        break;
      }
  }
  for (int32_t i = 0; i < kFlyerCount; i++) {
    Flyer& f = e.flyers[i];
    if (!f.active) continue;
    int32_t x, y;
    EvalBSplinePath(f.pointCount, f.points, f.t, &x, &y);
    f.x = x;
    f.y = y;
    f.t += f.step;
    if (f.t > kFlyerPathEnd) StopFlyer(&f);
  }
}

void DrawMeshFlyers() {
  MeshEffectState& e = g_meshEffect;
  e.flyersShown = 0;
  if (!e.flyers || !e.running) return;
  BeginRenderFrame(kClearDepth);
  const MeshArrays* mesh = FindMesh(kFlyerMeshKey);
  for (int32_t i = 0; mesh && i < kFlyerCount; i++) {
    const Flyer& f = e.flyers[i];
    if (!f.active) continue;
    // A frame that cannot hold another copy draws the flyers it holds; the
    // rest are not drawn this frame rather than overrun the renderer.
    if (!g_raster.active || !FrameHolds(*mesh)) break;
    LoadIdentity();
    TranslateCurrent(float(2 * f.x - g_game.screenWidth), float(2 * g_game.screenHeight + 4 * f.y),
                     float(f.z));
    ScaleCurrent(kFlyerScale, kFlyerScale, 0.0f);
    RotateY(float(f.y * kRadiansPerDegree));
    RotateX(float(f.x * kRadiansPerDegree));
    SubmitMesh(mesh->vertices, mesh->vertexCount, mesh->batches, mesh->batchCount);
    e.flyersShown++;
  }
  DrawBatches(kModeFlyingMesh);
}
