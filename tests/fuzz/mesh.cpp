// Arbitrary bytes as a "C3" mesh entry of the scenario pack: loaded as
// mesh 0 with a texture, then flown for a few frames over a small screen,
// launches every tick, each frame drawn into the presented buffer. No
// crash, nothing read or written outside the entry, the mesh's copies, the
// renderer's blocks and the screen's buffers (ASan), no undefined
// arithmetic (UBSan).
#include "screen/mesh.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/pack.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/flyers.h"
#include "screen/screen.h"
#include "tools/packwriter.h"
#include "tools/picenc.h"

namespace {

const int kW = 40, kH = 30;
const int kFrames = 24;
std::string g_folder;
std::vector<uint8_t> g_texture;
uint32_t g_draw;

void Setup() {
  char tmpl[] = "/tmp/vantor-fuzz-mesh-XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (!made) abort();
  g_folder = std::string(made) + "/";
  // A texture whose sides are not powers of two, so its margin is drawn too.
  std::vector<uint8_t> bgra(10 * 6 * 4);
  for (size_t i = 0; i < bgra.size(); i++) bgra[i] = uint8_t(i * 53 + 7);
  PackedPictureSource picture;
  picture.kind = PackedKind::CX;
  picture.width = 10;
  picture.height = 6;
  picture.pixels = bgra.data();
  g_texture = EncodePackedPicture(picture, PackedSide::Library, false);
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  g_platform->createWindow("fuzz", kW, kH);
  if (!InitScreenWithSize(kW, kH)) abort();
}

// Every tick launches; the other draws walk a fixed sequence.
int32_t FuzzDraw(int32_t n) {
  if (n == kFlyerLaunchDraw) return 0;
  g_draw = g_draw * 1103515245u + 12345u;
  return n > 0 ? int32_t((g_draw >> 8) % uint32_t(n)) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_folder.empty()) Setup();
  HeadlessReset();  // drop recorded boxes
  // A damaged entry shows its box in every run: recorded, not printed.
  HeadlessQuietBoxes(true);
  SetBasePath(g_folder.c_str());
  ScenarioPackWriter scn;
  for (int i = 0; i < 4; i++) scn.Add(std::string("x"));
  scn.Add(std::vector<uint8_t>(data, data + size));
  scn.Add(g_texture);
  if (!scn.Write(g_folder + "ScnPac.Dat")) abort();
  ResetMeshEffect();
  g_meshEffect.randomBelow = FuzzDraw;
  g_draw = uint32_t(size);
  Setup3DScene();
  LoadMesh(kFlyerMeshKey, 0, 4);
  LoadMeshTexture(0, 0, 5);
  StartMeshFlyers();
  for (int frame = 0; frame < kFrames; frame++) {
    // Flyers move 1 or 2 of 1,024 a tick: jump them along so the whole
    // path is taken.
    for (int i = 0; i < kFlyerCount; i++) g_meshEffect.flyers[i].t += 40;
    UpdateMeshFlyers();
    DrawMeshFlyers();
  }
  StopMeshFlyers();
  Shutdown3DScene();
  return 0;
}
