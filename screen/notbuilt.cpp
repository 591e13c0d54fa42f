#include "screen/notbuilt.h"

void Shutdown3DSceneNotBuilt() {}
int MeshFlyersRunningNotBuilt() { return 0; }
void UpdateMeshFlyersNotBuilt() {}
void DrawMeshFlyersNotBuilt() {}
int VoicePlayingNotBuilt() { return 0; }
int MessageBlockRunningNotBuilt() { return 0; }
