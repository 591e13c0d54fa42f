// The in-memory image record and the containers that share its kind word.
#pragma once

#include <cstddef>
#include <cstdint>

enum SurfaceType : int32_t {
  Indexed8 = 1,  // one byte, an index into the 256-entry palette before the pixels
  Rgb555 = 2,    // 16-bit word: blue bits 0-4, green 5-9, red 10-14
  Bgr24 = 3,     // blue, green, red
  Bgra32 = 4,    // blue, green, red, alpha
};

enum : int32_t { KindLayeredImage = 5, KindPartSet = 6, KindMotionClip = 8 };

// Rows run top-down, packed: pixel (x, y) is at pixels + (y * width + x) * type.
struct Surface {
  int32_t type;
  int32_t width;
  int32_t height;
  uint8_t* pixels;
  uint8_t* block;  // owned; for type 1 the palette fills its first 1024 bytes
  int32_t opacity;
};

struct LayerNode {
  char name[256];
  int32_t isGroup;
  int32_t centreX, centreY;
  Surface* surface;
  int32_t childCount;
  LayerNode* children;  // one block of childCount nodes
};

struct LayeredImage {
  int32_t type;  // 5
  Surface* composite;
  LayerNode* root;
};

struct PartSetPart {
  int32_t x, y, width, height;
  Surface* surface;
};

struct PartSetEntry {
  uint8_t header[32];  // the entry header as stored in the file
  PartSetPart parts[3];
};

struct PartSet {
  int32_t type;  // 6
  int32_t count;
  PartSetEntry* entries;
};

struct MotionClip {
  int32_t type;  // 8
  int32_t reserved0, reserved1;
  int32_t clip;
  uint32_t startTime;
  int32_t frameNumber;
  int32_t nextFrame;
  uint8_t* data;
  Surface* frame;
};

// The image library's error word: 0 ok, 1 out of memory, 2 bad or
// unsupported data, 4 file not created, 5 no decoder accepted the data.
extern int32_t g_imageError;

// Make a Surface of the type and size; pixels and palette are not cleared.
// Null with g_imageError 1 when memory runs out, 2 for a type outside 1-4 or
// a negative size; sizes whose block would exceed 2 GiB count as out of memory.
Surface* CreateSurface(int32_t type, int32_t width, int32_t height);
// Free a Surface or a container (dispatching on the kind word); null is fine.
void FreeSurface(Surface* surface);
// Free a layer node's children, their blocks and its surface, not the node.
void FreeLayerTree(LayerNode* node);
// A copy with the same type, size, pixels (and palette); opacity 255.
Surface* CloneSurface(const Surface* surface);
// The block size CreateSurface allocates, or 0 when it would refuse.
size_t SurfaceBlockSize(int32_t type, int32_t width, int32_t height);
// Back to the start-up state: error word 0, the library side's stream state
// cleared, blend loops chosen for this processor again.
void ResetImageLibrary();
// The image library's records and those of the layers below.
void ResetImageLayer();
void* MemAlloc(size_t size);
void* MemRealloc(void* block, size_t size);
