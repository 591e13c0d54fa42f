// WAVE conversion (PCM and MS ADPCM) on arbitrary bytes.
#include "sound/wave.h"

#include <cstdint>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "sound/state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = PlatformStart(PlatformHeadlessBackend());
  (void)started;
  std::vector<uint8_t> image(data, data + size);  // exactly sized: reads past it are caught
  if (DecodeWave(image.data(), image.size())) {
    // The converted image must hold what its header says.
    volatile uint8_t sink = 0;
    const uint8_t* w = g_sound.convertedWave;
    uint32_t n = WaveImageDataLength(w);
    for (uint32_t i = 0; i < n; i += 97) sink = sink + WaveImageData(w)[i];
    if (n) sink = sink + WaveImageData(w)[n - 1];
  }
  FreeWaveBuffer();
  // One block decoded directly, with the channel count and frames from the
  // first bytes.
  if (size >= 2) {
    int channels = 1 + (data[0] & 1);
    int frames = data[1] * 4;
    std::vector<int16_t> out(static_cast<size_t>(frames + 2) * channels);
    DecodeMsAdpcmBlock(data + 2, static_cast<uint32_t>(size - 2), channels, frames, out.data());
  }
  HeadlessReset();
  return 0;
}
