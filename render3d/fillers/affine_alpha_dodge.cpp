// The 20 affine fillers of the AlphaDodge group.
#include "render3d/fillers/affine.h"

AFFINE_GROUP_FILLERS(kGroupAlphaDodge)
