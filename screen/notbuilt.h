// Services the screen asks of its own parts that are not built yet (the 3D
// scene). Each does nothing a player could see and says so in its name; the
// change that builds the real routine replaces its callers and removes it
// from here.
#pragma once

// The flying-mesh effect's scene, shut down when layer mode ends, and its
// flyers: whether they run, their step in the layer update and their
// drawing in the composition.
void Shutdown3DSceneNotBuilt();
int MeshFlyersRunningNotBuilt();
void UpdateMeshFlyersNotBuilt();
void DrawMeshFlyersNotBuilt();
