// Services the screen asks of its own parts that are not built yet (layers,
// frame movies, icon sets, particles, the text canvas, text windows). Each
// does nothing a player could see and says so in its name; the change that
// builds the real routine replaces its callers and removes it from here.
#pragma once

int MovieLayerOnNotBuilt();
int LayerDisplayOnNotBuilt();
// Layer mode: the screen is composed from layers instead of drawn directly.
int LayerModeOnNotBuilt();
void PresentMovieLayerRectNotBuilt();
void PresentLayersNotBuilt();
// The particle sprites' background copy, null while there are no sprites.
unsigned char* ParticleBackgroundNotBuilt();
void RedrawParticlesNotBuilt();
int TextCanvasExistsNotBuilt();
void FillTextCanvasNotBuilt(int x, int y, int w, int h, unsigned int argb);
// A text window's position and inner size in pixels; 0 when there is none.
int GetTextWindowBoxNotBuilt(int window, int* x, int* y, int* innerWidth, int* innerHeight);
void SetTextCursorNotBuilt(int x, int y);
