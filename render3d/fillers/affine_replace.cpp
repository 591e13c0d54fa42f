// The 20 affine fillers of the Replace group.
#include "render3d/fillers/affine.h"

AFFINE_GROUP_FILLERS(kGroupReplace)
