#include "screen/notbuilt.h"

int MovieLayerOnNotBuilt() { return 0; }
int LayerDisplayOnNotBuilt() { return 0; }
int LayerModeOnNotBuilt() { return 0; }
void PresentMovieLayerRectNotBuilt() {}
void PresentLayersNotBuilt() {}
unsigned char* ParticleBackgroundNotBuilt() { return nullptr; }
void RedrawParticlesNotBuilt() {}
int TextCanvasExistsNotBuilt() { return 0; }
void FillTextCanvasNotBuilt(int, int, int, int, unsigned int) {}
int GetTextWindowBoxNotBuilt(int, int*, int*, int*, int*) { return 0; }
void SetTextCursorNotBuilt(int, int) {}
