// The 20 affine fillers of the Subtract group.
#include "render3d/fillers/affine.h"

AFFINE_GROUP_FILLERS(kGroupSubtract)
