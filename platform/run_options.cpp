#include "platform/run_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/instance.h"
#include "platform/platform.h"

RunOptionResult ParseRunOption(const char* program, int argc, char** argv, int* i,
                               RunOptions* out) {
  const char* a = argv[*i];
  bool valued =
      strcmp(a, "--run-ms") == 0 || strcmp(a, "--input") == 0 || strcmp(a, "--transcript") == 0;
  if (strcmp(a, "--headless") == 0) {
    out->headless = true;
    return RunOptionResult::Taken;
  }
  if (!valued) return RunOptionResult::NotOurs;
  if (*i + 1 >= argc) {
    fprintf(stderr, "%s: %s needs a value\n", program, a);
    return RunOptionResult::Bad;
  }
  const char* v = argv[++*i];
  if (strcmp(a, "--run-ms") == 0) {
    char* end;
    out->runMs = static_cast<uint32_t>(strtoul(v, &end, 10));
    if (*end || out->runMs == 0) {
      fprintf(stderr, "%s: bad --run-ms value %s\n", program, v);
      return RunOptionResult::Bad;
    }
  } else if (strcmp(a, "--input") == 0) {
    out->input = v;
  } else {
    out->transcript = v;
  }
  return RunOptionResult::Taken;
}

int StartRun(const char* program, const RunOptions& o) {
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
      if (!ReadWholeFile(o.input, &text) || !HeadlessLoadInput(text, &error)) {
        fprintf(stderr, "%s: %s: %s\n", program, o.input,
                error.empty() ? "cannot read" : error.c_str());
        TranscriptClose();
        PlatformStop();
        return 2;
      }
    }
    HeadlessSetEndTime(o.runMs);
  }
  return 0;
}

void EndRun() {
  TranscriptLine("end");
  TranscriptClose();
  PlatformStop();
}
