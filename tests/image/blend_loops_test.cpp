// Every blend loop (mode x kind x target x source type, in each instruction-set build the
// processor can run) against the slow reference blender, byte for byte.
#include "image/blend_loops.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "image/blend.h"
#include "image/blit.h"
#include "tests/image/image_fixtures.h"
#include "tests/support/reference_blend.h"

namespace {

// (loop set, kind, target type, source type, mode)
using LoopCase = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>;

// SetUp builds the tables and picks the loop build under test. TearDown passes -1 after every test
// so no build choice carries into other tests.
class BlendLoopTest : public testing::TestWithParam<LoopCase> {
 protected:
  void SetUp() override {
    BuildToneTables();
    // Builds numbered at or above BlendLoopSetCount are skipped rather than failed.
    if (std::get<0>(GetParam()) >= BlendLoopSetCount())
      GTEST_SKIP() << "this processor cannot run that build of the loops";
    SelectBlendLoops(std::get<0>(GetParam()));
  }
  void TearDown() override { SelectBlendLoops(-1); }
};

struct Placement {
  int32_t x, y;           // centre
  int32_t width, height;  // stretched size (plain and masked: the source's)
};

TEST_P(BlendLoopTest, MatchesReferenceByteForByte) {
  auto [set, kind, dstType, srcType, mode] = GetParam();
  // Opacity edges 0, 1, 254 and 255 plus a middle value.
  const int32_t opacities[] = {0, 1, 128, 254, 255};
  // Progress 510 and its neighbours 509 and 255, with 0, span the masked weights; other kinds run
  // only at 0.
  const int32_t progresses[] = {0, 255, 509, 510};
  // Inside, clipped on the left and top, clipped on the right and bottom; for stretches also
  // a shrink and a grow by 1.5.
  const Placement placements[] = {
      {9, 7, 13, 7}, {2, 1, 9, 10}, {17, 11, 20, 5}, {8, 6, 19, 11}, {10, 8, 6, 3}};
  // The seed depends on kind, types and mode but not on the build, so both builds see identical
  // data. For example, kind 1, target 4, source 3, mode 2 gives ((1 * 4 + 4) * 8 + 3) * 8 + 2 =
  // 538, seed 1538.
  std::mt19937 rng(uint32_t(1000 + ((kind * 4 + dstType) * 8 + srcType) * 8 + mode));
  SurfacePtr src = MakeSurface(srcType, 13, 7);
  FillRandom(src.get(), rng);
  std::vector<uint8_t> mask(13 * 7);
  for (uint8_t& m : mask) m = uint8_t(rng());
  // Forces the extreme mask bytes into the first four pixels whatever the generator gave.
  mask[0] = 255, mask[1] = 0, mask[2] = 254, mask[3] = 1;

  int32_t runs = 0;
  for (int32_t opacity : opacities)
    for (int32_t progress : progresses) {
      if (kind != KindMasked && progress != 0) continue;
      for (const Placement& at : placements) {
        // Plain and masked blits ignore the placement size, so of the stretch-only sizes they keep
        // just the two clipped placements plus the first; that gives them 3 placements against 5
        // for stretches.
        if (kind != KindStretched && at.width != 13) {
          if (&at != &placements[1] && &at != &placements[2]) continue;
        }
        SurfacePtr dst = MakeSurface(dstType, 19, 13);
        FillRandom(dst.get(), rng);
        // Alternates bottom-up and top-down views from run to run.
        bool bottomUp = (runs % 2) == 1;
        // The loop under test writes through the view while the reference writes into dst, so
        // FirstDifference compares the two results.
        CanaryView view(dst.get(), bottomUp);
        src->opacity = opacity;
        int32_t result = 0;
        if (kind == KindPlain) {
          result = BlitSurfaceToView(view.view, src.get(), at.x, at.y, mode);
          ReferenceBlit(dst.get(), src.get(), at.x, at.y, mode);
        } else if (kind == KindStretched) {
          result =
              StretchBlitSurfaceToView(view.view, src.get(), at.width, at.height, at.x, at.y, mode);
          ReferenceStretchBlit(dst.get(), src.get(), at.width, at.height, at.x, at.y, mode);
        } else {
          result = BlitSurfaceMaskedToView(view.view, src.get(), mask.data(), at.x, at.y, mode,
                                           progress);
          ReferenceBlitMasked(dst.get(), src.get(), mask.data(), at.x, at.y, mode, progress);
        }
        SCOPED_TRACE("opacity " + std::to_string(opacity) + " progress " +
                     std::to_string(progress) + " at " + std::to_string(at.x) + "," +
                     std::to_string(at.y) + " size " + std::to_string(at.width) + "x" +
                     std::to_string(at.height) + (bottomUp ? " bottom-up" : " top-down"));
        EXPECT_EQ(result, 0);
        // -1 means every byte matched.
        EXPECT_EQ(view.FirstDifference(dst.get()), -1);
        EXPECT_TRUE(view.CanariesIntact());
        runs++;
      }
    }
  // Guards against the filters above leaving no runs at all.
  EXPECT_GT(runs, 0);
}

std::string LoopCaseName(const testing::TestParamInfo<LoopCase>& info) {
  static const char* kinds[] = {"Plain", "Stretched", "Masked"};
  static const char* modes[] = {"Alpha", "Add", "Sub", "Multiply", "Dodge", "Burn", "SoftLight"};
  auto [set, kind, dstType, srcType, mode] = info.param;
  // Types times 8 give bits, so set 1, masked, 4 from 1, mode 6 is named
  // Avx2MaskedTo32From8SoftLight.
  return std::string(set ? "Avx2" : "Base") + kinds[kind] + "To" + std::to_string(dstType * 8) +
         "From" + std::to_string(srcType * 8) + modes[mode];
}

// 2 x 3 x 2 x 4 x 7 = 336 cases; those of build 1 skip on processors with fewer builds.
INSTANTIATE_TEST_SUITE_P(AllLoops, BlendLoopTest,
                         testing::Combine(testing::Values(0, 1),
                                          testing::Values(KindPlain, KindStretched, KindMasked),
                                          testing::Values(3, 4), testing::Values(1, 2, 3, 4),
                                          testing::Range(0, 7)),
                         LoopCaseName);

// The converting copies, against the reference, in each build.
TEST(ConvertBlitLoops, MatchReference) {
  for (int32_t set = 0; set < BlendLoopSetCount(); set++) {
    SelectBlendLoops(set);
    for (int32_t dstType = 3; dstType <= 4; dstType++)
      for (int32_t srcType = 1; srcType <= 4; srcType++) {
        std::mt19937 rng(uint32_t(dstType * 10 + srcType));
        SurfacePtr src = MakeSurface(srcType, 11, 6);
        SurfacePtr dst = MakeSurface(dstType, 9, 8);
        FillRandom(src.get(), rng);
        FillRandom(dst.get(), rng);
        // Even source types get a bottom-up view and odd ones top-down, so both orientations are
        // covered.
        CanaryView view(dst.get(), srcType % 2 == 0);
        SCOPED_TRACE("set " + std::to_string(set) + " to " + std::to_string(dstType) + " from " +
                     std::to_string(srcType));
        EXPECT_EQ(ConvertBlitToView(view.view, src.get(), 3, 5), 0);
        ReferenceConvertBlit(dst.get(), src.get(), 3, 5);
        EXPECT_EQ(view.FirstDifference(dst.get()), -1);
        EXPECT_TRUE(view.CanariesIntact());
      }
  }
  // Resets with -1 because the loop left the last build selected.
  SelectBlendLoops(-1);
}

}  // namespace
