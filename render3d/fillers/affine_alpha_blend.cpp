// The 20 affine fillers of the AlphaBlend group.
#include "render3d/fillers/affine.h"

AFFINE_GROUP_FILLERS(kGroupAlphaBlend)
