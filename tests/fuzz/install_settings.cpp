// Arbitrary bytes as the install settings file: lookups of the keys the
// updater reads, and a write, which must read back as written and leave
// every byte before its line as it was.
#include "updater/install_settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string value;
  // A section name taken from the input's first line, as a damaged key
  // from an update file could name one.
  std::string section = text.substr(0, std::min<size_t>(text.find('\n'), 16));
  for (const char* key : {"InstDIR", "Verson", "Voice", "VoiceCD"}) {
    for (const std::string& s : {std::string("GAME"), section})
      if (ProfileFind(text, s, key, &value)) ProfileParseInt(value, 0);
  }
  std::string written = text;
  if (ProfileSet(&written, "GAME", "Verson", "101")) {
    if (!ProfileFind(written, "GAME", "Verson", &value) || value != "101") abort();
    // Only bytes are added or replaced at one place: what comes before
    // it, and what comes after it, are the input's.
    size_t head = 0;
    while (head < text.size() && head < written.size() && text[head] == written[head]) head++;
    size_t tail = 0;
    while (tail < text.size() - head && tail < written.size() - head &&
           text[text.size() - 1 - tail] == written[written.size() - 1 - tail])
      tail++;
    if (written.size() - head - tail > 64) abort();
  }
  return 0;
}
