#include "script/notbuilt.h"

#include "platform/platform.h"

void FreeLayersAndFrameMoviesNotBuilt() {}
void InitEnvFileNotBuilt() {}
void WriteEnvFileNotBuilt() {}
void PlayLayerTrackNotBuilt(int, int) {}
