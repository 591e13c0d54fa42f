/*
 * Exercises the Surface record that the image fixtures build: how big its block is per pixel type,
 * which sizes and type words CreateSurface refuses and with what g_imageError code, what
 * CloneSurface copies, and how FreeSurface dispatches on the kind word to free containers together
 * with everything they point to. Indexed8 surfaces keep a 1024-byte palette in front of their
 * pixels, while other types start their pixels at the block itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/image/image_fixtures.h"

namespace {

TEST(SurfaceRecord, BlockLayoutByType) {
  SurfacePtr indexed = MakeSurface(Indexed8, 2, 3);
  ASSERT_TRUE(indexed);
  EXPECT_EQ(indexed->pixels, indexed->block + 1024);
  // The block is the palette plus width*height bytes plus 4: 1024 + 2*3 + 4 = 1034. For Bgr24 at
  // 10 x 10 it is 300 + 4 = 304, and width 0 leaves only the 4.
  EXPECT_EQ(SurfaceBlockSize(Indexed8, 2, 3), 1034u);
  EXPECT_EQ(indexed->opacity, 255);

  SurfacePtr rgb = MakeSurface(Bgr24, 10, 10);
  ASSERT_TRUE(rgb);
  EXPECT_EQ(rgb->pixels, rgb->block);
  EXPECT_EQ(SurfaceBlockSize(Bgr24, 10, 10), 304u);

  SurfacePtr empty = MakeSurface(Bgra32, 0, 7);
  ASSERT_TRUE(empty);  // a Surface of width 0 is legal
  EXPECT_EQ(SurfaceBlockSize(Bgra32, 0, 7), 4u);
}

// Sizes come from files: a negative size or one whose bytes overflow is refused, not wrapped.
TEST(SurfaceRecord, RefusesBadSizes) {
  struct Case {
    // Error 2 is expected for negative sizes and for the type words 5 and 0. Error 1 is expected
    // when the byte count is too large, for example 65536*65536*4 = 2^34.
    int32_t type, width, height, error;
  } cases[] = {
      {Bgr24, -1, 10, 2},
      {Bgr24, 10, -5, 2},
      {Indexed8, 0x7FFFFFFF, 2, 1},
      {Bgra32, 65536, 65536, 1},
      {Bgra32, 0x40000000, 4, 1},
      {5, 1, 1, 2},
      {0, 1, 1, 2},
  };
  for (const Case& c : cases) {
    // Cleared for each case so that a code left over from an earlier case cannot satisfy the
    // check.
    g_imageError = 0;
    EXPECT_EQ(CreateSurface(c.type, c.width, c.height), nullptr) << c.width << "x" << c.height;
    EXPECT_EQ(g_imageError, c.error) << c.width << "x" << c.height;
  }
}

TEST(SurfaceRecord, CloneCopiesPixelsAndPaletteWithFullOpacity) {
  SurfacePtr src = MakeSurface(Indexed8, 3, 2);
  std::mt19937 rng(5);
  FillRandom(src.get(), rng);
  src->opacity = 100;
  SurfacePtr copy(CloneSurface(src.get()));
  ASSERT_TRUE(copy);
  // The clone's opacity is reset to 255 even though the source was set to 100.
  EXPECT_EQ(copy->opacity, 255);
  EXPECT_EQ(copy->type, Indexed8);
  // Compares the palette and the 3*2 pixel bytes in one run, because the pixels follow the palette
  // directly.
  EXPECT_EQ(memcmp(copy->block, src->block, 1024 + 6), 0);
}

// Zeroed nodes start with no children and null surfaces, so FreeSurface's walk stops at every node
// the test leaves unset.
LayerNode* Nodes(int32_t count) {
  return static_cast<LayerNode*>(calloc(size_t(count), sizeof(LayerNode)));
}

// The leak checker of the test build sees anything these frees miss.
TEST(SurfaceRecord, FreesContainersAndEverythingTheyOwn) {
  LayeredImage* layered = static_cast<LayeredImage*>(malloc(sizeof(LayeredImage)));
  layered->type = KindLayeredImage;
  layered->composite = CreateSurface(Bgra32, 2, 2);
  layered->root = Nodes(1);
  layered->root->childCount = 2;
  layered->root->children = Nodes(2);
  layered->root->children[0].surface = CreateSurface(Bgra32, 1, 1);
  layered->root->children[1].childCount = 1;
  layered->root->children[1].children = Nodes(1);
  layered->root->children[1].children[0].surface = CreateSurface(Indexed8, 1, 1);
  // The walk must reach the composite, both levels of children and the surfaces hung on them.
  FreeSurface(reinterpret_cast<Surface*>(layered));

  // A zeroed container has null composite and root pointers, and freeing it must still work.
  LayeredImage* bare = static_cast<LayeredImage*>(calloc(1, sizeof(LayeredImage)));
  bare->type = KindLayeredImage;
  FreeSurface(reinterpret_cast<Surface*>(bare));

  PartSet* parts = static_cast<PartSet*>(malloc(sizeof(PartSet)));
  parts->type = KindPartSet;
  parts->count = 2;
  parts->entries = static_cast<PartSetEntry*>(calloc(2, sizeof(PartSetEntry)));
  // Only this one part has a surface; every other part is zeroed by calloc.
  parts->entries[1].parts[2].surface = CreateSurface(Bgr24, 3, 3);
  FreeSurface(reinterpret_cast<Surface*>(parts));

  MotionClip* clip = static_cast<MotionClip*>(calloc(1, sizeof(MotionClip)));
  clip->type = KindMotionClip;
  clip->data = static_cast<uint8_t*>(malloc(10));
  clip->frame = CreateSurface(Bgr24, 2, 2);
  FreeSurface(reinterpret_cast<Surface*>(clip));

  Surface* odd = CreateSurface(Bgr24, 2, 2);
  odd->type = 7;  // an unknown kind word is freed as a plain Surface
  FreeSurface(odd);
  // Null is accepted by both free functions.
  FreeSurface(nullptr);
  FreeLayerTree(nullptr);
}

}  // namespace
