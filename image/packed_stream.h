// The stream code of the packed picture format, shared by both decoders.
#pragma once

#include <cstddef>

#include "image/packed.h"

// Which row copies move their source as one block, as it stood before the
// copy, instead of byte after byte (where a count above the distance would
// repeat what the copy has just written).
enum : unsigned { kBlockRow2 = 1, kBlockRow4 = 2 };

// Unpack from state->inPos up to end into state->out at bpp bytes per
// pixel, continuing from state->outPos and leaving both positions where the
// stream stopped.
void UnpackStream(UnpackState* state, size_t end, int bpp, unsigned blockRows);
