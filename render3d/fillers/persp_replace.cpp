// The 20 perspective-correct fillers of the Replace group.
#include "render3d/fillers/span.h"

SPAN_GROUP_FILLERS(kSpanPerspCorrect, kGroupReplace)
