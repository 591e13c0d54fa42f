// Arbitrary bytes as an update file: its header and listed files read
// through the reader the search uses, and each listed path checked.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file.h"
#include "updater/search.h"

namespace {

std::string g_path;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_path.empty()) {
    char tmpl[] = "/tmp/vantor-fuzz-update-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) abort();
    g_path = std::string(made) + "/update.dat";
  }
  if (!WriteWholeFile(g_path.c_str(), data, size)) abort();
  UpdateFileHeader header;
  std::vector<UpdateFileEntry> entries;
  if (ReadUpdateHead(g_path, &header, &entries)) {
    // What was read lies in the file.
    if (100 + 80 * entries.size() > size) abort();
    for (const UpdateFileEntry& e : entries) ListedPathFits(e, "/games/x/");
  } else if (!entries.empty() || header.title[0] || header.fromVersion) {
    abort();
  }
  return 0;
}
