// Render modes: the number 0-2303 that names a draw's vertex setup and span filler.
//
//   mode = bank * 768 + group * 64 + litOp * 16 + bit3 * 8 + lit * 4 + bilinear * 2 + depth
//
// Bank 0 projects orthographically and bank 1 in perspective, both with the same 240 affine
// fillers; bank 2 is the perspective-correct bank. Bit 3 selects nothing, and the lit op counts
// only when the lit bit is set, so each group has 20 fillers: 4 unlit and 16 lit.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct MeshTriangle;

enum BlendGroup : int32_t {
  kGroupReplace = 0,
  kGroupAdd = 1,
  kGroupSubtract = 2,
  kGroupMultiply = 3,
  kGroupDodge = 4,
  kGroupBurn = 5,
  kGroupAlphaBlend = 6,
  kGroupAlphaAdd = 7,
  kGroupAlphaSubtract = 8,
  kGroupAlphaMultiply = 9,
  kGroupAlphaDodge = 10,
  kGroupAlphaBurn = 11,
};

enum LitOp : int32_t { kLitTint = 0, kLitAdd = 1, kLitSub = 2, kLitMul = 3 };

enum : int32_t {
  kModeDepthBit = 1,
  kModeBilinearBit = 2,
  kModeLitBit = 4,
  kModesPerBank = 768,
  kModesPerGroup = 64,
  kBankCount = 3,
  kRenderModeCount = kBankCount * kModesPerBank,  // 2304
  kBlendGroupCount = 12,
  kFillersPerGroup = 20,
  kFillersPerKind = kBlendGroupCount * kFillersPerGroup,  // 240 affine, 240 perspective-correct
  kVertexSetupCount = kBankCount * 2,
  // The filler template's colour parameter for an unlit filler (lit ones take their LitOp).
  kUnlit = -1,
};

enum RenderBank : int32_t { kBankOrtho = 0, kBankPerspective = 1, kBankPerspCorrect = 2 };

// The one render mode the engine itself draws with: bank 1, Replace, unlit, nearest, depth.
enum : int32_t { kModeFlyingMesh = 769 };

constexpr int32_t ModeBank(int32_t mode) { return mode / kModesPerBank; }
constexpr int32_t ModeGroup(int32_t mode) { return (mode % kModesPerBank) / kModesPerGroup; }
constexpr int32_t ModeLit(int32_t mode) { return (mode >> 2) & 1; }
constexpr int32_t ModeLitOp(int32_t mode) { return (mode >> 4) & 3; }
constexpr int32_t ModeBilinear(int32_t mode) { return (mode >> 1) & 1; }
constexpr int32_t ModeDepth(int32_t mode) { return mode & 1; }
// The filler template's colour parameter: kUnlit or the LitOp.
constexpr int32_t ModeColour(int32_t mode) { return ModeLit(mode) ? ModeLitOp(mode) : kUnlit; }
// The filler's place among the 20 of its group: colour variant (unlit, then the four lit ops)
// times 4, plus bilinear times 2, plus depth.
constexpr int32_t ModeVariant(int32_t mode) {
  return (ModeColour(mode) + 1) * 4 + ModeBilinear(mode) * 2 + ModeDepth(mode);
}
constexpr int32_t VertexSetupIndex(int32_t mode) { return ModeBank(mode) * 2 + ModeLit(mode); }

typedef void (*TriangleFiller)(const MeshTriangle* triangle);
typedef void (*VertexSetup)();

// Indexed by render mode (0-2303) and by VertexSetupIndex (0-5).
extern const std::array<TriangleFiller, kRenderModeCount> g_triangleFillerTable;
extern const VertexSetup g_vertexSetupTable[kVertexSetupCount];

// The name of the filler the table holds for the mode ("FillAffineReplaceDepth",
// "FillPerspAlphaDodgeLitTint"), or "NoFiller" for a mode outside 0-2303.
std::string FillerName(int32_t mode);
std::string VertexSetupName(int32_t index);
