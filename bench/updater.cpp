// The checksum of a listed file (256 MiB, in the page cache) as the search
// takes it: 4 KiB reads, each summed, its share shown on the CHECK dialog's
// bar and one message pumped; beside a plain read of the same file in the
// same 4 KiB reads, and the same reads with the same sum and nothing else:
// the difference between that and the checksum is what the bar and the
// pump per 4 KiB cost, which should stay under 5 %.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "data/bytes.h"
#include "platform/dialog/dialog.h"
#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "updater/dialogs.h"
#include "updater/search.h"

namespace {

const size_t kFileBytes = size_t{256} << 20;

// One file for the whole run, removed at exit.
const std::string& BigFile() {
  static std::string path;
  if (!path.empty()) return path;
  char tmpl[] = "/tmp/vantor-bench-checksum-XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) abort();
  close(fd);
  path = tmpl;
  std::vector<uint8_t> block(size_t{1} << 20);
  for (size_t i = 0; i < block.size(); i++) block[i] = static_cast<uint8_t>(i * 37 + 11);
  FileHandle f = FileOpen(path.c_str(), OpenWrite);
  for (size_t done = 0; done < kFileBytes; done += block.size())
    if (FileWrite(f, block.data(), block.size()) != static_cast<long>(block.size())) abort();
  FileClose(f);
  atexit([] { unlink(path.c_str()); });
  return path;
}

void BM_ChecksumFile(benchmark::State& state) {
  const std::string& path = BigFile();
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  DialogHandle check = DialogOpenModeless(kCheckDialog, nullptr, nullptr, 0);
  uint32_t sum = 0;
  for (auto _ : state) {
    sum += ChecksumFile(check, path.c_str());
    benchmark::DoNotOptimize(sum);
  }
  DialogDestroy(check);
  PlatformStop();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileBytes);
}
BENCHMARK(BM_ChecksumFile)->Unit(benchmark::kMillisecond);

void BM_PlainRead4K(benchmark::State& state) {
  const std::string& path = BigFile();
  std::vector<uint8_t> chunk(4096);
  for (auto _ : state) {
    FileHandle f = FileOpen(path.c_str(), OpenRead);
    while (FileRead(f, chunk.data(), chunk.size()) > 0) benchmark::DoNotOptimize(chunk.data());
    FileClose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileBytes);
}
BENCHMARK(BM_PlainRead4K)->Unit(benchmark::kMillisecond);

void BM_ReadAndSum4K(benchmark::State& state) {
  const std::string& path = BigFile();
  std::vector<uint8_t> chunk(4096);
  for (auto _ : state) {
    FileHandle f = FileOpen(path.c_str(), OpenRead);
    uint32_t sum = 0;
    for (long n; (n = FileRead(f, chunk.data(), chunk.size())) > 0;)
      for (long i = 0; i + 4 <= n; i += 4) sum += LoadLe32(chunk.data() + i);
    benchmark::DoNotOptimize(sum);
    FileClose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileBytes);
}
BENCHMARK(BM_ReadAndSum4K)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
