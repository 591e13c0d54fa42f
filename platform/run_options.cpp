/*
 * Parses the options every program takes for a run, one argv word at a time, then starts and stops
 * the platform layer from them. ParseRunOption fills RunOptions and moves the index past a value.
 * StartRun chooses the backend and starts it, opens the transcript and loads the headless input,
 * stopping what it started if a later step fails. EndRun is its counterpart.
 */
#include "platform/run_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/instance.h"
#include "platform/platform.h"

namespace {

// A count of milliseconds: decimal digits only (no sign, no blanks), from 1
// to the largest the 32-bit clock holds. strtoul would take "-5" as a huge
// number and cut an overflowing one to its limit without a word.
bool ParseMilliseconds(const char* text, uint32_t* out) {
  uint64_t value = 0;
  if (!*text) return false;
  for (const char* c = text; *c; c++) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(*c - '0');
    // Checked after each digit, so the value stays far inside 64 bits; "4294967296" fails on its
    // last digit.
    if (value > UINT32_MAX) return false;
  }
  // "0" and "000" pass the digit test and are refused here.
  if (value == 0) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

RunOptionResult Refuse(const char* program, const char* usage, const std::string& why) {
  // The usage text follows the reason and must end its own line.
  fprintf(stderr, "%s: %s\n%s", program, why.c_str(), usage);
  return RunOptionResult::Bad;
}

}  // namespace

RunOptionResult ParseRunOption(const char* program, const char* usage, int argc, char** argv,
                               int* i, RunOptions* out) {
  const char* a = argv[*i];
  bool valued =
      strcmp(a, "--run-ms") == 0 || strcmp(a, "--input") == 0 || strcmp(a, "--transcript") == 0;
  if (strcmp(a, "--headless") == 0) {
    out->headless = true;
    return RunOptionResult::Taken;
  }
  if (!valued) return RunOptionResult::NotOurs;
  // A missing value leaves *i unmoved.
  if (!OptionValuePresent(argc, argv, *i))
    return Refuse(program, usage, std::string(a) + " needs a value");
  // Consumes the value, so the caller's next word is the one after it.
  const char* v = argv[++*i];
  if (strcmp(a, "--run-ms") == 0) {
    // On failure runMs keeps its earlier value, since ParseMilliseconds writes only on success.
    if (!ParseMilliseconds(v, &out->runMs))
      return Refuse(program, usage,
                    std::string("bad ") + a + " value " + v +
                        " (a whole number of milliseconds from 1 to 4294967295)");
  } else if (strcmp(a, "--input") == 0) {
    // Stores the argv pointer itself, so argv must outlive the options.
    out->input = v;
  } else {
    out->transcript = v;
  }
  return RunOptionResult::Taken;
}

bool OptionValuePresent(int argc, char** argv, int i) {
  // "--run-ms --headless" lacks its value: the next option is not one.
  return i + 1 < argc && strncmp(argv[i + 1], "--", 2) != 0;
}

int StartRun(const char* program, const RunOptions& o) {
  // The headless reset and signal catching come before the backend starts.
  const PlatformBackend* backend = o.headless ? PlatformHeadlessBackend() : PlatformSdlBackend();
  if (o.headless) {
    HeadlessReset();
    CatchEndSignals();
  }
  if (!PlatformStart(backend)) {
    fprintf(stderr, "%s: the %s backend cannot start\n", program, backend->name);
    return 1;
  }
  if (o.transcript && !TranscriptOpen(o.transcript)) {
    fprintf(stderr, "%s: cannot write %s\n", program, o.transcript);
    PlatformStop();
    return 1;
  }
  if (o.headless) {
    if (o.input) {
      std::string text, error;
      // An empty error means the file could not be read, and a bad input file ends with 2 rather
      // than 1.
      if (!ReadWholeFile(PlayerPath(o.input).c_str(), &text) || !HeadlessLoadInput(text, &error)) {
        fprintf(stderr, "%s: %s: %s\n", program, o.input,
                error.empty() ? "cannot read" : error.c_str());
        TranscriptClose();
        PlatformStop();
        return 2;
      }
    }
  }
  // Without --run-ms, the 0 default is passed on as it is.
  g_platform->setRunEnd(o.runMs);
  return 0;
}

void EndRun() {
  TranscriptLine("end");
  TranscriptClose();
  PlatformStop();
}
