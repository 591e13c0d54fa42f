// The 20 affine fillers of the Replace group.
#include "render3d/fillers/span.h"

SPAN_GROUP_FILLERS(kSpanAffine, kGroupReplace)
