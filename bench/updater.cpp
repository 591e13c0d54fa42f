// The checksum of a listed file (256 MiB, in the page cache) as the search
// takes it: 4 KiB reads, each summed, its share shown on the CHECK dialog's
// bar and one message pumped; beside a plain read of the same file in the
// same 4 KiB reads, and the same reads with the same sum and nothing else:
// the difference between that and the checksum is what the bar and the
// pump per 4 KiB cost, which should stay under 5 %.
//
// A pack rebuild of 10,000 copy records over a 256 MiB pack, the whole
// application and its commit (the backup, the journal, the settings), beside
// copying the same bytes with plain 1 MiB reads and writes into a file that
// then replaces the pack. Both skip the flushes to disk, which only the
// disk's speed decides.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/bytes.h"
#include "platform/dialog/dialog.h"
#include "platform/file.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tools/updatewriter.h"
#include "updater/apply.h"
#include "updater/dialogs.h"
#include "updater/journal.h"
#include "updater/search.h"
#include "updater/state.h"

namespace {

const size_t kFileBytes = size_t{256} << 20;

void WriteBigFile(const std::string& path) {
  std::vector<uint8_t> block(size_t{1} << 20);
  for (size_t i = 0; i < block.size(); i++) block[i] = static_cast<uint8_t>(i * 37 + 11);
  FileHandle f = FileCreate(path.c_str());
  for (size_t done = 0; done < kFileBytes; done += block.size())
    if (FileWrite(f, block.data(), block.size()) != static_cast<long>(block.size())) abort();
  FileClose(f);
}

// One file for the whole run, removed at exit.
const std::string& BigFile() {
  static std::string path;
  if (!path.empty()) return path;
  char tmpl[] = "/tmp/vantor-bench-checksum-XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) abort();
  close(fd);
  path = tmpl;
  WriteBigFile(path);
  atexit([] { unlink(path.c_str()); });
  return path;
}

void BM_ChecksumFile(benchmark::State& state) {
  const std::string& path = BigFile();
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  // The listed files lie in the install folder.
  ResetUpdaterState();
  g_updater.installDir = path.substr(0, path.rfind('/') + 1);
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

// --- The pack rebuild ---

const uint32_t kCopyRecords = 10000;

// An install folder holding a 256 MiB "ArchPac.Dat", a settings folder and
// an update that rebuilds the pack from 10,000 copy records in order (and
// the pack's last bytes in the final block): the new pack is the old one,
// so every run starts from the same install. Removed at exit.
struct RebuildFixture {
  std::string root, install, windows, update;
};

// The install settings at version 1.00.
void WriteRebuildSettings(const RebuildFixture& f) {
  std::string ini = "[GAME]\r\nInstDIR=" + f.install + "\r\nVerson=100\r\n";
  if (!WriteWholeFile((f.windows + "/VantorInstall.ini").c_str(), ini.data(), ini.size())) abort();
}

const RebuildFixture& Rebuild() {
  static RebuildFixture f;
  if (!f.root.empty()) return f;
  char tmpl[] = "/tmp/vantor-bench-rebuild-XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (!made) abort();
  f.root = made;
  f.install = f.root + "/install";
  f.windows = f.root + "/windows";
  f.update = f.root + "/update.dat";
  if (!MakeDirectory(f.install.c_str()) || !MakeDirectory(f.windows.c_str())) abort();
  WriteBigFile(f.install + "/ArchPac.Dat");
  WriteRebuildSettings(f);
  UpdateBody body;
  body.archive = UpdateArchive::Pack;
  const uint32_t each = static_cast<uint32_t>(kFileBytes / kCopyRecords);
  for (uint32_t i = 0; i < kCopyRecords; i++)
    body.packOps.push_back(PackCopy(i * each, each, i * each));
  std::string pack;
  if (!ReadWholeFile((f.install + "/ArchPac.Dat").c_str(), &pack)) abort();
  body.finalTarget = kCopyRecords * each;
  body.finalData.assign(pack.begin() + body.finalTarget, pack.end());
  if (!WriteUpdateFile(f.update, MakeUpdateHeader("ゲーム", "GAME", 100, 101), {},
                       UpdateBodyBytes(body)))
    abort();
  setenv("VANTOR_WINDOWS_DIR", f.windows.c_str(), 1);
  atexit([] { std::filesystem::remove_all(f.root); });
  return f;
}

void BM_PackRebuild(benchmark::State& state) {
  const RebuildFixture& f = Rebuild();
  HeadlessReset();
  PlatformStart(PlatformHeadlessBackend());
  FileSkipSync(true);
  for (auto _ : state) {
    // Each run applies the update to the version it updates (the pack it
    // leaves is the old one again).
    state.PauseTiming();
    WriteRebuildSettings(f);
    state.ResumeTiming();
    ResetUpdaterState();
    g_updater.installDir = f.install + "/";
    g_updater.updateFileName = f.update;
    FileHandle in = FileOpen(f.update.c_str(), OpenRead);
    if (!ReadUpdateHeader(in, &g_updater.updateHeader) ||
        !ReadUpdateEntries(in, &g_updater.updateEntries))
      abort();
    g_updater.updateRunning = 1;
    if (FinishUpdate(ApplyUpdate(in)) != 1) abort();
    FileClose(in);
  }
  FileSkipSync(false);
  PlatformStop();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileBytes);
}
BENCHMARK(BM_PackRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainCopy1M(benchmark::State& state) {
  const RebuildFixture& f = Rebuild();
  std::string from = f.install + "/ArchPac.Dat", to = f.root + "/copy.dat";
  std::vector<uint8_t> chunk(size_t{1} << 20);
  for (auto _ : state) {
    FileHandle in = FileOpen(from.c_str(), OpenRead), out = FileCreate(to.c_str());
    for (long n; (n = FileRead(in, chunk.data(), chunk.size())) > 0;)
      if (FileWrite(out, chunk.data(), static_cast<size_t>(n)) != n) abort();
    FileClose(in);
    FileClose(out);
    // The copy takes the pack's place, as the rebuilt pack does: its pages
    // stay to be written back, as the rebuild's do.
    if (!FileRename(to.c_str(), from.c_str(), true)) abort();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileBytes);
}
BENCHMARK(BM_PlainCopy1M)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
