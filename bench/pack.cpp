// Throughput of the two unpackers on the same script-like data, and the
// index load of a large main pack.
#include "data/pack.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tools/lzpack.h"
#include "tools/packwriter.h"

namespace {

// 400 KB that looks like a compiled scenario script: opcode words with small
// operands, repeated names and message strings.
std::vector<uint8_t> ScriptLikeData() {
  std::mt19937 rng(12345);
  const std::string strings[] = {"\x81\x75Good morning.\x81\x76", "bg_school_day", "chara_a_smile",
                                 "se_door_open", "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8"};
  std::vector<uint8_t> out;
  while (out.size() < 400 * 1024) {
    uint32_t pick = rng() % 10;
    if (pick < 6) {
      uint16_t opcode = static_cast<uint16_t>(rng() % 40 * 3);
      out.push_back(static_cast<uint8_t>(opcode));
      out.push_back(static_cast<uint8_t>(opcode >> 8));
      for (uint32_t k = rng() % 4; k > 0; k--) {
        uint32_t v = rng() % 100;
        for (int b = 0; b < 4; b++) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
      }
    } else {
      const std::string& s = strings[rng() % 5];
      out.insert(out.end(), s.begin(), s.end());
      out.push_back(0);
    }
  }
  out.resize(400 * 1024);
  return out;
}

const std::vector<uint8_t>& Script() {
  static const std::vector<uint8_t> data = ScriptLikeData();
  return data;
}

void BM_LzDecode(benchmark::State& state) {
  std::vector<uint8_t> packed = LzPack(Script());
  std::vector<uint8_t> out(Script().size());
  for (auto _ : state) {
    int64_t n = DecompressLz(packed.data(), packed.size(), out.data(), out.size());
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Script().size()));
  state.counters["ratio"] = static_cast<double>(packed.size()) / Script().size();
}
BENCHMARK(BM_LzDecode);

void BM_ZlibInflate(benchmark::State& state) {
  std::vector<uint8_t> packed = ZlibCompress(Script().data(), Script().size());
  for (auto _ : state) {
    uint32_t length = 0;
    uint8_t* out = InflateBuffer(packed.data(), packed.size(), &length);
    benchmark::DoNotOptimize(out);
    free(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Script().size()));
  state.counters["ratio"] = static_cast<double>(packed.size()) / Script().size();
}
BENCHMARK(BM_ZlibInflate);

void BM_LzPack(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LzPack(Script()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Script().size()));
}
BENCHMARK(BM_LzPack);

void BM_LoadArchiveIndex(benchmark::State& state) {
  char tmpl[] = "/tmp/vantor-bench-pack-XXXXXX";
  const char* folder = mkdtemp(tmpl);
  if (!folder) {
    state.SkipWithError("no temporary folder");
    return;
  }
  ArchivePackWriter arch;
  const int kEntries = 100000;
  for (int g = 0; g < 10; g++) arch.AddGroup();
  for (int i = 0; i < kEntries; i++) arch.AddRawEntry(i % 10, std::vector<uint8_t>(4 + i % 16, 0));
  ArchivePackImage image;
  std::string path = std::string(folder) + "/ArchPac.Dat";
  if (!arch.Write(path, &image)) {
    state.SkipWithError("cannot write the pack");
    return;
  }
  ResetPackState();
  snprintf(g_basePath, sizeof g_basePath, "%s/", folder);
  for (auto _ : state) {
    if (!LoadArchiveIndex(static_cast<int32_t>(image.indexOffset))) state.SkipWithError("refused");
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
  ResetPackState();
  FileDelete(path.c_str());
  rmdir(folder);
}
BENCHMARK(BM_LoadArchiveIndex)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
