// The voice index and clip reads on arbitrary files: the input's first two
// bytes give the length of "voice0.dat" (the index), the rest is
// "voice1.dat"; the first voices are played from them.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "data/pack.h"
#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "sound/channels.h"
#include "sound/state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    std::string d = "/tmp/vantor-fuzz-voice-" + std::to_string(getpid());
    MakeDirectory(d.c_str());
    PlatformStart(PlatformHeadlessBackend());
    return d;
  }();
  if (size < 2) return 0;
  size_t indexBytes = std::min<size_t>(size - 2, data[0] | (data[1] << 8));
  if (!WriteWholeFile((dir + "/voice0.dat").c_str(), data + 2, indexBytes) ||
      !WriteWholeFile((dir + "/voice1.dat").c_str(), data + 2 + indexBytes, size - 2 - indexBytes))
    return 0;
  SetBasePath((dir + "/").c_str());
  CopySoundFolders();
  StartSoundSystem();
  for (int voice = 0; voice < 4; voice++) PlayVoice(voice, voice & 1);
  ResetSoundLayer();
  HeadlessReset();
  return 0;
}
