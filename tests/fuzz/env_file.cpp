// Arbitrary bytes as the settings file: the header read at start-up, the
// block read by the script, and a write over it (which reads its flag part).
#include "data/env_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tools/game/fuzzseeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = FuzzGameFolder("env");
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
