// The 20 affine fillers of the Burn group.
#include "render3d/fillers/affine.h"

AFFINE_GROUP_FILLERS(kGroupBurn)
