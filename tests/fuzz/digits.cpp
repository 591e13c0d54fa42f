// Arbitrary bytes as a digit sheet (each layout, by the tag the bytes
// carry and with "CP" put in front), then numbers drawn with it at places
// and field widths taken from the bytes, in both colour modes and to every
// target. No crash, nothing read past the sheet or written past the frame.
#include "screen/digits.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "data/bytes.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace {

bool g_ready = false;

void Setup() {
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  g_platform->createWindow("fuzz", 40, 24);
  if (!InitScreenWithSize(40, 24)) abort();
  g_ready = true;
}

int32_t Word(const uint8_t* data, size_t size, size_t at) {
  return size >= at + 4 ? int32_t(LoadLe32(data + at)) : int32_t(at * 7919);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_ready) Setup();
  ResetDigitState();
  std::vector<uint8_t> file(data, data + size);
  LoadDigitSheetData(file.data(), file.size());
  if (file.size() >= 2) {
    file[0] = 'C';
    file[1] = 'P';
    LoadDigitSheetData(file.data(), file.size());
  }
  for (int round = 0; round < 6; round++) {
    SetColorMode(round & 1);
    g_digits.drawTarget = round / 2;
    g_digits.digitBackground = round;
    g_digits.digitCount = Word(data, size, 4 + round) % 40;
    int x = Word(data, size, 8 + round) % 64, y = Word(data, size, 12 + round) % 40;
    DrawNumber(x, y, Word(data, size, 16 + round), Word(data, size, 20 + round), round % 3,
               round & 1);
  }
  ResetDigitState();
  return 0;
}
