// The flying-mesh effect: up to 128 copies of mesh 0 fly across the screen
// along seven stored curved paths (uniform cubic B-splines), drawn by the
// software 3D renderer over the composed layers in the presented buffer.
// The script sets the scene up, loads the mesh and its texture, then starts
// and stops the flyers; the layer update advances them every tick and the
// layer composition draws them.
#pragma once

#include <cstdint>

struct Mesh;

enum : int32_t {
  kFlyerCount = 128,
  kFlyerPathCount = 7,
  kFlyerPathEnd = 1024,  // t runs from 0 to here
  kFlyerLaunchDraw = 100,
  kFlyerLaunchBelow = 5,  // a launch draw under this launches one flyer
  kFlyerDepthRange = 300,
  kFlyerDepthOffset = 150,  // z = draw in 0..299 less this
  kFlyerStartXRange = 720,
  kFlyerStartYRange = 600,
  kFlyerStepRange = 2,  // step = draw + 1
};

struct FlyerPoint {
  double x, y;
};

struct FlyerPath {
  int32_t pointCount;
  const FlyerPoint* points;
};
extern const FlyerPath g_flyerPaths[kFlyerPathCount];

struct Flyer {
  int32_t active;
  int32_t t;     // 0 .. kFlyerPathEnd along the path
  int32_t step;  // added to t each tick
  int32_t pointCount;
  FlyerPoint* points;  // the flyer's own copy of its path, moved to its start
  double x, y, z;
};

// The effect's record: the mesh list, the flyers and the switches.
struct MeshEffectState {
  Mesh* meshList;       // newest first
  Flyer* flyers;        // kFlyerCount records while started, else null
  int running;          // the flyers are advanced and drawn
  int drawn;            // the layer composition calls the draw step
  int sceneSetUp;       // the renderer is bound to the presented buffer
  int32_t flyersShown;  // flyers submitted by the last draw
  // The random draws of the launches (the engine's random source; tests
  // script it).
  int32_t (*randomBelow)(int32_t n);
};
extern MeshEffectState g_meshEffect;

// Stops the flyers, frees meshes and textures and unbinds the renderer.
void ResetMeshEffect();

// The renderer bound to the presented buffer at the frame's size, with the
// effect's camera: a 120-degree field, the eye at (0, 0, -400) looking along
// z.
void Setup3DScene();
// Textures, meshes, then the renderer's blocks freed.
void Shutdown3DScene();
// The presented buffer was replaced (a frame resize) or is about to be
// freed: a scene set up follows it to the new buffer and size, and never
// keeps the old one.
void RebindMeshScene();
void ReleaseMeshSceneTarget();

// (3|b|^3 - 6b^2 + 4) / 6 below 1, -(b - 2)^3 / 6 below 2, else 0, b = |a|.
double BSplineWeight(double a);
// The path's point at t of kFlyerPathEnd, truncated to integers, y negated.
void EvalBSplinePath(int32_t count, const FlyerPoint* points, int32_t t, int32_t* outX,
                     int32_t* outY);

void StartMeshFlyers();
void StopMeshFlyers();
int MeshFlyersRunning();
// One tick: perhaps one launch, then every active flyer a step along its
// path.
void UpdateMeshFlyers();
// Every active flyer drawn as a copy of mesh 0 over the presented buffer
// (the depth buffer cleared, the pixels kept).
void DrawMeshFlyers();
