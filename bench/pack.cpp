// Throughput of the two unpackers on the same script-like data, and the
// index load of a large main pack, with and without its disk cache.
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

// A main pack of 100,000 entries in 10 groups, written once into a
// temporary folder; with cache set, a disk cache of its records beside it in
// which every other entry is marked cached, so the index load merges them.
struct BigPack {
  std::string folder, pack, cache;
  uint32_t indexOffset = 0;
  static constexpr int kEntries = 100000;

  bool Make(bool withCache) {
    char tmpl[] = "/tmp/vantor-bench-pack-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) return false;
    folder = made;
    pack = folder + "/ArchPac.Dat";
    cache = folder + "/ArchCash.Dat";
    ArchivePackWriter arch;
    for (int g = 0; g < 10; g++) arch.AddGroup();
    for (int i = 0; i < kEntries; i++)
      arch.AddRawEntry(i % 10, std::vector<uint8_t>(4 + i % 16, 0));
    ArchivePackImage image;
    if (!arch.Write(pack, &image)) return false;
    indexOffset = image.indexOffset;
    if (withCache) {
      ArchiveCacheWriter w = ArchiveCacheWriter::Fresh(image);
      for (size_t i = 0; i < w.records.size(); i += 2) w.records[i].state = kCacheByEngine;
      if (!w.Write(cache)) return false;
    }
    ResetPackState();
    SetBasePath((folder + "/").c_str());
    g_packs.cacheEnabled = withCache;
    return true;
  }
  ~BigPack() {
    ResetPackState();
    FileDelete(pack.c_str());
    FileDelete(cache.c_str());
    if (!folder.empty()) rmdir(folder.c_str());
  }
};

void LoadIndexLoop(benchmark::State& state, bool withCache) {
  BigPack big;
  if (!big.Make(withCache)) {
    state.SkipWithError("cannot write the pack");
    return;
  }
  for (auto _ : state) {
    if (!LoadArchiveIndex(static_cast<int32_t>(big.indexOffset))) state.SkipWithError("refused");
  }
  state.SetItemsProcessed(state.iterations() * BigPack::kEntries);
}

void BM_LoadArchiveIndex(benchmark::State& state) { LoadIndexLoop(state, false); }
BENCHMARK(BM_LoadArchiveIndex)->Unit(benchmark::kMillisecond);

// The same load with the cache on: the 9-byte records are read and merged.
void BM_LoadArchiveIndexWithCache(benchmark::State& state) { LoadIndexLoop(state, true); }
BENCHMARK(BM_LoadArchiveIndexWithCache)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
