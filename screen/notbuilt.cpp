#include "screen/notbuilt.h"

void Shutdown3DSceneNotBuilt() {}
int MeshFlyersRunningNotBuilt() { return 0; }
void UpdateMeshFlyersNotBuilt() {}
void DrawMeshFlyersNotBuilt() {}
