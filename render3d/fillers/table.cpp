// The table of span fillers by render mode, and their names.
#include <array>
#include <utility>

#include "platform/platform.h"
#include "render3d/fillers/fillers.h"
#include "render3d/render3d.h"

namespace {

const char* const kGroupNames[kBlendGroupCount] = {
    "Replace",    "Add",      "Subtract",      "Multiply",      "Dodge",      "Burn",
    "AlphaBlend", "AlphaAdd", "AlphaSubtract", "AlphaMultiply", "AlphaDodge", "AlphaBurn",
};
const char* const kLitOpNames[4] = {"LitTint", "LitAdd", "LitSub", "LitMul"};

// Affine filler number group * 20 + variant (render_mode.h's ModeVariant).
template <size_t Index>
constexpr TriangleFiller AffineFillerAt() {
  constexpr int32_t group = int32_t(Index) / kFillersPerGroup;
  constexpr int32_t variant = int32_t(Index) % kFillersPerGroup;
  return &FillAffine<group, variant / 4 - 1, (variant >> 1) & 1, variant & 1>;
}

template <size_t... Index>
constexpr std::array<TriangleFiller, kAffineFillerCount> MakeAffineFillers(
    std::index_sequence<Index...>) {
  return {AffineFillerAt<Index>()...};
}

constexpr std::array<TriangleFiller, kAffineFillerCount> kAffineFillers =
    MakeAffineFillers(std::make_index_sequence<kAffineFillerCount>());

constexpr TriangleFiller FillerOfMode(int32_t mode) {
  if (ModeBank(mode) == kBankPerspCorrect) return FillPerspCorrectNotBuilt;
  return kAffineFillers[size_t(ModeGroup(mode) * kFillersPerGroup + ModeVariant(mode))];
}

template <size_t... Mode>
constexpr std::array<TriangleFiller, kRenderModeCount> MakeFillerTable(
    std::index_sequence<Mode...>) {
  return {FillerOfMode(int32_t(Mode))...};
}

void CountNotBuilt(const char* what) {
  if (g_raster.notBuiltCalls++ == 0) DebugTrace("render3d: %s is not built yet\n", what);
}

}  // namespace

constinit const std::array<TriangleFiller, kRenderModeCount> g_triangleFillerTable =
    MakeFillerTable(std::make_index_sequence<kRenderModeCount>());

void FillPerspCorrectNotBuilt(const MeshTriangle*) {
  CountNotBuilt("the perspective-correct filler bank");
}

void ProjectVerticesPerspCorrectNotBuilt() {
  CountNotBuilt("the perspective-correct vertex setup");
}

std::string FillerName(int32_t mode) {
  if (mode < 0 || mode >= kRenderModeCount) return "NoFiller";
  if (ModeBank(mode) == kBankPerspCorrect) return "FillPerspCorrectNotBuilt";
  std::string name = "FillAffine";
  name += kGroupNames[ModeGroup(mode)];
  if (ModeLit(mode)) name += kLitOpNames[ModeLitOp(mode)];
  if (ModeBilinear(mode)) name += "Bilinear";
  if (ModeDepth(mode)) name += "Depth";
  return name;
}

std::string VertexSetupName(int32_t index) {
  static const char* const kNames[kVertexSetupCount] = {
      "ProjectVerticesOrtho",
      "ProjectVerticesOrthoLit",
      "ProjectVerticesPerspective",
      "ProjectVerticesPerspectiveLit",
      "ProjectVerticesPerspCorrectNotBuilt",
      "ProjectVerticesPerspCorrectNotBuilt",
  };
  return index >= 0 && index < kVertexSetupCount ? kNames[index] : "NoVertexSetup";
}
