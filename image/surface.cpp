/*
 * Creates, copies and frees in-memory pictures (Surface) and the container records that share its
 * leading kind word, and resets the image library's global state. CreateSurface sizes its single
 * block through SurfaceBlockSize, so both agree on the limit and the palette offset. FreeSurface
 * reads the first int32 to decide which layout it holds, and FreeLayerTree and the container cases
 * call back into FreeSurface for every picture they own. g_imageError is the one piece of shared
 * state that callers read after a null result.
 */
#include "image/surface.h"

#include <cstdlib>
#include <cstring>

#include "data/data_layer.h"
#include "data/pack.h"
#include "image/blend_loops.h"
#include "image/packed.h"

int32_t g_imageError = 0;

namespace {

// The largest block we hand out. Decoders pass sizes read from files; a
// size beyond this is a damaged file, not a picture.
const uint64_t kMaxBlock = uint64_t(1) << 31;

}  // namespace

// Clears the error word and the unpacking state, and passes -1 to SelectBlendLoops to pick the
// blend loops again.
void ResetImageLibrary() {
  g_imageError = 0;
  g_unpackState = UnpackState{};
  SelectBlendLoops(-1);
}

// Resets this library first and then the data layer beneath it.
void ResetImageLayer() {
  ResetImageLibrary();
  ResetDataLayer();
}

void* MemAlloc(size_t size) { return malloc(size); }
void* MemRealloc(void* block, size_t size) { return realloc(block, size); }

// Returns 0 for any refusal, and never for an accepted request, because every accepted size gets
// at least 4 bytes. For example, Bgra32 at 640x480 needs 1228804 bytes, and Indexed8 at 10x10
// needs 100 + 1024 + 4 = 1128 bytes. The product is taken in 64 bits, so it cannot wrap before the
// comparison with kMaxBlock.
size_t SurfaceBlockSize(int32_t type, int32_t width, int32_t height) {
  if (type < 1 || type > 4 || width < 0 || height < 0) return 0;
  uint64_t bytes = uint64_t(type) * uint64_t(width) * uint64_t(height);
  bytes += (type == Indexed8 ? 1024 : 0) + 4;
  return bytes > kMaxBlock ? 0 : static_cast<size_t>(bytes);
}

Surface* CreateSurface(int32_t type, int32_t width, int32_t height) {
  // Negative sizes, unknown types and byte counts that overflow come from
  // damaged files; refuse them instead of allocating a wrapped size.
  size_t size = SurfaceBlockSize(type, width, height);
  if (size == 0) {
    // When the type and sizes are valid, a zero size can only mean the block would pass kMaxBlock,
    // so that case is reported as 1 (memory).
    g_imageError = (type < 1 || type > 4) ? 2 : (width < 0 || height < 0) ? 2 : 1;
    return nullptr;
  }
  Surface* s = static_cast<Surface*>(malloc(sizeof(Surface)));
  if (!s) return nullptr;
  s->block = static_cast<uint8_t*>(malloc(size));
  if (!s->block) {
    free(s);
    g_imageError = 1;
    return nullptr;
  }
  s->type = type;
  s->width = width;
  s->height = height;
  // Indexed pixels start just past the 1024-byte palette, so `block` and `pixels` differ only for
  // type 1.
  s->pixels = type == Indexed8 ? s->block + 1024 : s->block;
  s->opacity = 255;
  return s;
}

void FreeLayerTree(LayerNode* node) {
  if (!node) return;
  // Children live in one array, so each node is emptied in place and the array is then freed once.
  for (int32_t i = 0; node->children && i < node->childCount; i++)
    FreeLayerTree(&node->children[i]);
  free(node->children);
  node->children = nullptr;
  FreeSurface(node->surface);
  node->surface = nullptr;
}

void FreeSurface(Surface* surface) {
  if (!surface) return;
  // The kind word picks the layout: 5, 6 and 8 are containers, and any other value is taken as a
  // plain Surface that owns its block.
  switch (surface->type) {
    case KindLayeredImage: {
      LayeredImage* li = reinterpret_cast<LayeredImage*>(surface);
      FreeLayerTree(li->root);
      free(li->root);
      li->root = nullptr;
      FreeSurface(li->composite);
      li->composite = nullptr;
      free(li);
      return;
    }
    case KindPartSet: {
      PartSet* ps = reinterpret_cast<PartSet*>(surface);
      // Each entry holds exactly three parts, and each part's surface is freed. The null-check on
      // entries lets a set that has a count but no array be freed.
      for (int32_t i = 0; ps->entries && i < ps->count; i++)
        for (PartSetPart& part : ps->entries[i].parts) {
          FreeSurface(part.surface);
          part.surface = nullptr;
        }
      free(ps->entries);
      ps->entries = nullptr;
      free(ps);
      return;
    }
    case KindMotionClip: {
      MotionClip* mc = reinterpret_cast<MotionClip*>(surface);
      free(mc->data);
      mc->data = nullptr;
      FreeSurface(mc->frame);
      mc->frame = nullptr;
      free(mc);
      return;
    }
    default:
      free(surface->block);
      surface->block = nullptr;
      free(surface);
  }
}

Surface* CloneSurface(const Surface* surface) {
  if (!surface) return nullptr;
  Surface* copy = CreateSurface(surface->type, surface->width, surface->height);
  if (!copy) return nullptr;
  size_t bytes = size_t(surface->type) * size_t(surface->width) * size_t(surface->height);
  if (surface->type == Indexed8) memcpy(copy->block, surface->block, 1024);
  memcpy(copy->pixels, surface->pixels, bytes);
  return copy;
}
