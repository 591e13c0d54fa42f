#include "screen/notbuilt.h"

int MovieLayerOnNotBuilt() { return 0; }
int LayerDisplayOnNotBuilt() { return 0; }
void PresentMovieLayerRectNotBuilt() {}
void PresentLayersNotBuilt() {}
int IconSetsChangedNotBuilt() { return 0; }
void RedrawIconSetsNotBuilt() {}
int VoicePlayingNotBuilt() { return 0; }
int MessageBlockRunningNotBuilt() { return 0; }
int TextCanvasExistsNotBuilt() { return 0; }
void FillTextCanvasNotBuilt(int, int, int, int, unsigned int) {}
int GetTextWindowBoxNotBuilt(int, int*, int*, int*, int*) { return 0; }
void SetTextCursorNotBuilt(int, int) {}
