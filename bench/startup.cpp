// The demo game headless: the time from starting vantor to its first
// presented frame (the title, presented before the virtual clock moves, so
// a run that ends at 1 ms is start-up, first present and shut-down), and the
// peak memory of a whole demo run (the child's ru_maxrss).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/game/mkdemo.h"

extern char** environ;

namespace {

// The vantor binary of this build: beside the benchmark or one folder up.
std::string VantorPath() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "vantor";
  path[n] = 0;
  std::string dir(path);
  dir = dir.substr(0, dir.rfind('/'));
  for (const char* rel : {"/vantor", "/../vantor"})
    if (access((dir + rel).c_str(), X_OK) == 0) return dir + rel;
  return "vantor";
}

// A fresh demo game folder, made once per process and removed at exit ("" when
// it could not be made). A plain array, so it outlives the exit handler.
char g_demoDir[64];

const char* DemoDir() {
  static bool made = [] {
    char tmpl[] = "/tmp/vantor-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    snprintf(g_demoDir, sizeof g_demoDir, "%s", tmpl);
    atexit([] { std::filesystem::remove_all(g_demoDir); });
    std::string error;
    if (!BuildDemoGame(g_demoDir, &error)) return false;
    return true;
  }();
  return made ? g_demoDir : "";
}

struct ChildRun {
  bool ok = false;
  double seconds = 0;
  long maxRssKib = 0;
};

// Run vantor headless in the demo folder with the given extra arguments.
ChildRun RunVantor(const std::vector<std::string>& extra) {
  ChildRun r;
  std::string exe = VantorPath();
  std::vector<std::string> args = {exe, "--headless"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The child starts in the game folder: vantor reads its data from there.
  posix_spawn_file_actions_addchdir_np(&actions, DemoDir());
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return r;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.maxRssKib = usage.ru_maxrss;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

void BM_DemoStartupToFirstPresent(benchmark::State& state) {
  if (!*DemoDir()) {
    state.SkipWithError("the demo game could not be built");
    return;
  }
  for (auto _ : state) {
    ChildRun r = RunVantor({"--run-ms", "1"});
    if (!r.ok) {
      state.SkipWithError("vantor did not run");
      return;
    }
    state.SetIterationTime(r.seconds);
  }
}
BENCHMARK(BM_DemoStartupToFirstPresent)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DemoHeadlessRunPeakMemory(benchmark::State& state) {
  if (!*DemoDir()) {
    state.SkipWithError("the demo game could not be built");
    return;
  }
  long peak = 0;
  for (auto _ : state) {
    ChildRun r = RunVantor({"--input", "demo-input.txt", "--run-ms", "6000"});
    if (!r.ok) {
      state.SkipWithError("vantor did not run");
      return;
    }
    state.SetIterationTime(r.seconds);
    peak = std::max(peak, r.maxRssKib);
  }
  state.counters["peak_rss_kib"] = static_cast<double>(peak);
}
BENCHMARK(BM_DemoHeadlessRunPeakMemory)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
