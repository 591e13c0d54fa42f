// The data layer as a whole: the game folder, the packs, the settings file
// and the save file.
#pragma once

// The data layer's records and those of the layers below.
void ResetDataLayer();
