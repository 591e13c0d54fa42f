// The 20 affine fillers of the AlphaMultiply group.
#include "render3d/fillers/span.h"

SPAN_GROUP_FILLERS(kSpanAffine, kGroupAlphaMultiply)
