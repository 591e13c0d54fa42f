// The 20 perspective-correct fillers of the AlphaDodge group.
#include "render3d/fillers/span.h"

SPAN_GROUP_FILLERS(kSpanPerspCorrect, kGroupAlphaDodge)
