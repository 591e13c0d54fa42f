// Arbitrary bytes as a cel-animation block: loaded (its frame records read
// from a small scenario pack of real pictures), toned, and run by the frame
// tick to its end or for a bounded number of ticks, then finished. No
// crash, no hang, nothing read or written outside the block and the
// buffers.
#include "screen/anim.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/pack.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "screen/tone.h"
#include "tests/support/packed_entries.h"
#include "tools/packwriter.h"

namespace {

const int kTickLimit = 64;
std::string g_folder;

std::vector<uint8_t> Picture(PackedKind kind, int w, int h) {
  std::vector<uint8_t> pixels(size_t(w) * h * PackedKindBpp(kind)), alpha(size_t(w) * h);
  std::vector<uint8_t> palette(768);
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i * 37 + 11);
  for (size_t i = 0; i < alpha.size(); i++) alpha[i] = uint8_t(i * 53);
  for (size_t i = 0; i < palette.size(); i++) palette[i] = uint8_t(i);
  return ShowPictureEntry(kind, 3, 2, w, h, pixels.data(), alpha.data(), palette.data());
}

// Entries 0:0-0:3 are not pictures; 0:4 CF, 0:5 CB, 0:6 CT, 0:7 CC, 0:8 CX.
void Setup() {
  char tmpl[] = "/tmp/vantor-fuzz-anim-XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (!made) abort();
  g_folder = std::string(made) + "/";
  ScenarioPackWriter scn;
  for (int i = 0; i < 4; i++) scn.Add(std::string("not a picture"));
  scn.Add(Picture(PackedKind::CF, 8, 6));
  scn.Add(Picture(PackedKind::CB, 5, 4));
  scn.Add(Picture(PackedKind::CT, 4, 4));
  scn.Add(Picture(PackedKind::CC, 3, 3));
  scn.Add(Picture(PackedKind::CX, 2, 2));
  if (!scn.Write(g_folder + "ScnPac.Dat")) abort();
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  g_platform->createWindow("fuzz", 40, 30);
  if (!InitScreenWithSize(40, 30)) abort();
  uint8_t* table = static_cast<uint8_t*>(malloc(kToneTableSize));
  for (int i = 0; i < kToneTableSize; i++) table[i] = uint8_t(i ^ (i >> 8));
  SetToneTable(table, kToneTableSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_folder.empty()) Setup();
  HeadlessReset();  // drop recorded boxes
  // A damaged entry shows its box in every run: recorded, not printed.
  HeadlessQuietBoxes(true);
  SetBasePath(g_folder.c_str());
  // The first byte picks the colour mode and the slot's offsets.
  int first = size ? data[0] : 0;
  SetColorMode(first & 1);
  ResetAnimState();
  uint8_t* block = static_cast<uint8_t*>(malloc(size ? size : 1));
  if (size) memcpy(block, data, size);
  LoadAnimSlot(first % kAnimSlotCount, block, uint32_t(size));
  int slot = first % kAnimSlotCount;
  ListAnimSlot(slot);
  g_anim.slots[slot].x = (first & 2) ? -1 : (first >> 2) - 20;
  g_anim.slots[slot].y = (first & 4) ? -1 : (first >> 3) - 10;
  ApplyToneToAnimSlots(-1);
  StartAnimSlot(slot);
  uint32_t now = 0;
  for (int tick = 0; tick < kTickLimit && g_anim.slots[slot].state != kAnimOff; tick++) {
    // Past the longest wait a program can ask for.
    now += 1400000;
    HeadlessSetClock(now);
    TickAnimSlots();
    if (tick == kTickLimit / 2) g_anim.slots[slot].state = kAnimStopAtEnd;
  }
  StartAnimSlot(slot);
  FinishRunningAnimSlots();
  ResetAnimState();
  return 0;
}
