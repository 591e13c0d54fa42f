#include "script/notbuilt.h"

#include "platform/platform.h"

void FreeLayersAndFrameMoviesNotBuilt() {}
void PlayLayerTrackNotBuilt(int, int) {}
