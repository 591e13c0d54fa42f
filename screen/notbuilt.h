// Services the screen asks of its own parts that are not built yet (layers,
// frame movies, icon sets, the voice channel, the message display, the text
// canvas, text windows). Each does nothing a player could see and says so
// in its name; the change that builds the real routine replaces its callers
// and removes it from here.
#pragma once

int MovieLayerOnNotBuilt();
int LayerDisplayOnNotBuilt();
void PresentMovieLayerRectNotBuilt();
void PresentLayersNotBuilt();
int IconSetsChangedNotBuilt();
void RedrawIconSetsNotBuilt();
// The two conditions of the cel animations' check command: whether the
// voice channel plays, and whether a message block runs.
int VoicePlayingNotBuilt();
int MessageBlockRunningNotBuilt();
int TextCanvasExistsNotBuilt();
void FillTextCanvasNotBuilt(int x, int y, int w, int h, unsigned int argb);
// A text window's position and inner size in pixels; 0 when there is none.
int GetTextWindowBoxNotBuilt(int window, int* x, int* y, int* innerWidth, int* innerHeight);
void SetTextCursorNotBuilt(int x, int y);
