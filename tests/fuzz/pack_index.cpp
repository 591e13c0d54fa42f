// Arbitrary bytes as the main data pack: load an index from them (with and
// without the disk cache) and then every entry it lists.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/bytes.h"
#include "data/pack.h"
#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

// Compiled here rather than taken from the data library, so that the
// fuzzer's coverage instrumentation (given to this target only) reaches the
// index and entry readers.
#include "data/pack.cpp"    // NOLINT(bugprone-suspicious-include)
#include "data/unpack.cpp"  // NOLINT(bugprone-suspicious-include)

namespace {

std::string g_folder;

void Setup() {
  char tmpl[] = "/tmp/vantor-fuzz-pack-XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (!made) abort();
  g_folder = std::string(made) + "/";
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_folder.empty()) Setup();
  HeadlessReset();  // drop recorded boxes
  ResetPackState();
  SetBasePath(g_folder.c_str());
  FileDelete((g_folder + "ArchCash.Dat").c_str());
  if (!WriteWholeFile((g_folder + "ArchPac.Dat").c_str(), data, size)) abort();

  // The first byte picks the index offset and the cache switch; the rest of
  // the input is also the file, so offsets can point anywhere in it.
  int32_t offset = 0;
  if (size > 0) {
    g_packs.cacheEnabled = data[0] & 1;
    if ((data[0] & 0x80) && size >= 4) offset = static_cast<int32_t>(LoadLe32(data + size - 4));
    if (data[0] & 0x40) offset = static_cast<int32_t>(data[0] & 0x3f);
  }
  if (LoadArchiveIndex(offset)) {
    for (int32_t i = 0; i < g_packs.archiveEntryCount + 2; i++) {
      uint32_t length = 0;
      uint8_t* entry = LoadPackEntry(1, i - 1, &length);
      if (entry) {
        // Touch every byte so a wrong length shows.
        volatile uint8_t sum = 0;
        for (uint32_t k = 0; k < length; k++) sum = static_cast<uint8_t>(sum + entry[k]);
      }
      free(entry);
      // Twice with the cache: the second read comes from the copy.
      if (g_packs.cacheEnabled) free(LoadPackEntry(1, i - 1, &length));
    }
    if (g_packs.archiveEntryCount > 0 && OpenStoredPackEntry(1, 0) > 0) ClosePackFile();
  }
  ResetPackState();
  return 0;
}
