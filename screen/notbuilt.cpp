#include "screen/notbuilt.h"

int MovieLayerOnNotBuilt() { return 0; }
void PresentMovieLayerRectNotBuilt() {}
void PresentLayersNotBuilt(int) {}
void ClearLayerListNotBuilt() {}
void FreeAllLayersNotBuilt() {}
void Shutdown3DSceneNotBuilt() {}
