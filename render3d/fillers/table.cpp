// The table of span fillers by render mode, and their names.
#include <array>
#include <utility>

#include "render3d/fillers/fillers.h"
#include "render3d/render3d.h"

namespace {

// Indexed by ModeGroup, so the order must match the BlendGroup numbers.
const char* const kGroupNames[kBlendGroupCount] = {
    "Replace",    "Add",      "Subtract",      "Multiply",      "Dodge",      "Burn",
    "AlphaBlend", "AlphaAdd", "AlphaSubtract", "AlphaMultiply", "AlphaDodge", "AlphaBurn",
};
// Indexed by ModeLitOp and read only for lit modes.
const char* const kLitOpNames[4] = {"LitTint", "LitAdd", "LitSub", "LitMul"};

// Filler number group * 20 + variant (render_mode.h's ModeVariant) of one kind.
template <int32_t Kind, size_t Index>
constexpr TriangleFiller FillerAt() {
  constexpr int32_t group = int32_t(Index) / kFillersPerGroup;
  constexpr int32_t variant = int32_t(Index) % kFillersPerGroup;
  // The variant splits back into the template's colour, bilinear and depth arguments: index 45 is
  // group 2, variant 5, giving colour 5 / 4 - 1 = 0 (LitTint), bilinear 0 and depth 1; variants
  // 0-3 give colour -1, kUnlit.
  return &FillTriangle<Kind, group, variant / 4 - 1, (variant >> 1) & 1, variant & 1>;
}

template <int32_t Kind, size_t... Index>
constexpr std::array<TriangleFiller, kFillersPerKind> MakeFillers(std::index_sequence<Index...>) {
  return {FillerAt<Kind, Index>()...};
}

constexpr std::array<TriangleFiller, kFillersPerKind> kAffineFillers =
    MakeFillers<kSpanAffine>(std::make_index_sequence<kFillersPerKind>());
constexpr std::array<TriangleFiller, kFillersPerKind> kPerspCorrectFillers =
    MakeFillers<kSpanPerspCorrect>(std::make_index_sequence<kFillersPerKind>());

constexpr TriangleFiller FillerOfMode(int32_t mode) {
  // Banks 0 and 1 share the affine array, and bit 3 and an unlit mode's lit op are dropped, so
  // several modes hold one filler: mode 769 is bank 1, group 0, variant 1, giving
  // kAffineFillers[1].
  size_t index = size_t(ModeGroup(mode) * kFillersPerGroup + ModeVariant(mode));
  return ModeBank(mode) == kBankPerspCorrect ? kPerspCorrectFillers[index] : kAffineFillers[index];
}

template <size_t... Mode>
constexpr std::array<TriangleFiller, kRenderModeCount> MakeFillerTable(
    std::index_sequence<Mode...>) {
  return {FillerOfMode(int32_t(Mode))...};
}

}  // namespace

// Built entirely at compile time, so the table is filled before any dynamic initializer could call
// through it.
constinit const std::array<TriangleFiller, kRenderModeCount> g_triangleFillerTable =
    MakeFillerTable(std::make_index_sequence<kRenderModeCount>());

std::string FillerName(int32_t mode) {
  if (mode < 0 || mode >= kRenderModeCount) return "NoFiller";
  // Banks 0 and 1 both name the affine filler, matching the shared array.
  std::string name = ModeBank(mode) == kBankPerspCorrect ? "FillPersp" : "FillAffine";
  name += kGroupNames[ModeGroup(mode)];
  if (ModeLit(mode)) name += kLitOpNames[ModeLitOp(mode)];
  if (ModeBilinear(mode)) name += "Bilinear";
  if (ModeDepth(mode)) name += "Depth";
  return name;
}

std::string VertexSetupName(int32_t index) {
  static const char* const kNames[kVertexSetupCount] = {
      "ProjectVerticesOrtho",        "ProjectVerticesOrthoLit",
      "ProjectVerticesPerspective",  "ProjectVerticesPerspectiveLit",
      "ProjectVerticesPerspCorrect", "ProjectVerticesPerspCorrectLit",
  };
  return index >= 0 && index < kVertexSetupCount ? kNames[index] : "NoVertexSetup";
}
