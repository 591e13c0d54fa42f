// "MC" motion clips: a clip word and frame data whose first frame is a
// packed picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/surface.h"

enum : size_t { kMotionClipHeaderSize = 16 };

// A MotionClip container (kind 8) holding a copy of the frame data and the
// first frame as a Surface (null when that frame is not a valid packed
// picture), or null with g_imageError 2 (not a clip, or its frame data lie
// outside the data) or 1 (memory).
Surface* LoadMotionClip(const uint8_t* data, size_t size);
