#include "image/motion.h"

#include <cstdlib>
#include <cstring>

#include "data/bytes.h"
#include "image/packed.h"
#include "platform/platform.h"

Surface* LoadMotionClip(const uint8_t* data, size_t size) {
  if (!data || size < 2 || data[0] != 'M' || data[1] != 'C') {
    g_imageError = 2;
    return nullptr;
  }
  // The frame data's offset and length come from the file and must lie
  // inside it.
  if (size < kMotionClipHeaderSize) {
    g_imageError = 2;
    return nullptr;
  }
  const uint32_t clip = LoadLe32(data + 4);
  const uint32_t offset = LoadLe32(data + 8);
  const uint32_t length = LoadLe32(data + 12);
  if (offset > size || length > size - offset) {
    g_imageError = 2;
    return nullptr;
  }
  MotionClip* mc = static_cast<MotionClip*>(calloc(1, sizeof(MotionClip)));
  uint8_t* copy = static_cast<uint8_t*>(malloc(length ? length : 1));
  if (!mc || !copy) {
    free(mc);
    free(copy);
    g_imageError = 1;
    return nullptr;
  }
  memcpy(copy, data + offset, length);
  mc->type = KindMotionClip;
  mc->clip = int32_t(clip);
  mc->startTime = g_platform ? PlatformMilliseconds() : 0;
  mc->frameNumber = 1;
  mc->data = copy;
  // The first frame: a u32 size and a packed picture of that size, which
  // must lie inside the frame data.
  if (length >= 4) {
    const uint32_t frameSize = LoadLe32(copy);
    mc->nextFrame = int32_t(uint64_t(frameSize) + 4 <= INT32_MAX ? frameSize + 4 : INT32_MAX);
    if (frameSize <= length - 4) mc->frame = LoadPackedImage(copy + 4, frameSize);
  }
  // The clip is returned, so the error word says so, whatever the first
  // frame's decoder left in it; a missing frame shows as the empty frame.
  g_imageError = 0;
  return reinterpret_cast<Surface*>(mc);
}
