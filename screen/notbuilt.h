// Services the screen asks of its own parts that are not built yet (layers,
// frame movies, the 3D scene). Each does nothing a player could see and says
// so in its name; the change that builds the real routine replaces its
// callers and removes it from here.
#pragma once

int MovieLayerOnNotBuilt();
void PresentMovieLayerRectNotBuilt();
// Compose the layers and present what changed; force: the whole screen.
void PresentLayersNotBuilt(int force);
// The layer list: its count zeroed when layer mode is first set up, every
// layer freed when it ends.
void ClearLayerListNotBuilt();
void FreeAllLayersNotBuilt();
// The flying-mesh effect's scene, shut down when layer mode ends.
void Shutdown3DSceneNotBuilt();
