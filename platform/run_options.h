// The options every program of the project takes for a run: the backend,
// an end time, scripted input and the transcript. The engine and the
// updater parse them alike and start the platform layer from them.
#pragma once

#include <cstdint>

struct RunOptions {
  bool headless = false;
  uint32_t runMs = 0;
  const char* input = nullptr;
  const char* transcript = nullptr;
};

enum class RunOptionResult { Taken, NotOurs, Bad };

// Takes argv[*i] (and the value after it, moving *i past it) when it is
// "--headless", "--run-ms N", "--input FILE" or "--transcript FILE". Bad
// after printing why, prefixed by program, and then the usage text: a value
// that is missing (the next word is another option) or, for --run-ms, not a
// whole number from 1 to 4294967295. The caller then ends with status 2.
RunOptionResult ParseRunOption(const char* program, const char* usage, int argc, char** argv,
                               int* i, RunOptions* out);
// Whether option argv[i] is followed by its value (a word that is not
// itself an option).
bool OptionValuePresent(int argc, char** argv, int i);

// Starts the backend the options choose, opens the transcript and loads the
// scripted input. Returns 0, or the exit status to end with after printing
// why (everything it started is stopped again).
int StartRun(const char* program, const RunOptions& options);
// The transcript's last line, then the transcript and the backend closed.
void EndRun();
