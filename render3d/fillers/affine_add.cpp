// The 20 affine fillers of the Add group.
#include "render3d/fillers/affine.h"

AFFINE_GROUP_FILLERS(kGroupAdd)
