// Arbitrary bytes as the settings file: the header read at start-up, the
// block read by the script, and a write over it (which reads its flag part).
#include "data/env_file.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/pack.h"
#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tools/game/fuzzseeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = "/tmp/vantor-fuzz-env-" + std::to_string(getpid());
  static bool started = false;
  if (!started) {
    HeadlessReset();
    PlatformStart(PlatformHeadlessBackend());
    MakeDirectory(dir.c_str());
    SetBasePath((dir + "/").c_str());
    started = true;
  }
  HeadlessReset();  // drop recorded boxes
  std::string path = dir + "/env.dat";
  if (!WriteWholeFile(path.c_str(), data, size)) return 0;
  std::vector<uint8_t> flags(kFuzzEnvFlagBytes, 0);
  std::vector<int32_t> globals(kFuzzEnvGlobals, 0);
  EnvVariables vars{flags.data(),    kFuzzEnvFlagBytes, globals.data(),
                    kFuzzEnvGlobals, kFuzzEnvRanges,    3,
                    kFuzzEnvTotal};
  EnvHeader header{};
  if (InitEnvFile(&header, vars) == kEnvLoaded) {
    // The strings end within their fields.
    if (header.fontFace[kEnvTextBytes - 1] || header.saveFileName[kEnvTextBytes - 1] ||
        header.saveFileName[0] == 0)
      abort();
  }
  ReadEnvFile(vars);
  // What was written reads back whole.
  if (WriteEnvFile(header, vars) && ReadEnvFile(vars) != 1) abort();
  return 0;
}
