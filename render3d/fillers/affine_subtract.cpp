// The 20 affine fillers of the Subtract group.
#include "render3d/fillers/span.h"

SPAN_GROUP_FILLERS(kSpanAffine, kGroupSubtract)
